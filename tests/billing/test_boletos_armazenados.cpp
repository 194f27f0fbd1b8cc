// The stored slip PDFs and the nosso-número range check.

#include "platform/core/private_temp.h"
#include "billing/boletos_gerados.h"
#include "billing/faixa_nosso_numero.h"
#include "boletos_fixture.h"
#include "platform/db/database.h"
#include "platform/db/session_context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using namespace billing;

class BoletosArmazenadosTest : public BoletosFixture
{
protected:
    QString pdf(const QString& nome, const QByteArray& conteudo)
    {
        const QString caminho = pasta() + QStringLiteral("/origem_") + nome;
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(conteudo);
        return caminho;
    }

    BoletoGravado boleto(const QString& caminho, double titulo)
    {
        BoletoGravado b;
        b.Caminho = caminho;
        b.Origem = QStringLiteral("A");
        b.LinhaDigitavel = QStringLiteral("00190.00009 01234.567004 00000.123174 5 10160000123456");
        b.LocalPagamento = QStringLiteral("PAGÁVEL EM QUALQUER BANCO");
        for (int i = 0; i < 8; ++i)
            b.linhasInstrucao[size_t(i)] = QStringLiteral("linha %1").arg(i + 1);
        b.Valor = 1000;
        b.SequencialTitulo = titulo;
        return b;
    }

    static QByteArray lido(const QString& caminho)
    {
        QFile f(caminho);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

TEST_F(BoletosArmazenadosTest, TheNameOfASlipWithoutOneIsTheTitleAndTheDigitsOfTheMoment)
{
    EXPECT_EQ(NomeArquivoBoleto(1234, QDateTime(QDate(2026, 12, 14), QTime(18, 47, 13))),
              QStringLiteral("Tit123414122026184713.pdf"));
}

TEST_F(BoletosArmazenadosTest, TheNewestStoredSlipIsLoadedUnderAPlainName)
{
    EXPECT_FALSE(ExisteBoletoGerado(9001));
    EXPECT_TRUE(carregarBoleto(9001).isEmpty());

    ASSERT_TRUE(GravaBoletoGerado(boleto(pdf(QStringLiteral("antigo.pdf"), "%PDF antigo"), 9001), 0));
    db::ServerClock::setOffsetSeconds(60);
    ASSERT_TRUE(GravaBoletoGerado(boleto(pdf(QStringLiteral("novo.pdf"), "%PDF novo"), 9001), 0));
    db::ServerClock::setOffsetSeconds(0);
    EXPECT_TRUE(ExisteBoletoGerado(9001));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT LINHA_INSTRUCAO_1 || '/' || LINHA_INSTRUCAO_8 || '/' || USUARIO_CRIACAO "
                             "FROM MERVA_FIN.TITULO_RECEBER_BOLETO WHERE NOME_ARQUIVO = 'origem_novo.pdf'"))
            .toString(),
        QStringLiteral("linha 1/linha 8/MERVA"));
    EXPECT_EQ(valor(QStringLiteral("SELECT LINHA_DIGITAVEL_BOLETO FROM MERVA_FIN.TITULO_RECEBER "
                                   "WHERE SEQUENCIAL_TITULO_RECEBER = 9001"))
                  .toString(),
              QStringLiteral("00190.00009 01234.567004 00000.123174 5 10160000123456"));

    const QString carregado = carregarBoleto(9001);
    EXPECT_EQ(carregado, platform::privateTempFile(QStringLiteral("origem_novo.pdf")));
    EXPECT_EQ(lido(carregado), QByteArray("%PDF novo"));

    // A stored name is never a path: folders are dropped; a blank one takes the title's name.
    exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER_BOLETO SET NOME_ARQUIVO = '../../etc/x:y.pdf'"));
    EXPECT_EQ(carregarBoleto(9001), platform::privateTempFile(QStringLiteral("x-y.pdf")));
    exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER_BOLETO SET NOME_ARQUIVO = '  '"));
    EXPECT_TRUE(QFileInfo(carregarBoleto(9001)).fileName().startsWith(QStringLiteral("Tit9001")));
}

