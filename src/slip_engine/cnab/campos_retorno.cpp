#include "campos_retorno.h"

#include <QHash>

namespace slip::cnab {

namespace {

QString posicoes(const CampoRetorno& campo)
{
    return campo.de == campo.ate ? QStringLiteral("posição %1").arg(campo.de)
                                 : QStringLiteral("posições %1-%2").arg(campo.de).arg(campo.ate);
}

QStringView trecho(const QString& linha, const CampoRetorno& campo)
{
    return QStringView(linha).sliced(campo.de - 1, campo.ate - campo.de + 1);
}

// The printable ASCII characters, and the Latin-1 letters that some banks write in names. What
// UTF-8 becomes when read as Windows-1252 is never only these: a letter's second byte reads as a
// sign or a control character.
bool permitido(char16_t c)
{
    if (c >= 0x20 && c <= 0x7E)
        return true;
    return c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7;
}

bool soDigitos(QStringView texto)
{
    for (const QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool soBrancos(QStringView texto)
{
    for (const QChar c : texto)
        if (c != u' ')
            return false;
    return true;
}

int doisDigitos(QStringView texto, qsizetype inicio)
{
    return (texto[inicio].unicode() - u'0') * 10 + (texto[inicio + 1].unicode() - u'0');
}

// Building a local date-time asks the system for the zone's rules every time, which costs more than
// the rest of a return record; a return repeats few dates, so each one is built once.
QDateTime meiaNoite(const QDate& dia)
{
    thread_local QHash<qint64, QDateTime> construidas;
    const auto it = construidas.constFind(dia.toJulianDay());
    if (it != construidas.cend())
        return *it;
    if (construidas.size() >= 4096)
        construidas.clear();
    return *construidas.insert(dia.toJulianDay(), QDateTime(dia, QTime(0, 0)));
}

bool soZeros(QStringView texto)
{
    for (const QChar c : texto)
        if (c != u'0')
            return false;
    return true;
}

// The day of a date field of digits, not all zeros; a two-digit year above 69 is 19yy, any other
// 20yy. Invalid when the day does not exist.
QDate diaDoCampo(QStringView texto)
{
    int ano = texto.size() == 8 ? doisDigitos(texto, 4) * 100 + doisDigitos(texto, 6) : doisDigitos(texto, 4);
    if (texto.size() == 6)
        ano += ano > 69 ? 1900 : 2000;
    return QDate(ano, doisDigitos(texto, 2), doisDigitos(texto, 0));
}

void conferirConteudo(const QString& linha, int numero, const CampoRetorno& campo)
{
    const QStringView valor = trecho(linha, campo);
    switch (campo.conteudo) {
    case Conteudo::Texto:
        return;
    case Conteudo::Numero:
        if (!soDigitos(valor))
            recusarCampo(numero, campo, QStringLiteral("'%1' não é um número").arg(valor));
        return;
    case Conteudo::NumeroAparado:
        if (soBrancos(valor) || !soDigitos(valor.trimmed()))
            recusarCampo(numero, campo, QStringLiteral("'%1' não é um número").arg(valor));
        return;
    case Conteudo::NumeroOuBrancos:
        if (!soBrancos(valor) && !soDigitos(valor))
            recusarCampo(numero, campo, QStringLiteral("'%1' não é um número").arg(valor));
        return;
    case Conteudo::Data6:
    case Conteudo::Data8:
        if (!soDigitos(valor) || (!soZeros(valor) && !diaDoCampo(valor).isValid()))
            recusarCampo(numero, campo, QStringLiteral("'%1' não é uma data válida").arg(valor));
        return;
    }
}

} // namespace

void recusarRegistro(int linha, const QString& registro, const QString& motivo)
{
    throw RetornoInvalido(linha, registro,
                          QStringLiteral("Linha %1 (%2): %3").arg(linha).arg(registro, motivo));
}

void recusarCampo(int linha, const CampoRetorno& campo, const QString& motivo)
{
    const QString nome = QString::fromUtf16(campo.nome);
    throw RetornoInvalido(
        linha, nome, QStringLiteral("Linha %1, %2 (%3): %4").arg(linha).arg(posicoes(campo), nome, motivo));
}

qsizetype linhasUteis(const QStringList& linhas)
{
    qsizetype n = linhas.size();
    while (n > 0 && linhas[n - 1].isEmpty())
        --n;
    return n;
}

void conferirRegistro(const QString& linha, int numero, int tamanho, std::span<const CampoRetorno> campos)
{
    // The characters first: a UTF-8 file read as Windows-1252 has longer lines too, and its
    // characters say why.
    const char16_t* inicio = reinterpret_cast<const char16_t*>(linha.constData());
    for (qsizetype i = 0; i < linha.size(); ++i) {
        const char16_t c = inicio[i];
        if (permitido(c))
            continue;
        const int posicao = int(i + 1);
        CampoRetorno onde{posicao, posicao, Conteudo::Texto, u"fora dos campos lidos"};
        for (const CampoRetorno& campo : campos)
            if (campo.de <= posicao && posicao <= campo.ate)
                onde = {posicao, posicao, campo.conteudo, campo.nome};
        QString motivo = QStringLiteral("caractere não permitido (U+%1)")
                             .arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'));
        if (i > 0 && (inicio[i - 1] == 0xC3 || inicio[i - 1] == 0xC2))
            motivo += QStringLiteral("; o arquivo parece ser UTF-8 sem a marca que o identifica");
        recusarCampo(numero, onde, motivo);
    }
    if (linha.size() != tamanho)
        recusarRegistro(numero, QStringLiteral("registro"),
                        QStringLiteral("tem %1 caracteres; os registros deste layout têm %2")
                            .arg(linha.size())
                            .arg(tamanho));
    for (const CampoRetorno& campo : campos)
        conferirConteudo(linha, numero, campo);
}

void conferirIgual(const QString& linha, int numero, const CampoRetorno& campo, QStringView esperado)
{
    const QStringView valor = trecho(linha, campo);
    if (valor != esperado)
        recusarCampo(numero, campo, QStringLiteral("'%1' onde se espera '%2'").arg(valor, esperado));
}

void conferirNumero(const QString& linha, int numero, const CampoRetorno& campo, qint64 esperado)
{
    if (numeroDoCampo(linha, campo) != esperado)
        conferirIgual(linha, numero, campo,
                      QString::number(esperado).rightJustified(campo.ate - campo.de + 1, u'0'));
}

QString textoDoCampo(const QString& linha, const CampoRetorno& campo)
{
    return trecho(linha, campo).toString();
}

qint64 numeroDoCampo(const QString& linha, const CampoRetorno& campo)
{
    qint64 n = 0;
    for (const QChar c : trecho(linha, campo))
        if (c != u' ')
            n = n * 10 + (c.unicode() - u'0');
    return n;
}

Currency valorDoCampo(const QString& linha, const CampoRetorno& campo)
{
    return Currency::fromCents(numeroDoCampo(linha, campo));
}

QDateTime dataDoCampo(const QString& linha, const CampoRetorno& campo)
{
    const QStringView valor = trecho(linha, campo);
    return soZeros(valor) ? QDateTime() : meiaNoite(diaDoCampo(valor));
}

} // namespace slip::cnab
