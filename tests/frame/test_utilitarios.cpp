#include "frame/U_Utilitarios.h"
#include "platform/core/format_settings.h"
#include "support/qt_printers.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const DigestSHA1& digest)
{
    return QByteArray(reinterpret_cast<const char*>(digest.data()), int(digest.size()));
}

TEST(Utilitarios, TextRoutines)
{
    EXPECT_EQ(SomenteNumeros(QStringLiteral("12.345.678/0001-95")), QStringLiteral("12345678000195"));
    EXPECT_EQ(SomenteNumeros(QStringLiteral("sem dígitos")), QString());

    EXPECT_EQ(RepeteCaractere(QLatin1Char('*'), 3), QStringLiteral("***"));
    EXPECT_EQ(RepeteCaractere(QLatin1Char('*'), 0), QString());
    EXPECT_EQ(RepeteCaractere(QLatin1Char('*'), -2), QString());

    EXPECT_EQ(RemoveEspacos(QStringLiteral("   palavra  ")), QStringLiteral("palavra"));
    EXPECT_EQ(RemoveEspacos(QStringLiteral("\tpalavra ")), QStringLiteral("\tpalavra"));
    EXPECT_EQ(RemoveEspacos(QStringLiteral("    ")), QString());

    EXPECT_EQ(AlinhaDireita(QStringLiteral("12"), 5), QStringLiteral("   12"));
    EXPECT_EQ(AlinhaDireita(QStringLiteral("123456"), 5), QStringLiteral("123456"));
    // The padding counts the text as given, blanks included, before they are trimmed.
    EXPECT_EQ(AlinhaDireita(QStringLiteral(" ab"), 5), QStringLiteral("  ab"));

    EXPECT_EQ(FormataNumero15(QStringLiteral("ab1.23c45-6")), QStringLiteral("000000000123456"));
    EXPECT_EQ(FormataNumero15(QString()), QStringLiteral("000000000000000"));
    EXPECT_EQ(FormataNumero15(QStringLiteral("12.345.678/0001-95")), QStringLiteral("012345678000195"));
    EXPECT_EQ(FormataNumero15(QStringLiteral("0000000000000000099")), QStringLiteral("000000000000099"));

    EXPECT_EQ(SubstituiCaractere(QStringLiteral("a.b.c"), QLatin1Char('.'), QLatin1Char(',')),
              QStringLiteral("a,b,c"));

    EXPECT_EQ(RemoveTrecho(QStringLiteral("abcdef"), 2, 3), QStringLiteral("aef"));
    EXPECT_EQ(RemoveTrecho(QStringLiteral("abcdef"), 5, 10), QStringLiteral("abcd"));
    EXPECT_EQ(RemoveTrecho(QStringLiteral("abcdef"), 0, 2), QStringLiteral("abcdef"));
    EXPECT_EQ(RemoveTrecho(QStringLiteral("abcdef"), 7, 2), QStringLiteral("abcdef"));
}

TEST(Utilitarios, DecompoeDataHoraGivesTheSevenParts)
{
    PartesDataHora partes;
    DecompoeDataHora(partes, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 765)));
    EXPECT_EQ(partes.ano, 2024);
    EXPECT_EQ(partes.mes, 2);
    EXPECT_EQ(partes.dia, 29);
    EXPECT_EQ(partes.hora, 23);
    EXPECT_EQ(partes.minuto, 59);
    EXPECT_EQ(partes.segundo, 58);
    EXPECT_EQ(partes.milissegundo, 765);
    DecompoeDataHora(partes, QDateTime());
    EXPECT_EQ(partes.ano, 0);
    EXPECT_EQ(partes.milissegundo, 0);
}

TEST(Utilitarios, ConverteDecimalNeedsTheDecimalComma)
{
    EXPECT_DOUBLE_EQ(ConverteDecimal(QStringLiteral("1.234,56"), -1), 1234.56);
    EXPECT_DOUBLE_EQ(ConverteDecimal(QStringLiteral(" -7,5 "), -1), -7.5);
    EXPECT_DOUBLE_EQ(ConverteDecimal(QStringLiteral("42"), -1), 42);
    EXPECT_DOUBLE_EQ(ConverteDecimal(QStringLiteral("abc"), -1), -1);
    EXPECT_DOUBLE_EQ(ConverteDecimal(QString(), 3), 3);
    EXPECT_DOUBLE_EQ(ConverteDecimal(QStringLiteral("1,2,3"), 9), 9);

    platform::FormatSettings& settings = platform::FormatSettings::instance();
    const platform::FormatSettings saved = settings;
    settings.decimalSeparator = QLatin1Char('.');
    settings.thousandSeparator = QLatin1Char(',');
    EXPECT_DOUBLE_EQ(ConverteDecimal(QStringLiteral("1234.56"), 8), 8);
    settings = saved;
}

TEST(Utilitarios, Sha1MatchesTheStandardDigest)
{
    // Lengths around the 55/56/64-byte block boundaries, and beyond one block.
    QList<QByteArray> texts{"",
                            "abc",
                            QByteArray(55, 'x'),
                            QByteArray(56, 'y'),
                            QByteArray(64, 'z'),
                            QByteArray(1000, 'q'),
                            "The quick brown fox jumps over the lazy dog"};
    for (const QByteArray& text : texts) {
        const DigestSHA1 digest = CalculaSHA1(QString::fromLatin1(text));
        const QByteArray expected = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
        EXPECT_EQ(bytesOf(digest), expected) << text.size();
        EXPECT_EQ(SHA1Hexadecimal(digest), QString::fromLatin1(expected.toHex())) << text.size();
    }
    // Characters are taken one byte each: Latin-1 letters hash as their single byte.
    EXPECT_EQ(bytesOf(CalculaSHA1(QStringLiteral("ção"))),
              QCryptographicHash::hash(QStringLiteral("ção").toLatin1(), QCryptographicHash::Sha1));
}

TEST(Utilitarios, Codifica6BitsIsPaddedBase64)
{
    QByteArray data;
    for (int n = 0; n <= 25; ++n) {
        EXPECT_EQ(Codifica6Bits(data), QString::fromLatin1(data.toBase64())) << n;
        data.append(char(0xF3 - n * 37));
    }
    EXPECT_EQ(Codifica6Bits(QByteArray("\xff\xfe\xfd", 3)), QStringLiteral("//79"));
    EXPECT_EQ(Codifica6Bits(QByteArray()), QString());
}

TEST(Utilitarios, HashCsrtOfACsrtAndAnAccessKey)
{
    const QString csrt = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    const QString chave = QStringLiteral("41180678393592000146558900000006041028190697");
    ASSERT_EQ(chave.size(), 44);

    const QString hash = Codifica6Bits(CalculaSHA1(csrt + chave));
    EXPECT_EQ(hash.size(), 28);
    EXPECT_TRUE(hash.endsWith(QLatin1Char('=')));
    EXPECT_FALSE(hash.endsWith(QStringLiteral("==")));
    EXPECT_EQ(hash,
              QString::fromLatin1(
                  QCryptographicHash::hash((csrt + chave).toLatin1(), QCryptographicHash::Sha1).toBase64()));
}

} // namespace
