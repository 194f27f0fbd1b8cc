/*
 * Describes each child table of the manifest once, as data, and turns such a description into a
 * working query. The accessors return constant records with the names, SQL and write statements of
 * one table; `cria` builds a query from a record and installs the hook that numbers new rows. A
 * query leaves `cria` closed, and `reabre` loads it for a given manifest. `executaEReabre` wraps
 * an operation that must be followed by a reload, even when it fails.
 */
#include "mdfe/mdfe_detalhes_manifesto.h"

#include "frame/U_MERVA.h"
#include "mdfe/mdfe_sql.h"
#include "platform/db/query.h"

namespace mdfe::detalhes {

// The record is built on the first call and lives until the program ends, so callers may keep the
// reference. The initialiser is positional: name, table, key and sequence are all plain strings,
// and two of them swapped would still compile. The other accessors work the same way.
const Detalhe& documentos()
{
    static const Detalhe d{"Q_Documentos",
                           "MERVA_FIS.MDFE_DOCUMENTO",
                           "ID_MDFE_DOCUMENTO",
                           "merva_fis.sq_mdfe_documento",
                           sql::consultaDocumentos(),
                           sql::gravacaoDocumentos()};
    return d;
}

const Detalhe& motorista()
{
    static const Detalhe d{"Q_Motorista",
                           "MERVA_FIS.MDFE_MOTORISTA",
                           "ID_MDFE_MOTORISTA",
                           "MERVA_FIS.SQ_MDFE_MOTORISTA",
                           sql::consultaMotoristas(),
                           sql::gravacaoMotoristas()};
    return d;
}

const Detalhe& valePedagio()
{
    static const Detalhe d{"Q_ValePedagio",
                           "MERVA_FIS.MDFE_VALE_PEDAGIO",
                           "ID_MDFE_VALE_PEDAGIO",
                           "MERVA_FIS.SQ_MDFE_VALE_PEDAGIO",
                           sql::consultaValesPedagio(),
                           sql::gravacaoValesPedagio()};
    return d;
}

const Detalhe& ciot()
{
    static const Detalhe d{"Q_MDfeCiot",         "MERVA_FIS.MDFE_CIOT",
                           "ID_MDFE_CIOT",       "merva_fis.sq_mdfe_ciot",
                           sql::consultaCiots(), sql::gravacaoCiots()};
    return d;
}

const Detalhe& lacre()
{
    static const Detalhe d{"Q_Lacre",
                           "MERVA_FIS.MDFE_LACRE",
                           "ID_MDFE_LACRE",
                           "MERVA_FIS.SQ_MDFE_LACRE",
                           sql::consultaLacres(),
                           sql::gravacaoLacres()};
    return d;
}

const Detalhe& percurso()
{
    static const Detalhe d{"Q_Percurso",
                           "MERVA_FIS.MDFE_UF_PERCURSO",
                           "ID_MDFE_UF_PERCURSO",
                           "merva_fis.sq_mdfe_uf_percurso",
                           sql::consultaPercurso(),
                           sql::gravacaoPercurso()};
    return d;
}

const Detalhe& contratante()
{
    static const Detalhe d{"Q_Contratante",
                           "MERVA_FIS.MDFE_CONTRATANTE",
                           "ID_MDFE_CONTRATANTE",
                           "merva_fis.sq_mdfe_contratante",
                           sql::consultaContratantes(),
                           sql::gravacaoContratantes()};
    return d;
}

const Detalhe& seguro()
{
    static const Detalhe d{"Q_mdfe_seguro",        "MERVA_FIS.MDFE_SEGURO",
                           "ID_MDFE_SEGURO",       "merva_fis.sq_mdfe_seguro",
                           sql::consultaSeguros(), sql::gravacaoSeguros()};
    return d;
}

const Detalhe& pagamentoFrete()
{
    static const Detalhe d{"Q_PagamentoFrete",
                           "MERVA_FIS.MDFE_PAGAMENTO_FRETE",
                           "ID_MDFE_PAGAMENTO_FRETE",
                           "MERVA_FIS.SQ_MDFE_PAGAMENTO_FRETE",
                           sql::consultaPagamentosFrete(),
                           sql::gravacaoPagamentosFrete()};
    return d;
}

db::Query* cria(QObject* dono, const Detalhe& detalhe, std::function<QVariant()> idMdfe)
{
    auto* query = new db::Query(dono);
    query->setObjectName(QLatin1String(detalhe.nome));
    // The text must be set before the loop below, which walks the parameters this SQL declares.
    query->setSqlText(detalhe.sql);
    // A list not yet opened for a manifest (or, for the documents, for a kind) holds no rows: its
    // parameters are NULL until then, never left without a value.
    for (db::Param& p : query->params())
        p.clear();
    query->setCachedUpdates(true);
    query->setUpdateObject(detalhe.gravacao);
    // Key and sequence are copied into strings the hook owns, so it doesn't depend on `detalhe`
    // after this function returns.
    const QString chave = QLatin1String(detalhe.chave);
    const QString sequencia = QLatin1String(detalhe.sequencia);
    // The key is drawn when a row is inserted, not when it is written. `idMdfe` is called again at
    // each insertion, so it gives the manifest current at that moment; whatever it captures must
    // live as long as the query.
    query->afterInsert = [chave, sequencia, idMdfe = std::move(idMdfe)](db::DataSet& ds) {
        ds.fieldByName(chave).setValue(GeraSequencial(sequencia));
        ds.fieldByName(QStringLiteral("ID_MDFE")).setValue(idMdfe());
    };
    return query;
}

// Unlike `cria`, this sets up neither cached updates nor an insert hook, and leaves the parameters
// as they are. The caller opens the query.
db::Query* consulta(QObject* dono, const char* nome, const QString& sql)
{
    auto* query = new db::Query(dono);
    query->setObjectName(QLatin1String(nome));
    query->setSqlText(sql);
    return query;
}

// Only ID_MDFE is set here. Any other parameter, such as the kind of the documents, must be given
// its value before this call.
void reabre(db::Query& query, const QVariant& idMdfe)
{
    query.close();
    if (db::Param* id = query.params().findParam(QStringLiteral("ID_MDFE")))
        id->setValue(idMdfe);
    query.open();
}

void executaEReabre(const std::function<void()>& acao, const std::function<void()>& reabre)
{
    try {
        acao();
    } catch (...) {
        try {
            reabre();
        } catch (...) {
            // the action's failure is the one the user must read
        }
        // Rethrows the action's exception with its original type, since the inner handler has
        // already ended. If the action throws A and the reopening throws B, the caller gets A.
        throw;
    }
    // Kept outside the `try`, so that a failure here reaches the caller and doesn't trigger a
    // second reopening.
    reabre();
}

} // namespace mdfe::detalhes
