// Measures what the manifest list costs over its own query: 100,000 manifests of one company and
// emitter in the embedded database, listed by the list's query
//  (a) bare: the SQLite text the list's statement becomes, with the same bound values, prepared,
//      stepped and every cell read into a Qt value with the sqlite3 API; the emulated routine that
//      describes each of a manifest's vehicles is written there as the plain subquery it runs, so
//      that the baseline does the same lookups without the layer's routine calls;
//  (b) the list: MainTable closed and opened again (its events, the grid's model reset) and the
//      window painted;
// and the memory the list keeps per manifest. Targets: (b) at most 3 times (a), under 1.5 KB.
// Times are the measuring thread's CPU time, medians of runs that alternate the two sides.
#include "bench_support.h"
#include "forms/U_NumEdit.h"
#include "mdfe/U_MDFe.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/sqlite_values.h"
#include "platform/ui/db_grid.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"

#include <QApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::allocatedBytes;
using bench::pairedCpuMedians;

// The translated text with each call of the emulated equipment description replaced by the query
// the routine runs, in plain SQL.
QString semRotinas(QString sql)
{
    const QString chamada = QStringLiteral("\"MERVA_FRO.DESCRICAO_EQUIPAMENTO\"(");
    for (qsizetype at = sql.indexOf(chamada); at >= 0; at = sql.indexOf(chamada, at)) {
        const qsizetype abre = at + chamada.size();
        qsizetype fecha = abre;
        for (int nivel = 1; fecha < sql.size(); ++fecha) {
            if (sql[fecha] == QLatin1Char('('))
                ++nivel;
            else if (sql[fecha] == QLatin1Char(')') && --nivel == 0)
                break;
        }
        const QString argumento = sql.mid(abre, fecha - abre);
        sql.replace(at, fecha + 1 - at,
                    QStringLiteral("(SELECT DESCRICAO FROM MERVA_FRO__EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = %1)")
                        .arg(argumento));
    }
    return sql;
}

