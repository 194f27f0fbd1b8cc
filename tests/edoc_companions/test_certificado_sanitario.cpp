#include "edoc_companions/relatorio_certificado_sanitario.h"

#include "frame/U_MERVA.h"
#include "platform/db/query.h"
#include "platform/report/character_grid.h"
#include "platform/report/output.h"
#include "platform/ui/scripted_ui.h"
#include "support/fixture_helpers.h"
#include "support/test_database.h"

#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// One output note (id 11, number 4567) of company 1 to a customer in Curitiba: 10 boxes of ribs
// (250,5 kg) and 4 of picanha (80 kg, certificate description "Picanha resfriada").
class CertificadoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        exec("INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF, SIF, ESTABELECIMENTO_ORIGEM) "
             "VALUES (1, 'Frigorífico Modelo', 'Chapecó', 'SC', '1234', 'Matriz')");
        exec("INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF) "
             "VALUES (5, 'Mercado Central', 'Curitiba', 'PR')");
        exec("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, CODIGO_EMPRESA, CODIGO_CLIENTE, "
             "SITUACAO, DATA_EMISSAO) VALUES (11, 4567, 1, 5, 'I', DATE '2026-12-10')");
        exec("INSERT INTO MERVA_MAT.ITEM_NOTA_SERVICO (ID_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO, "
             "DESCRICAO, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, PESO) VALUES (1, 11, '11', 'Costela bovina', 'CX', 10, 250.5)");
        exec("INSERT INTO MERVA_MAT.ITEM_NOTA_SERVICO (ID_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO, "
             "DESCRICAO, CODIGO_UNIDADE_MEDIDA, QUANTIDADE, PESO) VALUES (2, 11, '22', 'Picanha', 'CX', 4, 80)");
        exec("INSERT INTO MERVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, ESPECIE_VOLUME, COMESTIVEL) "
             "VALUES (1, '11', 'Costela', 'CAIXAS', 1)");
        exec("INSERT INTO MERVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, DESCRICAO_CERTIFICADO, "
             "ESPECIE_VOLUME, COMESTIVEL) VALUES (2, '22', 'Picanha', 'Picanha resfriada', 'CAIXAS', 1)");
        exec("INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, SERIE_CERTIFICADO, GRAUS_CERTIFICADO, VIAS_CERTIFICADO, "
             "INFORMAR_NUMERO_SIF, IMPRIME_DADOS_CERTIFICADO) VALUES (1, 'A', '2', 4, 1, 0)");
        exec("INSERT INTO MERVA.CONFIG_MERVA (IMPRIME_GUIA_TRANSITO, IMPRIME_CERTIFICADO_INSPECAO, CALCULO_FATURAMENTO, "
             "PLANTA_CERTIFICADO) VALUES ('guia_transito_b', 'certificado_sanitario_a', 'METODO_C', 'Planta Oeste')");
        m_selecao.setSqlText(QStringLiteral("SELECT 'Chapecó' CIDADE, 'Frigorífico Modelo' NOME_EMPRESA FROM DUAL"));
        m_selecao.open();
        m_form.vSequencialNotaSaida = 11;
        m_form.vNumeroNota = 4567;
        m_form.vCodigoEmpresa = 1;
        m_form.vSelecaoNFe = &m_selecao;
    }

    void exec(const char* sql) { m_banco.exec(QString::fromUtf8(sql)); }

    // Shows the form as a manager does, sets the kind and the typed values and presses a button.
    void imprimir(int tipo, QToolButton* TF_Rel_Nota_Avulsa_Certificado_Inspecao::*botao, bool preview = false)
    {
        m_modais.answer([&](QDialog&) {
            if (tipo >= 0)
                (tipo == 0 ? m_form.rbGuiaTransito : m_form.rbCertificadoSanitario)->setChecked(true);
            m_form.edMeioTransporte->setText(QStringLiteral("CAMINHAO"));
            m_form.edNumeroLacre->setText(QStringLiteral("L-99"));
            m_form.AdrockDateTimeEdit3->setTime(QTime(8, 30));
            (m_form.*botao)->click();
            return int(QDialog::Accepted);
        });
        if (preview)
            m_modais.answer(int(QDialog::Accepted)); // the preview window
        ui::showModal(m_form);
    }

    // A line as the grid holds it, from the texts expected at their columns.
    static QString linha(std::initializer_list<std::pair<int, QString>> textos)
    {
        QString l;
        for (const auto& [coluna, texto] : textos) {
            if (l.size() < coluna - 1)
                l += QString(coluna - 1 - l.size(), QLatin1Char(' '));
            l = l.left(coluna - 1) + texto;
        }
        return l;
    }
    static QString mesAtual()
    {
        return report::CharacterGrid::withoutAccents(RetornaNomeMes(QDate::currentDate().month()));
    }

    TestDatabase m_banco;
    db::Query m_selecao;
    ui::ScriptedDialogs m_dialogos;
    ui::ScriptedModals m_modais;
    report::PrintCapture m_impressora;
    TF_Rel_Nota_Avulsa_Certificado_Inspecao m_form;
};

