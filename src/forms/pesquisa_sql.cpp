#include "forms/pesquisa_sql.h"

#include "platform/core/error.h"

namespace forms::pesquisa {

int ultimaLinhaCom(const QStringList& sql, const QString& marca)
{
    for (int i = int(sql.size()) - 1; i >= 0; --i)
        if (sql[i].contains(marca))
            return i;
    return -1;
}

QString entreAspas(const QString& campo)
{
    QString nome = campo;
    nome.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + nome + QLatin1Char('"');
}

Condicao montaCondicao(const QString& campo, const QString& operador, Caixa caixa, const QString& texto)
{
    QString coluna = entreAspas(campo);
    QString valor = texto.trimmed();
    switch (caixa) {
    case Caixa::Maiusculas:
        coluna = QStringLiteral("Upper(%1)").arg(coluna);
        valor = valor.toUpper();
        break;
    case Caixa::Minusculas:
        coluna = QStringLiteral("Lower(%1)").arg(coluna);
        valor = valor.toLower();
        break;
    case Caixa::Identico:
        break;
    }

    const QString marcador = QLatin1Char(':') + kParametro;
    const auto like = [&](const QString& padrao) {
        return Condicao{QStringLiteral("WHERE %1 LIKE %2").arg(coluna, marcador), padrao};
    };
    if (operador == QLatin1String("Contendo"))
        return like(QLatin1Char('%') + valor + QLatin1Char('%'));
    if (operador == QLatin1String("Iniciado"))
        return like(valor + QLatin1Char('%'));
    if (operador == QLatin1String("Finalizado"))
        return like(QLatin1Char('%') + valor);
    static const QStringList comparacoes{QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
                                         QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    if (comparacoes.contains(operador))
        return Condicao{QStringLiteral("WHERE %1 %2 %3").arg(coluna, operador, marcador), valor};
    throw platform::Error(QStringLiteral("Escolha o operador da pesquisa."));
}

void aplicaCondicao(QStringList& sql, const QString& linhaCondicao)
{
    int where = ultimaLinhaCom(sql, kMarcaWhere);
    const int orderBy = ultimaLinhaCom(sql, kMarcaOrderBy);
    if (where < 0) {
        where = orderBy >= 0 ? orderBy : int(sql.size());
    } else if (orderBy > where) {
        // The marker, the previous search's condition and anything else up to the ordering.
        sql.erase(sql.begin() + where, sql.begin() + orderBy);
    }
    sql.insert(where, linhaCondicao);
    sql.insert(where, kMarcaWhere);
}

void aplicaOrdem(QStringList& sql, const QString& campo)
{
    const int orderBy = ultimaLinhaCom(sql, kMarcaOrderBy);
    if (orderBy >= 0)
        sql.erase(sql.begin() + orderBy, sql.end());
    sql << kMarcaOrderBy << QStringLiteral("ORDER BY ") + entreAspas(campo);
}

QString ordenacaoAlternada(const QString& sql, const QString& campo)
{
    QString texto = sql;
    // A condition or an ordering that runs to the end stops before the text's final line break.
    if (texto.endsWith(QLatin1String("\r\n")))
        texto.chop(2);
    else if (texto.endsWith(QLatin1Char('\n')))
        texto.chop(1);

    const QString minusculo = texto.toLower();
    const int where = minusculo.indexOf(QLatin1String("where"));
    const int orderBy = minusculo.indexOf(QLatin1String("order by"));
    const int fimAntes = where >= 0 ? where : (orderBy >= 0 ? orderBy : int(texto.size()));
    QString condicao;
    if (where >= 0) {
        const int inicio = where + int(QStringLiteral("where ").size());
        const int fim = orderBy > where ? orderBy : int(texto.size());
        condicao = texto.mid(inicio, std::max(fim - inicio, 0));
    }
    const QString ordem =
        orderBy >= 0 ? texto.mid(orderBy + int(QStringLiteral("order by ").size())) : QString();

    // Without the blanks before "where": repeated sorts would pile them up.
    QString novo = texto.left(fimAntes);
    while (!novo.isEmpty() && novo.back().isSpace())
        novo.chop(1);
    if (!condicao.trimmed().isEmpty())
        novo += QStringLiteral(" where ") + condicao.trimmed();
    const QString coluna = entreAspas(campo);
    const QString direcao =
        sql.contains(QStringLiteral(" order by ") + coluna + QStringLiteral(" ASC /* ORDER ASC */"))
            ? QStringLiteral(" DESC /* ORDER DESC */")
            : QStringLiteral(" ASC /* ORDER ASC */");
    if (ordem.trimmed() != coluna)
        novo += QStringLiteral(" order by ") + coluna + direcao;
    return novo;
}

} // namespace forms::pesquisa
