/*
 * Builds the window through which the user runs the operations of a MonitoramentoViagens object,
 * which does the actual work. The window shows the current romaneio, a row of buttons and a log. A
 * button's click handler goes through operar, which keeps the whole row disabled while the object
 * works and afterwards copies the object's request text into a hidden field. exibirLog writes to
 * the log and processes pending events, and it is this that makes the disabling necessary.
 */
#include "integrations/U_IntegracaoMonitoramentoViagens.h"

#include "integrations/monitoramento_viagens.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/progress_log.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// A QPointer, so it reads null once the form has been deleted.
QPointer<TF_IntegracaoMonitoramentoViagens> F_IntegracaoMonitoramentoViagens;

namespace {

// The object name is the handle by which code without access to the member can find the button.
QPushButton* botao(QWidget* dono, QLayout* layout, const char* nome, const QString& titulo, bool visivel)
{
    // The parent is given at once: setVisible(true) on a button without one would open it as a
    // window of its own.
    auto* b = new QPushButton(titulo, dono);
    b->setObjectName(QLatin1String(nome));
    b->setVisible(visivel);
    layout->addWidget(b);
    return b;
}

} // namespace

// The monitoring object is created before the body runs, so its Caption can serve as the title,
// but none of the labels, buttons or log fields exist yet while its own constructor runs.
TF_IntegracaoMonitoramentoViagens::TF_IntegracaoMonitoramentoViagens(QWidget* parent)
    : TF_Single_Form5(parent), m_monitoramento(new integracoes::MonitoramentoViagens(this, this))
{
    setObjectName(QStringLiteral("F_IntegracaoMonitoramentoViagens"));
    setWindowTitle(m_monitoramento->Caption);
    auto* layout = new QVBoxLayout(clientArea());

    auto* romaneio = new QFormLayout();
    lblRomaneio = new QLabel(clientArea());
    lblRomaneio->setObjectName(QStringLiteral("lblRomaneio"));
    lblPlaca = new QLabel(clientArea());
    lblPlaca->setObjectName(QStringLiteral("lblPlaca"));
    auto* transportador = new QHBoxLayout();
    lblCodigoTransportador = new QLabel(clientArea());
    lblCodigoTransportador->setObjectName(QStringLiteral("lblCodigoTransportador"));
    lblNomeTransportador = new QLabel(clientArea());
    lblNomeTransportador->setObjectName(QStringLiteral("lblNomeTransportador"));
    transportador->addWidget(lblCodigoTransportador);
    // The stretch of 1 gives the name all the width the code leaves.
    transportador->addWidget(lblNomeTransportador, 1);
    romaneio->addRow(QStringLiteral("Romaneio:"), lblRomaneio);
    romaneio->addRow(QStringLiteral("Placa:"), lblPlaca);
    romaneio->addRow(QStringLiteral("Transportador:"), transportador);
    layout->addLayout(romaneio);

    gbOperacoes = new QGroupBox(QStringLiteral("Operações"), clientArea());
    // This object name lacks the prefix of the member; a search by name must ask for "Operacoes".
    gbOperacoes->setObjectName(QStringLiteral("Operacoes"));
    auto* operacoes = new QHBoxLayout(gbOperacoes);
    btn_Envia = botao(gbOperacoes, operacoes, "btn_Envia", QStringLiteral("Envia"), true);
    btnCorrige = botao(gbOperacoes, operacoes, "btnCorrige", QStringLiteral("Resolve"), true);
    btnCancela = botao(gbOperacoes, operacoes, "btnCancela", QStringLiteral("Cancela"), true);
    // The host may show these; nothing in the module does.
    btnEnviaCarga = botao(gbOperacoes, operacoes, "btnEnviaCarga", QStringLiteral("Envia Carga"), false);
    btnProcessaRetorno = botao(gbOperacoes, operacoes, "btnProcessaRetorno", QStringLiteral("Processa Retorno"), false);
    btnCancelaRota = botao(gbOperacoes, operacoes, "btnCancelaRota", QStringLiteral("Cancelar Rotas"), false);
    btnEnviaPedidos = botao(gbOperacoes, operacoes, "btnEnviaPedidos", QStringLiteral("Envia Pedidos"), false);
    btnApisulEnvia = botao(gbOperacoes, operacoes, "btnApisulEnvia", QStringLiteral("Envia Apisul"), false);
    btnApisulCancela = botao(gbOperacoes, operacoes, "btnApisulCancela", QStringLiteral("Cancela Apisul"), false);
    btnApisulBusca = botao(gbOperacoes, operacoes, "btnApisulBusca", QStringLiteral("Busca Apisul"), false);
    // Takes the spare width, so the buttons stay together on the left whether or not the hidden
    // ones are shown.
    operacoes->addStretch(1);
    layout->addWidget(gbOperacoes);

    gbProgresso = new QGroupBox(QStringLiteral(" Progresso "), clientArea());
    gbProgresso->setObjectName(QStringLiteral("gbProgresso"));
    auto* progresso = new QVBoxLayout(gbProgresso);
    memoRetorno = new QTextEdit(gbProgresso);
    memoRetorno->setObjectName(QStringLiteral("memoRetorno"));
    memoRetorno->setReadOnly(true);
    progresso->addWidget(memoRetorno);
    mmRequest = new QPlainTextEdit(gbProgresso);
    mmRequest->setObjectName(QStringLiteral("mmRequest"));
    // Hidden, yet operar fills it after each operation that completes.
    mmRequest->setVisible(false);
    progresso->addWidget(mmRequest);
    layout->addWidget(gbProgresso, 1);

    using Form = TF_IntegracaoMonitoramentoViagens;
    // All ten buttons are connected here, the hidden ones too, so making one visible is enough to
    // put it to use.
    ui::connectGuarded(btn_Envia, &QPushButton::clicked, this, &Form::btn_EnviaClick);
    ui::connectGuarded(btnCorrige, &QPushButton::clicked, this, &Form::btnCorrigeClick);
    ui::connectGuarded(btnCancela, &QPushButton::clicked, this, &Form::btnCancelaClick);
    ui::connectGuarded(btnEnviaCarga, &QPushButton::clicked, this, &Form::btnEnviaCargaClick);
    ui::connectGuarded(btnProcessaRetorno, &QPushButton::clicked, this, &Form::btnProcessaRetornoClick);
    ui::connectGuarded(btnCancelaRota, &QPushButton::clicked, this, &Form::btnCancelaRotaClick);
    ui::connectGuarded(btnEnviaPedidos, &QPushButton::clicked, this, &Form::btnEnviaPedidosClick);
    ui::connectGuarded(btnApisulEnvia, &QPushButton::clicked, this, &Form::btnApisulEnviaClick);
    ui::connectGuarded(btnApisulCancela, &QPushButton::clicked, this, &Form::btnApisulCancelaClick);
    ui::connectGuarded(btnApisulBusca, &QPushButton::clicked, this, &Form::btnApisulBuscaClick);
    resize(760, 480);
    // Comes last, when every widget and connection made above exists.
    FormCreate();
}

