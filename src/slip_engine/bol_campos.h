#pragma once

// Field shapes shared by the banks' rules; internal to the engine.

#include "BolCobranca.h"
#include "bol_rotinas.h"

#include <QString>
#include <QStringView>

namespace slip::campos {

// Last n characters, zeros on the left.
inline QString Z(QStringView v, int n)
{
    return PreencherCampo(v, n, false, u'0');
}

// Last n characters, blanks on the left.
inline QString B(QStringView v, int n)
{
    return PreencherCampo(v, n, false, u' ');
}

// First n characters, blanks on the right.
inline QString L(QStringView v, int n)
{
    return PreencherCampo(v, n, true, u' ');
}

// First n characters, zeros on the right.
inline QString L0(QStringView v, int n)
{
    return PreencherCampo(v, n, true, u'0');
}

inline bool emBranco(QStringView v)
{
    return Aparar(v).isEmpty();
}

// The width of a beneficiary code printed whole: at least 7.
inline int larguraCedente(const QString& codigoCedente)
{
    return codigoCedente.size() > 7 ? int(codigoCedente.size()) : 7;
}

// Modulo 11 with weights 2..7 where remainder 1 gives the letter "P".
inline QString regraP(QStringView digitos)
{
    const int r = Modulo11(digitos, 7, true).toInt();
    if (r == 0)
        return QStringLiteral("0");
    if (r == 1)
        return QStringLiteral("P");
    return QString::number(11 - r);
}

inline const TBolContaBancaria& conta(const TBolTitulo& t)
{
    return t.Cedente.ContaBancaria;
}

} // namespace slip::campos
