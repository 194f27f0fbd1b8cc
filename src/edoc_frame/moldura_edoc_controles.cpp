// The controls of the managers' frame and their places.
#include "edoc_frame/moldura_edoc.h"
#include "edoc_frame/grupo_cancelamento.h"
#include "edoc_frame/painel_impressao.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/nfe/nota_impressa.h"

#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/guarded.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Hands back the same pointer with its concrete type, so a control can be created, named and
// stored in its member in one expression. Names go through fromLatin1 and must stay within
// Latin-1; captions with accents travel as QString instead.
template <typename T> T* nomeado(T* controle, const char* nome)
{
    controle->setObjectName(QString::fromLatin1(nome));
    return controle;
}

// The button belongs to dono, which deletes it, but it is not placed anywhere: the caller still
// has to add it to a layout. With autoDefault off, Enter in a dialog does not press whichever of
// these buttons has the focus.
QPushButton* novoBotao(QWidget* dono, const char* nome, const QString& texto)
{
    auto* b = nomeado(new QPushButton(texto, dono), nome);
    b->setAutoDefault(false);
    b->setMinimumHeight(26);
    return b;
}

// Used also for captions no member keeps: the parent owns them, and the object name is then the
// way to find them again.
QLabel* novoRotulo(QWidget* dono, const char* nome, const QString& texto)
{
    return nomeado(new QLabel(texto, dono), nome);
}

// Each tab is born with a QVBoxLayout, and other code counts on it: criaControles adds the
// cancellation group through layout(), and criarBotoesAverbarSeguro casts that layout to
// QVBoxLayout. Another layout type here would make that cast invalid.
QWidget* novaAba(QTabWidget* abas, const char* nome, const QString& titulo)
{
    auto* pagina = nomeado(new QWidget(abas), nome);
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(2, 2, 2, 2);
    abas->addTab(pagina, titulo);
    return pagina;
}

} // namespace

namespace edoc {

// Builds the frame from top to bottom: selection row, EPEC alert, pages, operation row and,
// through criaPaineis, the bottom row. It has to run before the other methods of the frame, which
// use these pointers without testing them. No signal is connected here; conectaImpressao, for one,
// does that for the printing buttons.
void MolduraEdoc::criaControles()
{
    QWidget* area = clientArea();
    // Giving the area as parent installs this as the area's layout, which is how criaPaineis gets
    // it back later.
    auto* raiz = new QVBoxLayout(area);
    raiz->setContentsMargins(6, 4, 6, 6);
    raiz->setSpacing(4);

    // Selection buttons and the certificate's expiry.
    auto* topo = new QHBoxLayout();
    Panel4 = nomeado(new QFrame(area), "Panel4");
    auto* selecao = new QHBoxLayout(Panel4);
    selecao->setContentsMargins(0, 0, 0, 0);
    b_SelecionarTodos = novoBotao(Panel4, "b_SelecionarTodos", QStringLiteral("Selecionar Todos"));
    b_DesmarcarTodos = novoBotao(Panel4, "b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"));
    b_InverterSelecao = novoBotao(Panel4, "b_InverterSelecao", QStringLiteral("Inverter Seleção"));
    btnExportaRomaneioExcel = novoBotao(Panel4, "btnExportaRomaneioExcel", QStringLiteral("Exportar para Excel"));
    // A hidden widget takes no room in a layout, so the row shows three buttons with no gap until
    // this one is shown.
    btnExportaRomaneioExcel->hide();
    for (QPushButton* b : {b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao, btnExportaRomaneioExcel})
        selecao->addWidget(b);
    // The stretch takes the spare width inside the panel and keeps the buttons together on the
    // left.
    selecao->addStretch(1);
    topo->addWidget(Panel4, 1);

