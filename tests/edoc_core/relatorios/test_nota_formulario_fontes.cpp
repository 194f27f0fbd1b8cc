/*
 * Checks the data sources that feed a note's printed form, against demo data loaded afresh for
 * each test. FontesDadosNota is opened on a note ID by prepararFontesDadosNota, and only then do
 * nota() and itens() give that note's rows as field maps. The first test also prints a form
 * holding every field the two sources list and looks for the values in the text of the resulting
 * PDF. The others compare the maps or the field lists directly.
 */
#include "edoc_core/relatorios/fontes_nota_formulario.h"
#include "edoc_core/relatorios/impressao_nota_formulario.h"
#include "edoc_core/relatorios/layout_nota.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/output.h"
#include "standin/erp/erp_database.h"
#include "support/avisos_gravados.h"
#include "support/test_database.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Turns each run of white space, line breaks included, into one blank, so a value wrapped in its
// box can still be found as one string. An expected text with line breaks or double blanks must
// pass through it too.
QString espacosSimples(QString texto)
{
    return texto.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

// The PDF is read before its temporary folder goes out of scope and is deleted. The text comes in
// pdftotext's own order, so callers can look for a value but not rely on its position.
QString textoDoPdf(const report::Document& documento)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("nota.pdf"));
    report::writePdf(documento, pdf);
    QProcess processo;
    processo.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(processo.waitForFinished(60000));
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// Every field of the sources, one under the other in two columns over the form; the items get one
// line each, so that the single item of the note lands where its fields are placed.
LayoutNota layoutComTodosOsCampos(const QStringList& origens)
{
    std::vector<std::pair<QString, QString>> campos;
    for (const QString& origem : origens)
        for (const QString& campo : camposFonteLayoutNota(origem))
            campos.emplace_back(origem, campo);
    LayoutNota layout;
    layout.linhasItem = 1;
    // Rounds up, so the left column takes the odd field. With 5 fields it holds 3 and the right
    // one 2, each box 172 / 3 = 57.33 high, and the field at index 3 starts the right column at x
    // 91, y 4.
    const int porColuna = int((campos.size() + 1) / 2);
    const double altura = 172.0 / porColuna;
    for (size_t i = 0; i < campos.size(); ++i) {
        CampoLayoutNota campo;
        campo.origem = campos[i].first;
        campo.campo = campos[i].second;
        // The boxes stay within 180 by 180 and don't overlap: the left column runs from 2 to 90,
        // the right one from 91 to 179, and the last row ends at 176.
        campo.retangulo = QRectF(i < size_t(porColuna) ? 2 : 91, 4 + altura * double(i % size_t(porColuna)), 88, altura);
        campo.tamanho = 4;
        layout.campos.push_back(campo);
    }
    return layout;
}

class FontesNotaFormularioTest : public ::testing::Test
{
protected:
    void SetUp() override { erp::loadDemoData(m_banco.connection()); }

    // Stores the layout only; it takes effect once a category names idLayout and a note has that
    // category. The text goes in as a parameter, so it needs no quoting in the SQL.
    void usarLayout(int idLayout, const LayoutNota& layout)
    {
        db::Params p;
        p.add(QStringLiteral("ID")).setValue(idLayout);
        p.add(QStringLiteral("LAYOUT")).setAsString(QString::fromUtf8(gravarLayoutNota(layout)));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) "
                                    "VALUES (:ID, 'TODOS OS CAMPOS', :LAYOUT)"),
                     p);
    }

    TestDatabase m_banco;
    AvisosGravados m_avisos;
};

