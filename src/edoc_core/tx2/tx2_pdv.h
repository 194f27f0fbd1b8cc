#pragma once

#include "edoc_core/tipos_pdv.h"

#include <QString>
#include <QStringList>

class IExibirLog;

// A point-of-sale coupon (MERVA_PDV.CUPOM) as one TX2 document of the NF-e layout: model 65
// (NFC-e) or 55 (the point-of-sale NF-e). Read on the point-of-sale connection.
struct OpcoesTx2PDV
{
    TTipoEnvioNFCe tipoEnvio = TTipoEnvioNFCe::TeNFCE;
    QString ambiente;   // the environment's first letter ("H", "P"); empty: production
    QString versaoNFCe; // VERSAO_XML_NFCE of the point-of-sale parameters
    QString versaoNFe;  // VERSAO_XML
    QString formaImpressao; // FORMA_IMPRESSAO of the point of sale
    QString impressora;     // NFCE_IMPRESSORA
};

// The document's lines into `nfce.NFCe`, from "INCLUIR" to "SALVAR" (and, for an NF-e of layout
// 3.10, the change line after it). Payment codes 16 to 19 before the technical note that brings
// them is in force stop the build silently (platform::Abort) after a red line on the tape.
void gerarNFCe(TNFCe& nfce, const OpcoesTx2PDV& opcoes, IExibirLog* mmFita = nullptr);
// The payment groups (YA) and, for a sale through an intermediary, its group (YB).
void incluirPagamentosNFCe(QStringList& linhas, const TNFCe& nfce, const OpcoesTx2PDV& opcoes, IExibirLog* mmFita);

// The SQL expression of the card brand's code by the first brand name the operator's description
// in `coluna` holds ("REDE VISA CREDITO" gives "01"); "99" for none.
QString sqlBandeiraCartao(const QString& coluna);

// The SQL condition that a receipt (alias) is paid: typed at the till, or a card payment the
// terminal made and did not cancel.
QString sqlRecebimentoEfetivo(const QString& recebimento);

// The SQL of the tag queries (parameters P_ID_CUPOM, PTIPO_ENVIO, PVERSAO_XML, AMBIENTE).
QString sqlTagsNFCe();
QString sqlTagsNFCeSomaTotais();
QString sqlTagsNFCeItem();
QString sqlParteNFCe();
