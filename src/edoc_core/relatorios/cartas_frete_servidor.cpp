/*
 * Splits the CT-e of key list 1 into new and already printed ones with a single query, then leaves
 * the reading of the letters to `lerCartasFrete`. List 1 must be filled before the call; lists 5
 * and 6 are rebuilt on each call and carry the split to the reading step.
 */
#include "edoc_core/relatorios/cartas_frete_servidor.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/relatorios/carta_frete_consulta.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace {

constexpr int kListaImpressas = 5;
constexpr int kListaNovas = 6;

} // namespace

bool lerCartasFreteSelecionadas(CartasFreteSelecionadas& cartas)
{
    LimpaClausulaIn(kListaImpressas);
    LimpaClausulaIn(kListaNovas);
    db::Query selecao;
    // `EXISTS` keeps one row per CT-e however many prints there are. A missing issue form is read
    // as 1, so such a CT-e must be authorised to pass.
    selecao.setSqlText(QStringLiteral(
        "SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SITUACAO, NVL(C.FORMA_EMISSAO, 1) FORMA_EMISSAO, "
        "CASE WHEN EXISTS (SELECT 1 FROM MERVA_FIS.CTE_CARTA_FRETE F JOIN MERVA_FIS.CTE_CARTA_FRETE_EMISSAO E "
        "ON E.ID_CTE_CARTA_FRETE = F.ID_CTE_CARTA_FRETE WHERE F.ID_CTE = C.ID_CTE) THEN 1 ELSE 0 END IMPRESSA "
        "FROM MERVA_FIS.CTE C WHERE C.ID_CTE IN (SELECT L.NUMERO FROM MERVA.CLAUSULA_IN L WHERE L.CHAVE = 1) "
        "ORDER BY C.ID_CTE"));
    selecao.open();
    // Here `cartas` is left as the caller passed it, though lists 5 and 6 are already empty.
    if (selecao.isEmpty())
        return false;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        if (selecao.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("A") &&
            selecao.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger() == 1) {
            avisosUsuario().aviso(QStringLiteral("O CT-e ") + selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString() +
                                  QStringLiteral(" Não esta com situação Autorizada! Por favor Verifique."));
            continue;
        }
        InsereClausulaIn(selecao.fieldByName(QStringLiteral("IMPRESSA")).asInteger() == 1 ? kListaImpressas : kListaNovas,
                         selecao.fieldByName(QStringLiteral("ID_CTE")).asFloat());
    }
    // The same letters, header decision and own-fleet exclusion as the kit-mode manager's.
    cartas = lerCartasFrete();
    // Also true when every CT-e was refused, so `cartas` may hold no letters.
    return true;
}
