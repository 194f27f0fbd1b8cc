/*
 * Writes a document as a PDF file directly, with text in the standard Helvetica faces instead of
 * embedded fonts. Writer first turns each page into drawing operators, which records the faces and
 * images in use; it then numbers the objects, appends them to one buffer while noting where each
 * begins, and closes with the table of those offsets. The buffer goes to the device in a single
 * write. Measuring, line breaking and the widths stored in the file share one set of metrics,
 * which standardTextWidth also uses, so layout and output agree.
 */
#include "platform/report/standard_pdf.h"

#include "platform/core/error.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QPainter>
#include <array>
#include <cmath>
#include <zlib.h>

namespace report {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

// The Windows code page behind WinAnsiEncoding, from 0x80 to 0x9F (0: no character).
constexpr char16_t kWinAnsi80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The character of a byte in the file's encoding: 0x80 gives U+20AC from the table, 0x81 gives 0
// for no character, and outside 0x80 to 0x9F byte and code point are equal.
char16_t unicodeOf(int code)
{
    if (code >= 0x80 && code < 0xA0)
        return kWinAnsi80[code - 0x80];
    return char16_t(code);
}

// The reverse of unicodeOf: the dash U+2014 is found at index 23 and becomes 0x97. A character the
// encoding lacks becomes '?', and one outside the basic plane, held as two QChars, becomes two of
// them.
char winAnsi(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x20 && u < 0x7F)
        return char(u);
    if (u >= 0xA0 && u <= 0xFF)
        return char(u);
    if (u == u'\t')
        return ' ';
    for (int i = 0; i < 32; ++i)
        if (kWinAnsi80[i] != 0 && kWinAnsi80[i] == u)
            return char(0x80 + i);
    return '?';
}

QByteArray encode(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = winAnsi(text[i]);
    return bytes;
}

// The four standard faces: regular, bold, oblique, bold oblique.
constexpr const char* kFaceNames[4] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                       "Helvetica-BoldOblique"};

// Bit 0 is bold and bit 1 italic, so bold italic is 3. The same number indexes kFaceNames and
// m_facesUsed, is taken apart again in metrics, and plus one names the font in the page (/F4).
int faceOf(const TextStyle& style)
{
    return (style.bold ? 1 : 0) + (style.italic ? 2 : 0);
}

// Widths and vertical metrics in thousandths of the type size, taken from a face with the standard
// one's metrics when the system has it; the file gives readers the same widths, so what is measured
// here is what they draw.
struct FaceMetrics
{
    std::array<double, 256> widths{};
    double ascent = 0;
    double descent = 0;
    double leading = 0;
};

// The four faces are measured together on first use and kept for the process; another thread
// arriving meanwhile waits for the static to be ready. Qt's font classes need a QGuiApplication to
// exist by then.
const FaceMetrics& metrics(int face)
{
    static const std::array<FaceMetrics, 4> all = [] {
        const QString family = QFontDatabase::families().contains(QStringLiteral("Liberation Sans"))
                                   ? QStringLiteral("Liberation Sans")
                                   : QStringLiteral("Arial");
        std::array<FaceMetrics, 4> result;
        for (int f = 0; f < 4; ++f) {
            QFont font(family);
            font.setStyleHint(QFont::SansSerif);
            // At 1000 pixels one pixel is a thousandth of the type size, the unit PDF widths use.
            // Kerning and hinting are turned off because the file stores one fixed advance per
            // character.
            font.setPixelSize(1000);
            font.setBold(f & 1);
            font.setItalic(f & 2);
            font.setKerning(false);
            font.setHintingPreference(QFont::PreferNoHinting);
            const QFontMetricsF m(font);
            FaceMetrics& fm = result[size_t(f)];
            const double unknown = m.horizontalAdvance(QLatin1Char('?'));
            for (int code = 32; code < 256; ++code) {
                const char16_t u = unicodeOf(code);
                fm.widths[size_t(code)] = u == 0 ? unknown : m.horizontalAdvance(QChar(u));
            }
            fm.ascent = m.ascent();
            fm.descent = m.descent();
            fm.leading = std::max(0.0, m.leading());
        }
        return result;
    }();
    return all[size_t(face)];
}

// Two characters of 500 at size 12 give 1000 * 12 / 1000 = 12 points. The uchar cast matters where
// char is signed: byte 0xE9 would otherwise be the index -23.
double widthPoints(const QByteArray& bytes, const FaceMetrics& fm, double size)
{
    double sum = 0;
    for (const char b : bytes)
        sum += fm.widths[uchar(b)];
    return sum * size / 1000.0;
}

