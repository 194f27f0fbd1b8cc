/*
 * Turns the ticks of a CT-e list into a working selection and runs the operations of the page's
 * buttons over it. Ticks live in the cache of `Q_Lista`; `selecionarCTe` copies those the grid
 * shows into key list 1 and reopens `Q_CTeSelecionado` from it. Sending, resolving and cancelling
 * go through `executarNaSelecao`, which afterwards reopens the list and restores the ticks from
 * that selection. Each change of ticks ends in `SelPropertiesEditValueChanged`, which rebuilds the
 * selection and sets the buttons by its last document.
 */
#include "edoc_frame/pagina_cte_comum.h"

#include "edoc_companions/horarios_grade.h"
#include "edoc_frame/pagina_cte_sql.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/modos_emissao.h"
#include "edoc_core/rotinas_documentos.h"
#include "edoc_frame/manifesto_ativo.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/message_dialogs.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QSet>
#include <QVBoxLayout>

namespace edoc {

namespace {

const QString kIdCTe = QStringLiteral("ID_CTE");
const QString kSelCTe = QStringLiteral("SEL");

} // namespace

PaginaCTeComum::PaginaCTeComum(IMolduraManager& moldura, TipoPagina tipo, IOperacoesCTe& operacoes, QWidget* aba,
                               const QString& nomeLista, const QString& nomeGrade)
    : PaginaEdoc(moldura, tipo, aba), Q_Lista(new db::Query(this)), DS_Lista(new ui::DataSource(this)),
      Q_CTeSelecionado(new db::Query(this)), m_operacoes(operacoes)
{
    Q_Lista->setObjectName(nomeLista);
    // Ticks are edited in the cache only.
    Q_Lista->setCachedUpdates(true);
    DS_Lista->setObjectName(QStringLiteral("DS_") + nomeLista);
    DS_Lista->setDataSet(Q_Lista);
    Q_CTeSelecionado->setObjectName(QStringLiteral("Q_CTeSelecionado"));
    Q_CTeSelecionado->setSqlText(sql_cte::conhecimentosSelecionados());
    // Runs on each opening. The lists built on this class name their money columns differently, so
    // a field that is absent is passed over.
    Q_Lista->afterOpen = [this](db::DataSet&) {
        for (const char* campo : {"VALOR_PREST_SERVICO_TOTAL", "VALOR_PRESTACAO_SERVICO_TOTAL", "VALOR_TOTAL_CARGA"})
            if (db::Field* f = Q_Lista->findField(QLatin1String(campo)))
                f->setDisplayFormat(QStringLiteral("#,0.00"));
    };
    // A tick posted on its own refreshes the selection and the buttons at once. `marcarLinhas`
    // posts with the controls disabled, so its posts are ignored here and it refreshes once at its
    // end.
    Q_Lista->afterPost = [this](db::DataSet&) {
        if (!Q_Lista->controlsDisabled())
            SelPropertiesEditValueChanged();
    };
    criaControles(aba, nomeGrade);
}

PaginaCTeComum::~PaginaCTeComum() = default;

void PaginaCTeComum::criaControles(QWidget* aba, const QString& nomeGrade)
{
    grdLista = new ui::DBGrid(aba);
    grdLista->setObjectName(nomeGrade);
    grdLista->setDataSource(DS_Lista);
    using Coluna = ui::DataSetModel::ColumnDef;
    const auto coluna = ui::DataSetModel::columnsOf(nomeGrade);
    Coluna selecao = coluna("SEL", QString(QChar(0x2713)));
    selecao.tick = true;
    grdLista->setColumns({
        selecao,
        coluna("ESPECIE", QStringLiteral("Esp")),
        coluna("SERIE", QStringLiteral("Série")),
        coluna("NUMERO_DOCUMENTO", QStringLiteral("Documento")),
        coluna("ID_CTE", QStringLiteral("CTe")),
        coluna("SITUACAO_NOTA", QStringLiteral("Situação")),
        coluna("MODO", QStringLiteral("Modo")),
        coluna("DESTINATARIO_RAZAO_SOCIAL", QStringLiteral("Destinatário")),
        coluna("DATA_EMISSAO", QStringLiteral("Emissão")),
        coluna("VALOR_TOTAL_CARGA", QStringLiteral("Valor Carga")),
        coluna("VALOR_PRESTACAO_SERVICO_TOTAL", QStringLiteral("Valor Serviço")),
        coluna("PROTOCOLO", QStringLiteral("Protocolo")),
        coluna("NUMERO_AVERBACAO", QStringLiteral("Averbação")),
        coluna("SITUACAO_AVERBACAO", QStringLiteral("Sit. Averbação")),
        coluna("CHAVE_ACESSO", QStringLiteral("Chave Acesso")),
    });
    edoc::horariosDaGradeNoEstado(*grdLista, {QStringLiteral("DATA_EMISSAO")});
    // Widths go by position: fifteen values for the fifteen columns above, 28 for the tick and 320
    // for the access key. A column added, removed or moved needs the same change here.
    const int larguras[] = {28, 40, 45, 80, 60, 120, 80, 230, 130, 100, 100, 230, 120, 90, 320};
    for (int i = 0; i < int(std::size(larguras)); ++i)
        grdLista->horizontalHeader()->resizeSection(i, larguras[i]);
    // The tab must already have a QVBoxLayout, as this cast is not checked at run time.
    static_cast<QVBoxLayout*>(aba->layout())->addWidget(grdLista, 1);
}

db::DataSet* PaginaCTeComum::queryPrincipal() const
{
    return Q_Lista;
}

QAbstractItemView* PaginaCTeComum::grade() const
{
    return grdLista;
}

bool PaginaCTeComum::paginaCTeAtiva() const
{
    // True on either page, whichever of the two this object is.
    return moldura().paginaAtiva(TipoPagina::CTe) || moldura().paginaAtiva(TipoPagina::Viagem);
}

void PaginaCTeComum::reabrirLista()
{
    // Ticks held only in the cache are dropped, and each row comes back with the tick its
    // statement gives. Callers that need the old ticks must collect them beforehand.
    Q_Lista->close();
    Q_Lista->open();
}

// --- set-up ---------------------------------------------------------------------------------------

void PaginaCTeComum::configurarBotoes()
{
    IMolduraManager& m = moldura();
    m.exibirBotao(BotaoManager::Selecao, true);
    for (const BotaoManager botao : {BotaoManager::Documentos, BotaoManager::Preview, BotaoManager::Exporta,
                                     BotaoManager::Inutiliza})
        m.exibirBotao(botao, true);
    for (const BotaoManager botao : {BotaoManager::Comprovante, BotaoManager::TermoCompromisso, BotaoManager::Encerra,
                                     BotaoManager::Certificados, BotaoManager::InserirCondutor})
        m.exibirBotao(botao, false);
    m.definirDocumentoImpresso(QStringLiteral("DACTE"));
}

// --- selection ------------------------------------------------------------------------------------

QList<int> PaginaCTeComum::ordemExibicao() const
{
    // A closed list gives no ids, as its fields could not be looked up.
    QList<int> ids;
    if (!Q_Lista->active())
        return ids;
    const int coluna = Q_Lista->fieldByName(kIdCTe).index();
    const int linhas = grdLista->dataModel()->rowCount();
    for (int linha = 0; linha < linhas; ++linha)
        ids.append(Q_Lista->rowValueAt(linha, coluna).toInt());
    return ids;
}

db::Query* PaginaCTeComum::selecionarCTe()
{
    // Cleared before the list is looked at, so a closed list or one without ticks leaves no keys
    // of an earlier selection behind.
    LimpaClausulaIn(1);
    if (Q_Lista->active()) {
        Q_Lista->checkBrowseMode();
        const int colunaId = Q_Lista->fieldByName(kIdCTe).index();
        const int colunaSel = Q_Lista->fieldByName(kSelCTe).index();
        // The grid's rows: its order, and only those its filter lets through.
        const int linhas = grdLista->dataModel()->rowCount();
        for (int linha = 0; linha < linhas; ++linha)
            if (Q_Lista->rowValueAt(linha, colunaSel).toInt() == 1)
                InsereClausulaIn(1, Q_Lista->rowValueAt(linha, colunaId).toDouble());
    }
    Q_CTeSelecionado->close();
    Q_CTeSelecionado->open();
    return Q_CTeSelecionado;
}

// Gives each row shown the tick that `valor` returns for its id and present tick. Rows hidden by
// the grid's filter are not visited. Inverting ticks 1, 0, 1 posts three rows as 0, 1, 0 and
// rebuilds the selection once. The list's former current row is not restored.
void PaginaCTeComum::marcarLinhas(const std::function<int(int id, int atual)>& valor)
{
    // The ids are taken before any edit, so the loop does not depend on row positions while it
    // moves the cursor and posts.
    const QList<int> ids = ordemExibicao();
    {
        Q_Lista->disableControls();
        // The inner block ends before the refresh below, so the controls are enabled again by
        // then, and also when an edit throws.
        const auto libera = qScopeGuard([this] { Q_Lista->enableControls(); });
        db::Field& selecao = Q_Lista->fieldByName(kSelCTe);
        for (const int id : ids) {
            if (!Q_Lista->locate(kIdCTe, id))
                continue;
            const int novo = valor(id, int(selecao.asInteger()));
            // A row that already has the wanted tick is neither edited nor posted.
            if (selecao.asInteger() == novo)
                continue;
            Q_Lista->edit();
            selecao.setAsInteger(novo);
            Q_Lista->post();
        }
    }
    SelPropertiesEditValueChanged();
}

void PaginaCTeComum::selecionarTodos()
{
    // Reopening first brings the list up to date; the rows shown are then ticked whatever the
    // statement gave them.
    reabrirLista();
    marcarLinhas([](int, int) { return 1; });
}

void PaginaCTeComum::desmarcarTodos()
{
    // The statement may bring rows already ticked, so the ticks are removed after reopening, not
    // by it.
    reabrirLista();
    marcarLinhas([](int, int) { return 0; });
}

void PaginaCTeComum::inverterSelecao()
{
    // No reopening here: the present ticks are the input and would be lost.
    marcarLinhas([](int, int atual) { return atual == 1 ? 0 : 1; });
}

void PaginaCTeComum::remarcarSelecaoCTe(db::DataSet& selecao)
{
    try {
        // The ids are copied out first because `marcarLinhas` ends by reopening
        // `Q_CTeSelecionado`, which is the very dataset `executarNaSelecao` passes in. With 7 and
        // 9 selected, a list of 5, 7 and 9 comes back ticked 0, 1, 1. An id no longer listed is
        // simply dropped.
        QSet<int> marcados;
        for (selecao.first(); !selecao.eof(); selecao.next())
            marcados.insert(int(selecao.fieldByName(kIdCTe).asInteger()));
        reabrirLista();
        marcarLinhas([&marcados](int id, int) { return marcados.contains(id) ? 1 : 0; });
    } catch (const std::exception& e) {
        moldura().exibirLog(platform::messageOf(e), cor::progresso());
    }
}

// Only the last row of the selection decides, even when kinds are mixed. The comparison is
// case-sensitive, and a kind other than "CTe" or "CT" is treated like an empty selection.
void PaginaCTeComum::SelPropertiesEditValueChanged()
{
    IMolduraManager& m = moldura();
    db::Query* selecao = selecionarCTe();
    selecao->last();
    const QString especie = selecao->isEmpty() ? QString() : selecao->fieldByName(QStringLiteral("ESPECIE")).asString();
    if (especie == QLatin1String("CTe")) {
        m.habilitarBotoesOperacao(true, true);
    } else if (especie == QLatin1String("CT")) {
        m.habilitarBotoesOperacao(false, false);
        m.habilitarBotao(BotaoManager::Imprime, true);
        m.habilitarBotao(BotaoManager::Preview, true);
        m.exibirBotao(BotaoManager::TermoCompromisso, false);
    } else {
        m.habilitarBotoesOperacao(false, false);
    }
    // Must follow the branches above, which may have just disabled the button. A last document
    // "CT" with this flag at 1 ends with Imprime, Preview and Cancela enabled.
    if (!selecao->isEmpty() && selecao->fieldByName(QStringLiteral("DOCUMENTO_EMITIDO_FORA_SISTEMA")).asInteger() == 1)
        m.habilitarBotao(BotaoManager::Cancela, true);
}

// --- operations -------------------------------------------------------------------------------------

OpcoesEnvioCTe PaginaCTeComum::opcoesEnvioCTe() const
{
    OpcoesEnvioCTe opcoes;
    opcoes.formaEmissao = ::obterFormaEmissaoCTe(moldura().listaModos());
    opcoes.motivoContingencia = moldura().motivoContingencia();
    opcoes.romaneioComViagem = romaneioComViagem();
    return opcoes;
}

// An exception from the check passes through to the caller, so neither the question nor the dialog
// appears. The log is cleared only after a Yes, so declining keeps its lines.
std::optional<TDadosCancelamento> PaginaCTeComum::solicitarCancelamentoCTe(db::Query& selecao)
{
    selecao.first();
    validarCancelamentoCTe(selecao, opcoesEnvioCTe().formaEmissao);
    if (ui::confirmation(QStringLiteral("Deseja realmente Cancelar esta(s) CTe(s)?")) != ui::Button::Yes)
        return std::nullopt;
    // The check may have moved the cursor; the company is read from the first CT-e and serves the
    // whole selection.
    selecao.first();
    const double empresa = selecao.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    moldura().limparLog();
    // The dialog's reception and destination order belong to notes: no selection for it here.
    return moldura().solicitarCancelamento(nullptr, empresa);
}

DialogosCancelamentoCTe PaginaCTeComum::dialogosCancelamentoCTe()
{
    DialogosCancelamentoCTe dialogos;
    dialogos.avisar = [](const QString& texto) { ui::warning(texto); };
    dialogos.mostrarErro = [](const QString& texto) { ui::error(texto); };
    dialogos.manifestoAtivo = [](double id_cte) { return descricaoMDFeAtivo(id_cte, 0); };
    return dialogos;
}

// The ticks are restored on each of the three ways out, and the failure is logged after that, so
// its line follows any that the restoring itself writes. Exceptions caught here do not reach the
// caller.
void PaginaCTeComum::executarNaSelecao(const std::function<void(db::Query& selecao)>& operacao)
{
    db::Query* selecao = selecionarCTe();
    try {
        // Abort has its own handler ahead of the general one, which keeps a deliberate stop out of
        // the log.
        operacao(*selecao);
    } catch (const platform::Abort&) {
        remarcarSelecaoCTe(*selecao);
        return;
    } catch (const std::exception& e) {
        remarcarSelecaoCTe(*selecao);
        moldura().exibirLog(platform::messageOf(e), cor::falha());
        return;
    }
    remarcarSelecaoCTe(*selecao);
}

void PaginaCTeComum::enviar()
{
    executarNaSelecao([this](db::Query& selecao) { m_operacoes.enviar(*this, selecao); });
}

void PaginaCTeComum::resolver()
{
    executarNaSelecao([this](db::Query& selecao) { m_operacoes.resolver(*this, selecao); });
}

void PaginaCTeComum::cancelar()
{
    // The operation itself has to call `solicitarCancelamentoCTe` for the checks and the question;
    // nothing is asked here.
    executarNaSelecao([this](db::Query& selecao) { m_operacoes.cancelar(*this, selecao); });
}

void PaginaCTeComum::exportarXml()
{
    // Runs outside `executarNaSelecao`: the list is not reopened, the ticks stay as they are and
    // an exception goes on to the caller. The selection is rebuilt even when the manager then
    // answers false.
    if (!m_operacoes.exportarXml(*this, *selecionarCTe()))
        naoDisponivel(QStringLiteral("Exporta XML"));
}

void PaginaCTeComum::reenviarEmail()
{
    // This operation and the three below receive the page alone, so no selection is rebuilt for
    // them here; false means not offered, not failed.
    if (!m_operacoes.reenviarEmail(*this))
        naoDisponivel(QStringLiteral("Reenvia Email"));
}

void PaginaCTeComum::imprimir()
{
    if (!m_operacoes.imprimir(*this))
        naoDisponivel(QStringLiteral("Imprime"));
}

void PaginaCTeComum::preview()
{
    if (!m_operacoes.preview(*this))
        naoDisponivel(QStringLiteral("Preview"));
}

void PaginaCTeComum::inutilizar()
{
    if (!m_operacoes.inutilizar(*this))
        naoDisponivel(QStringLiteral("Inutiliza"));
}

} // namespace edoc
