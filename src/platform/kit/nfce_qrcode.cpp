#include "platform/kit/nfce_qrcode.h"

#include "platform/kit/erro_kit.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/trechos_xml.h"

#include <QCryptographicHash>
#include <QSettings>

namespace kit::nfce {

namespace {

// The addresses the states publish for the NFC-e's consultation (the national portal's list).
struct Publicados
{
    const char* uf;
    const char* qrProducao;
    const char* chaveProducao;
    const char* qrHomologacao;
    const char* chaveHomologacao;
};

const Publicados kPublicados[] = {
    {"PR", "http://www.fazenda.pr.gov.br/nfce/qrcode", "http://www.fazenda.pr.gov.br/nfce/consulta",
     "http://www.fazenda.pr.gov.br/nfce/qrcode", "http://www.fazenda.pr.gov.br/nfce/consulta"},
    {"RS", "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx", "http://www.sefaz.rs.gov.br/nfce/consulta",
     "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx", "http://www.sefaz.rs.gov.br/nfce/consulta"},
    {"SP", "https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx",
     "https://www.nfce.fazenda.sp.gov.br/consulta",
     "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx",
     "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"},
};

QString secao(int tpAmb)
{
    return tpAmb == 1 ? QStringLiteral("NFCe-Producao") : QStringLiteral("NFCe-Homologacao");
}

QString elementoSupl(const QString& nome, const QString& valor)
{
    return QLatin1Char('<') + nome + QLatin1Char('>') + valor.toHtmlEscaped() + QStringLiteral("</") + nome +
           QLatin1Char('>');
}

// One note (its NFe element as signed) with its infNFeSupl.
QString notaComQrCode(QString nota, const Csc& csc, const EnderecosNFCe& enderecos)
{
    const QString fimInfo = QStringLiteral("</infNFe>");
    const qsizetype posicao = nota.indexOf(fimInfo);
    DadosNota dados;
    dados.chave = chaveDoId(nota, QStringLiteral("NFe"));
    if (posicao < 0 || dados.chave.isEmpty())
        throw ErroKit(QStringLiteral("XML inválido: grupo infNFe ausente"));
    // Only what the note's infNFe and signature say: the supplementary group is not read.
    const QStringView info = QStringView(nota).left(posicao);
    dados.tpAmb = textoDoElemento(info, QStringLiteral("tpAmb")).toInt();
    dados.tpEmis = textoDoElemento(info, QStringLiteral("tpEmis")).toInt();
    dados.dhEmi = textoDoElemento(info, QStringLiteral("dhEmi"));
    dados.vNF = textoDoElemento(info, QStringLiteral("vNF"));
    dados.digestValue = textoDoElemento(QStringView(nota).mid(posicao), QStringLiteral("DigestValue"));
    const QString uf = siglaUF(dados.chave.left(2).toInt());
    if (csc.id.trimmed().isEmpty() || csc.codigo.isEmpty())
        throw ErroKit(QStringLiteral("CSC da NFC-e não configurado para o emitente %1: informe o identificador e o "
                                     "código de segurança do contribuinte (CSC) que a SEFAZ forneceu.")
                          .arg(dados.chave.mid(6, 14)));
    const std::optional<EnderecosConsulta> consulta = enderecos.enderecos(uf, dados.tpAmb);
    if (!consulta)
        throw ErroKit(QStringLiteral("Endereço da consulta da NFC-e da UF %1 não configurado: informe QrCode_%1 e "
                                     "UrlChave_%1 na seção [%2] do arquivo de configuração do kit.")
                          .arg(uf, secao(dados.tpAmb)));
    const qsizetype anterior = nota.indexOf(QStringLiteral("<infNFeSupl"));
    if (anterior >= 0) {
        const QString fim = QStringLiteral("</infNFeSupl>");
        nota.remove(anterior, nota.indexOf(fim, anterior) + fim.size() - anterior);
    }
    nota.insert(posicao + fimInfo.size(),
                QStringLiteral("<infNFeSupl>") + elementoSupl(QStringLiteral("qrCode"), textoQrCode(consulta->qrCode, dados, csc)) +
                    elementoSupl(QStringLiteral("urlChave"), consulta->urlChave) + QStringLiteral("</infNFeSupl>"));
    return nota;
}

} // namespace

std::optional<EnderecosConsulta> enderecosPublicados(const QString& uf, int tpAmb)
{
    for (const Publicados& p : kPublicados)
        if (uf.compare(QLatin1String(p.uf), Qt::CaseInsensitive) == 0)
            return tpAmb == 1 ? EnderecosConsulta{QLatin1String(p.qrProducao), QLatin1String(p.chaveProducao)}
                              : EnderecosConsulta{QLatin1String(p.qrHomologacao), QLatin1String(p.chaveHomologacao)};
    return std::nullopt;
}

void EnderecosNFCe::ler(QSettings& configuracao)
{
    m_configurados.clear();
    for (const int tpAmb : {1, 2}) {
        configuracao.beginGroup(secao(tpAmb));
        for (const QString& chave : configuracao.childKeys()) {
            if (!chave.startsWith(QLatin1String("QrCode_"), Qt::CaseInsensitive))
                continue;
            const QString uf = chave.mid(7).toUpper();
            const QString qrCode = configuracao.value(chave).toString().trimmed();
            const QString urlChave = configuracao.value(QStringLiteral("UrlChave_") + uf).toString().trimmed();
            if (!qrCode.isEmpty() && !urlChave.isEmpty())
                m_configurados.insert(uf + QLatin1Char('|') + QString::number(tpAmb), {qrCode, urlChave});
        }
        configuracao.endGroup();
    }
}

std::optional<EnderecosConsulta> EnderecosNFCe::enderecos(const QString& uf, int tpAmb) const
{
    const auto configurado = m_configurados.constFind(uf.toUpper() + QLatin1Char('|') + QString::number(tpAmb));
    if (configurado != m_configurados.constEnd())
        return *configurado;
    return enderecosPublicados(uf, tpAmb);
}

QString hashQrCode(const QString& parametros, const QString& csc)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((parametros + csc).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
}

QString textoQrCode(const QString& urlQrCode, const DadosNota& nota, const Csc& csc)
{
    const QString id = QString::number(csc.id.trimmed().toLongLong());
    QString parametros = nota.chave + QLatin1Char('|') + QString::number(kVersaoQrCode) + QLatin1Char('|') +
                         QString::number(nota.tpAmb) + QLatin1Char('|');
    if (nota.tpEmis == 9)
        parametros += nota.dhEmi.mid(8, 2) + QLatin1Char('|') + nota.vNF + QLatin1Char('|') +
                      QString::fromLatin1(nota.digestValue.toLatin1().toHex().toUpper()) + QLatin1Char('|');
    parametros += id;
    return urlQrCode + QStringLiteral("?p=") + parametros + QLatin1Char('|') + hashQrCode(parametros, csc.codigo);
}

QString incluirQrCode(const QString& loteAssinado, const Csc& csc, const EnderecosNFCe& enderecos)
{
    QString texto = loteAssinado;
    const QString abertura = QStringLiteral("<NFe");
    const QString fim = QStringLiteral("</NFe>");
    for (qsizetype inicio = texto.indexOf(abertura); inicio >= 0; inicio = texto.indexOf(abertura, inicio)) {
        const QChar depois = inicio + abertura.size() < texto.size() ? texto.at(inicio + abertura.size()) : QChar();
        const qsizetype termino = texto.indexOf(fim, inicio);
        if ((depois != QLatin1Char(' ') && depois != QLatin1Char('>')) || termino < 0) {
            inicio += abertura.size();
            continue;
        }
        const QString nota = texto.mid(inicio, termino + fim.size() - inicio);
        QString nova = nota;
        if (textoDoElemento(nota, QStringLiteral("mod")) == QLatin1String("65"))
            nova = notaComQrCode(nota, csc, enderecos);
        texto.replace(inicio, nota.size(), nova);
        inicio += nova.size();
    }
    return texto;
}

} // namespace kit::nfce
