#include "platform/core/format_settings.h"

#include "platform/core/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace platform {

namespace {

// The digits of the integer part, without leading zeros ("" below 1).
QString integerPart(const Decimal& d)
{
    QString part;
    for (int power = d.integerDigits() - 1; power >= 0; --power)
        part += QLatin1Char(d.digitAt(power));
    return part;
}

// Exactly `places` digits after the point.
QString fractionPart(const Decimal& d, int places)
{
    QString part;
    for (int i = 1; i <= places; ++i)
        part += QLatin1Char(d.digitAt(-i));
    return part;
}

// One section of a display format, split into what the digits fill and the literal text around.
struct Section
{
    struct Item
    {
        enum Kind { Digit, Point, Literal } kind;
        QChar placeholder; // '0' or '#'
        QString text;      // for literals
    };
    std::vector<Item> items;
    bool grouping = false;
    int integerPlaceholders = 0;
    int minIntegerDigits = 0;
    int minFractionDigits = 0;
    int maxFractionDigits = 0;
};

QStringList splitSections(const QString& format)
{
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.append(QString());
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

Section parseSection(const QString& text)
{
    Section section;
    bool afterPoint = false;
    int firstZero = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            section.items.push_back({Section::Item::Digit, c, {}});
            if (afterPoint) {
                ++section.maxFractionDigits;
                if (c == QLatin1Char('0'))
                    section.minFractionDigits = section.maxFractionDigits;
            } else {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = section.integerPlaceholders;
                ++section.integerPlaceholders;
            }
        } else if (c == QLatin1Char('.')) {
            // Only the first point places the decimal separator; later ones are ignored.
            if (!afterPoint)
                section.items.push_back({Section::Item::Point, {}, {}});
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint)
                section.grouping = true;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? text.size() : end;
            section.items.push_back({Section::Item::Literal, {}, text.mid(i + 1, stop - i - 1)});
            i = stop;
        } else {
            section.items.push_back({Section::Item::Literal, {}, QString(c)});
        }
    }
    if (firstZero >= 0)
        section.minIntegerDigits = section.integerPlaceholders - firstZero;
    return section;
}

QString applySection(const Section& section, const Decimal& value, const FormatSettings& settings)
{
    QString integer = integerPart(value);
    if (integer.size() < section.minIntegerDigits)
        integer = integer.rightJustified(section.minIntegerDigits, QLatin1Char('0'));

    QString fraction = fractionPart(value, section.maxFractionDigits);
    while (fraction.size() > section.minFractionDigits && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    // Integer digits fill the placeholders from the right; the first placeholder takes any
    // digits beyond them. Group separators follow the digits, not the placeholders.
    const auto integerWithGroups = [&](qsizetype from, qsizetype to) {
        QString out;
        for (qsizetype i = from; i < to; ++i) {
            out += integer.at(i);
            const qsizetype remaining = integer.size() - 1 - i;
            if (section.grouping && remaining > 0 && remaining % 3 == 0)
                out += settings.thousandSeparator;
        }
        return out;
    };

    QString out;
    int integerSeen = 0;
    int fractionSeen = 0;
    bool afterPoint = false;
    const qsizetype surplus = integer.size() - section.integerPlaceholders;
    for (const auto& item : section.items) {
        switch (item.kind) {
        case Section::Item::Literal:
            out += item.text;
            break;
        case Section::Item::Point:
            afterPoint = true;
            if (!fraction.isEmpty())
                out += settings.decimalSeparator;
            break;
        case Section::Item::Digit:
            if (afterPoint) {
                if (fractionSeen < fraction.size())
                    out += fraction.at(fractionSeen);
                ++fractionSeen;
            } else {
                // Digit position of this placeholder in the integer text.
                const qsizetype position = surplus + integerSeen;
                if (integerSeen == 0 && surplus > 0)
                    out += integerWithGroups(0, surplus + 1);
                else if (position >= 0)
                    out += integerWithGroups(position, position + 1);
                ++integerSeen;
            }
            break;
        }
    }
    // A format without digit placeholders in the integer part still shows a whole number.
    if (section.integerPlaceholders == 0 && !integer.isEmpty()) {
        const QString whole = integerWithGroups(0, integer.size());
        qsizetype at = 0;
        for (const auto& item : section.items) {
            if (item.kind != Section::Item::Literal)
                break;
            at += item.text.size();
        }
        out.insert(at, whole);
    }
    return out;
}

int expandYear(int twoDigits)
{
    // The century that puts the year within 50 years of today.
    const int current = QDate::currentDate().year();
    int year = current - current % 100 + twoDigits;
    if (year > current + 49)
        year -= 100;
    else if (year < current - 50)
        year += 100;
    return year;
}

} // namespace

FormatSettings& FormatSettings::instance()
{
    static FormatSettings settings;
    return settings;
}

QString FormatSettings::qtShortDateFormat() const
{
    return delphiToQtDateTimePattern(shortDateFormat);
}

QString FormatSettings::qtDateTimeFormat() const
{
    return delphiToQtDateTimePattern(shortDateFormat + QLatin1Char(' ') + longTimeFormat);
}

QString FormatSettings::formatFloat(double value) const
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const Decimal d = Decimal::fromDouble(value);
    const int exponent = d.integerDigits() - 1;
    if (!d.isZero() && (exponent >= 15 || exponent < -5)) {
        QString mantissa(QLatin1Char(d.digits[0]));
        if (d.count > 1)
            mantissa += decimalSeparator + QString::fromLatin1(d.digits.data() + 1, d.count - 1);
        return (d.negative ? QStringLiteral("-") : QString()) + mantissa + QLatin1Char('E') + QString::number(exponent);
    }
    return d.toText(decimalSeparator);
}

