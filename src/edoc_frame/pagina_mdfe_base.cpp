/*
 * Keeps the list of MDF-e manifests, its ticks and the steps that operations on ticked manifests
 * share. Ticks live only in the cache of Q_MDFe; selecionarMDFe turns them into the id list behind
 * Q_MDFeSelecionado, and that query is what the operations read. executarNaSelecao runs an
 * operation over it, logs a failure, and has remarcarMDFeSelecionados reopen the list and tick the
 * same manifests again. Q_MDFe changes its SQL between the delivered manifests and those of one
 * romaneio or trip, and a plain reopening repeats whichever was set last.
 */
#include "edoc_frame/pagina_mdfe_base.h"

#include "edoc_companions/U_eDocObservacao.h"
#include "edoc_companions/horarios_grade.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/mdfe/condutor_mdfe.h"
#include "edoc_core/verificacoes_mdfe.h"
#include "forms/C_PesquisaGlobal5.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/forma_emissao.h"
#include "edoc_core/tx2/nota_tecnica.h"
#include "edoc_frame/pagina_mdfe_sql.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QVBoxLayout>

namespace edoc {

namespace {

const QString kIdMdfe = QStringLiteral("ID_MDFE");
const QString kSel = QStringLiteral("SEL");

// The query is created with `dono` as its owner, so the page keeps the pointer without deleting
// it. Only the text is set; opening is left to the method that needs the rows.
db::Query* novaQuery(QObject* dono, const char* nome, const QString& sql)
{
    auto* query = new db::Query(dono);
    query->setObjectName(QLatin1String(nome));
    query->setSqlText(sql);
    return query;
}

// Moves the cursor of `dados` and leaves it at the end; an empty set gives an empty list.
QList<int> idsDe(db::DataSet& dados)
{
    QList<int> ids;
    for (dados.first(); !dados.eof(); dados.next())
        ids.append(int(dados.fieldByName(kIdMdfe).asInteger()));
    return ids;
}

} // namespace

// The queries can take `this` as owner inside the initialiser list because the PaginaEdoc base is
// already constructed by then.
PaginaMDFeBase::PaginaMDFeBase(IMolduraManager& moldura, QWidget* aba)
    : PaginaEdoc(moldura, TipoPagina::MDFe, aba),
      Q_MDFe(novaQuery(this, "Q_MDFe", sql_mdfe::manifestosEntregues())), DS_MDFe(new ui::DataSource(this)),
      Q_MDFeSelecionado(novaQuery(this, "Q_MDFeSelecionado", sql_mdfe::manifestosSelecionados())),
      Q_MDFeDocumentos(novaQuery(this, "Q_MDFeDocumentos", sql_mdfe::manifestosDoDocumento())),
      Q_VerificaFatVia_MDFe(
          novaQuery(this, "Q_VerificaFatVia_MDFe", sql_mdfe::manifestosRomaneioViagemIds())),
      Q_Observacoes(novaQuery(this, "Q_Observacoes", sql_mdfe::observacaoMDFe())),
      DS_Observacoes(new ui::DataSource(this))
{
    // Ticks and the observation's text are edited in the cache only.
    Q_MDFe->setCachedUpdates(true);
    Q_Observacoes->setCachedUpdates(true);
    // The handler stays on the query, so the display formats are applied again after each opening,
    // also when the SQL has been replaced.
    Q_MDFe->afterOpen = [this](db::DataSet&) { Q_MDFeAfterOpen(); };
    DS_MDFe->setObjectName(QStringLiteral("DS_MDFe"));
    DS_MDFe->setDataSet(Q_MDFe);
    DS_Observacoes->setObjectName(QStringLiteral("DS_Observacoes"));
    DS_Observacoes->setDataSet(Q_Observacoes);
    // The grid takes DS_MDFe and the button is born in this call, so it must come after the data
    // source is created and before the click is connected.
    criaControles(aba);
    ui::connectGuarded(btnObservacaoMDFe, &QPushButton::clicked, this, &PaginaMDFeBase::btnObservacaoMDFeClick);
}

PaginaMDFeBase::~PaginaMDFeBase() = default;

bool PaginaMDFeBase::listarManifestosEntregues()
{
    // The text is set again before opening because habilitaEdocViagem may have left the query of a
    // single romaneio or trip in Q_MDFe.
    Q_MDFe->close();
    Q_MDFe->setSqlText(sql_mdfe::manifestosEntregues());
    Q_MDFe->open();
    if (!Q_MDFe->isEmpty())
        return true;
    // The user is told here, so a caller that receives false has no message of its own to give.
    ui::warning(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"));
    return false;
}

void PaginaMDFeBase::carregarModosMDFe()
{
    IMolduraManager& m = moldura();
    m.carregarMotivosContingencia(
        m.parametros().fieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).asString());
    IComboModo& modo = m.listaModos();
    // The order of the items carries meaning: formaEmissaoMDFe passes on the position, 0 for
    // "Normal" and 1 for "Contingência". Inserting or swapping items would change the form of
    // issue that is sent.
    modo.clear();
    modo.addItem(QStringLiteral("Normal"));
    modo.addItem(QStringLiteral("Contingência"));
    modo.setCurrentIndex(0);
    modo.setTag(0);
}

void PaginaMDFeBase::registrarFalha(IExibirLog& g, const std::function<void()>& acao, const QString& linhaAntes)
{
    // Abort goes on to the caller, while any other standard exception ends here as log lines.
    // After a logged failure the caller continues normally and has to know for itself whether the
    // action finished.
    try {
        acao();
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // Null and empty differ here: a null text writes no line before the message, an empty one
        // writes a blank line. executarNaSelecao relies on this to turn `linhaVazia` into one or
        // the other.
        if (!linhaAntes.isNull())
            g.exibirLog(linhaAntes, cor::falha());
        g.exibirLog(platform::messageOf(e), cor::falha());
    }
}

void PaginaMDFeBase::executarNaSelecao(const std::function<bool(db::Query& selecao)>& operacao, bool linhaVazia)
{
    db::Query* selecao = selecionarMDFe();
    // Starts as true so that an operation that fails before answering still gets its ticks back.
    // Only an operation that returns false keeps the list from being reopened.
    bool remarcar = true;
    try {
        registrarFalha(moldura(), [&] { remarcar = operacao(*selecao); },
                              linhaVazia ? QStringLiteral("") : QString());
    } catch (const platform::Abort&) {
        // An Abort also restores the ticks before it goes on, since the lines after the try are
        // not reached in that case.
        remarcarMDFeSelecionados(*selecao);
        throw;
    }
    if (remarcar)
        remarcarMDFeSelecionados(*selecao);
}

void PaginaMDFeBase::criaControles(QWidget* aba)
{
    cxGridDBTVMDFe = new ui::DBGrid(aba);
    cxGridDBTVMDFe->setObjectName(QStringLiteral("cxGridDBTVMDFe"));
    cxGridDBTVMDFe->setDataSource(DS_MDFe);
    using Coluna = ui::DataSetModel::ColumnDef;
    const auto coluna = ui::DataSetModel::columnsOf(QStringLiteral("cxGridDBTVMDFe"));
    Coluna selecao = coluna("SEL", QString(QChar(0x2713)));
    selecao.tick = true;
    // The position of each column here is tied to the widths further down, which are applied by
    // index.
    const QList<Coluna> colunas{
        selecao,
        coluna("MODELO_CODIGO_DOCUMENTO", QStringLiteral("Mod")),
        coluna("ESPECIE", QStringLiteral("Esp")),
        coluna("SERIE", QStringLiteral("Série")),
        coluna("NUMERO_MDFE", QStringLiteral("Documento")),
        coluna("ID_MDFE", QStringLiteral("MDFe")),
        coluna("DESCRICAO_SITUACAO", QStringLiteral("Situação")),
        // What the authority answered: the manifest's protocol and when it authorised it.
        coluna("NUMERO_PROTOCOLO", QStringLiteral("Protocolo")),
        coluna("DATA_AUTORIZACAO", QStringLiteral("Autorização")),
        coluna("MODO", QStringLiteral("Modo")),
        coluna("DESCRICAO_TIPO_EMITENTE", QStringLiteral("Tipo MDFe")),
        coluna("EMITENTE_ID_ENTIDADE", QStringLiteral("Id Emitente")),
        coluna("EMITENTE_RAZAO_SOCIAL", QStringLiteral("Emitente")),
        coluna("VEICULO1_PLACA", QStringLiteral("Placa")),
        coluna("DATA_EMISSAO", QStringLiteral("Emissão")),
        coluna("TOTAL_VALOR_MERCADORIA_TRANSP", QStringLiteral("Valor Carga")),
        coluna("USUARIO_CRIACAO", QStringLiteral("Usuário Criação")),
        coluna("TOTAL_QUANTIDADE_DOC", QStringLiteral("Qtd Doc.")),
        coluna("USUARIO_CANCELAMENTO", QStringLiteral("Usuário Cancelamento")),
        coluna("DATA_CANCELAMENTO", QStringLiteral("Data Cancelamento")),
        coluna("CHAVE_ACESSO", QStringLiteral("Chave Acesso")),
    };
    cxGridDBTVMDFe->setColumns(colunas);
    // The issue is a reading of the database's clock, in the machine's zone; the list shows it on
    // the emitter state's clock, as the authorisation beside it.
    edoc::horariosDaGradeNoEstado(*cxGridDBTVMDFe, {QStringLiteral("DATA_EMISSAO")});
    // One width for each column, in the same order: 21 columns and 21 widths, from 28 for the tick
    // to 320 for the access key. A column added, removed or moved in `colunas` needs the same
    // change here.
    const int larguras[] = {28, 40, 40, 50, 80, 60, 110, 120, 130, 95, 230, 80,
                            230, 80, 130, 100, 110, 70, 140, 130, 320};
    // Runs after setColumns because the header has to have its sections before they can be
    // resized.
    for (int i = 0; i < int(std::size(larguras)); ++i)
        cxGridDBTVMDFe->horizontalHeader()->resizeSection(i, larguras[i]);

    btnObservacaoMDFe = new QPushButton(QStringLiteral("Observações"), aba);
    btnObservacaoMDFe->setObjectName(QStringLiteral("btnObservacaoMDFe"));
    // Inside a dialog a push button is auto-default in Qt, so Enter in the grid could press it
    // without this.
    btnObservacaoMDFe->setAutoDefault(false);
    auto* botoes = new QHBoxLayout();
    botoes->addWidget(btnObservacaoMDFe);
    botoes->addStretch(1);

    // The tab must arrive with a QVBoxLayout already set, as the cast does not check it. The
    // grid's stretch of 1 gives it the spare height above the button row.
    auto* layout = static_cast<QVBoxLayout*>(aba->layout());
    layout->addWidget(cxGridDBTVMDFe, 1);
    layout->addLayout(botoes);
}

// Buttons are hidden explicitly as well as shown, because they belong to the frame and serve the
// other pages too. Preview is the one left for the caller to decide.
void PaginaMDFeBase::configurarBotoes(bool exibirPreview)
{
    IMolduraManager& m = moldura();
    for (const BotaoManager botao : {BotaoManager::Selecao, BotaoManager::Encerra, BotaoManager::Exporta,
                                     // A driver is added to an authorised manifest from here.
                                     BotaoManager::InserirCondutor})
        m.exibirBotao(botao, true);
    m.exibirBotao(BotaoManager::Preview, exibirPreview);
    for (const BotaoManager botao : {BotaoManager::Inutiliza, BotaoManager::Documentos, BotaoManager::TermoCompromisso,
                                     BotaoManager::Certificados, BotaoManager::Comprovante})
        m.exibirBotao(botao, false);
    m.definirDocumentoImpresso(QStringLiteral("DAMDFE"));
}

// Reads the rows again with the SQL and parameters in force. Ticks exist only in the cache, so a
// caller that wants to keep them must collect the ids first, as remarcarMDFeSelecionados does.
void PaginaMDFeBase::reabrirLista()
{
    Q_MDFe->close();
    Q_MDFe->open();
}

void PaginaMDFeBase::Q_MDFeAfterOpen()
{
    // Only the display changes: the cargo value shows two decimals and the document count none,
    // while the fields keep their values.
    Q_MDFe->fieldByName(QStringLiteral("TOTAL_VALOR_MERCADORIA_TRANSP"))
        .setDisplayFormat(QStringLiteral("#,0.00"));
    Q_MDFe->fieldByName(QStringLiteral("TOTAL_QUANTIDADE_DOC")).setDisplayFormat(QStringLiteral("#,0"));
}

db::DataSet* PaginaMDFeBase::queryPrincipal() const
{
    return Q_MDFe;
}

QAbstractItemView* PaginaMDFeBase::grade() const
{
    return cxGridDBTVMDFe;
}

QAbstractButton* PaginaMDFeBase::botaoObservacao() const
{
    return btnObservacaoMDFe;
}

bool PaginaMDFeBase::paginaMDFeAtiva() const
{
    return moldura().paginaAtiva(TipoPagina::MDFe);
}

QList<int> PaginaMDFeBase::ordemExibicao() const
{
    QList<int> ids;
    // A closed list gives no ids, which makes marcarLinhas a walk over nothing.
    if (!Q_MDFe->active())
        return ids;
    const int coluna = Q_MDFe->fieldByName(kIdMdfe).index();
    const int linhas = cxGridDBTVMDFe->dataModel()->rowCount();
    // Rows are read by number and not with first and next, so the current row is not used for the
    // reading.
    for (int linha = 0; linha < linhas; ++linha)
        ids.append(Q_MDFe->rowValueAt(linha, coluna).toInt());
    return ids;
}

db::Query* PaginaMDFeBase::selecionarMDFe()
{
    // The id list numbered 1 is emptied first; otherwise manifests from an earlier selection would
    // remain in this one.
    LimpaClausulaIn(1);
    if (Q_MDFe->active()) {
        // A row still being edited is settled before the ticks are read by row number.
        Q_MDFe->checkBrowseMode();
        const int colunaId = Q_MDFe->fieldByName(kIdMdfe).index();
        const int colunaSel = Q_MDFe->fieldByName(kSel).index();
        const int linhas = cxGridDBTVMDFe->dataModel()->rowCount();
        // With ids 10, 11 and 12 ticked 1, 0 and 1, only 10 and 12 are inserted.
        for (int linha = 0; linha < linhas; ++linha)
            if (Q_MDFe->rowValueAt(linha, colunaSel).toInt() == 1)
                InsereClausulaIn(1, Q_MDFe->rowValueAt(linha, colunaId).toDouble());
    }
    // The SQL text stays the same but the ids behind it have changed, so the query has to be
    // opened afresh. The result is the page's own query and not a copy: the next call replaces the
    // rows that an earlier caller may still hold.
    Q_MDFeSelecionado->close();
    Q_MDFeSelecionado->open();
    return Q_MDFeSelecionado;
}

// `valor` receives a manifest's id and its present tick and answers the new tick; selecting,
// clearing, inverting and restoring differ only in that function.
void PaginaMDFeBase::marcarLinhas(const std::function<int(int id, int atual)>& valor)
{
    // The ids are collected before any change, so moving the cursor and posting rows cannot
    // disturb the walk.
    const QList<int> ids = ordemExibicao();
    Q_MDFe->disableControls();
    // The guard enables the controls again even when an edit or a post throws; otherwise the grid
    // would stay frozen.
    const auto libera = qScopeGuard([this] { Q_MDFe->enableControls(); });
    db::Field& selecao = Q_MDFe->fieldByName(kSel);
    for (const int id : ids) {
        // An id that can no longer be found is skipped, and the remaining rows are still handled.
        if (!Q_MDFe->locate(kIdMdfe, id))
            continue;
        const int novo = valor(id, int(selecao.asInteger()));
        // A row that already has the wanted tick is not edited, so no needless change enters the
        // cache.
        if (selecao.asInteger() == novo)
            continue;
        Q_MDFe->edit();
        selecao.setAsInteger(novo);
        Q_MDFe->post();
    }
}

void PaginaMDFeBase::selecionarTodos()
{
    reabrirLista();
    marcarLinhas([](int, int) { return 1; });
}

void PaginaMDFeBase::desmarcarTodos()
{
    reabrirLista();
    marcarLinhas([](int, int) { return 0; });
}

void PaginaMDFeBase::inverterSelecao()
{
    // The list is not reopened here, unlike in the two methods above, because the present ticks
    // are the input and reading again would lose them. Anything other than 1 becomes 1.
    marcarLinhas([](int, int atual) { return atual == 1 ? 0 : 1; });
}

void PaginaMDFeBase::remarcarMDFeSelecionados(db::DataSet& selecao)
{
    try {
        // The ids are copied out first, so the reopening and the rollback below do not depend on
        // the selection staying readable.
        const QList<int> lista = idsDe(selecao);
        const QSet<int> marcados(lista.cbegin(), lista.cend());
        reabrirLista();
        db::Database& banco = Q_MDFe->database();
        // A transaction still open at this point is undone, not committed, so an operation run
        // through executarNaSelecao must commit its own work before it returns.
        if (banco.inTransaction())
            banco.rollback();
        try {
            // Rows missing from the set are set to 0, so the result is exactly the earlier
            // selection, less any manifest that has left the list.
            marcarLinhas([&marcados](int id, int) { return marcados.contains(id) ? 1 : 0; });
        } catch (const std::exception&) {
            // A row that cannot be ticked again leaves the others as the reopening left them.
        }
    } catch (const std::exception& e) {
        // The failure is logged instead of thrown, so that it does not take the place of the Abort
        // that executarNaSelecao may be about to rethrow.
        moldura().exibirLog(platform::messageOf(e), cor::progresso());
    }
}

TFormaEmissao PaginaMDFeBase::formaEmissaoMDFe() const
{
    // The leading :: chooses the free function; the bare name would find this method, which takes
    // no argument.
    return ::formaEmissaoMDFe(moldura().listaModos().currentIndex());
}

// The options are read from the frame at each call, so a change of mode, reason or environment
// counts from the next operation on.
OpcoesEnvioMDFe PaginaMDFeBase::opcoesEnvioMDFe() const
{
    IMolduraManager& m = moldura();
    OpcoesEnvioMDFe opcoes;
    opcoes.formaEmissao = formaEmissaoMDFe();
    opcoes.motivoContingencia = m.motivoContingencia();
    opcoes.ambiente = letraAmbiente(m.ambiente());
    opcoes.delimitador = m.clienteManager().delimitador();
    return opcoes;
}

bool PaginaMDFeBase::validarOperacaoMDFe(const QString& operacao)
{
    // An empty text means that the operation may go on; anything else is the warning to show.
    const QString aviso = verificarOperacaoMDFe(operacao, opcoesEnvioMDFe());
    if (aviso.isEmpty())
        return true;
    ui::warning(aviso);
    return false;
}

bool PaginaMDFeBase::documentoEmMDFeAtivo(double id_cte, double id_nota_fiscal)
{
    // Closed before the parameters change, so the rows read below belong to this document and not
    // to the previous one.
    Q_MDFeDocumentos->close();
    Q_MDFeDocumentos->paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
    Q_MDFeDocumentos->paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota_fiscal);
    Q_MDFeDocumentos->open();
    // Any manifest that carries it counts, whatever the order its rows come in.
    for (Q_MDFeDocumentos->first(); !Q_MDFeDocumentos->eof(); Q_MDFeDocumentos->next()) {
        const QString situacao = Q_MDFeDocumentos->fieldByName(QStringLiteral("SITUACAO_MDFE")).asString();
        // Manifests in D or C, or without a situation, do not hold the document. Rows C and then A
        // give true at the second row; C and D, or no rows at all, give false.
        if (!situacao.isEmpty() && situacao != QLatin1String("D") && situacao != QLatin1String("C"))
            return true;
    }
    return false;
}

