#include "platform/db/db_error.h"
#include "platform/db/sql_parser.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Every statement written in the module's and the stand-ins' sources nests no deeper than every
// statement runs on the embedded database, whatever its shape.

namespace {

// The string literals of a C++ source, those written next to each other joined into one.
QStringList literals(const QString& source)
{
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    static const QRegularExpression between(QStringLiteral(R"re(^\s*$)re"));
    QStringList out;
    qsizetype lastEnd = -1;
    for (auto it = literal.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(1);
        text.replace(QLatin1String("\\\""), QLatin1String("\"")).replace(QLatin1String("\\n"), QLatin1String("\n"));
        text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        if (lastEnd >= 0 && !out.isEmpty() &&
            between.match(source.mid(lastEnd, m.capturedStart() - lastEnd)).hasMatch())
            out.last() += text;
        else
            out << text;
        lastEnd = m.capturedEnd();
    }
    return out;
}

TEST(StatementDepth, EveryStatementOfTheSourcesNestsWithinWhatEveryShapeRuns)
{
    static const QRegularExpression statement(
        QStringLiteral(R"re(^\s*(/\*[^*]*\*/\s*)?(SELECT|INSERT|UPDATE|DELETE)\s)re"),
        QRegularExpression::CaseInsensitiveOption);
    int parsed = 0, deepest = 0;
    QString deepestText;
    for (const char* folder : {"src", "standin"}) {
        QDirIterator files(QStringLiteral(MDFE_SOURCE_ROOT "/") + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            for (const QString& text : literals(QString::fromUtf8(file.readAll()))) {
                if (!statement.match(text).hasMatch())
                    continue;
                try {
                    const int depth = db::sql::nestingDepth(text);
                    ++parsed;
                    if (depth > deepest) {
                        deepest = depth;
                        deepestText = files.fileName() + QStringLiteral(": ") + text.left(200);
                    }
                } catch (const db::DbError&) {
                    // A piece of a statement put together at run time.
                }
            }
        }
    }
    EXPECT_GT(parsed, 500) << "the walk found the statements";
    EXPECT_LE(deepest, db::sql::kGuaranteedNesting) << deepestText.toStdString();
    std::printf("%d statements, the deepest nests %d levels (every shape runs to %d): %s\n", parsed, deepest,
                db::sql::kGuaranteedNesting, qPrintable(deepestText));
}

} // namespace
