#pragma once

#include "standin/services/manager_edoc/manager_edoc.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the fiscal-document server stand-in makes of what it receives: the documents of a TX2
// text, their XML and their printed PDF.
namespace standin::manager {

// One document found in a TX2 text.
struct DocumentoTx2
{
    QString chave;        // the last 44 digits of ID_A03 / ID_3 (empty for NFS-e)
    QString idIntegracao; // NFS-e
    QString numero;       // from the key, or the RPS number
    QString serie;
    QString lote;
    QStringList linhas; // from the group that opens it
    bool temCampoChave = false;
    QString campoChave; // as written: "ID_A03", "id_3"
    QString valorChave;
};

// The documents of a TX2 text of a kind ("nfe", "nfce", "cte", "mdfe", "nfse"), in order;
// "ignorarmodo=true" anywhere sets `ignorarModo`.
QList<DocumentoTx2> lerDocumentosTx2(const QString& tx2, bool& ignorarModo, const QString& tipo);

// The "dd/MM/yyyy HH:mm:ss" text of a moment.
QString dataHora(const QDateTime& momento);

// The authorised document's proc XML and its cancellation event, on one line each.
QString xmlAutorizado(const DocumentoManager& documento, int ambiente);
QString xmlCancelamento(const DocumentoManager& documento, const QString& justificativa);

// The auxiliary document of the document, as PDF bytes: the DANFE NFC-e (with its QR code) of a
// consumer's coupon the server holds the XML of; a one-page receipt of the others.
QByteArray pdfDocumento(const DocumentoManager& documento);

// The usual text of a return code of a kind.
QString motivoPadrao(const QString& tipo, const QString& situacao, const QString& cstat);

} // namespace standin::manager
