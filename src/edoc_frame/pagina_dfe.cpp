/*
 * Shows one received document, looked up by its note id, in a read-only grid and sets the
 * manager's buttons for viewing, printing and exporting it. The constructor wires query, data
 * source and grid without reading data; `abrir` runs the query and refuses a document that is not
 * marked as imported. `resultadoNFe` then reports id and situation from the same query, so it has
 * something to return only after `abrir` has found a row.
 */
#include "edoc_frame/pagina_dfe.h"

#include "edoc_companions/horarios_grade.h"
#include "edoc_frame/pagina_notas_sql.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace edoc {

PaginaDFe::PaginaDFe(IMolduraManager& moldura, QWidget* aba)
    : PaginaEdoc(moldura, TipoPagina::DFe, aba), Q_NotasDestinadas(new db::Query(this))
{
    Q_NotasDestinadas->setObjectName(QStringLiteral("Q_NotasDestinadas"));
    Q_NotasDestinadas->setSqlText(sql_nfe::notasDestinadas());
    // Set on each opening, since the format belongs to the field; a result without this column is
    // left alone.
    Q_NotasDestinadas->afterOpen = [this](db::DataSet&) {
        if (db::Field* valor = Q_NotasDestinadas->findField(QStringLiteral("VALOR_TOTAL")))
            valor->setDisplayFormat(QStringLiteral("#,0.00"));
    };
    auto* fonte = new ui::DataSource(this);
    fonte->setDataSet(Q_NotasDestinadas);
    cxGridDBTVDFe = new ui::DBGrid(aba);
    cxGridDBTVDFe->setObjectName(QStringLiteral("cxGridDBTVDFe"));
    cxGridDBTVDFe->setDataSource(fonte);
    // The list is only for looking at: unlike the CT-e lists, it has no tick column to edit.
    cxGridDBTVDFe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const auto coluna = ui::DataSetModel::columnsOf(QStringLiteral("cxGridDBTVDFe"));
    cxGridDBTVDFe->setColumns({coluna("ESPECIE", QStringLiteral("Esp")), coluna("SERIE", QStringLiteral("Série")),
                               coluna("NUMERO_DOCUMENTO", QStringLiteral("Documento")),
                               coluna("SITUACAO_NOTA", QStringLiteral("Situação")),
                               coluna("CODIGO", QStringLiteral("Código")), coluna("NOME", QStringLiteral("Emitente")),
                               coluna("DATA_EMISSAO", QStringLiteral("Emissão")),
                               coluna("VALOR_TOTAL", QStringLiteral("Valor Total")),
                               coluna("MODO", QStringLiteral("Modo")), coluna("PROTOCOLO", QStringLiteral("Protocolo"))});
    // Matched to the columns by position, ten for ten: 40 for the kind, 240 for the issuer's name.
    // Both lists must change together.
    const int larguras[] = {40, 50, 80, 100, 60, 240, 130, 100, 110, 80};
    for (int i = 0; i < int(std::size(larguras)); ++i)
        cxGridDBTVDFe->horizontalHeader()->resizeSection(i, larguras[i]);
    // The supplier's issue on the clock of its state, as the other lists show theirs.
    horariosDaGradeNoEstado(*cxGridDBTVDFe, {QStringLiteral("DATA_EMISSAO")});
    // With another kind of layout, or none, the cast gives null and the grid stays a child of the
    // tab without being laid out.
    if (auto* layout = qobject_cast<QVBoxLayout*>(aba->layout()))
        layout->addWidget(cxGridDBTVDFe, 1);
}

QAbstractItemView* PaginaDFe::grade() const
{
    return cxGridDBTVDFe;
}

// Returns false when the note is not found or its IMPORTADA is not 1. The manager's buttons and
// printed document are then untouched, but the query stays open on whatever it found.
bool PaginaDFe::abrir(int id_nota_fiscal)
{
    // Closed first so that the new id takes effect on opening and no row of an earlier note
    // remains.
    Q_NotasDestinadas->close();
    Q_NotasDestinadas->paramByName(QStringLiteral("id_nota_fiscal")).setAsInteger(id_nota_fiscal);
    Q_NotasDestinadas->open();
    if (Q_NotasDestinadas->isEmpty() || Q_NotasDestinadas->fieldByName(QStringLiteral("IMPORTADA")).asInteger() != 1)
        return false;
    IMolduraManager& m = moldura();
    // Sending, resolving, cancelling and selecting are hidden along with the rest. Visibility is
    // set both ways, hidden here and shown below, so nothing depends on what another page left.
    for (const BotaoManager botao : {BotaoManager::Envia, BotaoManager::Resolve, BotaoManager::Comprovante,
                                     BotaoManager::Documentos, BotaoManager::TermoCompromisso, BotaoManager::Encerra,
                                     BotaoManager::Inutiliza, BotaoManager::Certificados, BotaoManager::Cancela,
                                     BotaoManager::Reenvia, BotaoManager::Selecao, BotaoManager::ExportaRomaneio})
        m.exibirBotao(botao, false);
    for (const BotaoManager botao : {BotaoManager::Preview, BotaoManager::Imprime, BotaoManager::Exporta})
        m.exibirBotao(botao, true);
    // Upper case makes the comparison ignore how the kind is written: "CTe" becomes "CTE" and
    // prints a DACTE. Any other kind, an empty one included, prints a DANFE.
    const QString especie = Q_NotasDestinadas->fieldByName(QStringLiteral("ESPECIE")).asString().toUpper();
    m.definirDocumentoImpresso(especie == QLatin1String("CTE") ? QStringLiteral("DACTE") : QStringLiteral("DANFE"));
    return true;
}

// A closed or empty query gives a default-constructed result, so callers need not check first. A
// note that `abrir` refused for not being imported is still reported, because its row remains
// open.
TNFe PaginaDFe::resultadoNFe() const
{
    TNFe nota;
    if (!Q_NotasDestinadas->active() || Q_NotasDestinadas->isEmpty())
        return nota;
    nota.id_nota = int(Q_NotasDestinadas->fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asInteger());
    nota.situacao = Q_NotasDestinadas->fieldByName(QStringLiteral("SITUACAO")).asString();
    nota.descricao_situacao = Q_NotasDestinadas->fieldByName(QStringLiteral("SITUACAO_NOTA")).asString();
    return nota;
}

db::DataSet* PaginaDFe::queryPrincipal() const
{
    return Q_NotasDestinadas;
}

} // namespace edoc
