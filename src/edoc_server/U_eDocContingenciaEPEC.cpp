/*
 * Shows a company's pending EPEC notes in a grid, lets the user tick them and runs the opening
 * manager's own NF-e resolve over the ticked ones. Ticks live only in the cached rows of Q_Nota; a
 * run copies the ticked ids into numbered key lists, opens a separate selection query and hands
 * that to the manager. The manager writes to its own log, whose text is copied into this window
 * when the resolve returns. The counters follow Q_Nota, being refreshed each time it opens and
 * once more at the end of a run.
 */
#include "edoc_server/U_eDocContingenciaEPEC.h"

#include "edoc_companions/horarios_grade.h"
#include "edoc_core/nfe/contingencia_epec.h"
#include "edoc_core/cores_log.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"
#include "platform/ui/progress_log.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSel = QStringLiteral("SEL");
const QString kId = QStringLiteral("ID_NOTA_FISCAL");

} // namespace

TF_eDocContingenciaEPEC::TF_eDocContingenciaEPEC(IGerenciadorEPEC& gerenciador, QWidget* parent)
    : TF_Single_Form5(parent), Q_Nota(new db::Query(this)), DS_Nota(new ui::DataSource(this)),
      m_gerenciador(gerenciador)
{
    setObjectName(QStringLiteral("F_eDocContingenciaEPEC"));
    setWindowTitle(QStringLiteral("Documentos em Contingência EPEC não Autorizados"));
    // Pictures as every other tool bar of the module has them.
    B_Grava = addToolButton(QStringLiteral("B_Grava"), QStringLiteral("&Transmitir"), QStringLiteral("Transmitir NFe"),
                            style()->standardIcon(QStyle::SP_ArrowUp));
    b_Resolver = addToolButton(QStringLiteral("b_Resolver"), QStringLiteral("&Resolver"), QStringLiteral("Resolver NFe"),
                               style()->standardIcon(QStyle::SP_DialogApplyButton));
    b_localiza = addToolButton(QStringLiteral("b_localiza"), QStringLiteral("&Localiza"), QStringLiteral("Localizar NFe"),
                               style()->standardIcon(QStyle::SP_BrowserReload));
    ui::connectGuarded(B_Grava, &QToolButton::clicked, this, &TF_eDocContingenciaEPEC::B_GravaClick);
    ui::connectGuarded(b_Resolver, &QToolButton::clicked, this, &TF_eDocContingenciaEPEC::b_ResolverClick);
    ui::connectGuarded(b_localiza, &QToolButton::clicked, this, &TF_eDocContingenciaEPEC::b_localizaClick);

    auto* layout = new QVBoxLayout(clientArea());
    auto* contadores = new QHBoxLayout;
    // Adds a caption and its number to the row and returns only the number's label, since the
    // caption never changes afterwards.
    const auto contador = [this, contadores](const char* nome, const QString& rotulo) {
        contadores->addWidget(new QLabel(rotulo, clientArea()));
        auto* valor = new QLabel(QStringLiteral("0"), clientArea());
        valor->setObjectName(QLatin1String(nome));
        contadores->addWidget(valor);
        contadores->addSpacing(24);
        return valor;
    };
    lblTransmQTD = contador("lblTransmQTD", QStringLiteral("Documentos Enviados:"));
    lblAutorizadosQTD = contador("lblAutorizadosQTD", QStringLiteral("Autorizados:"));
    lblErrosQTD = contador("lblErrosQTD", QStringLiteral("Com Erro:"));
    contadores->addStretch();
    layout->addLayout(contadores);

    Q_Nota->setObjectName(QStringLiteral("Q_Nota"));
    Q_Nota->setCachedUpdates(true); // the ticks stay in memory
    Q_Nota->setSqlText(sqlNotasEPEC());
    // Hooking the counters to the open itself means that b_localizaClick, and anything else that
    // reopens the query, needs no separate refresh.
    Q_Nota->afterOpen = [this](db::DataSet&) { atualizarContadores(); };
    DS_Nota->setDataSet(Q_Nota);
    cxGridNFe = new ui::DBGrid(clientArea());
    cxGridNFe->setObjectName(QStringLiteral("cxGridNFe"));
    cxGridNFe->setDataSource(DS_Nota);
    using Coluna = ui::DataSetModel::ColumnDef;
    const auto coluna = ui::DataSetModel::columnsOf(QStringLiteral("cxGridNFeTB"));
    Coluna sel = coluna("SEL", QString(QChar(0x2713)));
    // Marks the column as a tick box; its value is the integer 1 that processarNotasEPEC looks
    // for.
    sel.tick = true;
    cxGridNFe->setColumns({sel, coluna("MODELO", QStringLiteral("Mod.")), coluna("ESPECIE", QStringLiteral("Esp.")),
                           coluna("SERIE", QStringLiteral("Serie ")), coluna("NUMERO_DOCUMENTO", QStringLiteral("Documento")),
                           coluna("ID_NOTA_FISCAL", QStringLiteral("Chave")), coluna("MODO", QStringLiteral("Modo ")),
                           coluna("SITUACAO_NOTA", QStringLiteral("Situação")),
                           coluna("CODIGO_ENTIDADE_DEST", QStringLiteral("Destinatário")),
                           coluna("NOME_DEST", QStringLiteral("Razão Social")), coluna("DATA_EMISSAO", QStringLiteral("Emissão")),
                           coluna("DATA_SAIDA_ENTRADA", QStringLiteral("Saída/Entrada")),
                           coluna("VALOR_TOTAL", QStringLiteral("Valor Total")), coluna("CATEGORIA", QStringLiteral("Categoria ")),
                           coluna("CRIACAO", QStringLiteral("Usuário Criação")),
                           coluna("CHAVE_ACESSO", QStringLiteral("Chave de Acesso"))});
    // The issue and the exit are readings of the database's clock; shown on the emitter state's.
    edoc::horariosDaGradeNoEstado(*cxGridNFe, {QStringLiteral("DATA_EMISSAO"), QStringLiteral("DATA_SAIDA_ENTRADA")});
    layout->addWidget(cxGridNFe, 2);

    auto* progresso = new QGroupBox(QStringLiteral("Progresso"), clientArea());
    auto* progressoLayout = new QVBoxLayout(progresso);
    RichProgresso = new QTextEdit(progresso);
    RichProgresso->setObjectName(QStringLiteral("RichProgresso"));
    RichProgresso->setReadOnly(true);
    progressoLayout->addWidget(RichProgresso);
    layout->addWidget(progresso, 1);

    auto* marcas = new QHBoxLayout;
    // The mode is captured by value because the lambda outlives this constructor's locals; the
    // three buttons differ only in that number.
    const auto botao = [this, marcas](const char* nome, const QString& texto, int modo) {
        auto* b = new QPushButton(texto, clientArea());
        b->setObjectName(QLatin1String(nome));
        marcas->addWidget(b);
        ui::connectGuarded(b, &QPushButton::clicked, this, [this, modo] { marcarNotasEPEC(modo); });
        return b;
    };
    b_SelecionarTodos = botao("b_SelecionarTodos", QStringLiteral("Selecionar Todos"), 1);
    b_DesmarcarTodos = botao("b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"), 0);
    b_InverterSelecao = botao("b_InverterSelecao", QStringLiteral("Inverter Seleção"), 2);
    marcas->addStretch();
    layout->addLayout(marcas);
    resize(1000, 620);
    FormCreate();
    // Key list 2 is emptied once per window, here and not in processarNotasEPEC, so the notes of
    // successive runs add up in it.
    LimpaClausulaIn(2);
}

