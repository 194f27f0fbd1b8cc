/*
 * Runs the CT-e document printing dialog against a test database and checks what it prints, what
 * it hands over and which messages it shows. SetUp stores a trip with two CT-es, a contract
 * template and key list 16 naming the CT-es; mostrar then shows the dialog modally and clicks a
 * button from inside the scripted modal answer. Results are read back from the recorders: the
 * shell for print calls, the manager for handed-over documents, the dialog script for messages.
 * Answers to messages are queued before the dialog is shown, because the click runs inside the
 * modal call.
 */
#include "edoc_companions/U_eDocImpressaoDocumentos.h"
#include "edoc_companions/mescla_documento.h"
#include "modelos_fixture.h"

#include "platform/core/error.h"
#include "platform/db/params.h"
#include "platform/desktop/shell.h"
#include "platform/ui/scripted_ui.h"
#include "support/test_database.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Keeps each call as one line of text, in call order, so a test can compare the whole sequence at
// once. QString::arg formats the flag as a number, so imprimeCartaFrete(true) leaves "carta 1".
class GerenciadorGravado : public IGerenciadorDocumentosCTe
{
public:
    void imprimeCartaFrete(bool imprimir) override { chamadas << QStringLiteral("carta %1").arg(imprimir); }
    void previewAbastecimentoViagem(bool imprimir) override { chamadas << QStringLiteral("abastecimento %1").arg(imprimir); }
    void geraNotaEntradaCartaFrete() override { chamadas << QStringLiteral("nota de entrada"); }
    QStringList chamadas;
};

