/*
 * Lists notes with a tick column and runs the NF-e operations on the ticked ones, as the common
 * base of the purchase-order and romaneio pages. A derived page supplies the SQL and opens the
 * list; idsMarcados reads the ticks row by row, and selecionar passes those ids to the selection
 * object that the operations work on. All tick changes end in marcarLinhas, which finds each row
 * by note id. Reopening the list brings back its default ticks, so executarEReabrir notes the
 * ticked ids before an operation and restores them afterwards.
 */
#include "edoc_kit/edoc_pagina_notas.h"

#include "edoc_companions/horarios_grade.h"
#include "edoc_core/moldura_manager.h"
#include "edoc_frame/observacoes_notas.h"
#include "platform/core/error.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include "edoc_core/forma_emissao.h"
#include "edoc_core/modos_emissao.h"
#include "platform/kit/componentes.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace edoc {

namespace {

const QString kIdNota = QStringLiteral("ID_NOTA_FISCAL");
const QString kSelNota = QStringLiteral("SEL");

} // namespace

// nomeGrade is both the grid's object name and the key given to columnsOf. tipo adds the load
// columns and picks the button's name. The list stays closed: the derived page opens it, after
// setting a parameter if its SQL needs one.
PaginaListaNotas::PaginaListaNotas(IMolduraManager& moldura, TipoPagina tipo, kit::IKitNFe& spdNFe, QWidget* aba,
                                   const char* nomeLista, const char* nomeGrade, const QString& sql)
    : PaginaEdoc(moldura, tipo, aba), Q_Observacoes(new db::Query(this)), DS_Observacoes(new ui::DataSource(this)),
      m_spdNFe(spdNFe), m_lista(new db::Query(this)), m_fonte(new ui::DataSource(this)),
      m_selecao(new SelecaoNFe(this))
{
    Q_Observacoes->setObjectName(QStringLiteral("Q_Observacoes"));
    Q_Observacoes->setSqlText(sql_nfe::observacoes());
    // The dialog edits the text in the cache and writes it itself to every selected note.
    Q_Observacoes->setCachedUpdates(true);
    DS_Observacoes->setObjectName(QStringLiteral("DS_Observacoes"));
    DS_Observacoes->setDataSet(Q_Observacoes);

    m_lista->setObjectName(QLatin1String(nomeLista));
    m_lista->setSqlText(sql);
    // Ticks never reach the database.
    m_lista->setCachedUpdates(true);
    m_lista->afterOpen = [this](db::DataSet&) {
        m_lista->fieldByName(QStringLiteral("VALOR_TOTAL")).setDisplayFormat(QStringLiteral("#,0.00"));
        // findField answers null for a field the SQL does not bring, so a list without PESO_BRUTO
        // opens normally; VALOR_TOTAL is expected in every list.
        if (db::Field* peso = m_lista->findField(QStringLiteral("PESO_BRUTO")))
            peso->setDisplayFormat(QStringLiteral("#,0.000"));
    };
    m_fonte->setDataSet(m_lista);

    m_grade = new ui::DBGrid(aba);
    m_grade->setObjectName(QLatin1String(nomeGrade));
    m_grade->setDataSource(m_fonte);
    using Coluna = ui::DataSetModel::ColumnDef;
    const auto coluna = ui::DataSetModel::columnsOf(QString::fromLatin1(nomeGrade));
    // The tick must stay the first column: the header call further down narrows section 0 to 28
    // pixels on that assumption.
    Coluna selecao = coluna("SEL", QString(QChar(0x2713)));
    selecao.tick = true;
    QList<Coluna> colunas{selecao,
                          coluna("TIPO", QStringLiteral("Tipo")),
                          coluna("MODELO", QStringLiteral("Mod")),
                          coluna("ESPECIE", QStringLiteral("Esp")),
                          coluna("SERIE", QStringLiteral("Série")),
                          coluna("NUMERO_DOCUMENTO", QStringLiteral("Documento")),
                          coluna("SITUACAO_NOTA", QStringLiteral("Situação")),
                          coluna("MODO", QStringLiteral("Modo")),
                          coluna("NOME_DEST", QStringLiteral("Destinatário")),
                          coluna("DATA_EMISSAO", QStringLiteral("Emissão")),
                          coluna("VALOR_TOTAL", QStringLiteral("Valor Total")),
                          coluna("ID_NOTA_FISCAL", QStringLiteral("Nota")),
                          coluna("CHAVE_ACESSO", QStringLiteral("Chave Acesso"))};
    if (tipo == TipoPagina::Romaneio)
        colunas << coluna("SEQUENCIAL_ROMANEIO", QStringLiteral("Romaneio"))
                << coluna("PESO_BRUTO", QStringLiteral("Peso Bruto"))
                << coluna("NOME_TRANSPORTADORA", QStringLiteral("Transportadora"))
                << coluna("REENTREGA", QStringLiteral("Reentrega"));
    m_grade->setColumns(colunas);
    edoc::horariosDaGradeNoEstado(*m_grade, {QStringLiteral("DATA_EMISSAO")});
    m_grade->horizontalHeader()->resizeSection(0, 28);
    m_observacoes = new QPushButton(QStringLiteral("Observações"), aba);
    m_observacoes->setObjectName(tipo == TipoPagina::Romaneio ? QStringLiteral("btnObservacoesRomaneio")
                                                              : QStringLiteral("btnObservacoesCompraGado"));
    m_observacoes->setAutoDefault(false);
    ui::connectGuarded(m_observacoes, &QPushButton::clicked, this, &PaginaListaNotas::observacoes);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(m_observacoes);
    botoes->addStretch(1);
    auto* layout = static_cast<QVBoxLayout*>(aba->layout());
    layout->addLayout(botoes);
    // The grid goes in last. PaginaRomaneio inserts its own button at count() - 1 and relies on
    // the grid being the final item to land just above it.
    layout->addWidget(m_grade, 1);
}

