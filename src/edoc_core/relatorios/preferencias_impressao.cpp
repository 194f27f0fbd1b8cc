#include "edoc_core/relatorios/preferencias_impressao.h"

#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace {

double entidadeDoUsuario()
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT MIN(ID_ENTIDADE) ID_ENTIDADE FROM MERVA_RH.FUNCIONARIO "
                                "WHERE UPPER(USERNAME) = TRIM(USER)"));
    q.open();
    return q.fieldByName(QStringLiteral("ID_ENTIDADE")).asFloat();
}

} // namespace

PreferenciasUsuario carregarPreferenciasUsuario()
{
    PreferenciasUsuario preferencias;
    preferencias.id_entidade = entidadeDoUsuario();
    // The entity's row first; else the user's own row without an entity (a user who is no
    // employee, or a row from before the rows were kept per entity).
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA "
                                "FROM MERVA.USUARIO_PREFERENCIAS WHERE (ID_ENTIDADE = :ID_ENTIDADE AND :ID_ENTIDADE <> 0) "
                                "OR (ID_ENTIDADE IS NULL AND USUARIO = TRIM(USER)) ORDER BY NVL(ID_ENTIDADE, 0) DESC"));
    q.paramByName(QStringLiteral("ID_ENTIDADE")).setAsFloat(preferencias.id_entidade);
    q.open();
    if (q.isEmpty())
        return preferencias;
    preferencias.id_usuario_preferencias = q.fieldByName(QStringLiteral("ID_USUARIO_PREFERENCIAS")).asFloat();
    preferencias.utiliza_impressao_edoc = q.fieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC")).asInteger();
    preferencias.impressora = q.fieldByName(QStringLiteral("IMPRESSORA")).asString();
    return preferencias;
}

void gravarPreferenciasUsuario(PreferenciasUsuario& preferencias)
{
    db::Query q;
    if (preferencias.id_usuario_preferencias == 0) {
        const double id = double(GeraSequencial(QStringLiteral("MERVA.SQ_USUARIO_PREFERENCIAS")));
        // The user's older row (kept by user only) gives way to the new one.
        db::Query antiga;
        antiga.setSqlText(QStringLiteral("DELETE FROM MERVA.USUARIO_PREFERENCIAS WHERE USUARIO = TRIM(USER)"));
        antiga.execSql();
        q.setSqlText(QStringLiteral(
            "INSERT INTO MERVA.USUARIO_PREFERENCIAS (USUARIO, ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, "
            "IMPRESSORA, ID_ENTIDADE) VALUES (TRIM(USER), :ID, :UTILIZA, :IMPRESSORA, :ID_ENTIDADE)"));
        q.paramByName(QStringLiteral("ID")).setAsFloat(id);
        // No entity: the row stays the user's, and no other user without one reads it.
        if (preferencias.id_entidade != 0)
            q.paramByName(QStringLiteral("ID_ENTIDADE")).setAsFloat(preferencias.id_entidade);
        else
            q.paramByName(QStringLiteral("ID_ENTIDADE")).clear();
        preferencias.id_usuario_preferencias = id;
    } else {
        q.setSqlText(QStringLiteral("UPDATE MERVA.USUARIO_PREFERENCIAS SET UTILIZA_IMPRESSAO_EDOC = :UTILIZA, "
                                    "IMPRESSORA = :IMPRESSORA WHERE ID_USUARIO_PREFERENCIAS = :ID"));
        q.paramByName(QStringLiteral("ID")).setAsFloat(preferencias.id_usuario_preferencias);
    }
    q.paramByName(QStringLiteral("UTILIZA")).setAsInteger(preferencias.utiliza_impressao_edoc);
    q.paramByName(QStringLiteral("IMPRESSORA")).setAsString(preferencias.impressora);
    q.execSql();
}

ListaImpressorasEdoc carregarImpressorasEdoc(const QString& impressoras, const QString& impressoraUsuario)
{
    ListaImpressorasEdoc lista;
    for (const QString& parte : impressoras.split(QLatin1Char(';'))) {
        const QString nome = parte.trimmed();
        if (nome.isEmpty())
            continue;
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
    const PreferenciasUsuario preferencias = carregarPreferenciasUsuario();
    return {preferencias.utiliza_impressao_edoc == 1, preferencias.impressora};
}

void gravarPreferenciaImpressao(const PreferenciaImpressao& preferencia)
{
    PreferenciasUsuario preferencias = carregarPreferenciasUsuario();
    preferencias.utiliza_impressao_edoc = preferencia.utilizaImpressaoEdoc ? 1 : 0;
    // Ticked with an empty list the printer kept stays; unticked it is cleared.
    if (!preferencia.utilizaImpressaoEdoc)
        preferencias.impressora.clear();
    else if (!preferencia.impressora.isEmpty())
        preferencias.impressora = preferencia.impressora;
    gravarPreferenciasUsuario(preferencias);
}

QString impressoraEdocUsuario()
{
    const PreferenciasUsuario preferencias = carregarPreferenciasUsuario();
    return preferencias.utiliza_impressao_edoc == 1 ? preferencias.impressora.trimmed() : QString();
}
