#pragma once

#include <QString>

namespace db {
class DataSet;
class Field;
} // namespace db

// What layout 3.00 of the MDF-e and the tax authority refuse, checked where the user types it:
// each refusal (an error box, then a silent stop) names the field as the form labels it.
namespace mdfe {

// 11 digits (formatted or not) with both check digits right; eleven equal digits are no CPF.
bool cpfValido(const QString& texto);

enum class Documento { Cpf, Cnpj, CpfOuCnpj };

// A CPF or CNPJ field: empty passes; otherwise it must be of the kind with its check digits right.
// The refusal's text, "Atenção! O campo "<rótulo>"<de quem> não é um ... válido", or empty.
QString documentoInvalido(const db::Field& campo, const QString& rotulo, Documento tipo,
                          const QString& deQuem = {});
// The same as an error box and a silent stop.
void exigeDocumentoValido(const db::Field& campo, const QString& rotulo, Documento tipo,
                          const QString& deQuem = {});

// A toll voucher: the receipt number ("Número Comprovante") digits only, at most 20; the kind
// ("Tipo") one of the layout's codes (01 TAG, 04 plate reading).
void exigeValePedagioDoLeiaute(const db::DataSet& vale);

} // namespace mdfe
