#include "integrations/textos_entrega.h"

#include <algorithm>

namespace integracoes {

QString semCedilhaETil(const QString& texto)
{
    QString saida = texto;
    saida.replace(QChar(0x00C7), QLatin1Char('C')).replace(QChar(0x00C3), QLatin1Char('A')).replace(QChar(0x00D5), QLatin1Char('O'));
    return saida;
}

QString enderecoTrafegus(const QString& rua, const QString& numero)
{
    const QString r = semCedilhaETil(rua).trimmed();
    const QString n = numero.trimmed();
    if (r.size() + 1 + n.size() <= 50)
        return r + QLatin1Char(',') + n;
    return r.left(std::max<qsizetype>(0, 49 - n.size())) + QLatin1Char(',') + n;
}

QString enderecoSmp(const QString& rua, const QString& numero)
{
    const QString r = semCedilhaETil(rua).trimmed();
    const QString n = numero.trimmed();
    if (r.size() + 1 + n.size() <= 50)
        return r + QLatin1Char(',') + n;
    return r.left(std::max<qsizetype>(0, std::min<qsizetype>(r.size(), 49) - n.size())) + QLatin1Char(',') + n;
}

QString cnpjSemPontuacao(const QString& cnpj)
{
    QString saida = cnpj;
    saida.remove(QLatin1Char('.')).remove(QLatin1Char('/')).remove(QLatin1Char('-'));
    return saida.left(14);
}

} // namespace integracoes
