/*
 * Changes the status of a document row through one guarded UPDATE, so that the database decides
 * which of several desktops gets it. The functions under `documento` describe the table of each
 * kind, and the four public functions add the new status and the condition the old one must meet.
 * All four go through `atualizarCondicionado`, which runs the statement, commits and returns the
 * row count. The two claims turn that count into a yes or no, while the other two ignore it.
 */
#include "edoc_core/reserva_documento.h"

#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/params.h"
#include "platform/db/query.h"

#include <exception>

namespace documento {

// Like the other descriptions, a function-local static: built on the first call and valid until
// the program ends, so callers may keep the reference.
const TabelaDocumento& mdfe()
{
    static const TabelaDocumento t{QStringLiteral("MERVA_FIS.MDFE"), QStringLiteral("ID_MDFE"),
                                   QStringLiteral("SITUACAO_MDFE"), QStringLiteral("USUARIO_TRANSMISSAO"),
                                   QStringLiteral("a MDFe")};
    return t;
}

const TabelaDocumento& nfe()
{
    static const TabelaDocumento t{QStringLiteral("MERVA_NFE.NOTA_FISCAL"), QStringLiteral("ID_NOTA_FISCAL"),
                                   QStringLiteral("SITUACAO"), QStringLiteral("USUARIO_TRANSMISSAO"),
                                   QStringLiteral("a NFe")};
    return t;
}

// Same table and columns as `nfe()`, so a claim made through one also blocks the other; only the
// name used in messages differs.
const TabelaDocumento& nfse()
{
    static const TabelaDocumento t{QStringLiteral("MERVA_NFE.NOTA_FISCAL"), QStringLiteral("ID_NOTA_FISCAL"),
                                   QStringLiteral("SITUACAO"), QStringLiteral("USUARIO_TRANSMISSAO"),
                                   QStringLiteral("a NFSe")};
    return t;
}

const TabelaDocumento& cte()
{
    static const TabelaDocumento t{QStringLiteral("MERVA_FIS.CTE"), QStringLiteral("ID_CTE"), QStringLiteral("SITUACAO"),
                                   QStringLiteral("USUARIO_TRANSMISSAO"), QStringLiteral("a CTe")};
    return t;
}

// The empty user column makes `atribuicaoUsuario` return nothing, so a claim here sets the status
// alone.
const TabelaDocumento& nfce()
{
    static const TabelaDocumento t{QStringLiteral("MERVA_PDV.CUPOM"), QStringLiteral("ID_CUPOM"),
                                   QStringLiteral("SITUACAO"), QString(), QStringLiteral("a NFCe")};
    return t;
}

} // namespace documento

namespace {

// The leading comma lets the result follow the status assignment directly, as in "SITUACAO = 'P',
// USUARIO_TRANSMISSAO = TRIM(USER)". USER is the database session's login.
QString atribuicaoUsuario(const TabelaDocumento& t)
{
    return t.usuarioTransmissao.isEmpty() ? QString()
                                          : QStringLiteral(", %1 = TRIM(USER)").arg(t.usuarioTransmissao);
}

// One conditional update, committed at once; the number of rows it changed.
qint64 atualizarCondicionado(const TabelaDocumento& t, double id, const QString& atribuicao, const QString& condicao,
                             const QString& conexao, const QString& estado = QStringLiteral("em processamento"))
{
    try {
        // The query object serves only to reach the connection named by `conexao`.
        db::Query query(nullptr, conexao);
        db::Params params;
        params.add(QStringLiteral("ID")).setAsFloat(id);
        db::Connection& banco = query.database().connection();
        // Only the id is bound. Table, columns and condition become part of the SQL text, so they
        // must come from constants in the code. When two sessions meet on a row, the second waits
        // for the first one's commit, finds the condition no longer true and changes 0 rows.
        const qint64 linhas = banco.execute(QStringLiteral("UPDATE /*PRG#5053*/ %1 SET %2 WHERE %3 = :ID AND %4")
                                                .arg(t.tabela, atribuicao, t.id, condicao),
                                            params);
        // Releases the row lock and shows the claim to the other desktops. It also commits
        // whatever else was pending in the same session.
        banco.execute(QStringLiteral("COMMIT"), {});
        return linhas;
    } catch (const std::exception& e) {
        // A database failure leaves as an exception with the document and target status in front,
        // so a false from a claim means only that the row did not qualify.
        throw platform::Error(QStringLiteral("Problemas ao setar %1 %2\r").arg(t.descricao, estado) +
                              platform::messageOf(e));
    }
}

} // namespace

// NVL makes a null status count as 'D'; a plain comparison would not match null and such a row
// could not be claimed.
bool reservarParaEnvio(const TabelaDocumento& t, double id, const QString& conexao)
{
    return atualizarCondicionado(t, id, t.situacao + QStringLiteral(" = 'P'") + atribuicaoUsuario(t),
                                 QStringLiteral("NVL(%1, 'D') = 'D'").arg(t.situacao), conexao) == 1;
}

bool reservarParaCancelamento(const TabelaDocumento& t, double id, const QString& conexao)
{
    return atualizarCondicionado(t, id, t.situacao + QStringLiteral(" = 'P'") + atribuicaoUsuario(t),
                                 QStringLiteral("%1 = 'A'").arg(t.situacao), conexao) == 1;
}

// 'P' is in the list too, so a row already in process is written again with the current user. A
// settled row is skipped without any error.
void manterEmProcessamento(const TabelaDocumento& t, double id, const QString& conexao)
{
    atualizarCondicionado(t, id, t.situacao + QStringLiteral(" = 'P'") + atribuicaoUsuario(t),
                          QStringLiteral("NVL(%1, 'D') IN ('D', 'P')").arg(t.situacao), conexao);
}

// Leaves the transmitting user as the claim set it, and does nothing to a row that is not in 'P'.
void devolverParaDigitacao(const TabelaDocumento& t, double id, const QString& conexao)
{
    atualizarCondicionado(t, id, t.situacao + QStringLiteral(" = 'D'"), QStringLiteral("%1 = 'P'").arg(t.situacao),
                          conexao, QStringLiteral("em digitação"));
}
