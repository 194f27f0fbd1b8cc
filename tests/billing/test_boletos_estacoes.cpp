// Two desktops generating the slips of the same titles at the same moment, each a process of its own
// on one database file: every title gets one stored slip and one queued e-mail, however their work
// interleaves.

#include "boletos_fixture.h"
#include "platform/db/connection.h"
#include "standin/erp/erp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int kTitulos = 23;
constexpr int kPares = 30;

// The demo's five slip titles (9001 to 9005, on banks 001, 104, 237...) and copies of them with keys
// 9101, 9102... until there are 23, none numbered yet.
QList<int> multiplicaTitulos(db::Connection& c)
{
    const auto executa = [&c](const char* sql) {
        ASSERT_EQ(sqlite3_exec(c.handle(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    executa("CREATE TEMP TABLE COPIA AS SELECT * FROM MERVA_FIN__TITULO_RECEBER "
            "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 9001 AND 9005");
    QList<int> titulos{9001, 9002, 9003, 9004, 9005};
    while (titulos.size() < kTitulos) {
        executa("UPDATE COPIA SET SEQUENCIAL_TITULO_RECEBER = SEQUENCIAL_TITULO_RECEBER + 100");
        const int primeiro = titulos.last() / 100 * 100 + 101;
        const int quantos = std::min(5, kTitulos - int(titulos.size()));
        executa(QStringLiteral("INSERT INTO MERVA_FIN__TITULO_RECEBER SELECT * FROM COPIA WHERE "
                               "SEQUENCIAL_TITULO_RECEBER < %1")
                    .arg(primeiro + quantos)
                    .toUtf8()
                    .constData());
        for (int i = 0; i < quantos; ++i)
            titulos << primeiro + i;
    }
    executa("DROP TABLE COPIA");
    return titulos;
}

// "title: stored slips / queued e-mails" for every title that has not exactly one of each.
QStringList titulosFora(BaseCompartilhada& base, const QList<int>& titulos)
{
    QStringList fora;
    for (const int titulo : titulos) {
        const QString contagem =
            base.valor(QStringLiteral(
                           "SELECT (SELECT COUNT(*) FROM MERVA_FIN.TITULO_RECEBER_BOLETO B WHERE "
                           "B.SEQUENCIAL_TITULO_RECEBER = %1) || '/' || (SELECT COUNT(*) FROM "
                           "MERVA.NOTIFICACAO N "
                           "WHERE N.TABELA = 'MERVA_FIN.TITULO_RECEBER' AND N.CHAVE = '%1') FROM DUAL")
                           .arg(titulo))
                .toString();
        if (contagem != QLatin1String("1/1"))
            fora << QStringLiteral("%1: %2").arg(titulo).arg(contagem);
    }
    return fora;
}

TEST(BoletosDuasEstacoes, CadaTituloTemUmBoletoEUmEmail)
{
    erp::registerRoutines();
    // The demo database with its 23 titles is made once; each pair works on a copy of its own.
    QTemporaryDir modelo;
    const QString original = modelo.filePath(QStringLiteral("demo.db"));
    erp::createDatabaseFile(original);
    QList<int> titulos;
    {
        BaseCompartilhada base(original);
        titulos = multiplicaTitulos(base.conexao());
    }
    ASSERT_EQ(titulos.size(), kTitulos);
    const QStringList arquivosDaBase =
        QDir(modelo.path()).entryList({QStringLiteral("demo.db*")}, QDir::Files);
    const QByteArray tmpdir = qgetenv("TMPDIR");

    for (int par = 1; par <= kPares; ++par) {
        SCOPED_TRACE(QStringLiteral("par %1").arg(par).toStdString());
        QTemporaryDir pasta;
        qputenv("TMPDIR", QFile::encodeName(pasta.path()));
        for (const QString& nome : arquivosDaBase)
            ASSERT_TRUE(QFile::copy(modelo.filePath(nome), pasta.filePath(nome)));
        const QString arquivo = pasta.filePath(QStringLiteral("demo.db"));

        // Both desktops open the database, then wait for one signal to start together.
        int partida[2];
        ASSERT_EQ(pipe(partida), 0);
        const auto aguardaPartida = [&partida](BaseCompartilhada&) {
            close(partida[1]);
            char sinal = 0;
            if (read(partida[0], &sinal, 1) != 1)
                _exit(2);
        };
        const pid_t primeira = iniciaEstacao(arquivo, titulos, aguardaPartida);
        const pid_t segunda = iniciaEstacao(arquivo, titulos, aguardaPartida);
        close(partida[0]);
        const char sinais[2] = {'1', '2'};
        EXPECT_EQ(write(partida[1], sinais, 2), 2);
        close(partida[1]);
        EXPECT_EQ(aguardaProcesso(primeira), 0);
        EXPECT_EQ(aguardaProcesso(segunda), 0);

        BaseCompartilhada base(arquivo);
        EXPECT_EQ(titulosFora(base, titulos), QStringList{});
        qputenv("TMPDIR", tmpdir);
    }
}

} // namespace