QAbstractButton* PaginaListaNotas::botaoObservacao() const
{
    return m_observacoes;
}

void PaginaListaNotas::observacoes()
{
    abrirObservacoesNotas(*moldura().gerenciador().selecionarNFe(), *Q_Observacoes, DS_Observacoes,
                          moldura().gerenciador(), aba()->window());
}

db::DataSet* PaginaListaNotas::queryPrincipal() const
{
    return m_lista;
}

QAbstractItemView* PaginaListaNotas::grade() const
{
    return m_grade;
}

// Position n in the result is row n of the grid, which marcarLinhas and executarEReabrir rely on.
// A closed list gives an empty result.
QList<double> PaginaListaNotas::idsExibidos() const
{
    QList<double> ids;
    if (!m_lista->active())
        return ids;
    const int coluna = m_lista->fieldByName(kIdNota).index();
    const int linhas = m_grade->dataModel()->rowCount();
    for (int linha = 0; linha < linhas; ++linha)
        ids.append(m_lista->rowValueAt(linha, coluna).toDouble());
    return ids;
}

QList<double> PaginaListaNotas::idsMarcados() const
{
    QList<double> ids;
    if (!m_lista->active())
        return ids;
    // Settles a row still being edited, so that a tick just changed is in the rows read below.
    m_lista->checkBrowseMode();
    const int id = m_lista->fieldByName(kIdNota).index();
    // Values are read by row and column index, which leaves the list's current row where it is.
    const int sel = m_lista->fieldByName(kSelNota).index();
    const int linhas = m_grade->dataModel()->rowCount();
    for (int linha = 0; linha < linhas; ++linha)
        if (m_lista->rowValueAt(linha, sel).toString() == QLatin1String("1"))
            ids.append(m_lista->rowValueAt(linha, id).toDouble());
    return ids;
}

db::Query* PaginaListaNotas::selecionar()
{
    return m_selecao->selecionar(idsMarcados());
}

// Reads the mode list at each call, so a mode changed after the page opened counts for the next
// check or send.
TFormaEmissao PaginaListaNotas::formaEmissao() const
{
    const IComboModo& modos = moldura().listaModos();
    return formaEmissaoNFe(modos.currentIndex(), modos.itemText(modos.currentIndex()));
}

bool PaginaListaNotas::verificaSelecaoEnvio(const QString& operacao)
{
    return m_selecao->verificaSelecaoEnvio(operacao, formaEmissao(), moldura().motivoContingencia());
}

void PaginaListaNotas::reabrirLista()
{
    m_lista->close();
    m_lista->open();
}

