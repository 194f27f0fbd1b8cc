#pragma once

#include <QString>
#include <QStringList>

// How the search dialogs rewrite their query's text. Only names the program supplies (the
// query's own column names, marker comments) go into the text; what the user types travels as the
// bound parameter VALOR_PESQUISA.
namespace forms::pesquisa {

inline const QString kMarcaWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString kMarcaOrderBy = QStringLiteral("/* Clausula ORDER BY */");
inline const QString kParametro = QStringLiteral("VALOR_PESQUISA");

// The case of the comparison: both sides in upper case, in lower case, or as they are.
enum class Caixa { Maiusculas, Minusculas, Identico };

// The index of the last line of `sql` that holds `marca`; -1 when none does.
int ultimaLinhaCom(const QStringList& sql, const QString& marca);

// A column name as a quoted identifier.
QString entreAspas(const QString& campo);

struct Condicao
{
    QString linha; // "WHERE ..." with the marker of the value
    QString valor; // the value to bind to kParametro
};

// The condition of a search of `texto` (trimmed) on `campo` with the operator as the dialogs list
// it: "Contendo", "Iniciado", "Finalizado" (LIKE, "%" and "_" keep their meaning), "=", "<",
// "<=", ">", ">=", "<>" (compared as text). An unknown operator is refused with a message.
Condicao montaCondicao(const QString& campo, const QString& operador, Caixa caixa, const QString& texto);

// Puts the condition line under the last WHERE marker, replacing what the last search put there.
void aplicaCondicao(QStringList& sql, const QString& linhaCondicao);

// Orders by `campo`: the last ORDER BY marker and everything after it give way to a new ordering.
void aplicaOrdem(QStringList& sql, const QString& campo);

// The older dialog's sort of a whole statement text: the text before its first "where", its
// condition, then " order by" the quoted field, ascending, or descending when the text is already
// ordered ascending by it. A text whose ordering is just the quoted field loses its ordering.
QString ordenacaoAlternada(const QString& sql, const QString& campo);

} // namespace forms::pesquisa