void PaginaMDFeBase::btnObservacaoMDFeClick()
{
    db::Query* selecao = selecionarMDFe();
    if (selecao->isEmpty()) {
        ui::warning(QStringLiteral("Selecione um mdfe para prosseguir!"));
        return;
    }
    for (selecao->first(); !selecao->eof(); selecao->next()) {
        // A single manifest outside D refuses the whole selection, before any observation is
        // opened.
        if (selecao->fieldByName(QStringLiteral("SITUACAO_MDFE")).asString() != QLatin1String("D")) {
            ui::warning(QStringLiteral("Somente é permitido alterar observações de MDFe em digitaçao!"));
            return;
        }
    }
    // The check above left the cursor at the end. Going back to the first row makes the dialog
    // work on the observation of the first selected manifest.
    selecao->first();
    Q_Observacoes->close();
    Q_Observacoes->paramByName(kIdMdfe).setAsFloat(selecao->fieldByName(kIdMdfe).asFloat());
    Q_Observacoes->open();

    // The dialog is a local object and showModal ends before it goes out of scope. Everything it
    // needs must be set before that call, with Q_Observacoes already open because its type is read
    // from there.
    TF_eDocObservacao dialogo(aba()->window());
    // The situation of the manifest whose text is shown (a cancelled one would be read-only).
    dialogo.prc_set_situacaoDocumento(selecao->fieldByName(QStringLiteral("SITUACAO_MDFE")).asString());
    dialogo.prc_set_tipoObservacao(Q_Observacoes->fieldByName(QStringLiteral("TIPO")).asString());
    dialogo.prc_set_database(&Q_Observacoes->database());
    dialogo.prc_set_dsObservacoes(DS_Observacoes);
    dialogo.prc_set_telaEdoc(&moldura().gerenciador());
    ui::showModal(dialogo);
}

