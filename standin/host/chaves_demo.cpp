#include "standin/host/chaves_demo.h"

#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/params.h"
#include "platform/kit/identificacao.h"
#include "standin/erp/sql_connection.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace host {

namespace {

// The key with its year and month (positions 3 to 6) taken from `emissao` on its state's clock.
QString chaveDoMes(const QString& chave, const QDateTime& emissao)
{
    const int cUF = chave.left(2).toInt();
    const QDateTime noEstado = emissao.toUTC().addSecs(kit::fusoDaUF(cUF).value_or(-3 * 3600));
    const QString nova = chave.left(2) + noEstado.toString(QStringLiteral("yyMM")) + chave.mid(6, 37);
    return nova + QString::number(kit::digitoChave(nova));
}

// Old key -> new key, for the companies' own documents whose key's month is not their issue's.
QHash<QString, QString> chavesAjustadas(db::Connection& conexao)
{
    QSet<QString> cnpjs;
    for (const auto& linha : conexao.select(QStringLiteral("SELECT CGC FROM MERVA_FIS.EMPRESA"), {}).rows)
        cnpjs.insert(kit::somenteDigitos(linha.at(0).toString()));
    QHash<QString, QString> trocas;
    for (const char* tabela : {"MERVA_NFE.NOTA_FISCAL", "MERVA_FIS.CTE", "MERVA_FIS.MDFE"}) {
        const db::Connection::Result documentos =
            conexao.select(QStringLiteral("SELECT CHAVE_ACESSO, DATA_EMISSAO FROM %1 WHERE CHAVE_ACESSO IS NOT NULL "
                                          "AND DATA_EMISSAO IS NOT NULL")
                               .arg(QLatin1String(tabela)),
                           {});
        for (const auto& linha : documentos.rows) {
            const QString chave = linha.at(0).toString().trimmed();
            const QDateTime emissao = linha.at(1).toDateTime();
            if (!kit::chaveBemFormada(chave) || !emissao.isValid() || !cnpjs.contains(chave.mid(6, 14)))
                continue;
            const QString nova = chaveDoMes(chave, emissao);
            if (nova != chave)
                trocas.insert(chave, nova);
        }
    }
    return trocas;
}

void executar(QSqlQuery& consulta, const QString& sql)
{
    if (!consulta.exec(sql))
        throw platform::Error(QStringLiteral("Chaves da demonstração: %1").arg(consulta.lastError().text()));
}

} // namespace

void ajustarChavesDemonstracao(const QString& caminhoBanco, db::Connection& conexao)
{
    const QHash<QString, QString> trocas = chavesAjustadas(conexao);
    if (trocas.isEmpty())
        return;
    // Every column named for a key, in every table: the keys are repeated wherever a document is
    // carried or referenced, and all of them must keep naming the same document.
    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("chaves_demo")), caminhoBanco);
    QSqlQuery consulta(sql.database());
    executar(consulta, QStringLiteral("BEGIN IMMEDIATE"));
    QStringList tabelas;
    executar(consulta, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    while (consulta.next())
        tabelas << consulta.value(0).toString();
    QString caso = QStringLiteral("CASE %1");
    QStringList antigas;
    for (auto it = trocas.cbegin(); it != trocas.cend(); ++it) {
        caso += QStringLiteral(" WHEN '%1' THEN '%2'").arg(it.key(), it.value()); // digits only
        antigas << QLatin1Char('\'') + it.key() + QLatin1Char('\'');
    }
    caso += QStringLiteral(" ELSE %1 END");
    for (const QString& tabela : std::as_const(tabelas)) {
        QStringList colunas;
        executar(consulta, QStringLiteral("PRAGMA table_info(\"%1\")").arg(tabela));
        while (consulta.next())
            if (consulta.value(1).toString().toUpper().contains(QLatin1String("CHAVE")))
                colunas << consulta.value(1).toString();
        for (const QString& coluna : std::as_const(colunas))
            executar(consulta, QStringLiteral("UPDATE \"%1\" SET \"%2\" = %3 WHERE \"%2\" IN (%4)")
                                   .arg(tabela, coluna, caso.arg(QLatin1Char('"') + coluna + QLatin1Char('"')),
                                        antigas.join(QLatin1Char(','))));
    }
    // The manifest keeps its key's check digit apart too.
    executar(consulta, QStringLiteral("UPDATE \"MERVA_FIS__MDFE\" SET CHAVE_ACESSO_DIGITO = CAST(SUBSTR(CHAVE_ACESSO, 44, 1) "
                                      "AS INTEGER) WHERE CHAVE_ACESSO IS NOT NULL AND LENGTH(CHAVE_ACESSO) = 44"));
    executar(consulta, QStringLiteral("COMMIT"));
}

} // namespace host
