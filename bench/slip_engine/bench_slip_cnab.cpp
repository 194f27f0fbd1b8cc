// A CNAB 400 remittance of 100,000 slips written, and a return of 100,000 records read, through the
// collection, for the layout of bank 104 and the one banks 341 and 653 share. Prints the median of
// five runs of each (target: under one second each on one core).

#include "BolRemessaRetorno.h"
#include "bench_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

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

// A return as a bank writes it: header, one liquidated detail per slip, trailer.
void gravarRetorno(const QString& caminho, const QString& banco)
{
    const auto linha = [] { return QByteArray(400, ' '); };
    const auto por = [](QByteArray& l, int de, const QByteArray& valor) {
        l.replace(de - 1, valor.size(), valor);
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
    arquivo.write(cabecalho + "\r\n");
    for (int i = 1; i <= quantidade; ++i) {
        QByteArray d = linha();
        por(d, 1, "102123456780001901234");
        por(d, itau ? 24 : 22, itau ? "98761" : "00000098761");
        por(d, 38, "NF-" + QByteArray::number(i));
        por(d, 63, QByteArray::number(i).rightJustified(itau ? 8 : 10, '0'));
        por(d, itau ? 83 : 107, itau ? "109" : "09");
        por(d, itau ? 109 : 80, itau ? "06" : "021");
        por(d, 153, QByteArray::number(1000 + i).rightJustified(13, '0'));
        por(d, 174, "01" + QByteArray(13, '0'));
        por(d, 215, QByteArray(39, '0'));
        por(d, 267, QByteArray(26, '0'));
        por(d, itau ? 296 : 294, "110325");
        por(d, 325, "JOSE DA CONCEICAO");
        arquivo.write(d + "\r\n");
    }
    QByteArray trailer = linha();
    por(trailer, 1, "9");
    arquivo.write(trailer + "\r\n");
}

void medir(const QString& banco, const QTemporaryDir& pasta)
{
    TBolCobranca remessa;
    preencher(remessa, banco);
    remessa.LayoutArquivo = TLayoutArquivo::laCNAB400;
    remessa.NomeArquivo = pasta.filePath(QStringLiteral("remessa%1.rem").arg(banco));
    const double escrita = bench::medianSeconds(execucoes, [&] { remessa.GerarRemessa(); });

    TBolCobranca retorno;
    retorno.NomeArquivo = pasta.filePath(QStringLiteral("retorno%1.ret").arg(banco));
    gravarRetorno(retorno.NomeArquivo, banco);
    const double leitura = bench::medianSeconds(execucoes, [&] { retorno.LerRetorno(); });
    if (retorno.Titulos().Count() != quantidade)
        std::fprintf(stderr, "retorno lido com %d títulos\n", retorno.Titulos().Count());

    std::printf("banco %s, CNAB 400, %d títulos: remessa %.3f s, retorno %.3f s (mediana de %d)\n",
                qPrintable(banco), quantidade, escrita, leitura, execucoes);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    medir(QStringLiteral("104"), pasta);
    medir(QStringLiteral("341"), pasta);
    return 0;
}
