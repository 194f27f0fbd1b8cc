#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The fiscal-document kit as the document managers call it: one component per document kind
// (NF-e, CT-e, MDF-e), each configured from its INI file and the company's parameters.
//
// Two failure channels:
// - send, query, event and disabling operations return the tax authority's reply XML, or a text
//   holding "EXCEPTION" ("EXCEPTION|<kind>|<message>") for a transport or service failure;
// - configuration, certificate, conversion, signing, export, printing and e-mail failures raise
//   kit::ErroKit.
// A successful reply never holds "EXCEPTION" in any letter case.
//
// Passwords (certificate, SMTP) are write-only: there is no getter, and they are never logged,
// journaled, stored or echoed in a message.
//
// Folder properties end with "/", so that callers append a key and a suffix directly.
// TX2 keys and group names are compared without regard to case.
//
// The tax authority is an outside service: its web services (SOAP 1.2 over HTTPS, the company's
// certificate authenticating the connection), at the addresses of the kit's INI file.
namespace kit {

enum class Ambiente { Producao = 0, Homologacao = 1 };
// The kind of document a component handles.
enum class TipoDocumento { NFe, CTe, MDFe };
enum class ModoNFe { moNormal = 0, moSVCAN = 1, moSVCRS = 2, moEPEC = 3 };
enum class ModoCTe { moNormal = 0, moFSDA = 1, moSVCRS = 2, moSVCSP = 3, moEPEC = 4, moNFF = 5 };
enum class ModoMDFe { moNormal = 0, moContingencia = 1 };

// What the three components share: set-up from the INI file and the company parameters, the
// certificate, the service status and the e-mail settings.
class IComponenteKit
{
public:
    virtual ~IComponenteKit() = default;

    // Reads the kit's settings from the INI file (folders, environment, initial mode, the
    // authority's addresses, time-out and trusted certificate authorities). A missing file raises.
    virtual void LoadConfig(const QString& caminhoIni) = 0;
    virtual void setAtualizarArquivoServidores(bool atualizar) = 0;
    virtual bool AtualizarArquivoServidores() const = 0;

    // Kept as given (possibly formatted, "12.345.678/0001-90"); compared by its digits.
    virtual void setCNPJ(const QString& cnpj) = 0;
    virtual QString CNPJ() const = 0;
    virtual void setUF(const QString& uf) = 0;
    virtual QString UF() const = 0;

    // PKCS#12 file and its password.
    virtual void setCaminhoCertificado(const QString& caminho) = 0;
    virtual QString CaminhoCertificado() const = 0;
    virtual void setSenhaCertificado(const QString& senha) = 0; // write-only

    // Logo drawn on the printed document (DANFE, DACTE, DAMDFE).
    virtual void setLogotipoEmitente(const QString& arquivo) = 0;
    virtual QString LogotipoEmitente() const = 0;

    virtual Ambiente ambiente() const = 0;
    // Whether LoadConfig ran: an unconfigured component refuses every operation that needs the
    // company's data with "Componente <kind> não configurado".
    virtual bool configurado() const = 0;

    // Expiry of the configured certificate; raises when the file is missing or unreadable or the
    // password is wrong.
    virtual QDateTime GetVencimentoCertificado() = 0;
    // Status of the service of the current mode, as the authority's reply XML.
    virtual QString StatusServico() = 0;

    // E-mail settings, set before each mail operation.
    virtual void setServidorSmtp(const QString& servidor) = 0;
    virtual void setPorta(int porta) = 0;
    virtual void setEmailRemetente(const QString& email) = 0;
    virtual void setUsuario(const QString& usuario) = 0;
    virtual void setSenha(const QString& senha) = 0; // write-only
    virtual void setEmailDestinatario(const QString& email) = 0;
    virtual void setCC(const QString& cc) = 0;
    virtual void setCCo(const QString& cco) = 0;
    virtual void setAssunto(const QString& assunto) = 0;
    virtual void setMensagem(const QString& mensagem) = 0;
};

class IKitMDFe : public virtual IComponenteKit
{
public:
    virtual ModoMDFe ModoOperacao() const = 0;
    virtual void setModoOperacao(ModoMDFe modo) = 0;
    virtual QString DiretorioXmlDestinatario() const = 0;

