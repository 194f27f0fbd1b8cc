// Service status, issue modes and contingency of the kit-mode manager.
#include "edoc_core/cores_log.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/modos_emissao.h"
#include "edoc_fixture.h"
#include "edoc_frame/edoc_modo_combo.h"
#include "platform/core/error.h"
#include "support/controles_janela.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

using edoc::TipoPagina;
using standin::sefaz::Componente;

namespace {

const QString kContingenciaEpec =
    QStringLiteral("informação: Modo de Emissão alterado com sucesso para Contingência EPEC\rInforme o Motivo da "
                   "Contingência.");
const QString kNormal = QStringLiteral("informação: Modo de Emissão alterado com sucesso para Normal");
const QString kPergunta = QStringLiteral("confirmação: Deseja realmente mudar o Modo de Transmissão?");

// The user picks an entry of the issue-mode list.
void escolhe(QComboBox* combo, int indice)
{
    combo->setCurrentIndex(indice);
    Q_EMIT combo->activated(indice);
}

} // namespace

TEST_F(EdocTest, TrocaDoModoDaNFeComAPergunta)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    g.carregarMotivosContingencia(QStringLiteral("Falha de comunicação;Greve"));

    dialogs.answer(ui::Button::Yes);
    dialogs.answer(ui::Button::Ok);
    escolhe(controle<QComboBox>(g, "comboModo"), 3);
    EXPECT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moEPEC);
    EXPECT_TRUE(mostrado(controle<QGroupBox>(g, "GroupBoxMotivoContingencia")));
    EXPECT_EQ(mensagens(), (QStringList{kPergunta, kContingenciaEpec}));
    controle<QComboBox>(g, "ComboBoxMotivoContingencia")->setCurrentIndex(1);

    // "No" keeps the component's mode.
    dialogs.answer(ui::Button::No);
    escolhe(controle<QComboBox>(g, "comboModo"), 0);
    EXPECT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moEPEC);

    dialogs.answer(ui::Button::Yes);
    dialogs.answer(ui::Button::Ok);
    escolhe(controle<QComboBox>(g, "comboModo"), 0);
    EXPECT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moNormal);
    EXPECT_FALSE(mostrado(controle<QGroupBox>(g, "GroupBoxMotivoContingencia")));
    EXPECT_EQ(controle<QComboBox>(g, "ComboBoxMotivoContingencia")->currentIndex(), -1);
    EXPECT_EQ(mensagens().last(), kNormal);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(EdocTest, OModoEpecEscolhidoNaNFeENoCTeContinuaNaProximaAbertura)
{
    for (const TipoPagina tipo : {TipoPagina::NFe, TipoPagina::CTe}) {
        criaGerenciador();
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Ok);
        comFormularioAberto(tipo, [&] {
            auto* combo = gerenciador().findChild<QComboBox*>(QStringLiteral("comboModo"));
            escolhe(combo, combo->findText(QStringLiteral("EPEC")));
        });

        // Another manager, as the next "e&Doc" makes: its component and its list are in EPEC.
        TF_eDoc_Nativo& outro = criaGerenciador();
        QString mostrado;
        comFormularioAberto(tipo, [&] {
            mostrado = outro.findChild<QComboBox*>(QStringLiteral("comboModo"))->currentText();
        });
        EXPECT_EQ(mostrado, QStringLiteral("EPEC")) << int(tipo);
        if (tipo == TipoPagina::NFe)
            EXPECT_EQ(outro.spdNFe->ModoOperacao(), kit::ModoNFe::moEPEC);
        else
            EXPECT_EQ(outro.spdCTe->ModoOperacao(), kit::ModoCTe::moEPEC);
    }
    EXPECT_EQ(mensagens().first(), kPergunta);
    EXPECT_EQ(mensagens().at(1), kContingenciaEpec);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(EdocTest, ModoDesconhecidoOuTrocaFalhaMantemOModoAnterior)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    dialogs.answer(ui::Button::Ok);
    g.setarModoNFe(QStringLiteral("SVC-AN"));
    ASSERT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moSVCAN);

    dialogs.answer(ui::Button::Ok);
    g.setarModoNFe(QStringLiteral("SCAN"));
    EXPECT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moSVCAN);
    EXPECT_EQ(mensagens().last(), QStringLiteral("erro: Problemas ao alterar Modo! Verifique a mensagem em vermelho no "
                                                 "campo Progresso!\rModo de emissão desconhecido: SCAN."));
    EXPECT_EQ(linhasLog().last(), QStringLiteral("#ff0000|negrito|Modo de emissão desconhecido: SCAN."));
    EXPECT_TRUE(mostrado(controle<QGroupBox>(g, "GroupBoxMotivoContingencia")));

    diarioKit.falharTrocaModo(kit::TipoDocumento::NFe, QStringLiteral("Falha simulada na troca de modo"));
    dialogs.answer(ui::Button::Ok);
    g.setarModoNFe(QStringLiteral("EPEC"));
    EXPECT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moSVCAN);
    EXPECT_TRUE(mensagens().last().contains(QStringLiteral("Falha simulada na troca de modo")));
}