void PaginaMDFeBase::exibirMDFeRomaneioViagem(int sequencial_romaneio, int id_cte_viagem)
{
    Q_VerificaFatVia_MDFe->close();
    Q_VerificaFatVia_MDFe->paramByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))
        .setAsInteger(sequencial_romaneio);
    Q_VerificaFatVia_MDFe->paramByName(QStringLiteral("ID_CTE_VIAGEM")).setAsInteger(id_cte_viagem);
    Q_VerificaFatVia_MDFe->open();
    // The list is touched only when this check finds a manifest; otherwise its present SQL, rows
    // and ticks stay as they are.
    if (!Q_VerificaFatVia_MDFe->isEmpty())
        habilitaEdocViagem(sequencial_romaneio, id_cte_viagem);
}

void PaginaMDFeBase::habilitaEdocViagem(int sequencial_romaneio, int id_cte_viagem)
{
    Q_MDFe->close();
    // This text remains in Q_MDFe, so later reopenings keep showing the same romaneio or trip
    // until listarManifestosEntregues sets its own again. The parameters are filled after it
    // because they belong to the new text.
    Q_MDFe->setSqlText(sql_mdfe::manifestosRomaneioViagem());
    Q_MDFe->paramByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsInteger(sequencial_romaneio);
    Q_MDFe->paramByName(QStringLiteral("ID_CTE_VIAGEM")).setAsInteger(id_cte_viagem);
    Q_MDFe->open();
    // The tab is brought up only when there are rows, so an empty result does not show an empty
    // page.
    if (!Q_MDFe->isEmpty())
        moldura().exibirAba(TipoPagina::MDFe);
}