TEST_F(FontesNotaFormularioTest, NotaDeExportacaoImprimeCadaCampoDasFontes)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    usarLayout(90, layoutComTodosOsCampos({QStringLiteral("nota"), QStringLiteral("item")}));
    // Layout 90 is reached through the category: note 3505 is moved to category 9990, which names
    // it.
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                                "ID_LAYOUT_NOTA_FISCAL) VALUES (9990, 'EXPORTACAO TODOS OS CAMPOS', 90)"));
    m_banco.exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET CATEGORIA = 9990 WHERE ID_NOTA_FISCAL = 3505"));
    // The demo dates its load list when the database is made: a known day here.
    m_banco.exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET DATA_SAIDA = TO_DATE('18/12/2026 06:30:00', "
                                "'DD/MM/YYYY HH24:MI:SS') WHERE SEQUENCIAL_ROMANEIO = 3505"));

    // What the form must show, read before the print marks the note printed.
    FontesDadosNota fontes;
    fontes.prepararFontesDadosNota(3505);
    const QVariantMap nota = fontes.nota();
    const std::vector<QVariantMap> itens = fontes.itens();
    ASSERT_EQ(itens.size(), 1u);

    report::PrintCapture impressos;
    FormularioNotaImpressa formulario;
    // Accepts only 3505, so a question about another number would leave nothing printed and fail
    // the next assertion.
    formulario.confirmarNumero = [](double numero) { return numero == 3505; };
    ASSERT_EQ(imprimirNotasFormulario({3505}, formulario, m_avisos), 1) << m_avisos.textos.join('|').toStdString();
    ASSERT_EQ(impressos.documents().size(), 1u);
    const QString texto = espacosSimples(textoDoPdf(impressos.documents().front()));

    // Amounts are finished texts with a decimal comma and no thousands separator, and they agree
    // with each other: 20000 KG at 2,40 make 48000,00, the tax contained in it is 48000 / 11 =
    // 4363,64, and less the advance of 12000,00 it leaves 36000,00. The operation's text is split
    // after four letters, VEND in one field and the rest in the next.
    const std::map<QString, QString> esperados{
        {QStringLiteral("VALOR_TOTAL_EXTENSO"), QStringLiteral("cuarenta y ocho mil dólares americanos")},
        {QStringLiteral("VALOR_TOTAL_EXTENSO_INGLES"), QStringLiteral("forty-eight thousand US dollars")},
        {QStringLiteral("CNPJ_CPF_DEST"), QStringLiteral("CN5566778-8")},
        {QStringLiteral("ENDERECO_DEST"), QStringLiteral("Zhongshan Road, 88")},
        {QStringLiteral("TOTAL_PRODUTOS"), QStringLiteral("48000,00")},
        {QStringLiteral("PESO_BRUTO"), QStringLiteral("20500,00")},
        {QStringLiteral("CNPJ_EMIT"), QStringLiteral("47.382.915/0001-72")},
        {QStringLiteral("TIPO"), QStringLiteral("Saída")},
        {QStringLiteral("SITUACAO_NOTA"), QStringLiteral("Em Digitação")},
        {QStringLiteral("MODO"), QStringLiteral("Normal")},
        {QStringLiteral("DESC_CATEGORIA"), QStringLiteral("EXPORTACAO TODOS OS CAMPOS")},
        {QStringLiteral("FORMA_PAGAMENTO"), QStringLiteral("30/60/90 DIAS")},
        {QStringLiteral("CONDICAO_VENDA"), QStringLiteral("CREDITO")},
        {QStringLiteral("PRAZO"), QStringLiteral("90")},
        {QStringLiteral("VALOR_IVA_5"), QStringLiteral("0,00")},
        {QStringLiteral("VALOR_IVA_10"), QStringLiteral("4363,64")},
        {QStringLiteral("VALOR_IVA"), QStringLiteral("4363,64")},
        {QStringLiteral("DATA_SAIDA_ROMANEIO"), QStringLiteral("18/12/2026")},
        {QStringLiteral("DESC_MARCA_VEICULO"), QStringLiteral("SCANIA")},
        {QStringLiteral("RAZAO_SOCIAL_TRANSP"), QStringLiteral("Transportes Demonstração Ltda")},
        {QStringLiteral("NOME_MOTORISTA"), QStringLiteral("MARCOS ANTÔNIO RIBEIRO")},
        {QStringLiteral("RG_MOTORISTA"), QStringLiteral("7.654.321-0")},
        {QStringLiteral("ENDERECO_MOTORISTA"), QStringLiteral("Rua Chile 1220 - CURITIBA")},
        {QStringLiteral("PONTO_PARTIDA"), QStringLiteral("Rua das Palmeiras 100 - Curitiba")},
        {QStringLiteral("PONTO_CHEGADA"), QStringLiteral("Zhongshan Road 88 - EXTERIOR")},
        {QStringLiteral("RODAPE"), QStringLiteral("EMBARQUE No.: 3505 Pedido: 7790 NF: 3505")},
        {QStringLiteral("VALOR_LIQUIDO"), QStringLiteral("36000,00")},
        {QStringLiteral("NUMERO_REFERENCIA_FRIGORIFICO"), QStringLiteral("FRI-4471")},
        {QStringLiteral("DESC_ORDEM_VENDA"), QStringLiteral("OV 118/2026 CARNE CONGELADA")},
        {QStringLiteral("VALOR_ADIANTAMENTO"), QStringLiteral("12000,00")},
        {QStringLiteral("NOME_NAVIO"), QStringLiteral("MSC MARIANNA")},
        {QStringLiteral("CODIGO_INCOTERMS"), QStringLiteral("FOB")},
        {QStringLiteral("DESC_INCOTERMS"), QStringLiteral("FREE ON BOARD")},
        {QStringLiteral("NUMERO_CONTAINER"), QStringLiteral("MSCU7654321")},
        {QStringLiteral("NUMERO_INVOICE"), QStringLiteral("INV-2026-0118")},
        {QStringLiteral("OBSERVACOES_CORPO"), QStringLiteral("Mercadoria inspecionada pelo SIF 1234 - embarque em container reefer.")},
        {QStringLiteral("CODIGO_NATUREZA_OPERACAO"), QStringLiteral("VEND")},
        {QStringLiteral("DESC_NATUREZA_OPERACAO"), QStringLiteral("A DE MERCADORIA - EXPORTACAO")},
        {QStringLiteral("CPF_CNPJ_TRANS"), QStringLiteral("98765432000198")},
        {QStringLiteral("SAIDA"), QStringLiteral("X")},
    };
    for (const auto& [campo, valor] : esperados) {
        EXPECT_EQ(nota.value(campo).toString(), valor) << campo.toStdString();
        EXPECT_TRUE(texto.contains(valor)) << campo.toStdString() << ": " << valor.toStdString();
    }
    EXPECT_TRUE(nota.value(QStringLiteral("ENTRADA")).isNull());
    // Only the shape, such as 06:30:00, is checked, and the loop further down leaves this field
    // out of the search on paper.
    EXPECT_TRUE(nota.value(QStringLiteral("HORA_EMISSAO")).toString().contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))));

    // Decimals differ by field: TOTAL_ITEM has five places, the tax bases two. With unit KG,
    // QUANTIDADE is the 800 pieces and PESO the 20000 kilos, and DESC_ITEM joins both around the
    // product's text.
    const std::map<QString, QString> item{
        {QStringLiteral("QUANTIDADE"), QStringLiteral("800")},
        {QStringLiteral("PESO"), QStringLiteral("20000")},
        {QStringLiteral("DESC_ITEM"), QStringLiteral("800 UNID. CARNE BOVINA DESOSSADA CONGELADA 20000,00 KG.")},
        {QStringLiteral("VALOR_UNITARIO"), QStringLiteral("2,40")},
        {QStringLiteral("BASE_IVA_10"), QStringLiteral("48000,00")},
        {QStringLiteral("TOTAL_IVA_10"), QStringLiteral("48000,00")},
        {QStringLiteral("BASE_IVA_ISENTAS"), QStringLiteral("0,00")},
        {QStringLiteral("TOTAL_ITEM"), QStringLiteral("48000,00000")},
        {QStringLiteral("CLASSIFICACAO_FISCAL"), QStringLiteral("02023000")},
        {QStringLiteral("SITUACAO_TRIBUTARIA"), QStringLiteral("041")},
        {QStringLiteral("UNIDADE_MEDIDA"), QStringLiteral("KG")},
    };
    for (const auto& [campo, valor] : item) {
        EXPECT_EQ(itens[0].value(campo).toString(), valor) << campo.toStdString();
        EXPECT_TRUE(texto.contains(valor)) << campo.toStdString() << ": " << valor.toStdString();
    }

    // Every other text the sources hold for the note reaches the paper as well.
    for (const QVariantMap& linha : {nota, itens[0]}) {
        for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
            // Values of other types are left out, as is blank text: a search for an empty string
            // succeeds in any text and would prove nothing.
            if (it.value().typeId() == QMetaType::QString && !it.value().toString().trimmed().isEmpty()
                && it.key() != QLatin1String("HORA_EMISSAO")) {
                EXPECT_TRUE(texto.contains(espacosSimples(it.value().toString())))
                    << it.key().toStdString() << ": " << it.value().toString().toStdString();
            }
        }
    }
}

