#include "platform/core/format_settings.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

const platform::FormatSettings& settings()
{
    return platform::FormatSettings::instance();
}

struct DisplayCase
{
    const char* format;
    double value;
    const char* expected;
};

TEST(FormatFloatDisplay, DelphiDisplayFormats)
{
    const DisplayCase cases[] = {
        {",0.00", 1234.5, "1.234,50"},
        {",0.00", -1234567.891, "-1.234.567,89"},
        {",0.00", 0, "0,00"},
        {",0.00", 0.005, "0,01"}, // half away from zero
        {",0.00", -0.005, "-0,01"},
        {",0.00", 1.005, "1,01"}, // decided on the decimal value, not the binary one
        {",0.00", 2.675, "2,68"},
        {",0.00", -0.001, "0,00"}, // no "-0,00"
        {",0.00", 999999.999, "1.000.000,00"},
        {",0.000", 1234.5678, "1.234,568"},
        {"#,0.00", 999.999, "1.000,00"},
        {"#,0.000", 0.0005, "0,001"},
        {"#,0", 1234567, "1.234.567"},
        {"#,0", 0.5, "1"},
        {"#,0", -2.5, "-3"},
        {"#,0", 0, "0"},
        {",#0.00", 12.3, "12,30"},
        {",#0.00", 123456.7, "123.456,70"},
        {"##,###,##0.0", 1234567.89, "1.234.567,9"},
        {"##,###,##0.0", 0.04, "0,0"},
        {"##,###,##0.0", 123456789012.0, "123.456.789.012,0"},
        {"0.00", 1234.5, "1234,50"},
        {"00000", 7, "00007"},
        {"00000", 123456, "123456"},
        {"0.##", 1.5, "1,5"},
        {"0.##", 2, "2"},
        {"#", 0, ""},
        {"R$ #,0.00", 1234.5, "R$ 1.234,50"},
        {"0.00 'kg'", 3, "3,00 kg"},
        {"0.00;(0.00)", -5, "(5,00)"},
        {"0.00;(0.00);\"zero\"", 0, "zero"},
        {"0.00;;\"zero\"", -2, "-2,00"},
        {"", 1.5, "1,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings().formatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
            << c.format << " " << c.value;
}

TEST(FormatFloatPlain, FifteenSignificantDigitsWithDecimalComma)
{
    const struct
    {
        double value;
        const char* expected;
    } cases[] = {
        {1.5, "1,5"},
        {12, "12"},
        {-0.25, "-0,25"},
        {0, "0"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {1234567.5, "1234567,5"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {0.00001, "0,00001"},
        {1.5e-6, "1,5E-6"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings().formatFloat(c.value), QString::fromUtf8(c.expected)) << c.value;
}

TEST(ParseFloat, DecimalCommaOrPointNoGrouping)
{
    const struct
    {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1,5", true, 1.5},  {"1.5", true, 1.5},    {" -2 ", true, -2},    {",5", true, 0.5},
        {"1e3", true, 1000}, {"1.234,5", false, 0}, {"1.234.5", false, 0}, {"abc", false, 0},
        {"", false, 0},      {"12a", false, 0},
    };
    for (const auto& c : cases) {
        double value = -99;
        EXPECT_EQ(settings().parseFloat(QString::fromUtf8(c.text), value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -99) << c.text;
    }
}

TEST(ParseFloat, TypedAsAGroupedValueShows)
{
    const struct
    {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.234,56", true, 1234.56}, {"7.100", true, 7100},       {"167.000,000", true, 167000},
        {"-1.234.567,8", true, -1234567.8}, {"1000,00", true, 1000}, {"1.5", true, 1.5},
        {"1.2345", true, 1.2345},    {"12.34,5", false, 0},       {"1.234.5", false, 0},
        {"1..234", false, 0},
    };
    for (const auto& c : cases) {
        double value = -99;
        EXPECT_EQ(settings().parseGroupedFloat(QString::fromUtf8(c.text), value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -99) << c.text;
    }
}

TEST(Dates, ShortDateFormatAndItsParse)
{
    EXPECT_EQ(settings().formatDate(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    EXPECT_EQ(settings().formatDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0))),
              QStringLiteral("05/03/2024"));
    EXPECT_EQ(settings().formatDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("05/03/2024 14:07:09"));

    const struct
    {
        const char* text;
        QDateTime expected; // invalid: refused
    } cases[] = {
        {"05/03/2024", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"5/3/2024", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"05/03/24", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {" 05/03/2024 14:07 ", QDateTime(QDate(2024, 3, 5), QTime(14, 7))},
        {"05/03/2024 14:07:09", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {"31/02/2024", QDateTime()},
        {"05/03/2024 25:00", QDateTime()},
        {"2024-03-05", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& c : cases) {
        QDateTime value;
        EXPECT_EQ(settings().parseDate(QString::fromUtf8(c.text), value), c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(value, c.expected) << c.text;
        }
    }
}

TEST(Dates, DelphiPatternsBecomeQtPatterns)
{
    EXPECT_EQ(platform::delphiToQtDateTimePattern(QStringLiteral("dd/mm/yyyy hh:nn:ss")),
              QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    EXPECT_EQ(platform::delphiToQtDateTimePattern(QStringLiteral("hh:mm")), QStringLiteral("HH:mm"));
    EXPECT_EQ(platform::delphiToQtDateTimePattern(QStringLiteral("mmm/yy")), QStringLiteral("MMM/yy"));
}

TEST(VariantText, ValuesAsTheVariantConversionGivesThem)
{
    EXPECT_EQ(settings().toText(QVariant()), QString());
    EXPECT_EQ(settings().toText(true), QStringLiteral("True"));
    EXPECT_EQ(settings().toText(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(settings().toText(42), QStringLiteral("42"));
    EXPECT_EQ(settings().toText(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    EXPECT_EQ(settings().toText(QStringLiteral("abc")), QStringLiteral("abc"));
}

} // namespace
