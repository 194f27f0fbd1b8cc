#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace db {

// Lexical pieces of a statement written for Oracle. The tokenizer never loses a character:
// joining every token's text gives the input back, comments and blanks included.
struct SqlToken
{
    enum class Kind {
        Space,
        Comment,     // /* ... */ or -- ... (to the end of the line)
        String,      // '...' with '' inside
        QuotedIdent, // "..."
        Ident,       // unquoted identifier or keyword
        Number,
        Bind,     // :NAME or :1
        Operator, // || <= >= <> != := :: and single punctuation
        Semicolon,
    };
    Kind kind;
    QString text;

    bool is(Kind k) const { return kind == k; }
    bool isSignificant() const { return kind != Kind::Space && kind != Kind::Comment; }
    // Unquoted identifier equal to `word`, without regard to case.
    bool isWord(QStringView word) const
    {
        return kind == Kind::Ident && text.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool isOp(QStringView op) const { return kind == Kind::Operator && text == op; }
};

std::vector<SqlToken> tokenizeSql(const QString& sql);

} // namespace db
