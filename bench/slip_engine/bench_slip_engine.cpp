// Slips per second, over every supported bank: the model filled as a caller fills it, then the bar
// code and the digitable line.

#include "BolCobranca.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace slip;

namespace {

struct Modelo
{
    QString banco, agencia, digitoAgencia, conta, digitoConta, cedente, digitoCedente, convenio, posto,
        carteira, nossoNumero, contrato;
};

std::vector<Modelo> modelos()
{
    const char* const bancos[] = {"001", "004", "021", "033", "094", "104", "212", "224", "237", "246",
                                  "275", "329", "341", "347", "356", "399", "409", "422", "453", "457",
                                  "479", "604", "643", "653", "707", "745", "748", "756"};
    std::vector<Modelo> lista;
    int n = 0;
    for (const char* banco : bancos) {
        ++n;
        lista.push_back({QString::fromLatin1(banco), QString::number(1000 + n), QString::number(n % 10),
                         QString::number(123450 + n), QString::number(n % 9), QString::number(765430 + n),
                         QString::number((n + 3) % 10), QStringLiteral("123456"), QStringLiteral("12"),
                         QString::number(10 + n), QString::number(12345670 + n * 37),
                         QStringLiteral("1234567")});
    }
    return lista;
}

void BM_BoletoCompleto(benchmark::State& state)
{
    const std::vector<Modelo> lista = modelos();
    const QDateTime vencimento(QDate(2025, 3, 10), QTime(0, 0));
    std::size_t i = 0;
    for (auto _ : state) {
        const Modelo& m = lista[i++ % lista.size()];
        TBolTitulo titulo;
        TBolContaBancaria& c = titulo.Cedente.ContaBancaria;
        c.Banco.setCodigo(m.banco);
        c.CodigoAgencia = m.agencia;
        c.DigitoAgencia = m.digitoAgencia;
        c.NumeroConta = m.conta;
        c.DigitoConta = m.digitoConta;
        c.PostoAgencia = m.posto;
        c.NumeroContrato = m.contrato;
        titulo.Cedente.CodigoCedente = m.cedente;
        titulo.Cedente.DigitoCodigoCedente = m.digitoCedente;
        titulo.Cedente.CodigoConvenio = m.convenio;
        titulo.Carteira = m.carteira;
        titulo.NossoNumero = m.nossoNumero;
        titulo.NumeroDocumento = m.nossoNumero;
        titulo.DataDocumento = vencimento;
        titulo.DataVencimento = vencimento;
        titulo.ValorDocumento = Currency::fromCents(123456);
        const TBolCobCodBar codigo = titulo.CodigoBarra();
        benchmark::DoNotOptimize(codigo.Codigo);
        benchmark::DoNotOptimize(codigo.LinhaDigitavel());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoletoCompleto);

} // namespace

BENCHMARK_MAIN();
