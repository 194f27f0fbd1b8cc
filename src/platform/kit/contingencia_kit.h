#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the kit does itself for a document issued in contingency, before any authorisation: the
// EPEC event that registers an NF-e or a CT-e with the national environment (the document itself
// goes to the state's authority later, unchanged), and the replies the kit gives the managers in
// the authority's shape for a registration (EPEC, or FS-DA, where nothing is transmitted).
namespace kit {

// The fields the EPEC event repeats of the document, or why they cannot be read.
struct DadosEpec
{
    QString chave;
    QString cnpj; // the emitter's, digits (CPF for an individual)
    QString detalhe; // the event's own group, ready to go inside detEvento
    QString erro;
};

// NF-e EPEC (tpEvento 110140, evento 1.00): from the signed note, its issue date, kind, the
// emitter's state registration, the recipient's state and document, the total, ICMS and ICMS-ST.
DadosEpec dadosEpecNFe(const QString& notaAssinada);
// CT-e EPEC (tpEvento 110113, evEPECCTe 4.00): from the signed CT-e, the contingency reason, ICMS,
// service and cargo values, the taker, modal, states of the journey, kind and issue date.
DadosEpec dadosEpecCTe(const QString& cteAssinado);

// The unsigned events around those fields: "ID" + type + key + sequence 1; the NF-e's addressed to
// the national environment (cOrgao 91), the CT-e's to the emitter's state.
QString mensagemEpecNFe(const DadosEpec& dados, int tpAmb, const QString& dhEvento);
QString mensagemEpecCTe(const DadosEpec& dados, int tpAmb, const QString& dhEvento);

// The authority's answer to an EPEC event: registered (124, 135 or 136), its protocol and
// registration time, or its refusal.
struct RespostaEpec
{
    bool registrado = false;
    QString cStat;
    QString xMotivo;
    QString nProt;
    QString dhRegEvento;
};
RespostaEpec lerRespostaEpec(const QString& resposta);

// The text the managers read as an EPEC registration ("EPEC", "124", "RECEBIDO").
inline const QString kMotivoEpecRecebido =
    QStringLiteral("Evento EPEC 124 RECEBIDO pelo Sistema de Registro de Eventos");

// One note's or CT-e's outcome in a reply the kit gives itself.
struct ProtocoloLocal
{
    QString chave;
    QString cStat;
    QString xMotivo;
    QString nProt; // empty: none
    QString dhRecbto;
};

// The batch reply of the NF-e (103 with the receipt `nRec`) and the receipt's answer (104 with one
// protNFe per note), as the authority writes them; `verAplic` "KIT".
QString respostaLoteLocalNFe(int tpAmb, int cUF, const QString& nRec, const QString& dhRecbto);
QString respostaReciboLocalNFe(int tpAmb, int cUF, const QString& nRec, const QString& dhRecbto,
                               const QList<ProtocoloLocal>& protocolos);
// The synchronous CT-e reply with its protCTe.
QString respostaLocalCTe(int tpAmb, int cUF, const ProtocoloLocal& protocolo);

// The current instant in the time zone of a state (by its IBGE code), with its offset.
QString agoraNoEstado(int cUF);

} // namespace kit
