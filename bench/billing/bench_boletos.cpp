// A thousand receivable titles through the slip generation run on one core, as the receivables
// screen starts it on a database file: nosso número, fill, PDF, stored slip and queued e-mail per
// title, then the one merged PDF; and the CNAB 400 remittance of the same slips (target: under 10 s
// for the run and the remittance together). Prints the whole and its parts: the parts are measured
// again on their own (fill, PDF, merge), the database work is what the run took beyond them.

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

} // namespace

int main(int argc, char** argv)
{
    bench::pinToOneCore();

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir pasta;
    const QString pdfs = pasta.filePath(QStringLiteral("pdf"));
    QDir().mkpath(pdfs);
    qputenv("TMPDIR", QFile::encodeName(pdfs));

    erp::registerRoutines();
    const QString arquivo = pasta.filePath(QStringLiteral("erp.db"));
    erp::createDatabaseFile(arquivo);
    erp::SqlConnection sql(QStringLiteral("bench_boletos"), arquivo);
    db::Database base(db::kSharedDatabaseName);
    base.attachHandle(sql.name());
    base.connection().execute(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"), {});
    criaTitulos(base.connection());

    desktop::RecordingShell shell;
    ui::ScriptedDialogs dialogs;

    billing::GeracaoBoleto geracao;
    geracao.ImpressaoBoletoPelaTelaTituloReceber = true;
    bool ok = false;
    const Tempo total = mede([&] {
        ok = geracao.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(),
                                 false, true, false);
    });
    const auto conta = [&](const char* tabela) {
        const db::Connection::Result r =
            base.connection().select(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabela), {});
        return r.rows.front().front().toInt();
    };
    const QString mesclado = shell.calls().empty() ? QString() : shell.calls().back().file;
    if (!ok || conta("MERVA_FIN.TITULO_RECEBER_BOLETO") != kTitulos ||
        conta("MERVA.NOTIFICACAO") != kTitulos || conta("MERVA.NOTIFICACAO_ANEXO") != kTitulos ||
        !QFileInfo(mesclado).isFile()) {
        std::fprintf(stderr, "a geração não produziu o esperado\n");
        return 1;
    }

    // The parts on their own: the same rows filled again (numbers already drawn), their PDFs, the merge.
    QHash<qint64, QString> numeros;
    {
        const db::Connection::Result r = base.connection().select(
            QStringLiteral(
                "SELECT SEQUENCIAL_TITULO_RECEBER, NUMERO_TITULO_BANCO FROM MERVA_FIN.TITULO_RECEBER"),
            {});
        for (int i = 0; i < r.rows.size(); ++i)
            numeros.insert(r.rows.value(i, 0).toLongLong(), r.rows.value(i, 1).toString());
    }
    db::Query titulos;
    titulos.setSqlText(billing::sql::boletoLaser());
    Ativa_Desativa_BlocoSQL(titulos, {QStringLiteral("CRITERIO-01")}, false);
    titulos.paramByName(QStringLiteral("OPCAO_VALOR")).setAsInteger(0);
    titulos.paramByName(QStringLiteral("DATA_BASE")).setAsDate(QDate::currentDate());
    titulos.open();
    slip::TBolCobranca remessa;
    std::vector<std::unique_ptr<slip::TBolTitulo>> boletos;
    const Tempo preenchimento = mede([&] {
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
    const Tempo pdf = mede([&] {
        QStringList mensagens;
        for (auto& b : boletos)
            arquivos << b->GerarPDF(QStringLiteral("X"), QStringLiteral("M"), mensagens);
    });
    const Tempo mescla = mede([&] { MesclaPDF(arquivos, QStringLiteral("Merge2.pdf")); });
    const Tempo cnab = mede([&] {
        for (const auto& b : boletos)
            remessa.Titulos().Add(*b);
        remessa.LayoutArquivo = slip::TLayoutArquivo::laCNAB400;
        remessa.NomeArquivo = pasta.filePath(QStringLiteral("remessa341.rem"));
        remessa.GerarRemessa();
    });

    const double banco = total.parede - preenchimento.parede - pdf.parede - mescla.parede;
    std::printf("%d títulos, um núcleo:\n", kTitulos);
    std::printf(
        "  geração completa: %.2f s (CPU %.2f s) -> %d boletos armazenados, %d e-mails na fila, Merge.pdf "
        "de %.1f MB\n",
        total.parede, total.cpu, kTitulos, kTitulos, double(QFileInfo(mesclado).size()) / 1e6);
    std::printf(
        "    preenchimento %.2f s, PDF %.2f s, mescla %.2f s, nosso número + gravação + e-mail ≈ %.2f s\n",
        preenchimento.parede, pdf.parede, mescla.parede, banco);
    std::printf("  remessa CNAB 400 do banco 341: %.2f s (%lld bytes)\n", cnab.parede,
                static_cast<long long>(QFileInfo(remessa.NomeArquivo).size()));
    std::printf("  geração + remessa: %.2f s (meta: menos de 10 s)\n", total.parede + cnab.parede);
    base.close();
    return total.parede + cnab.parede < 10 ? 0 : 2;
}