TF_eDocContingenciaEPEC::~TF_eDocContingenciaEPEC() = default;

void TF_eDocContingenciaEPEC::FormShow()
{
    // The base form's work comes first, then the search, so each showing starts from freshly read
    // notes.
    TF_Single_Form5::FormShow();
    b_localizaClick();
}

void TF_eDocContingenciaEPEC::b_localizaClick()
{
    // The query is closed before its parameter changes and then reads the rows anew. This form
    // writes the ticks nowhere else, so a new search starts without them.
    Q_Nota->close();
    Q_Nota->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(m_gerenciador.codigoEmpresaEPEC());
    Q_Nota->open();
}

void TF_eDocContingenciaEPEC::atualizarContadores()
{
    // The totals are columns of the query itself, read from its current row. An empty list has no
    // row to read, so it counts as 0.
    const auto valor = [this](const char* campo) {
        return Q_Nota->isEmpty() ? qint64(0) : Q_Nota->fieldByName(QLatin1String(campo)).asInteger();
    };
    const qint64 total = valor("QTD_TOTAL");
    // The sent count is capped at the total listed: with 5 handed over and 3 listed the label
    // reads "3 / 3", and before the first run it reads "0 / 3".
    lblTransmQTD->setText(QStringLiteral("%1 / %2").arg(qMin<qint64>(qtdEnvio, total)).arg(total));
    lblAutorizadosQTD->setText(QString::number(valor("QTD_AUTORIZADOS")));
    lblErrosQTD->setText(QString::number(valor("QTD_ERROS")));
}

void TF_eDocContingenciaEPEC::marcarNotasEPEC(int modo)
{
    if (!Q_Nota->active())
        b_localizaClick();
    db::Field& sel = Q_Nota->fieldByName(kSel);
    for (Q_Nota->first(); !Q_Nota->eof(); Q_Nota->next()) {
        // Modes 0 and 1 are themselves the value to store. Mode 2 turns 1 into 0 and anything else
        // into 1.
        const int novo = modo == 2 ? (sel.asInteger() == 1 ? 0 : 1) : modo;
        // Rows that already hold the value are not edited again. A null tick is written even when
        // the new value is 0, so after this loop each row holds an explicit 0 or 1.
        if (sel.asInteger() == novo && !sel.isNull())
            continue;
        Q_Nota->edit();
        sel.setAsInteger(novo);
        Q_Nota->post();
    }
    // The loop moved the grid's own cursor to the end, so it is put back on the first row, not on
    // the one the user had current.
    Q_Nota->first();
}