TEST_F(FontesNotaFormularioTest, NotaDeEntradaUsaACategoriaDeEntradaEOPedidoDaOcorrencia)
{
    // Category 31 is also an order category of another layout: the entry's own table must win.
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                                "ID_LAYOUT_NOTA_FISCAL) VALUES (31, 'VENDA 31', 2)"));
    // These two inserts link the note to an order: note 3504, entry 9504, occurrence 1, order
    // 3505. The shipment, order and invoice numbers checked at the end come through this link.
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_FISCAL) VALUES (9504, 3504)"));
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, ID_ENTIDADE, "
                                "SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_PEDIDO) VALUES (1, 535, 9504, 3505)"));

    FontesDadosNota fontes;
    fontes.prepararFontesDadosNota(3504);
    const QVariantMap nota = fontes.nota();
    // Layout 1 comes from the entry category; 2 would mean that the order category inserted above,
    // with the same number 31, was used.
    EXPECT_EQ(nota.value(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).toInt(), 1);
    EXPECT_EQ(nota.value(QStringLiteral("DESC_CATEGORIA")).toString(), QStringLiteral("IMPORTACAO DIRETA"));
    EXPECT_EQ(nota.value(QStringLiteral("TIPO")).toString(), QStringLiteral("Entrada"));
    EXPECT_EQ(nota.value(QStringLiteral("ENTRADA")).toString(), QStringLiteral("X"));
    EXPECT_TRUE(nota.value(QStringLiteral("SAIDA")).isNull());
    EXPECT_TRUE(nota.value(QStringLiteral("OBSERVACOES_CORPO")).isNull());
    // An inbound note is spelt in the local currency whatever the returned order's currency.
    EXPECT_EQ(nota.value(QStringLiteral("VALOR_TOTAL_EXTENSO")).toString(),
              QStringLiteral("quince mil ochocientos guaraníes"));
    // The footer mixes two origins: shipment 3505 and order 7790 belong to the returned order,
    // while NF is the entry note's own 3504.
    EXPECT_EQ(nota.value(QStringLiteral("RODAPE")).toString(), QStringLiteral("EMBARQUE No.: 3505 Pedido: 7790 NF: 3504"));
    EXPECT_EQ(nota.value(QStringLiteral("NUMERO_INVOICE")).toString(), QStringLiteral("INV-2026-0118"));
}

