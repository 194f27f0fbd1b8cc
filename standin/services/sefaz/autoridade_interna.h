#pragma once

// Inside the authority's stand-in: what its two halves (autoridade.cpp, every kind's services;
// autoridade_mdfe.cpp, the MDF-e's own judging) share.

#include "platform/kit/assinatura.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/mdfe_xml.h"
#include "platform/kit/validacao_esquema.h"
#include "standin/services/sefaz/autoridade.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSslCertificate>
#include <QString>
#include <optional>

namespace standin::sefaz::interno {

using kit::chaveBemFormada;
using kit::codigoUF;
using kit::digitoChave;
using kit::fusoDaUF;
using kit::siglaUF;
using kit::somenteDigitos;
using kit::FalhaEsquema;
using kit::semDeclaracao;
using kit::verificarAssinaturas;
namespace mdfe = kit::mdfe;

inline const QString kAutorizado = QStringLiteral("AUTORIZADO");
inline const QString kDenegado = QStringLiteral("DENEGADO");
inline const QString kCancelado = QStringLiteral("CANCELADO");
inline const QString kEncerrado = QStringLiteral("ENCERRADO");
inline const QString kEmProcessamento = QStringLiteral("EM_PROCESSAMENTO");
inline const QString kContingencia = QStringLiteral("CONTINGENCIA_REGISTRADA");
inline const QString kEpec = QStringLiteral("EPEC_REGISTRADO");

inline const QString kVerAplic = QStringLiteral("SEFAZ-SIM");

// The kinds' names in the authority's replies.
struct Nomes
{
    const char* sigla;      // "MDF-e"
    const char* versao;
    const char* espacoNomes;
    const char* documento;  // MDFe
    const char* info;       // infMDFe
    const char* prefixoId;  // "MDFe"
    const char* chave;      // chMDFe
    const char* prot;       // protMDFe
    const char* proc;       // mdfeProc
    const char* retEnvio;   // retMDFe
    const char* retConsulta;
    const char* procEvento;
    const char* evento;
    const char* retEvento;
    const char* retStatus;
    const char* retInut;
    int modelo;
    const char* versaoEvento; // the events' layout: "3.00", "4.00", NF-e "1.00"
};
const Nomes& nomes(Componente componente);

QString s(const char* texto);
// An element with its text escaped; nothing for a null text.
QString el(const QString& nome, const QString& valor);
QString grupo(const QString& nome, const QString& conteudo, const QString& atributos = {});
// versao="..." of the kind.
QString versao(const Nomes& n);
// versao and the kind's namespace: the attributes of a reply's document element.
QString raiz(const Nomes& n);

// The authority's clock written in the time zone of a state (by its IBGE code); an unknown state
// is written with the authority's own offset ([Simulador] Fuso).
QString dataHora(SefazSimulada& sefaz, int cUF = 0);

// Act (1 authorisation or denial, 2 event, 3 disabling) + cUF + year + sequence of the component.
QString novoProtocolo(SefazSimulada& sefaz, EstadoSefaz& estado, Componente componente, int ato, int cUF);


// The document as received: its identity, ready to be kept, or why it could not be read.
struct Identidade
{
    bool ok = false;
    QString erro;
    QString hashCSRT;
    QString codigo;         // the random code the key repeats: cMDF, cCT, cNF
    QString cDV;
    DocumentoSim documento; // xml: the document element as received
};

struct Recusa
{
    QString cStat;
    QString xMotivo;
};

// An event dated after its receipt by more than the clocks may disagree (five minutes) is refused
// with 578; nothing when it is not.
std::optional<Recusa> verificarDataEvento(SefazSimulada& sefaz, const QString& dhEvento);

// The names a document gives the parts of its access key: its number's and random code's tags
// ("nNF", "cNF"; "nMDF", "cMDF") and the document with its article ("da NF-e", "do MDF-e").
struct NomesChave
{
    QLatin1StringView numero;
    QLatin1StringView codigo;
    QLatin1StringView documento;
};

// The request of a service against its schema, before anything else of it is read: the document
// (MDF-e, CT-e with its road modal apart), the NF-e batch (225), the event with its own group, the
// number disabling and every query. 215 naming the first failing element.
std::optional<Recusa> verificarEsquemaPedido(const kit::ServicoSefaz& servico, const QString& mensagem);

// The CNPJ (or CPF) an ICP-Brasil certificate is issued to, digits; empty when it names none.
QString cnpjDoCertificado(const QSslCertificate& certificado);
// The certificates in the signature of the first element named `elemento`, the signer's first;
// none when it has none or one cannot be read.
QList<QSslCertificate> certificadosAssinante(const QString& xml, const QString& elemento);
// The transmitter's certificate on the connection: a client's certificate of an end entity (280),
// in force (281), chained to a root the authority trusts (283, 285: a self-signed one) and naming a
// CNPJ (282). Judged at the real time: a scripted clock moves documents, not certificates' lives.
std::optional<Recusa> verificarTransmissor(const Contexto& contexto, const QSslCertificate& certificado);
// The signing certificate likewise, with the signer's codes (290, 291, 293, 295, 292; none in the
// signature is 290); the certificates after the first may complete its chain.
std::optional<Recusa> verificarCertificadoAssinante(const Contexto& contexto, const QList<QSslCertificate>& certificados);
// The signature of the elements named `elemento`: its certificate (290s), the signature itself
// (297), then its signer: the signing certificate must name a CNPJ whose root is the author's
// `cnpjAutor` (213).
std::optional<Recusa> verificarAssinante(const Contexto& contexto, const QString& xml, const QString& elemento,
                                         const QString& cnpjAutor);

// The first field of a document that its access key does not repeat, in the key's order (the
// random code `codigo` among them); empty when key and fields agree.
QString campoDivergenteChave(const Identidade& id, const QString& codigo, const NomesChave& nomes);

// The environment (252), the emitter against the certificate and the authority's state (213, 226)
// and the issue mode against the component's (570), in that order.
std::optional<Recusa> verificarAmbienteEmitenteEModo(const Contexto& contexto, const DocumentoSim& d);

// The rules after the document's own checks, in the authority's order: duplicates (204 with the
// first protocol), disabled numbers (206), the responsible technician's hash (461).
std::optional<Recusa> verificarRegistro(const Contexto& contexto, const Identidade& id, const EstadoSefaz& estado);

// An NF-e or CT-e event as received: the signed event element (the NF-e's taken out of its
// envEvento batch, with the batch's id) and what its infEvento names; `detalhe` gets its detEvento,
// or for the CT-e the group named `grupoCTe` inside it. Empty fields for a text that is not XML.
struct EventoRecebido
{
    QString xml;
    QString idLote;
    QString id;
    QString cOrgao;
    int tpAmb = 0;
    QString cnpj;
    QString chave;
    QString dhEvento;
    QString tpEvento;
    int nSeqEvento = 1;
};
EventoRecebido lerEventoRecebido(const QString& mensagem, Componente componente, const QString& grupoCTe,
                                 QDomElement& detalhe);

// Whether an event message is an EPEC (NF-e 110140, CT-e 110113).
bool eventoEpec(const QString& mensagem);
// A document issued in EPEC (tpEmis 4) reaching the state's normal service is authorised only when
// its EPEC was registered: 468 otherwise.
std::optional<Recusa> verificarEpecRegistrado(const Contexto& contexto, const DocumentoSim& d, const EstadoSefaz& estado);

// The MDF-e's own checks before the rules above, its schema judged before: signature and signer,
// key against its fields, environment, emitter, issue mode and dates against the clock.
std::optional<Recusa> verificarMDFe(SefazSimulada& sefaz, const Contexto& contexto, const Identidade& id);

// A note's own checks, its schema judged with its batch: signature and signer, key against its
// fields (227), then its issue date against the clock (703, 228).
std::optional<Recusa> verificarNFe(SefazSimulada& sefaz, const Contexto& contexto, const Identidade& id);
// The CT-e's own checks, its schema judged before: signature and signer, key against its fields
// (227), and the issue date against the clock.
std::optional<Recusa> verificarCTe(SefazSimulada& sefaz, const Contexto& contexto, const Identidade& id);

// --- the content, as the manuals' validation rules read it -------------------------------------

// The first element at a path of child names under `pai` ("total/ICMSTot/vNF"); null when absent.
QDomElement elementoEm(const QDomElement& pai, const QString& caminho);
// The text of that element, trimmed; empty when absent.
QString textoEm(const QDomElement& pai, const QString& caminho);
// Every element of that name among the children of `pai`.
QList<QDomElement> filhosChamados(const QDomElement& pai, const QString& nome);
// A monetary value in cents (rounded to the nearest); 0 for an absent element.
qint64 centavos(const QDomElement& elemento);
// The main group of a document as received (infNFe, infMDFe, infCte); null when it cannot be read.
QDomElement grupoPrincipal(QDomDocument& documento, const QString& xml, const QString& nome);
// Why an access key listed or referenced in a document is not that of a document of `modelo`, in
// the words of the manuals' key rules ("DV invalido", "Modelo diferente de 57"...); empty when it is.
QString defeitoDaChave(const QString& chave, int modelo);
// The emitter's CNPJ check digits (207) and its state (its address's) against the authorising
// state (247), as every kind's rules have them.
std::optional<Recusa> verificarEmitente(const Contexto& contexto, const QDomElement& emitente);
// The recipient's CNPJ or CPF check digits (208, 237).
std::optional<Recusa> verificarDestinatario(const QDomElement& destinatario);

// The content rules of a note (NF-e and NFC-e), in the manuals' order: the emitter's CNPJ (207),
// state (247) and CPF (401), the recipient's CNPJ/CPF (208, 237), referenced keys (547), each
// item's value against quantity and unit price (629, 630), the totals against the items (531,
// 532, 564), the note's total against what composes it (610, but for imports and new vehicles' direct
// sales) and the payments (865).
std::optional<Recusa> verificarConteudoNFe(const Contexto& contexto, const DocumentoSim& d);
// An MDF-e's: the emitter's CNPJ (207) and state (247), every listed key (601 CT-e, 604 NF-e, 649
// MDF-e), the totals' counts against the documents listed.
std::optional<Recusa> verificarConteudoMDFe(const Contexto& contexto, const DocumentoSim& d);
// A CT-e's: the emitter's CNPJ (207) and state (247), the recipient's CNPJ/CPF (208, 237), every
// transported note's key (843), the amount to receive against the service total (531) and the
// components against it.
std::optional<Recusa> verificarConteudoCTe(const Contexto& contexto, const DocumentoSim& d);

// An event's Id: "ID" + type + key + sequence (two digits; three for the CT-e).
QString idEvento(const QString& tpEvento, const QString& chave, int sequencia, Componente componente = Componente::MDFe);

// The reply to one event, in the kind's shape (NF-e: inside retEnvEvento, with the batch's id).
QString respostaEvento(const Nomes& n, Componente componente, const QString& infEvento, int tpAmb, int cUF,
                       const QString& idLote);

// Common gate of the events on the document the authority keeps: known, not closed nor cancelled,
// authorised by that protocol, the type not registered before.
std::optional<Recusa> verificarEvento(const Nomes& n, const DocumentoSim* d, Componente componente,
                                      const QString& tpEvento, const QString& protocolo, const QString& dhEvento,
                                      const QString& fuso);

QString infEventoRetorno(const Nomes& n, int tpAmb, int cUF, const QString& chave, const QString& cStat,
                         const QString& xMotivo, const QString& tpEvento, int sequencia, const QString& dhRegEvento,
                         const QString& nProt);

// Scripted faults of the network common to every operation: raises FalhaDeRede for a time-out, an
// HTTP 500 or a SOAP fault (nothing is processed), notes a lost reply (the operation goes on).
void transporte(SefazSimulada& sefaz, const std::optional<Resultado>& roteiro);

// The same CNPJ root (the first eight digits): a company's certificate speaks for all its branches.
bool mesmaRaiz(const QString& cnpjDocumento, const QString& cnpjCertificado);

// A reason as the reply's xMotivo takes it: at most 255 characters.
QString motivo(const QString& texto);

} // namespace standin::sefaz::interno
