// A CNAB 400 remittance of 100,000 slips written, and a return of 100,000 records checked as a whole
// and read, through the collection, for the layout of bank 104 and the one banks 341 and 653 share (target:
// under one second each on one core). Prints the first run of each apart, since it also pays for the fresh
// memory the slips take (100,000 slips are some 300 MB), then the median of five more runs, which
// reuse it. Freed memory stays with the process between runs, so that the runs measure the files'
// work rather than how fast the machine hands out pages.

#include "BolRemessaRetorno.h"
#include "bench_support.h"
#include "slip_error.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <utility>

using namespace slip;

namespace {

constexpr int quantidade = 100000;
constexpr int execucoes = 5;

void preencher(TBolCobranca& cobranca, const QString& banco)
{
    TBolTitulo t;
    TBolCedente& c = t.Cedente;
    c.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    c.NumeroCPFCGC = QStringLiteral("12345678000190");
    c.Nome = QStringLiteral("Transportes Ação Ltda");
    c.ContaBancaria.Banco.setCodigo(banco);
    c.ContaBancaria.CodigoAgencia = QStringLiteral("1234");
    c.ContaBancaria.NumeroConta = QStringLiteral("98761");
    c.ContaBancaria.DigitoConta = QStringLiteral("4");
    t.Carteira = QStringLiteral("109");
    t.DataDocumento = QDateTime(QDate(2025, 2, 1), QTime(0, 0));
    t.DataVencimento = QDateTime(QDate(2025, 3, 10), QTime(0, 0));
    t.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
    t.ValorMoraJuros = Currency::fromCents(45);
    t.Instrucoes = {QStringLiteral("Não receber após 30 dias")};
    t.Sacado.Nome = QStringLiteral("José da Conceição");
    t.Sacado.NumeroCPFCGC = QStringLiteral("12345678901");
    t.Sacado.Endereco.Rua = QStringLiteral("Rua das Flores");
    t.Sacado.Endereco.Numero = QStringLiteral("100");
    t.Sacado.Endereco.Bairro = QStringLiteral("Centro");
    t.Sacado.Endereco.Cidade = QStringLiteral("São Paulo");
    t.Sacado.Endereco.setEstado(QStringLiteral("SP"));
    t.Sacado.Endereco.setCEP(QStringLiteral("01310100"));
    for (int i = 1; i <= quantidade; ++i) {
        t.NossoNumero = QString::number(i);
        t.SeuNumero = QStringLiteral("NF-%1").arg(i);
        t.NumeroDocumento = t.SeuNumero;
        t.ValorDocumento = Currency::fromCents(1000 + i);
        cobranca.Titulos().Add(t);
    }
}

// A return as a bank writes it: header, one liquidated detail per slip, trailer counting and summing
// them, every record numbered.
void gravarRetorno(const QString& caminho, const QString& banco)
{
    const auto linha = [] { return QByteArray(400, ' '); };
    const auto por = [](QByteArray& l, int de, const QByteArray& valor) {
        l.replace(de - 1, valor.size(), valor);
    };
    const auto numero = [](qint64 n, int largura) {
        return QByteArray::number(n).rightJustified(largura, '0');
    };
    const bool itau = banco != u"104";
    QFile arquivo(caminho);
    arquivo.open(QIODevice::WriteOnly);
    QByteArray cabecalho = linha();
    por(cabecalho, 1, "02RETORNO01COBRANCA");
    por(cabecalho, 47, "TRANSPORTES ACAO LTDA");
    por(cabecalho, 77, banco.toLatin1());
    por(cabecalho, 95, "080325");
    por(cabecalho, itau ? 109 : 390, "00043");
    por(cabecalho, 395, "000001");
    arquivo.write(cabecalho + "\r\n");
    qint64 total = 0;
    for (int i = 1; i <= quantidade; ++i) {
        QByteArray d = linha();
        por(d, 1, "102123456780001901234");
        por(d, itau ? 24 : 22, itau ? "98761" : "00000098761");
        por(d, 38, "NF-" + QByteArray::number(i));
        por(d, 63, numero(i, itau ? 8 : 10));
        por(d, itau ? 83 : 107, itau ? "109" : "09");
        por(d, 109, itau ? "06" : "21");
        por(d, 111, "110325");
        por(d, 147, "100325");
        por(d, 153, numero(1000 + i, 13));
        por(d, 174, "01" + QByteArray(13, '0'));
        por(d, 215, QByteArray(39, '0'));
        por(d, 254, numero(1000 + i, 13));
        por(d, 267, QByteArray(26, '0'));
        por(d, itau ? 296 : 294, "110325");
        por(d, 325, "JOSE DA CONCEICAO");
        por(d, 395, numero(i + 1, 6));
        arquivo.write(d + "\r\n");
        total += 1000 + i;
    }
    QByteArray trailer = linha();
    por(trailer, 1, "9201" + banco.toLatin1());
    por(trailer, 18, numero(quantidade, 8) + numero(total, 14));
    por(trailer, 395, numero(quantidade + 2, 6));
    arquivo.write(trailer + "\r\n");
}

// Seconds of the first run, and the median of the runs after it.
std::pair<double, double> tempos(const std::function<void()>& trabalho)
{
    const double primeira = bench::medianSeconds(1, trabalho);
    return {primeira, bench::medianSeconds(execucoes, trabalho)};
}

void medir(const QString& banco, const QTemporaryDir& pasta)
{
    TBolCobranca remessa;
    preencher(remessa, banco);
    remessa.LayoutArquivo = TLayoutArquivo::laCNAB400;
    remessa.NomeArquivo = pasta.filePath(QStringLiteral("remessa%1.rem").arg(banco));
    const auto [escritaFria, escrita] = tempos([&] { remessa.GerarRemessa(); });

    TBolCobranca retorno;
    retorno.NomeArquivo = pasta.filePath(QStringLiteral("retorno%1.ret").arg(banco));
    gravarRetorno(retorno.NomeArquivo, banco);
    const auto [leituraFria, leitura] = tempos([&] {
        try {
            retorno.LerRetorno();
        } catch (const SlipError& erro) {
            std::fprintf(stderr, "%s\n", erro.what());
        }
    });
    if (retorno.Titulos().Count() != quantidade)
        std::fprintf(stderr, "retorno lido com %d títulos\n", retorno.Titulos().Count());

    std::printf("banco %s, CNAB 400, %d títulos: remessa %.3f s (primeira %.3f s), "
                "retorno %.3f s (primeira %.3f s); mediana de %d\n",
                qPrintable(banco), quantidade, escrita, escritaFria, leitura, leituraFria, execucoes);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    QTemporaryDir pasta;
    medir(QStringLiteral("104"), pasta);
    medir(QStringLiteral("341"), pasta);
    return 0;
}