// A zlib stream kept per thread and reset between uses: setting one up costs more than compressing
// a page.
QByteArray deflated(const QByteArray& data)
{
    struct Stream
    {
        z_stream z{};
        bool ready = false;
        ~Stream()
        {
            if (ready)
                deflateEnd(&z);
        }
    };
    thread_local Stream stream;
    if (!stream.ready) {
        if (deflateInit(&stream.z, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw platform::Error(QStringLiteral("Não foi possível compactar o conteúdo do PDF."));
        stream.ready = true;
    } else {
        deflateReset(&stream.z);
    }
    // deflateBound gives the largest size the result can take, so a single call with Z_FINISH can
    // reach Z_STREAM_END; the buffer is then cut to what was written.
    QByteArray out(qsizetype(deflateBound(&stream.z, uLong(data.size()))), Qt::Uninitialized);
    stream.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.z.avail_in = uInt(data.size());
    stream.z.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.z.avail_out = uInt(out.size());
    if (deflate(&stream.z, Z_FINISH) != Z_STREAM_END)
        throw platform::Error(QStringLiteral("Não foi possível compactar o conteúdo do PDF."));
    out.resize(qsizetype(stream.z.total_out));
    return out;
}

// A number with at most two decimals, without trailing zeros.
void appendNumber(QByteArray& out, double value)
{
    // 12.5 becomes 1250: whole 12, cents 50, written 12.5, while 3.07 keeps its inner zero.
    // Rounding comes before the sign, so -0.001 is written 0 and not -0. Building the digits here,
    // lowest first, keeps exponents and the locale out of the file.
    qint64 hundredths = std::llround(value * 100);
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    char digits[24];
    int n = 0;
    qint64 whole = hundredths / 100;
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (n > 0)
        out += digits[--n];
    const int cents = int(hundredths % 100);
    if (cents != 0) {
        out += '.';
        out += char('0' + cents / 10);
        if (cents % 10 != 0)
            out += char('0' + cents % 10);
    }
}

void appendNumbers(QByteArray& out, std::initializer_list<double> values, const char* op)
{
    for (const double v : values) {
        appendNumber(out, v);
        out += ' ';
    }
    out += op;
    out += '\n';
}

void appendColor(QByteArray& out, const QColor& color, bool stroke)
{
    const QColor c = color.toRgb();
    if (c.red() == c.green() && c.green() == c.blue())
        appendNumbers(out, {c.redF()}, stroke ? "G" : "g");
    else
        appendNumbers(out, {c.redF(), c.greenF(), c.blueF()}, stroke ? "RG" : "rg");
}

// Brackets and the backslash have a meaning inside a PDF string, so they are escaped; other bytes
// go out as they are, to be read by the font's encoding.
void appendLiteral(QByteArray& out, const QByteArray& bytes)
{
    out += '(';
    for (const char b : bytes) {
        if (b == '(' || b == ')' || b == '\\')
            out += '\\';
        out += b;
    }
    out += ')';
}

// The lines of a text as Page::paint breaks them: at its line breaks and, when wrapped, between
// words (a word wider than the column stays whole).
QList<QByteArray> lines(const QString& text, const TextStyle& style, const FaceMetrics& fm, double widthPt)
{
    QList<QByteArray> result;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        // Encoding comes before measuring, so the widths are those of the bytes written, and a
        // tab, by now a space, is also a place to break. An empty paragraph still yields a line,
        // which keeps its height.
        const QByteArray bytes = encode(paragraph);
        if (!style.wrap || widthPoints(bytes, fm, style.pointSize) <= widthPt) {
            result << bytes;
            continue;
        }
        QByteArray line;
        // A word joins the line while the two fit together; otherwise the line is closed and the
        // word starts the next. The first word is taken unmeasured, so an overlong one does not
        // leave an empty line before it.
        for (const QByteArray& word : bytes.split(' ')) {
            const QByteArray candidate = line.isEmpty() ? word : line + ' ' + word;
            if (line.isEmpty() || widthPoints(candidate, fm, style.pointSize) <= widthPt) {
                line = candidate;
            } else {
                result << line;
                line = word;
            }
        }
        result << line;
    }
    return result;
}

// Builds one file and serves a single write, because object numbers, offsets and images pile up in
// its members. The document and the device are held by reference and must outlive it.
class Writer
{
public:
    Writer(const Document& document, QIODevice& device) : m_document(document), m_device(device) {}

    void write();

private:
    struct ImageObject
    {
        QImage image;
        int number = 0;
    };

    QByteArray pageContent(const Page& page, double pageHeightPt);
    void text(QByteArray& out, const Page::Item& item, double pageHeightPt);
    void image(QByteArray& out, const Page::Item& item, double pageHeightPt);

    int reserve() { return ++m_lastObject; }
    void begin(int number);
    void end() { m_out += "endobj\n"; }
    void stream(int number, const QByteArray& dictionary, const QByteArray& compressed);
    void writeImage(const ImageObject& image);

    const Document& m_document;
    QIODevice& m_device;
    QByteArray m_out;
    // Position in m_out of each object, by number; entry 0 belongs to the free entry that opens
    // the table.
    std::vector<qint64> m_offsets{0};
    int m_lastObject = 0;
    bool m_facesUsed[4] = {false, false, false, false};
    std::vector<ImageObject> m_images;
    QHash<qint64, int> m_imageIndex; // cache key -> index in m_images
};

// Each number from reserve must be begun once before the table is written, because the table reads
// an offset for each of them. Objects may be begun in another order than they were reserved.
void Writer::begin(int number)
{
    if (m_offsets.size() <= size_t(number))
        m_offsets.resize(size_t(number) + 1, 0);
    m_offsets[size_t(number)] = m_out.size();
    m_out += QByteArray::number(number) + " 0 obj\n";
}

void Writer::stream(int number, const QByteArray& dictionary, const QByteArray& compressed)
{
    begin(number);
    m_out += "<<" + dictionary + " /Filter /FlateDecode /Length " + QByteArray::number(compressed.size()) +
             ">>\nstream\n";
    m_out += compressed;
    m_out += "\nendstream\n";
    end();
}

void Writer::text(QByteArray& out, const Page::Item& item, double pageHeightPt)
{
    if (item.text.isEmpty())
        return;
    const int face = faceOf(item.style);
    const FaceMetrics& fm = metrics(face);
    // write defines just the faces marked here, so the mark has to be made before objects are
    // numbered.
    m_facesUsed[face] = true;
    const double size = item.style.pointSize;
    // 25.4 mm become 72 points. The rectangle still runs down from the page's top, while PDF
    // counts up from the bottom, hence the subtraction from pageHeightPt in what is written below.
    const QRectF r(item.rect.x() * kPointsPerMm, item.rect.y() * kPointsPerMm, item.rect.width() * kPointsPerMm,
                   item.rect.height() * kPointsPerMm);
    const QList<QByteArray> textLines = lines(item.text, item.style, fm, r.width());
    // With ascent 905, descent 212 and leading 33, a size of 10 gives lines of 11.5 points and a
    // first baseline 9.38 below the top, since the leading lies above the text.
    const double lineHeight = (fm.ascent + fm.descent + fm.leading) * size / 1000.0;
    const double blockHeight = lineHeight * double(textLines.size());

    const Qt::Alignment align = item.style.alignment;
    double top = r.top();
    if (align & Qt::AlignBottom)
        top = r.bottom() - blockHeight;
    else if (align & Qt::AlignVCenter)
        top = r.top() + (r.height() - blockHeight) / 2;

    double widest = 0;
    std::vector<double> widths;
    widths.reserve(size_t(textLines.size()));
    for (const QByteArray& line : textLines) {
        widths.push_back(widthPoints(line, fm, size));
        widest = std::max(widest, widths.back());
    }
    // Clipped to its rectangle only when it does not fit, as QPainter does.
    const bool clip = blockHeight > r.height() + 0.01 || widest > r.width() + 0.01;
    // q and Q bracket the item, so that clip, font and colour do not carry over to the next one.
    out += "q\n";
    if (clip)
        appendNumbers(out, {r.x(), pageHeightPt - r.bottom(), r.width(), r.height()}, "re W n");
    out += "BT\n/F" + QByteArray::number(face + 1) + ' ';
    appendNumbers(out, {size}, "Tf");
    appendColor(out, item.style.color, false);
    for (qsizetype i = 0; i < textLines.size(); ++i) {
        double x = r.left();
        if (align & Qt::AlignRight)
            x = r.right() - widths[size_t(i)];
        else if (align & Qt::AlignHCenter)
            x = r.left() + (r.width() - widths[size_t(i)]) / 2;
        const double baseline = top + lineHeight * double(i) + fm.leading * size / 1000.0 + fm.ascent * size / 1000.0;
        // Tm places each line absolutely, so rounding to two decimals does not add up from line to
        // line.
        appendNumbers(out, {1, 0, 0, 1, x, pageHeightPt - baseline}, "Tm");
        appendLiteral(out, textLines[i]);
        out += " Tj\n";
    }
    out += "ET\nQ\n";
}

void Writer::image(QByteArray& out, const Page::Item& item, double pageHeightPt)
{
    if (item.image.isNull())
        return;
    // Copies of one QImage share a cache key, so a logo repeated on each page is stored once and
    // drawn under the same name. That name is the index plus one, and write has to list the images
    // by the same rule.
    const qint64 key = item.image.cacheKey();
    auto found = m_imageIndex.constFind(key);
    int index;
    if (found == m_imageIndex.constEnd()) {
        index = int(m_images.size());
        m_images.push_back({item.image, 0});
        m_imageIndex.insert(key, index);
    } else {
        index = found.value();
    }
    const QRectF r(item.rect.x() * kPointsPerMm, item.rect.y() * kPointsPerMm, item.rect.width() * kPointsPerMm,
                   item.rect.height() * kPointsPerMm);
    out += "q\n";
    appendNumbers(out, {r.width(), 0, 0, r.height(), r.x(), pageHeightPt - r.bottom()}, "cm");
    out += "/Im" + QByteArray::number(index + 1) + " Do\nQ\n";
}

QByteArray Writer::pageContent(const Page& page, double pageHeightPt)
{
    QByteArray out;
    out.reserve(16384);
    for (const Page::Item& item : page.items()) {
        const QRectF r(item.rect.x() * kPointsPerMm, item.rect.y() * kPointsPerMm,
                       item.rect.width() * kPointsPerMm, item.rect.height() * kPointsPerMm);
        switch (item.kind) {
        case Page::Kind::Text:
            text(out, item, pageHeightPt);
            break;
        case Page::Kind::Line:
            appendColor(out, item.color, true);
            appendNumbers(out, {std::max(item.width * kPointsPerMm, 0.1)}, "w");
            appendNumbers(out, {r.left(), pageHeightPt - r.top()}, "m");
            appendNumbers(out, {r.right(), pageHeightPt - r.bottom()}, "l S");
            break;
        case Page::Kind::Box: {
            // An invalid colour means the part is absent. With both present, B fills before it
            // strokes, so the border stays on top of the fill.
            const bool fill = item.fill.isValid();
            const bool border = item.color.isValid();
            if (!fill && !border)
                break;
            if (fill)
                appendColor(out, item.fill, false);
            if (border) {
                appendColor(out, item.color, true);
                appendNumbers(out, {std::max(item.width * kPointsPerMm, 0.1)}, "w");
            }
            appendNumbers(out, {r.x(), pageHeightPt - r.bottom(), r.width(), r.height()},
                          fill && border ? "re B" : (fill ? "re f" : "re S"));
            break;
        }
        case Page::Kind::Image:
            image(out, item, pageHeightPt);
            break;
        }
    }
    return out;
}

// An image as the file keeps it: its dictionary entries and its compressed pixels.
struct EncodedImage
{
    QByteArray dictionary;
    QByteArray data;
};

// Pixels as the file keeps them: one bit where the picture is only black and white (bar codes),
// grey or RGB bytes otherwise; transparency is laid on white.
EncodedImage encodeImage(const QImage& image)
{
    QImage source = image;
    if (source.hasAlphaChannel()) {
        QImage flat(source.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, source);
        painter.end();
        source = flat;
    } else if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_Grayscale8) {
        source = source.convertToFormat(QImage::Format_RGB32);
    }
    const int w = source.width();
    const int h = source.height();
    const bool grayFormat = source.format() == QImage::Format_Grayscale8;
    const auto pixel = [&](int x, int y) {
        return grayFormat ? qRgb(source.constScanLine(y)[x], source.constScanLine(y)[x], source.constScanLine(y)[x])
                          : reinterpret_cast<const QRgb*>(source.constScanLine(y))[x];
    };
    bool gray = true;
    bool bilevel = true;
    for (int y = 0; y < h && gray; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = pixel(x, y);
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) {
                gray = false;
                break;
            }
            bilevel = bilevel && (qRed(p) == 0 || qRed(p) == 255);
        }

    EncodedImage encoded;
    encoded.dictionary =
        "/Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h);
    QByteArray data;
    if (gray && bilevel) {
        // Each row starts on a new byte: 10 pixels take (10 + 7) / 8 = 2. Bits run from the
        // highest, so x = 9 is 0x40 of byte 1. The buffer starts at 0, black in DeviceGray, and
        // white pixels set their bit.
        const int rowBytes = (w + 7) / 8;
        data = QByteArray(qsizetype(rowBytes) * h, '\0');
        for (int y = 0; y < h; ++y) {
            uchar* packed = reinterpret_cast<uchar*>(data.data()) + qsizetype(y) * rowBytes;
            for (int x = 0; x < w; ++x)
                if (qRed(pixel(x, y)) != 0)
                    packed[x / 8] |= uchar(0x80 >> (x % 8));
        }
        encoded.dictionary += " /ColorSpace /DeviceGray /BitsPerComponent 1";
    } else if (gray) {
        data.resize(qsizetype(w) * h);
        char* out = data.data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                *out++ = char(qRed(pixel(x, y)));
        encoded.dictionary += " /ColorSpace /DeviceGray /BitsPerComponent 8";
    } else {
        data.resize(qsizetype(w) * h * 3);
        char* out = data.data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb p = pixel(x, y);
                *out++ = char(qRed(p));
                *out++ = char(qGreen(p));
                *out++ = char(qBlue(p));
            }
        encoded.dictionary += " /ColorSpace /DeviceRGB /BitsPerComponent 8";
    }
    encoded.data = deflated(data);
    return encoded;
}

