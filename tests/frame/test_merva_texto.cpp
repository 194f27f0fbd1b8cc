#include "frame/U_MERVA.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(MervaTexto, SubstituiTextoScansLeftToRightOnce)
{
    EXPECT_EQ(SubstituiTexto(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b")),
              QStringLiteral("ba"));
    EXPECT_EQ(SubstituiTexto(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("aa")),
              QStringLiteral("aab"));
    EXPECT_EQ(SubstituiTexto(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
    EXPECT_EQ(SubstituiTexto(QStringLiteral("a-b-c"), QStringLiteral("-"), QString()), QStringLiteral("abc"));
}

TEST(MervaTexto, RemoveQuebrasLinhaJoinsTrimmedLines)
{
    EXPECT_EQ(RemoveQuebrasLinha(QStringLiteral("  um \r\n dois\rtrês\n\n quatro  ")),
              QStringLiteral("um dois três  quatro"));
    EXPECT_EQ(RemoveQuebrasLinha(QStringLiteral("\r\n")), QString());
}

TEST(MervaTexto, SeparaTexto)
{
    struct Case
    {
        QString texto, separador;
        QStringList pieces;
    };
    const QList<Case> cases{
        {QStringLiteral("a;;b"), QStringLiteral(";"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("um\r\ndois;tr\nês"),
         QStringLiteral(";"),
         {QStringLiteral("umdois"), QStringLiteral("três")}},
        {QStringLiteral("a,b;c"),
         QStringLiteral(",;"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a;"), QStringLiteral(";"), {QStringLiteral("a"), QString()}},
        {QString(), QStringLiteral(";"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeparaTexto(c.texto, c.separador), c.pieces) << c.texto.toStdString();
}

TEST(MervaTexto, AjustaNomeArquivoReplacesOnlyTheNineCharacters)
{
    EXPECT_EQ(AjustaNomeArquivo(QStringLiteral("Nota 12 \"a*b/c:d<e>f?g\\h|i\" Ção.pdf")),
              QStringLiteral("Nota 12 -a-b-c-d-e-f-g-h-i- Ção.pdf"));
}

TEST(MervaTexto, RetornaNomeMes)
{
    EXPECT_EQ(RetornaNomeMes(1), QStringLiteral("Janeiro"));
    EXPECT_EQ(RetornaNomeMes(3), QStringLiteral("Março"));
    EXPECT_EQ(RetornaNomeMes(12), QStringLiteral("Dezembro"));
}

TEST(MervaTexto, IIfTakesTheConditionAsABoolean)
{
    const QVariant sim = QStringLiteral("sim");
    const QVariant nao = 0;
    const QList<std::pair<QVariant, QVariant>> cases{
        {true, sim},
        {false, nao},
        {1, sim},
        {0, nao},
        {2.5, sim},
        {QStringLiteral("True"), sim},
        {QStringLiteral("false"), nao},
        {QStringLiteral("1"), sim},
        {QStringLiteral("0"), nao},
        {QStringLiteral("abc"), nao},
        {QVariant(), nao},
    };
    for (const auto& [condicao, esperado] : cases)
        EXPECT_EQ(IIf(condicao, sim, nao), esperado) << condicao.toString().toStdString();
}

class Criptografia : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No installation setting unless the test writes one.
        qunsetenv("MDFE_SCRAMBLER_KEY");
        frame::setHostFolder(folder.path());
    }
    void TearDown() override
    {
        frame::setHostFolder({});
        qunsetenv("MDFE_SCRAMBLER_KEY");
    }

    void writeIni(const QByteArray& content)
    {
        QFile ini(folder.filePath(QStringLiteral("mdfe.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(content);
    }

    QTemporaryDir folder;
};

TEST_F(Criptografia, RestoresWhatItScrambled)
{
    QString everyByte;
    for (int code = 1; code <= 255; ++code)
        everyByte += QChar(char16_t(code));
    for (const QString& texto :
         {QStringLiteral("Senha123"), QStringLiteral("Ação não"), everyByte, QString()}) {
        for (const QString& chave : {QString(), QStringLiteral("boleto")}) {
            const QString scrambled = CriptografaTexto(QStringLiteral("E"), texto, chave);
            EXPECT_EQ(scrambled.size(), 2 * texto.size() + 2);
            EXPECT_EQ(scrambled, scrambled.toUpper());
            EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), scrambled, chave), texto);
        }
    }
}

TEST_F(Criptografia, StoredTextsStayReadable)
{
    // Scrambled with the built-in key: start values 0x5A, and 0xFF followed by the character 255.
    EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), QStringLiteral("5AF968F535C6C5B79D"), {}),
              QStringLiteral("Senha123"));
    EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), QStringLiteral("ff236424f6"), QStringLiteral("boleto")),
              QStringLiteral("Ação"));
}

