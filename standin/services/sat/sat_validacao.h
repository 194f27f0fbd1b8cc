#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace standin {

// Why the SAT refuses a sale's content: the send answers status "06010" (content validation
// error) with the rejection's code and motive.
struct RejeicaoSat
{
    QString codigo;
    QString motivo;
};

// Checks the sale as the SAT does before issuing it: the header's, items' and payments' required
// fields, each item's values, the approximate-tax total against the items and the payments
// against the coupon's total. `linhas` are the TX2 lines as received.
std::optional<RejeicaoSat> validarVendaSat(const QStringList& linhas);

} // namespace standin
