#pragma once

#include "platform/kit/validacao_esquema.h"

#include <QList>
#include <QString>

// The MDF-e's own documents beyond the conversion from TX2: the QR code group, the schema checks of
// a manifest and of its events, and the events themselves (eventoMDFe) with what the authority's
// answer makes of them (procEventoMDFe). Shared by the kit's component, the simulated authority
// and the fiscal-document server's stand-in.
namespace kit::mdfe {

// The check digit (modulo 11) of the first 43 digits of an access key.
int digitoChave(const QString& chave43);

// The national MDF-e consultation page the QR code points to.
inline const QString kUrlConsulta = QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode");

// The QR code's text: the consultation URL with the key and the environment, and in contingency
// "&sign=" with the Base64 of the key's RSA-SHA1 signature.
QString textoQrCode(const QString& chave, int tpAmb, const QByteArray& assinaturaContingencia = {});

// Adds infMDFeSupl/qrCodMDFe between infMDFe and its Signature (outside the signed part); a
// manifest issued in contingency (tpEmis 2) has the key signed with the certificate for "sign=".
// Raises kit::ErroKit for an XML without infMDFe.
QString incluirQrCode(const QString& mdfeAssinado, const QString& caminhoPfx, const QString& senha);

// The schema checks of a manifest as the authority makes them: the document against mdfe_v3.00.xsd
// and its road modal (rodo) on its own against mdfeModalRodoviario_v3.00.xsd. Before signing
// (`assinado` false) the missing Signature is the one failure allowed.
QList<FalhaEsquema> validarMDFe(const QString& xml, bool assinado = true);

// The events of an authorised manifest the module registers.
inline const QString kCancelamento = QStringLiteral("110111");
inline const QString kEncerramento = QStringLiteral("110112");
inline const QString kInclusaoCondutor = QStringLiteral("110114");

// One event as the emitter asks it: the common part and the event's own group.
struct PedidoEvento
{
    QString tpEvento;
    QString chave;
    int tpAmb = 2;
    QString cnpj;     // the emitter's, digits (a CPF of 11 digits goes out as CPF)
    QString dhEvento; // with its offset: "2026-12-17T09:12:00-03:00"
    int nSeqEvento = 1;
    // Cancellation: nProt, xJust. Closing: nProt, dtEnc, cUF, cMun. Driver: xNome, CPF.
    QString nProt;
    QString xJust;
    QString dtEnc;
    QString cUF;
    QString cMun;
    QString xNome;
    QString cpf;
};

// "ID" + event type + key + sequence of two digits.
QString idEvento(const QString& tpEvento, const QString& chave, int nSeqEvento);
// The event's description as the layout writes it ("Cancelamento", "Encerramento", "Inclusao Condutor").
QString descricaoEvento(const QString& tpEvento);
// The element of the event's own group ("evCancMDFe"...) and its schema; empty for an unknown type.
QString grupoEvento(const QString& tpEvento);
QString esquemaEvento(const QString& tpEvento);

// The unsigned eventoMDFe (compact, default namespace, no declaration). Raises kit::ErroKit for an
// unknown event type.
QString montarEvento(const PedidoEvento& pedido);
// eventoMDFe_v3.00.xsd, then the event's own group against its schema.
QList<FalhaEsquema> validarEvento(const QString& xml);

// The event with the authority's answer as procEventoMDFe, what is stored and mailed: the signed
// event and the retEventoMDFe as received (declarations removed).
QString procEvento(const QString& eventoAssinado, const QString& retEvento);

// The file the kit leaves for a registered event in its XML folder: the event's Id without "ID",
// followed by "-procEventoMDFe.xml".
QString arquivoProcEvento(const QString& tpEvento, const QString& chave, int nSeqEvento);

} // namespace kit::mdfe