    pnlVerificaCertificado = nomeado(new QFrame(area), "pnlVerificaCertificado");
    pnlVerificaCertificado->setFrameShape(QFrame::StyledPanel);
    auto* certificado = new QHBoxLayout(pnlVerificaCertificado);
    certificado->setContentsMargins(6, 2, 6, 2);
    lblInfoCertificado = novoRotulo(pnlVerificaCertificado, "lblInfoCertificado", QString());
    // This bold font is used again for the alert text and the DANFE heading below, so it has to be
    // prepared before them.
    QFont destaque = lblInfoCertificado->font();
    destaque.setBold(true);
    lblInfoCertificado->setFont(destaque);
    lblInfoDataCertificado = novoRotulo(pnlVerificaCertificado, "lblInfoDataCertificado", QString());
    certificado->addWidget(lblInfoCertificado);
    certificado->addSpacing(12);
    certificado->addWidget(novoRotulo(pnlVerificaCertificado, "lblDataCertificado", QStringLiteral("Data Certificado:")));
    certificado->addWidget(lblInfoDataCertificado);
    // As wide as its text, to the right, whatever else the row shows on a page.
    topo->addWidget(pnlVerificaCertificado, 0, Qt::AlignRight);
    raiz->addLayout(topo);

    // EPEC alert: the button and the red panel with the count.
    pnlAlerta = nomeado(new QFrame(area), "pnlAlerta");
    auto* alerta = new QHBoxLayout(pnlAlerta);
    alerta->setContentsMargins(0, 0, 0, 0);
    btnContingencia = novoBotao(pnlAlerta, "btnContingencia", QStringLiteral("EPEC"));
    btnContingencia->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    btnContingencia->setToolTip(QStringLiteral("Visualizar e Transmitir Documentos EPEC não Autorizados"));
    auto* painelVermelho = nomeado(new QFrame(pnlAlerta), "pnlTextoAlerta");
    // A child widget normally lets its parent's background show through; without this flag the red
    // set in the palette would not be painted. The label created inside inherits the white text
    // from the same palette.
    painelVermelho->setAutoFillBackground(true);
    QPalette vermelho = painelVermelho->palette();
    vermelho.setColor(QPalette::Window, QColor(Qt::red));
    vermelho.setColor(QPalette::WindowText, QColor(Qt::white));
    painelVermelho->setPalette(vermelho);
    auto* textoAlerta = new QHBoxLayout(painelVermelho);
    textoAlerta->setContentsMargins(8, 2, 8, 2);
    // The %s stays as typed until TrataIndicadoresContingencia writes the count. That method
    // starts from its own constant with the same wording, so a change of text has to be made in
    // both places.
    lblTextoDocumentosPendentes = novoRotulo(painelVermelho, "lblTextoDocumentosPendentes",
                                         QStringLiteral("Documentos em Contingência não Autorizados: %s (Transmitir)"));
    lblTextoDocumentosPendentes->setFont(destaque);
    textoAlerta->addWidget(lblTextoDocumentosPendentes, 1);
    alerta->addWidget(btnContingencia);
    alerta->addWidget(painelVermelho, 1);
    raiz->addWidget(pnlAlerta);

    // The pages.
    PageControl1 = nomeado(new QTabWidget(area), "PageControl1");
    // Tab indexes follow the order of these calls, from 0 for NFe to 7 for DFe; moving a line
    // moves the tab and changes its index.
    TabSheetNFe = novaAba(PageControl1, "TabSheetNFe", QStringLiteral("NFe"));
    TabSheetCTe = novaAba(PageControl1, "TabSheetCTe", QStringLiteral("CTe"));
    TabSheetNFSe = novaAba(PageControl1, "TabSheetNFSe", QStringLiteral("NFSe"));
    TabSheetRomaneio = novaAba(PageControl1, "TabSheetRomaneio", QStringLiteral("Romaneio"));
    TabSheetOrdemCompra = novaAba(PageControl1, "TabSheetOrdemCompra", QStringLiteral("Ordem de Compra"));
    TabSheetViagem = novaAba(PageControl1, "TabSheetViagem", QStringLiteral("Viagem"));
    TabSheetMDFe = novaAba(PageControl1, "TabSheetMDFe", QStringLiteral("MDFe"));
    TabSheetDFe = novaAba(PageControl1, "TabSheetDFe", QStringLiteral(" DFe "));
    // The group lives on the NFe tab alone, which is why exibirCancelamentoNotaImpressa tests for
    // that page before using it.
    GroupCancelamento = new GrupoCancelamento(TabSheetNFe);
    TabSheetNFe->layout()->addWidget(GroupCancelamento);
    PageControl1->setMinimumHeight(180);
    // The only row with a stretch factor: the pages take the height the other rows leave, and the
    // minimum above keeps them usable in a low window.
    raiz->addWidget(PageControl1, 1);

