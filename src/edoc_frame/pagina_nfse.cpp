/*
 * Lists the service invoices of one key list, keeps the user's ticks in a cached dataset and runs
 * the page's operations over them. Send, resolve, cancel, e-mail and export start in
 * selecionarNFSe, which writes the ticked ids to key list 1 and reopens Q_NFeSelecionada over it;
 * the rows are then checked and passed to the cycle or export code that talks to the server. abrir
 * has to come first, because it sets m_chave, the key list that reabrirLista reads again after an
 * operation. Each reopening drops the user's ticks for those the SQL derives from the status.
 */
#include "edoc_frame/pagina_nfse.h"

#include "edoc_companions/U_eDocSetaChaveNFSe.h"
#include "edoc_companions/horarios_grade.h"
#include "edoc_core/nfe/cancelamento_nfe_banco.h"
#include "edoc_core/nfe/ciclo_nfe_servidor.h"
#include "edoc_core/nfse/ciclo_nfse.h"
#include "edoc_core/paineis_manager.h"
#include "edoc_frame/cancelamento_selecao_nfe.h"
#include "edoc_frame/manifesto_ativo.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/horario_mdfe.h"
#include "edoc_core/nfe/email_nfe.h"
#include "edoc_core/nfse/exportacao_nfse.h"
#include "edoc_frame/pasta_exportacao.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <utility>

