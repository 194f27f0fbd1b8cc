#include "standin/services/manager_edoc/manager_edoc_documentos.h"

#include "platform/kit/documento_auxiliar.h"
#include "platform/kit/erro_kit.h"
#include "platform/report/document.h"
#include "platform/report/output.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>

namespace standin::manager {
namespace {

QString chaveDeId(const QString& valor)
{
    static const QRegularExpression digitos(QStringLiteral("(\\d{44})\\s*$"));
    const QRegularExpressionMatch m = digitos.match(valor);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString semZeros(const QString& numero)
{
    QString texto = numero;
    while (texto.size() > 1 && texto.startsWith(QLatin1Char('0')))
        texto.remove(0, 1);
    return texto;
}

bool ehInicioRps(const QString& linha)
{
    return linha.trimmed().compare(QLatin1String("INCLUIRRPS"), Qt::CaseInsensitive) == 0;
}

QString escaparXml(QString texto)
{
    return texto.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

QString nomeDocumentoAuxiliar(const QString& tipo)
{
    if (tipo == QLatin1String("cte"))
        return QStringLiteral("DACTE");
    if (tipo == QLatin1String("mdfe"))
        return QStringLiteral("DAMDFE");
    if (tipo == QLatin1String("nfce"))
        return QStringLiteral("DANFE NFC-e");
    if (tipo == QLatin1String("nfse"))
        return QStringLiteral("NFS-e");
    return QStringLiteral("DANFE");
}

} // namespace

QList<DocumentoTx2> lerDocumentosTx2(const QString& tx2, bool& ignorarModo, const QString& tipo)
{
    ignorarModo = false;
    QList<DocumentoTx2> documentos;
    QString lote;
    DocumentoTx2* rps = nullptr;
    // The group that opens each document of the kind; lines before the first one are the lot's.
    const QString abertura = tipo == QLatin1String("mdfe")  ? QStringLiteral("INCLUIRENVIMDFE")
                             : tipo == QLatin1String("cte") ? QStringLiteral("INCLUIRCTE")
                                                            : QStringLiteral("INCLUIR");
    bool aberto = false;
    const QStringList linhas = tx2.split(QRegularExpression(QStringLiteral("\\r?\\n")));
    for (const QString& linha : linhas) {
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        const QString nome = (igual < 0 ? linha : linha.left(igual)).trimmed().toUpper();
        const QString valor = igual < 0 ? QString() : linha.mid(igual + 1).trimmed();
        if (nome == QLatin1String("IGNORARMODO")) {
            if (valor.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                ignorarModo = true;
            continue;
        }
        if ((nome == QLatin1String("NUMLOTE") || nome == QLatin1String("IDLOTE")) && lote.isEmpty())
            lote = valor;
        if (ehInicioRps(linha)) {
            documentos.append(DocumentoTx2());
            rps = &documentos.last();
        }
        if (rps) {
            rps->linhas.append(linha);
            if (nome == QLatin1String("IDINTEGRACAO"))
                rps->idIntegracao = valor;
            else if (nome == QLatin1String("NUMERORPS") || nome == QLatin1String("NUMERORT"))
                rps->numero = valor;
            else if (nome == QLatin1String("SERIERPS") || nome == QLatin1String("CODIGOSERIERT"))
                rps->serie = valor;
            continue;
        }
        if (igual < 0 && nome == abertura) {
            documentos.append(DocumentoTx2());
            aberto = true;
        }
        if (nome == QLatin1String("ID_A03") || nome == QLatin1String("ID_3")) {
            // A text without the opening group: each key starts a document.
            if (!aberto || (!documentos.isEmpty() && documentos.last().temCampoChave)) {
                documentos.append(DocumentoTx2());
                aberto = true;
            }
            DocumentoTx2& documento = documentos.last();
            documento.temCampoChave = true;
            documento.campoChave = linha.left(igual).trimmed();
            documento.valorChave = valor;
            const QString chave = chaveDeId(valor);
            if (!chave.isEmpty()) {
                documento.chave = chave;
                documento.serie = semZeros(chave.mid(22, 3));
                documento.numero = semZeros(chave.mid(25, 9));
            }
        }
        if (aberto && !documentos.isEmpty())
            documentos.last().linhas.append(linha);
    }
    for (DocumentoTx2& documento : documentos)
        documento.lote = lote;
    return documentos;
}

QString dataHora(const QDateTime& momento)
{
    return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString motivoPadrao(const QString& tipo, const QString& situacao, const QString& cstat)
{
    const QString documento = tipo == QLatin1String("cte")    ? QStringLiteral("CT-e")
                              : tipo == QLatin1String("mdfe") ? QStringLiteral("MDF-e")
                              : tipo == QLatin1String("nfse") ? QStringLiteral("NFS-e")
                                                              : QStringLiteral("NF-e");
    if (cstat == QLatin1String("100"))
        return QStringLiteral("Autorizado o uso da %1").arg(documento);
    if (cstat == QLatin1String("101") || cstat == QLatin1String("135"))
        return QStringLiteral("Cancelamento de %1 homologado").arg(documento);
    if (cstat == QLatin1String("132"))
        return QStringLiteral("Encerramento de %1 homologado").arg(documento);
    if (cstat == QLatin1String("110") || cstat == QLatin1String("301") || cstat == QLatin1String("302"))
        return QStringLiteral("Uso Denegado");
    if (cstat == QLatin1String("204"))
        return QStringLiteral("Rejeicao: Duplicidade de %1").arg(documento);
    if (cstat == QLatin1String("105"))
        return QStringLiteral("Lote em processamento");
    if (cstat == QLatin1String("999"))
        return QStringLiteral("%1 registrada em contingencia FS-DA").arg(documento);
    if (cstat == QLatin1String("124"))
        return QStringLiteral("EPEC recebido pelo sistema nacional");
    if (situacao == QLatin1String("REJEITADA"))
        return QStringLiteral("Rejeicao: %1 com dados invalidos").arg(documento);
    return situacao;
}

QString xmlAutorizado(const DocumentoManager& d, int ambiente)
{
    QString raiz = QStringLiteral("nfeProc");
    QString doc = QStringLiteral("NFe");
    QString prefixo = QStringLiteral("NFe");
    if (d.tipo == QLatin1String("cte")) {
        raiz = QStringLiteral("cteProc");
        doc = prefixo = QStringLiteral("CTe");
    } else if (d.tipo == QLatin1String("mdfe")) {
        raiz = QStringLiteral("mdfeProc");
        doc = prefixo = QStringLiteral("MDFe");
    } else if (d.tipo == QLatin1String("nfse")) {
        return QStringLiteral("<CompNfse><Nfse><InfNfse><Numero>%1</Numero><CodigoVerificacao>%2</CodigoVerificacao>"
                              "</InfNfse></Nfse></CompNfse>")
            .arg(escaparXml(d.numero), escaparXml(d.protocolo));
    }
    const QString ns = d.tipo == QLatin1String("mdfe") ? QStringLiteral("http://www.portalfiscal.inf.br/mdfe")
                       : d.tipo == QLatin1String("cte") ? QStringLiteral("http://www.portalfiscal.inf.br/cte")
                                                        : QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    return QStringLiteral("<%1 versao=\"4.00\" xmlns=\"%2\"><%3><inf%3 Id=\"%4%5\" versao=\"4.00\"/></%3>"
                          "<prot%3 versao=\"4.00\"><infProt><tpAmb>%6</tpAmb><ch%3>%5</ch%3><dhRecbto>%7</dhRecbto>"
                          "<nProt>%8</nProt><cStat>%9</cStat><xMotivo>%10</xMotivo></infProt></prot%3></%1>")
        .arg(raiz, ns, doc, prefixo, d.chave)
        .arg(ambiente)
        .arg(escaparXml(d.dtAutorizacao), escaparXml(d.protocolo), escaparXml(d.cstat), escaparXml(d.motivo));
}

QString xmlCancelamento(const DocumentoManager& d, const QString& justificativa)
{
    QString raiz = QStringLiteral("procCancNFe");
    if (d.tipo == QLatin1String("cte"))
        raiz = QStringLiteral("procEventoCTe");
    else if (d.tipo == QLatin1String("mdfe"))
        raiz = QStringLiteral("procCancMDFe");
    return QStringLiteral("<%1 versao=\"1.00\"><evento><infEvento><chave>%2</chave><tpEvento>110111</tpEvento>"
                          "<xJust>%3</xJust></infEvento></evento><retEvento><infEvento><cStat>135</cStat>"
                          "<nProt>%4</nProt><dhRegEvento>%5</dhRegEvento></infEvento></retEvento></%1>")
        .arg(raiz, d.chave, escaparXml(justificativa), d.protocoloCancelamento, d.dtCancelamento);
}

namespace {

// The server's own one-page receipt of a document it holds no printable XML of.
void desenharComprovante(report::Document& documento, const DocumentoManager& d)
{
    documento.title = nomeDocumentoAuxiliar(d.tipo) + QLatin1Char(' ') + (d.chave.isEmpty() ? d.numero : d.chave);
    report::Page& pagina = documento.addPage();
    const QRectF area = documento.contentRect();
    report::TextStyle titulo;
    titulo.pointSize = 16;
    titulo.bold = true;
    pagina.addText(QRectF(area.left(), area.top(), area.width(), 12), nomeDocumentoAuxiliar(d.tipo), titulo);
    pagina.addLine(QPointF(area.left(), area.top() + 14), QPointF(area.right(), area.top() + 14));
    report::TextStyle texto;
    texto.pointSize = 10;
    const QStringList linhas{
        QStringLiteral("Chave de acesso: %1").arg(d.chave.isEmpty() ? QStringLiteral("-") : d.chave),
        QStringLiteral("Número: %1   Série: %2").arg(d.numero, d.serie),
        QStringLiteral("Situação: %1").arg(d.situacao),
        QStringLiteral("Protocolo: %1   %2").arg(d.protocolo, d.dtAutorizacao),
        QStringLiteral("Emitido pelo servidor de documentos fiscais de demonstração."),
    };
    double y = area.top() + 18;
    for (const QString& linha : linhas) {
        pagina.addText(QRectF(area.left(), y, area.width(), 7), linha, texto);
        y += 8;
    }
}

// The consumer's coupon the server prints: the DANFE NFC-e of the document it holds, with its QR
// code; none while the server holds no XML of it.
std::optional<report::Document> danfeNFCe(const DocumentoManager& d)
{
    if (d.tipo != QLatin1String("nfce") || d.xml.isEmpty())
        return std::nullopt;
    kit::EstadoLocal estado;
    if (d.situacao == QLatin1String("CANCELADA"))
        estado.marca = QStringLiteral("CANCELADO");
    else if (d.situacao == QLatin1String("DENEGADA"))
        estado.marca = QStringLiteral("DENEGADO");
    estado.nProt = d.protocolo;
    try {
        return kit::documentoAuxiliar(kit::TipoDocumento::NFe, d.xml, estado, QString());
    } catch (const kit::ErroKit&) {
        return std::nullopt; // an XML the kit cannot read is printed as the server's receipt
    }
}

} // namespace

QByteArray pdfDocumento(const DocumentoManager& d)
{
    std::optional<report::Document> danfe = danfeNFCe(d);
    report::Document documento = danfe ? std::move(*danfe) : report::Document(report::a4Layout(QPageLayout::Portrait));
    if (!danfe)
        desenharComprovante(documento, d);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("documento.pdf"));
    report::writePdf(documento, arquivo);
    QFile pdf(arquivo);
    if (!pdf.open(QIODevice::ReadOnly))
        return {};
    return pdf.readAll();
}

} // namespace standin::manager
