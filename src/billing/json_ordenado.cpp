#include "billing/json_ordenado.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace billing {
namespace {

QString textoString(const QString& s)
{
    QString saida;
    saida.reserve(s.size() + 2);
    saida.append(u'"');
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'"':
            saida.append(QLatin1String("\\\""));
            break;
        case u'\\':
            saida.append(QLatin1String("\\\\"));
            break;
        case u'\n':
            saida.append(QLatin1String("\\n"));
            break;
        case u'\r':
            saida.append(QLatin1String("\\r"));
            break;
        case u'\t':
            saida.append(QLatin1String("\\t"));
            break;
        default:
            if (c.unicode() < 0x20)
                saida.append(QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')));
            else
                saida.append(c);
        }
    }
    saida.append(u'"');
    return saida;
}

QString textoNumero(double d)
{
    if (!std::isfinite(d))
        return QStringLiteral("null");
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 17);
}

} // namespace

void ObjetoJson::inserir(const QString& chave, const QJsonValue& valor)
{
    for (auto& item : m_itens) {
        if (item.first == chave) {
            item.second = valor;
            return;
        }
    }
    m_itens.append({chave, valor});
}

bool ObjetoJson::contem(const QString& chave) const
{
    for (const auto& item : m_itens)
        if (item.first == chave)
            return true;
    return false;
}

QJsonValue ObjetoJson::valor(const QString& chave) const
{
    for (const auto& item : m_itens)
        if (item.first == chave)
            return item.second;
    return QJsonValue(QJsonValue::Undefined);
}

QString ObjetoJson::texto() const
{
    QString saida = QStringLiteral("{");
    for (qsizetype i = 0; i < m_itens.size(); ++i) {
        if (i > 0)
            saida.append(u',');
        saida.append(textoString(m_itens.at(i).first)).append(u':').append(textoJson(m_itens.at(i).second));
    }
    return saida.append(u'}');
}

QString textoJson(const QJsonValue& valor)
{
    switch (valor.type()) {
    case QJsonValue::Bool:
        return valor.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return textoNumero(valor.toDouble());
    case QJsonValue::String:
        return textoString(valor.toString());
    case QJsonValue::Array: {
        QStringList partes;
        for (const QJsonValue& v : valor.toArray())
            partes << textoJson(v);
        return u'[' + partes.join(u',') + u']';
    }
    case QJsonValue::Object: {
        const QJsonObject objeto = valor.toObject();
        QStringList partes;
        for (auto it = objeto.constBegin(); it != objeto.constEnd(); ++it)
            partes << textoString(it.key()) + u':' + textoJson(it.value());
        return u'{' + partes.join(u',') + u'}';
    }
    default:
        return QStringLiteral("null");
    }
}

QString textoJson(const QList<ObjetoJson>& objetos)
{
    QStringList partes;
    for (const ObjetoJson& o : objetos)
        partes << o.texto();
    return u'[' + partes.join(u',') + u']';
}

} // namespace billing
