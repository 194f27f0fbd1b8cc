#include "standin/services/sefaz/autoridade_nfce.h"

#include "platform/kit/nfce_qrcode.h"

#include <QCryptographicHash>
#include <QDomDocument>

namespace standin::sefaz::interno {

namespace {

Recusa recusaQrCode(const char* cStat, const QString& xMotivo)
{
    return {QLatin1String(cStat), xMotivo};
}

Recusa parametroInexistente(const char* parametro)
{
    return recusaQrCode("396", QStringLiteral("Rejeicao: Parametro do QR-Code inexistente (%1)").arg(QLatin1String(parametro)));
}

Recusa parametroDivergente(const char* parametro)
{
    return recusaQrCode("397",
                  QStringLiteral("Rejeicao: Parametro do QR-Code divergente da Nota Fiscal (%1)").arg(QLatin1String(parametro)));
}

QString textoDe(const QDomElement& pai, const QString& caminho)
{
    QDomElement e = pai;
    for (const QString& nome : caminho.split(QLatin1Char('/')))
        e = e.firstChildElement(nome);
    return e.text();
}

} // namespace

std::optional<Recusa> verificarQrCodeNFCe(const Contexto& contexto, const Identidade& id)
{
    const DocumentoSim& d = id.documento;
    if (d.modelo != 65)
        return std::nullopt;
    QDomDocument documento;
    documento.setContent(d.xml);
    const QDomElement nfe = documento.documentElement();
    const QDomElement info = nfe.firstChildElement(QStringLiteral("infNFe"));
    const QDomElement supl = nfe.firstChildElement(QStringLiteral("infNFeSupl"));
    const QString qrCode = textoDe(supl, QStringLiteral("qrCode")).trimmed();
    if (qrCode.isEmpty())
        return recusaQrCode("394", QStringLiteral("Rejeicao: Nota Fiscal sem a informacao do QR-Code"));

    // The state's own addresses, as it publishes them.
    const std::optional<kit::nfce::EnderecosConsulta> enderecos = kit::nfce::enderecosPublicados(siglaUF(d.cUF), d.tpAmb);
    const qsizetype interrogacao = qrCode.indexOf(QStringLiteral("?p="));
    if (!enderecos || interrogacao < 0 || qrCode.left(interrogacao) != enderecos->qrCode)
        return recusaQrCode("395", QStringLiteral("Rejeicao: Endereco do site da UF da Consulta via QR-Code diverge do previsto"));

    const QStringList p = qrCode.mid(interrogacao + 3).split(QLatin1Char('|'));
    const bool offline = d.tpEmis == 9;
    // key|version|environment|id|hash; offline key|version|environment|day|vNF|digVal|id|hash.
    static const char* const nomesOnline[] = {"chAcesso", "nVersao", "tpAmb", "cIdToken", "cHashQRCode"};
    static const char* const nomesOffline[] = {"chAcesso", "nVersao", "tpAmb", "dhEmi", "vNF", "digVal", "cIdToken",
                                               "cHashQRCode"};
    const qsizetype quantos = offline ? 8 : 5;
    // The version says which parameters follow: it is read before them.
    for (qsizetype i = 0; i < 2; ++i)
        if (p.value(i).isEmpty())
            return parametroInexistente(nomesOnline[i]);
    if (p.at(1) != QString::number(kit::nfce::kVersaoQrCode))
        return recusaQrCode("398", QStringLiteral("Rejeicao: Parametro nVersao do QR-Code difere do previsto"));
    for (qsizetype i = 2; i < quantos; ++i)
        if (p.value(i).isEmpty())
            return parametroInexistente(offline ? nomesOffline[i] : nomesOnline[i]);
    if (p.at(0) != d.chave)
        return parametroDivergente("chAcesso");
    if (p.at(2) != QString::number(d.tpAmb))
        return parametroDivergente("tpAmb");
    if (offline) {
        if (p.at(3) != d.dhEmi.mid(8, 2))
            return parametroDivergente("dhEmi");
        if (p.at(4) != textoDe(info, QStringLiteral("total/ICMSTot/vNF")))
            return parametroDivergente("vNF");
        const QString digest = textoDe(nfe, QStringLiteral("Signature/SignedInfo/Reference/DigestValue"));
        if (p.at(5).compare(QString::fromLatin1(digest.toLatin1().toHex()), Qt::CaseInsensitive) != 0)
            return parametroDivergente("digVal");
    }
    const QString idCsc = p.at(quantos - 2);
    const std::optional<QString> csc = contexto.configuracao.cscs->codigo(d.cnpj, d.tpAmb, idCsc);
    if (!csc)
        return recusaQrCode("462", QStringLiteral("Rejeicao: Codigo Identificador do CSC no QR-Code nao cadastrado na SEFAZ"));
    const QString parametros = p.mid(0, quantos - 1).join(QLatin1Char('|'));
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash((parametros + *csc).toUtf8(), QCryptographicHash::Sha1).toHex());
    if (p.at(quantos - 1).compare(hash, Qt::CaseInsensitive) != 0)
        return recusaQrCode("464", QStringLiteral("Rejeicao: Codigo de Hash no QR-Code difere do calculado"));
    if (textoDe(supl, QStringLiteral("urlChave")).trimmed() != enderecos->urlChave)
        return recusaQrCode("878", QStringLiteral("Rejeicao: Endereco do site da UF da Consulta por chave de acesso diverge "
                                            "do previsto"));
    return std::nullopt;
}

} // namespace standin::sefaz::interno