    // Operation buttons.
    auto* operacoesLinha = new QHBoxLayout();
    GroupBoxOperacoes = nomeado(new QGroupBox(QStringLiteral("Operações"), area), "GroupBoxOperacoes");
    auto* operacoes = new QGridLayout(GroupBoxOperacoes);
    operacoes->setContentsMargins(6, 4, 6, 6);
    btnEnvia = novoBotao(GroupBoxOperacoes, "btnEnvia", QStringLiteral("Envia"));
    btnResolve = novoBotao(GroupBoxOperacoes, "btnResolve", QStringLiteral("Resolve"));
    btnCancela = novoBotao(GroupBoxOperacoes, "btnCancela", QStringLiteral("Cancela"));
    btnEncerra = novoBotao(GroupBoxOperacoes, "btnEncerra", QStringLiteral("Encerra"));
    btnReenvia = novoBotao(GroupBoxOperacoes, "btnReenvia", QStringLiteral("Reenvia Email"));
    btnExporta = novoBotao(GroupBoxOperacoes, "btnExporta", QStringLiteral("Exporta XML"));
    btnInutiliza = novoBotao(GroupBoxOperacoes, "btnInutiliza", QStringLiteral("Inutiliza"));
    // Encerra and Inserir Condutor both start hidden and share the grid's last column, so that
    // column closes up until one of them is shown, with the other buttons staying in their cells.
    btnEncerra->hide();
    btnInserirCondutor = novoBotao(GroupBoxOperacoes, "btnInserirCondutor", QStringLiteral("Inserir Condutor"));
    btnInserirCondutor->hide();
    operacoes->addWidget(btnEnvia, 0, 0);
    operacoes->addWidget(btnResolve, 0, 1);
    operacoes->addWidget(btnCancela, 0, 2);
    operacoes->addWidget(btnEncerra, 0, 3);
    operacoes->addWidget(btnReenvia, 1, 0);
    operacoes->addWidget(btnExporta, 1, 1);
    operacoes->addWidget(btnInutiliza, 1, 2);
    operacoes->addWidget(btnInserirCondutor, 1, 3);
    operacoesLinha->addWidget(GroupBoxOperacoes);

    GroupBoxDanfe = nomeado(new QGroupBox(QStringLiteral("DANFE"), area), "GroupBoxDanfe");
    auto* danfe = new QGridLayout(GroupBoxDanfe);
    danfe->setContentsMargins(6, 4, 6, 6);
    LblDanfeDacte = novoRotulo(GroupBoxDanfe, "LblDanfeDacte", QStringLiteral("DANFE"));
    LblDanfeDacte->setAlignment(Qt::AlignCenter);
    LblDanfeDacte->setFont(destaque);
    btnPreview = novoBotao(GroupBoxDanfe, "btnPreview", QStringLiteral("Preview"));
    btnImprime = novoBotao(GroupBoxDanfe, "btnImprime", QStringLiteral("Imprime"));
    // The heading spans both columns, centred over the two buttons.
    danfe->addWidget(LblDanfeDacte, 0, 0, 1, 2);
    danfe->addWidget(btnPreview, 1, 0);
    danfe->addWidget(btnImprime, 1, 1);
    operacoesLinha->addWidget(GroupBoxDanfe);