TEST_F(EdocTest, FsdaNaNFeEhContingenciaComOComponenteNormal)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    dialogs.answer(ui::Button::Yes);
    dialogs.answer(ui::Button::Ok);
    escolhe(controle<QComboBox>(g, "comboModo"), 1);
    EXPECT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moNormal);
    EXPECT_TRUE(mostrado(controle<QGroupBox>(g, "GroupBoxMotivoContingencia")));
    EXPECT_EQ(mensagens().last(), QStringLiteral("informação: Modo de Emissão alterado com sucesso para Contingência "
                                                 "FS-DA\rInforme o Motivo da Contingência."));
}

TEST_F(EdocTest, FsdaProibidoPelaEmpresa)
{
    // The permission of the listed documents' company (1) rules, not another's.
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = "
                        "CASE WHEN CODIGO_EMPRESA = 1 THEN 0 ELSE 1 END"));
    TF_eDoc_Nativo& g = criaGerenciador();
    instalaPagina(TipoPagina::MDFe);
    comFormularioAberto(TipoPagina::MDFe, [&] {
        controle<QComboBox>(g, "comboModo")->clear();
        controle<QComboBox>(g, "comboModo")
            ->addItems({QStringLiteral("Normal"), QStringLiteral("Contingência")});
        dialogs.answer(ui::Button::Ok);
        escolhe(controle<QComboBox>(g, "comboModo"), 1);
    });
    EXPECT_EQ(controle<QComboBox>(g, "comboModo")->currentIndex(), 0);
    EXPECT_EQ(g.spdMDFe->ModoOperacao(), kit::ModoMDFe::moNormal);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: O Modo \"FS-DA\" está desabilitado nos Parâmetros "
                                                      "Comerciais.")});

    // The CT-e list marks the entry unavailable; it gives way to the previous choice, unasked.
    instalaPagina(TipoPagina::CTe);
    QString fsda;
    comFormularioAberto(TipoPagina::CTe, [&] {
        fsda = controle<QComboBox>(g, "comboModo")->itemText(1);
        escolhe(controle<QComboBox>(g, "comboModo"), 1);
    });
    EXPECT_EQ(fsda, QStringLiteral("FS-DA (Desabilitado)"));
    EXPECT_EQ(controle<QComboBox>(g, "comboModo")->currentIndex(), 0);
    EXPECT_EQ(dialogs.records().size(), 1u);

    // The NF-e lists put a contingency service second, which is not FS-DA.
    instalaPagina(TipoPagina::NFe);
    comFormularioAberto(TipoPagina::NFe, [&] {
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Ok);
        escolhe(controle<QComboBox>(g, "comboModo"), 1);
    });
    EXPECT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moSVCRS);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(EdocTest, ListaDesenhadaComFsdaEmCinza)
{
    // Company 1, whose CT-e are listed, does not allow FS-DA.
    exec(QStringLiteral(
        "UPDATE MERVA_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = 0 WHERE CODIGO_EMPRESA = 1"));
    TF_eDoc_Nativo& g = criaGerenciador();
    auto* delegate =
        dynamic_cast<edoc::ComboModoDelegate*>(controle<QComboBox>(g, "comboModo")->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_FALSE(delegate->desenhoProprio());
    instalaPagina(TipoPagina::CTe);
    comFormularioAberto(TipoPagina::CTe, [] {});
    EXPECT_TRUE(delegate->desenhoProprio());

    const auto pinta = [&](int linha, bool selecionada) {
        QImage imagem(120, 20, QImage::Format_RGB32);
        imagem.fill(Qt::magenta);
        QPainter painter(&imagem);
        QStyleOptionViewItem opcao;
        opcao.rect = imagem.rect();
        opcao.palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
        opcao.palette.setColor(QPalette::Base, QColor(Qt::white));
        if (selecionada)
            opcao.state |= QStyle::State_Selected;
        delegate->paint(&painter, opcao, controle<QComboBox>(g, "comboModo")->model()->index(linha, 0));
        painter.end();
        return imagem;
    };
    // The background of the corner, and whether some text pixel is grey.
    const auto cinza = [](const QImage& imagem) {
        for (int x = 0; x < imagem.width(); ++x)
            for (int y = 0; y < imagem.height(); ++y)
                if (imagem.pixelColor(x, y) == QColor(Qt::gray))
                    return true;
        return false;
    };
    const QImage fsdaSelecionada = pinta(1, true);
    EXPECT_EQ(fsdaSelecionada.pixelColor(118, 1), QColor(Qt::white));
    EXPECT_TRUE(cinza(fsdaSelecionada));
    const QImage normalSelecionada = pinta(0, true);
    EXPECT_EQ(normalSelecionada.pixelColor(118, 1), QColor(0, 0, 200));
    EXPECT_FALSE(cinza(normalSelecionada));
}

TEST_F(EdocTest, TrocaDoModoDoMDFe)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    comFormularioAberto(TipoPagina::MDFe, [&] {
        controle<QComboBox>(g, "comboModo")->clear();
        controle<QComboBox>(g, "comboModo")
            ->addItems({QStringLiteral("Normal"), QStringLiteral("Contingência")});
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Ok);
        escolhe(controle<QComboBox>(g, "comboModo"), 1);
    });
    EXPECT_EQ(g.spdMDFe->ModoOperacao(), kit::ModoMDFe::moContingencia);
    EXPECT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moNormal);
    EXPECT_EQ(mensagens().last(), QStringLiteral("informação: Modo de Emissão alterado com sucesso para Contingência "
                                                 "CONTINGENCIA\rInforme o Motivo da Contingência."));
}

