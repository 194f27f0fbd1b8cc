// A slip run that dies halfway (the process ends at a chosen statement, as in a power cut): each
// title is left whole (nosso número, stored slip, line, queued e-mail and attachment) or untouched.

#include "boletos_fixture.h"
#include "platform/db/connection.h"
#include "standin/erp/erp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int kQuedaSimulada = 37;

struct PontoDeQueda
{
    const char* nome;
    const char* trecho; // the statement the process dies at, as SQLite is given it (translated)
    int ocorrencia;     // ... the n-th time it starts
    int inteiros;       // titles left whole
};

struct Gatilho
{
    const char* trecho;
    int restantes;
};

int aoComecar(unsigned, void* contexto, void*, void* texto)
{
    auto* gatilho = static_cast<Gatilho*>(contexto);
    if (std::strstr(static_cast<const char*>(texto), gatilho->trecho) && --gatilho->restantes == 0)
        _exit(kQuedaSimulada);
    return 0;
}

// The state of titles 9001 to 9005, one line each.
QStringList estadoDosTitulos(db::Connection& c)
{
    QStringList estado;
    for (int titulo = 9001; titulo <= 9005; ++titulo) {
        const db::Connection::Result r = c.select(
            QStringLiteral(
                "SELECT NVL(TO_CHAR(T.NUMERO_TITULO_BANCO), '-') || '|' || NVL(T.LINHA_DIGITAVEL_BOLETO, '-') || "
                "'|' || (SELECT COUNT(*) FROM MERVA_FIN.TITULO_RECEBER_BOLETO B WHERE "
                "B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER) || '|' || (SELECT COUNT(*) FROM "
                "MERVA.NOTIFICACAO N WHERE N.TABELA = 'MERVA_FIN.TITULO_RECEBER' AND N.CHAVE = "
                "TO_CHAR(T.SEQUENCIAL_TITULO_RECEBER)) || '|' || (SELECT COUNT(*) FROM MERVA.NOTIFICACAO N "
                "JOIN MERVA.NOTIFICACAO_ANEXO A ON A.ID_NOTIFICACAO = N.ID_NOTIFICACAO WHERE N.TABELA = "
                "'MERVA_FIN.TITULO_RECEBER' AND N.CHAVE = TO_CHAR(T.SEQUENCIAL_TITULO_RECEBER)) FROM "
                "MERVA_FIN.TITULO_RECEBER T WHERE T.SEQUENCIAL_TITULO_RECEBER = %1")
                .arg(titulo),
            {});
        estado << (r.rows.empty() ? QStringLiteral("?") : r.rows.front().front().toString());
    }
    return estado;
}

// The run of the five demo titles, in a process of its own that dies at the chosen point.
int geraAteCair(const QString& arquivo, const PontoDeQueda& ponto)
{
    Gatilho gatilho{ponto.trecho, ponto.ocorrencia};
    return aguardaProcesso(
        iniciaEstacao(arquivo, {9001, 9002, 9003, 9004, 9005}, [&gatilho](BaseCompartilhada& base) {
            sqlite3_trace_v2(base.conexao().handle(), SQLITE_TRACE_STMT, aoComecar, &gatilho);
        }));
}

TEST(BoletosQueda, CadaTituloFicaInteiroOuIntocado)
{
    const PontoDeQueda pontos[] = {
        {"ao numerar o segundo título", "GERANOSSONUMERO", 2, 1},
        {"ao gravar o boleto do segundo título", "INSERT INTO MERVA_FIN__TITULO_RECEBER_BOLETO ", 2, 1},
        {"ao gravar a linha digitável do terceiro título", "SET LINHA_DIGITAVEL_BOLETO", 3, 2},
        {"ao enfileirar o e-mail do quarto título", "INSERT INTO MERVA__NOTIFICACAO ", 4, 3},
        {"ao anexar o PDF ao e-mail do quinto título", "INSERT INTO MERVA__NOTIFICACAO_ANEXO ", 5, 4},
        {"ao confirmar o quinto título", "COMMIT", 5, 4},
    };
    erp::registerRoutines();
    // The demo database is made once; each point dies on a copy of its own (with its sequences).
    QTemporaryDir modelo;
    const QString original = modelo.filePath(QStringLiteral("demo.db"));
    erp::createDatabaseFile(original);
    const QStringList arquivosDaBase = QDir(modelo.path()).entryList({QStringLiteral("demo.db*")}, QDir::Files);
    for (const PontoDeQueda& ponto : pontos) {
        SCOPED_TRACE(ponto.nome);
        QTemporaryDir pasta;
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(pasta.path()));
        for (const QString& nome : arquivosDaBase)
            ASSERT_TRUE(QFile::copy(modelo.filePath(nome), pasta.filePath(nome)));
        const QString arquivo = pasta.filePath(QStringLiteral("demo.db"));
        QStringList antes;
        {
            BaseCompartilhada base(arquivo);
            antes = estadoDosTitulos(base.conexao());
        }
        EXPECT_EQ(geraAteCair(arquivo, ponto), kQuedaSimulada);
        {
            BaseCompartilhada base(arquivo);
            const QStringList depois = estadoDosTitulos(base.conexao());
            for (int i = 0; i < 5; ++i) {
                const QStringList partes = depois[i].split(QLatin1Char('|'));
                ASSERT_EQ(partes.size(), 5) << depois[i].toStdString();
                if (i < ponto.inteiros)
                    EXPECT_TRUE(partes[0] != QLatin1String("-") && partes[1] != QLatin1String("-") &&
                                partes[2] == QLatin1String("1") && partes[3] == QLatin1String("1") &&
                                partes[4] == QLatin1String("1"))
                        << "título " << 9001 + i << " pela metade: " << depois[i].toStdString();
                else
                    EXPECT_EQ(depois[i].toStdString(), antes[i].toStdString()) << "título " << 9001 + i << " tocado";
            }
        }
        qputenv("TMPDIR", tmpdir);
    }
}

} // namespace