    GroupBoxExtras = nomeado(new QGroupBox(QStringLiteral("Extras"), area), "GroupBoxExtras");
    auto* extras = new QGridLayout(GroupBoxExtras);
    extras->setContentsMargins(6, 4, 6, 6);
    btnDocumentos = novoBotao(GroupBoxExtras, "btnDocumentos", QStringLiteral("Documentos"));
    BtnCertificados = novoBotao(GroupBoxExtras, "BtnCertificados", QStringLiteral("Certificados"));
    btnComprovante = novoBotao(GroupBoxExtras, "btnComprovante", QStringLiteral("Comprovantes"));
    BtnMonitoramento = novoBotao(GroupBoxExtras, "BtnMonitoramento", QStringLiteral("Monitoramento"));
    btnTermoCompromisso = novoBotao(GroupBoxExtras, "btnTermoCompromisso", QStringLiteral("Termo Compromisso"));
    extras->addWidget(btnDocumentos, 0, 0);
    extras->addWidget(BtnCertificados, 0, 1);
    extras->addWidget(btnComprovante, 0, 2);
    extras->addWidget(BtnMonitoramento, 1, 0);
    // The second row has one button fewer than the first, so this one covers the last two columns.
    extras->addWidget(btnTermoCompromisso, 1, 1, 1, 2);
    operacoesLinha->addWidget(GroupBoxExtras);
    // Shares the row with the group boxes and starts hidden; exibirPainelImpressao shows one or
    // the other, so the two are not meant to fit side by side.
    Pnl_Impressao = new PainelImpressao(area);
    Pnl_Impressao->hide();
    operacoesLinha->addWidget(Pnl_Impressao);
    operacoesLinha->addStretch(1);
    raiz->addLayout(operacoesLinha);

    // Comes last because criaPaineis appends to the layout installed above, and its row must end
    // up at the bottom.
    criaPaineis();
}

