#include "platform/kit/base_local_nfse.h"

#include "platform/core/error.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace kit {

namespace {

void falhar(const QString& oque, const QSqlError& erro)
{
    throw platform::Error(QStringLiteral("Base local do NFS-e (EdocNFSe): %1: %2").arg(oque, erro.text()));
}

} // namespace

BaseLocalNFSe::BaseLocalNFSe(const QString& arquivo)
    : m_conexao(QStringLiteral("EdocNFSe-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conexao);
    base.setDatabaseName(arquivo);
    base.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!base.open())
        falhar(QStringLiteral("não foi possível abrir %1").arg(arquivo), base.lastError());
    QSqlQuery q(base);
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS TspdNFSe (nrps TEXT, situacao TEXT, nprotocolo TEXT, "
                               "dtautorizacao DATE, nnota TEXT, codverificacao TEXT)")))
        falhar(QStringLiteral("tabela TspdNFSe"), q.lastError());
}

BaseLocalNFSe::~BaseLocalNFSe()
{
    {
        QSqlDatabase base = QSqlDatabase::database(m_conexao, false);
        base.close();
    }
    QSqlDatabase::removeDatabase(m_conexao);
}

int BaseLocalNFSe::aplicarChave(const QString& nrps, const QString& chave, const QDate& dia)
{
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    q.prepare(QStringLiteral("UPDATE TspdNFSe SET nprotocolo = :nprotocolo, dtautorizacao = :dtautorizacao, "
                             "nnota = :nnota, codverificacao = :codverificacao, situacao = :situacao "
                             "WHERE nrps = :nrps AND situacao = :rejeitada"));
    q.bindValue(QStringLiteral(":nprotocolo"),
                chave + QLatin1Char('_') + dia.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 00:00:00_1_2705101"));
    q.bindValue(QStringLiteral(":dtautorizacao"), dia.toString(Qt::ISODate));
    q.bindValue(QStringLiteral(":nnota"), nrps);
    q.bindValue(QStringLiteral(":codverificacao"), QString(QLatin1String("")));
    q.bindValue(QStringLiteral(":situacao"), QStringLiteral("ENVIADA"));
    q.bindValue(QStringLiteral(":nrps"), nrps);
    q.bindValue(QStringLiteral(":rejeitada"), QStringLiteral("REJEITADA"));
    if (!q.exec())
        falhar(QStringLiteral("gravação da chave"), q.lastError());
    return q.numRowsAffected();
}

void BaseLocalNFSe::registrarRps(const QString& nrps, const QString& situacao)
{
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    q.prepare(QStringLiteral("INSERT INTO TspdNFSe (nrps, situacao) VALUES (:nrps, :situacao)"));
    q.bindValue(QStringLiteral(":nrps"), nrps);
    q.bindValue(QStringLiteral(":situacao"), situacao);
    if (!q.exec())
        falhar(QStringLiteral("registro do RPS"), q.lastError());
}

BaseLocalNFSe::Rps BaseLocalNFSe::rps(const QString& nrps) const
{
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    q.prepare(QStringLiteral("SELECT situacao, nprotocolo, dtautorizacao, nnota, codverificacao FROM TspdNFSe "
                             "WHERE nrps = :nrps"));
    q.bindValue(QStringLiteral(":nrps"), nrps);
    if (!q.exec())
        falhar(QStringLiteral("consulta do RPS"), q.lastError());
    Rps r;
    if (q.next())
        r = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
             q.value(4).toString()};
    return r;
}

} // namespace kit
