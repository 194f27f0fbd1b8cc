/*
 * Turns text, dates and bytes into other forms without keeping anything between calls. The text
 * routines work on copies and answer odd input with an empty text, the input itself or a given
 * default instead of raising. Hashing goes through the local Sha1 class, which is fed byte by byte
 * and closed once; its 20-byte digest can then be written as hexadecimal or Base64. Both Base64
 * overloads share one encoder, and the padding routines build on the repeating and trimming ones.
 */
#include "frame/U_Utilitarios.h"

#include "platform/core/format_settings.h"

#include <cstring>

namespace {

// Clears memory that held hashed text in a way the optimiser may not drop.
void clearBuffer(void* data, size_t size)
{
    volatile auto* bytes = static_cast<volatile unsigned char*>(data);
    while (size--)
        *bytes++ = 0;
}

quint32 rotateLeft(quint32 value, int bits)
{
    // bits must stay between 1 and 31, because a shift by 32 is undefined for a 32-bit value.
    return (value << bits) | (value >> (32 - bits));
}

// Call add for each byte, then finish once. The padding of finish goes through add and changes the
// state, so the object cannot continue or start another text afterwards.
class Sha1
{
public:
    ~Sha1()
    {
        clearBuffer(m_block, sizeof m_block);
        clearBuffer(m_words, sizeof m_words);
        clearBuffer(m_state, sizeof m_state);
    }

    void add(quint8 byte)
    {
        m_block[m_used++] = byte;
        m_length += 8;
        // A full block is consumed at once, so between calls m_used stays between 0 and 63 and the
        // next write is in range.
        if (m_used == 64)
            compress();
    }

