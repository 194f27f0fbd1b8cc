// A thousand receivable titles through the slip generation run on one core, as the receivables
// screen starts it on a database file: nosso número, fill, PDF, stored slip and queued e-mail per
// title (one transaction each), then the one merged PDF; and the CNAB 400 remittance of the same
// slips. The run is made twice (after a first one that only warms up), with the database on disk
// and on tmpfs, and both are printed side by side with the commits per title: waiting on the disk
// is what the commits cost. Targets: the tmpfs run with the remittance under 10 s on a quiet
// machine, the disk run within twice that.
// The disk folder is BENCH_DISCO (default: the current folder), tmpfs BENCH_TMPFS (/dev/shm).

#include "BolRemessaRetorno.h"
#include "bench_support.h"
#include "billing/boleto_titulo.h"
#include "billing/geracao_boleto.h"
#include "billing/sql_impressao_boleto.h"
#include "frame/U_MERVA.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/desktop/shell.h"
#include "platform/ui/scripted_ui.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kTitulos = 1000;
constexpr int kPrimeiro = 100001;

struct Tempo
{
    double parede = 0;
    double cpu = 0;
};

double cpuProcesso()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

Tempo mede(const std::function<void()>& trabalho)
{
    const double cpu = cpuProcesso();
    const auto inicio = std::chrono::steady_clock::now();
    trabalho();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count(),
            cpuProcesso() - cpu};
}

// Titles on bank 341 (its account numbers per account, CNAB 400) of note 1237's customer.
void criaTitulos(db::Connection& c)
{
    c.startTransaction();
    for (int i = 0; i < kTitulos; ++i) {
        db::Params p;
        p.add(QStringLiteral("T")).setValue(kPrimeiro + i);
        p.add(QStringLiteral("V")).setValue(100.0 + i);
        p.add(QStringLiteral("N")).setValue(QStringLiteral("B%1").arg(kPrimeiro + i));
        c.execute(QStringLiteral(
                      "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                      "EMPRESA_LOCAL, "
                      "NUMERO_TITULO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, DATA_EMISSAO, DATA_VENCIMENTO, "
                      "ID_ESPECIE_COBRANCA, CODIGO_BANCO, VALOR, VALOR_RECEBIDO, MORA_DIARIA, MULTA, "
                      "SITUACAO_APROVACAO) VALUES (:T, 1, 1, :N, 531, 12, TRUNC(SYSDATE), TRUNC(SYSDATE) + "
                      "30, 4, 341, "
                      ":V, 0, 0.05, 2, 'A')"),
                  p);
        c.execute(
            QStringLiteral("INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                           "SEQUENCIAL_NOTA_SAIDA) VALUES (:T, 4)"),
            p);
    }
    c.commit();
    LimpaClausulaIn(10);
    for (int i = 0; i < kTitulos; ++i)
        InsereClausulaIn(10, kPrimeiro + i);
}


struct Resultado
{
    bool ok = false;
    Tempo total, preenchimento, pdf, mescla, cnab;
    int commits = 0;
    double megabytes = 0;
    qint64 bytesRemessa = 0;
};

int contaCommit(void* contador)
{
    ++*static_cast<int*>(contador);
    return 0;
}

Resultado executa(const QString& base)
{
    Resultado resultado;
    QTemporaryDir pasta(QDir(base).filePath(QStringLiteral("bench_boletos-XXXXXX")));
    if (!pasta.isValid())
        return resultado;
    const QString pdfs = pasta.filePath(QStringLiteral("pdf"));
    QDir().mkpath(pdfs);
    qputenv("TMPDIR", QFile::encodeName(pdfs));

    const QString arquivo = pasta.filePath(QStringLiteral("erp.db"));
    erp::createDatabaseFile(arquivo);
    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("bench_boletos")), arquivo);
    db::Database banco(db::kSharedDatabaseName);
    banco.attachHandle(sql.name());
    banco.connection().execute(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"), {});
    criaTitulos(banco.connection());

    desktop::RecordingShell shell;
    ui::ScriptedDialogs dialogs;

    billing::GeracaoBoleto geracao;
    geracao.ImpressaoBoletoPelaTelaTituloReceber = true;
    bool ok = false;
    sqlite3_commit_hook(banco.connection().handle(), contaCommit, &resultado.commits);
    resultado.total = mede([&] {
        ok = geracao.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(),
                                 false, true, false);
    });
    sqlite3_commit_hook(banco.connection().handle(), nullptr, nullptr);
    const auto conta = [&](const char* tabela) {
        const db::Connection::Result r =
            banco.connection().select(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabela), {});
        return r.rows.front().front().toInt();
    };
    const QString mesclado = shell.calls().empty() ? QString() : shell.calls().back().file;
    if (!ok || conta("MERVA_FIN.TITULO_RECEBER_BOLETO") != kTitulos ||
        conta("MERVA.NOTIFICACAO") != kTitulos || conta("MERVA.NOTIFICACAO_ANEXO") != kTitulos ||
        !QFileInfo(mesclado).isFile()) {
        std::fprintf(stderr, "a geração não produziu o esperado (%s)\n", qPrintable(base));
        banco.close();
        return resultado;
    }
    resultado.megabytes = double(QFileInfo(mesclado).size()) / 1e6;

    // The parts on their own: the same rows filled again (numbers already drawn), their PDFs, the merge.
    QHash<qint64, QString> numeros;
    {
        const db::Connection::Result r = banco.connection().select(
            QStringLiteral(
                "SELECT SEQUENCIAL_TITULO_RECEBER, NUMERO_TITULO_BANCO FROM MERVA_FIN.TITULO_RECEBER"),
            {});
        for (int i = 0; i < r.rows.size(); ++i)
            numeros.insert(r.rows.value(i, 0).toLongLong(), r.rows.value(i, 1).toString());
    }
    {
        db::Query titulos;
        titulos.setSqlText(billing::sql::boletoLaser());
        Ativa_Desativa_BlocoSQL(titulos, {QStringLiteral("CRITERIO-01")}, false);
        titulos.paramByName(QStringLiteral("OPCAO_VALOR")).setAsInteger(0);
        titulos.paramByName(QStringLiteral("DATA_BASE")).setAsDate(QDate::currentDate());
        titulos.open();
        slip::TBolCobranca remessa;
        std::vector<std::unique_ptr<slip::TBolTitulo>> boletos;
        resultado.preenchimento = mede([&] {
            for (titulos.first(); !titulos.eof(); titulos.next()) {
                auto b = std::make_unique<slip::TBolTitulo>();
                billing::AgenciaBoleto agencia;
                agencia.codigoAgencia = QStringLiteral("0057");
                billing::PreencheBoleto(
                    *b, titulos, {}, agencia, {}, {},
                    numeros.value(titulos.fieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).asInteger()),
                    QDateTime::currentDateTime());
                boletos.push_back(std::move(b));
            }
        });
        QStringList arquivos;
        resultado.pdf = mede([&] {
            QStringList mensagens;
            for (auto& b : boletos)
                arquivos << b->GerarPDF(QStringLiteral("X"), QStringLiteral("M"), mensagens);
        });
        resultado.mescla = mede([&] { MesclaPDF(arquivos, QStringLiteral("Merge2.pdf")); });
        resultado.cnab = mede([&] {
            for (const auto& b : boletos)
                remessa.Titulos().Add(*b);
            remessa.LayoutArquivo = slip::TLayoutArquivo::laCNAB400;
            remessa.NomeArquivo = pasta.filePath(QStringLiteral("remessa341.rem"));
            remessa.GerarRemessa();
        });
        resultado.bytesRemessa = QFileInfo(remessa.NomeArquivo).size();
    }
    banco.close();
    resultado.ok = true;
    return resultado;
}

} // namespace

