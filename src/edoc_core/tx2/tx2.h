#pragma once

#include "platform/db/query.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>

namespace db {
class DataSet;
} // namespace db

// Appends the current row of a tag query as TX2 lines "KEY=value": every field but the last (the
// row's key), null fields skipped, each value made one trimmed line. Writes nothing for a query of
// fewer than two fields; does not move the query.
void incluirCamposTX2(QStringList& linhas, const db::DataSet& query);

// One tag query: its text, opened with the parameters it names among those given, and closed
// again when the caller's work on it ends, also after an error.
class ConsultaTags
{
public:
    ConsultaTags(const char* nome, const QString& sql);
    ~ConsultaTags();
    ConsultaTags(const ConsultaTags&) = delete;
    ConsultaTags& operator=(const ConsultaTags&) = delete;

    db::Query& abrir(std::initializer_list<std::pair<const char*, QVariant>> valores);

private:
    db::Query m_query;
};

// Every row of the query as the opening line, the row's fields, what `dentro` adds, and the
// closing line.
void escreverGrupo(QStringList& linhas, db::Query& query, const char* abertura, const char* fechamento,
                   const std::function<void(db::Query&)>& dentro = {});
void escreverGrupo(QStringList& linhas, const char* nome, const QString& sql,
                   std::initializer_list<std::pair<const char*, QVariant>> valores, const char* abertura,
                   const char* fechamento);
