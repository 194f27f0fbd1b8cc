#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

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
    // Whether a print reaches paper: false for a component that only records what it is given.
    virtual bool imprimeNoPapel() const { return true; }
};

// Creates the account object, as from its ProgID. Without a factory installed: the recording
// stand-in (GravadorCobreBemX), which writes each print's record to the log.
std::unique_ptr<IContaCorrente> CriaContaCorrente();
using Fabrica = std::function<std::unique_ptr<IContaCorrente>()>;
void instalaFabrica(Fabrica fabrica); // empty: the stand-in again

// One step of what the module did with an account object: a member set (membro and valor) or a
// call (membro ends in "()").
struct Passo
{
    QString membro;
    QVariant valor;
    bool secreto = false;

    // "membro = valor"; a secret value shows as "***".
    QString texto() const;
};

// The recording stand-in of the component: each account object records every member set and
// call, in order; a print closes the object's record. It lays out and prints nothing. While a
// GravadorCobreBemX lives, new account objects record into it; otherwise each print's record is
// written to the log, one line a step.
class GravadorCobreBemX
{
public:
    GravadorCobreBemX();
    ~GravadorCobreBemX();
    GravadorCobreBemX(const GravadorCobreBemX&) = delete;
    GravadorCobreBemX& operator=(const GravadorCobreBemX&) = delete;

    // The records of the prints, in order: everything the object went through up to its print.
    const std::vector<std::vector<Passo>>& impressoes() const { return m_impressoes; }
    // The steps of one print as their texts.
    static QStringList textos(const std::vector<Passo>& passos);
    // The mask the account objects answer (17 digits by default).
    QString mascaraNossoNumero = QStringLiteral("99999999999999999");

private:
    friend class ContaCorrenteGravada;
    Fabrica m_anterior;
    std::vector<std::vector<Passo>> m_impressoes;
};

} // namespace billing::cobrebemx
