#include "bol_arquivo_texto.h"

#include "slip_error.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace slip::cnab {

namespace {

// Windows-1252 from 0x80 to 0x9F; the five places the code page leaves empty keep their own value.
constexpr char16_t cp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString deCp1252(const QByteArray& bytes)
{
    QString texto(bytes.size(), Qt::Uninitialized);
    char16_t* saida = reinterpret_cast<char16_t*>(texto.data());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *saida++ = b >= 0x80 && b < 0xA0 ? cp1252[b - 0x80] : char16_t(b);
    }
    return texto;
}

char paraCp1252(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i)
        if (cp1252[i] == u)
            return char(0x80 + i);
    return '?';
}

} // namespace

QString decodificar(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    return deCp1252(bytes);
}

QStringList separarLinhas(const QString& texto)
{
    QStringList linhas;
    const QStringView v(texto);
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char16_t u = v[i].unicode();
        if (u != u'\r' && u != u'\n')
            continue;
        linhas.append(v.sliced(inicio, i - inicio).toString());
        if (u == u'\r' && i + 1 < v.size() && v[i + 1] == u'\n')
            ++i;
        inicio = i + 1;
    }
    if (inicio < v.size())
        linhas.append(v.sliced(inicio).toString());
    return linhas;
}

QStringList lerLinhas(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw SlipError(
            QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(caminho, arquivo.errorString()));
    return separarLinhas(decodificar(arquivo.readAll()));
}

void gravarLinhas(const QString& caminho, const QStringList& linhas)
{
    qsizetype tamanho = 0;
    for (const QString& linha : linhas)
        tamanho += linha.size() + 2;
    QByteArray bytes(tamanho, Qt::Uninitialized);
    char* saida = bytes.data();
    for (const QString& linha : linhas) {
        for (const QChar c : linha)
            *saida++ = paraCp1252(c.unicode());
        *saida++ = '\r';
        *saida++ = '\n';
    }

    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() || !arquivo.commit())
        throw SlipError(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, arquivo.errorString()));
}

} // namespace slip::cnab