TEST_F(EdocTest, TrocaDoModoDoCTePelaRotinaDasListas)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    comFormularioAberto(TipoPagina::CTe, [&] {
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Ok);
        escolhe(controle<QComboBox>(g, "comboModo"),
                controle<QComboBox>(g, "comboModo")->findText(QStringLiteral("EPEC")));
    });
    EXPECT_EQ(obterFormaEmissaoCTe(static_cast<edoc::IMolduraManager&>(g).listaModos()).codigo, 2);
    EXPECT_EQ(g.spdCTe->ModoOperacao(), kit::ModoCTe::moEPEC);
    EXPECT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moNormal);
    EXPECT_TRUE(mostrado(controle<QGroupBox>(g, "GroupBoxMotivoContingencia")));
    EXPECT_EQ(mensagens(), (QStringList{kPergunta, QStringLiteral("informação: Modo de Emissão alterado com sucesso "
                                                                  "para Contingência EPEC\nInforme o Motivo da "
                                                                  "Contingência.")}));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(EdocTest, AtualizaStatusNoMaximoUmaVezPorIntervalo)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    sefaz.roteiro().status(Componente::MDFe, QStringLiteral("PR"), QStringLiteral("normal"), QStringLiteral("108"),
                           QStringLiteral("Serviço Paralisado Momentaneamente"));
    // The page's opening shows the status too: the normal and the contingency service.
    int abertura = 0;
    comFormularioAberto(TipoPagina::MDFe, [&] {
        abertura = consultasStatus();
        EXPECT_EQ(abertura, 2);
        EXPECT_EQ(controle<QLabel>(g, "lblSefaz")->text(),
                  QStringLiteral("Serviço Paralisado Momentaneamente"));
        clica(g, "btnAtualizaStatus");
        EXPECT_EQ(consultasStatus(), abertura + 2);
        EXPECT_FALSE(controle<QPushButton>(g, "btnAtualizaStatus")->isEnabled());
        EXPECT_TRUE(controle<QTimer>(g, "TimerAtualizaStatus")->isActive());
        // A second refresh within the interval does nothing.
        g.atualizarStatusFacade();
        EXPECT_EQ(consultasStatus(), abertura + 2);
    });
    // The query is over and the log says what it answered.
    EXPECT_EQ(linhasLog(),
              (QStringList{QStringLiteral("#000000|normal|Consultando Status do Serviço..."),
                           QStringLiteral("#000000|normal|Situação SEFAZ: Serviço Paralisado Momentaneamente"),
                           QStringLiteral("#008000|negrito|Situação SCAN: Serviço em operação"),
                           QStringLiteral("#000000|normal|Consulta concluída; \"Atualiza\" volta a ficar disponível "
                                          "em 3 minutos.")}));

    disparaTimer(g, "TimerAtualizaStatus");
    EXPECT_TRUE(controle<QPushButton>(g, "btnAtualizaStatus")->isEnabled());
    EXPECT_FALSE(controle<QTimer>(g, "TimerAtualizaStatus")->isActive());

    // An operation does not bring the button back before its interval.
    comFormularioAberto(TipoPagina::MDFe, [&] { clica(g, "btnAtualizaStatus"); });
    EXPECT_EQ(consultasStatus(), 2 * (abertura + 2));
    // An operation refused by its checks (manifest 7 now unticked) locks and unlocks the buttons.
    g.paginaMDFe()->desmarcarTodos();
    dialogs.answer(ui::Button::Ok);
    clica(g, "btnEnvia");
    EXPECT_FALSE(controle<QPushButton>(g, "btnAtualizaStatus")->isEnabled());
    EXPECT_TRUE(controle<QPushButton>(g, "btnEnvia")->isEnabled());
}

