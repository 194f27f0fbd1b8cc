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

QString deCp1252(QByteArrayView bytes)
{
    QString texto(bytes.size(), Qt::Uninitialized);
    char16_t* saida = reinterpret_cast<char16_t*>(texto.data());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *saida++ = b >= 0x80 && b < 0xA0 ? cp1252[b - 0x80] : char16_t(b);
    }
    return texto;
}

// Splits at CR LF, LF or CR and hands each line to `decodificar`. The line breaks are the same code
// units in every encoding split here, so lines are cut before they are decoded.
template <typename Texto, typename Decodificar> QStringList separar(Texto texto, Decodificar decodificar)
{
    QStringList linhas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const auto u = texto[i];
        if (u != '\r' && u != '\n')
            continue;
        linhas.append(decodificar(texto.sliced(inicio, i - inicio)));
        if (u == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n')
            ++i;
        inicio = i + 1;
    }
    if (inicio < texto.size())
        linhas.append(decodificar(texto.sliced(inicio)));
    return linhas;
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

QStringList linhasDoTexto(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const auto formato = bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE;
        const QString texto = QStringDecoder(formato).decode(bytes.sliced(2));
        return separar(QStringView(texto), [](QStringView linha) { return linha.toString(); });
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return separar(bytes.sliced(3), [](QByteArrayView linha) { return QString::fromUtf8(linha); });
    return separar(bytes, &deCp1252);
}

QStringList lerLinhas(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw SlipError(
            QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(caminho, arquivo.errorString()));
    // Mapped, a large return is decoded line by line without a copy of the whole file.
    if (arquivo.size() > 0) {
        if (const uchar* mapa = arquivo.map(0, arquivo.size()))
            return linhasDoTexto(QByteArrayView(mapa, arquivo.size()));
    }
    const QByteArray bytes = arquivo.readAll();
    if (arquivo.error() != QFileDevice::NoError)
        throw SlipError(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, arquivo.errorString()));
    return linhasDoTexto(bytes);
}

void gravarLinhas(const QString& caminho, const QStringList& linhas)
{
    QSaveFile arquivo(caminho);
    bool gravado = arquivo.open(QIODevice::WriteOnly);
    QByteArray linha;
    for (qsizetype i = 0; gravado && i < linhas.size(); ++i) {
        const QString& texto = linhas[i];
        linha.resize(texto.size() + 2);
        char* saida = linha.data();
        for (const QChar c : texto)
            *saida++ = paraCp1252(c.unicode());
        *saida++ = '\r';
        *saida = '\n';
        gravado = arquivo.write(linha) == linha.size();
    }
    if (!gravado || !arquivo.commit())
        throw SlipError(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, arquivo.errorString()));
}

} // namespace slip::cnab
