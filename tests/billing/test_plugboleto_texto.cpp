// The bank-slip API client's texts: JSON escapes, plain ASCII, the single-byte code page, the
// ordered JSON writer and the column-to-JSON lists.

#include "billing/FMXUtils.h"
#include "billing/UDeDadosParaJSON.h"
#include "billing/json_ordenado.h"
#include "boletos_fixture.h"
#include "platform/core/error.h"
#include "platform/core/windows1252.h"
#include "platform/db/query.h"

#include <QJsonArray>

namespace {

using billing::TFMXUtils;

TEST(PlugBoletoTexto, EscapesBecomeWholeCharactersButNeverBreakTheJson)
{
    const struct
    {
        QString entrada;
        QString saida;
    } casos[] = {
        {QStringLiteral("{\"n\":\"Jo\\u00e3o\"}"), QStringLiteral("{\"n\":\"João\"}")},
        {QStringLiteral("\\u20AC e \\u20ac"), QStringLiteral("€ e €")},
        {QStringLiteral("\\ud83d\\ude00"), QString::fromUtf8("\xF0\x9F\x98\x80")},
        // Quotes, backslashes, control characters and lone surrogates stay escaped.
        {QStringLiteral("\"a\\u0022b\\u005c\\u000a\\ud83d\""),
         QStringLiteral("\"a\\u0022b\\u005c\\u000a\\ud83d\"")},
        // An escaped backslash followed by "u" is text, not an escape.
        {QStringLiteral("\"c:\\\\u0041\\n\""), QStringLiteral("\"c:\\\\u0041\\n\"")},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(TFMXUtils::ReplaceHexToString(caso.entrada), caso.saida) << caso.entrada.toStdString();
    EXPECT_THROW(TFMXUtils::ReplaceHexToString(QStringLiteral("\\u12g4")), platform::Error);
    EXPECT_THROW(TFMXUtils::ReplaceHexToString(QStringLiteral("fim \\u12")), platform::Error);

    EXPECT_EQ(TFMXUtils::HexToString(QStringLiteral("00E3")), QStringLiteral("ã"));
    EXPECT_EQ(TFMXUtils::StringToHex(QStringLiteral("A\nã")), QStringLiteral("410AE3"));
    EXPECT_EQ(TFMXUtils::ReplaceCommaText(QStringLiteral("\"a\":\"b\"")), QStringLiteral("a:b"));
}

TEST(PlugBoletoTexto, RemoveAcentoLeavesPlainAscii)
{
    const struct
    {
        QString entrada;
        QString saida;
    } casos[] = {
        {QStringLiteral("Ação Única çÇ ñ ü"), QStringLiteral("Acao Unica cC n u")},
        {QStringLiteral("Nº 1ª via"), QStringLiteral("No 1a via")},
        {QStringLiteral("“Straße” – Æ"), QStringLiteral("\"Strasse\" - AE")},
        {QStringLiteral("€ 漢"), QStringLiteral("? ?")},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(TFMXUtils::RemoveAcento(caso.entrada), caso.saida) << caso.entrada.toStdString();
}

TEST(PlugBoletoTexto, BodiesAreWindows1252WithAQuestionMarkForTheRest)
{
    EXPECT_EQ(platform::paraWindows1252(QStringLiteral("ã€“✓")), QByteArray("\xe3\x80\x93?"));
    EXPECT_EQ(platform::deWindows1252(QByteArray("\xe3\x80\x93\x81")), QStringLiteral("ã€“\u0081"));
}

TEST(PlugBoletoTexto, TheJsonWriterKeepsTheOrderAndWritesCharactersAsThemselves)
{
    billing::ObjetoJson o;
    o.inserir(QStringLiteral("b"), QStringLiteral("Preço € \"x\" \\ \n\t\x01"));
    o.inserir(QStringLiteral("a"), 12);
    o.inserir(QStringLiteral("c"), QJsonValue(QJsonValue::Null));
    o.inserir(QStringLiteral("b"), QStringLiteral("Preço € \"x\" \\ \n\t\x01"));
    o.inserir(QStringLiteral("d"), QJsonArray{QStringLiteral("id"), true, 1.5});
    EXPECT_EQ(
        o.texto(),
        QStringLiteral(
            "{\"b\":\"Preço € \\\"x\\\" \\\\ \\n\\t\\u0001\",\"a\":12,\"c\":null,\"d\":[\"id\",true,1.5]}"));
}

class DadosParaJSONTest : public BoletosFixture
{
};

TEST_F(DadosParaJSONTest, ARowBecomesTheListsFieldsInOrderWithEachTypesValue)
{
    db::Query q;
    q.setSqlText(QStringLiteral(
        "SELECT 'PAGÁVEL ATÉ O VENCIMENTO' LOCAL_PAGAMENTO, 1234.5 VALOR, DATE '2025-03-05' DATA_VENCIMENTO, "
        "'true' HIBRIDO, 2.5 MULTA, NULL TIPO_IMPRESSAO_PLUGBOLETO FROM DUAL"));
    q.open();

    const billing::ObjetoJson registro =
        billing::DadosParaJSON(q, billing::ListaCamposBoleto(), billing::RequisicaoJSON::Registro);
    ASSERT_EQ(registro.itens().size(), 59);
    EXPECT_EQ(registro.itens().at(0).first, QStringLiteral("TituloLocalPagamento"));
    EXPECT_EQ(registro.itens().at(37).first, QStringLiteral("titulocodprotesto"));
    EXPECT_EQ(registro.valor(QStringLiteral("TituloLocalPagamento")).toString(),
              QStringLiteral("PAGAVEL ATÉ O VENCIMENTO"));
    EXPECT_EQ(registro.valor(QStringLiteral("TituloValor")).toString(), QStringLiteral("1.234,50"));
    EXPECT_EQ(registro.valor(QStringLiteral("TituloDataVencimento")).toString(),
              QStringLiteral("05/03/2025"));
    EXPECT_EQ(registro.valor(QStringLiteral("TituloValorMultaTaxa")).toString(), QStringLiteral("2,5"));
    EXPECT_EQ(registro.valor(QStringLiteral("TituloDocEspecie")).toString(), QString());
    EXPECT_EQ(registro.valor(QStringLiteral("TituloCodDesconto")).toString(), QString());
    EXPECT_EQ(registro.valor(QStringLiteral("hibrido")), QJsonValue(true));

    // The print request: the layout as an integer, 0 when null; an absent money column gives no key.
    const billing::ObjetoJson impressao =
        billing::DadosParaJSON(q, billing::ListaCamposImpressao(), billing::RequisicaoJSON::Impressao);
    EXPECT_EQ(impressao.texto(), QStringLiteral("{\"TipoImpressao\":0}"));
    billing::ListaDeDadosParaJSON tipos;
    using T = billing::TJSONTipoCampo;
    for (const auto& [coluna, tipo] :
         std::initializer_list<std::pair<const char*, T>>{{"VALOR", T::tpNumeric},
                                                          {"DATA_VENCIMENTO", T::tpDate},
                                                          {"DATA_VENCIMENTO", T::tpDateTime},
                                                          {"AUSENTE", T::tpMoney},
                                                          {"AUSENTE", T::tpDate}}) {
        const QString nome = QString::fromLatin1(coluna);
        tipos.adicionar(nome, std::make_unique<billing::TDeDadosParaJSON>(
                                  nome, nome + QString::number(tipos.count()), tipo));
    }
    EXPECT_EQ(billing::DadosParaJSON(q, tipos, billing::RequisicaoJSON::Impressao).texto(),
              QStringLiteral("{\"VALOR0\":1234.5,\"DATA_VENCIMENTO1\":\"05-03-2025\","
                             "\"DATA_VENCIMENTO2\":\"05-03-2025T00:00:00:000\",\"AUSENTE4\":null}"));
    EXPECT_EQ(
        billing::DadosParaJSON(q, tipos, billing::RequisicaoJSON::Registro).texto(),
        QStringLiteral("{\"VALOR0\":\"1234,5\",\"DATA_VENCIMENTO1\":\"05-03-2025\","
                       "\"DATA_VENCIMENTO2\":\"05-03-2025T00:00:00.000\",\"AUSENTE3\":0,\"AUSENTE4\":null}"));
}

TEST(PlugBoletoListas, TheFiveListsHoldTheirFieldsInOrder)
{
    EXPECT_EQ(billing::ListaCamposBoleto().count(), 59);
    EXPECT_EQ(billing::ListaCamposImpressao().count(), 1);
    EXPECT_EQ(billing::ListaCamposCedente().count(), 11);
    EXPECT_EQ(billing::ListaCamposConta().count(), 10);
    EXPECT_EQ(billing::ListaCamposConvenio().count(), 15);
    // Keyed by column, ignoring case; fields no column feeds share the empty key.
    EXPECT_EQ(billing::ListaCamposBoleto().indexOf(QStringLiteral("valor")), 22);
    EXPECT_EQ(billing::ListaCamposBoleto().indexOf(QString()), 25);
    EXPECT_EQ(billing::ListaCamposConvenio().indexOf(QStringLiteral("conta")), 8);
    EXPECT_EQ(billing::ListaCamposConvenio().registro(8).TipoDoCampoJSON(),
              billing::TJSONTipoCampo::tpInteger);
    EXPECT_TRUE(billing::ListaCamposConvenio().registro(8).NomeColunaAPI().isEmpty());
}

} // namespace
