/*
 * Turns a ";"-separated printer list into a list with a selected position, and loads or stores the
 * current database user's printing choice. Reading and writing share one row, keyed by
 * `TRIM(USER)`. The stored printer name is what a caller can hand back to have its entry selected
 * again.
 */
#include "edoc_core/preferencias_impressao.h"

#include "platform/db/field.h"
#include "platform/db/query.h"

ListaImpressorasEdoc carregarImpressorasEdoc(const QString& impressoras, const QString& impressoraUsuario)
{
    ListaImpressorasEdoc lista;
    for (const QString& parte : impressoras.split(QLatin1Char(';'))) {
        const QString nome = parte.trimmed();
        if (nome.isEmpty())
            continue;
        // Taken before the append, so the size is this name's own index: "A; ;B" with user printer
        // " B " gives A, B and selection 1.
        if (nome == impressoraUsuario.trimmed())
            lista.selecionada = int(lista.nomes.size());
        lista.nomes << nome;
    }
    if (lista.selecionada < 0 && !lista.nomes.isEmpty())
        lista.selecionada = 0;
    return lista;
}

PreferenciaImpressao lerPreferenciaImpressao()
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT UTILIZA_IMPRESSAO_EDOC, IMPRESSORA FROM MERVA.USUARIO_PREFERENCIAS "
                                "WHERE USUARIO = TRIM(USER)"));
    q.open();
    PreferenciaImpressao preferencia;
    // Without a row the defaults stand: option off, no printer.
    if (!q.isEmpty()) {
        preferencia.utilizaImpressaoEdoc = q.fieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).asInteger() == 1;
        preferencia.impressora = q.fieldByName(QStringLiteral("IMPRESSORA")).asString();
    }
    return preferencia;
}

void gravarPreferenciaImpressao(const PreferenciaImpressao& preferencia)
{
    db::Query existe;
    existe.setSqlText(QStringLiteral("SELECT 1 FROM MERVA.USUARIO_PREFERENCIAS WHERE USUARIO = TRIM(USER)"));
    existe.open();
    db::Query grava;
    // Both statements use the same parameter names, so the binding below serves either one.
    grava.setSqlText(existe.isEmpty()
                         ? QStringLiteral("INSERT INTO MERVA.USUARIO_PREFERENCIAS (USUARIO, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA) "
                                          "VALUES (TRIM(USER), :UTILIZA, :IMPRESSORA)")
                         : QStringLiteral("UPDATE MERVA.USUARIO_PREFERENCIAS SET UTILIZA_IMPRESSAO_EDOC = :UTILIZA, "
                                          "IMPRESSORA = :IMPRESSORA WHERE USUARIO = TRIM(USER)"));
    grava.paramByName(QStringLiteral("UTILIZA")).setAsInteger(preferencia.utilizaImpressaoEdoc ? 1 : 0);
    // Switching the option off also clears the stored printer.
    grava.paramByName(QStringLiteral("IMPRESSORA"))
        .setAsString(preferencia.utilizaImpressaoEdoc ? preferencia.impressora : QString());
    grava.execSql();
}
