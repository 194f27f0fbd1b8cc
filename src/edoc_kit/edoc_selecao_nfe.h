#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_frame/documentos_notas.h"
#include "edoc_frame/pagina_notas_sql.h"

#include <QList>
#include <QObject>
#include <QString>

namespace db {
class DataSet;
class Query;
} // namespace db

namespace edoc {

// The notes' working selection of the NF-e, purchase-order and romaneio pages: key list 1 holds the
// notes the buttons work on (key list 10 their receivables), `Q_NFeSelecionada` lists them with
// what the operations read, and the checks before a send, a resolve or a print.
class SelecaoNFe : public QObject
{
    Q_OBJECT
public:
    explicit SelecaoNFe(QObject* dono);

    db::Query* Q_NFeSelecionada;

    // Empties key lists 1 and 10, puts `ids` into key list 1 (and `titulos` into key list 10), and
    // returns the selection, open.
    db::Query* selecionar(const QList<double>& ids, const QList<double>& titulos = {});

    // The checks of a send ("E", at most 50 notes, all in typing, a contingency reason outside the
    // normal mode) or a resolve ("R", all in process) over the open selection. Each failed check
    // warns; false when any did.
    bool verificaSelecaoEnvio(const QString& operacao, const TFormaEmissao& forma, const QString& motivo);
};

// The statements of the kit-mode notes' pages (those both managers list are in
// edoc_frame/pagina_notas_sql.h).
namespace sql_nfe {
QString nfe();              // Q_NFe, parameter id_nota_fiscal
QString nfeSelecionada();   // Q_NFeSelecionada, the notes of key list 1
QString romaneio();         // Q_Romaneio, the notes of the load lists of key list 14
} // namespace sql_nfe

} // namespace edoc
