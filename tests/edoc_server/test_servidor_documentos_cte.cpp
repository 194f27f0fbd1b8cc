// "Documentos" of the server-mode manager on its trip page: the CT-e documents dialog, its freight
// letter printed through the manager and booked as an inbound note once the dialog closes, the
// fuel report through the frame's routine, and the lock of a country-5860 company.
#include "edoc_companions/U_eDocImpressaoDocumentos.h"
#include "edoc_frame/painel_impressao.h"
#include "frame/U_MERVA.h"
#include "platform/report/document.h"
#include "platform/report/output.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

namespace {

// CT-e 2601 of the demo's trip 2600 (company 2), authorised, with freight letter 2690.
class DocumentosCTeServidorTest : public ServidorTest
{
protected:
    DocumentosCTeServidorTest()
    {
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'A', FORMA_EMISSAO = 1 WHERE ID_CTE = 2601"));
        exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_CARTA_FRETE (ID_CTE_CARTA_FRETE, ID_CTE) VALUES (2690, 2601)"));
        // The CT-e is subcontracted to a carrier outside the companies.
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ) VALUES (92690, "
                            "92690, 'Agregado Silva', '11.111.111/0001-11')"));
        exec(QStringLiteral("INSERT INTO MERVA_VEN.TRANSPORTADORA (ID_ENTIDADE) VALUES (92690)"));
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SUBCONTRATADO_ID_ENTIDADE = 92690 WHERE ID_CTE = 2601"));
        // The dialog offers letters for a subcontracted trip.
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE_VIAGEM SET SUBCONTRATACAO = 1, SUBCONTRATADO_ID_ENTIDADE = 92690 "
                            "WHERE ID_CTE_VIAGEM = 2600"));
        exec(QStringLiteral("DELETE FROM MERVA_FIS.PARAMETROS_USUARIO_2VIA WHERE USUARIO = USER"));
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 2600);
        report::setPrintHandler([this](const report::Document& documento) {
            const QString pdf = pastaHost.filePath(QStringLiteral("impresso%1.pdf").arg(pdfs.size()));
            report::writePdf(documento, pdf);
            pdfs << pdf;
        });
    }
    ~DocumentosCTeServidorTest() override { report::setPrintHandler({}); }

    // On the trip page with CT-e 2601 ticked, clicks "Documentos"; `dialogo` runs inside the CT-e
    // documents dialog and answers it.
    void documentos(const std::function<int(TF_eDocImpressaoDocumentos&)>& dialogo)
    {
        modals.answer([&](QDialog&) {
            clica(gerenciador(), "b_SelecionarTodos");
            modals.answer([&](QDialog& d) { return dialogo(dynamic_cast<TF_eDocImpressaoDocumentos&>(d)); });
            clica(gerenciador(), "btnDocumentos");
            return int(QDialog::Accepted);
        });
        gerenciador().gerenciarViagem();
    }

    static void marcarSo(TF_eDocImpressaoDocumentos& d, QCheckBox* caixa)
    {
        for (QCheckBox* c : {d.chkContrato, d.chkDeclaracao, d.chkCartaFrete, d.chkAbastecimento})
            c->setChecked(c == caixa);
    }

    int contar(const QString& sql) { return valor(sql).toInt(); }

    QStringList pdfs;
};

QString textoPdf(const QString& pdf)
{
    QProcess processo;
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    processo.waitForFinished(60000);
    return QString::fromUtf8(processo.readAllStandardOutput());
}

} // namespace

// The demo's CT-e 2301 on its trip 2310: the dialog offers its freight letter 12, as the demo
// guide promises.
TEST_F(DocumentosCTeServidorTest, TheDemosLetterTwelveIsOfferedByTheDialog)
{
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 2310);
    bool oferecida = false;
    documentos([&](TF_eDocImpressaoDocumentos& d) {
        oferecida = d.chkCartaFrete->isEnabled();
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(oferecida);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// The letter is printed (one valid print recorded) and, when the dialog closes, booked once: a
// second "Documentos" closed without printing books nothing more.
TEST_F(DocumentosCTeServidorTest, LetterPrintedFromTheDialogIsBookedOnceWhenItCloses)
{
    documentos([&](TF_eDocImpressaoDocumentos& d) {
        EXPECT_TRUE(d.chkCartaFrete->isEnabled());
        marcarSo(d, d.chkCartaFrete);
        dialogs.answer(ui::Button::Ok);
        dialogs.answer(ui::Button::Ok);
        d.B_Imprime->click();
        // Not booked while the dialog is open.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = 2690")), 0);
        return int(QDialog::Accepted);
    });
    ASSERT_EQ(pdfs.size(), 1) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(textoPdf(pdfs[0]).contains(QStringLiteral("Agregado Silva")));
    // The trip's other CT-e, in typing, is told and left out.
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("aviso: O CT-e 2602 Não esta com situação Autorizada! Por favor Verifique."),
                                        QStringLiteral("informação: Processo Concluído!")}));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = 2690")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = 2690")), 1);

    documentos([](TF_eDocImpressaoDocumentos&) { return int(QDialog::Rejected); });
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = 2690")), 1);
    EXPECT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// The fuel report is the frame's: a trip without open orders is told so.
TEST_F(DocumentosCTeServidorTest, FuelReportWithoutOrdersIsToldSo)
{
    exec(QStringLiteral("DELETE FROM MERVA_FIS.CTE_VIAGEM_ABASTECIMENTO"));
    documentos([&](TF_eDocImpressaoDocumentos& d) {
        d.chkAbastecimento->setEnabled(true);
        marcarSo(d, d.chkAbastecimento);
        dialogs.answer(ui::Button::Ok);
        dialogs.answer(ui::Button::Ok);
        d.B_Visualiza->click();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(mensagens().contains(QStringLiteral("aviso: Não foi Encontrado Dados para a Impressão!")))
        << mensagens().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(pdfs.isEmpty());
}

// Country 5860: the print panel's controls are locked while the papers are made, the operation
// buttons left as they were; both given back afterwards. Elsewhere the operation buttons lock.
class BloqueioDocumentosTest : public DocumentosCTeServidorTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(BloqueioDocumentosTest, Country5860LocksThePrintPanelInsteadOfTheOperations)
{
    const int pais = GetParam();
    exec(QStringLiteral("UPDATE MERVA.CONFIG_MERVA SET CODIGO_PAIS_EMPRESA = :PAIS"), {{"PAIS", pais}});
    bool envia = false;
    bool documentosPy = true;
    bool enviaAntes = false;
    modals.answer([&](QDialog&) {
        TF_eDoc& g = gerenciador();
        clica(g, "b_SelecionarTodos");
        enviaAntes = controle<QPushButton>(g, "btnEnvia")->isEnabled();
        modals.answer([&](QDialog&) {
            envia = controle<QPushButton>(g, "btnEnvia")->isEnabled();
            documentosPy = controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->btnDocumentosPy->isEnabled();
            return int(QDialog::Rejected);
        });
        clica(g, "btnDocumentos");
        EXPECT_TRUE(controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->btnDocumentosPy->isEnabled());
        EXPECT_EQ(controle<QPushButton>(g, "btnEnvia")->isEnabled(), enviaAntes);
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarViagem();
    EXPECT_TRUE(enviaAntes);
    EXPECT_EQ(documentosPy, pais != 5860);
    EXPECT_EQ(envia, pais == 5860);
}

INSTANTIATE_TEST_SUITE_P(Paises, BloqueioDocumentosTest, ::testing::Values(5860, 1058),
                         [](const ::testing::TestParamInfo<int>& info) { return "Pais" + std::to_string(info.param); });
