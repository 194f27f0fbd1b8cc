#include "platform/kit/contingencia_kit.h"

#include "platform/kit/identificacao.h"
#include "platform/kit/layout_xml.h"
#include "platform/kit/trechos_xml.h"

#include <QDomDocument>
#include <QRegularExpression>

namespace kit {

namespace {

const QString kVerAplicKit = QStringLiteral("KIT");

QString elementoLocal(const QString& nome, const QString& valor)
{
    return QLatin1Char('<') + nome + QLatin1Char('>') + valor.toHtmlEscaped() + QStringLiteral("</") + nome +
           QLatin1Char('>');
}

QString doisDigitosLocal(int valor)
{
    return QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0'));
}

// A child element by path ("enderDest/UF"); null when any step is missing.
QDomElement elementoNoCaminho(QDomElement elemento, const QString& passos)
{
    for (const QString& passo : passos.split(QLatin1Char('/')))
        elemento = elemento.firstChildElement(passo);
    return elemento;
}

QString textoNoCaminho(const QDomElement& elemento, const QString& passos)
{
    return elementoNoCaminho(elemento, passos).text().trimmed();
}

// The document's info group (infNFe, infCte), from the signed document as it was handed over, with
// the key its Id names; null, and the reason in `dados`, when it cannot be read.
QDomElement grupoInfoAssinado(const QString& assinado, const QString& nome, const QString& documentoLido,
                              QDomDocument& documento, DadosEpec& dados)
{
    QDomElement info;
    if (documento.setContent(assinado) && documento.doctype().name().isEmpty())
        info = documento.documentElement().firstChildElement(nome);
    if (info.isNull())
        dados.erro = QStringLiteral("%1 assinado não pôde ser lido").arg(documentoLido);
    else
        dados.chave = info.attribute(QStringLiteral("Id")).mid(3);
    return info;
}

bool soDigitosEntre(const QString& texto, int minimo, int maximo)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    return texto.size() >= minimo && texto.size() <= maximo && digitos.match(texto).hasMatch();
}

// The emitter's or a party's document: CNPJ, else CPF, as the element that carries it.
QString documentoDaParte(const QDomElement& parte)
{
    const QString cnpj = textoNoCaminho(parte, QStringLiteral("CNPJ"));
    if (!cnpj.isEmpty())
        return elementoLocal(QStringLiteral("CNPJ"), cnpj);
    const QString cpf = textoNoCaminho(parte, QStringLiteral("CPF"));
    return cpf.isEmpty() ? QString() : elementoLocal(QStringLiteral("CPF"), cpf);
}

QString cnpjOuCpfDaParte(const QDomElement& parte)
{
    const QString cnpj = textoNoCaminho(parte, QStringLiteral("CNPJ"));
    return cnpj.isEmpty() ? textoNoCaminho(parte, QStringLiteral("CPF")) : cnpj;
}

QString infEventoEpec(const DadosEpec& dados, const QString& cOrgao, int tpAmb, const QString& dhEvento,
                  const QString& tpEvento, bool cte)
{
    const QString sequencia = cte ? QStringLiteral("001") : QStringLiteral("01");
    const QString id = QStringLiteral("ID") + tpEvento + dados.chave + sequencia;
    return QStringLiteral("<infEvento Id=\"%1\">").arg(id) + elementoLocal(QStringLiteral("cOrgao"), cOrgao) +
           elementoLocal(QStringLiteral("tpAmb"), QString::number(tpAmb)) +
           elementoLocal(dados.cnpj.size() == 11 ? QStringLiteral("CPF") : QStringLiteral("CNPJ"), dados.cnpj) +
           elementoLocal(cte ? QStringLiteral("chCTe") : QStringLiteral("chNFe"), dados.chave) +
           elementoLocal(QStringLiteral("dhEvento"), dhEvento) + elementoLocal(QStringLiteral("tpEvento"), tpEvento) +
           elementoLocal(QStringLiteral("nSeqEvento"), QStringLiteral("1")) +
           (cte ? QStringLiteral("<detEvento versaoEvento=\"4.00\">%1</detEvento>").arg(dados.detalhe)
                : elementoLocal(QStringLiteral("verEvento"), QStringLiteral("1.00")) +
                      QStringLiteral("<detEvento versao=\"1.00\">%1</detEvento>").arg(dados.detalhe)) +
           QStringLiteral("</infEvento>");
}

} // namespace