TEST_F(EdocTest, CertificadoVencidoSegueOBotaoAteSerSubstituido)
{
    const QString vencido = caminho(QStringLiteral("vencido.pfx"));
    geraCertificado(vencido, QDateTime::currentDateTimeUtc().addDays(-1));
    TF_eDoc_Nativo& g = criaGerenciador();
    g.spdMDFe->setCaminhoCertificado(vencido);
    comFormularioAberto(TipoPagina::MDFe, [&] { clica(g, "btnAtualizaStatus"); });
    // The opening's status and the refresh's, each of both services; the authority refuses the
    // expired certificate on the connection.
    EXPECT_EQ(consultasStatus(), 4);
    EXPECT_EQ(controle<QLabel>(g, "lblSefaz")->text(),
              QStringLiteral("Rejeicao: Certificado Transmissor Data Validade"));
    ASSERT_EQ(linhasLog().size(), 4);
    EXPECT_TRUE(linhasLog()[1].startsWith(QStringLiteral("#ff0000|negrito|O certificado digital venceu em ")));
    // The button waits for a new certificate, not for the interval.
    EXPECT_EQ(linhasLog().last(), QStringLiteral("#008000|negrito|Situação SCAN: Serviço em operação"));

    disparaTimer(g, "TimerAtualizaStatus");
    EXPECT_FALSE(controle<QPushButton>(g, "btnAtualizaStatus")->isEnabled());
    EXPECT_TRUE(controle<QTimer>(g, "TimerAtualizaStatus")->isActive());

    QFile::remove(vencido);
    ASSERT_TRUE(QFile::copy(certificadoValido(), vencido));
    disparaTimer(g, "TimerAtualizaStatus");
    EXPECT_TRUE(controle<QPushButton>(g, "btnAtualizaStatus")->isEnabled());
    EXPECT_FALSE(controle<QTimer>(g, "TimerAtualizaStatus")->isActive());
}

