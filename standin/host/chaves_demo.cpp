#include "standin/host/chaves_demo.h"

#include "platform/db/connection.h"
#include "platform/db/params.h"
#include "platform/kit/identificacao.h"

#include <QDateTime>
#include <QTimeZone>

namespace host {

namespace {

struct Tabela
{
    const char* nome;
    const char* id;
};

// The key with its year and month (positions 3 to 6) taken from `emissao` on its state's clock.
QString chaveDoMes(const QString& chave, const QDateTime& emissao)
{
    const int cUF = chave.left(2).toInt();
    const QDateTime noEstado = emissao.toUTC().addSecs(kit::fusoDaUF(cUF).value_or(-3 * 3600));
    QString nova = chave.left(2) + noEstado.toString(QStringLiteral("yyMM")) + chave.mid(6, 37);
    return nova + QString::number(kit::digitoChave(nova));
}

} // namespace

void ajustarChavesDemonstracao(db::Connection& conexao)
{
    for (const Tabela tabela : {Tabela{"MERVA_NFE.NOTA_FISCAL", "ID_NOTA_FISCAL"}, Tabela{"MERVA_FIS.CTE", "ID_CTE"}}) {
        const db::Connection::Result documentos =
            conexao.select(QStringLiteral("SELECT %2, CHAVE_ACESSO, DATA_EMISSAO FROM %1 WHERE SITUACAO = 'D' "
                                          "AND CHAVE_ACESSO IS NOT NULL AND DATA_EMISSAO IS NOT NULL")
                               .arg(QLatin1String(tabela.nome), QLatin1String(tabela.id)),
                           {});
        for (const auto& linha : documentos.rows) {
            const QString chave = linha.at(1).toString().trimmed();
            const QDateTime emissao = linha.at(2).toDateTime();
            if (!kit::chaveBemFormada(chave) || !emissao.isValid())
                continue;
            const QString nova = chaveDoMes(chave, emissao);
            if (nova == chave)
                continue;
            db::Params parametros;
            parametros.add(QStringLiteral("CHAVE")).setAsString(nova);
            parametros.add(QStringLiteral("ID")).setValue(linha.at(0));
            conexao.execute(QStringLiteral("UPDATE %1 SET CHAVE_ACESSO = :CHAVE WHERE %2 = :ID")
                                .arg(QLatin1String(tabela.nome), QLatin1String(tabela.id)),
                            parametros);
        }
    }
}

} // namespace host