int main(int argc, char** argv)
{
    bench::pinToOneCore();

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    erp::registerRoutines();
    const QByteArray tmpdir = qgetenv("TMPDIR");
    const QString disco = qEnvironmentVariable("BENCH_DISCO", QDir::currentPath());
    const QString tmpfs = qEnvironmentVariable("BENCH_TMPFS", QStringLiteral("/dev/shm"));
    // The first run of a process is slower than the next (1.3-1.5x with both on tmpfs, even after a
    // short one): that would count against the disk run alone. A whole run on tmpfs, not shown,
    // goes first.
    if (!executa(tmpfs).ok)
        return 1;
    const Resultado r[2] = {executa(disco), executa(tmpfs)};
    qputenv("TMPDIR", tmpdir);
    if (!r[0].ok || !r[1].ok)
        return 1;

    const auto linha = [&](const char* nome, const Tempo Resultado::*parte) {
        std::printf("  %-34s %8.2f s %8.2f s\n", nome, (r[0].*parte).parede, (r[1].*parte).parede);
    };
    const auto banco = [](const Resultado& x) {
        return x.total.parede - x.preenchimento.parede - x.pdf.parede - x.mescla.parede;
    };
    std::printf("%d títulos, um núcleo: %d boletos armazenados, %d e-mails na fila, Merge.pdf de %.1f MB\n",
                kTitulos, kTitulos, kTitulos, r[1].megabytes);
    std::printf("  disco: %s, tmpfs: %s\n", qPrintable(QDir(disco).absolutePath()),
                qPrintable(QDir(tmpfs).absolutePath()));
    std::printf("  %-34s %10s %10s\n", "", "disco", "tmpfs");
    linha("geração completa", &Resultado::total);
    std::printf("  %-34s %8.2f s %8.2f s\n", "  CPU da geração", r[0].total.cpu, r[1].total.cpu);
    linha("  preenchimento", &Resultado::preenchimento);
    linha("  PDF", &Resultado::pdf);
    linha("  mescla", &Resultado::mescla);
    std::printf("  %-34s %8.2f s %8.2f s\n", "  nosso número + gravação + e-mail", banco(r[0]), banco(r[1]));
    std::printf("  %-34s %8.2f   %8.2f\n", "commits por título", double(r[0].commits) / kTitulos,
                double(r[1].commits) / kTitulos);
    linha("remessa CNAB 400 do banco 341", &Resultado::cnab);
    const double totalDisco = r[0].total.parede + r[0].cnab.parede;
    const double totalTmpfs = r[1].total.parede + r[1].cnab.parede;
    std::printf("  %-34s %8.2f s %8.2f s\n", "geração + remessa", totalDisco, totalTmpfs);
    std::printf("  metas: tmpfs abaixo de 10 s (%s), disco até 2x o tmpfs (%.2fx: %s), remessa de %lld bytes\n",
                totalTmpfs < 10 ? "atingida" : "não atingida", totalDisco / totalTmpfs,
                totalDisco <= 2 * totalTmpfs ? "atingida" : "não atingida",
                static_cast<long long>(r[1].bytesRemessa));
    return totalTmpfs < 10 && totalDisco <= 2 * totalTmpfs ? 0 : 2;
}