// Pictures that recur from document to document (logos) are encoded once. Images are keyed by
// their cache key, which changes whenever their pixels do.
EncodedImage cachedImage(const QImage& image)
{
    struct Cache
    {
        QMutex lock;
        QHash<qint64, EncodedImage> images;
        QHash<qint64, int> seen;
    };
    static Cache cache;
    const qint64 key = image.cacheKey();
    {
        const QMutexLocker locker(&cache.lock);
        const auto found = cache.images.constFind(key);
        if (found != cache.images.constEnd())
            return found.value();
        // Kept from its second use on, so that one-off pictures (bar codes) never fill the cache.
        if (cache.seen.size() > 4096)
            cache.seen.clear();
        if (++cache.seen[key] < 2)
            return encodeImage(image);
    }
    EncodedImage encoded = encodeImage(image);
    const QMutexLocker locker(&cache.lock);
    // Emptying the whole cache bounds its size. The counts in seen are left alone here, so a
    // picture still in use can come back at its next use.
    if (cache.images.size() >= 256)
        cache.images.clear();
    cache.images.insert(key, encoded);
    return encoded;
}

void Writer::writeImage(const ImageObject& object)
{
    const EncodedImage encoded = cachedImage(object.image);
    stream(object.number, encoded.dictionary, encoded.data);
}

