/*
 * Presses the manager's number-disabling, preview and export buttons and checks what the user
 * would get. Each test makes a manager through the fixture, opens a page or a note in a modal
 * window, and clicks the buttons from the callback that runs while that window is up. Answers for
 * dialogs a click will raise are queued before the click. What happened is gathered in locals, the
 * recorded messages or the log lines, and mostly compared once the window has returned.
 */
#include "edoc_fixture.h"
#include "frame/U_MERVA.h"
#include "platform/desktop/shell.h"
#include "platform/report/output.h"
#include "support/controles_janela.h"

#include <QFile>
#include <QFileDialog>
#include <QPushButton>

namespace {

using edoc::TipoPagina;

// Recorded messages carry their kind as a prefix, here "erro: ", and the test looks for a whole
// list entry, so this text has to match the message to the last character.
const QString kNotaTecnicaCTe = QStringLiteral(
    "erro: A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de produção o serviço "
    "de Inutilização de CT-e será desativado pela SEFAZ conforme Norma Técnica 2023.001");

class FachadasTest : public EdocTest
{
};

TEST_F(FachadasTest, InutilizaFollowsThePageOnDisplay)
{
    // NF-e and NFS-e open the number-disabling dialog of their kind; the trip page refuses with the
    // technical note; manifests have none.
    QList<double> tiposAbertos;
    // Stands in for the dialog, so a click only records the kind it was asked for: 0 from the NF-e
    // page, 1 from the NFS-e page.
    servicos.abrirInutilizacao = [&](QWidget&, double tipo) { tiposAbertos << tipo; };
    const struct
    {
        TipoPagina pagina;
        QString mensagem; // empty: the dialog opens
        QList<double> tipos;
    } casos[] = {
        {TipoPagina::Viagem, kNotaTecnicaCTe, {}},
        {TipoPagina::MDFe, QStringLiteral("aviso: Falta Desenvolver!"), {}},
        {TipoPagina::NFe, QString(), {0}},
        {TipoPagina::NFSe, QString(), {1}},
    };
    for (const auto& caso : casos) {
        tiposAbertos.clear();
        TF_eDoc_Nativo& g = criaGerenciador();
        // Messages pile up over the four cases; remembering the count here lets each case look
        // only at what it added.
        const qsizetype antes = mensagens().size();
        comFormularioAberto(caso.pagina, [&] {
            // An answer is queued only for the cases that show a message; the NF-e and NFS-e pages
            // go straight to the hook.
            if (!caso.mensagem.isEmpty())
                dialogs.answer(ui::Button::Ok);
            clica(g, "btnInutiliza");
            EXPECT_FALSE(g.operacaoEmAndamento());
        });
        const QStringList novas = mensagens().mid(antes);
        if (caso.mensagem.isEmpty())
            EXPECT_TRUE(novas.filter(QStringLiteral("Inutiliza")).isEmpty()) << novas.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_TRUE(novas.contains(caso.mensagem)) << novas.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(tiposAbertos, caso.tipos) << int(caso.pagina);
    }
}

// No hook is set in servicos here, so the click falls back to the frame's own dialog, recognised
// by its Qt class name and then dismissed.
TEST_F(FachadasTest, WithoutAnInstalledDialogInutilizaOpensTheFramesOwn)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    QString aberto;
    comFormularioAberto(TipoPagina::NFe, [&] {
        modals.answer([&](QDialog& d) {
            aberto = QString::fromLatin1(d.metaObject()->className());
            return int(QDialog::Rejected);
        });
        clica(g, "btnInutiliza");
    });
    EXPECT_EQ(aberto, QStringLiteral("TF_Inutilizacao_eDoc"));
}

TEST_F(FachadasTest, TheTripPagesPreviewShowsTheCTeInTypingAsAConferenceCopy)
{
    // The demo's trip CT-e are all in typing: no PDF, one conference copy of the three.
    desktop::RecordingShell shell;
    TF_eDoc_Nativo& g = criaGerenciador();
    int previas = 0;
    comFormularioAberto(TipoPagina::Viagem, [&] {
        modals.answer([&](QDialog&) {
            ++previas;
            return int(QDialog::Accepted);
        });
        clica(g, "btnPreview");
        EXPECT_FALSE(g.operacaoEmAndamento());
    });
    // One modal for the whole page, and an empty shell record: nothing was handed to the desktop
    // to open.
    EXPECT_EQ(previas, 1);
    EXPECT_TRUE(shell.calls().empty());
}

} // namespace

namespace {

TEST_F(FachadasTest, TheReceivedDocumentsXmlIsSavedWhereTheUserSays)
{
    // This receipt row, together with the identifier set below, makes note 3504 open as a received
    // document.
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_FISCAL, IMPORTADA, "
                        "ESPECIE, SITUACAO_IMPORTACAO) VALUES (77, 3504, 1, 'nfe', 'O')"));
    const QString chave = valor(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3504"))
                              .toString();
    const QString destino = caminho(QStringLiteral("recebida.xml"));
    TF_eDoc_Nativo& g = criaGerenciador();
    g.fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    QStringList log;
    // The outer answer is the manager window itself. The second click raises a file dialog, so its
    // answer is registered inside, just before that click.
    modals.answer([&](QDialog&) {
        // Not delivered by the authority yet.
        clica(g, "btnExporta");
        // Copied while the window is up, because closing the manager empties its log.
        log << linhasLog();
        exec(QStringLiteral("INSERT INTO MERVA_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_ZIP_NOME, ARQUIVO_XML) "
                            "VALUES (:CHAVE, 'nfe-3504', :XML)"),
             {{"CHAVE", chave}, {"XML", QByteArray("<nfeProc>recebida</nfeProc>")}});
        modals.answer([&](QDialog& dialogo) {
            auto& arquivo = static_cast<QFileDialog&>(dialogo);
            // The suggested name is the stored ARQUIVO_ZIP_NOME plus the extension: nfe-3504
            // becomes nfe-3504.xml. Only the part after the last slash is compared, as the folder
            // may vary.
            EXPECT_EQ(arquivo.selectedFiles().value(0).section(QLatin1Char('/'), -1), QStringLiteral("nfe-3504.xml"));
            arquivo.selectFile(destino);
            return int(QDialog::Accepted);
        });
        clica(g, "btnExporta");
        log << linhasLog();
        return int(QDialog::Accepted);
    });
    g.gerenciarNFe(3504);
    EXPECT_TRUE(log.first().endsWith(QStringLiteral("Documento eletrônico ainda não disponibilizado pela Sefaz...")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.last().endsWith(QStringLiteral("Documento eletrônico salvo na pasta selecionada...")));
    QFile arquivo(destino);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), QByteArray("<nfeProc>recebida</nfeProc>"));
}

} // namespace