DadosEpec dadosEpecNFe(const QString& notaAssinada)
{
    DadosEpec dados;
    QDomDocument documento;
    const QDomElement info =
        grupoInfoAssinado(notaAssinada, QStringLiteral("infNFe"), QStringLiteral("o XML da NF-e"), documento, dados);
    if (info.isNull())
        return dados;
    const QDomElement emit = info.firstChildElement(QStringLiteral("emit"));
    const QDomElement dest = info.firstChildElement(QStringLiteral("dest"));
    const QDomElement total = elementoNoCaminho(info, QStringLiteral("total/ICMSTot"));
    dados.cnpj = cnpjOuCpfDaParte(emit);
    const QString ie = textoNoCaminho(emit, QStringLiteral("IE"));
    if (!soDigitosEntre(ie, 2, 14)) {
        dados.erro = QStringLiteral("a inscrição estadual do emitente (\"%1\") não serve ao EPEC, que exige os seus dígitos")
                         .arg(ie);
        return dados;
    }
    if (dest.isNull()) {
        dados.erro = QStringLiteral("a NF-e não tem destinatário, que o EPEC exige");
        return dados;
    }
    const QString estrangeiro = textoNoCaminho(dest, QStringLiteral("idEstrangeiro"));
    const QString documentoDest = documentoDaParte(dest);
    const QString ufDest = textoNoCaminho(dest, QStringLiteral("enderDest/UF"));
    const QString ieDest = textoNoCaminho(dest, QStringLiteral("IE"));
    QString grupoDest = elementoLocal(QStringLiteral("UF"), ufDest.isEmpty() ? QStringLiteral("EX") : ufDest);
    grupoDest += documentoDest.isEmpty() ? elementoLocal(QStringLiteral("idEstrangeiro"), estrangeiro) : documentoDest;
    if (soDigitosEntre(ieDest, 2, 14))
        grupoDest += elementoLocal(QStringLiteral("IE"), ieDest);
    grupoDest += elementoLocal(QStringLiteral("vNF"), textoNoCaminho(total, QStringLiteral("vNF"))) +
                 elementoLocal(QStringLiteral("vICMS"), textoNoCaminho(total, QStringLiteral("vICMS"))) +
                 elementoLocal(QStringLiteral("vST"), textoNoCaminho(total, QStringLiteral("vST")));
    dados.detalhe = elementoLocal(QStringLiteral("descEvento"), QStringLiteral("EPEC")) +
                    elementoLocal(QStringLiteral("cOrgaoAutor"), textoNoCaminho(info, QStringLiteral("ide/cUF"))) +
                    elementoLocal(QStringLiteral("tpAutor"), QStringLiteral("1")) + elementoLocal(QStringLiteral("verAplic"), kVerAplicKit) +
                    elementoLocal(QStringLiteral("dhEmi"), textoNoCaminho(info, QStringLiteral("ide/dhEmi"))) +
                    elementoLocal(QStringLiteral("tpNF"), textoNoCaminho(info, QStringLiteral("ide/tpNF"))) + elementoLocal(QStringLiteral("IE"), ie) +
                    QStringLiteral("<dest>") + grupoDest + QStringLiteral("</dest>");
    return dados;
}