    virtual QString ConverterTx2ParaXml(const QString& tx2) = 0;
    virtual QString AssinarMDFe(const QString& xml) = 0;
    // When authorised, writes DiretorioXmlDestinatario + key + "-mdfe.xml" before returning.
    virtual QString EnviarMDFeSincrono(const QString& xmlAssinado) = 0;
    virtual QString ConsultarMDFe(const QString& chave) = 0;
    virtual QString CancelarMDFe(const QString& chave, const QString& protocolo, const QString& justificativa,
                                 const QString& dhEvento, const QString& sequencia, const QString& fuso) = 0;
    virtual QString EncerrarMDFe(const QString& chave, const QString& protocolo, const QString& dhEvento,
                                 const QString& sequencia, const QString& dataEncerramento, const QString& cUF,
                                 const QString& cMun, const QString& fuso, const QString& encerradoPorTerceiro) = 0;
    // Writes the DAMDFE of the XML as a PDF file (formato 1).
    virtual void ExportarMDFe(const QString& xml, const QString& layout, const QString& arquivoPdf, int formato) = 0;
    // Mails the XML and PDF files (and the manifest's registered events, when given) to the
    // address, with the e-mail settings.
    virtual void EnviaEmailXMLMDFe(const QString& arquivoXml, const QString& arquivoPdf, const QString& endereco,
                                   const QStringList& outrosAnexos = {}) = 0;
    virtual void ImprimirMDFe(const QString& xml, const QString& layout, const QString& impressora) = 0;
    // The emitter's manifests the authority still holds open (retConsMDFeNaoEnc), or the
    // EXCEPTION text.
    virtual QString ConsultarMDFeNaoEncerrados() = 0;
};

class IKitNFe : public virtual IComponenteKit
{
public:
    virtual ModoNFe ModoOperacao() const = 0;
    virtual void setModoOperacao(ModoNFe modo) = 0;
    virtual QString DiretorioXmlDestinatario() const = 0;
    virtual QString DiretorioTemplates() const = 0;

    // tipoLayout "lkTXTDataSet", pacote "pl_009"; 1 to 50 "INCLUIR"..."SALVAR" documents.
    virtual QString ConverterLoteParaXml(const QString& tx2, const QString& tipoLayout, const QString& pacote,
                                         bool exportar) = 0;
    virtual QString AssinarNota(const QString& xml) = 0;
    virtual QString EnviarNF(const QString& lote, const QString& xmlAssinado, bool compactado) = 0;
    // When it reports a note authorised, writes DiretorioXmlDestinatario + key + "-nfe.xml".
    virtual QString ConsultarRecibo(const QString& recibo) = 0;
    virtual QString ConsultarNF(const QString& chave) = 0;
    virtual QString CancelarNFeEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                                      const QString& dhEvento, int sequencia, const QString& fuso,
                                      const QString& idLote) = 0;
    virtual void ExportarDanfe(const QString& lote, const QString& xml, const QString& layout, int formato,
                               const QString& arquivoPdf, bool cnpjOutroEmitente) = 0;
    virtual void ImprimirDanfe(const QString& lote, const QString& xml, const QString& layout,
                               const QString& impressora) = 0;
    virtual void EnviarNotaDestinatarioAnexos(const QString& arquivoPdf, const QString& arquivoXml,
                                              const QStringList& outrosAnexos = {}) = 0;
    virtual QString InutilizarNF(const QString& idNota, const QString& ano, const QString& cnpj,
                                 const QString& modelo, const QString& serie, const QString& numeroInicial,
                                 const QString& numeroFinal, const QString& justificativa) = 0;

    // The emitter's NFC-e security code (CSC) and its id, as the state registered them: the QR code
    // that AssinarNota gives every model-65 note is hashed with them. The code is write-only.
    virtual void setIdCSC(const QString& id) = 0;
    virtual void setCSC(const QString& csc) = 0;
};

class IKitCTe : public virtual IComponenteKit
{
public:
    virtual ModoCTe ModoOperacao() const = 0;
    virtual void setModoOperacao(ModoCTe modo) = 0;
    virtual QString DiretorioXmlTomadorServico() const = 0;

    virtual QString GerarXMLporTX2(const QString& tx2) = 0;
    virtual QString AssinarCT(const QString& xml) = 0;
    // When authorised, writes DiretorioXmlTomadorServico + key + "-cte.xml" before returning.
    virtual QString EnviarCTSincrono(const QString& xmlAssinado) = 0;
    virtual QString ConsultarCT(const QString& chave) = 0;
    virtual QString CancelarCTEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                                     const QString& dhEvento, const QString& sequencia) = 0;
    virtual void ExportarDACTEParaPDF(const QString& xml, const QString& layout, const QString& arquivo,
                                      int formato) = 0;
    // Raises on a mail failure; the result is always true otherwise.
    virtual bool EnviarConhecimentoTomadorAnexos(const QString& arquivoXml, const QString& arquivoPdf,
                                                 const QStringList& outrosAnexos = {}) = 0;
    virtual void ImprimirDACTE(const QString& xml, const QString& layout, const QString& impressora) = 0;
    virtual QString InutilizarCT(const QString& ano, const QString& cnpj, const QString& modelo,
                                 const QString& serie, const QString& numeroInicial, const QString& numeroFinal,
                                 const QString& justificativa) = 0;
};

} // namespace kit
