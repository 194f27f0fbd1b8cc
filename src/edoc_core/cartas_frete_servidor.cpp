/*
 * Reads the selected CT-es straight from the database, warns about those that may not print, and
 * returns the letters of the rest as new or already printed. The selection is the id list under
 * key 1 of MERVA.CLAUSULA_IN, which must be filled beforehand. The accepted ids are written under
 * two other keys, and cartasDaLista turns each of those lists into letters.
 */
#include "edoc_core/cartas_frete_servidor.h"

#include "edoc_core/avisos_usuario.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QVariantMap>

namespace {

constexpr int kListaImpressas = 5;
constexpr int kListaNovas = 6;

// Only the row of each letter is filled here; the logo and the header setting keep their initial
// values. The letter number is made in SQL, so series 1 and number 12345 arrive as 0000000112345.
std::vector<CartaFreteImpressao> cartasDaLista(int lista)
{
    db::Query q;
    q.setSqlText(QStringLiteral(
        "SELECT F.ID_CTE_CARTA_FRETE SEQUENCIAL_CARTA_FRETE, C.ID_CTE, "
        "LPAD(TO_CHAR(C.SERIE) || TO_CHAR(C.NUMERO_DOCUMENTO), 13, '0') NUMERO_CARTA_FRETE, C.NUMERO_DOCUMENTO, "
        "C.SERIE, C.DATA_EMISSAO, C.REGISTRO_CIOT, C.EMITENTE_RAZAO_SOCIAL EMITENTE_NOME, "
        "C.VALOR_PRESTACAO_SERVICO_TOTAL VALOR_COMBINADO FROM MERVA_FIS.CTE_CARTA_FRETE F "
        "JOIN MERVA_FIS.CTE C ON C.ID_CTE = F.ID_CTE "
        "WHERE C.ID_CTE IN (SELECT L.NUMERO FROM MERVA.CLAUSULA_IN L WHERE L.CHAVE = :LISTA) "
        "ORDER BY C.ID_CTE, F.ID_CTE_CARTA_FRETE"));
    q.paramByName(QStringLiteral("LISTA")).setAsInteger(lista);
    q.open();
    std::vector<CartaFreteImpressao> cartas;
    for (q.first(); !q.eof(); q.next()) {
        CartaFreteImpressao carta;
        for (int i = 0; i < q.fieldCount(); ++i)
            carta.linha.insert(q.fields(i).fieldName().toUpper(), q.fields(i).value());
        cartas.push_back(carta);
    }
    return cartas;
}

} // namespace

// False means that the selection holds no CT-e, and `cartas` is then untouched. True may still
// come with both lists empty, when each CT-e was refused with a warning.
bool lerCartasFreteSelecionadas(CartasFreteSelecionadas& cartas)
{
    LimpaClausulaIn(kListaImpressas);
    LimpaClausulaIn(kListaNovas);
    db::Query selecao;
    // A missing FORMA_EMISSAO is read as 1, so such a CT-e must be authorised to print. IMPRESSA
    // is 1 as soon as any letter of the CT-e has an emission.
    selecao.setSqlText(QStringLiteral(
        "SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SITUACAO, NVL(C.FORMA_EMISSAO, 1) FORMA_EMISSAO, "
        "CASE WHEN EXISTS (SELECT 1 FROM MERVA_FIS.CTE_CARTA_FRETE F JOIN MERVA_FIS.CTE_CARTA_FRETE_EMISSAO E "
        "ON E.ID_CTE_CARTA_FRETE = F.ID_CTE_CARTA_FRETE WHERE F.ID_CTE = C.ID_CTE) THEN 1 ELSE 0 END IMPRESSA "
        "FROM MERVA_FIS.CTE C WHERE C.ID_CTE IN (SELECT L.NUMERO FROM MERVA.CLAUSULA_IN L WHERE L.CHAVE = 1) "
        "ORDER BY C.ID_CTE"));
    selecao.open();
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
    cartas.novas = cartasDaLista(kListaNovas);
    cartas.impressas = cartasDaLista(kListaImpressas);
    return true;
}
