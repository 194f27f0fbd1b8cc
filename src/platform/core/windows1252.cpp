#include "platform/core/windows1252.h"

namespace platform {
namespace {

// Windows-1252 from 0x80 to 0x9F.
constexpr char16_t kFaixa80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString deWindows1252(QByteArrayView bytes)
{
    QString texto(bytes.size(), Qt::Uninitialized);
    char16_t* saida = reinterpret_cast<char16_t*>(texto.data());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *saida++ = b >= 0x80 && b < 0xA0 ? kFaixa80[b - 0x80] : char16_t(b);
    }
    return texto;
}

char paraWindows1252(char16_t caractere)
{
    if (caractere < 0x80 || (caractere >= 0xA0 && caractere <= 0xFF))
        return char(caractere);
    for (int i = 0; i < 32; ++i)
        if (kFaixa80[i] == caractere)
            return char(0x80 + i);
    return '?';
}

QByteArray paraWindows1252(QStringView texto)
{
    QByteArray bytes(texto.size(), Qt::Uninitialized);
    char* saida = bytes.data();
    for (const QChar c : texto)
        *saida++ = paraWindows1252(c.unicode());
    return bytes;
}

QByteArray latin1ComReferencias(QStringView xml)
{
    QByteArray bytes;
    bytes.reserve(xml.size());
    for (const char32_t c : xml.toUcs4()) {
        if (c < 0x100)
            bytes.append(char(c));
        else
            bytes.append("&#" + QByteArray::number(quint32(c)) + ';');
    }
    return bytes;
}

} // namespace platform