void PaginaListaNotas::executarEReabrir(const std::function<void()>& operacao)
{
    // Taken before the operation, because the reopening replaces the ticks with the defaults.
    const QList<double> marcados = idsMarcados();
    const auto reabrir = [&] {
        if (!m_lista->active())
            return;
        reabrirLista();
        const QList<double> exibidos = idsExibidos();
        // Ticks follow the id, not the row. With 10 and 30 ticked before and 10, 20, 30 listed
        // after, the rows get 1, 0, 1. A note that left the list is dropped and a newly listed one
        // comes up unticked, whatever its default.
        marcarLinhas([&](int posicao, int) { return marcados.contains(exibidos.value(posicao)) ? 1 : 0; });
    };
    executarEDepois(operacao, reabrir);
}

// The ids are collected up front because locate and post work on the current row while the loop
// runs. posicao counts within that list, so an id that is not found is skipped without shifting
// the positions of those after it.
void PaginaListaNotas::marcarLinhas(const std::function<int(int posicao, int atual)>& valor)
{
    const QList<double> ids = idsExibidos();
    m_lista->disableControls();
    // Gives the grid its updates back even if an edit or post throws.
    const auto libera = qScopeGuard([this] { m_lista->enableControls(); });
    db::Field& selecao = m_lista->fieldByName(kSelNota);
    for (int posicao = 0; posicao < ids.size(); ++posicao) {
        if (!m_lista->locate(kIdNota, ids[posicao]))
            continue;
        const int novo = valor(posicao, int(selecao.asInteger()));
        // Rows that already hold the wanted tick are not edited, which spares a pointless write to
        // the cache.
        if (selecao.asInteger() == novo)
            continue;
        m_lista->edit();
        selecao.setAsInteger(novo);
        m_lista->post();
    }
    m_lista->first();
}

// Because the list is reopened first, notes added or changed in the database since the last
// reading show up before the ticks are set.
void PaginaListaNotas::marcar(int valor)
{
    reabrirLista();
    m_lista->first();
    marcarLinhas([valor](int, int) { return valor; });
}

// Works on the ticks as they stand: a reopening here would bring back the defaults and invert
// those instead of the user's choice.
void PaginaListaNotas::inverter()
{
    marcarLinhas([](int, int atual) { return atual == 1 ? 0 : 1; });
}

// Called by the derived pages once their list is known to have rows. The parameters are reloaded
// first, since the contingency reasons are read from them.
void PaginaListaNotas::prepararNFe()
{
    IMolduraManager& m = moldura();
    m.recarregarParametros();
    m.carregarMotivosContingencia(m.parametros().fieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).asString());
    ::consultarStatusServicoNFe(m_spdNFe, m);
    m.setGroupBoxMotivoContingenciaVisivel(m_spdNFe.ModoOperacao() != kit::ModoNFe::moNormal);
    m.setLblAmbiente(m_spdNFe.ambiente() == kit::Ambiente::Producao ? QStringLiteral("Produção")
                                                                    : QStringLiteral("Homologação"));
    m.definirDocumentoImpresso(QStringLiteral("DANFE"));
}

// abateFechado and guiaRecolhimento are virtual and asked only when the operation calls them, so
// the derived page's current answers count. The callbacks capture the page, which must outlive the
// object returned.
OperacoesNFe PaginaListaNotas::operacoes()
{
    OperacoesNFe::Pagina pagina;
    pagina.selecionar = [this] { return selecionar(); };
    pagina.verificaSelecaoEnvio = [this](const QString& operacao) { return verificaSelecaoEnvio(operacao); };
    pagina.formaEmissao = [this] { return formaEmissao(); };
    pagina.abateFechado = [this] { return abateFechado(); };
    pagina.guiaRecolhimento = [this] { return guiaRecolhimento(); };
    pagina.dono = aba() ? aba()->window() : nullptr;
    return OperacoesNFe(moldura(), m_spdNFe, pagina);
}

void PaginaListaNotas::enviar()
{
    executarEReabrir([this] { operacoes().enviar(); });
}

void PaginaListaNotas::resolver()
{
    executarEReabrir([this] { operacoes().resolver(); });
}

void PaginaListaNotas::cancelar()
{
    executarEReabrir([this] { operacoes().cancelar(); });
}

// Neither the e-mail nor the export goes through executarEReabrir, so the list and its ticks stay
// untouched.
void PaginaListaNotas::reenviarEmail()
{
    operacoes().reenviarEmail();
}

void PaginaListaNotas::exportarXml()
{
    operacoes().exportarXml();
}

} // namespace edoc