TEST_F(BoletosArmazenadosTest, ACreditBureauItemTakesTheSlipInsteadOfTheTitle)
{
    exec(QStringLiteral(
        "INSERT INTO MERVA_FIN.SERASA_PEFIN_ITEM (ID_SERASA_PEFIN_ITEM, SEQUENCIAL_TITULO_RECEBER) "
        "VALUES (77, 9001)"));
    ASSERT_TRUE(GravaBoletoGerado(boleto(pdf(QStringLiteral("pefin.pdf"), "%PDF pefin"), 9001), 77));
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 0);
    EXPECT_TRUE(valor(QStringLiteral("SELECT LINHA_DIGITAVEL_BOLETO FROM MERVA_FIN.TITULO_RECEBER "
                                     "WHERE SEQUENCIAL_TITULO_RECEBER = 9001"))
                    .isNull());
    EXPECT_EQ(
        valor(QStringLiteral("SELECT NOME_ARQUIVO || '|' || LINHA_INSTRUCAO_3 || '|' || LOCAL_PAGAMENTO "
                             "FROM MERVA_FIN.SERASA_PEFIN_ITEM"))
            .toString(),
        QStringLiteral("origem_pefin.pdf|linha 3|PAGÁVEL EM QUALQUER BANCO"));
}

TEST_F(BoletosArmazenadosTest, TheStoredSlipAndTheTitlesLineStandOrFallTogether)
{
    // A digitable line longer than the title's column fails the second write: nothing stays.
    BoletoGravado b = boleto(pdf(QStringLiteral("x.pdf"), "%PDF"), 9001);
    b.LinhaDigitavel = QString(61, QLatin1Char('1'));
    EXPECT_THROW(GravaBoletoGerado(b, 0), std::exception);
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 0);
    EXPECT_FALSE(m_db.database().inTransaction());
}

struct CasoFaixa
{
    const char* nome;
    const char* modo;
    qint64 ultimo;
    QVariant fim;
    int quantidade;
    int flag;
    bool esgotada;
    const char* mensagem; // nullptr: none
};

class FaixaNossoNumero : public BoletosFixture, public ::testing::WithParamInterface<CasoFaixa>
{
};

TEST_P(FaixaNossoNumero, WarnsAtAndNearTheRangesEnd)
{
    const CasoFaixa& c = GetParam();
    exec(QStringLiteral("UPDATE MERVA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = :MODO, NUMERO_BOLETO = :ULTIMO "
                        "WHERE CODIGO_BANCO = 1"),
         parametrosSql({{"MODO", QString::fromLatin1(c.modo)}, {"ULTIMO", c.ultimo}}));
    exec(QStringLiteral(
             "UPDATE MERVA_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = :ULTIMO, NOSSO_NUMERO_FIM = :FIM, "
             "QUANTIDADE_RESTA_MSG = :QTD, FLAG_MENSAGEM = :FLAG WHERE SEQUENCIAL_CONTA_CORRENTE = 1"),
         parametrosSql({{"ULTIMO", c.ultimo}, {"FIM", c.fim}, {"QTD", c.quantidade}, {"FLAG", c.flag}}));
    QStringList mensagens;
    QVariantList contas;
    const bool esgotada = VerificaFaixaNossoNumero(1, 1, [&](const QString& m, const QVariant& conta) {
        mensagens << m;
        contas << conta;
    });
    EXPECT_EQ(esgotada, c.esgotada);
    EXPECT_EQ(mensagens, c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList());
    if (c.mensagem) {
        EXPECT_EQ(contas.front().toInt(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FaixaNossoNumero,
    ::testing::Values(
        CasoFaixa{
            "PorBancoEsgotada", "B", 1000, 1000, 0, 0, true,
            "A faixa de nosso-número acabou!\rNosso-Número:  Atual  -> 1001 Limite -> 1000\rEntre em contato "
            "com o Banco Banco do Brasil S.A., para obter uma nova faixa."},
        CasoFaixa{
            "PorBancoNoLimite", "B", 999, 1000, 0, 0, false,
            "A faixa de nosso-número acabou!\rNosso-Número:  Atual  -> 1000 Limite -> 1000\rEntre em contato "
            "com o Banco Banco do Brasil S.A., para obter uma nova faixa."},
        CasoFaixa{
            "PorContaAcabando", "C", 990, 1000, 10, 1, false,
            "A faixa de nosso-número atual da conta corrente 12345-6(Cobrança BB) está acabando!!\r"
            "Nosso-Número:  Atual  -> 991 Limite -> 1000\rEntre em contato com o Banco Banco do Brasil S.A., "
            "para obter uma nova faixa."},
        CasoFaixa{"SemAviso", "C", 990, 1000, 10, 0, false, nullptr},
        CasoFaixa{"Longe", "C", 900, 1000, 10, 1, false, nullptr},
        CasoFaixa{"SemFim", "C", 5000, QVariant(), 10, 1, false, nullptr}),
    [](const ::testing::TestParamInfo<CasoFaixa>& info) { return std::string(info.param.nome); });

} // namespace
