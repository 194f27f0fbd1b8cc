#include "platform/kit/trechos_xml.h"

namespace kit {

namespace {

QString abertura(const QString& nome)
{
    return QLatin1Char('<') + nome;
}

QString fechamento(const QString& nome)
{
    return QStringLiteral("</") + nome + QLatin1Char('>');
}

} // namespace

QString textoDoElemento(QStringView xml, const QString& nome)
{
    const QString inicio = abertura(nome) + QLatin1Char('>');
    const QString fim = fechamento(nome);
    for (qsizetype de = xml.indexOf(inicio); de >= 0; de = xml.indexOf(inicio, de + 1)) {
        const qsizetype texto = de + inicio.size();
        const qsizetype marcacao = xml.indexOf(QLatin1Char('<'), texto);
        if (marcacao >= 0 && xml.mid(marcacao).startsWith(fim))
            return xml.mid(texto, marcacao - texto).toString();
    }
    return {};
}

QStringList trechosDoElemento(QStringView xml, const QString& nome)
{
    QStringList trechos;
    const QString inicio = abertura(nome);
    const QString fim = fechamento(nome);
    qsizetype de = xml.indexOf(inicio);
    while (de >= 0) {
        const qsizetype depois = de + inicio.size();
        const QChar seguinte = depois < xml.size() ? xml.at(depois) : QChar();
        if (seguinte != QLatin1Char('>') && !seguinte.isSpace()) {
            de = xml.indexOf(inicio, de + 1);
            continue;
        }
        const qsizetype ate = xml.indexOf(fim, depois);
        if (ate < 0)
            break;
        trechos.append(xml.mid(de, ate + fim.size() - de).toString());
        de = xml.indexOf(inicio, ate + fim.size());
    }
    return trechos;
}

QString chaveDoId(QStringView xml, const QString& prefixo)
{
    const QString inicio = QStringLiteral("Id=\"") + prefixo;
    for (qsizetype de = xml.indexOf(inicio); de >= 0; de = xml.indexOf(inicio, de + 1)) {
        const QStringView resto = xml.mid(de + inicio.size());
        if (resto.size() < 45 || resto.at(44) != QLatin1Char('"'))
            continue;
        const QStringView chave = resto.left(44);
        if (std::all_of(chave.begin(), chave.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
            return chave.toString();
    }
    return {};
}

} // namespace kit
