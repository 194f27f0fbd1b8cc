/*
 * Fills a key list with the requested ids, reads the documents back through that same list and
 * hands them to the report layout.
 */
#include "edoc_frame/conferencia_documentos.h"

#include "edoc_core/relatorios/relatorios_conferencia.h"
#include "frame/U_MERVA.h"

namespace edoc {

namespace {

void preencherLista(int chave, const QList<double>& ids)
{
    // Emptied first, or ids left from an earlier use of the key would join this report.
    LimpaClausulaIn(chave);
    for (const double id : ids)
        InsereClausulaIn(chave, id);
}

} // namespace

report::Document conferenciaCTe(const QList<double>& ids, bool manual)
{
    const int chave = manual ? 25 : 5;
    preencherLista(chave, ids);
    int contador = 0;
    return relatorioDacteConferencia(lerCTesConferencia(chave, manual), manual, contador);
}

report::Document conferenciaNotas(const QList<double>& ids, bool nfse)
{
    preencherLista(5, ids);
    std::vector<NotaConferencia> notas = lerNotasConferencia(5);
    if (nfse) {
        // Cleared on the rows already read, so the layout finds no invoice flagged as cancelled.
        for (NotaConferencia& nota : notas)
            nota.cancelada = false;
    }
    return relatorioDanfeConferencia(notas, nfse);
}

} // namespace edoc
