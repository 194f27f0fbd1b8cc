#include "edoc_companions/U_eDocCancelamento.h"
#include "forms/C_PesquisaGlobal5.h"
#include "mdfe_pagina_fixture.h"
#include "platform/desktop/shell.h"
#include "platform/report/output.h"
#include "standin/services/servicos_standin.h"
#include "support/controles_janela.h"
#include "support/smtp_tls.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QUrl>

namespace {

using standin::sefaz::Resultado;

// The MDF-e page's buttons after the send, with the outside services on loopback: the SMTP sink
// takes the manifests' mail, the fiscal-document server registers driver inclusions with the kit's
// authority.
class OperacoesPaginaTest : public MDFePaginaTest
{
protected:
    OperacoesPaginaTest()
    {
        F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
        m_servicos.semearDemo();
        // The sink offers STARTTLS, as the demo's does, and keeps each message as a file; the kit
        // trusts its certificate.
        habilitarStartTlsDeTeste(m_servicos.smtp(), caminho(QStringLiteral("smtp.pem")));
        m_servicos.smtp().setPastaMensagens(caminho(QStringLiteral("mail")));
        QSettings(caminho(QStringLiteral("mdfeConfig.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("Kit/AutoridadesCertificadorasEmail"), caminho(QStringLiteral("smtp.pem")));
        const standin::PortasServicos portas = m_servicos.iniciar();
        exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_PORTA = :EDOC, PORTA_SMTP = :SMTP"),
             {{"EDOC", portas.managerEdoc}, {"SMTP", portas.smtp}});
        m_servicos.managerEdoc().setAutoridadeMDFe([this](const QString& evento) { return sefaz.sefaz().ReceberEventoMDFe(evento); },
                                                   &EdocTest::certificadoDaEmpresa);
    }
    ~OperacoesPaginaTest() override { delete F_PesquisaGlobal5.data(); }

    // The page's row of the manifest, as the list shows it after an operation.
    QString situacaoNaLista(int id)
    {
        return pagina().Q_MDFe->locate(QStringLiteral("ID_MDFE"), id)
                   ? pagina().Q_MDFe->fieldByName(QStringLiteral("SITUACAO_MDFE")).asString()
                   : QString();
    }

    standin::ServicosStandin m_servicos;
};

TEST_F(OperacoesPaginaTest, AnAuthorisedManifestIsMailedClosedAndShownClosedInTheList)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    abreMDFe({2, kManifestoDemo}, [&] {
        EXPECT_TRUE(controle<QPushButton>(g, "btnEncerra")->isVisible());
        // A driver can be added from this page, and the printing box is named after the DAMDFE.
        EXPECT_TRUE(controle<QPushButton>(g, "btnInserirCondutor")->isVisible());
        EXPECT_EQ(controle<QGroupBox>(g, "GroupBoxDanfe")->title(), QStringLiteral("DAMDFE"));
        marca(2, false);
        clica(g, "btnEnvia");
        ASSERT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
        // The mail after the authorisation: one per billing address of its parties.
        ASSERT_TRUE(m_servicos.smtp().aguardarMensagens(1));
        EXPECT_EQ(m_servicos.smtp().mensagens().first().anexos.size(), 2);

        // "Encerra" asks first; No changes nothing.
        dialogs.answer(ui::Button::No);
        clica(g, "btnEncerra");
        EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
        dialogs.answer(ui::Button::Yes);
        clica(g, "btnEncerra");
        EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("E"));
        EXPECT_EQ(situacaoNaLista(kManifestoDemo), QStringLiteral("E"));
        EXPECT_EQ(marcados(), QList<int>{kManifestoDemo});
        EXPECT_TRUE(linhasLog().last().contains(QStringLiteral("Resultado: 132")));
        EXPECT_TRUE(controle<QPushButton>(g, "btnEncerra")->isEnabled());

        // A closed manifest is refused before the question and the justification.
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnCancela");
        EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Não é permitido o cancelamento da(s) MDFe(s) 107 pois "
                                                     "somente é permitido o cancelamento de MDFe Autorizadas! "));
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("E"));

