#include "bol_rotinas.h"

#include "slip_error.h"

#include <algorithm>
#include <iterator>

namespace slip {

int valorDigito(QChar c)
{
    const char16_t u = c.unicode();
    if (u < u'0' || u > u'9')
        throw ConversionError(QStringLiteral("'%1' não é um valor inteiro válido").arg(c));
    return u - u'0';
}

namespace {

qint64 somaModulo11(QStringView digitos, int base)
{
    qint64 soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += valorDigito(digitos[i]) * peso;
        peso = peso >= base ? 2 : peso + 1;
    }
    return soma;
}

// The 94 characters a field keeps: printable ASCII except the question mark.
bool mantido(char16_t u)
{
    return u >= 0x20 && u <= 0x7E && u != u'?';
}

char16_t semAcento(char16_t maiuscula)
{
    if (maiuscula >= 0xC0 && maiuscula <= 0xC4)
        return u'A';
    if (maiuscula == 0xC7)
        return u'C';
    if (maiuscula >= 0xC8 && maiuscula <= 0xCB)
        return u'E';
    if (maiuscula >= 0xCC && maiuscula <= 0xCF)
        return u'I';
    if (maiuscula == 0xD1)
        return u'N';
    if (maiuscula >= 0xD2 && maiuscula <= 0xD6)
        return u'O';
    if (maiuscula >= 0xD9 && maiuscula <= 0xDC)
        return u'U';
    return u' ';
}

char16_t normalizado(char16_t u)
{
    if (u >= 0x80)
        u = QChar(u).toUpper().unicode();
    if (u >= 0x80)
        return semAcento(u);
    if (u >= u'a' && u <= u'z')
        return u - (u'a' - u'A');
    return mantido(u) ? u : u' ';
}

bool ehDigitoOuLetraAscii(char16_t u)
{
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// The text without its leading and trailing characters up to the blank.
QStringView semBrancosNasPontas(QStringView texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto[inicio].unicode() <= u' ')
        ++inicio;
    while (fim > inicio && texto[fim - 1].unicode() <= u' ')
        --fim;
    return texto.sliced(inicio, fim - inicio);
}

const QDate& baseFator()
{
    static const QDate base(1997, 10, 7);
    return base;
}

const QDate& reinicioFator()
{
    static const QDate reinicio(2025, 2, 22);
    return reinicio;
}

} // namespace

QString Modulo10(QStringView digitos)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        const int produto = valorDigito(digitos[i]) * peso;
        soma += produto / 10 + produto % 10;
        peso = peso == 2 ? 1 : 2;
    }
    const int resto = soma % 10;
    return QString(QChar(u'0' + (resto == 0 ? 0 : 10 - resto)));
}

QString Modulo11(QStringView digitos, int base, bool resto)
{
    const int r = int(somaModulo11(digitos, base) % 11);
    if (resto)
        return QString::number(r);
    const int d = 11 - r;
    return QString(QChar(u'0' + (d > 9 ? 0 : d)));
}

QString Modulo11Peso9(QStringView digitos)
{
    return Modulo11(digitos, 9, false);
}

QString Modulo11Alternativo(QStringView digitos, int base, bool resto)
{
    const int r = int(somaModulo11(digitos, base) % 11);
    if (resto)
        return QString::number(r);
    const int d = r == 0 ? 1 : (r == 1 ? 0 : 11 - r);
    return QString(QChar(u'0' + d));
}

QString SomaPesos1973(QStringView digitos)
{
    static constexpr char16_t pesos[] = u"019731973197319731973";
    constexpr qsizetype quantosPesos = std::size(pesos) - 1;
    int soma = 0;
    for (qsizetype i = 0; i < digitos.size(); ++i) {
        // Past the weight row a digit still has to be one, but adds nothing.
        const int peso = i < quantosPesos ? pesos[i] - u'0' : 0;
        soma += valorDigito(digitos[i]) * peso;
    }
    return QString::number(soma % 10);
}

QDate diaDe(const QDateTime& data)
{
    if (data.isNull())
        return QDate(1899, 12, 30);
    if (!data.date().isValid())
        throw SlipError(QStringLiteral("Data inválida"));
    return data.date();
}

qint64 dueDateFactor(const QDateTime& data)
{
    const QDate dia = diaDe(data);
    if (dia >= reinicioFator())
        return 1000 + reinicioFator().daysTo(dia);
    return baseFator().daysTo(dia);
}

QString FatorVencimento(const QDateTime& data)
{
    return QString::number(dueDateFactor(data));
}

QString PreencherCampo(QStringView texto, int largura, bool alinharEsquerda, QChar preenchimento)
{
    char16_t enchimento = preenchimento.unicode();
    if (!ehDigitoOuLetraAscii(enchimento))
        enchimento = u' ';
    else if (enchimento >= u'a')
        enchimento -= u'a' - u'A';

    const QStringView valor = semBrancosNasPontas(texto);
    qsizetype inicio = 0;
    qsizetype fim = valor.size();
    const qsizetype tamanho = fim;
    const qsizetype falta = largura > tamanho ? largura - tamanho : 0;
    // A text longer than the field loses its end when left-aligned, its start when right-aligned.
    if (tamanho > largura) {
        if (alinharEsquerda)
            fim = inicio + largura;
        else
            inicio = fim - largura;
    }

    QString resultado(largura < 0 ? 0 : largura, Qt::Uninitialized);
    char16_t* saida = reinterpret_cast<char16_t*>(resultado.data());
    if (!alinharEsquerda)
        saida = std::fill_n(saida, falta, enchimento);
    for (qsizetype i = inicio; i < fim; ++i)
        *saida++ = normalizado(valor[i].unicode());
    if (alinharEsquerda)
        std::fill_n(saida, falta, enchimento);
    return resultado;
}

QString PreencherCampoNomeado(const QString& nome, QStringView texto, int largura, bool alinharEsquerda,
                              QChar preenchimento, bool numerico)
{
    const QStringView valor = semBrancosNasPontas(texto);
    if (numerico) {
        for (const QChar c : valor) {
            if (c < u'0' || c > u'9')
                throw ConversionError(QStringLiteral("%1: '%2' não é um valor inteiro válido").arg(nome, c));
        }
    }
    // Cut at the start, a value may lose leading zeros and nothing else.
    qsizetype significativos = valor.size();
    if (!alinharEsquerda) {
        qsizetype zeros = 0;
        while (zeros < valor.size() && valor[zeros] == u'0')
            ++zeros;
        significativos -= zeros;
    }
    if (significativos > largura)
        throw SlipError(QStringLiteral("%1: '%2' tem mais de %3 %4")
                            .arg(nome, valor)
                            .arg(largura)
                            .arg(numerico ? QStringLiteral("dígitos") : QStringLiteral("caracteres")));
    return PreencherCampo(texto, largura, alinharEsquerda, preenchimento);
}

QString AplicarMascara(QStringView mascara, QStringView valor)
{
    QString resultado;
    resultado.reserve(mascara.size());
    qsizetype proximo = 0;
    for (const QChar m : mascara) {
        const char16_t u = m.unicode();
        if (u == u'0' || u == u'9' || u == u'#')
            resultado.append(proximo < valor.size() ? valor[proximo++] : QChar(u' '));
        else
            resultado.append(m);
    }
    return resultado;
}

QString RemoverZerosEsquerda(QStringView texto)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t u = texto[i].unicode();
        if (u == u'-' || (u >= u'1' && u <= u'9'))
            return texto.mid(i).toString();
    }
    return QString();
}

QString Aparar(QStringView texto)
{
    return semBrancosNasPontas(texto).toString();
}

} // namespace slip
