#include "platform/kit/cte_xml.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/certificado.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/layout_xml.h"

#include <QDomDocument>

namespace kit::cte {

QString textoQrCode(const QString& chave, int tpAmb, const QByteArray& assinaturaContingencia)
{
    QString texto = kUrlConsulta + QStringLiteral("?chCTe=") + chave + QStringLiteral("&tpAmb=") + QString::number(tpAmb);
    if (!assinaturaContingencia.isEmpty())
        texto += QStringLiteral("&sign=") + QString::fromLatin1(assinaturaContingencia.toBase64());
    return texto;
}

QString incluirQrCode(const QString& cteAssinado, const QString& caminhoPfx, const QString& senha)
{
    QDomDocument documento;
    QString texto = semDeclaracao(cteAssinado);
    const QDomElement info = documento.setContent(texto) && documento.doctype().name().isEmpty()
                                 ? documento.documentElement().firstChildElement(QStringLiteral("infCte"))
                                 : QDomElement();
    if (info.isNull())
        throw ErroKit(QStringLiteral("XML inválido: grupo infCte ausente"));
    const QString chave = info.attribute(QStringLiteral("Id")).mid(3);
    const QDomElement ide = info.firstChildElement(QStringLiteral("ide"));
    const int tpAmb = ide.firstChildElement(QStringLiteral("tpAmb")).text().toInt();
    const QString tpEmis = ide.firstChildElement(QStringLiteral("tpEmis")).text();
    const bool offline = tpEmis == QLatin1String("4") || tpEmis == QLatin1String("5");
    const QByteArray assinatura = offline ? assinarRsaSha1(chave.toLatin1(), caminhoPfx, senha) : QByteArray();
    // Inserted into the text itself: the signed part stays byte for byte as it was signed.
    const qsizetype anterior = texto.indexOf(QStringLiteral("<infCTeSupl"));
    if (anterior >= 0) {
        const QString fim = QStringLiteral("</infCTeSupl>");
        texto.remove(anterior, texto.indexOf(fim, anterior) + fim.size() - anterior);
    }
    const QString fimInfo = QStringLiteral("</infCte>");
    const qsizetype posicao = texto.indexOf(fimInfo);
    texto.insert(posicao + fimInfo.size(), QStringLiteral("<infCTeSupl><qrCodCTe>") +
                                               textoQrCode(chave, tpAmb, assinatura).toHtmlEscaped() +
                                               QStringLiteral("</qrCodCTe></infCTeSupl>"));
    return texto;
}

QList<FalhaEsquema> validarCTe(const QString& xml, bool assinado)
{
    QList<FalhaEsquema> falhas;
    for (const FalhaEsquema& falha : validarEsquema(xml, esquema::kCTe))
        if (assinado || falha.elemento != QLatin1String("CTe") ||
            !(falha.motivo.contains(QLatin1String("Signature")) || falha.motivo.contains(QLatin1String("infCTeSupl"))))
            falhas.append(falha);
    if (!falhas.isEmpty())
        return falhas;
    return validarParte(xml, QStringLiteral("rodo"), esquema::kCTeModalRodoviario);
}

} // namespace kit::cte
