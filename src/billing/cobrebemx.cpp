#include "billing/cobrebemx.h"

#include "billing/cobrebemx_componente.h"

#include <array>

namespace billing::cobrebemx {

namespace {

const std::array<const char*, 21> kConta = {
    "CodigoAgencia",
    "NumeroContaCorrente",
    "CodigoCedente",
    "InicioNossoNumero",
    "FimNossoNumero",
    "ProximoNossoNumero",
    "PadroesBoleto.PadroesBoletoEmail.SMTP.Servidor",
    "PadroesBoleto.PadroesBoletoEmail.SMTP.Porta",
    "PadroesBoleto.PadroesBoletoEmail.SMTP.Usuario",
    "PadroesBoleto.PadroesBoletoEmail.SMTP.Senha",
    "PadroesBoleto.PadroesBoletoEmail.URLImagensCodigoBarras",
    "PadroesBoleto.PadroesBoletoEmail.URLLogotipo",
    "PadroesBoleto.PadroesBoletoEmail.PadroesEmail.Assunto",
    "PadroesBoleto.PadroesBoletoEmail.PadroesEmail.EmailFrom.Endereco",
    "PadroesBoleto.PadroesBoletoEmail.PadroesEmail.EmailFrom.Nome",
    "PadroesBoleto.PadroesBoletoEmail.PadroesEmail.FormaEnvio",
    "PadroesBoleto.PadroesBoletoImpresso.CaminhoImagensCodigoBarras",
    "PadroesBoleto.PadroesBoletoImpresso.ArquivoLogotipo",
    "PadroesBoleto.PadroesBoletoImpresso.MargemSuperior",
    "PadroesBoleto.PadroesBoletoImpresso.LayoutBoleto",
    "PadroesBoleto.PadroesBoletoImpresso.HTMLReciboPersonalizado",
};
static_assert(kConta.size() == size_t(Conta::HTMLReciboPersonalizado) + 1);

const std::array<const char*, 26> kDocumento = {
    "NumeroDocumento",
    "NomeSacado",
    "CNPJSacado",
    "CPFSacado",
    "EnderecoSacado",
    "BairroSacado",
    "CidadeSacado",
    "EstadoSacado",
    "CepSacado",
    "DataDocumento",
    "DataVencimento",
    "DataProcessamento",
    "ValorDocumento",
    "ValorJurosDiaAtraso",
    "PercentualJurosDiaAtraso",
    "valorMultaAtraso",
    "PercentualMultaAtraso",
    "ValorDesconto",
    "ValorOutrosAcrescimos",
    "PadroesBoleto.Demonstrativo",
    "PadroesBoleto.InstrucoesCaixa",
    "ControleProcessamentoDocumento.Imprime",
    "ControleProcessamentoDocumento.EnviaEmail",
    "ControleProcessamentoDocumento.GravaRemessa",
    "NossoNumero",
    "CalculaDacNossoNumero",
};
static_assert(kDocumento.size() == size_t(Documento::CalculaDacNossoNumero) + 1);

Fabrica& fabricaInstalada()
{
    static Fabrica fabrica;
    return fabrica;
}

} // namespace

QString nome(Conta membro)
{
    return QString::fromLatin1(kConta.at(size_t(membro)));
}

QString nome(Documento membro)
{
    return QStringLiteral("Documento.") + QString::fromLatin1(kDocumento.at(size_t(membro)));
}

bool secreto(Conta membro)
{
    return membro == Conta::SmtpUsuario || membro == Conta::SmtpSenha || membro == Conta::URLImagensCodigoBarras ||
           membro == Conta::URLLogotipo;
}

std::unique_ptr<IContaCorrente> CriaContaCorrente()
{
    if (const Fabrica& fabrica = fabricaInstalada())
        return fabrica();
    return std::make_unique<ContaCorrenteCobreBemX>();
}

void instalaFabrica(Fabrica fabrica)
{
    fabricaInstalada() = std::move(fabrica);
}

} // namespace billing::cobrebemx
