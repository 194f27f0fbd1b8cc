#pragma once

// Field shapes shared by the banks' rules; internal to the engine.

#include "BolCobranca.h"
#include "bol_rotinas.h"
#include "slip_error.h"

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
// slip at another title. A value the rules cannot do without is refused when blank, rather than
// taken for zeros.
struct Campo
{
    QString nome;
    QString valor;
    bool obrigatorio = false;
};

inline Campo NN(const TBolTitulo& t)
{
    return {QStringLiteral("Nosso Número"), t.NossoNumero};
}

inline Campo Cart(const TBolTitulo& t)
{
    return {QStringLiteral("Carteira"), t.Carteira, true};
}

inline Campo Ag(const TBolContaBancaria& c)
{
    return {QStringLiteral("Agência"), c.CodigoAgencia, true};
}

inline Campo DAg(const TBolContaBancaria& c)
{
    return {QStringLiteral("Dígito da Agência"), c.DigitoAgencia};
}

inline Campo Cta(const TBolContaBancaria& c)
{
    return {QStringLiteral("Conta"), c.NumeroConta, true};
}

inline Campo DCta(const TBolContaBancaria& c)
{
    return {QStringLiteral("Dígito da Conta"), c.DigitoConta};
}

inline Campo Posto(const TBolContaBancaria& c)
{
    return {QStringLiteral("Posto da Agência"), c.PostoAgencia};
}

inline Campo AgCorr(const TBolContaBancaria& c)
{
    return {QStringLiteral("Agência Correspondente"), c.CodigoAgenciaCorrespondente};
}

inline Campo TipoConta(const TBolContaBancaria& c)
{
    return {QStringLiteral("Tipo da Conta"), c.TipoConta};
}

inline Campo TipoContrato(const TBolContaBancaria& c)
{
    return {QStringLiteral("Tipo do Contrato"), c.TipoContrato};
}

inline Campo NumeroContrato(const TBolContaBancaria& c)
{
    return {QStringLiteral("Número do Contrato"), c.NumeroContrato};
}

inline Campo DigitoContrato(const TBolContaBancaria& c)
{
    return {QStringLiteral("Dígito do Contrato"), c.DigitoContrato};
}

inline Campo Ced(const TBolCedente& c)
{
    return {QStringLiteral("Código do Beneficiário"), c.CodigoCedente, true};
}

inline Campo DCed(const TBolCedente& c)
{
    return {QStringLiteral("Dígito do Código do Beneficiário"), c.DigitoCodigoCedente};
}

inline Campo Conv(const TBolCedente& c)
{
    return {QStringLiteral("Convênio"), c.CodigoConvenio, true};
}

inline Campo EmpresaBanco(const TBolCedente& c)
{
    return {QStringLiteral("Código da Empresa no Banco"), c.CodigoEmpresaBanco};
}

inline Campo Parcela(const TBolTitulo& t)
{
    return {QStringLiteral("Parcela"), t.Parcela};
}

inline Campo DataJuliana(const TBolTitulo& t)
{
    return {QStringLiteral("Data Juliana"), t.DataJuliana};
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

inline Campo DCed(const TBolTitulo& t)
{
    return DCed(t.Cedente);
}

inline Campo Conv(const TBolTitulo& t)
{
    return Conv(t.Cedente);
}

// The value where a bank's bar code carries it: a blank there is refused by name rather than read
// as zeros, which would give a valid-looking code for another account or title.
inline Campo exigido(Campo c)
{
    c.obrigatorio = true;
    return c;
}

inline void conferirPreenchido(const Campo& c)
{
    if (c.obrigatorio && Aparar(c.valor).isEmpty())
        throw SlipError(c.nome + QStringLiteral(": campo obrigatório em branco"));
}

// The shapes above for a named value. Zero-filled fields hold numbers: a character that is not a
// digit is refused with the field's name.
inline QString Z(const Campo& c, int n)
{
    conferirPreenchido(c);
    return PreencherCampoNomeado(c.nome, c.valor, n, false, u'0', true);
}

inline QString B(const Campo& c, int n)
{
    conferirPreenchido(c);
    return PreencherCampoNomeado(c.nome, c.valor, n, false, u' ', false);
}

inline QString L(const Campo& c, int n)
{
    conferirPreenchido(c);
    return PreencherCampoNomeado(c.nome, c.valor, n, true, u' ', false);
}

inline QString L0(const Campo& c, int n)
{
    conferirPreenchido(c);
    return PreencherCampoNomeado(c.nome, c.valor, n, true, u'0', true);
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

// The printed texts of the banks whose print differs only in widths and in a few pieces present or
// not (094, 329, 457).
struct FormatoPorLarguras
{
    bool digitoAgencia;        // "-" and the agency's digit after the agency
    int nossoNumero;           // digits of the printed nosso número
    int carteiraNoNossoNumero; // when not 0, the wallet in so many digits and "/" before the number
    int carteira;              // digits of the wallet
    bool usoBancoComZeros;     // bank use in 7 digits when not blank (else the caller's); or as stored
};

inline void formatarPorLarguras(const TBolTitulo& t, const FormatoPorLarguras& f, const QString& digito,
                                QString& AAgenciaCodigoCedente, QString& ANossoNumero, QString& ACarteira,
                                QString& AEspecieDocumento, QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(t);
    const TBolCedente& cedente = t.Cedente;
    AAgenciaCodigoCedente = Z(Ag(c), 4) + (f.digitoAgencia ? u'-' + c.DigitoAgencia : QString()) + u'/' +
                            Z(cedente.CodigoCedente, larguraCedente(cedente.CodigoCedente)) + u'-' +
                            cedente.DigitoCodigoCedente;
    ANossoNumero = (f.carteiraNoNossoNumero > 0 ? Z(Cart(t), f.carteiraNoNossoNumero) + u'/' : QString()) +
                   Z(NN(t), f.nossoNumero) + u'-' + digito;
    ACarteira = Z(Cart(t), f.carteira);
    AEspecieDocumento = QStringLiteral("DM");
    if (!f.usoBancoComZeros)
        AUsoBanco = c.UsoBanco;
    else if (!emBranco(c.UsoBanco))
        AUsoBanco = Z(c.UsoBanco, 7);
}

} // namespace slip::campos