DadosEpec dadosEpecCTe(const QString& cteAssinado)
{
    DadosEpec dados;
    QDomDocument documento;
    const QDomElement info =
        grupoInfoAssinado(cteAssinado, QStringLiteral("infCte"), QStringLiteral("o XML do CT-e"), documento, dados);
    if (info.isNull())
        return dados;
    const QDomElement ide = info.firstChildElement(QStringLiteral("ide"));
    dados.cnpj = cnpjOuCpfDaParte(info.firstChildElement(QStringLiteral("emit")));
    const QString justificativa = textoNoCaminho(ide, QStringLiteral("xJust"));
    if (justificativa.isEmpty()) {
        dados.erro = QStringLiteral("o CT-e não traz o motivo da contingência (xJust), que o EPEC exige");
        return dados;
    }
    if (textoNoCaminho(ide, QStringLiteral("tpCTe")) != QLatin1String("0")) {
        dados.erro = QStringLiteral("somente o CT-e normal pode ser emitido em EPEC");
        return dados;
    }
    // The taker: the party its role names (toma3), or its own group (toma4).
    QDomElement tomador;
    QString papel;
    QString endereco;
    const QDomElement toma4 = ide.firstChildElement(QStringLiteral("toma4"));
    if (!toma4.isNull()) {
        tomador = toma4;
        papel = QStringLiteral("4");
        endereco = QStringLiteral("enderToma");
    } else {
        papel = textoNoCaminho(ide, QStringLiteral("toma3/toma"));
        static const char* const partes[][2] = {
            {"rem", "enderReme"}, {"exped", "enderExped"}, {"receb", "enderReceb"}, {"dest", "enderDest"}};
        const int indice = papel.toInt();
        if (indice >= 0 && indice <= 3) {
            tomador = info.firstChildElement(QLatin1String(partes[indice][0]));
            endereco = QLatin1String(partes[indice][1]);
        }
    }
    if (tomador.isNull()) {
        dados.erro = QStringLiteral("o CT-e não identifica o tomador do serviço, que o EPEC exige");
        return dados;
    }
    QString grupoTomador = elementoLocal(QStringLiteral("toma"), papel) + elementoLocal(QStringLiteral("UF"), textoNoCaminho(tomador, endereco + QStringLiteral("/UF"))) +
                           documentoDaParte(tomador);
    const QString ieTomador = textoNoCaminho(tomador, QStringLiteral("IE"));
    if (!ieTomador.isEmpty())
        grupoTomador += elementoLocal(QStringLiteral("IE"), ieTomador);
    // The ICMS of whatever situation group the CT-e carries (none for the simplified regime).
    QString vICMS = QStringLiteral("0.00");
    const QDomElement icms = elementoNoCaminho(info, QStringLiteral("imp/ICMS")).firstChildElement();
    for (const char* nome : {"vICMS", "vICMSOutraUF"})
        if (const QString valor = textoNoCaminho(icms, QLatin1String(nome)); !valor.isEmpty()) {
            vICMS = valor;
            break;
        }
    dados.detalhe = QStringLiteral("<evEPECCTe>") + elementoLocal(QStringLiteral("descEvento"), QStringLiteral("EPEC")) +
                    elementoLocal(QStringLiteral("xJust"), justificativa) + elementoLocal(QStringLiteral("vICMS"), vICMS) +
                    elementoLocal(QStringLiteral("vTPrest"), textoNoCaminho(info, QStringLiteral("vPrest/vTPrest"))) +
                    elementoLocal(QStringLiteral("vCarga"), textoNoCaminho(info, QStringLiteral("infCTeNorm/infCarga/vCarga"))) +
                    QStringLiteral("<toma4>") + grupoTomador + QStringLiteral("</toma4>") +
                    elementoLocal(QStringLiteral("modal"), textoNoCaminho(ide, QStringLiteral("modal"))) +
                    elementoLocal(QStringLiteral("UFIni"), textoNoCaminho(ide, QStringLiteral("UFIni"))) +
                    elementoLocal(QStringLiteral("UFFim"), textoNoCaminho(ide, QStringLiteral("UFFim"))) +
                    elementoLocal(QStringLiteral("tpCTe"), QStringLiteral("0")) +
                    elementoLocal(QStringLiteral("dhEmi"), textoNoCaminho(ide, QStringLiteral("dhEmi"))) + QStringLiteral("</evEPECCTe>");
    return dados;
}

QString mensagemEpecNFe(const DadosEpec& dados, int tpAmb, const QString& dhEvento)
{
    return QStringLiteral("<evento versao=\"1.00\" xmlns=\"%1\">%2</evento>")
        .arg(kNamespaceNFe, infEventoEpec(dados, QStringLiteral("91"), tpAmb, dhEvento, QStringLiteral("110140"), false));
}

QString mensagemEpecCTe(const DadosEpec& dados, int tpAmb, const QString& dhEvento)
{
    return QStringLiteral("<eventoCTe versao=\"4.00\" xmlns=\"%1\">%2</eventoCTe>")
        .arg(kNamespaceCTe,
             infEventoEpec(dados, dados.chave.left(2), tpAmb, dhEvento, QStringLiteral("110113"), true));
}

RespostaEpec lerRespostaEpec(const QString& resposta)
{
    RespostaEpec lida;
    // The NF-e answers inside retEnvEvento/retEvento, the CT-e in retEventoCTe: the event's own
    // infEvento is the last one either way.
    const QStringList grupos = trechosDoElemento(resposta, QStringLiteral("infEvento"));
    const QString grupo = grupos.isEmpty() ? resposta : grupos.last();
    lida.cStat = textoDoElemento(grupo, QStringLiteral("cStat"));
    lida.xMotivo = textoDoElemento(grupo, QStringLiteral("xMotivo"));
    lida.nProt = textoDoElemento(grupo, QStringLiteral("nProt"));
    lida.dhRegEvento = textoDoElemento(grupo, QStringLiteral("dhRegEvento"));
    lida.registrado = !lida.nProt.isEmpty() && (lida.cStat == QLatin1String("124") || lida.cStat == QLatin1String("135") ||
                                                lida.cStat == QLatin1String("136"));
    return lida;
}

