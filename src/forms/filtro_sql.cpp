/*
 * Builds and rewrites the WHERE and ORDER BY parts of a query held as a list of lines, finding
 * them by their marker comments. montaCondicoes runs the rows through one Montador, which writes
 * each condition line and collects the values behind its parameters in the same order.
 * separaClausulas gives the head and tail to put such lines between. ordenaPor replaces the order
 * block, and proximaDirecao reads back the line ordenaPor wrote, so the two must spell it alike.
 */
#include "forms/filtro_sql.h"

#include "forms/pesquisa_sql.h"
#include "platform/core/format_settings.h"

#include <QDateTime>

namespace forms::filtro {

namespace {

// linha compares these names literally again: an operator added to the table without a branch
// there binds valor1 unchanged, as a single value.
struct Operador
{
    const char* nome;
    const char* sql;
};

// The SQL operator of each operator the dialog offers, in list order.
const Operador kOperadores[] = {
    {"CONTENDO", "LIKE"},   {"DENTRO", "IN"}, {"DIFERENTE", "<>"},   {"ENTRE", "BETWEEN"},
    {"FINALIZADO", "LIKE"}, {"IGUAL", "="},   {"INICIADO", "LIKE"},  {"MAIOR", ">"},
    {"MAIOR IGUAL", ">="},  {"MENOR", "<"},   {"MENOR IGUAL", "<="}, {"NULO", "IS NULL"},
};

// The match is exact, case included; an unknown or empty name gives nullptr, which linha turns
// into CriterioInvalido.
const Operador* operadorDe(const QString& nome)
{
    for (const Operador& op : kOperadores)
        if (nome == QLatin1String(op.nome))
            return &op;
    return nullptr;
}

QString semAspasSimples(const QString& item)
{
    // Without the size check a lone quote would pass both tests and be cut to nothing.
    if (item.size() >= 2 && item.startsWith(QLatin1Char('\'')) && item.endsWith(QLatin1Char('\'')))
        return item.mid(1, item.size() - 2);
    return item;
}

// Turns rows into condition lines. One instance serves a whole call, because valores and the
// parameter counter run on from row to row. It holds references to campos and emUso, which must
// outlive it.
class Montador
{
public:
    Montador(const QHash<QString, db::FieldType>& campos, const QStringList& emUso)
        : m_campos(campos), m_emUso(emUso)
    {}

    QString linha(const Criterio& criterio, bool primeira)
    {
        m_valor = 0;
        const QString campo = criterio.campo.trimmed();
        const auto tipo = m_campos.constFind(campo);
        if (campo.isEmpty() || tipo == m_campos.constEnd())
            throw CriterioInvalido(QStringLiteral("A coluna \"%1\" não existe na lista.").arg(campo));
        const QString nomeOperador = criterio.operador.trimmed();
        const Operador* op = operadorDe(nomeOperador);
        if (!op)
            throw CriterioInvalido(QStringLiteral("Operador \"%1\" desconhecido.").arg(nomeOperador));
        m_tipo = *tipo;

        QString texto = primeira ? QString() : conector(criterio.conector.trimmed());
        // For a text column NOME with INICIADO and "ANA" on the first row, the line is two spaces,
        // the quoted name, LIKE and :FILTRO_1, while "ANA%" goes to valores.
        texto += QStringLiteral("  ") + pesquisa::entreAspas(campo) + QLatin1Char(' ') +
                 QLatin1String(op->sql) + QLatin1Char(' ');
        const QString valor1 = criterio.valor1.trimmed();
        m_valor = 1;
        if (nomeOperador == QLatin1String("INICIADO")) {
            texto += valor(valor1 + QLatin1Char('%'));
        } else if (nomeOperador == QLatin1String("FINALIZADO")) {
            texto += valor(QLatin1Char('%') + valor1);
        } else if (nomeOperador == QLatin1String("CONTENDO")) {
            texto += valor(QLatin1Char('%') + valor1 + QLatin1Char('%'));
        } else if (nomeOperador == QLatin1String("ENTRE")) {
            texto += valor(valor1) + QStringLiteral(" AND ");
            m_valor = 2;
            texto += valor(criterio.valor2.trimmed());
        } else if (nomeOperador == QLatin1String("DENTRO")) {
            // With no names taken yet, "'A', 'B'" on a text column gives "(:FILTRO_1, :FILTRO_2)"
            // and binds A and B without their quotes.
            QStringList marcadores;
            for (const QString& item : valor1.split(QLatin1Char(',')))
                marcadores << valor(semAspasSimples(item.trimmed()));
            texto += QLatin1Char('(') + marcadores.join(QStringLiteral(", ")) + QLatin1Char(')');
        } else if (nomeOperador != QLatin1String("NULO")) {
            // NULO skips this branch and binds nothing; its line ends after IS NULL.
            texto += valor(valor1);
        }
        return texto;
    }

    std::vector<Valor> valores;

private:
    static QString conector(const QString& conector)
    {
        if (conector == QLatin1String("E"))
            return QStringLiteral("AND");
        if (conector == QLatin1String("OU"))
            return QStringLiteral("OR");
        throw CriterioInvalido(QStringLiteral("Conector \"%1\" desconhecido.").arg(conector));
    }