// Items by kilo and by the piece, at each VAT rate, and the items following the note on scroll.
TEST_F(FontesNotaFormularioTest, ItensPorPesoOuQuantidadeComIvaPorAliquota)
{
    // The VALOR_TOTAL of 1100 isn't the sum of the items, 1002,28, so the amount in words checked
    // below can only come from the note itself. The insert names no currency, and the words end in
    // guaranies.
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, TIPO_DOCUMENTO, SITUACAO, NUMERO_DOCUMENTO, "
                                "VALOR_TOTAL) VALUES (9001, 1, 'D', 9001, 1100)"));
    // The iva column is the tax contained in the amount: 4 x 50 = 200 at 5% gives 200 / 21 = 9,52,
    // and 2 x 150 = 300 at 10% gives 300 / 11 = 27,27.
    const struct
    {
        int id;
        const char* unidade;
        double quantidade, volumes, valor, aliquota, iva;
    } linhas[] = {{1, "KG", 100.456, 10, 5, 0, 0}, {2, "CX", 4, 80.5, 50, 5, 9.52}, {3, "UN", 2, 1, 150, 10, 27.27}};
    // QString::arg writes a double with six significant digits by default, just enough for
    // 100.456; a longer value would be stored rounded.
    for (const auto& l : linhas)
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, UNIDADE, "
                                    "QUANTIDADE, VOLUMES, VALOR_UNITARIO, ALIQUOTA_IVA, VALOR_IVA) "
                                    "VALUES (%1, 9001, 'P%1', '%2', %3, %4, %5, %6, %7)")
                         .arg(l.id)
                         .arg(QLatin1String(l.unidade))
                         .arg(l.quantidade)
                         .arg(l.volumes)
                         .arg(l.valor)
                         .arg(l.aliquota)
                         .arg(l.iva));

    FontesDadosNota fontes;
    fontes.prepararFontesDadosNota(9001);
    const std::vector<QVariantMap> itens = fontes.itens();
    ASSERT_EQ(itens.size(), 3u);
    const auto valor = [&](size_t i, const char* campo) { return itens[i].value(QLatin1String(campo)).toString(); };
    // For KG the sold quantity is the weight, so PESO takes the item's QUANTIDADE and the printed
    // QUANTIDADE takes VOLUMES, 10. For CX it's the other way round: 4 pieces, with VOLUMES 80.5
    // as the weight.
    EXPECT_EQ(valor(0, "QUANTIDADE"), QStringLiteral("10"));
    EXPECT_EQ(valor(0, "PESO"), QStringLiteral("100.456"));
    // The weight is cut to two places, not rounded: 100.456 gives 100,45.
    EXPECT_EQ(valor(0, "DESC_ITEM"), QStringLiteral("10 UNID. P1 100,45 KG."));
    EXPECT_EQ(valor(1, "QUANTIDADE"), QStringLiteral("4"));
    EXPECT_EQ(valor(1, "PESO"), QStringLiteral("80.5"));
    // 100.456 x 5 = 502,28 falls under the exempt base because the rate is 0; the 5% base of the
    // same item then holds 0,00 rather than being empty.
    EXPECT_EQ(valor(0, "BASE_IVA_ISENTAS"), QStringLiteral("502,28"));
    EXPECT_EQ(valor(0, "BASE_IVA_5"), QStringLiteral("0,00"));
    EXPECT_EQ(valor(1, "BASE_IVA_5"), QStringLiteral("200,00"));
    EXPECT_EQ(valor(2, "BASE_IVA_10"), QStringLiteral("300,00"));
    // The totals are repeated on each item and cover all three: 10 + 4 + 2 = 16 pieces, and
    // 100.456 + 80.5 + 1 = 181.956 of weight, compared with a tolerance because doubles don't hold
    // such sums exactly.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(valor(i, "TOTAL_IVA_ISENTAS"), QStringLiteral("502,28"));
        EXPECT_EQ(valor(i, "TOTAL_IVA_5"), QStringLiteral("200,00"));
        EXPECT_EQ(valor(i, "TOTAL_IVA_10"), QStringLiteral("300,00"));
        EXPECT_EQ(valor(i, "QUANTIDADE_TOTAL"), QStringLiteral("16"));
        EXPECT_NEAR(itens[i].value(QStringLiteral("PESO_TOTAL")).toDouble(), 181.956, 1e-9);
    }
    const QVariantMap nota = fontes.nota();
    // The tax of the items by rate and then together: 9,52 + 27,27 = 36,79, with nothing from the
    // exempt item.
    EXPECT_EQ(nota.value(QStringLiteral("VALOR_IVA_5")).toString(), QStringLiteral("9,52"));
    EXPECT_EQ(nota.value(QStringLiteral("VALOR_IVA_10")).toString(), QStringLiteral("27,27"));
    EXPECT_EQ(nota.value(QStringLiteral("VALOR_IVA")).toString(), QStringLiteral("36,79"));
    EXPECT_EQ(nota.value(QStringLiteral("VALOR_TOTAL_EXTENSO_INGLES")).toString(),
              QStringLiteral("one thousand one hundred guaranies"));
    EXPECT_TRUE(nota.value(QStringLiteral("CONDICAO_VENDA")).isNull());

    // Reopening the note on another one brings that note's items.
    fontes.prepararFontesDadosNota(3505);
    // The same object is used again, so the three items of note 9001 must be replaced, not added
    // to. The assertion also guards the [0] below.
    ASSERT_EQ(fontes.itens().size(), 1u);
    EXPECT_EQ(fontes.itens()[0].value(QStringLiteral("CODIGO_PRODUTO")).toString(), QStringLiteral("5002"));
}