void TF_eDocContingenciaEPEC::habilitarControlesEPEC(bool habilitar)
{
    // Only the two buttons that start a run are switched; the search and tick buttons are left as
    // they are.
    B_Grava->setEnabled(habilitar);
    b_Resolver->setEnabled(habilitar);
}

void TF_eDocContingenciaEPEC::exibirLogEPEC(const QString& texto, const QColor& cor)
{
    ui::appendLogLine(*RichProgresso, texto, cor);
    // The run occupies the interface thread, so without this the line would not be painted until
    // the end. It also delivers waiting clicks, which is why the run buttons are disabled before
    // the first line is logged.
    QCoreApplication::processEvents();
}

void TF_eDocContingenciaEPEC::copiarLogGerenciador()
{
    RichProgresso->clear();
    // Replaces the whole text instead of adding to it, so lines logged here earlier, such as the
    // request to wait, disappear.
    RichProgresso->setPlainText(m_gerenciador.textoLogGerenciador());
    if (RichProgresso->isVisible())
        RichProgresso->setFocus();
}

void TF_eDocContingenciaEPEC::processarNotasEPEC(bool regerar)
{
    habilitarControlesEPEC(false);
    vEnviandoSefaz = true;
    // Runs on every way out, exceptions included; otherwise a failed regeneration or resolve would
    // leave the buttons disabled and vEnviandoSefaz set.
    const auto fim = qScopeGuard([this] {
        habilitarControlesEPEC(true);
        vEnviandoSefaz = false;
        if (RichProgresso->isVisible())
            RichProgresso->setFocus();
    });
    if (!Q_Nota->active())
        b_localizaClick();
    // Settles a tick still being edited in the grid, so that the loop below reads it.
    Q_Nota->checkBrowseMode();
    // Key list 1 must hold this run's notes only, so it is emptied before being refilled. List 2
    // is left out here on purpose of keeping earlier runs' notes.
    LimpaClausulaIn(1);
    LimpaClausulaIn(10);
    // Only the ticked notes are handed over (and, with "&Resolver", regenerated first).
    const int colunaId = Q_Nota->fieldByName(kId).index();
    const int colunaSel = Q_Nota->fieldByName(kSel).index();
    // Rows are read by position, so the grid's cursor does not move and the column indexes need
    // looking up only once.
    for (int linha = 0; linha < Q_Nota->recordCount(); ++linha) {
        if (Q_Nota->rowValueAt(linha, colunaSel).toInt() != 1)
            continue;
        const int id = Q_Nota->rowValueAt(linha, colunaId).toInt();
        // Regeneration happens inside the loop, before anything is handed over: if it raises for
        // one note, the resolve does not run for any of them.
        if (regerar)
            regerarNFe(id);
        InsereClausulaIn(1, id);
        InsereClausulaIn(2, id);
    }
    qtdEnvio = 0;
    RichProgresso->clear();
    exibirLogEPEC(QStringLiteral("Aguarde o processamento em vermelho"), edoc::cor::falha());
    db::Query selecao;
    selecao.setSqlText(sqlSelecaoEPEC());
    selecao.open();
    // Counts the rows the selection query returned, not the ticks, so the label shows what was
    // really handed to the manager.
    qtdEnvio = selecao.recordCount();
    selecao.first();
    // Only Abort is absorbed. Another exception leaves the method through the guard above, without
    // the log copy or the closing line.
    try {
        m_gerenciador.resolverNFeFacade(selecao);
    } catch (const platform::Abort&) {
        // The resolve's own refusal was shown; the run ends with the manager's log.
    }
    // The copy comes before the closing line because it overwrites the text; the other way round
    // the closing line would be lost.
    copiarLogGerenciador();
    exibirLogEPEC(QStringLiteral("Processo Concluído"));
    atualizarContadores();
}

void abrirContingenciaEPEC(QWidget& dono)
{
    // The cast gives null when the window does not implement the interface, which is the case
    // answered with the message.
    auto* gerenciador = dynamic_cast<IGerenciadorEPEC*>(&dono);
    if (!gerenciador) {
        ui::information(QStringLiteral("A resolução das NF-e em contingência EPEC ainda não está disponível neste "
                                       "gerenciador."));
        return;
    }
    // The list is a local object and showModal holds this function until it closes, so the manager
    // reference it keeps stays valid throughout.
    TF_eDocContingenciaEPEC lista(*gerenciador, &dono);
    ui::showModal(lista);
}
