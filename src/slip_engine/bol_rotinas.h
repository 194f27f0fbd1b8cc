#pragma once

#include "slip_engine_export.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

// Shared computations of the bar code and of the banks' rules. Texts in, text out; a character that
// should be a digit and is not raises ConversionError.
namespace slip {

// The value of one decimal digit.
SLIP_ENGINE_EXPORT int valorDigito(QChar c);

// Weights 2, 1, 2, 1, ... from the right; the digits of every product are summed.
SLIP_ENGINE_EXPORT QString Modulo10(QStringView digitos);

// Weights 2..base, repeating, from the right. With `resto` the remainder of the sum by 11 itself,
// otherwise 11 minus that remainder, where 10 and 11 give "0".
SLIP_ENGINE_EXPORT QString Modulo11(QStringView digitos, int base, bool resto);
SLIP_ENGINE_EXPORT QString Modulo11Peso9(QStringView digitos);

// As Modulo11, except that without `resto` remainder 0 gives "1" and remainder 1 gives "0".
SLIP_ENGINE_EXPORT QString Modulo11Alternativo(QStringView digitos, int base, bool resto);

// Sum of digit times weight, the weights read from the left of 019731973197319731973, modulo 10.
SLIP_ENGINE_EXPORT QString SomaPesos1973(QStringView digitos);

// The day of a date; a date not set counts as 30/12/1899, the day the ERP's stored dates count from. A date
// that is set but invalid (30/02, or a time with no date) is refused.
SLIP_ENGINE_EXPORT QDate diaDe(const QDateTime& data);

// Days counted from 07/10/1997, restarting at 1000 on 22/02/2025; a date not set gives a negative
// factor.
SLIP_ENGINE_EXPORT qint64 dueDateFactor(const QDateTime& data);
SLIP_ENGINE_EXPORT QString FatorVencimento(const QDateTime& data);

// Exactly `largura` characters: upper case, trimmed, characters a bank file cannot carry folded to
// their base letter or a blank, then padded with `preenchimento` or cut (cut at the end when
// left-aligned, at the start when right-aligned).
SLIP_ENGINE_EXPORT QString PreencherCampo(QStringView texto, int largura, bool alinharEsquerda,
                                          QChar preenchimento);

// PreencherCampo for a value of the slip named `nome`, which refuses instead of cutting: a value
// whose characters beyond `largura` are not only leading zeros (right-aligned) fails with a message that
// names the field and its width. With `numerico`, a character that is not a digit fails with the
// conversion error, prefixed by the field's name.
SLIP_ENGINE_EXPORT QString PreencherCampoNomeado(const QString& nome, QStringView texto, int largura,
                                                 bool alinharEsquerda, QChar preenchimento, bool numerico);

// Lays `valor` into the digit positions (0, 9, #) of `mascara`, keeping its other characters;
// positions left without a character show a blank.
SLIP_ENGINE_EXPORT QString AplicarMascara(QStringView mascara, QStringView valor);

// From the first hyphen or digit 1-9 to the end; empty when there is none.
SLIP_ENGINE_EXPORT QString RemoverZerosEsquerda(QStringView texto);

// The text without leading and trailing characters up to the blank (control characters included).
SLIP_ENGINE_EXPORT QString Aparar(QStringView texto);

} // namespace slip