TF_IntegracaoMonitoramentoViagens::~TF_IntegracaoMonitoramentoViagens() = default;

// The order matters: the monitoring object's own FormShow runs before its Caption and its query
// are read, so the title, first set in the constructor, and the labels show the state it leaves
// behind.
void TF_IntegracaoMonitoramentoViagens::FormShow()
{
    TF_Single_Form5::FormShow();
    m_monitoramento->FormShow();
    setWindowTitle(m_monitoramento->Caption);
    mostrarRomaneio();
}

// Shows the four routing buttons, for good as far as this class goes: nothing here hides them
// again. The three Apisul buttons are not touched.
void TF_IntegracaoMonitoramentoViagens::exibirOperacoesRoteirizacao()
{
    for (QPushButton* b : {btnEnviaCarga, btnEnviaPedidos, btnProcessaRetorno, btnCancelaRota})
        b->setVisible(true);
}

// Copies the query's current row into the labels. They do not follow the query, so this must be
// called again after the row changes.
void TF_IntegracaoMonitoramentoViagens::mostrarRomaneio()
{
    db::Query* romaneio = m_monitoramento->Q_Romaneio;
    const auto texto = [romaneio](const char* coluna) {
        // Tests for an open query before asking whether it is empty; with no row, every label is
        // blanked instead of a field being read.
        return romaneio->active() && !romaneio->isEmpty() ? romaneio->fieldByName(QLatin1String(coluna)).asString() : QString();
    };
    lblRomaneio->setText(texto("SEQUENCIAL_ROMANEIO"));
    lblPlaca->setText(texto("PLACA_VEICULO"));
    // Pathfind shows the driver's employee code, the others his entity.
    lblCodigoTransportador->setText(m_monitoramento->layoutIntegracao() == QLatin1String("P") ? texto("CODIGO_MOTORISTA")
                                                                                               : texto("ID_ENTIDADE_MOTORISTA"));
    lblNomeTransportador->setText(texto("NOME"));
}