bool FormatSettings::parseFloat(const QString& text, double& value) const
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.contains(decimalSeparator)) {
        if (decimalSeparator != QLatin1Char('.') && t.contains(QLatin1Char('.')))
            return false;
        t.replace(decimalSeparator, QLatin1Char('.'));
    }
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!number.match(t).hasMatch())
        return false;
    bool ok = false;
    const double parsed = t.toDouble(&ok);
    if (!ok)
        return false;
    value = parsed;
    return true;
}

bool FormatSettings::parseGroupedFloat(const QString& text, double& value) const
{
    const QString t = text.trimmed();
    if (thousandSeparator != decimalSeparator && t.contains(thousandSeparator)) {
        const QString group = QRegularExpression::escape(QString(thousandSeparator));
        const QString decimal = QRegularExpression::escape(QString(decimalSeparator));
        const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(%1\\d{3})+(%2\\d*)?$").arg(group, decimal));
        if (grouped.match(t).hasMatch())
            return parseFloat(QString(t).remove(thousandSeparator), value);
    }
    return parseFloat(t, value);
}

QString FormatSettings::formatFloat(const QString& format, double value) const
{
    if (format.isEmpty() || std::isnan(value) || std::isinf(value) || std::fabs(value) >= 1e18)
        return formatFloat(value);

    // Sections: positive;negative;zero. An empty or missing section falls back to the first.
    const QStringList texts = splitSections(format);
    Section section = parseSection(texts.first());
    Decimal d = Decimal::fromDouble(value);
    d.round(section.maxFractionDigits);
    bool negative = value < 0 && !d.isZero();

    if (d.isZero() && texts.size() > 2 && !texts.at(2).isEmpty()) {
        section = parseSection(texts.at(2));
        negative = false;
    } else if (value < 0 && texts.size() > 1 && !texts.at(1).isEmpty()) {
        // The negative section writes its own sign, if any.
        section = parseSection(texts.at(1));
        d = Decimal::fromDouble(value);
        d.round(section.maxFractionDigits);
        negative = false;
    }
    const QString text = applySection(section, d, *this);
    return negative ? QLatin1Char('-') + text : text;
}

QString FormatSettings::formatDate(const QDate& date) const
{
    return date.toString(qtShortDateFormat());
}

QString FormatSettings::formatDateTime(const QDateTime& dateTime) const
{
    if (dateTime.time() == QTime(0, 0))
        return formatDate(dateTime.date());
    return dateTime.toString(qtDateTimeFormat());
}

bool FormatSettings::parseDate(const QString& text, QDateTime& value) const
{
    // Day, month and year in the order of the short date format, separated by its separator;
    // a two-digit year takes the nearest century; a time "hh:nn[:ss]" may follow.
    const QString pattern = shortDateFormat.toLower();
    QChar separator = QLatin1Char('/');
    for (const QChar c : pattern) {
        if (!c.isLetter()) {
            separator = c;
            break;
        }
    }
    QString order;
    for (const QChar c : pattern) {
        if (c.isLetter() && !order.contains(c))
            order += c;
    }

    const QString sep = QRegularExpression::escape(QString(separator));
    static const QString part = QStringLiteral("(\\d{1,4})");
    const QRegularExpression re(QStringLiteral("^\\s*") + part + sep + part + sep + part +
                                QStringLiteral("(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const auto match = re.match(text);
    if (!match.hasMatch() || order.size() != 3)
        return false;

    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString captured = match.captured(i + 1);
        const int number = captured.toInt();
        switch (order.at(i).unicode()) {
        case 'd':
            day = number;
            break;
        case 'm':
            month = number;
            break;
        case 'y':
            year = captured.size() <= 2 ? expandYear(number) : number;
            break;
        default:
            return false;
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    QTime time(0, 0);
    if (match.hasCaptured(4)) {
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.hasCaptured(6) ? match.captured(6).toInt() : 0);
        if (!time.isValid())
            return false;
    }
    value = QDateTime(date, time);
    return true;
}

QString FormatSettings::toText(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return formatFloat(value.toDouble());
    case QMetaType::QDate:
        return formatDate(value.toDate());
    case QMetaType::QDateTime:
        return formatDateTime(value.toDateTime());
    case QMetaType::QTime:
        return value.toTime().toString(delphiToQtDateTimePattern(longTimeFormat));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QString delphiToQtDateTimePattern(const QString& pattern)
{
    QString out;
    bool afterHour = false; // Delphi reads "mm" right after an hour as minutes
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        const QChar lower = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += QLatin1Char('\'') + pattern.mid(i + 1, stop - i - 1) + QLatin1Char('\'');
            i = stop + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == lower)
            ++run;
        switch (lower.unicode()) {
        case 'd':
            out += QString(run, QLatin1Char('d'));
            afterHour = false;
            break;
        case 'm':
            out += QString(run, afterHour && run <= 2 ? QLatin1Char('m') : QLatin1Char('M'));
            afterHour = false;
            break;
        case 'n':
            out += QString(run, QLatin1Char('m'));
            break;
        case 'y':
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            afterHour = false;
            break;
        case 'h':
            out += QString(qMin<qsizetype>(run, 2), QLatin1Char('H'));
            afterHour = true;
            break;
        case 's':
            out += QString(qMin<qsizetype>(run, 2), QLatin1Char('s'));
            break;
        case 'z':
            out += QString(run, QLatin1Char('z'));
            break;
        default:
            if (c.isLetter())
                out += QLatin1Char('\'') + pattern.mid(i, run) + QLatin1Char('\'');
            else
                out += pattern.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}

} // namespace platform
