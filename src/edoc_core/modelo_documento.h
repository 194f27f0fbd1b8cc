#pragma once

#include <QString>

// The document-model code (MERVA_PDV.MODELO_DOCUMENTO_EFD) of a point-of-sale coupon, on the
// point-of-sale connection `conexao`; empty when the coupon has none.
QString modeloDocumentoCupom(double id_cupom, const QString& conexao);
