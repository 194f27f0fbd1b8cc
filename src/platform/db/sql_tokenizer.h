#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace db {

// Lexical pieces of a statement written for Oracle. The tokenizer never loses a character:
// joining every token's text gives the input back, comments and blanks included. A string, quoted
// identifier or block comment that the text ends inside is a token marked `unterminated`: texts
// still being put together are tokenized too (parameter names), so it is the translator that
// refuses such a statement (unterminatedError).
struct SqlToken
{
    enum class Kind {
        Space,
        Comment,     // /* ... */ or -- ... (to the end of the line)
        String,      // '...' with '' inside, or Oracle's q'[...]' (any delimiter)
        QuotedIdent, // "..."
        Ident,       // unquoted identifier or keyword
        Number,
        Bind,     // :NAME or :1
        Operator, // || <= >= <> != := :: and single punctuation
        Semicolon,
    };
    Kind kind;
    QString text;
    bool unterminated = false;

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

// The value of a string literal, either form.
QString stringLiteralValue(const SqlToken& t);
// The literal written '...' (q'...' rewritten for SQLite).
QString standardStringLiteral(const SqlToken& t);

// Oracle's error for the first unterminated token ("ORA-01756: quoted string not properly
// terminated", ORA-01740 for a quoted identifier, ORA-01742 for a comment); empty when none is.
QString unterminatedError(const std::vector<SqlToken>& tokens);

} // namespace db