TEST_F(FontesNotaFormularioTest, ComprovanteDeRetencaoOferecidoComSeusCampos)
{
    const QStringList campos = camposFonteLayoutNota(QStringLiteral("retencao"));
    for (const char* campo : {"NUMERO_COMPROVANTE", "VALOR_RETENCAO", "NUMERO_TIMBRADO", "NOME_FORNECEDOR", "INDICE_MOEDA"})
        EXPECT_TRUE(campos.contains(QLatin1String(campo))) << campo;
    ASSERT_NE(fonteLayoutNota(QStringLiteral("retencao")), nullptr);
    EXPECT_EQ(fonteLayoutNota(QStringLiteral("retencao"))->pipeline, QStringLiteral("RBpp_Imprime_Comprovante_Retencao"));
    db::Query q;
    // This source is run by hand, not through FontesDadosNota: its SQL goes to a query, the
    // parameter is bound, and linhaFonteLayoutNota turns the open query's row into a map, with the
    // date as dd/mm/yyyy text.
    q.setSqlText(fonteLayoutNota(QStringLiteral("retencao"))->sql);
    q.paramByName(QStringLiteral("ID_RELACIONAMENTO_RETENCAO_IVA")).setAsFloat(1);
    q.open();
    const QVariantMap linha = linhaFonteLayoutNota(q);
    EXPECT_EQ(linha.value(QStringLiteral("NOME_FORNECEDOR")).toString(), QStringLiteral("Agroexport Paraguay S.A."));
    EXPECT_EQ(linha.value(QStringLiteral("NUMERO_TIMBRADO")).toString(), QStringLiteral("12345678"));
    EXPECT_EQ(linha.value(QStringLiteral("VALIDADE_TIMBRADO")).toString(), QStringLiteral("31/12/2027"));

    // The note's and the items' sources offer the computed fields a form needs.
    const QStringList nota = camposFonteLayoutNota(QStringLiteral("nota"));
    for (const char* campo : {"SEL", "VALOR_TOTAL_EXTENSO", "VALOR_TOTAL_EXTENSO_INGLES", "RODAPE", "ENTRADA", "SAIDA",
                              "NUMERO_DOCUMENTO", "XENDER_TRANS"})
        EXPECT_TRUE(nota.contains(QLatin1String(campo))) << campo;
    // The order of the list counts as well: SEL leads the note's fields, and CODIGO_PRODUTO and
    // PESO_TOTAL are the two ends of the item's.
    EXPECT_EQ(nota.first(), QStringLiteral("SEL"));
    EXPECT_EQ(nota.count(QStringLiteral("PESO_BRUTO")), 1);
    const QStringList itens = camposFonteLayoutNota(QStringLiteral("item"));
    EXPECT_EQ(itens.first(), QStringLiteral("CODIGO_PRODUTO"));
    EXPECT_EQ(itens.last(), QStringLiteral("PESO_TOTAL"));
}

} // namespace