namespace edoc {

namespace {

const QString kIdNFSe = QStringLiteral("ID_NOTA_FISCAL");
const QString kSelNFSe = QStringLiteral("SEL");

// Serves both the list and the selection; `filtro` is the number of the key list, put into the
// text by arg(), which applies to the last literal alone. SEL comes from the status, 1 for 'P' and
// 'D' and 0 otherwise, in both uses: an invoice in 'A' ticked by hand is in the selection with SEL
// 0, so being in key list 1 is what counts there. The LEFT JOIN keeps invoices whose recipient has
// no ENTIDADE row.
QString sqlNotasServico(const QString& filtro)
{
    return QStringLiteral(
               "SELECT /*PRG#5161*/ DECODE(N.SITUACAO, 'P', 1, 'D', 1, 0) SEL, N.ESPECIE, N.SERIE, "
               "N.NUMERO_DOCUMENTO, SUBSTR(MERVA_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) DESCRICAO_SITUACAO, "
               "D.NOME NOME_DESTINATARIO, N.DATA_EMISSAO, N.VALOR_TOTAL, N.USUARIO_TRANSMISSAO, N.ID_NOTA_FISCAL, "
               "N.CHAVE_ACESSO, N.SITUACAO, N.CODIGO_EMPRESA, N.ID_ENTIDADE_DEST, N.FORMA_EMISSAO, N.TIPO_DOCUMENTO, "
               "0 ID_RECEPCAO_PRODUTO, 0 SEQUENCIAL_PEDIDO_DESTINO, 0 FINALIZADA_TRANFERENCIA_PEDIDO, "
               "0 BOTAO_TRANFERENCIA_PEDIDO, 0 QTD_ITENS_LEITOR, ") +
           colunasDoEstadoDaEmpresa(QStringLiteral("N.CODIGO_EMPRESA")) +
           QStringLiteral(" FROM MERVA_NFE.NOTA_FISCAL N "
               "LEFT JOIN MERVA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST "
               "WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = %1) "
               "ORDER BY N.ESPECIE, N.SERIE, N.NUMERO_DOCUMENTO")
        .arg(filtro);
}

} // namespace

// The queries and the data source have the page as parent and the grid has the tab, so nothing is
// deleted by hand.
PaginaNFSe::PaginaNFSe(IMolduraManager& moldura, QWidget* aba)
    : PaginaEdoc(moldura, TipoPagina::NFSe, aba), Q_NFSe(new db::Query(this)), DS_NFSe(new ui::DataSource(this)),
      Q_NFeSelecionada(new db::Query(this))
{
    Q_NFSe->setObjectName(QStringLiteral("Q_NFSe"));
    Q_NFSe->setCachedUpdates(true); // ticks never reach the database
    // Set as a hook because the display format has to be applied again after every open, not just
    // once.
    Q_NFSe->afterOpen = [this](db::DataSet&) { Q_NFSeAfterOpen(); };
    Q_NFeSelecionada->setObjectName(QStringLiteral("Q_NFeSelecionada"));
    // This text stays fixed on key list 1, so selecionarNFSe only has to close and open the query.
    // The list's own text depends on m_chave and is set in reabrirLista.
    Q_NFeSelecionada->setSqlText(sqlNotasServico(QStringLiteral("1")));
    DS_NFSe->setObjectName(QStringLiteral("DS_NFSe"));
    DS_NFSe->setDataSet(Q_NFSe);

    cxGridDBTVNFSe = new ui::DBGrid(aba);
    cxGridDBTVNFSe->setObjectName(QStringLiteral("cxGridDBTVNFSe"));
    cxGridDBTVNFSe->setDataSource(DS_NFSe);
    using Coluna = ui::DataSetModel::ColumnDef;
    const auto coluna = ui::DataSetModel::columnsOf(QStringLiteral("cxGridDBTVNFSe"));
    Coluna selecao = coluna("SEL", QString(QChar(0x2713)));
    selecao.tick = true;
    cxGridDBTVNFSe->setColumns({selecao, coluna("ESPECIE", QStringLiteral("Esp")), coluna("SERIE", QStringLiteral("Série")),
                                coluna("NUMERO_DOCUMENTO", QStringLiteral("Documento")),
                                coluna("DESCRICAO_SITUACAO", QStringLiteral("Situação")),
                                coluna("NOME_DESTINATARIO", QStringLiteral("Tomador")),
                                coluna("DATA_EMISSAO", QStringLiteral("Emissão")),
                                coluna("VALOR_TOTAL", QStringLiteral("Valor Total")),
                                coluna("USUARIO_TRANSMISSAO", QStringLiteral("Usuário")),
                                coluna("ID_NOTA_FISCAL", QStringLiteral("Id"))});
    edoc::horariosDaGradeNoEstado(*cxGridDBTVNFSe, {QStringLiteral("DATA_EMISSAO")});
    // Widths go by position and match the ten columns above, 28 for the tick and 240 for
    // "Tomador". A column added or moved there needs the same change here.
    const int larguras[] = {28, 40, 50, 80, 200, 240, 90, 100, 100, 70};
    for (int i = 0; i < int(std::size(larguras)); ++i)
        cxGridDBTVNFSe->horizontalHeader()->resizeSection(i, larguras[i]);
    // The grid takes the free height only when the tab has a vertical layout; with another layout,
    // or none, it stays a plain child of the tab.
    if (auto* layout = qobject_cast<QVBoxLayout*>(aba->layout()))
        layout->addWidget(cxGridDBTVNFSe, 1);
}

PaginaNFSe::~PaginaNFSe() = default;

void PaginaNFSe::Q_NFSeAfterOpen()
{
    if (db::Field* valor = Q_NFSe->findField(QStringLiteral("VALOR_TOTAL")))
        valor->setDisplayFormat(QStringLiteral("#,0.00"));
}

db::DataSet* PaginaNFSe::queryPrincipal() const
{
    return Q_NFSe;
}

QAbstractItemView* PaginaNFSe::grade() const
{
    return cxGridDBTVNFSe;
}

bool PaginaNFSe::paginaNFSeAtiva() const
{
    return moldura().paginaAtiva(TipoPagina::NFSe);
}

void PaginaNFSe::reabrirLista()
{
    // The text is built again because m_chave is part of it. Closing throws away the cached ticks,
    // and the key list must still hold its ids at this point.
    Q_NFSe->close();
    Q_NFSe->setSqlText(sqlNotasServico(QString::number(m_chave)));
    Q_NFSe->open();
}

// Opens the page for key list `id` and answers false, after a warning, when it has no invoices.
// The common buttons are set before the query runs, so they are already changed when it answers
// false.
bool PaginaNFSe::abrir(int id)
{
    IMolduraManager& m = moldura();
    for (const BotaoManager botao : {BotaoManager::Selecao, BotaoManager::Envia, BotaoManager::Resolve,
                                     BotaoManager::Reenvia})
        m.exibirBotao(botao, true);
    for (const BotaoManager botao : {BotaoManager::Comprovante, BotaoManager::Encerra, BotaoManager::InserirCondutor,
                                     BotaoManager::TermoCompromisso, BotaoManager::Certificados})
        m.exibirBotao(botao, false);
    m_chave = id;
    // Cleared before the list opens, so that after an empty list or an exception aoFechar leaves
    // the mode list alone.
    m_exibida = false;
    reabrirLista();
    if (Q_NFSe->isEmpty()) {
        ui::warning(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"));
        return false;
    }
    // The printed paper of a service invoice is its own auxiliary document, not a DANFE.
    m.definirDocumentoImpresso(QStringLiteral("DANFSE"));
    m.recarregarParametros();
    // The company is that of the list's current row, just after opening; the empty check above
    // guarantees there is one.
    m.clienteManager().setarParametrosEDocNFCe(Q_NFSe->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(),
                                               TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC);
    exibirStatusServico();
    m_exibida = true;
    return true;
}

void PaginaNFSe::aoFechar()
{
    // The flag is read and cleared in one step, so a second close without a new abrir does
    // nothing.
    if (std::exchange(m_exibida, false))
        limitarModoNormal();
}

void PaginaNFSe::exibirStatusServico()
{
    IMolduraManager& m = moldura();
    // The button's enabled state works as a latch: the first call disables it and sets the panel,
    // and later calls return here until something enables it again.
    if (!m.btnAtualizaStatusHabilitado())
        return;
    // The server transmits to the city hall: no status of the tax authority to show.
    m.setBtnAtualizaStatusHabilitado(false);
    m.setLblAmbiente(QStringLiteral("Produção"));
    m.setGroupBoxMotivoContingenciaVisivel(false);
    m.setLblSefaz(QStringLiteral("-"));
    m.setLblScan(QStringLiteral("-"));
    limitarModoNormal();
    m.pararTimerAtualizaStatus();
}

void PaginaNFSe::limitarModoNormal()
{
    IComboModo& modos = moldura().listaModos();
    modos.clear();
    modos.addItem(QStringLiteral("Normal"));
    modos.setCurrentIndex(0);
}

// Checks the whole selection, asks for confirmation, takes the cancellation data once and applies
// it to each invoice that passed the check.
void PaginaNFSe::cancelar()
{
    IMolduraManager& m = moldura();
    db::Query& selecao = *selecionarNFSe();
    // No SCAN for invoices: the server sends them to the city hall.
    const SelecaoCancelamentoNFe verificadas = verificarSelecaoCancelamentoNFe(selecao, RegrasCancelamentoNFe{});
    if (ui::confirmation(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?")) != ui::Button::Yes)
        return;
    // The dialog gets a single company, that of the first selected invoice.
    selecao.first();
    const double empresa = selecao.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    m.limparLog();
    const TDadosCancelamento dados = m.solicitarCancelamento(&selecao, empresa);
    // Leaving here, or on "No" above, happens before the guard that reopens the list exists, so
    // the user's ticks stay as they were.
    if (!dados.cancelar)
        return;
    OpcoesCicloNFeServidor opcoes;
    opcoes.pagina = TipoPagina::NFSe;
    opcoes.avisar = [](const QString& texto) { ui::warning(texto); };
    opcoes.mostrarErro = [](const QString& texto) { ui::error(texto); };
    opcoes.manifestoAtivo = [](double id_nota) { return descricaoMDFeAtivo(0, id_nota); };
    CicloNFeServidor ciclo(m.clienteManager(), m, opcoes);
    // The list shows what the run left, also after a failure.
    const auto reabrir = qScopeGuard([this] { reabrirLista(); });
    // The ids come from the check and not from the cursor, so locate moves to each invoice's row
    // before dadosCancelamentoDaNota is given the selection. An id not found is skipped.
    for (const double id : verificadas.cancelaveis) {
        if (selecao.locate(QStringLiteral("ID_NOTA_FISCAL"), id))
            ciclo.cancelarNFe(id, dadosCancelamentoDaNota(dados, selecao), selecao.database());
    }
}

// Builds a new cycle at each call, so it carries the city and CNPJ found in the parameters at that
// moment. The last callback lets the cycle refresh the list while it runs; that reopens Q_NFSe
// only, so a loop over Q_NFeSelecionada keeps its place.
CicloNFSe PaginaNFSe::ciclo()
{
    db::Query& p = moldura().parametros();
    CicloNFSe::Empresa empresa{p.fieldByName(QStringLiteral("CIDADE")).asString(),
                               p.fieldByName(QStringLiteral("CNPJ")).asString()};
    QWidget* janela = aba()->window();
    return CicloNFSe(
        moldura().clienteManager(), moldura(), empresa,
        [janela](const QString& numero) {
            // The dialog lives on the stack for the length of the modal call, and nothing is read
            // back from it here.
            TF_eDocSetaChaveNFSe dialogo(janela);
            dialogo.edNFSe->setText(numero);
            ui::showModal(dialogo);
        },
        [this] { reabrirLista(); });
}

db::Query* PaginaNFSe::selecionarNFSe()
{
    // Cleared even when the list is closed, so that ids of an earlier selection cannot remain; a
    // closed list then gives an empty selection.
    LimpaClausulaIn(1);
    if (Q_NFSe->active()) {
        // Comes before the rows are read, so that an edit still pending on the current row is
        // settled first.
        Q_NFSe->checkBrowseMode();
        const int colunaId = Q_NFSe->fieldByName(kIdNFSe).index();
        const int colunaSel = Q_NFSe->fieldByName(kSelNFSe).index();
        // Reads by row number instead of moving the cursor, so the user's current row stays where
        // it is. With ids 11, 12, 13 and SEL 1, 0, 1, key list 1 receives 11 and 13.
        for (int linha = 0; linha < Q_NFSe->recordCount(); ++linha)
            if (Q_NFSe->rowValueAt(linha, colunaSel).toInt() == 1)
                InsereClausulaIn(1, Q_NFSe->rowValueAt(linha, colunaId).toDouble());
    }
    // The SQL text is unchanged, so only closing and opening makes the query see the new content
    // of key list 1.
    Q_NFeSelecionada->close();
    Q_NFeSelecionada->open();
    return Q_NFeSelecionada;
}

// `situacoes` is a set of status letters written as one string. The first row outside it refuses
// the whole selection: with "D", the rows D, D, P warn once, at the third. After true the cursor
// stands at the end of the selection.
bool PaginaNFSe::verificarSelecao(db::DataSet& selecao, const QString& situacoes, const QString& mensagem)
{
    if (selecao.isEmpty()) {
        ui::warning(QStringLiteral("Atenção! Selecione uma NFS-e para prosseguir! "));
        return false;
    }
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        if (!situacoes.contains(selecao.fieldByName(QStringLiteral("SITUACAO")).asString())) {
            ui::warning(mensagem);
            return false;
        }
    }
    return true;
}

void PaginaNFSe::enviar()
{
    db::Query* selecao = selecionarNFSe();
    if (!verificarSelecao(*selecao, QStringLiteral("D"), QStringLiteral("Atenção! Somente é permitido enviar NFS-e em Digitação!")))
        return;
    moldura().limparLog();
    try {
        ciclo().enviarLoteNFSe(*selecao, BuscaUsuarioBanco());
        moldura().exibirLog(QString());
    } catch (const platform::Abort&) {
        // Caught ahead of the general handler so that a silent abort is not logged as a failure.
        // It also leaves without reopening the list.
        throw;
    } catch (const std::exception& e) {
        moldura().exibirLog(platform::messageOf(e), cor::falha());
    }
    // Reached after a logged failure too, so the list shows the statuses of invoices handled
    // before the error.
    reabrirLista();
}

// Takes only invoices in 'P'. Nothing is caught here: an exception goes on to the caller and the
// list is not reopened.
void PaginaNFSe::resolver()
{
    db::Query* selecao = selecionarNFSe();
    if (!verificarSelecao(*selecao, QStringLiteral("P"),
                          QStringLiteral("Atenção! Somente é permitido resolver NFS-e em Processamento!")))
        return;
    moldura().limparLog();
    ciclo().resolverNFSe(*selecao);
    reabrirLista();
}

void PaginaNFSe::reenviarEmail()
{
    db::Query* selecao = selecionarNFSe();
    // Needed because the e-mail check starts at the current row and would pass over those before
    // it.
    selecao->first();
    gerenciaReenvioemailsNFSe(*selecao);
}

void PaginaNFSe::inutilizar()
{
    moldura().abrirInutilizacao(1);
}

void PaginaNFSe::exportarXml()
{
    db::Query* selecao = selecionarNFSe();
    selecao->first();
    // The check answers with the text of its refusal; an empty text means the export may go on.
    if (const QString aviso = verificaSelecaoExportaXml(*selecao); !aviso.isEmpty()) {
        ui::warning(aviso);
        return;
    }
    if (ui::messageDlg(ui::DialogKind::Confirmation, QString(), QStringLiteral("Deseja realmente Exportar o XML?"),
                       ui::Button::Yes | ui::Button::No) != ui::Button::Yes)
        return;
    // An empty path ends the operation before the log is cleared.
    const QString pasta = escolherPasta(aba()->window());
    if (pasta.isEmpty())
        return;
    moldura().limparLog();
    db::Query& p = moldura().parametros();
    const CicloNFSe::Empresa empresa{p.fieldByName(QStringLiteral("CIDADE")).asString(),
                                     p.fieldByName(QStringLiteral("CNPJ")).asString()};
    // The first failure ends the loop, and invoices already exported are not undone. The error is
    // shown, the operation buttons are enabled again and the exception still goes on to the
    // caller, so the success line is logged only when every row went through.
    try {
        for (selecao->first(); !selecao->eof(); selecao->next())
            exportarXmlNFSe(moldura().clienteManager(), moldura(), empresa, selecao->fieldByName(kIdNFSe).asFloat(),
                            pasta);
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::error(platform::messageOf(e));
        moldura().habilitarBotoesOperacao(true, true);
        throw;
    }
    moldura().exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, cor::sucesso());
}

// Refuses by throwing Abort rather than by a return value, so the caller needs no test. It reads
// on to the end of the query and leaves the cursor there.
void PaginaNFSe::verificaSelecaoReenviarEmailNFSe(db::DataSet& query)
{
    if (query.isEmpty()) {
        ui::warning(QStringLiteral("Atenção! Selecione uma NFS-e para prosseguir! "));
        throw platform::Abort();
    }
    // The refused numbers are gathered first so that one warning names them all: documents 101,
    // 102, 103 in 'A', 'D', 'C' give a warning for 102.
    QStringList recusadas;
    for (; !query.eof(); query.next()) {
        const QString situacao = query.fieldByName(QStringLiteral("SITUACAO")).asString();
        if (!situacao.startsWith(QLatin1Char('A')) && !situacao.startsWith(QLatin1Char('C')))
            recusadas << query.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
    }
    if (!recusadas.isEmpty()) {
        ui::warning(QStringLiteral("Para a(s) NFSe(s) %1 selecionada(s) não é permitido envio de email! Somente é "
                                   "permitido enviar e-mail de NFSes Autorizadas ou Canceladas! ")
                        .arg(recusadas.join(QLatin1Char(','))));
        throw platform::Abort();
    }
}

void PaginaNFSe::gerenciaReenvioemailsNFSe(db::DataSet& query)
{
    verificaSelecaoReenviarEmailNFSe(query);
    if (ui::messageDlg(ui::DialogKind::Confirmation, QString(), QStringLiteral("Deseja reenviar o email da NFS-e?"),
                       ui::Button::Yes | ui::Button::No) != ui::Button::Yes)
        return;
    moldura().limparLog();
    // One cycle serves the whole loop, so each e-mail uses the same company data.
    CicloNFSe c = ciclo();
    // Goes back to the first row because the check above has run the cursor to the end.
    for (query.first(); !query.eof(); query.next())
        c.enviarEmailNFSe(query.fieldByName(kIdNFSe).asFloat(), query.fieldByName(QStringLiteral("NOME_DESTINATARIO")).asString(),
                          query.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString(),
                          query.fieldByName(QStringLiteral("ID_ENTIDADE_DEST")).asFloat());
}

void PaginaNFSe::marcar(int valor)
{
    if (!Q_NFSe->active())
        return;
    // The reference is taken once and follows the cursor, giving the value of whichever row is
    // current.
    db::Field& sel = Q_NFSe->fieldByName(kSelNFSe);
    for (Q_NFSe->first(); !Q_NFSe->eof(); Q_NFSe->next()) {
        // For -1 the new tick is 1 minus the old one: 1 becomes 0 and 0 becomes 1. Other values
        // are written as they are.
        const int novo = valor < 0 ? 1 - int(sel.asInteger()) : valor;
        // Rows that already have the wanted tick are not edited.
        if (sel.asInteger() == novo)
            continue;
        Q_NFSe->edit();
        sel.setAsInteger(novo);
        Q_NFSe->post();
    }
    // The loop ends past the last row, so the cursor is put back on the first one; the row the
    // user was on is not restored.
    Q_NFSe->first();
}

void PaginaNFSe::selecionarTodos()
{
    marcar(1);
}

void PaginaNFSe::desmarcarTodos()
{
    marcar(0);
}

void PaginaNFSe::inverterSelecao()
{
    marcar(-1);
}

} // namespace edoc
