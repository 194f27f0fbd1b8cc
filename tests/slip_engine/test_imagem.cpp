#include "BolCobranca.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace slip;

namespace {

const QString codigoExemplo = QStringLiteral("34191101600001234561091234567800057123457000");

// Widths of the runs of one row of pixels, starting with the first dark one.
std::vector<int> larguras(const QImage& imagem, int y)
{
    std::vector<int> runs;
    bool escuro = true;
    int x = 0;
    while (x < imagem.width() && qGray(imagem.pixel(x, y)) > 127)
        ++x;
    for (; x < imagem.width(); ++x) {
        const bool pixelEscuro = qGray(imagem.pixel(x, y)) <= 127;
        if (runs.empty() || pixelEscuro != escuro) {
            runs.push_back(0);
            escuro = pixelEscuro;
        }
        ++runs.back();
    }
    return runs;
}

// A plain Interleaved 2 of 5 reader, to read the bars back without the engine.
QString lerIntercalado2de5(const std::vector<int>& runs)
{
    static const char* const tabela[10] = {"00110", "10001", "01001", "11000", "00101",
                                           "10100", "01100", "00011", "10010", "01010"};
    const auto digito = [](const std::string& largos) {
        for (int d = 0; d < 10; ++d) {
            if (largos == tabela[d])
                return QChar(u'0' + d);
        }
        return QChar(u'?');
    };
    if (runs.size() < 7 || runs[0] != 1 || runs[1] != 1 || runs[2] != 1 || runs[3] != 1)
        return QStringLiteral("<sem início>");
    const std::size_t fim = runs.size() - 3;
    if (runs[fim] != 3 || runs[fim + 1] != 1 || runs[fim + 2] != 1 || (fim - 4) % 10 != 0)
        return QStringLiteral("<sem fim>");
    QString digitos;
    for (std::size_t i = 4; i < fim; i += 10) {
        std::string barras, espacos;
        for (int e = 0; e < 5; ++e) {
            barras += runs[i + 2 * e] == 3 ? '1' : '0';
            espacos += runs[i + 2 * e + 1] == 3 ? '1' : '0';
        }
        digitos += digito(barras);
        digitos += digito(espacos);
    }
    return digitos;
}

TEST(ImagemDoCodigoDeBarras, TamanhoELeituraDasBarras)
{
    const QImage imagem = TBolCobCodBar(codigoExemplo).Imagem();
    // Start 4 pixels, 44 digits of 9 pixels (three narrow, two wide), stop 5.
    EXPECT_EQ(imagem.width(), 405);
    EXPECT_EQ(imagem.height(), 50);
    EXPECT_EQ(lerIntercalado2de5(larguras(imagem, 0)), codigoExemplo);
    EXPECT_EQ(lerIntercalado2de5(larguras(imagem, 49)), codigoExemplo);
}

TEST(ImagemDoCodigoDeBarras, QuantidadeImparGanhaZeroNaFrente)
{
    const QImage imagem = TBolCobCodBar(QStringLiteral("123")).Imagem();
    EXPECT_EQ(imagem.width(), 4 + 4 * 9 + 5);
    EXPECT_EQ(lerIntercalado2de5(larguras(imagem, 10)), u"0123");
}

TEST(ImagemDoCodigoDeBarras, CodigoComLetraDesenhaErro)
{
    const QImage imagem = TBolCobCodBar(codigoExemplo.left(43) + u'X').Imagem();
    ASSERT_FALSE(imagem.isNull());
    EXPECT_NE(imagem.width(), 405);
    int escuros = 0;
    for (int y = 0; y < imagem.height(); ++y) {
        for (int x = 0; x < imagem.width(); ++x)
            escuros += qGray(imagem.pixel(x, y)) <= 127;
    }
    EXPECT_GT(escuros, 0) << "the word is written";
    EXPECT_EQ(lerIntercalado2de5(larguras(imagem, imagem.height() / 2)), u"<sem início>");
}

TEST(ImagemDoCodigoDeBarras, LeitorIndependenteDecodificaOs44Digitos)
{
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty())
        GTEST_SKIP() << "zbarimg is not installed";

    TBolTitulo titulo;
    titulo.Cedente.ContaBancaria.Banco.setCodigo(QStringLiteral("104"));
    titulo.Cedente.ContaBancaria.CodigoAgencia = QStringLiteral("1234");
    titulo.Cedente.CodigoCedente = QStringLiteral("123456");
    titulo.Cedente.DigitoCodigoCedente = QStringLiteral("7");
    titulo.Carteira = QStringLiteral("RG");
    titulo.NossoNumero = QStringLiteral("14000000000000123");
    titulo.DataVencimento = QDateTime(QDate(2025, 3, 10), QTime(0, 0));
    titulo.ValorDocumento = Currency::fromCents(123456);
    const TBolCobCodBar codigoBarra = titulo.CodigoBarra();
    const QImage barras = codigoBarra.Imagem();

    // Drawn at its own module sizes, enlarged without smoothing and given a quiet zone.
    const int escala = 3;
    const int margem = 20 * escala;
    QImage folha(barras.width() * escala + 2 * margem, barras.height() * escala + 2 * margem,
                 QImage::Format_RGB32);
    folha.fill(Qt::white);
    {
        QPainter pintor(&folha);
        pintor.drawImage(QPoint(margem, margem),
                         barras.scaled(barras.width() * escala, barras.height() * escala,
                                       Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("codigo.png"));
    ASSERT_TRUE(folha.save(arquivo, "PNG"));

    QProcess leitor;
    leitor.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("--set"),
                           QStringLiteral("i25.enable=1"), arquivo});
    ASSERT_TRUE(leitor.waitForFinished(30000));
    EXPECT_EQ(leitor.exitCode(), 0) << leitor.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromLatin1(leitor.readAllStandardOutput()).trimmed(), codigoBarra.Codigo);
}

} // namespace
