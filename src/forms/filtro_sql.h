#pragma once

#include "platform/core/error.h"
#include "platform/db/field_type.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// How the filter dialog and the list forms rewrite a list query's text from its markers on. Only
// names the program supplies (the query's own column names, the marker comments, the parameter
// names below) go into the text; every value the user typed travels as a bound parameter.
namespace forms::filtro {

inline const QString kMarcaWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString kMarcaOrderBy = QStringLiteral("/* Clausula ORDER BY */");

// The operators of a criterion, in the order the dialog lists them.
QStringList operadores();

// One row of criteria as the user wrote it.
struct Criterio
{
    QString conector; // "E", "OU"; ignored on the first row
    QString campo;
    QString operador;
    QString valor1;
    QString valor2;
};

// One value to bind: the parameter's name (without the colon), its kind and its value.
struct Valor
{
    QString parametro;
    db::FieldType tipo;
    QVariant valor;
};

// The condition lines of the WHERE part ("/* Clausula WHERE */", "WHERE ", one line per row)
// and the values they bind.
struct Condicoes
{
    QStringList linhas;
    std::vector<Valor> valores;
};

// Where in the rows a refused criterion is: its row (from 0) and the value (1 or 2; 0 for the
// column, operator or connector).
struct PosicaoCriterio
{
    int linha = -1;
    int valor = 0;
};

// A date value that is not a date in the form "dd/mm/yyyy".
class DataInvalida : public platform::Error
{
public:
    DataInvalida() : platform::Error(QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA")) {}
    PosicaoCriterio onde;
};

// A row that no statement could be built from: a column the list does not have (names match
// exactly, upper case included, as quoted identifiers do), no operator, a connector that is
// neither "E" nor "OU", a number that is not one.
class CriterioInvalido : public platform::Error
{
public:
    explicit CriterioInvalido(const QString& detalhe) : platform::Error(detalhe) {}
    PosicaoCriterio onde;
};

// The WHERE part for the rows, in order. `campos` gives the kind of each of the list's columns by
// exact name: text columns bind text (with the "%" of the LIKE operators), date columns a date
// read as "dd/mm/yyyy", any other a number. Parameter names avoid `emUso` (the list's own).
// No rows give no lines. Throws DataInvalida or CriterioInvalido.
Condicoes montaCondicoes(const std::vector<Criterio>& criterios, const QHash<QString, db::FieldType>& campos,
                         const QStringList& emUso);

// A list query's text split for a new WHERE part: `corpo` without the last WHERE marker and
// everything after it, `cauda` the last ORDER BY marker and everything after it (a marker on the
// first line does not count).
struct TextoDividido
{
    QStringList corpo;
    QStringList cauda;
};
TextoDividido separaClausulas(const QStringList& sql);

enum class Direcao { Nenhuma, Ascendente, Descendente };

} // namespace forms::filtro

namespace forms {
// When a title click adds the line "/* Clausula WHERE */" before its ORDER BY block: when the text
// has no such marker, or when it had no ORDER BY block yet.
enum class WhereMarker { WhenMissing, WhenNoOrderBy };
} // namespace forms

namespace forms::filtro {

// Orders the text by `campo`: the last ORDER BY marker and everything after it give way to the
// marker and "ORDER BY" the quoted name (with ASC or DESC when a direction is given); the WHERE
// marker goes in first as `where` says.
QStringList ordenaPor(const QStringList& sql, const QString& campo, Direcao direcao,
                      WhereMarker where = WhereMarker::WhenMissing);

// The direction a title click on `campo` sorts in next: descending when the text is ordered
// ascending by it now, ascending otherwise.
Direcao proximaDirecao(const QStringList& sql, const QString& campo);

} // namespace forms::filtro
