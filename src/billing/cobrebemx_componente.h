#pragma once

#include "billing/cobrebemx.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <deque>

namespace report {
class Document;
} // namespace report

// The outside slip component of this installation, our own: the account object and its collection
// documents take the members the module gives them, and ImprimeBoletosSemPreview lays the documents
// out with the slip engine and prints them (docs/boletos_documentos.md).
namespace billing::cobrebemx {

// What the component knows of an account besides the members the module gives it, as the account's
// licence of the component holds it: the file "CobreBemX.ini" of the installation (the user's own
// copy first), one section per account named "Conta " + CodigoAgencia + "/" + NumeroContaCorrente
// as the module gives them ("[Conta 1234-5/67890-1]").
struct LicencaConta
{
    QString banco;               // Banco: the bank's three-digit code (required)
    QString carteira;            // Carteira: the wallet the bank's rules print and encode
    QString convenio;            // Convenio: the agreement (bank 001's, ...)
    QString codigoEmpresaBanco;  // CodigoEmpresaBanco: the company's code at the bank (bank 653)
    QString posto;               // Posto: the agency's post (bank 748)
    QString cedente;             // Cedente: the beneficiary's name; empty: the e-mail sender's name
    QString cnpj;                // CNPJ: the beneficiary's
    QString localPagamento;      // LocalPagamento; empty: the slip engine's
    int digitosNossoNumero = 17; // DigitosNossoNumero: the nosso número's mask, one "9" a digit

    // The account's licence; raises platform::Error naming the account and the file when there is
    // none or it names no bank.
    static LicencaConta daConta(const QString& CodigoAgencia, const QString& NumeroContaCorrente);
};

// One collection document (an item of DocumentosCobranca).
class DocumentoCobreBemX final : public IDocumentoCobranca
{
public:
    void define(Documento membro, const QVariant& valor) override;
    void AdicionaEnderecoEmailSacado(const QString& Nome, const QString& Endereco) override;

    QVariant valor(Documento membro) const { return m_valores.value(int(membro)); }
    QString texto(Documento membro) const { return valor(membro).toString(); }
    const QStringList& enderecosEmail() const { return m_enderecos; }

private:
    QHash<int, QVariant> m_valores;
    QStringList m_enderecos;
};

// The account object ("CobreBemX.ContaCorrente"). The members are kept as given and read when the
// documents are printed, so each may come in the order the module uses.
class ContaCorrenteCobreBemX final : public IContaCorrente
{
public:
    void define(Conta membro, const QVariant& valor) override;
    // The nosso número's mask of the account's licence.
    QString MascaraNossoNumero() override;
    void LimpaDocumentosCobranca() override;
    IDocumentoCobranca& AdicionaDocumentoCobranca() override;
    // Every document added, laid out in the account's layout ("CarnetReciboTopo": the payer's
    // receipt on top of the compensation slip; "PadraoReciboPersonalizado": the bank's own receipt,
    // HTMLReciboPersonalizado, in its place), one after the other. They go to the system's default
    // printer; where the program has no printer, to a PDF in the process's temporary folder that the
    // desktop opens. Each document printed gets ControleProcessamentoDocumento.Imprime set.
    void ImprimeBoletosSemPreview() override;

    QVariant valor(Conta membro) const { return m_valores.value(int(membro)); }
    const std::deque<DocumentoCobreBemX>& documentos() const { return m_documentos; }
    // The PDF of the last print made without a printer; empty otherwise.
    const QString& arquivoSemImpressora() const { return m_arquivoSemImpressora; }

private:
    LicencaConta licenca() const;
    report::Document paginas(const LicencaConta& licenca) const;

    QHash<int, QVariant> m_valores;
    std::deque<DocumentoCobreBemX> m_documentos; // a deque keeps the references handed out
    QString m_arquivoSemImpressora;
};

} // namespace billing::cobrebemx