TEST_F(EdocTest, AtualizaStatusDaNFe)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // A page that asks nothing when it opens: the queries counted are those of "Atualiza".
    instalaPagina(TipoPagina::NFe);
    // In FS-DA nothing is asked (the opening gave the NF-e list, which has no FS-DA entry).
    comFormularioAberto(TipoPagina::NFe, [&] {
        controle<QComboBox>(g, "comboModo")->clear();
        controle<QComboBox>(g, "comboModo")->addItems({QStringLiteral("Normal"), QStringLiteral("FS-DA")});
        controle<QComboBox>(g, "comboModo")->setCurrentIndex(1);
        clica(g, "btnAtualizaStatus");
    });
    EXPECT_EQ(consultasStatus(), 0);
    EXPECT_TRUE(controle<QPushButton>(g, "btnAtualizaStatus")->isEnabled());

    // Normal: asked, and the log is cleared after it.
    g.exibirLog(QStringLiteral("linha anterior"));
    comFormularioAberto(TipoPagina::NFe, [&] {
        controle<QComboBox>(g, "comboModo")->setCurrentIndex(0);
        clica(g, "btnAtualizaStatus");
    });
    EXPECT_EQ(consultasStatus(), 1);
    EXPECT_EQ(controle<QLabel>(g, "lblSefaz")->text(), QStringLiteral("Serviço em operação"));
    EXPECT_EQ(controle<QLabel>(g, "lblScan")->text(),
              QStringLiteral("Status do serviço não consultado - SEFAZ em Operação"));
    EXPECT_EQ(linhasLog(),
              (QStringList{QStringLiteral("#008000|negrito|Situação SEFAZ: Serviço em operação"),
                           QStringLiteral("#000000|normal|Situação SVC-RS: Status do serviço não consultado - SEFAZ em "
                                          "Operação"),
                           QStringLiteral("#000000|normal|Consulta concluída; \"Atualiza\" volta a ficar disponível "
                                          "em 3 minutos.")}));
    EXPECT_TRUE(controle<QTimer>(g, "TimerAtualizaStatus")->isActive());

    // With the kit in EPEC the button waits for no timer.
    disparaTimer(g, "TimerAtualizaStatus");
    dialogs.answer(ui::Button::Ok);
    g.setarModoNFe(QStringLiteral("EPEC"));
    g.atualizarStatusFacade();
    EXPECT_EQ(consultasStatus(), 2);
    EXPECT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moEPEC);
    EXPECT_FALSE(controle<QTimer>(g, "TimerAtualizaStatus")->isActive());
}

TEST_F(EdocTest, AtualizaStatusQueFalhaOuNoParaguai)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // A certificate the kit cannot read fails the refresh: a red line, never an error box.
    comFormularioAberto(TipoPagina::MDFe, [&] {
        g.spdMDFe->setCaminhoCertificado(caminho(QStringLiteral("ausente.pfx")));
        clica(g, "btnAtualizaStatus");
    });
    EXPECT_TRUE(linhasLog().contains(QStringLiteral("#ff0000|negrito|Certificado digital não encontrado: ausente.pfx")))
        << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        controle<QTimer>(g, "TimerAtualizaStatus")->isActive()); // the button comes back after the interval
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();

    exec(QStringLiteral("UPDATE MERVA.CONFIG_MERVA SET CODIGO_PAIS_EMPRESA = 5860"));
    TF_eDoc_Nativo& paraguai = criaGerenciador();
    int antes = 0;
    comFormularioAberto(TipoPagina::CTe, [&] {
        antes = consultasStatus();
        clica(paraguai, "btnAtualizaStatus");
    });
    EXPECT_EQ(consultasStatus(), antes);
    EXPECT_TRUE(controle<QTextEdit>(paraguai, "RichProgresso")->document()->isEmpty());
}

TEST_F(EdocTest, ControleEpecSemIntervaloAvisaAoAbrir)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = NULL"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = 4 WHERE ID_NOTA_FISCAL = 601"));
    TF_eDoc_Nativo& g = criaGerenciador();
    instalaPagina(TipoPagina::NFe);
    dialogs.answer(ui::Button::Ok);
    bool alerta = false;
    comFormularioAberto(TipoPagina::NFe, [&] { alerta = mostrado(controle<QFrame>(g, "pnlAlerta")); });
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Intervalo para o Controle de Contingência EPEC não "
                                                      "configurado nos Parametros da NFe. Por favor Verique!")});
    EXPECT_FALSE(controle<QTimer>(g, "TimerStandBy")->isActive());
    // The rest of the showing went on: the alert counts the note left in EPEC.
    EXPECT_TRUE(alerta);
}

