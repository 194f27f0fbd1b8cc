// The managers' frame: its panels as the routines of edoc_core fill them, the status button and its
// timer, the issue-mode list and the contingency, the EPEC watch, the printer choice and the
// cancellation dialog the pages share.
#include "edoc_frame/moldura_edoc.h"

#include "edoc_companions/U_eDocCancelamento.h"
#include "edoc_core/certificado_manager.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/nfe/contingencia_nfe.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/modelo_documento.h"
#include "edoc_core/modos_emissao.h"
#include "edoc_frame/edoc_modo_combo.h"
#include "edoc_frame/pagina_cte_comum.h"
#include "frame/U_MERVA.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/desktop/ini_file.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>
#include <tuple>
#include <utility>

namespace edoc {

namespace {

// Template for the alert text. It is copied before use because QString::replace changes the string
// it is called on.
const QString kTextoPendentes = QStringLiteral("Documentos em Contingência não Autorizados: %s (Transmitir)");

// The server and the authority write their status words without accents; the panel shows them as
// Portuguese is written.
QString textoDoPainel(QString texto)
{
    // The left side is plain ASCII and goes into a pattern; the right side has accents and is
    // decoded as UTF-8, so this source has to be saved in that encoding.
    static const std::pair<const char*, const char*> palavras[] = {
        {"Homologacao", "Homologação"}, {"Producao", "Produção"},     {"Servico", "Serviço"},
        {"Operacao", "Operação"},       {"Contingencia", "Contingência"}, {"Previsao", "Previsão"},
    };
    for (const auto& [sem, com] : palavras) {
        // The word boundaries limit the change to whole words in any case: "Servico" is changed,
        // while "Servicos" is left as it came.
        const QRegularExpression palavra(QStringLiteral("\\b%1\\b").arg(QLatin1String(sem)),
                                         QRegularExpression::CaseInsensitiveOption);
        QRegularExpressionMatchIterator i = palavra.globalMatch(texto);
        // Prepending puts the last match first. Replacing from the end backwards keeps the
        // positions of the matches still waiting valid, even if a replacement had another length.
        QList<QRegularExpressionMatch> achados;
        while (i.hasNext())
            achados.prepend(i.next());
        for (const QRegularExpressionMatch& m : achados) {
            const QString original = m.captured();
            QString trocado = QString::fromUtf8(com);
            // The capitals of the original are kept: "servico" gives "serviço", "Servico" gives
            // "Serviço", and "SERVICO" passes the next test and gives "SERVIÇO".
            if (original.at(0).isLower())
                trocado[0] = trocado.at(0).toLower();
            if (original == original.toUpper())
                trocado = trocado.toUpper();
            texto.replace(m.capturedStart(), m.capturedLength(), trocado);
        }
    }
    return texto;
}

} // namespace

// --- status, contingency and certificate panels ---------------------------------------------------

void MolduraEdoc::setNomeServicoContingencia(const QString& texto)
{
    // This caption is also the title registrarStatusServico puts before the second status line in
    // the log, so both change together.
    Label22->setText(texto);
}

void MolduraEdoc::setLblSefaz(const QString& texto)
{
    // The accents are put in before the text is shown, and registrarStatusServico later compares
    // the label's text with accented sentences; a raw text here would miss those comparisons.
    lblSefaz->setText(textoDoPainel(texto));
}

void MolduraEdoc::setLblScan(const QString& texto)
{
    lblScan->setText(textoDoPainel(texto));
}

void MolduraEdoc::setGroupBoxMotivoContingenciaVisivel(bool visivel)
{
    GroupBoxMotivoContingencia->setVisible(visivel);
}

void MolduraEdoc::limparMotivoContingencia()
{
    // Index -1 leaves no reason chosen but keeps the list of reasons loaded.
    ComboBoxMotivoContingencia->setCurrentIndex(-1);
}

void MolduraEdoc::setLblAmbiente(const QString& texto)
{
    lblAmbiente->setText(textoDoPainel(texto));
}

void MolduraEdoc::setLblInfoCertificado(const QString& texto)
{
    lblInfoCertificado->setText(texto);
}

void MolduraEdoc::setLblInfoDataCertificado(const QString& data)
{
    lblInfoDataCertificado->setText(data);
}

void MolduraEdoc::destacarDataCertificado()
{
    // Starts from the label's own palette so that only the text colour changes.
    QPalette vermelho = lblInfoDataCertificado->palette();
    vermelho.setColor(QPalette::WindowText, QColor(Qt::red));
    lblInfoDataCertificado->setPalette(vermelho);
}

// --- communication-failure panel ------------------------------------------------------------------

void MolduraEdoc::setPainelFalhaComunicacao(bool visivel, const ApresentacaoFalha& apresentacao)
{
    // Font, alignment and text are set before the visibility, so the panel does not appear with
    // the previous message. They are set even when it is being hidden.
    QFont fonte = MemoMensagemFalhaComunicacao->font();
    fonte.setPointSize(apresentacao.tamanhoFonte);
    fonte.setBold(apresentacao.negrito);
    MemoMensagemFalhaComunicacao->setFont(fonte);
    // QPlainTextEdit has no alignment setter of its own; the document's default text option is
    // what aligns its lines.
    QTextOption opcao = MemoMensagemFalhaComunicacao->document()->defaultTextOption();
    opcao.setAlignment(apresentacao.centralizado ? Qt::AlignHCenter : Qt::AlignLeft);
    MemoMensagemFalhaComunicacao->document()->setDefaultTextOption(opcao);
    MemoMensagemFalhaComunicacao->setPlainText(apresentacao.texto);
    pnlStatusComunicacaoManager->setVisible(visivel);
}

// The log and the e-Doc box go together, leaving the line to the failure panel when both are
// hidden.
void MolduraEdoc::setCaixasManagerVisiveis(bool visiveis)
{
    GroupBoxProgresso->setVisible(visiveis);
    GroupBoxEdoc->setVisible(visiveis);
}

void MolduraEdoc::habilitarBotoesAcao(bool habilitar)
{
    habilitarBotoesOperacao(habilitar, true);
}

bool MolduraEdoc::verificarCertificadoVencido(const QString& texto)
{
    // This and the similar methods below lend the frame to a free function of the same name; the
    // leading :: is needed because the member would otherwise hide it.
    return ::verificarCertificadoVencido(texto, *this);
}

void MolduraEdoc::exibirFalhaComunicacao(bool visivel, const QString& texto)
{
    ::exibirFalhaComunicacao(visivel, texto, *this);
}

// --- the fiscal-document server's modes and status texts ------------------------------------------

void MolduraEdoc::retornaModoCTe(QString& result)
{
    result = ::retornaModoCTe(*m_clienteManager, *m_listaModos, *this);
}

void MolduraEdoc::buscarNumeracaoAutomatica(const QString& tipo, QString& valor)
{
    valor = ::buscarNumeracaoAutomatica(*m_clienteManager, tipo);
}

// Reads the server's reply once into a structure, spreads it over the panel and returns the mode's
// text to the caller.
QString MolduraEdoc::validarStatus(const QString& retorno, int saltoCodigo)
{
    const StatusServidor status = lerStatusServidor(retorno, saltoCodigo);
    lblAmbiente->setText(textoDoPainel(status.ambiente));
    // An index outside the list leaves the present choice alone: with the four entries of
    // criaPaineis, 0 to 3 are accepted, and -1 or 4 are ignored.
    if (status.indiceModo >= 0 && status.indiceModo < comboModo->count())
        comboModo->setCurrentIndex(status.indiceModo);
    // Reads the list and not the reply, so the reason box matches the mode really shown even when
    // the index was ignored.
    GroupBoxMotivoContingencia->setVisible(comboModo->currentIndex() != 0);
    lblScan->setText(textoDoPainel(status.situacaoScan));
    lblSefaz->setText(textoDoPainel(status.situacaoSefaz));
    return status.modo;
}

void MolduraEdoc::validarModo(const QString& retorno)
{
    // Only what follows the server's delimiter goes to the log.
    exibirLog(textoAposDelimitador(retorno, m_clienteManager->delimitador()), cor::progresso());
}

void MolduraEdoc::modeloDocumentoCupom(QString& codigo, double id_cupom)
{
    codigo = ::modeloDocumentoCupom(id_cupom, conexaoPontoVenda);
}

// --- service status button --------------------------------------------------------------------

void MolduraEdoc::definirStatusBloqueado(bool bloqueado)
{
    m_statusBloqueado = bloqueado;
    // Two locks hold this button: its own block and the m_bloqueios count. Lifting the block while
    // the count is 1 leaves it disabled.
    btnAtualizaStatus->setEnabled(!bloqueado && m_bloqueios == 0);
}

// Copies the two status labels to the log, so it has to be called after they are filled. The
// waiting time comes from the timer's interval in whole minutes: 300000 ms is told as 5.
void MolduraEdoc::registrarStatusServico()
{
    const QString emOperacao = QStringLiteral("Serviço em operação");
    const QString semResposta = QStringLiteral("Não foi possível verificar o status do serviço");
    // An empty status writes nothing. The colour depends on an exact match, case included:
    // "Serviço em operação" is logged as success, while "Serviço em Operação" gets the colour of
    // plain progress.
    const auto linha = [&](const QString& titulo, const QString& texto) {
        if (texto.isEmpty())
            return;
        const QColor corLinha = texto == emOperacao    ? cor::sucesso()
                                : texto == semResposta ? cor::falha()
                                                       : cor::progresso();
        exibirLog(titulo + QStringLiteral(": ") + texto, corLinha);
    };
    linha(QStringLiteral("Situação SEFAZ"), lblSefaz->text());
    linha(Label22->text(), lblScan->text());
    // With an expired certificate the button waits for a new one, as the log has said.
    if (!m_vencimentoAguardado)
        exibirLog(QStringLiteral("Consulta concluída; \"Atualiza\" volta a ficar disponível em %1 minutos.")
                      .arg(TimerAtualizaStatus->interval() / 60000));
}

void MolduraEdoc::iniciarTimerAtualizaStatus()
{
    // Starting a timer that is already running begins its interval again, so the wait counts from
    // the latest call.
    TimerAtualizaStatus->start();
}

void MolduraEdoc::pararTimerAtualizaStatus()
{
    // The awaited certificate is forgotten too; otherwise the next start of the timer would still
    // test its expiry.
    m_vencimentoAguardado = {};
    TimerAtualizaStatus->stop();
}

// Takes a function and not a date, so that each tick reads the expiry again and a certificate
// installed meanwhile is noticed. It shares the timer with the ordinary wait, and the stored
// function tells the two apart.
void MolduraEdoc::aguardarCertificadoValido(std::function<QDateTime()> vencimento)
{
    m_vencimentoAguardado = std::move(vencimento);
    TimerAtualizaStatus->start();
}

// Ends the wait of the status button. In the ordinary case one tick is enough; with a certificate
// awaited, the timer keeps running until the expiry is no longer in the past.
void MolduraEdoc::TimerAtualizaStatusTimer()
{
    if (m_vencimentoAguardado) {
        try {
            // Uses the server's clock, not this machine's. Server on the 5th and expiry on the
            // 4th: return with the timer still running and try again next tick. Expiry on the 6th:
            // go on and release the button.
            if (BuscaDataHoraServidor() > m_vencimentoAguardado())
                return;
        } catch (const std::exception&) {
            return; // still no readable certificate
        }
        m_vencimentoAguardado = {};
    }
    definirStatusBloqueado(false);
    TimerAtualizaStatus->stop();
}

// --- issue modes ------------------------------------------------------------------------------

void MolduraEdoc::carregarMotivosContingencia(const QString& motivos)
{
    // Clearing first keeps a second load from doubling the entries. Qt selects the first entry
    // added to an empty list, so the index goes back to -1 to make the user choose a reason.
    ComboBoxMotivoContingencia->clear();
    ComboBoxMotivoContingencia->addItems(separarMotivosContingencia(motivos));
    ComboBoxMotivoContingencia->setCurrentIndex(-1);
}

// Holds the messages and the recovery for a mode change, while the change itself comes in as
// functions: trocar makes it, voltar undoes it and emContingencia tells the resulting state.
void MolduraEdoc::trocarModo(const QString& modo, const std::function<bool()>& trocar,
                             const std::function<void()>& voltar, const std::function<bool()>& emContingencia)
{
    try {
        // A refusal by return value becomes an exception, so it takes the same way back as a
        // failure.
        if (!trocar())
            throw platform::Error(QStringLiteral("Modo de emissão desconhecido: %1.").arg(modo));
        // The state is asked for after the change instead of being worked out from the mode's
        // name. Back in Normal, the old reason is dropped so it cannot be carried into a later
        // contingency.
        const bool contingencia = emContingencia();
        if (!contingencia)
            ComboBoxMotivoContingencia->setCurrentIndex(-1);
        GroupBoxMotivoContingencia->setVisible(contingencia);
        if (contingencia)
            ui::information(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
                            QStringLiteral("\rInforme o Motivo da Contingência."));
        else
            ui::information(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"));
    } catch (const std::exception& e) {
        // A failure while going back is swallowed so that the user is told the first error, the
        // one that explains what went wrong.
        try {
            voltar();
        } catch (const std::exception&) {
            // The group below shows the mode the component was left in.
        }
        GroupBoxMotivoContingencia->setVisible(emContingencia());
        const QString mensagem = platform::messageOf(e);
        exibirLog(mensagem, cor::falha());
        ui::error(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                  mensagem);
    }
}

void MolduraEdoc::setarFormaEmissaoNFe(int id_nota, int forma_emissao)
{
    ::setarFormaEmissaoNFe(id_nota, forma_emissao, motivoContingencia());
}

// Changing how the delegate draws does not repaint a list by itself, hence the update. The tag
// takes the current row, the one comboModoChange goes back to when a choice is refused.
void MolduraEdoc::aplicarPermissaoFSDA(bool permite)
{
    vPermiteContigenciaFSDA = permite;
    m_delegateModo->setDesenhoProprio(!permite);
    comboModo->view()->viewport()->update();
    m_listaModos->setTag(comboModo->currentIndex());
}

void MolduraEdoc::comboModoChange()
{
    if (vPermiteContigenciaFSDA)
        return;
    ComboModoQt& lista = *m_listaModos;
    const int escolhida = lista.currentIndex();
    // The tag keeps the last accepted row. With the tag at 0, choosing a row whose data is 1 jumps
    // back to 0; choosing row 3 without that mark is accepted and the tag becomes 3.
    if (escolhida >= 0 && lista.itemData(escolhida) == 1)
        lista.setCurrentIndex(lista.tag());
    else
        lista.setTag(escolhida);
}

// Runs when the list closes, and catches an FS-DA entry still selected while it is not permitted:
// the list returns to row 0, Normal, and the abort keeps the confirmation question from being
// asked.
void MolduraEdoc::comboModoCloseUp()
{
    if (!vPermiteContigenciaFSDA && entradaFSDA(comboModo->currentIndex(), comboModo->currentText())) {
        comboModo->setCurrentIndex(0);
        m_listaModos->setTag(0);
        ui::warning(QStringLiteral("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."));
        throw platform::Abort();
    }
    // The mode changes only on Yes; any other answer does nothing here.
    if (ui::confirmation(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?")) == ui::Button::Yes)
        alterarModoEmissaoFacade();
}

// Accepts any combo box, not just the frame's own, and ignores null. The wrapper exists only for
// this call.
void MolduraEdoc::desabilitarItemModo(QComboBox* combo, int indice, bool desabilitar)
{
    if (!combo)
        return;
    ComboModoQt lista(*combo);
    ::desabilitarItemModo(&lista, indice, desabilitar, vPermiteContigenciaFSDA);
}

// --- EPEC watch -------------------------------------------------------------------------------

void MolduraEdoc::HabilitarControleContingenciaEPEC(bool Habilitar)
{
    if (!abrirParametrosSeFechado()) {
        TimerStandBy->stop();
        return;
    }
    if (Q_Parametros->fieldByName(QStringLiteral("ativa_controle_epec")).asInteger() != 1) {
        TimerStandBy->stop();
        return;
    }
    const qint64 intervalo = Q_Parametros->fieldByName(QStringLiteral("controle_epec_intervalo")).asInteger();
    if (intervalo == 0) {
        TimerStandBy->stop();
        ui::warning(QStringLiteral("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da "
                                   "NFe. Por favor Verique!"));
        throw platform::Abort();
    }
    // The interval is configured in minutes: 10 with a factor of 60000 gives 600000 ms. It is set
    // even when the watch is being turned off.
    TimerStandBy->setInterval(int(intervalo * m_msPorMinuto));
    if (Habilitar)
        TimerStandBy->start();
    else
        TimerStandBy->stop();
}

void MolduraEdoc::TimerStandByTimer()
{
    // The issue mode is read again at each tick, since it may have changed since the last one.
    TFormaEmissao forma;
    obterFormaEmissao(forma);
    TrataIndicadoresContingencia(forma);
}

void MolduraEdoc::TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao)
{
    if (!abrirParametrosSeFechado())
        return;
    // Outside mode code 1, or with the control off, the method leaves before counting, and the
    // alert stays as it was.
    if (Forma_Emissao.codigo != 1 || Q_Parametros->fieldByName(QStringLiteral("ativa_controle_epec")).asInteger() != 1)
        return;
    const int pendentes =
        contarNFeEpecNaoAutorizadas(Q_Parametros->fieldByName(QStringLiteral("codigo_empresa")).asFloat());
    // With 3 pending the text reads "Documentos em Contingência não Autorizados: 3 (Transmitir)".
    // The panel is shown and enabled only for a count above 0.
    QString texto = kTextoPendentes;
    lblTextoDocumentosPendentes->setText(texto.replace(QStringLiteral("%s"), QString::number(pendentes)));
    pnlAlerta->setVisible(pendentes > 0);
    pnlAlerta->setEnabled(pendentes > 0);
}

void MolduraEdoc::btnContingenciaClick()
{
    TFormaEmissao forma;
    obterFormaEmissao(forma);
    // The mode is asked for at the click, not taken from the list on screen, and compared in
    // capitals so that "Normal" matches.
    if (forma.descricao.toUpper() != QLatin1String("NORMAL")) {
        ui::warning(QStringLiteral("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por "
                                   "Favor Verifique"));
        throw platform::Abort();
    }
    // The list is opened by a function supplied from outside the frame; calling an empty
    // std::function would throw, so its absence is told to the user.
    if (!servicos.abrirContingenciaEPEC) {
        ui::information(QStringLiteral("A lista \"Documentos em Contingência EPEC não Autorizados\" ainda não está "
                                       "disponível nesta instalação."));
        return;
    }
    servicos.abrirContingenciaEPEC(*this);
}

// --- printer choice ---------------------------------------------------------------------------

void MolduraEdoc::selecionarImpressoraConfigurada()
{
    // Names must match exactly. With no match the list stays with nothing selected; if a name
    // occurs twice, the last one is selected because the loop runs to the end.
    cmbImpressoras->setCurrentIndex(-1);
    for (int i = 0; i < cmbImpressoras->count(); ++i)
        if (cmbImpressoras->itemText(i) == FNomeImpressora)
            cmbImpressoras->setCurrentIndex(i);
}

void MolduraEdoc::gravarImpressoraEdoc()
{
    // The member is updated along with the user's file, so selecionarImpressoraConfigurada finds
    // the new choice without reading the file again.
    FNomeImpressora = cmbImpressoras->currentText();
    desktop::IniFile(frame::userConfigFile(QStringLiteral("eDOC.ini"))).writeString(QStringLiteral("NFe"), QStringLiteral("Printer"), FNomeImpressora);
}

void MolduraEdoc::cmbImpressorasCloseUp()
{
    gravarImpressoraEdoc();
}

// --- cancellation dialog ----------------------------------------------------------------------

void MolduraEdoc::InformacoesDoCancelamento(QObject* sender)
{
    // Copies the dialog's answers into dadosCancelamento while the dialog still exists, because
    // solicitarCancelamento destroys it on leaving. A sender of another type changes nothing.
    const auto* dialogo = qobject_cast<TF_eDocNFeCancelamento*>(sender);
    if (!dialogo)
        return;
    dadosCancelamento.justificativa = dialogo->MemoJustificativaCancelamento->toPlainText();
    dadosCancelamento.reimprime = dialogo->vReimprime;
    dadosCancelamento.cancelar = dialogo->vCancelar;
    dadosCancelamento.motivo = dialogo->vMotivoCancelamento;
    dadosCancelamento.recepcaoFisica = dialogo->vRecepcaoFisica;
    dadosCancelamento.pedidoDestino = dialogo->vPedidoDestino;
    dadosCancelamento.variosDocumentosComLeitor = dialogo->vVariosDocumentosComLeitor;
}

TDadosCancelamento MolduraEdoc::solicitarCancelamento(db::Query* selecaoNFe, double codigoEmpresa)
{
    // Any negative value means that the dialog keeps its own print setting.
    return solicitarCancelamento(selecaoNFe, codigoEmpresa, -1);
}

TDadosCancelamento MolduraEdoc::solicitarCancelamento(db::Query* selecaoNFe, double codigoEmpresa, int imprime)
{
    // Closed and opened again because the company may differ from the one the query was last
    // opened for.
    Q_ParametrosVendas->close();
    Q_ParametrosVendas->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    Q_ParametrosVendas->open();
    // Old answers are wiped before the dialog opens. If it closes without calling back, the caller
    // gets default data and not the previous cancellation.
    dadosCancelamento = TDadosCancelamento();
    // A window of its own, released once answered, also after a failure.
    const std::unique_ptr<TF_eDocNFeCancelamento> dialogo(TF_eDocNFeCancelamento::create(
        nullptr, selecaoNFe, Q_ParametrosVendas, abaVisivel(TipoPagina::Romaneio),
        [this](QObject* sender) { InformacoesDoCancelamento(sender); }));
    if (imprime >= 0)
        dialogo->imprime = imprime;
    dialogo->MemoJustificativaCancelamento->clear();
    // Blocks until the window closes. The outcome is not taken from its return value but from the
    // data the callback stored.
    ui::showModal(*dialogo);
    return dadosCancelamento;
}

// Adds one button to the CTe tab and one to the Viagem tab, both running the given action on their
// own page. Each call adds two more, so it should run once, after criaControles.
void MolduraEdoc::criarBotoesAverbarSeguro(const std::function<void(PaginaCTeComum&)>& averbar)
{
    for (const auto& [tipo, aba, nome] : {std::tuple{TipoPagina::CTe, TabSheetCTe, "btnAverbarSeguroManual"},
                                          std::tuple{TipoPagina::Viagem, TabSheetViagem, "btnAverbarSeguro"}}) {
        auto* botao = new QPushButton(QStringLiteral("Averbar Seguro"), aba);
        botao->setObjectName(QLatin1String(nome));
        botao->setAutoDefault(false);
        // The cast relies on the vertical layout novaAba gives each tab; the button goes below
        // whatever the tab already holds.
        static_cast<QVBoxLayout*>(aba->layout())->addWidget(botao, 0, Qt::AlignLeft);
        // A plain copy, because before C++20 a lambda cannot capture a structured binding.
        const TipoPagina paginaDoBotao = tipo;
        ui::connectGuarded(botao, &QPushButton::clicked, this, [this, averbar, paginaDoBotao] {
            // The page is looked up at the click, not when the button is made. The static_cast has
            // no check at run time, so both page types listed above must derive from
            // PaginaCTeComum.
            averbar(static_cast<PaginaCTeComum&>(pagina(paginaDoBotao)));
        });
    }
}

} // namespace edoc