namespace {

QString infProtLocal(const QString& chaveTag, int tpAmb, const ProtocoloLocal& p)
{
    return QStringLiteral("<infProt>") + elementoLocal(QStringLiteral("tpAmb"), QString::number(tpAmb)) +
           elementoLocal(QStringLiteral("verAplic"), kVerAplicKit) + elementoLocal(chaveTag, p.chave) + elementoLocal(QStringLiteral("dhRecbto"), p.dhRecbto) +
           (p.nProt.isEmpty() ? QString() : elementoLocal(QStringLiteral("nProt"), p.nProt)) + elementoLocal(QStringLiteral("cStat"), p.cStat) +
           elementoLocal(QStringLiteral("xMotivo"), p.xMotivo) + QStringLiteral("</infProt>");
}

} // namespace

QString respostaLoteLocalNFe(int tpAmb, int cUF, const QString& nRec, const QString& dhRecbto)
{
    return QStringLiteral("<retEnviNFe versao=\"4.00\" xmlns=\"%1\">").arg(kNamespaceNFe) +
           elementoLocal(QStringLiteral("tpAmb"), QString::number(tpAmb)) + elementoLocal(QStringLiteral("verAplic"), kVerAplicKit) +
           elementoLocal(QStringLiteral("cStat"), QStringLiteral("103")) +
           elementoLocal(QStringLiteral("xMotivo"), QStringLiteral("Lote recebido com sucesso")) + elementoLocal(QStringLiteral("cUF"), doisDigitosLocal(cUF)) +
           elementoLocal(QStringLiteral("dhRecbto"), dhRecbto) + QStringLiteral("<infRec>") + elementoLocal(QStringLiteral("nRec"), nRec) +
           elementoLocal(QStringLiteral("tMed"), QStringLiteral("1")) + QStringLiteral("</infRec></retEnviNFe>");
}

QString respostaReciboLocalNFe(int tpAmb, int cUF, const QString& nRec, const QString& dhRecbto,
                               const QList<ProtocoloLocal>& protocolos)
{
    QString texto = QStringLiteral("<retConsReciNFe versao=\"4.00\" xmlns=\"%1\">").arg(kNamespaceNFe) +
                    elementoLocal(QStringLiteral("tpAmb"), QString::number(tpAmb)) + elementoLocal(QStringLiteral("verAplic"), kVerAplicKit) +
                    elementoLocal(QStringLiteral("nRec"), nRec) + elementoLocal(QStringLiteral("cStat"), QStringLiteral("104")) +
                    elementoLocal(QStringLiteral("xMotivo"), QStringLiteral("Lote processado")) + elementoLocal(QStringLiteral("cUF"), doisDigitosLocal(cUF)) +
                    elementoLocal(QStringLiteral("dhRecbto"), dhRecbto);
    for (const ProtocoloLocal& protocolo : protocolos)
        texto += QStringLiteral("<protNFe versao=\"4.00\">") + infProtLocal(QStringLiteral("chNFe"), tpAmb, protocolo) +
                 QStringLiteral("</protNFe>");
    return texto + QStringLiteral("</retConsReciNFe>");
}

QString respostaLocalCTe(int tpAmb, int cUF, const ProtocoloLocal& protocolo)
{
    return QStringLiteral("<retCTe versao=\"4.00\" xmlns=\"%1\">").arg(kNamespaceCTe) +
           elementoLocal(QStringLiteral("tpAmb"), QString::number(tpAmb)) + elementoLocal(QStringLiteral("cUF"), doisDigitosLocal(cUF)) +
           elementoLocal(QStringLiteral("verAplic"), kVerAplicKit) + elementoLocal(QStringLiteral("cStat"), protocolo.cStat) +
           elementoLocal(QStringLiteral("xMotivo"), protocolo.xMotivo) + QStringLiteral("<protCTe versao=\"4.00\">") +
           infProtLocal(QStringLiteral("chCTe"), tpAmb, protocolo) + QStringLiteral("</protCTe></retCTe>");
}

QString agoraNoEstado(int cUF)
{
    const QDateTime agora = QDateTime::currentDateTimeUtc().toOffsetFromUtc(fusoDaUF(cUF).value_or(-3 * 3600));
    return agora.toString(Qt::ISODate);
}

} // namespace kit
