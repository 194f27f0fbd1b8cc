// Slips per second, over every supported bank: the model filled as a caller fills it, then the bar
// code and the digitable line.

#include "BolCobranca.h"
#include "boleto_exemplo.h"

#include <benchmark/benchmark.h>

using namespace slip;

namespace {

void BM_BoletoCompleto(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        TBolTitulo titulo;
        exemplo::preencherBoleto(titulo, n++);
        const TBolCobCodBar codigo = titulo.CodigoBarra();
        benchmark::DoNotOptimize(codigo.Codigo);
        benchmark::DoNotOptimize(codigo.LinhaDigitavel());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoletoCompleto);

} // namespace

BENCHMARK_MAIN();
