#pragma once

// Inside the authority's stand-in: what its two halves (autoridade.cpp, every kind's services;
// autoridade_mdfe.cpp, the MDF-e's own judging) share.

#include "platform/kit/assinatura.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/mdfe_xml.h"
#include "platform/kit/validacao_esquema.h"
#include "standin/services/sefaz/autoridade.h"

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
    QString cMDF;           // the random code of a manifest
    QString cDV;
    DocumentoSim documento; // xml: the document element as received
};

struct Recusa
{
    QString cStat;
    QString xMotivo;
};

// The names a document gives the parts of its access key: its number's and random code's tags
// ("nNF", "cNF"; "nMDF", "cMDF") and the document with its article ("da NF-e", "do MDF-e").
struct NomesChave
{
    QLatin1StringView numero;
    QLatin1StringView codigo;
    QLatin1StringView documento;
};

// The first field of a document that its access key does not repeat, in the key's order (the
// random code `codigo` among them); empty when key and fields agree.
QString campoDivergenteChave(const Identidade& id, const QString& codigo, const NomesChave& nomes);

// The environment (252), the emitter against the certificate and the authority's state (213, 226)
// and the issue mode against the component's (570), in that order.
std::optional<Recusa> verificarAmbienteEmitenteEModo(const Contexto& contexto, const DocumentoSim& d);

// The rules after the document's own checks, in the authority's order: duplicates (204 with the
// first protocol), disabled numbers (206), the responsible technician's hash (461).
std::optional<Recusa> verificarRegistro(const Contexto& contexto, const Identidade& id, const EstadoSefaz& estado);

// The MDF-e's own checks before the rules above: schema (main and modal separately), signature,
// key against its fields, environment, emitter, issue mode and dates against the clock.
std::optional<Recusa> verificarMDFe(SefazSimulada& sefaz, const Contexto& contexto, const Identidade& id);

// An NF-e batch against its schema (225 naming the failing element), and a note's own checks: its
// key against its fields (227) and its issue date against the clock (703, 228).
std::optional<Recusa> verificarLoteNFe(const QString& lote);
std::optional<Recusa> verificarNFe(SefazSimulada& sefaz, const Contexto& contexto, const Identidade& id);
// The CT-e's own checks before the common ones: schema (main and road modal separately),
// signature, and the issue date against the clock.
std::optional<Recusa> verificarCTe(SefazSimulada& sefaz, const Contexto& contexto, const Identidade& id);
// A CT-e event against eventoCTe_v4.00.xsd and its own group's schema: 215 with the first failure.
std::optional<Recusa> verificarEventoCTe(const QString& evento);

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