// Builds the bottom row: the log, the e-Doc box and the communication-failure panel. The first two
// start visible and the last hidden; setCaixasManagerVisiveis and setPainelFalhaComunicacao change
// that afterwards.
void MolduraEdoc::criaPaineis()
{
    QWidget* area = clientArea();
    // The cast holds only because criaControles put a QVBoxLayout on the area first; before that,
    // layout() would give null.
    auto* raiz = static_cast<QVBoxLayout*>(area->layout());
    auto* linha = new QHBoxLayout();

    GroupBoxProgresso = nomeado(new QGroupBox(QStringLiteral("Progresso"), area), "GroupBoxProgresso");
    auto* progresso = new QVBoxLayout(GroupBoxProgresso);
    progresso->setContentsMargins(4, 4, 4, 4);
    RichProgresso = nomeado(new QTextEdit(GroupBoxProgresso), "RichProgresso");
    RichProgresso->setReadOnly(true);
    RichProgresso->setMinimumHeight(150);
    progresso->addWidget(RichProgresso);
    // The log stretches with the window, while the e-Doc box added next gets no stretch.
    linha->addWidget(GroupBoxProgresso, 1);

    GroupBoxEdoc = nomeado(new QGroupBox(QStringLiteral("Gerenciador e-Doc"), area), "GroupBoxEdoc");
    auto* edoc = new QGridLayout(GroupBoxEdoc);
    edoc->setContentsMargins(6, 4, 6, 6);
    edoc->setVerticalSpacing(3);
    lblAmbiente = novoRotulo(GroupBoxEdoc, "lblAmbiente", QString());
    comboModo = nomeado(new QComboBox(GroupBoxEdoc), "comboModo");
    // The order matters: validarStatus selects by position, so a status with index 3 shows EPEC,
    // and position 0 is treated as Normal, the one mode that asks for no contingency reason. New
    // modes belong at the end.
    comboModo->addItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SCAN"),
                         QStringLiteral("EPEC")});
    comboModo->setCurrentIndex(0);
    // Starts in step with the current index, both at 0.
    comboModo->setProperty("tag", 0);
    comboModo->setMinimumContentsLength(22);
    btnAtualizaStatus = novoBotao(GroupBoxEdoc, "btnAtualizaStatus", QStringLiteral("Atualiza"));
    lblSefaz = novoRotulo(GroupBoxEdoc, "lblSefaz", QString());
    Label22 = novoRotulo(GroupBoxEdoc, "Label22", QStringLiteral("Situação SCAN"));
    lblScan = novoRotulo(GroupBoxEdoc, "lblScan", QString());
    // Status texts vary in length; wrapping lets a long one grow downwards instead of widening the
    // whole box, and the minimum width keeps it from breaking into very short lines.
    for (QLabel* situacao : {lblSefaz, lblScan}) {
        situacao->setWordWrap(true);
        situacao->setMinimumWidth(220);
    }
    GroupBoxMotivoContingencia = nomeado(new QGroupBox(QStringLiteral("Motivo Contingência"), GroupBoxEdoc),
                                         "GroupBoxMotivoContingencia");
    auto* motivo = new QVBoxLayout(GroupBoxMotivoContingencia);
    motivo->setContentsMargins(4, 2, 4, 4);
    ComboBoxMotivoContingencia = nomeado(new QComboBox(GroupBoxMotivoContingencia), "ComboBoxMotivoContingencia");
    // With this policy the width comes from the minimum length, 30 characters, and not from the
    // longest entry, so a long reason loaded later does not stretch the box.
    ComboBoxMotivoContingencia->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBoxMotivoContingencia->setMinimumContentsLength(30);
    motivo->addWidget(ComboBoxMotivoContingencia);
    // Hidden while the mode is Normal; validarStatus and trocarModo show it when a contingency
    // mode is in force.
    GroupBoxMotivoContingencia->hide();
    cmbImpressoras = nomeado(new QComboBox(GroupBoxEdoc), "cmbImpressoras");
    // Same reason as for the contingency list: a long printer name must not decide the width of
    // the box.
    cmbImpressoras->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbImpressoras->setMinimumContentsLength(22);

    edoc->addWidget(novoRotulo(GroupBoxEdoc, "lblTituloAmbiente", QStringLiteral("Ambiente:")), 0, 0);
    edoc->addWidget(lblAmbiente, 0, 1, 1, 2);
    edoc->addWidget(novoRotulo(GroupBoxEdoc, "lblTituloModo", QStringLiteral("Modo:")), 1, 0);
    edoc->addWidget(comboModo, 1, 1);
    edoc->addWidget(btnAtualizaStatus, 1, 2);
    edoc->addWidget(novoRotulo(GroupBoxEdoc, "lblTituloSefaz", QStringLiteral("Situação SEFAZ")), 2, 0);
    edoc->addWidget(lblSefaz, 2, 1, 1, 2);
    edoc->addWidget(Label22, 3, 0);
    edoc->addWidget(lblScan, 3, 1, 1, 2);
    // Spans the three columns, and takes no height while hidden, so the printer row moves up under
    // the status lines.
    edoc->addWidget(GroupBoxMotivoContingencia, 4, 0, 1, 3);
    edoc->addWidget(novoRotulo(GroupBoxEdoc, "lblImpressoras", QStringLiteral("Impressoras")), 5, 0);
    edoc->addWidget(cmbImpressoras, 5, 1, 1, 2);
    // Row 6 holds nothing and takes the spare height, which keeps the rows above close together
    // when the log makes the line taller.
    edoc->setRowStretch(6, 1);
    edoc->setColumnStretch(1, 1);
    linha->addWidget(GroupBoxEdoc);

    pnlStatusComunicacaoManager = nomeado(new QFrame(area), "pnlStatusComunicacaoManager");
    pnlStatusComunicacaoManager->setFrameShape(QFrame::StyledPanel);
    auto* falha = new QVBoxLayout(pnlStatusComunicacaoManager);
    MemoMensagemFalhaComunicacao = nomeado(new QPlainTextEdit(pnlStatusComunicacaoManager),
                                           "MemoMensagemFalhaComunicacao");
    MemoMensagemFalhaComunicacao->setReadOnly(true);
    falha->addWidget(MemoMensagemFalhaComunicacao);
    pnlStatusComunicacaoManager->hide();
    // Has the same stretch as the log, so when the two boxes are hidden the failure message fills
    // the line.
    linha->addWidget(pnlStatusComunicacaoManager, 1);
    raiz->addLayout(linha);
}

