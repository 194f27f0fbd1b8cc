#include "edoc_core/excecao_retorno.h"

namespace {

// Position of the delimiter, -1 when it is empty or absent.
int posicao(const QString& texto, const QString& delimitador)
{
    return delimitador.isEmpty() ? -1 : int(texto.indexOf(delimitador));
}

// Drops the text up to and including the marker; the text stays whole without it.
QString aposMarca(const QString& texto, const QString& marca, int extras = 0)
{
    const int p = int(texto.indexOf(marca));
    return p < 0 ? texto : texto.mid(p + marca.size() + extras);
}

// The text before the marker, empty without it.
QString antesDaMarca(const QString& texto, const QString& marca)
{
    const int p = int(texto.indexOf(marca));
    return p < 0 ? QString() : texto.left(p);
}

QString limpo(QString texto)
{
    texto.replace(QLatin1Char('|'), QLatin1Char(' '));
    texto.replace(QLatin1Char(';'), QLatin1Char(' '));
    return texto.trimmed();
}

} // namespace

bool validaExceptionSemRetornarExcecao(const QString& retorno)
{
    return retorno.contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive);
}

void validaException(const QString& retorno, const QString& delimitador)
{
    if (!validaExceptionSemRetornarExcecao(retorno))
        return;
    QString resto = retorno;
    const int inicio = posicao(resto, delimitador);
    if (inicio >= 0)
        resto = resto.mid(inicio + delimitador.size());
    const int meio = posicao(resto, delimitador);
    const QString primeira = meio < 0 ? QString() : resto.left(meio);
    const QString segunda = meio < 0 ? resto : resto.mid(meio + delimitador.size());
    throw ErroManagerEdoc(primeira, segunda);
}

StatusServidor lerStatusServidor(const QString& retorno, int saltoCodigo)
{
    StatusServidor status;
    QString texto = retorno;
    texto.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    texto = aposMarca(texto.trimmed(), QStringLiteral("AMBIENTE="));
    status.ambiente = limpo(antesDaMarca(texto, QStringLiteral("MODOATUAL")));
    texto = aposMarca(texto, QStringLiteral("MODOATUAL="));
    status.modo = limpo(antesDaMarca(texto, QStringLiteral("SCAN=")));
    if (status.modo == QLatin1String("Normal"))
        status.indiceModo = 0;
    else if (status.modo == QLatin1String("FSDA") || status.modo == QLatin1String("FS"))
        status.indiceModo = 1;
    else if (status.modo == QLatin1String("SVCAN") || status.modo == QLatin1String("SVCRS"))
        status.indiceModo = 2;
    else if (status.modo == QLatin1String("EPEC"))
        status.indiceModo = 3;
    texto = aposMarca(texto, QStringLiteral("SCAN="), saltoCodigo);
    status.situacaoScan = limpo(antesDaMarca(texto, QStringLiteral("NORMAL=")));
    texto = aposMarca(texto, QStringLiteral("NORMAL="), saltoCodigo);
    status.situacaoSefaz = limpo(antesDaMarca(texto, QStringLiteral("[Estatística]")));
    return status;
}

QString textoAposDelimitador(const QString& retorno, const QString& delimitador)
{
    const int p = posicao(retorno, delimitador);
    return (p < 0 ? retorno : retorno.mid(p + delimitador.size())).trimmed();
}