        // Closing it again and a new driver are refused too, before any question or search.
        const size_t formularios = modals.records().size();
        for (QAbstractButton* botao :
             {static_cast<QAbstractButton*>(controle<QPushButton>(g, "btnEncerra")),
              static_cast<QAbstractButton*>(controle<QPushButton>(g, "btnInserirCondutor"))}) {
            dialogs.answer(ui::Button::Ok);
            botao->click();
        }
        EXPECT_EQ(mensagens().mid(mensagens().size() - 2),
                  (QStringList{QStringLiteral("aviso: Atenção! Somente é permitido encerrar uma MDFe na situação "
                                              "\"Autorizada\"!"),
                               QStringLiteral("aviso: Atenção! Somente é permitido inserir um novo condutor para uma "
                                              "MDFe na situação \"Autorizada\"!")}));
        EXPECT_EQ(modals.records().size(), formularios);
        EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("E"));
    });
    EXPECT_EQ(mensagens().count(QStringLiteral("confirmação: Deseja realmente Encerrar esta(s) MDFe(s)?")), 2);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OperacoesPaginaTest, CancelaAsksTheJustificationInTheDialogAndCancelsAtTheAuthority)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    abreMDFe({kManifestoDemo}, [&] {
        clica(g, "btnEnvia");
        ASSERT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
        dialogs.answer(ui::Button::Yes);
        modals.answer([](QDialog& d) {
            auto& dialogo = dynamic_cast<TF_eDocNFeCancelamento&>(d);
            EXPECT_TRUE(dialogo.MemoJustificativaCancelamento->toPlainText().isEmpty());
            EXPECT_TRUE(dialogo.pnlMotivoCancelamento->isHidden());
            dialogo.MemoJustificativaCancelamento->setPlainText(QStringLiteral("Troca do veículo da viagem"));
            dialogo.B_Sair->click();
            return int(QDialog::Accepted);
        });
        clica(g, "btnCancela");
        EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("C"));
        EXPECT_EQ(situacaoNaLista(kManifestoDemo), QStringLiteral("C"));
        EXPECT_EQ(coluna("JUSTIFICATIVA_CANCELAMENTO", kManifestoDemo).toString(),
                  QStringLiteral("Troca do veículo da viagem"));
        EXPECT_EQ(linhasLog().last(),
                  QStringLiteral("#008000|negrito|MDFe: 000000107 : Resultado: 135  Evento registrado e vinculado a MDF-e"));

        // A cancelled manifest is not cancelled again.
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnCancela");
        EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Não é permitido o cancelamento da(s) MDFe(s) 107 pois "
                                                     "somente é permitido o cancelamento de MDFe Autorizadas! "));

        // The cancelled manifest's XML goes to the folder chosen.
        const QString pasta = caminho(QStringLiteral("exportados"));
        QDir().mkpath(pasta);
        dialogs.answer(ui::Button::Yes);
        modals.answer([&](QDialog& d) {
            auto& dialogo = dynamic_cast<QFileDialog&>(d);
        // Named in Portuguese, and no "Computer" that is no folder.
        EXPECT_EQ(dialogo.labelText(QFileDialog::FileName), QStringLiteral("Pasta:"));
        EXPECT_EQ(dialogo.labelText(QFileDialog::LookIn), QStringLiteral("Procurar em:"));
        for (const QUrl& lugar : dialogo.sidebarUrls())
            EXPECT_FALSE(lugar.toLocalFile().isEmpty()) << lugar.toString().toStdString();
        dialogo.selectFile(pasta);
            return int(QDialog::Accepted);
        });
        clica(g, "btnExporta");
        EXPECT_TRUE(QFile::exists(QDir(pasta).filePath(coluna("CHAVE_ACESSO", kManifestoDemo).toString() +
                                                       QStringLiteral(".xml"))));
        EXPECT_EQ(linhasLog().last(), QStringLiteral("#008000|negrito|Xml gerado com Sucesso no caminho: ") + pasta);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OperacoesPaginaTest, ResolveSettlesAManifestWhoseReplyWasLost)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    abreMDFe({kManifestoDemo}, [&] {
        roteirizaEnvio(Resultado::RespostaPerdida);
        clica(g, "btnEnvia");
        ASSERT_EQ(situacao(kManifestoDemo), QStringLiteral("P"));
        clica(g, "btnResolve");
        EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
        EXPECT_EQ(situacaoNaLista(kManifestoDemo), QStringLiteral("A"));
        EXPECT_FALSE(coluna("ARQUIVO_MDFE", kManifestoDemo).toString().isEmpty());
        EXPECT_EQ(marcados(), QList<int>{kManifestoDemo});
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OperacoesPaginaTest, PreviewOpensTheMergedDamdfeAndImprimePrintsIt)
{
    desktop::RecordingShell shell;
    report::PrintCapture captura;
    TF_eDoc_Nativo& g = criaGerenciador();
    abreMDFe({kManifestoDemo}, [&] {
        clica(g, "btnEnvia");
        clica(g, "btnPreview");
        ASSERT_EQ(shell.calls().size(), 1u);
        EXPECT_TRUE(QFileInfo(shell.calls()[0].file).fileName().startsWith(QStringLiteral("MDFe")));
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnImprime");
        EXPECT_EQ(captura.documents().size(), 1u);

        // A desktop without a program for PDF files: the log and a message say where the file is.
        shell.openResult = false;
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnPreview");
        ASSERT_EQ(shell.calls().size(), 2u);
        const QString arquivo = QDir::toNativeSeparators(shell.calls()[1].file);
        EXPECT_TRUE(QFile::exists(arquivo));
        EXPECT_EQ(linhasLog().last(), QStringLiteral("#000000|normal|DAMDFE gravado em ") + arquivo);
        EXPECT_TRUE(mensagens().last().startsWith(QStringLiteral("informação: DAMDFE gravado em ") + arquivo))
            << mensagens().last().toStdString();
    });
    EXPECT_TRUE(mensagens().contains(QStringLiteral("informação: Documentos impressos na impressora padrão!")));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OperacoesPaginaTest, ReenviaEmailMailsTheSelectedManifestsAgainOnYes)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    abreMDFe({kManifestoDemo}, [&] {
        clica(g, "btnEnvia");
        ASSERT_TRUE(m_servicos.smtp().aguardarMensagens(1));
        const int depoisDoEnvio = int(m_servicos.smtp().mensagens().size());
        dialogs.answer(ui::Button::No);
        clica(g, "btnReenvia");
        dialogs.answer(ui::Button::Yes);
        clica(g, "btnReenvia");
        ASSERT_TRUE(m_servicos.smtp().aguardarMensagens(2 * depoisDoEnvio));
        EXPECT_EQ(m_servicos.smtp().mensagens().size(), 2 * depoisDoEnvio);
        // Each message went over STARTTLS and is kept as a file a mail program opens.
        for (const standin::SmtpMensagem& mensagem : m_servicos.smtp().mensagens())
            EXPECT_TRUE(mensagem.tls);
        EXPECT_EQ(QDir(caminho(QStringLiteral("mail"))).entryList({QStringLiteral("*.eml")}, QDir::Files).size(),
                  2 * depoisDoEnvio);
        EXPECT_TRUE(linhasLog().last().startsWith(QStringLiteral("#008000|negrito|! MDFe: 107 ! Destinatário :")));
    });
    EXPECT_EQ(mensagens().mid(mensagens().size() - 2),
              QStringList(2, QStringLiteral("confirmação: Deseja reenviar o email da MDFe?")));
}

TEST_F(OperacoesPaginaTest, InserirCondutorAddsTheChosenEmployeeThroughTheServer)
{
    const auto motoristas = [this] {
        return valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 7 "
                                    "AND ID_ENTIDADE = 20 AND NOME = 'João Carlos Pereira' AND CPF = '28461539060'"))
            .toInt();
    };
    const int antes = motoristas();
    TF_eDoc_Nativo& g = criaGerenciador();
    abreMDFe({kManifestoDemo}, [&] {
        clica(g, "btnEnvia");
        modals.answer([](QDialog& d) {
            db::Query& linhas = *dynamic_cast<TF_PesquisaGlobal5&>(d).Query;
            EXPECT_TRUE(linhas.locate(QStringLiteral("Código"), 101));
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(controle<QPushButton>(g, "btnInserirCondutor")->isVisible());
        clica(g, "btnInserirCondutor");
    });
    const QList<standin::EventoManager> eventos = m_servicos.managerEdoc().eventos();
    ASSERT_EQ(eventos.size(), 1);
    EXPECT_EQ(eventos[0].operacao, QStringLiteral("inccond"));
    EXPECT_EQ(motoristas(), antes + 1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

} // namespace
