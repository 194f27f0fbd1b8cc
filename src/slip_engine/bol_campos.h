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

// A value of the slip that the rules place in a field of fixed width, with the name that messages
// give it. A value whose significant characters do not fit is refused: cutting it would point the
// slip at another title.
struct Campo
{
    QString nome;
    QString valor;
};

inline Campo NN(const TBolTitulo& t)
{
    return {QStringLiteral("Nosso Número"), t.NossoNumero};
}

inline Campo Cart(const TBolTitulo& t)
{
    return {QStringLiteral("Carteira"), t.Carteira};
}

inline Campo Ag(const TBolContaBancaria& c)
{
    return {QStringLiteral("Agência"), c.CodigoAgencia};
}

inline Campo Cta(const TBolContaBancaria& c)
{
    return {QStringLiteral("Conta"), c.NumeroConta};
}

inline Campo Ced(const TBolCedente& c)
{
    return {QStringLiteral("Código do Beneficiário"), c.CodigoCedente};
}

inline Campo Conv(const TBolCedente& c)
{
    return {QStringLiteral("Convênio"), c.CodigoConvenio};
}

inline Campo Ag(const TBolTitulo& t)
{
    return Ag(t.Cedente.ContaBancaria);
}

inline Campo Cta(const TBolTitulo& t)
{
    return Cta(t.Cedente.ContaBancaria);
}

inline Campo Ced(const TBolTitulo& t)
{
    return Ced(t.Cedente);
}

inline Campo Conv(const TBolTitulo& t)
{
    return Conv(t.Cedente);
}

// The shapes above for a named value. Zero-filled fields hold numbers: a character that is not a
// digit is refused with the field's name.
inline QString Z(const Campo& c, int n)
{
    return PreencherCampoNomeado(c.nome, c.valor, n, false, u'0', true);
}

inline QString B(const Campo& c, int n)
{
    return PreencherCampoNomeado(c.nome, c.valor, n, false, u' ', false);
}

inline QString L(const Campo& c, int n)
{
    return PreencherCampoNomeado(c.nome, c.valor, n, true, u' ', false);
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
