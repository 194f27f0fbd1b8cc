/*
 * Builds the page data the slip titles are chosen from. Whether the romaneio page is active is
 * read at once, while the romaneio list and the current note are read when their callbacks run,
 * and so reflect the pages at that moment.
 */
#include "edoc_frame/boletos_paginas.h"

#include "edoc_frame/moldura_edoc.h"
#include "edoc_frame/pagina_edoc.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

namespace edoc {

BoletosNotas::Pagina paginaBoletosNotas(const MolduraEdoc& moldura)
{
    BoletosNotas::Pagina pagina;
    pagina.romaneio = moldura.paginaAtiva(TipoPagina::Romaneio);
    // Both callbacks keep this pointer, so the frame must outlive the returned Pagina.
    const MolduraEdoc* m = &moldura;
    pagina.romaneios = [m] {
        QList<double> romaneios;
        db::DataSet* lista = m->pagina(TipoPagina::Romaneio).queryPrincipal();
        if (!lista || !lista->active() || !lista->findField(QStringLiteral("SEQUENCIAL_ROMANEIO")))
            return romaneios;
        // The walk below moves the list's cursor; the row is restored before the controls are
        // enabled again, so the screen does not follow the walk.
        const int atual = lista->recNo();
        lista->disableControls();
        for (lista->first(); !lista->eof(); lista->next()) {
            const double romaneio = lista->fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).asFloat();
            // Rows 7, 7, 9 give 7, 9.
            if (!romaneios.contains(romaneio))
                romaneios << romaneio;
        }
        if (atual >= 0)
            lista->moveTo(atual);
        lista->enableControls();
        return romaneios;
    };
    pagina.notaAtual = [m] {
        db::DataSet* lista = m->pagina(TipoPagina::NFe).queryPrincipal();
        // 0 stands for no current note.
        if (!lista || !lista->active() || lista->isEmpty())
            return 0.0;
        return lista->fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
    };
    return pagina;
}

} // namespace edoc
