#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// The outside slip component CobreBemX (automation object "CobreBemX.ContaCorrente"), narrowed to
// the members the module uses. Members are set through one setter per object, keyed by the member;
// nome() gives the member's automation name, the one a production wrapper resolves by late binding.
namespace billing::cobrebemx {

// Members of the account object, in their order of use.
enum class Conta {
    CodigoAgencia,
    NumeroContaCorrente,
    CodigoCedente,
    InicioNossoNumero,
    FimNossoNumero,
    ProximoNossoNumero,
    SmtpServidor,
    SmtpPorta,
    SmtpUsuario,
    SmtpSenha,
    URLImagensCodigoBarras,
    URLLogotipo,
    Assunto,
    EmailFromEndereco,
    EmailFromNome,
    FormaEnvio,
    CaminhoImagensCodigoBarras,
    ArquivoLogotipo,
    MargemSuperior,
    LayoutBoleto,
    HTMLReciboPersonalizado,
};

// Members of a collection document, in their order of use.
enum class Documento {
    NumeroDocumento,
    NomeSacado,
    CNPJSacado,
    CPFSacado,
    EnderecoSacado,
    BairroSacado,
    CidadeSacado,
    EstadoSacado,
    CepSacado,
    DataDocumento,
    DataVencimento,
    DataProcessamento,
    ValorDocumento,
    ValorJurosDiaAtraso,
    PercentualJurosDiaAtraso,
    valorMultaAtraso,
    PercentualMultaAtraso,
    ValorDesconto,
    ValorOutrosAcrescimos,
    Demonstrativo,
    InstrucoesCaixa,
    Imprime,
    EnviaEmail,
    GravaRemessa,
    NossoNumero,
    CalculaDacNossoNumero,
};

// The automation names ("PadroesBoleto.PadroesBoletoEmail.SMTP.Servidor").
QString nome(Conta membro);
QString nome(Documento membro);
// The SMTP login and the image hosts' addresses: settings of the installation, never logged.
bool secreto(Conta membro);

// A collection document (an item of DocumentosCobranca).
class IDocumentoCobranca
{
public:
    virtual ~IDocumentoCobranca() = default;
    virtual void define(Documento membro, const QVariant& valor) = 0;
    // EnderecosEmailSacado.Add, then Nome and Endereco of the address added.
    virtual void AdicionaEnderecoEmailSacado(const QString& Nome, const QString& Endereco) = 0;
};

// The account object: its settings, its collection documents and the print.
class IContaCorrente
{
public:
    virtual ~IContaCorrente() = default;
    virtual void define(Conta membro, const QVariant& valor) = 0;
    // The nosso número's mask (one character a digit).
    virtual QString MascaraNossoNumero() = 0;
    virtual void LimpaDocumentosCobranca() = 0;                // DocumentosCobranca.Clear
    virtual IDocumentoCobranca& AdicionaDocumentoCobranca() = 0; // DocumentosCobranca.Add; the account owns it
    // Prints every document added, without preview.
    virtual void ImprimeBoletosSemPreview() = 0;
};

// Creates the account object, as from its ProgID: the component of this installation
// (ContaCorrenteCobreBemX, cobrebemx_componente.h) unless another factory is installed.
std::unique_ptr<IContaCorrente> CriaContaCorrente();
using Fabrica = std::function<std::unique_ptr<IContaCorrente>()>;
void instalaFabrica(Fabrica fabrica); // empty: the installation's component again

} // namespace billing::cobrebemx