TEST_F(EdocTest, AlertaDosDocumentosEmEpec)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 2"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = 4 "
                        "WHERE ID_NOTA_FISCAL IN (601, 602, 603, 608)"));
    TF_eDoc_Nativo& g = criaGerenciador();
    g.setMilissegundosPorMinuto(5);
    instalaPagina(TipoPagina::NFe);
    bool alertaAberto = false;
    comFormularioAberto(TipoPagina::NFe, [&] {
        alertaAberto =
            mostrado(controle<QFrame>(g, "pnlAlerta")) && controle<QFrame>(g, "pnlAlerta")->isEnabled();
    });
    EXPECT_TRUE(alertaAberto);
    // Note 608 is the other company's.
    EXPECT_EQ(controle<QLabel>(g, "lblTextoDocumentosPendentes")->text(),
              QStringLiteral("Documentos em Contingência não Autorizados: 3 (Transmitir)"));
    EXPECT_TRUE(controle<QTimer>(g, "TimerStandBy")->isActive());
    EXPECT_EQ(controle<QTimer>(g, "TimerStandBy")->interval(), 10);

    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = 4 WHERE ID_NOTA_FISCAL = 604"));
    disparaTimer(g, "TimerStandBy");
    EXPECT_EQ(controle<QLabel>(g, "lblTextoDocumentosPendentes")->text(),
              QStringLiteral("Documentos em Contingência não Autorizados: 4 (Transmitir)"));

    // Outside the normal mode the alert keeps its state and cannot transmit.
    controle<QComboBox>(g, "comboModo")
        ->setCurrentIndex(controle<QComboBox>(g, "comboModo")->findText(QStringLiteral("EPEC")));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN (601, 602, 603, 604)"));
    disparaTimer(g, "TimerStandBy");
    EXPECT_TRUE(mostrado(controle<QFrame>(g, "pnlAlerta")));
    dialogs.answer(ui::Button::Ok);
    clica(g, "btnContingencia");
    EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: A forma de emissão deve estar no Modo Normal para realizar as "
                                                 "transmissões. Por Favor Verifique"));

    controle<QComboBox>(g, "comboModo")->setCurrentIndex(0);
    dialogs.answer(ui::Button::Ok);
    clica(g, "btnContingencia");
    EXPECT_EQ(mensagens().last(), QStringLiteral("informação: A lista \"Documentos em Contingência EPEC não "
                                                 "Autorizados\" ainda não está disponível nesta instalação."));
    disparaTimer(g, "TimerStandBy");
    EXPECT_FALSE(mostrado(controle<QFrame>(g, "pnlAlerta")));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(EdocTest, ControleEpecDesligado)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 0"));
    TF_eDoc_Nativo& g = criaGerenciador();
    instalaPagina(TipoPagina::NFe);
    bool ativoAntes = false;
    comFormularioAberto(TipoPagina::NFe, [&] {
        auto* vigia = controle<QTimer>(g, "TimerStandBy");
        vigia->start();
        ativoAntes = vigia->isActive();
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Ok);
        escolhe(controle<QComboBox>(g, "comboModo"),
                controle<QComboBox>(g, "comboModo")->findText(QStringLiteral("EPEC")));
    });
    EXPECT_TRUE(ativoAntes);
    EXPECT_EQ(g.spdNFe->ModoOperacao(), kit::ModoNFe::moEPEC);
    EXPECT_FALSE(controle<QTimer>(g, "TimerStandBy")->isActive());
}

TEST(StatusServidorDocumentos, LeituraDoStatusEDoModo)
{
    const StatusServidor status = lerStatusServidor(QStringLiteral(
        "AMBIENTE=Produção|MODOATUAL=FSDA;SCAN=1234Em operação|NORMAL=5678Paralisado[Estatística]"));
    EXPECT_EQ(status.modo, QStringLiteral("FSDA"));
    EXPECT_EQ(status.ambiente, QStringLiteral("Produção"));
    EXPECT_EQ(status.indiceModo, 1);
    EXPECT_EQ(status.situacaoScan, QStringLiteral("Em operação"));
    EXPECT_EQ(status.situacaoSefaz, QStringLiteral("Paralisado"));
    EXPECT_EQ(textoAposDelimitador(QStringLiteral("OK| Modo alterado para Normal "), QStringLiteral("|")),
              QStringLiteral("Modo alterado para Normal"));
}
