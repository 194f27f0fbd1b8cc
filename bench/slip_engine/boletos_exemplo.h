#pragma once

// Slips of the 28 supported banks, filled as the slip generation fills them, with values inside
// every bank's field widths.

#include "BolCobranca.h"

#include <QDateTime>

namespace bench {

inline constexpr const char* BancosSuportados[] = {
    "001", "004", "021", "033", "094", "104", "212", "224", "237", "246", "275", "329", "341", "347",
    "356", "399", "409", "422", "453", "457", "479", "604", "643", "653", "707", "745", "748", "756"};

// The n-th slip: bank n modulo 28, the numbers varying with n.
inline void preencherBoleto(slip::TBolTitulo& titulo, int n)
{
    using namespace slip;
    const QDateTime vencimento(QDate(2025, 3, 10), QTime(0, 0));
    TBolContaBancaria& c = titulo.Cedente.ContaBancaria;
    c.Banco.setCodigo(QString::fromLatin1(BancosSuportados[n % 28]));
    c.CodigoAgencia = QStringLiteral("0") + QString::number(100 + n % 900);
    c.DigitoAgencia = QString::number(n % 10);
    c.NumeroConta = QString::number(12340 + n % 50000);
    c.DigitoConta = QString::number(n % 9);
    c.PostoAgencia = QStringLiteral("12");
    c.NumeroContrato = QStringLiteral("1234567");
    titulo.Cedente.CodigoCedente = QString::number(76540 + n % 20000);
    titulo.Cedente.DigitoCodigoCedente = QString::number((n + 3) % 10);
    titulo.Cedente.CodigoConvenio = QStringLiteral("123456");
    titulo.Cedente.Nome = QStringLiteral("Transportadora Exemplo Ltda");
    titulo.Cedente.NumeroCPFCGC = QStringLiteral("12345678000190");
    titulo.Cedente.EnderecoCedente = QStringLiteral("Rua das Flores, 100 - Centro - Curitiba/PR");
    titulo.Carteira = QString::number(1 + n % 9);
    titulo.NossoNumero = QString::number(1234500 + n * 37);
    titulo.NumeroDocumento = QString::number(100000 + n);
    titulo.DataDocumento = vencimento.addDays(-30);
    titulo.DataVencimento = vencimento;
    titulo.ValorDocumento = Currency::fromCents(123456 + n);
    titulo.Sacado.Nome = QStringLiteral("Cliente Pagador S.A.");
    titulo.Sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    titulo.Sacado.NumeroCPFCGC = QStringLiteral("98765432000110");
    titulo.Sacado.Endereco.Rua = QStringLiteral("Av. Brasil");
    titulo.Sacado.Endereco.Numero = QStringLiteral("2000");
    titulo.Sacado.Endereco.setCEP(QStringLiteral("80000000"));
    titulo.Sacado.Endereco.Bairro = QStringLiteral("Batel");
    titulo.Sacado.Endereco.Cidade = QStringLiteral("Curitiba");
    titulo.Sacado.Endereco.setEstado(QStringLiteral("PR"));
    titulo.Instrucoes = {QStringLiteral("Não receber após 30 dias do vencimento"),
                         QStringLiteral("Multa de 2% após o vencimento")};
    titulo.GeraObsevacaoPadraoVariaveis = 1;
    titulo.ValorMoraJuros = Currency::fromCents(41);
}

} // namespace bench