// Runs one operation on behalf of a button. An exception from trabalho passes on to the caller;
// the buttons are enabled again, but mmRequest keeps the text of the previous operation.
void TF_IntegracaoMonitoramentoViagens::operar(const std::function<void()>& trabalho)
{
    // exibirLog processes events, so without this a click made during an operation could start a
    // second one inside the first.
    gbOperacoes->setEnabled(false);
    // The destructor enables the group on every way out of operar, an exception included; a plain
    // call after trabalho would be skipped and leave the buttons dead.
    struct Reabilita
    {
        QGroupBox* grupo;
        ~Reabilita() { grupo->setEnabled(true); }
    } reabilita{gbOperacoes};
    trabalho();
    mmRequest->setPlainText(m_monitoramento->mmRequest);
}

void TF_IntegracaoMonitoramentoViagens::btn_EnviaClick()
{
    operar([this] { m_monitoramento->executarAcao(integracoes::Acao::Envia); });
}

// The button is captioned "Resolve", and the action bears that name too, unlike the member and
// this method.
void TF_IntegracaoMonitoramentoViagens::btnCorrigeClick()
{
    operar([this] { m_monitoramento->executarAcao(integracoes::Acao::Resolve); });
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaClick()
{
    // Asked before operar, so any answer but Yes leaves the buttons and the request text
    // untouched.
    if (ui::confirmation(QStringLiteral("Atenção! Confirma o cancelamento?!")) != ui::Button::Yes)
        return;
    operar([this] { m_monitoramento->executarAcao(integracoes::Acao::Cancela); });
}

// This handler and the next three serve the buttons that exibirOperacoesRoteirizacao reveals; like
// the three visible ones, they differ only in the action passed to executarAcao.
void TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick()
{
    operar([this] { m_monitoramento->executarAcao(integracoes::Acao::EnviaCarga); });
}

void TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick()
{
    operar([this] { m_monitoramento->executarAcao(integracoes::Acao::ProcessaRetorno); });
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaRotaClick()
{
    operar([this] { m_monitoramento->executarAcao(integracoes::Acao::CancelaRota); });
}

void TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick()
{
    operar([this] { m_monitoramento->executarAcao(integracoes::Acao::EnviaPedido); });
}

// The Apisul handlers call a method of the monitoring object for each operation instead of passing
// an action to executarAcao, but still go through operar for the same protection.
void TF_IntegracaoMonitoramentoViagens::btnApisulEnviaClick()
{
    operar([this] { m_monitoramento->btnApisulEnviaClick(); });
}

void TF_IntegracaoMonitoramentoViagens::btnApisulBuscaClick()
{
    operar([this] { m_monitoramento->btnApisulBuscaClick(); });
}

void TF_IntegracaoMonitoramentoViagens::btnApisulCancelaClick()
{
    operar([this] { m_monitoramento->btnApisulCancelaClick(); });
}

void TF_IntegracaoMonitoramentoViagens::exibirLog(const QString& texto, const QColor& cor)
{
    ui::appendLogLine(*memoRetorno, texto, cor);
    // Paints the new line at once, since an operation running on the interface thread would
    // otherwise hold the painting back until it ended.
    memoRetorno->repaint();
    // Keeps the window responsive between log lines, but lets other handlers run inside this call.
    // Under operar the buttons are disabled; a caller outside it has them live and must expect a
    // click to be handled before this returns.
    QCoreApplication::processEvents();
}
