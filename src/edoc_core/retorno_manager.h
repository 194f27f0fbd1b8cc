#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The result of one fiscal-document transmission, query, event or number disabling, as the pages
// store it and show it in the log. Text fields are empty when not filled.
struct TRetornoManager
{
    double id_documento = 0;
    QString recibo;
    QString protocolo;
    QString chaveAcesso;
    QString digitoChaveAcesso;
    QString formaEmissao;
    QString modeloDocumento;
    QString codigoRetorno;
    QString descricaoRetorno;
    // The status letter once interpreted; the parsers leave the raw cStat here.
    QString situacao;
    // The letter's description once interpreted; the parsers leave xMotivo here.
    QString descricaoSituacao;
    QString eMailEnviado;
    QString destinatariosEmail;
    QString descricaoFormaEmissao;
    QString dataCancelamento; // "dd/mm/yyyy hh:mm:ss"
    QString dataAutorizacao;  // "dd/mm/yyyy hh:mm:ss"
    QString numero_documento;
    QString serie_documento;
    QString protocoloCancelamento;
    QString xmlDestinatario;
    QString dataEncerramento; // "dd/mm/yyyy hh:mm:ss"
    QString protocoloEncerramento;
    QString retorno_completo;
    bool EPEC = false;
    // The complete reply text as lines.
    QStringList XML;
};

using TArrayRetornoSefaz = QList<TRetornoManager>;

// The reply to an NF-e batch-receipt query.
struct TRetornoRecibo
{
    QString nRec;
    QString cStat;
    QString xMotivo;
    QString cUF; // never filled by the parser
    QString dhRecbto;
    TArrayRetornoSefaz protNFe; // one element per note of the batch
};
