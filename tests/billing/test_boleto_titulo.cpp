// From a title row to a slip: the portfolio rules, the instruction lines, the observation's
// placeholders, the payer's address by the two title texts and the per-bank fill rules.

#include "BolCobranca.h"
#include "billing/boleto_titulo.h"
#include "billing/sql_impressao_boleto.h"
#include "boletos_fixture.h"
#include "frame/U_MERVA.h"
#include "platform/db/query.h"

#include <functional>

namespace {

using billing::CarteiraBoleto;

TEST(CarteiraBoletoTest, FollowsTheBanksRules)
{
    struct Caso
    {
        QVariant impressao;
        int banco;
        const char* metodo;
        int registrada;
        int tipoCobranca;
        const char* esperado;
    };
    const QVariant nulo;
    const QVariant impressa(QStringLiteral("IMP"));
    const Caso casos[] = {
        {nulo, 453, "", 1, 0, "CS-46"},        {nulo, 422, "METODO_H", 1, 0, "02"},
        {nulo, 422, "METODO_C", 1, 0, "CART"}, {nulo, 399, "", 1, 0, "CSB"},
        {nulo, 399, "", 0, 0, "CNR"},          {nulo, 741, "", 1, 0, "19"},
        {nulo, 237, "", 1, 0, "CART"},         {impressa, 741, "", 1, 0, "19"},
        {impressa, 399, "", 1, 0, "CSB"},      {impressa, 399, "", 0, 0, "CNR"},
        {impressa, 399, "", 1, 1, "IMP"},      {impressa, 1, "", 1, 0, "IMP"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(CarteiraBoleto(c.impressao, c.banco, QStringLiteral("CART"), QString::fromLatin1(c.metodo),
                                 c.registrada, c.tipoCobranca),
                  QString::fromLatin1(c.esperado))
            << c.banco << ' ' << c.registrada << ' ' << c.tipoCobranca;
}

TEST(LinhasInstrucaoTest, AnObservationGivesItsFirstEightSentencesElseTheSlipsLines)
{
    QString nove;
    for (int i = 1; i <= 9; ++i)
        nove += QStringLiteral("Frase %1.\r\n ").arg(i);
    nove += QStringLiteral("sobra sem ponto");
    const std::array<QString, 8> linhas = billing::LinhasInstrucao(nove, {});
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(linhas[size_t(i)], QStringLiteral("Frase %1.").arg(i + 1));

    const std::array<QString, 8> duas = billing::LinhasInstrucao(QStringLiteral("Uma. Duas. e o resto"), {});
    EXPECT_EQ(duas[0], QStringLiteral("Uma."));
    EXPECT_EQ(duas[1], QStringLiteral("Duas."));
    EXPECT_TRUE(duas[2].isEmpty());

    const QString longa(90, QLatin1Char('x'));
    const std::array<QString, 8> instrucoes =
        billing::LinhasInstrucao(QStringLiteral("  "), {longa, QStringLiteral("b")});
    EXPECT_EQ(instrucoes[0], longa.left(70));
    EXPECT_EQ(instrucoes[1], QStringLiteral("b"));
    EXPECT_TRUE(instrucoes[2].isEmpty());

    EXPECT_EQ(billing::FormataInscricaoAvalista(QStringLiteral("61.234.567/0001-17")),
              QStringLiteral("61234567000117"));
    EXPECT_EQ(billing::FormataInscricaoAvalista(QStringLiteral("123.456.789-09")),
              QStringLiteral("00012345678909"));
    EXPECT_EQ(billing::FormataInscricaoAvalista(QString()), QStringLiteral("000000000000000"));
}

// The title query of a title, opened as the run opens it, its row editable in memory.
class TituloFixture : public BoletosFixture
{
protected:
    db::Query& titulo(int sequencial, bool avulso = false)
    {
        notasNaChave(10, {sequencial});
        m_q.setSqlText(avulso ? billing::sql::boletoAvulso() : billing::sql::boletoLaser());
        Ativa_Desativa_BlocoSQL(m_q, {QStringLiteral("CRITERIO-01")}, false);
        m_q.paramByName(QStringLiteral("OPCAO_VALOR")).setAsInteger(0);
        m_q.paramByName(QStringLiteral("DATA_BASE")).setAsDate(QDate(2027, 1, 1));
        m_q.setCachedUpdates(true);
        m_q.open();
        EXPECT_EQ(m_q.recordCount(), 1);
        return m_q;
    }

    db::Query m_q;
};

TEST_F(TituloFixture, ThePayersAddressIsTheBillingOneByEachTextsTest)
{
    struct Caso
    {
        const char* rua;
        const char* numero;
        const char* laser;
        const char* avulsa;
    };
    const Caso casos[] = {
        {nullptr, nullptr, "Avenida Portuária, 2000|Porto|83203000|PARANAGUÁ",
         "Avenida Portuária, 2000|Porto|83203000|PARANAGUÁ"},
        {"Rua da Cobrança", "55", "Rua da Cobrança, 55|Centro|80010000|CURITIBA",
         "Rua da Cobrança, 55|Centro|80010000|CURITIBA"},
        // Only the number: billing for the laser text (street and number together are not empty),
        // the main address for the avulsa one (no billing street).
        {nullptr, "55", ", 55|Centro|80010000|CURITIBA", "Avenida Portuária, 2000|Porto|83203000|PARANAGUÁ"},
    };
    for (const Caso& c : casos) {
        exec(QStringLiteral(
                 "UPDATE MERVA_FIN.CLIENTE SET ENDERECO_COBRANCA = :RUA, NUMERO_COBRANCA = :NUMERO, "
                 "BAIRRO_COBRANCA = 'Centro', CEP_COBRANCA = '80010-000'"),
             parametrosSql({{"RUA", c.rua ? QVariant(QString::fromUtf8(c.rua)) : QVariant()},
                            {"NUMERO", c.numero ? QVariant(QString::fromUtf8(c.numero)) : QVariant()}}));
        for (bool avulso : {false, true}) {
            const db::Query& q = titulo(9001, avulso);
            const QString endereco = QStringList{q.fieldByName(QStringLiteral("ENDERECO")).asString(),
                                                 q.fieldByName(QStringLiteral("BAIRRO")).asString(),
                                                 q.fieldByName(QStringLiteral("CEP")).asString(),
                                                 q.fieldByName(QStringLiteral("CIDADE")).asString()}
                                         .join(u'|');
            EXPECT_EQ(endereco, QString::fromUtf8(avulso ? c.avulsa : c.laser))
                << (c.numero ? c.numero : "-");
            // The laser text writes the payer's CNPJ as digits, the avulsa one as stored.
            EXPECT_EQ(q.fieldByName(QStringLiteral("CNPJ_CLIENTE")).asString(),
                      avulso ? QStringLiteral("61.234.567/0001-17") : QStringLiteral("61234567000117"));
        }
    }
}

TEST_F(TituloFixture, TheObservationsPlaceholdersAreFilledFromTheRow)
{
    exec(QStringLiteral(
        "UPDATE MERVA_FIN.TITULO_RECEBER SET DESCONTO = 10 WHERE SEQUENCIAL_TITULO_RECEBER = 9002"));
    const db::Query& q = titulo(9002);
    const billing::RelacoesTitulo relacoes{QStringLiteral("1236"), QStringLiteral("4803")};
    const billing::ObservacaoSubstituida s = billing::SubstituiVariaveisObservacao(
        QStringLiteral(
            "NF <numero nota> pedido <numero pedido> cliente <codigo cliente>/<codigo agente>. Multa "
            "<valor multa> (<percentual multa>%), mora <valor mora diaria>, desconto <valor desconto> até "
            "<data desconto>, protesto em <data protesto> após <dias protesto> dias."),
        q, 0, 0, relacoes);
    EXPECT_EQ(s.texto,
              QStringLiteral("NF 1236 pedido 4803 cliente 531/12. Multa 40,01 (2,00%), mora 0,66, desconto "
                             "200,05 até , protesto em 25/02/2027 após 10 dias."));
    EXPECT_TRUE(s.diasProtesto);
    EXPECT_FALSE(s.valorAbatimento);

    const billing::ObservacaoSubstituida padrao = billing::SubstituiVariaveisObservacao(
        QStringLiteral("<dias protesto>|<valor abatimento>"), q, 1, 0, relacoes);
    EXPECT_EQ(padrao.texto, QStringLiteral("Sujeito a Protesto após 10 dias do Vencimento|"));
    EXPECT_TRUE(padrao.valorAbatimento);
}

struct CasoPreenchimento
{
    const char* nome;
    std::function<void(db::Query&)> ajusta;
    std::function<void(const slip::TBolTitulo&)> confere;
};

class PreenchimentoDoBoleto : public TituloFixture, public ::testing::WithParamInterface<CasoPreenchimento>
{
};

void poe(db::Query& q, const char* campo, const QVariant& valor)
{
    q.edit();
    q.fieldByName(QLatin1String(campo)).setValue(valor);
    q.post();
}

TEST_P(PreenchimentoDoBoleto, FollowsTheBanksRules)
{
    db::Query& q = titulo(9001);
    GetParam().ajusta(q);
    slip::TBolTitulo boleto;
    billing::PreencheBoleto(boleto, q, {}, {}, {}, {}, QStringLiteral("12345670000000123"),
                            QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    GetParam().confere(boleto);
}

INSTANTIATE_TEST_SUITE_P(
    Regras, PreenchimentoDoBoleto,
    ::testing::Values(
        CasoPreenchimento{"Itau_SemLocalDePagamento", [](db::Query& q) { poe(q, "CODIGO_BANCO", 341); },
                          [](const slip::TBolTitulo& b) {
                              EXPECT_EQ(b.LocalPagamento,
                                        QStringLiteral("APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ"));
                              EXPECT_EQ(b.Cedente.ContaBancaria.Banco.Codigo(), QStringLiteral("341"));
                          }},
        CasoPreenchimento{"OutroBanco_LocalDePagamentoEACidadeDoPagador", [](db::Query&) {},
                          [](const slip::TBolTitulo& b) {
                              EXPECT_EQ(b.LocalPagamento, QStringLiteral("PARANAGUÁ"));
                              EXPECT_EQ(b.Cedente.CodigoConvenio, QStringLiteral("1234567"));
                              EXPECT_EQ(b.Cedente.CodigoCedente, QStringLiteral("001234567"));
                              EXPECT_EQ(b.Sacado.NumeroCPFCGC, QStringLiteral("061234567000117"));
                              EXPECT_EQ(b.Sacado.TipoInscricao, slip::TTipoInscricao::tiPessoaJuridica);
                              EXPECT_EQ(b.AceiteDocumento, slip::TAceiteDocumento::adNao);
                              EXPECT_EQ(b.EspecieDocumento, slip::TEspecieDocumento::edDuplicataMercantil);
                              EXPECT_EQ(b.NumeroDocumento, QStringLiteral("1236"));
                          }},
        CasoPreenchimento{"BancoDoBrasil_ConvenioDoPrefixoSoSemConvenioNaConta",
                          [](db::Query& q) { poe(q, "CODIGO_EMPRESA_BANCO", QVariant()); },
                          [](const slip::TBolTitulo& b) {
                              EXPECT_EQ(b.Cedente.CodigoConvenio, QStringLiteral("1234567"));
                          }},
        CasoPreenchimento{"Caixa_CedenteDeSetePosicoes",
                          [](db::Query& q) {
                              poe(q, "CODIGO_BANCO", 104);
                              poe(q, "CODIGO_CEDENTE", QStringLiteral("1234567"));
                          },
                          [](const slip::TBolTitulo& b) { EXPECT_TRUE(b.Cedente.Cedente7posicoes); }},
        CasoPreenchimento{"PessoaFisica_AceiteEAvalista",
                          [](db::Query& q) {
                              poe(q, "TIPO_INSCRICAO", QStringLiteral("F"));
                              poe(q, "CNPJ_CLIENTE", QStringLiteral("602.418.735-17"));
                              poe(q, "ACEITE_COBRANCA", QStringLiteral("S"));
                              poe(q, "IMPRIME_SACADOR_AVALISTA", 1);
                              poe(q, "SACADOR_AVALISTA", QStringLiteral("Avalista Ltda"));
                          },
                          [](const slip::TBolTitulo& b) {
                              EXPECT_EQ(b.Sacado.TipoInscricao, slip::TTipoInscricao::tiPessoaFisica);
                              EXPECT_EQ(b.Sacado.NumeroCPFCGC, QStringLiteral("602.418.735-17"));
                              EXPECT_EQ(b.AceiteDocumento, slip::TAceiteDocumento::adSim);
                              EXPECT_EQ(b.SacadoAvalista.Nome, QStringLiteral("Avalista Ltda"));
                              EXPECT_EQ(b.SacadoAvalista.NumeroCPFCGC, QStringLiteral("47382915000172"));
                          }}),
    [](const ::testing::TestParamInfo<CasoPreenchimento>& info) { return std::string(info.param.nome); });

// The print-only path keeps none of the run's beneficiary rules of banks 707, 224, 33, 604 and 104.
TEST_F(TituloFixture, ThePrintOnlyPathTakesOneBeneficiaryRuleForEveryBank)
{
    struct Caso
    {
        int banco;
        QString codigoGeracao; // what the run's rules give
    };
    const Caso casos[] = {{707, QStringLiteral("000000999")},
                          {224, QStringLiteral("001234567")},
                          {33, QStringLiteral("1234567")},
                          {604, QStringLiteral("001234567")},
                          {104, QStringLiteral("001234567")}};
    for (const Caso& caso : casos) {
        for (const bool laser : {false, true}) {
            db::Query& q = titulo(9001);
            poe(q, "CODIGO_BANCO", caso.banco);
            poe(q, "CODIGO_CEDENTE", QStringLiteral("1234567"));
            poe(q, "CODIGO_CEDENTE_DAYCOVAL", QStringLiteral("999"));
            poe(q, "OPERACAO_DAYCOVAL", QStringLiteral("OP1"));
            poe(q, "NOME_CEDENTE", QStringLiteral("Cedente da Conta"));
            poe(q, "NOME_BENEFICIARIO", QStringLiteral("Beneficiário Industrial"));
            billing::ParametrosBoleto parametros;
            parametros.impressaoLaser = laser;
            slip::TBolTitulo b;
            billing::PreencheBoleto(b, q, parametros, {}, {}, {}, QStringLiteral("12345670000000123"),
                                    QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
            EXPECT_EQ(b.Cedente.CodigoCedente, laser ? QStringLiteral("001234567") : caso.codigoGeracao)
                << caso.banco << laser;
            if (laser) {
                EXPECT_EQ(b.Cedente.CodigoConvenio, QStringLiteral("1234567")) << caso.banco;
                EXPECT_EQ(b.Cedente.Nome, QStringLiteral("Cedente da Conta")) << caso.banco;
                EXPECT_FALSE(b.Cedente.Cedente7posicoes) << caso.banco;
            }
        }
    }
}

} // namespace