// Swaps the normal operation boxes for the printed-note panel and back, keeping the present state
// in m_painelImpressao. A call that changes nothing returns early, so it does not undo the
// visibility that other methods have given those boxes meanwhile.
void MolduraEdoc::exibirPainelImpressao(bool visivel)
{
    if (visivel == m_painelImpressao)
        return;
    m_painelImpressao = visivel;
    // The element type is written out because the pointers are of different classes, QGroupBox and
    // QFrame, and the compiler could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBoxOperacoes, GroupBoxDanfe, GroupBoxExtras, GroupBoxEdoc,
                                                      pnlVerificaCertificado})
        w->setVisible(!visivel);
    Pnl_Impressao->setVisible(visivel);
    // Each time the panel appears this button starts disabled, whatever state it was left in.
    if (visivel)
        Pnl_Impressao->BtnCancelaFormulario->setEnabled(false);
}

// Chooses between the two sets of controls from the page type and the company's UTILIZA_NFE flag,
// which is read from the database on each call for the pages that can show the panel.
void MolduraEdoc::prepararPainelImpressao(TipoPagina tipo)
{
    // The remaining pages, CTe for example, go back to the normal boxes without a query.
    if (tipo != TipoPagina::NFe && tipo != TipoPagina::Romaneio && tipo != TipoPagina::OrdemCompra &&
        tipo != TipoPagina::NFSe) {
        exibirPainelImpressao(false);
        return;
    }
    // A company that never set the flag issues NF-e, as the cancellation reads it.
    db::Query parametros;
    parametros.setSqlText(QStringLiteral("SELECT NVL(UTILIZA_NFE, 1) UTILIZA_NFE FROM MERVA_VEN.PARAMETROS "
                                         "WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    parametros.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresaPagina());
    parametros.open();
    // The panel needs a row whose flag is not 1. A flag of 0 shows it; a null flag becomes 1
    // through NVL and does not; a company with no row at all keeps the normal boxes too.
    exibirPainelImpressao(!parametros.isEmpty() && parametros.fieldByName(QStringLiteral("UTILIZA_NFE")).asInteger() != 1);
}

// Relies on dadosCancelamento, so the cancellation dialog has to be answered first. The leading ::
// picks the free function; without it the name would mean this member. Success is logged only when
// that function returns true.
void MolduraEdoc::cancelarNotaImpressa(double id_nota_fiscal)
{
    if (::cancelarNotaImpressa(id_nota_fiscal, dadosCancelamento, codigoPaisEmpresa(), avisosUsuario()))
        exibirLog(QStringLiteral("Nota cancelada com sucesso."), cor::sucesso());
}

// Adds the one thing the panel cannot tell by itself: whether Romaneio is the page on display.
void MolduraEdoc::habilitaControlesImpressao(bool habilitar, bool habilitarCasoException)
{
    Pnl_Impressao->habilitaControlesImpressao(habilitar, habilitarCasoException, paginaAtiva(TipoPagina::Romaneio));
}

// Shows the group only after a dialog answer that asked for a cancellation and with the NFe page
// on display; otherwise nothing happens.
void MolduraEdoc::exibirCancelamentoNotaImpressa()
{
    if (dadosCancelamento.cancelar && paginaAtiva(TipoPagina::NFe))
        GroupCancelamento->exibirCancelamentoImpresso();
}

} // namespace edoc
