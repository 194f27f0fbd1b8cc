#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"

#include <QString>
#include <QStringList>

// What a point-of-sale document is sent as.
enum class TTipoEnvioNFCe { TeNFCE, TeNFE, TeCFE };

// One point-of-sale coupon in the making: its id in MERVA_PDV.CUPOM and its TX2 lines.
struct TNFCe
{
    double id_NFCe = 0;
    QStringList NFCe;
    QString chave_acesso;
    QString situacao;
    QString descricao_situacao;
    TTipoEnvioNFCe TipoEnvio = TTipoEnvioNFCe::TeNFCE;
};

// The issue mode the point of sale chose, with its contingency reason.
struct TFormaEmissaoPDV : TFormaEmissao
{
    QString MotivoContingencia;
};
