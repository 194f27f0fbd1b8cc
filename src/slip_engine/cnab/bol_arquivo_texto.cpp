#include "bol_arquivo_texto.h"

#include "slip_error.h"

#include "platform/core/windows1252.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace slip::cnab {

namespace {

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
    return separar(bytes, &platform::deWindows1252);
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
            *saida++ = platform::paraWindows1252(c.unicode());
        *saida++ = '\r';
        *saida = '\n';
        gravado = arquivo.write(linha) == linha.size();
    }
    if (!gravado || !arquivo.commit())
        throw SlipError(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, arquivo.errorString()));
}

} // namespace slip::cnab