// CT-e 305 (authorised) and 306 (in contingency) of trip 401, subcontracted to carrier 900, which
// is not one of the companies; company 1's contract template 60; 305 has a freight letter, the
// trip a fuel supply.
class ImpressaoDocumentosTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        exec("INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (1, 'Transportes', "
             "'22.222.222/0001-22')");
        exec("INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ) VALUES (90, 900, "
             "'Agregado', '11.111.111/0001-11')");
        exec("INSERT INTO MERVA_VEN.TRANSPORTADORA (ID_ENTIDADE) VALUES (90)");
        exec("INSERT INTO MERVA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, SUBCONTRATACAO, SUBCONTRATADO_ID_ENTIDADE) VALUES (401, 1, 900)");
        // The replace appends the values both rows share: "(305, 1305, 'A', 1)" becomes "(305,
        // 1305, 'A', 1, 0, 1)", that is TIPO_CTE 0 and company 1.
        for (const char* cte : {"(305, 1305, 'A', 1)", "(306, 1306, 'P', 5)"})
            exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE (ID_CTE, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, TIPO_CTE, "
                                "CODIGO_EMPRESA) VALUES %1")
                     .arg(QString::fromLatin1(cte).replace(QLatin1Char(')'), QStringLiteral(", 0, 1)"))));
        exec("INSERT INTO MERVA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) VALUES (1, 401, 305)");
        exec("INSERT INTO MERVA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) VALUES (2, 401, 306)");
        exec("INSERT INTO MERVA_FIS.CTE_CARTA_FRETE (ID_CTE_CARTA_FRETE, ID_CTE) VALUES (1, 305)");
        exec("INSERT INTO MERVA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, ID_CTE_VIAGEM, CODIGO_ORDEM) "
             "VALUES (1, 401, 5001)");
        exec("INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, ID_MODELO_DOCUMENTO_CONTRATO) VALUES (1, 60)");
        // Folder 9, where template 60 is filed below, belongs to group 1, and the next row puts
        // user MERVA in that group.
        exec("INSERT INTO MERVA.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO) VALUES (9, 1)");
        exec("INSERT INTO MERVA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (1, 'MERVA')");
        // The template is a binary archive, so it is bound as a blob parameter rather than written
        // into the SQL text.
        db::Params modelo;
        modelo.add(QStringLiteral("MODELO"))
            .setAsBlob(modelos_fixture::docx(
                QStringLiteral("<w:p><w:r><w:t>Contrato do CT-e &lt;&lt;NUMERO_DOCUMENTO&gt;&gt;</w:t></w:r></w:p>")));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, "
                                    "MODELO, ID_GRUPO_DOCUMENTO_PASTA) VALUES (60, 'Contrato', 'D', 'contrato.docx', "
                                    ":MODELO, 9)"),
                     modelo);
        // The template's query reads key list 17, which SetUp leaves empty. The dialog has to fill
        // it, and with one CT-e at a time, or a contract would not match its own number.
        exec("INSERT INTO MERVA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, COMANDO_SQL) "
             "VALUES (1, 60, 'CTE', 'SELECT NUMERO_DOCUMENTO FROM MERVA_FIS.CTE WHERE ID_CTE IN "
             "(SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 17)')");
        // Key list 16 is the dialog's input: the ids of the CT-es to print.
        for (const char* id : {"305", "306"})
            exec(QStringLiteral("INSERT INTO MERVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, %1)").arg(QLatin1String(id)));
        // QTemporaryDir::path() has no trailing separator, so it is added here. The tests look for
        // the produced files in this same folder.
        m_form.DiretorioTemp = m_pasta.path() + QLatin1Char('/');
    }

    void exec(const QString& sql) { m_banco.exec(sql); }
    void exec(const char* sql) { exec(QString::fromUtf8(sql)); }

    // Shows the dialog as a manager does and presses a button (none when `botao` is null).
    void mostrar(QToolButton* TF_eDocImpressaoDocumentos::*botao, const std::function<void()>& antes = {})
    {
        // Queued before showModal, which runs this answer in place of a user. The order inside
        // matters: antes checks or changes the check boxes first, then the click acts on that
        // state.
        m_modais.answer([&](QDialog&) {
            if (antes)
                antes();
            if (botao)
                (m_form.*botao)->click();
            return int(QDialog::Accepted);
        });
        ui::showModal(m_form);
    }

    TestDatabase m_banco;
    QTemporaryDir m_pasta;
    GerenciadorGravado m_gerenciador;
    desktop::RecordingShell m_shell;
    ui::ScriptedDialogs m_dialogos;
    ui::ScriptedModals m_modais;
    // Declared last because it takes m_gerenciador in its constructor: members are built in
    // declaration order and destroyed in reverse, so the database and recorders outlive the form.
    TF_eDocImpressaoDocumentos m_form{m_gerenciador, nullptr};
};

