#pragma once

#include <QDate>
#include <QImage>
#include <QVariantMap>
#include <vector>

namespace report {
class Document;
}

// The pending delivery stubs printed with the invoicing papers of the romaneios in key list 14:
// the outbound notes of those romaneios' customers whose stub has not come back although their exit
// is more than the company's `CANHOTO_PENDENTE_DIAS` days before `hoje` (the server's date), not
// cancelled, of companies the user may see that list pending stubs (`IMPRIME_CANHOTO_PENDENTE_FAT`
// 1). Notes of an order carry its representative; notes without an order only when they did not
// come from a sales order. Ordered by company, customer, exit date and number; each row also holds
// DIAS_PENDENTE, the days since the exit.
std::vector<QVariantMap> lerCanhotosPendentes(const QDate& hoje);

// The list on A4 with the company logo (none when null) on every page.
report::Document documentoCanhotosPendentes(const std::vector<QVariantMap>& canhotos, const QDate& hoje,
                                            const QImage& logotipo);