QString hoje(const char* formato)
{
    return QDate::currentDate().toString(QLatin1String(formato));
}

// The certificate of layout "certificado_sanitario_a" (51 lines of 142 columns), totals at the
// places of the billing method "METODO_C", company data off: every line as printed.
TEST_F(CertificadoTest, TheCertificatePrintsTheNoteAtItsPlaces)
{
    imprimir(1, &TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_Imprime);
    ASSERT_EQ(m_impressora.documents().size(), 1u);
    const report::CharacterGrid& g = *m_form.RDprint1;
    EXPECT_EQ(g.geometry.lines, 51);
    EXPECT_EQ(g.geometry.columns, 142);
    EXPECT_EQ(g.pageCount(), 1);

    const std::vector<std::pair<int, QString>> esperadas = {
        {8, linha({{2, QStringLiteral("     10,00")}, {14, QStringLiteral("CAIXAS")}, {22, QStringLiteral("Costela bovina")},
                   {80, QStringLiteral("        250,500")}})},
        {9, linha({{2, QStringLiteral("      4,00")}, {14, QStringLiteral("CAIXAS")},
                   {22, QStringLiteral("Picanha resfriada")}, {80, QStringLiteral("         80,000")}})},
        {23, linha({{24, QStringLiteral("4567")}, {44, QStringLiteral("A")}, {66, QStringLiteral("        330,500")},
                    {87, QStringLiteral("     14,00")}, {103, QStringLiteral("2 GRAUS")}})},
        {26, linha({{31, QStringLiteral("Chapeco - SC")}, {95, QStringLiteral("Frigorifico Modelo")}})},
        {27, linha({{25, QStringLiteral("Planta Oeste")}, {99, QStringLiteral("Mercado Central")}})},
        {28, linha({{97, QStringLiteral("Frigorifico Modelo")}})},
        {29, linha({{28, QStringLiteral("CAMINHAO")}, {92, QStringLiteral("Curitiba - PR")}})},
        {30, linha({{38, QStringLiteral("08:30:00")}, {89, QStringLiteral("L-99")}})},
        {31, linha({{79, QStringLiteral("04")}})},
        {34, linha({{87, hoje("dd")}, {97, mesAtual()}, {122, hoje("yyyy")}})},
    };
    for (int l = 1; l <= 51; ++l) {
        QString esperada;
        for (const auto& [numero, texto] : esperadas)
            if (numero == l)
                esperada = texto;
        EXPECT_EQ(g.lineText(1, l), esperada) << "linha " << l;
    }
}

// The transit guide of layout "guia_transito_b": 57 lines of 155 columns at 8 lines and 20
// characters per inch, its own totals block; "&Visualiza" shows it in the preview window.
TEST_F(CertificadoTest, TheTransitGuidePrintsOnItsFormsGeometryAndPreviews)
{
    imprimir(0, &TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_Visualiza, true);
    EXPECT_TRUE(m_impressora.documents().empty());
    ASSERT_EQ(m_modais.records().size(), 2u);
    EXPECT_EQ(m_modais.records()[1].caption, QStringLiteral("Rdprint Preview"));
    const report::CharacterGrid& g = *m_form.RDprint1;
    EXPECT_EQ(g.geometry.lines, 57);
    EXPECT_EQ(g.geometry.columns, 155);
    EXPECT_EQ(g.geometry.linesPerInch, 8);
    EXPECT_EQ(g.geometry.charsPerInch, 20);
    EXPECT_EQ(g.lineText(1, 8).mid(21, 14), QStringLiteral("Costela bovina"));
    EXPECT_EQ(g.lineText(1, 24), linha({{25, QStringLiteral("4567")}, {55, QStringLiteral("A")},
                                        {71, QStringLiteral("        330,500")}, {92, QStringLiteral("     14,00")},
                                        {107, QStringLiteral("2 GRAUS")}}));
    EXPECT_EQ(g.lineText(1, 26), linha({{26, QStringLiteral("Chapeco - SC")}, {87, QStringLiteral("Frigorifico Modelo")}}));
    EXPECT_EQ(g.lineText(1, 27), linha({{26, QStringLiteral("Planta Oeste")}, {87, QStringLiteral("Mercado Central")}}));
    EXPECT_EQ(g.lineText(1, 28), linha({{27, QStringLiteral("Matriz- S.I.F 1234")}, {87, QStringLiteral("Frigorifico Modelo")}}));
    EXPECT_EQ(g.lineText(1, 29), linha({{26, QStringLiteral("CAMINHAO")}, {87, QStringLiteral("Curitiba - PR")}}));
    EXPECT_EQ(g.lineText(1, 30), linha({{30, QStringLiteral("08:30:00")}, {87, QStringLiteral("L-99")}}));
    EXPECT_EQ(g.lineText(1, 31), linha({{56, QStringLiteral("04")}}));
    EXPECT_EQ(g.lineText(1, 34), linha({{23, QStringLiteral("                 Chapeco,")}, {70, hoje("dd")},
                                        {93, mesAtual()}, {117, hoje("yyyy")}}));
}

