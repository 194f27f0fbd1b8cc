#include "edoc_core/tx2/tx2.h"

#include "frame/U_MERVA.h"
#include "platform/db/dataset.h"
#include "platform/db/params.h"

void incluirCamposTX2(QStringList& linhas, const db::DataSet& query)
{
    const int campos = query.fieldCount();
    // The last column of every tag query is the row's key and is never written.
    for (int i = 0; i + 1 < campos; ++i) {
        const db::Field& campo = query.fields(i);
        if (campo.isNull())
            continue;
        linhas.append(campo.fieldName() + QLatin1Char('=') + RemoveQuebrasLinha(campo.asString()).trimmed());
    }
}

ConsultaTags::ConsultaTags(const char* nome, const QString& sql)
{
    m_query.setObjectName(QLatin1String(nome));
    m_query.setSqlText(sql);
}

ConsultaTags::~ConsultaTags()
{
    m_query.close();
}

db::Query& ConsultaTags::abrir(std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    m_query.close();
    for (const auto& [nome, valor] : valores)
        if (db::Param* param = m_query.params().findParam(QLatin1String(nome)))
            param->setValue(valor);
    m_query.open();
    return m_query;
}

void escreverGrupo(QStringList& linhas, db::Query& query, const char* abertura, const char* fechamento,
                   const std::function<void(db::Query&)>& dentro)
{
    for (query.first(); !query.eof(); query.next()) {
        linhas.append(QLatin1String(abertura));
        incluirCamposTX2(linhas, query);
        if (dentro)
            dentro(query);
        linhas.append(QLatin1String(fechamento));
    }
}

void escreverGrupo(QStringList& linhas, const char* nome, const QString& sql,
                   std::initializer_list<std::pair<const char*, QVariant>> valores, const char* abertura,
                   const char* fechamento)
{
    ConsultaTags consulta(nome, sql);
    escreverGrupo(linhas, consulta.abrir(valores), abertura, fechamento);
}
