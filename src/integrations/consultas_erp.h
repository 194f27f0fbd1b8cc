#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace db {
class Query;
}

// Statements of the insurer, layout R and traceability routines on the module's shared connection,
// their parameters bound by name.
namespace integracoes {

struct Parametro
{
    QString nome;
    QVariant valor;     // a null QVariant binds NULL
    bool texto = false; // bound as a large text (a CLOB column)
};

// The query opened on its first row.
std::unique_ptr<db::Query> abrirConsulta(const QString& sql, const QList<Parametro>& parametros = {});
void executarComando(const QString& sql, const QList<Parametro>& parametros = {});

// Runs `trabalho` in a transaction of its own, committed at its end and rolled back when it raises;
// inside the caller's open transaction it joins that one and commits nothing.
void emTransacao(const std::function<void()>& trabalho);

} // namespace integracoes
