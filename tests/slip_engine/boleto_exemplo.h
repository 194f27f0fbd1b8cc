#pragma once

// The sample slip of the tests and the benchmarks: its beneficiary, payer and instructions, and slips
// of the 28 supported banks filled as the slip generation fills them, with values inside every
// bank's field widths.

#include "BolCobranca.h"

#include <QDateTime>

namespace exemplo {

// Everything a layout prints that does not depend on the bank.
inline void preencherPessoasEInstrucoes(slip::TBolTitulo& t)
{
    using namespace slip;
    t.Cedente.Nome = QStringLiteral("Transportadora Exemplo Ltda");
    t.Cedente.RazaoSocial = QStringLiteral("Transportadora Exemplo Ltda");
    t.Cedente.NumeroCPFCGC = QStringLiteral("12345678000190");
    t.Cedente.EnderecoCedente = QStringLiteral("Rua das Flores, 100 - Centro - Curitiba/PR");
    t.Sacado.Nome = QStringLiteral("Cliente Pagador S.A.");
    t.Sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    t.Sacado.NumeroCPFCGC = QStringLiteral("98765432000110");
    t.Sacado.Endereco.Rua = QStringLiteral("Av. Brasil");
    t.Sacado.Endereco.Numero = QStringLiteral("2000");
    t.Sacado.Endereco.Complemento = QStringLiteral("Sala 5");
    t.Sacado.Endereco.setCEP(QStringLiteral("80000000"));
    t.Sacado.Endereco.Bairro = QStringLiteral("Batel");
    t.Sacado.Endereco.Cidade = QStringLiteral("Curitiba");
    t.Sacado.Endereco.setEstado(QStringLiteral("PR"));
    t.Instrucoes = {QStringLiteral("Não receber após 30 dias do vencimento"),
                    QStringLiteral("Multa de 2% após o vencimento")};
    t.GeraObsevacaoPadraoVariaveis = 1;
    t.ValorMoraJuros = slip::Currency::fromCents(41);
}

inline constexpr const char* BancosSuportados[] = {
    "001", "004", "021", "033", "094", "104", "212", "224", "237", "246", "275", "329", "341", "347",
    "356", "399", "409", "422", "453", "457", "479", "604", "643", "653", "707", "745", "748", "756"};

// The n-th slip: bank n modulo 28, the numbers varying with n (a nosso número of seven digits, the
// narrowest any bank takes).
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
    titulo.Carteira = QString::number(1 + n % 9);
    titulo.NossoNumero = QString::number(1000000 + (qint64(n) * 37) % 8999999);
    titulo.NumeroDocumento = QString::number(100000 + n);
    titulo.DataDocumento = vencimento.addDays(-30);
    titulo.DataVencimento = vencimento;
    titulo.ValorDocumento = Currency::fromCents(123456 + n);
    preencherPessoasEInstrucoes(titulo);
}

} // namespace exemplo