TEST_F(Criptografia, TwoScramblesOfOneTextDiffer)
{
    const QString first = CriptografaTexto(QStringLiteral("E"), QStringLiteral("segredo"), {});
    bool differs = false;
    for (int i = 0; i < 10 && !differs; ++i)
        differs = CriptografaTexto(QStringLiteral("E"), QStringLiteral("segredo"), {}) != first;
    EXPECT_TRUE(differs);
}

TEST_F(Criptografia, TheInstallationKeyComesFromItsSetting)
{
    const QString stored = CriptografaTexto(QStringLiteral("E"), QStringLiteral("segredo"), {});
    writeIni("[Security]\nScramblerKey=outra-chave-da-instalacao\n");
    EXPECT_NE(CriptografaTexto(QStringLiteral("D"), stored, {}), QStringLiteral("segredo"));
    const QString fromIni = CriptografaTexto(QStringLiteral("E"), QStringLiteral("segredo"), {});
    EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), fromIni, {}), QStringLiteral("segredo"));

    qputenv("MDFE_SCRAMBLER_KEY", "chave-do-ambiente");
    EXPECT_NE(CriptografaTexto(QStringLiteral("D"), fromIni, {}), QStringLiteral("segredo"));
    qunsetenv("MDFE_SCRAMBLER_KEY");

    // An empty setting is no setting: the default key, never an empty one.
    writeIni("[Security]\nScramblerKey=\n");
    EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), stored, {}), QStringLiteral("segredo"));
    // An unquoted comma would make the key a list and drop it: refused.
    writeIni("[Security]\nScramblerKey=chave,com virgula\n");
    EXPECT_THROW(CriptografaTexto(QStringLiteral("E"), QStringLiteral("segredo"), {}), platform::Error);
    writeIni("[Security]\nScramblerKey=\"chave,com virgula\"\n");
    const QString quoted = CriptografaTexto(QStringLiteral("E"), QStringLiteral("segredo"), {});
    EXPECT_EQ(CriptografaTexto(QStringLiteral("D"), quoted, {}), QStringLiteral("segredo"));
}

TEST_F(Criptografia, BadInputs)
{
    EXPECT_EQ(CriptografaTexto(QStringLiteral("X"), QStringLiteral("abc"), {}), QString());
    EXPECT_EQ(CriptografaTexto(QStringLiteral("e"), QStringLiteral("abc"), {}), QString());
    EXPECT_THROW(CriptografaTexto(QStringLiteral("D"), QStringLiteral("5AZZ"), {}), platform::Error);
    EXPECT_THROW(CriptografaTexto(QStringLiteral("D"), QStringLiteral("5AF"), {}), platform::Error);
    EXPECT_THROW(CriptografaTexto(QStringLiteral("D"), QString(), {}), platform::Error);
    // Characters beyond one byte could never be restored.
    EXPECT_THROW(CriptografaTexto(QStringLiteral("E"), QStringLiteral("preço €"), {}), platform::Error);
    EXPECT_THROW(CriptografaTexto(QStringLiteral("E"), QStringLiteral("abc"), QStringLiteral("€")),
                 platform::Error);
}

} // namespace