// Manifests in every status over the demo's company 1, emitter 10 and vehicles 701 to 703, each
// with one document, issued today.
void preenche(const QSqlDatabase& sql, int quantidade)
{
    const char* const situacoes[] = {"D", "P", "A", "G", "C", "E"};
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QSqlQuery manifesto(sql);
    manifesto.prepare(QStringLiteral(
        "INSERT INTO MERVA_FIS__MDFE (ID_MDFE, CODIGO_EMPRESA, ORIGEM, MODELO_ID_DOCUMENTO, "
        "MODELO_CODIGO_DOCUMENTO, SITUACAO_FECHAMENTO, SITUACAO_MDFE, TIPO_AMBIENTE, TIPO_EMITENTE, SERIE, "
        "NUMERO_MDFE, DATA_EMISSAO, DATA_SAIDA, MODALIDADE_TRANSPORTE, FORMA_EMISSAO, EMITENTE_ID_ENTIDADE, "
        "TOTAL_VALOR_MERCADORIA_TRANSP, TOTAL_PESO_BRUTO_CARGA, VEICULO1_CODIGO, VEICULO2_CODIGO, "
        "VEICULO3_CODIGO, SEQUENCIAL_CATEGORIA_PEDIDO, TIPO_TRANSPORTADOR, RNTRC, CEP_INICIAL, CEP_FINAL, "
        "TIPO_CARGA, SQ_PRODUTO_PREDOMINANTE, PRODUTO_PREDOMINANTE, ID_CLASSIFICACAO_FISCAL, DATA_CRIACAO, "
        "USUARIO_CRIACAO) VALUES (?, 1, 'M', 3, '58', ?, ?, 2, 1, '001', ?, ?, ?, 1, 1, 10, ?, ?, 701, 702, "
        "703, 1, 'ETC', '12345678', '84010-000', '83203-000', 1, 1, 'SOJA EM GRÃOS', 1, ?, 'MERVA')"));
    QSqlQuery documento(sql);
    documento.prepare(
        QStringLiteral("INSERT INTO MERVA_FIS__MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, "
                       "MODELO_TIPO, NUMERO_DOCUMENTO, PESO_TOTAL_CARGA) VALUES (?, ?, 2, ?, ?)"));
    QSqlDatabase(sql).transaction();
    for (int i = 0; i < quantidade; ++i) {
        const int id = 1000 + i;
        const QString situacao = QLatin1String(situacoes[i % 6]);
        manifesto.addBindValue(id);
        manifesto.addBindValue(situacao == QLatin1String("D") && i % 12 == 0 ? QStringLiteral("A")
                                                                             : QStringLiteral("F"));
        manifesto.addBindValue(situacao);
        manifesto.addBindValue(id);
        manifesto.addBindValue(agora);
        manifesto.addBindValue(agora);
        manifesto.addBindValue(1000.0 + i);
        manifesto.addBindValue(20000.0 + i % 40000);
        manifesto.addBindValue(agora);
        manifesto.exec();
        documento.addBindValue(id);
        documento.addBindValue(id);
        documento.addBindValue(i);
        documento.addBindValue(20000.0 + i % 40000);
        documento.exec();
    }
    QSqlDatabase(sql).commit();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int quantidade = 100000;

    erp::registerRoutines();
    erp::SqlConnection sql(QStringLiteral("bench_mdfe"), QStringLiteral(":memory:"));
    db::Database database(QStringLiteral("Data_Base"));
    database.attachHandle(sql.name());
    db::Connection& connection = database.connection();
    erp::createSchema(connection);
    erp::loadDemoData(connection);
    const auto inicio = Clock::now();
    preenche(sql.database(), quantidade);
    std::printf("filled %d manifests with one document each in %.1f s\n", quantidade,
                std::chrono::duration<double>(Clock::now() - inicio).count());

    auto lista = std::make_unique<TF_MDFe>();
    lista->resize(1280, 720);
    lista->show();
    QApplication::processEvents();
    db::Query& tabela = *lista->MainTable;

    // The list's own text and values, as its last open bound them, and the SQLite text they become.
    const QString texto = tabela.sqlText();
    const db::Params valores = tabela.params();
    const QString traducao = connection.translatedSql(texto, valores);
    const QByteArray traduzido = semRotinas(traducao).toUtf8();
    if (traduzido == traducao.toUtf8())
        std::fprintf(stderr, "the list calls no equipment description: the baseline is not the list's work\n");
    sqlite3* handle = db::Connection::sqliteHandle(sql.database());

    // Memory first, before anything freed is at hand for reuse: the list's rows held.
    tabela.close();
    const size_t antesDaLista = allocatedBytes();
    tabela.open();
    const size_t depoisDaLista = allocatedBytes();
    const int linhas = tabela.recordCount();

    // The bare loop: the same statement over the same rows, prepared, bound and stepped with the
    // sqlite3 API, every cell read into a Qt value.
    int linhasBrutas = 0;
    const auto [tempoLista, tempoBruto] = pairedCpuMedians(
        7,
        [&] {
            tabela.close();
            tabela.open();
            QApplication::processEvents();
            lista->grdMDFe->viewport()->repaint();
        },
        [&] {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(handle, traduzido.constData(), int(traduzido.size()), &stmt, nullptr);
            for (const db::Param& p : valores) {
                const QByteArray marcador = (QLatin1Char(':') + p.name().toUpper()).toUtf8();
                if (const int i = sqlite3_bind_parameter_index(stmt, marcador.constData()))
                    db::bindValue(stmt, i, p.value());
            }
            linhasBrutas = 0;
            const int colunas = sqlite3_column_count(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                ++linhasBrutas;
                for (int c = 0; c < colunas; ++c) {
                    QVariant v = db::columnValue(stmt, c);
                    (void)v;
                }
            }
            sqlite3_finalize(stmt);
        });

    std::printf("list rows: %d (bare loop: %d), %d columns\n", linhas, linhasBrutas, tabela.fieldCount());
    std::printf("bare sqlite3 loop into Qt values (lookups in plain SQL): %.1f ms\n", tempoBruto * 1e3);
    std::printf("list closed, opened and shown:     %.1f ms, ratio %.2f (target 3)\n", tempoLista * 1e3,
                tempoLista / tempoBruto);
    std::printf("held per manifest: %.0f bytes (target under 1536), %.1f MB for %d\n",
                double(depoisDaLista - antesDaLista) / std::max(1, linhas),
                double(depoisDaLista - antesDaLista) / 1e6, linhas);
    lista.reset();
    return 0;
}