    DigestSHA1 finish()
    {
        // Taken before the padding, since add also counts the padding bytes in m_length.
        const quint64 length = m_length;
        add(0x80);
        // Stops with 8 bytes free for the length. When the text ends too late in a block, the loop
        // runs through into a new one: after 60 bytes, 0x80 makes 61, three zeros complete the
        // block, and 56 more fill the next up to the length.
        while (m_used != 56)
            add(0x00);
        // The length goes in with its highest byte first. Its eighth byte fills the block and
        // triggers the last compress, so m_state is final when the digest is read below.
        for (int shift = 56; shift >= 0; shift -= 8)
            add(quint8(length >> shift));
        DigestSHA1 digest{};
        // Takes each word from its highest byte down, whatever the byte order of the machine: i =
        // 5 reads m_state[1] shifted right by 16, its second byte.
        for (int i = 0; i < 20; ++i)
            digest[size_t(i)] = quint8(m_state[i / 4] >> (24 - 8 * (i % 4)));
        return digest;
    }

private:
    void compress()
    {
        for (int t = 0; t < 16; ++t)
            m_words[t] = quint32(m_block[4 * t]) << 24 | quint32(m_block[4 * t + 1]) << 16 |
                         quint32(m_block[4 * t + 2]) << 8 | quint32(m_block[4 * t + 3]);
        // Each word needs ones up to 16 places back, so the expansion must run upwards after the
        // first 16 are loaded.
        for (int t = 16; t < 80; ++t)
            m_words[t] = rotateLeft(m_words[t - 3] ^ m_words[t - 8] ^ m_words[t - 14] ^ m_words[t - 16], 1);

        quint32 a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
        for (int t = 0; t < 80; ++t) {
            quint32 f, k;
            if (t < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (t < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const quint32 temp = rotateLeft(a, 5) + f + e + k + m_words[t];
            // The values move along from the end, so each variable receives its neighbour's old
            // value; temp is computed first because it needs all five before they move.
            e = d;
            d = c;
            c = rotateLeft(b, 30);
            b = a;
            a = temp;
        }
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
        m_state[4] += e;
        m_used = 0;
    }

    quint32 m_state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    quint8 m_block[64] = {};
    quint32 m_words[80] = {};
    int m_used = 0;
    quint64 m_length = 0; // in bits
};

QString base64(const quint8* data, size_t size)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QString out;
    out.reserve(qsizetype((size + 2) / 3 * 4));
    for (size_t i = 0; i < size; i += 3) {
        const size_t left = size - i;
        // The checks on left avoid reading past the end, and missing bytes count as zero. The
        // single byte 0x4D gives the indexes 19 and 16, then two signs of padding: "TQ==".
        const quint32 group = quint32(data[i]) << 16 | (left > 1 ? quint32(data[i + 1]) << 8 : 0) |
                              (left > 2 ? quint32(data[i + 2]) : 0);
        out += QLatin1Char(alphabet[(group >> 18) & 0x3F]);
        out += QLatin1Char(alphabet[(group >> 12) & 0x3F]);
        out += left > 1 ? QLatin1Char(alphabet[(group >> 6) & 0x3F]) : QLatin1Char('=');
        out += left > 2 ? QLatin1Char(alphabet[group & 0x3F]) : QLatin1Char('=');
    }
    return out;
}

} // namespace

QString SomenteNumeros(const QString& texto)
{
    QString digits;
    for (const QChar c : texto) {
        // An explicit range, because QChar::isDigit would also accept the decimal digits of other
        // scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return digits;
}

QString RepeteCaractere(QChar caractere, int quantidade)
{
    // A negative count gives an empty text, which AlinhaDireita relies on when texto is longer
    // than tamanho.
    return quantidade > 0 ? QString(quantidade, caractere) : QString();
}

QString RemoveEspacos(const QString& texto)
{
    qsizetype end = texto.size();
    while (end > 0 && texto.at(end - 1) == QLatin1Char(' '))
        --end;
    // The end is settled first, so a text of blanks only has end at 0 and gives an empty result.
    qsizetype start = 0;
    while (start < end && texto.at(start) == QLatin1Char(' '))
        ++start;
    return texto.mid(start, end - start);
}

QString AlinhaDireita(const QString& texto, int tamanho)
{
    // With tamanho 5, " ab" counts as 3 characters and gets 2 blanks before "ab", so the result
    // has 4 characters.
    return RepeteCaractere(QLatin1Char(' '), tamanho - int(texto.size())) + RemoveEspacos(texto);
}

void DecompoeDataHora(PartesDataHora& partes, const QDateTime& valor)
{
    // Cleared before the check, so values from an earlier call do not survive an invalid valor.
    partes = {};
    if (!valor.isValid())
        return;
    const QDate date = valor.date();
    const QTime time = valor.time();
    partes.ano = quint16(date.year());
    partes.mes = quint16(date.month());
    partes.dia = quint16(date.day());
    partes.hora = quint16(time.hour());
    partes.minuto = quint16(time.minute());
    partes.segundo = quint16(time.second());
    partes.milissegundo = quint16(time.msec());
}

QString FormataNumero15(const QString& texto)
{
    // Kept as digits rather than a floating number, so no digit is ever rounded away.
    QString digits = SomenteNumeros(texto);
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    // Leading zeros go before the padding, so they do not use up the width: "00012.345" becomes
    // "12345", then "000000000012345". An empty text gives fifteen zeros, and more than 15
    // significant digits stay uncut.
    digits.remove(0, zeros);
    return digits.rightJustified(15, QLatin1Char('0'));
}

QString SubstituiCaractere(const QString& texto, QChar de, QChar para)
{
    QString out = texto;
    out.replace(de, para);
    return out;
}

double ConverteDecimal(const QString& texto, double padrao)
{
    const platform::FormatSettings& settings = platform::FormatSettings::instance();
    // Points are removed below as thousands marks; where the point is the decimal separator, that
    // would turn 1.5 into 15.
    if (settings.decimalSeparator != QLatin1Char(','))
        return padrao;
    QString plain = texto;
    plain.remove(QLatin1Char('.'));
    double value = 0;
    return settings.parseFloat(plain, value) ? value : padrao;
}

DigestSHA1 CalculaSHA1(const QString& texto)
{
    Sha1 sha;
    // Up to U+00FF this hashes the Latin-1 bytes, not UTF-8, so accented letters give another
    // digest than a UTF-8 hash would.
    for (const QChar c : texto)
        sha.add(quint8(c.unicode() & 0xFF));
    return sha.finish();
}

QString SHA1Hexadecimal(const DigestSHA1& digest)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(40);
    for (const quint8 byte : digest) {
        out += QLatin1Char(hex[byte >> 4]);
        out += QLatin1Char(hex[byte & 0x0F]);
    }
    return out;
}

QString Codifica6Bits(const QByteArray& dados)
{
    return base64(reinterpret_cast<const quint8*>(dados.constData()), size_t(dados.size()));
}

QString Codifica6Bits(const DigestSHA1& dados)
{
    return base64(dados.data(), dados.size());
}

QString RemoveTrecho(const QString& texto, int posicao, int quantidade)
{
    // posicao starts at 1 while QString starts at 0, hence the subtraction below: from "abcdef",
    // position 2 and quantity 3 leave "aef". A quantity reaching past the end removes the rest.
    if (posicao < 1 || posicao > texto.size() || quantidade <= 0)
        return texto;
    QString out = texto;
    out.remove(posicao - 1, quantidade);
    return out;
}