    // Binds one value by the column's kind and gives its marker.
    QString valor(const QString& texto)
    {
        const auto& formato = platform::FormatSettings::instance();
        Valor v{novoParametro(), db::FieldType::String, texto};
        if (m_tipo == db::FieldType::String || m_tipo == db::FieldType::Memo) {
            // as typed
        } else if (db::isDateKind(m_tipo)) {
            QDateTime data;
            if (!formato.parseDate(texto, data)) {
                DataInvalida erro;
                // Tells the caller which of the row's two values failed; montaCondicoes adds the
                // row.
                erro.onde.valor = m_valor;
                throw erro;
            }
            v.tipo = db::FieldType::DateTime;
            v.valor = data;
        } else {
            double numero = 0;
            if (!formato.parseGroupedFloat(texto, numero)) {
                CriterioInvalido erro(QStringLiteral("\"%1\" não é um número.").arg(texto));
                erro.onde.valor = m_valor;
                throw erro;
            }
            v.tipo = db::FieldType::Float;
            v.valor = numero;
        }
        valores.push_back(v);
        return QLatin1Char(':') + v.parametro;
    }

    // The counter never goes back, so names do not repeat between rows. With "filtro_1" in emUso
    // the first name given is FILTRO_2.
    QString novoParametro()
    {
        QString nome;
        do {
            nome = QStringLiteral("FILTRO_%1").arg(++m_ultimo);
        } while (m_emUso.contains(nome, Qt::CaseInsensitive));
        return nome;
    }

    const QHash<QString, db::FieldType>& m_campos;
    const QStringList& m_emUso;
    db::FieldType m_tipo = db::FieldType::String;
    int m_valor = 0; // the value being bound: 1 or 2
    int m_ultimo = 0;
};

} // namespace

QStringList operadores()
{
    QStringList lista;
    for (const Operador& op : kOperadores)
        lista << QLatin1String(op.nome);
    return lista;
}

Condicoes montaCondicoes(const std::vector<Criterio>& criterios, const QHash<QString, db::FieldType>& campos,
                         const QStringList& emUso)
{
    Condicoes condicoes;
    Montador montador(campos, emUso);
    for (size_t i = 0; i < criterios.size(); ++i) {
        if (i == 0)
            condicoes.linhas << kMarcaWhere << QStringLiteral("WHERE ");
        try {
            condicoes.linhas << montador.linha(criterios[i], i == 0);
        } catch (DataInvalida& e) {
            // Only this loop knows the row number. The bare throw passes on the same exception
            // object, so its type and onde.valor survive.
            e.onde.linha = int(i);
            throw;
        } catch (CriterioInvalido& e) {
            e.onde.linha = int(i);
            throw;
        }
    }
    condicoes.valores = std::move(montador.valores);
    return condicoes;
}

TextoDividido separaClausulas(const QStringList& sql)
{
    TextoDividido texto{sql, {}};
    const int where = pesquisa::ultimaLinhaCom(sql, kMarcaWhere);
    const int orderBy = pesquisa::ultimaLinhaCom(sql, kMarcaOrderBy);
    if (orderBy > 0) {
        texto.cauda = sql.mid(orderBy);
        texto.corpo = sql.mid(0, orderBy);
    }
    if (where > 0 && where < texto.corpo.size())
        texto.corpo = texto.corpo.mid(0, where);
    return texto;
}

QStringList ordenaPor(const QStringList& sql, const QString& campo, Direcao direcao, WhereMarker where)
{
    const bool temWhere = pesquisa::ultimaLinhaCom(sql, kMarcaWhere) >= 0;
    QStringList texto = sql;
    // A marker on the first line is the statement itself, never a block of its own.
    const int orderBy = pesquisa::ultimaLinhaCom(sql, kMarcaOrderBy);
    if (orderBy > 0)
        texto = texto.mid(0, orderBy);
    // Only the marker is added, with no condition under it. Two lines without markers become five:
    // the two, the WHERE marker, the ORDER BY marker and the ORDER BY line. A second call on that
    // result cuts at index 3 and, with either WhereMarker value, adds no second WHERE marker.
    if (where == WhereMarker::WhenMissing ? !temWhere : orderBy <= 0)
        texto << kMarcaWhere;
    QString ordem = QStringLiteral("ORDER BY ") + pesquisa::entreAspas(campo);
    if (direcao == Direcao::Ascendente)
        ordem += QStringLiteral(" ASC");
    else if (direcao == Direcao::Descendente)
        ordem += QStringLiteral(" DESC");
    texto << kMarcaOrderBy << ordem;
    return texto;
}

Direcao proximaDirecao(const QStringList& sql, const QString& campo)
{
    const int orderBy = pesquisa::ultimaLinhaCom(sql, kMarcaOrderBy);
    const QString ascendente =
        QStringLiteral("ORDER BY ") + pesquisa::entreAspas(campo) + QStringLiteral(" ASC");
    // Only the line right after the marker counts, and the bounds check covers a marker on the
    // last line. An order written without ASC does not match and gives Ascendente.
    if (orderBy >= 0 && orderBy + 1 < sql.size() && sql[orderBy + 1].trimmed() == ascendente)
        return Direcao::Descendente;
    return Direcao::Ascendente;
}

} // namespace forms::filtro