// UTF-16 in hexadecimal behind its byte order mark, so that a title is not limited to the page
// encoding: "Aé" gives <FEFF004100E9>. Surrogates pass as the two units UTF-16 wants.
QByteArray textString(const QString& text)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

void Writer::write()
{
    const QSizeF pageMm = m_document.pageSize();
    // An A4 page, 210 by 297 mm, becomes 595 by 842 points. The items are placed from this rounded
    // height, the same one the media box states.
    const double widthPt = std::round(pageMm.width() * kPointsPerMm);
    const double heightPt = std::round(pageMm.height() * kPointsPerMm);

    std::vector<QByteArray> contents;
    // The pages come first because laying them out fills m_facesUsed and m_images, which the
    // numbering below goes by. A document without pages gets one blank page.
    for (int i = 0; i < std::max(m_document.pageCount(), 1); ++i)
        contents.push_back(i < m_document.pageCount() ? pageContent(m_document.page(i), heightPt) : QByteArray());

    // Numbers are given before the objects are written, so that one can refer to a later one. With
    // one face, one image and one page they are: catalog 1, pages 2, info 3, face 4, image 5, page
    // 6 and its content 7.
    const int catalog = reserve();
    const int pages = reserve();
    const int info = reserve();
    int faceObjects[4] = {0, 0, 0, 0};
    for (int f = 0; f < 4; ++f)
        if (m_facesUsed[f])
            faceObjects[f] = reserve();
    for (ImageObject& image : m_images)
        image.number = reserve();
    std::vector<int> pageObjects;
    for (size_t i = 0; i < contents.size(); ++i) {
        pageObjects.push_back(reserve());
        // This is the page's number plus one, which the page loop below relies on.
        reserve(); // its content stream
    }

    m_out.reserve(32768);
    m_out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    begin(catalog);
    m_out += "<</Type /Catalog /Pages " + QByteArray::number(pages) + " 0 R>>\n";
    end();
    begin(pages);
    m_out += "<</Type /Pages /Count " + QByteArray::number(qsizetype(pageObjects.size())) + " /Kids [";
    for (const int page : pageObjects)
        m_out += QByteArray::number(page) + " 0 R ";
    m_out += "]>>\n";
    end();
    begin(info);
    m_out += "<</Title " + textString(m_document.title) + " /Creator " + textString(QStringLiteral("MDF-e")) +
             ">>\n";
    end();
    for (int f = 0; f < 4; ++f) {
        if (!m_facesUsed[f])
            continue;
        begin(faceObjects[f]);
        m_out += QByteArray("<</Type /Font /Subtype /Type1 /BaseFont /") + kFaceNames[f] +
                 " /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 255 /Widths [";
        const FaceMetrics& fm = metrics(f);
        for (int code = 32; code < 256; ++code) {
            appendNumber(m_out, fm.widths[size_t(code)]);
            m_out += ' ';
        }
        m_out += "]>>\n";
        end();
    }
    for (const ImageObject& image : m_images)
        writeImage(image);

    QByteArray resources = "<</Font <<";
    for (int f = 0; f < 4; ++f)
        if (m_facesUsed[f])
            resources += "/F" + QByteArray::number(f + 1) + ' ' + QByteArray::number(faceObjects[f]) + " 0 R ";
    resources += ">> /XObject <<";
    for (size_t i = 0; i < m_images.size(); ++i)
        resources += "/Im" + QByteArray::number(qsizetype(i) + 1) + ' ' + QByteArray::number(m_images[i].number) +
                     " 0 R ";
    resources += ">>>>";
    QByteArray mediaBox = "[0 0 ";
    appendNumber(mediaBox, widthPt);
    mediaBox += ' ';
    appendNumber(mediaBox, heightPt);
    mediaBox += ']';
    for (size_t i = 0; i < contents.size(); ++i) {
        const int page = pageObjects[i];
        begin(page);
        m_out += "<</Type /Page /Parent " + QByteArray::number(pages) + " 0 R /MediaBox " + mediaBox +
                 " /Resources " + resources + " /Contents " + QByteArray::number(page + 1) + " 0 R>>\n";
        end();
        stream(page + 1, QByteArray(), deflated(contents[i]));
    }

    const qint64 xref = m_out.size();
    // Entries follow the object numbers, and each takes exactly 20 bytes: ten digits, then ten
    // more characters including the space before the line break. The size is one more than the
    // last number because of entry 0.
    m_out += "xref\n0 " + QByteArray::number(m_lastObject + 1) + "\n0000000000 65535 f \n";
    for (int n = 1; n <= m_lastObject; ++n)
        m_out += QByteArray::number(m_offsets[size_t(n)]).rightJustified(10, '0') + " 00000 n \n";
    m_out += "trailer\n<</Size " + QByteArray::number(m_lastObject + 1) + " /Root " + QByteArray::number(catalog) +
             " 0 R /Info " + QByteArray::number(info) + " 0 R>>\nstartxref\n" + QByteArray::number(xref) +
             "\n%%EOF\n";

    // A short write counts as a failure too. Nothing reaches the device before this, so an error
    // while composing leaves it untouched.
    if (m_device.write(m_out) != m_out.size())
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo PDF: %1").arg(m_device.errorString()));
}

} // namespace

// The offsets in the table count from the first byte written here, so the device has to stand at
// the start of its file.
void writeStandardPdf(const Document& document, QIODevice& device)
{
    Writer(document, device).write();
}

// The width in millimetres of the text as a single line, without wrapping, from the same bytes and
// widths that drawing uses.
double standardTextWidth(const QString& text, const TextStyle& style)
{
    return widthPoints(encode(text), metrics(faceOf(style)), style.pointSize) / kPointsPerMm;
}

} // namespace report
