#pragma once

#include <QString>
#include <QStringList>

// One point-of-sale coupon in the making: its id in MERVA_PDV.CUPOM and its TX2 lines.
struct TNFCe
{
    double id_NFCe = 0;
    QStringList NFCe;
};

// What a point-of-sale document is sent as.
enum class TTipoEnvioNFCe { TeNFCE, TeNFE, TeCFE };
