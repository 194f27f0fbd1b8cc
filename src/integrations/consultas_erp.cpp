#include "integrations/consultas_erp.h"

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

namespace integracoes {
namespace {

void vincular(db::Query& q, const QList<Parametro>& parametros)
{
    for (const Parametro& p : parametros) {
        db::Param& param = q.paramByName(p.nome);
        if (p.texto && !p.valor.isNull())
            param.setAsMemo(p.valor.toString());
        else
            param.setValue(p.valor);
    }
}

} // namespace

std::unique_ptr<db::Query> abrirConsulta(const QString& sql, const QList<Parametro>& parametros)
{
    auto q = std::make_unique<db::Query>();
    q->setSqlText(sql);
    vincular(*q, parametros);
    q->open();
    return q;
}

void executarComando(const QString& sql, const QList<Parametro>& parametros)
{
    db::Query q;
    q.setSqlText(sql);
    vincular(q, parametros);
    q.execSql();
}

void emTransacao(const std::function<void()>& trabalho)
{
    db::Transaction transacao(db::Query().database());
    trabalho();
    transacao.commit();
}

} // namespace integracoes