// What stops a print before the page, the configuration's geometry rules, and a layout without
// a routine (reported, nothing printed).
TEST_F(CertificadoTest, RefusalsAndTheGeometryOfEachLayout)
{
    m_dialogos.answer(ui::Button::Ok);
    imprimir(-1, &TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_Imprime);
    EXPECT_EQ(m_dialogos.records().back().text, QStringLiteral("Informe o tipo de Documento para imprimir!"));

    exec("UPDATE MERVA.CONFIG_MERVA SET IMPRIME_CERTIFICADO_INSPECAO = 'certificado_do_cliente'");
    m_dialogos.answer(ui::Button::Ok);
    imprimir(1, &TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_Imprime);
    EXPECT_EQ(m_dialogos.records().back().text,
              QStringLiteral("Não foi possível executar a impressão do(s) certificado(s) sanitário!"));
    EXPECT_EQ(m_form.RDprint1->geometry.lines, 44);
    EXPECT_EQ(m_form.RDprint1->geometry.columns, 142);

    exec("UPDATE MERVA.CONFIG_MERVA SET IMPRIME_GUIA_TRANSITO = 'guia_transito_k'");
    imprimir(0, &TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_Imprime);
    EXPECT_EQ(m_form.layout_comestivel, 1);
    EXPECT_EQ(m_form.RDprint1->geometry.lines, 63);
    EXPECT_EQ(m_form.RDprint1->geometry.columns, 140);
    EXPECT_EQ(m_form.RDprint1->geometry.linesPerInch, 8);
    EXPECT_EQ(m_impressora.documents().size(), 1u);

    exec("UPDATE MERVA_MAT.NOTA_SAIDA SET SITUACAO = 'G'");
    m_dialogos.answer(ui::Button::Ok);
    imprimir(0, &TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_Imprime);
    EXPECT_EQ(m_dialogos.records().back().text, QStringLiteral("Não há produtos para imprimir!"));
    EXPECT_EQ(m_impressora.documents().size(), 1u);
}

// Series, degrees and copies start from the company's parameters; the SIF field shows only for a
// company that asks for it.
TEST_F(CertificadoTest, TheFormStartsFromTheCompanysParameters)
{
    imprimir(1, &TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_Imprime);
    EXPECT_EQ(m_form.edSerie->text(), QStringLiteral("A"));
    EXPECT_EQ(m_form.edGrau1->text(), QStringLiteral("2"));
    EXPECT_FALSE(m_form.EdtSif->isHidden());
    EXPECT_EQ(m_form.EdtSif->text(), QStringLiteral("1234"));

    exec("DELETE FROM MERVA_VEN.PARAMETROS");
    TF_Rel_Nota_Avulsa_Certificado_Inspecao outra;
    outra.vCodigoEmpresa = 1;
    m_modais.answer(int(QDialog::Accepted));
    ui::showModal(outra);
    EXPECT_EQ(outra.edSerie->text(), QStringLiteral("1"));
    EXPECT_EQ(outra.edGrau1->text(), QStringLiteral("0"));
    EXPECT_TRUE(outra.EdtSif->isHidden());
    EXPECT_TRUE(outra.LblSIF->isHidden());
}

} // namespace