void PaginaMDFeBase::Q_ViagemAfterScroll(db::DataSet& viagem)
{
    // While the Romaneio tab is visible, moving over the trips does not change the manifest list.
    if (moldura().abaVisivel(TipoPagina::Romaneio) || viagem.isEmpty())
        return;
    const int id = int(viagem.fieldByName(QStringLiteral("id_cte_viagem")).asInteger());
    // A repeated event for the same trip stops here, which avoids running the queries again and
    // losing the ticks.
    if (id == v_sequencial_viagem_selecionada)
        return;
    v_sequencial_viagem_selecionada = id;
    // Zero goes in the place of the romaneio, since only the trip is known from this row.
    exibirMDFeRomaneioViagem(0, id);
}

void PaginaMDFeBase::incluirCondutorMDFe()
{
    IMolduraManager& g = moldura();
    // The selection is checked before the search window opens, so the user does not choose a
    // driver for manifests that would be refused.
    verificaSelecaoCondutorMDFe(*selecionarMDFe());
    const QVariant codigo = pesquisaGlobal5().Open(InclusaoCondutorMDFe::sqlPesquisaCondutorMDFe(), 1, 3, 3, pgWordSearch);
    // A null code means that no driver was chosen, and nothing is changed.
    if (codigo.isNull())
        return;
    // The selection is built again from the ticks, so the inclusion receives freshly read rows and
    // not a cursor that the check may have moved.
    InclusaoCondutorMDFe(g.clienteManager(), Q_MDFe->database(), g).incluirCondutorMDFe(codigo, *selecionarMDFe());
}

void PaginaMDFeBase::verificaSelecaoCancelamentoMDFe(db::DataSet& selecao)
{
    // The general cancellation check comes first; the test on situation A then gathers the
    // remaining manifests into one refusal that carries their numbers.
    validarCancelamentoMDFe(selecao);
    const QString encerrados = numerosMDFeForaDaSituacao(selecao, {QStringLiteral("A")}, QStringLiteral(","));
    if (!encerrados.isEmpty())
        recusarComAviso(QStringLiteral("Não é permitido o cancelamento da(s) MDFe(s) ") + encerrados +
                        QStringLiteral(" pois somente é permitido o cancelamento de MDFe Autorizadas! "));
}

} // namespace edoc
