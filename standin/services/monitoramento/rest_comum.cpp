#include "standin/services/monitoramento/rest_comum.h"

#include <QUrl>

namespace standin::rest {

RespostaHttp json(const QString& corpo, int status)
{
    return RespostaHttp::binario(corpo.toUtf8(), "application/json; charset=utf-8", status);
}

RespostaHttp json(const net::OrderedJson& corpo, int status)
{
    return json(corpo.toJson(), status);
}

RespostaHttp erro(const QString& mensagem, int status)
{
    net::OrderedJson corpo = net::OrderedJson::object();
    corpo.add(QStringLiteral("error"), net::OrderedJson::array()).append(net::OrderedJson::string(mensagem));
    return json(corpo, status);
}

QStringList segmentos(const RequisicaoGravada& r, const QString& prefixo)
{
    QByteArray alvo = r.alvo;
    const qsizetype interrogacao = alvo.indexOf('?');
    if (interrogacao >= 0)
        alvo.truncate(interrogacao);
    const QStringList crus = QString::fromLatin1(alvo).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList base = prefixo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (crus.size() < base.size())
        return {};
    QStringList saida;
    for (qsizetype i = 0; i < crus.size(); ++i) {
        const QString parte = QUrl::fromPercentEncoding(crus.at(i).toLatin1());
        if (i < base.size()) {
            if (parte.compare(base.at(i), Qt::CaseInsensitive) != 0)
                return {};
            continue;
        }
        saida << parte;
    }
    return saida;
}

std::optional<net::OrderedJson> corpoJson(const RequisicaoGravada& r)
{
    if (!r.cabecalho("Content-Type").toLower().startsWith("application/json"))
        return std::nullopt;
    return net::OrderedJson::parse(QString::fromUtf8(r.corpo));
}

} // namespace standin::rest