// Each CT-e's contract is one template run, key list 17 holding that CT-e, its document named after
// it; the freight letter and the fuel supply go to the manager; one message at the end.
TEST_F(ImpressaoDocumentosTest, PrintsEachCteContractAndHandsTheRestToTheManager)
{
    // Answers the closing message, the one message this run is expected to show.
    m_dialogos.answer(ui::Button::Ok);
    mostrar(&TF_eDocImpressaoDocumentos::B_Imprime, [&] {
        EXPECT_TRUE(m_form.chkContrato->isChecked());
        EXPECT_FALSE(m_form.chkDeclaracao->isEnabled());
        EXPECT_TRUE(m_form.chkCartaFrete->isChecked());
        EXPECT_TRUE(m_form.chkAbastecimento->isChecked());
    });

    // The text shows NUMERO_DOCUMENTO while the file name carries the id, so 305 has to yield
    // "1305". A key list 17 still holding the previous CT-e would show up here.
    for (const auto& [arquivo, texto] : {std::pair{"contrato-305.docx", "Contrato do CT-e 1305"},
                                         std::pair{"contrato-306.docx", "Contrato do CT-e 1306"}}) {
        QFile f(m_pasta.filePath(QLatin1String(arquivo)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo;
        EXPECT_EQ(mescla_documento::texto(f.readAll()), QLatin1String(texto));
    }
    // Other kinds of shell call are skipped, leaving the print calls in order. value(1) gives an
    // empty string instead of failing when a call has fewer than two arguments.
    QStringList impressos;
    for (const auto& c : m_shell.calls())
        if (c.kind == desktop::RecordingShell::Kind::Print)
            impressos << QFileInfo(c.file).fileName() + QLatin1Char(' ') + c.arguments.value(1);
    EXPECT_EQ(impressos, QStringList({QStringLiteral("contrato-305.pdf 1"), QStringLiteral("contrato-306.pdf 1")}));
    EXPECT_EQ(m_gerenciador.chamadas, QStringList({QStringLiteral("carta 1"), QStringLiteral("abastecimento 1")}));
    ASSERT_EQ(m_dialogos.records().size(), 1u);
    EXPECT_EQ(m_dialogos.records()[0].text, QStringLiteral("Processo Concluído!"));
}

// CT-e without any document: the greyed types come with their explanation, shown whole.
TEST_F(ImpressaoDocumentosTest, WithoutDocumentsTheExplanationShowsWhole)
{
    // Empties the input list SetUp filled, before the dialog is shown and reads it.
    exec("DELETE FROM MERVA.CLAUSULA_IN WHERE CHAVE = 16");
    mostrar(nullptr, [&] {
        auto* explicacao = m_form.findChild<QLabel*>(QStringLiteral("lblSemDocumentos"));
        ASSERT_NE(explicacao, nullptr);
        EXPECT_TRUE(explicacao->isVisible());
        EXPECT_FALSE(m_form.chkContrato->isEnabled());
        // The label must be at least as tall as its text needs when wrapped at the current width;
        // otherwise the last lines would be cut off.
        const QRect area = explicacao->geometry();
        EXPECT_GE(area.height(), explicacao->heightForWidth(area.width()));
        // Maps the label's bottom edge into form coordinates, so that a label tall enough but
        // running past the form's lower edge also fails.
        EXPECT_LE(explicacao->mapTo(&m_form, QPoint(0, area.height())).y(), m_form.height());
    });
}

// The checks stop the whole action before anything is printed.
TEST_F(ImpressaoDocumentosTest, ANormalCteNotAuthorisedOrNoKindStopsTheAction)
{
    // In SetUp 306 has FORMA_EMISSAO 5 and prints although its SITUACAO is 'P'. With 1 the same
    // SITUACAO has to stop the action.
    exec("UPDATE MERVA_FIS.CTE SET FORMA_EMISSAO = 1 WHERE ID_CTE = 306");
    // Two answers, one for each showing of the dialog below.
    m_dialogos.answer(ui::Button::Ok);
    m_dialogos.answer(ui::Button::Ok);
    mostrar(&TF_eDocImpressaoDocumentos::B_Imprime, [&] {
        // Leaves the freight letter ticked, so a kind is chosen and the authorisation check is
        // what stops the run. That letter belongs to 305, yet 306 still blocks it.
        m_form.chkContrato->setChecked(false);
        m_form.chkAbastecimento->setChecked(false);
    });
    mostrar(&TF_eDocImpressaoDocumentos::B_Imprime, [&] {
        // CT-e 306 is still not authorised here, but the message expected is the one about the
        // missing kind, so that check has to come first.
        for (QCheckBox* c : {m_form.chkContrato, m_form.chkCartaFrete, m_form.chkAbastecimento})
            c->setChecked(false);
    });
    ASSERT_EQ(m_dialogos.records().size(), 2u);
    EXPECT_EQ(m_dialogos.records()[0].text,
              QStringLiteral("O CT-e 1306 Não esta com situação Autorizada! Por favor Verifique."));
    EXPECT_EQ(m_dialogos.records()[1].text, QStringLiteral("É Necessário Informar um Tipo de Documento!"));
    // Checked after both runs: neither left a print call nor a call to the manager, not even for
    // the authorised 305.
    EXPECT_TRUE(m_shell.calls().empty());
    EXPECT_TRUE(m_gerenciador.chamadas.isEmpty());
}

} // namespace
