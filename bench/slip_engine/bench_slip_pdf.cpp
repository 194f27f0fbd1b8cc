// Slips rendered to PDF per second on one core: batches of 1,000 slips over the 28 banks, each
// filled as the slip generation fills it and written by GerarPDF as the generation writes every
// slip (operation "X", no printer looked at). The files go to a folder of their own and are removed
// between batches, outside the time measured. Prints every batch and the median.

#include "BolCobranca.h"
#include "bench_support.h"
#include "boleto_exemplo.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    bench::pinToOneCore();

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir pasta;
    qputenv("TMPDIR", QFile::encodeName(pasta.path()));

    constexpr int Lote = 1000;
    const int lotes = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const auto lote = [&](int tamanho) {
        const auto inicio = std::chrono::steady_clock::now();
        for (int n = 0; n < tamanho; ++n) {
            slip::TBolTitulo titulo;
            exemplo::preencherBoleto(titulo, n);
            QStringList mensagens;
            titulo.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), mensagens);
        }
        const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        for (const QString& arquivo : QDir(pasta.path()).entryList(QDir::Files))
            QFile::remove(pasta.filePath(arquivo));
        return segundos;
    };

    lote(28); // the layouts' designs and the logos are made once per process
    std::vector<double> taxas;
    for (int i = 0; i < lotes; ++i) {
        const double taxa = Lote / lote(Lote);
        taxas.push_back(taxa);
        std::printf("lote %d: %.1f boletos/s\n", i + 1, taxa);
    }
    std::sort(taxas.begin(), taxas.end());
    std::printf("mediana: %.1f boletos/s em PDF, um núcleo, lotes de %d\n", taxas[taxas.size() / 2], Lote);
    return 0;
}
