#include "platform/kit/documento_auxiliar.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/damdfe.h"
#include "platform/kit/danfe_nfce.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/folha_auxiliar.h"

#include <QDomDocument>

namespace kit {

namespace {

using namespace auxiliar;

QDomElement elementoInfo(const QDomDocument& documento, const QString& nome)
{
    return documento.elementsByTagName(nome).item(0).toElement();
}

const char* nomeInfo(TipoDocumento tipo)
{
    switch (tipo) {
    case TipoDocumento::MDFe:
        return "infMDFe";
    case TipoDocumento::CTe:
        return "infCte";
    case TipoDocumento::NFe:
        break;
    }
    return "infNFe";
}

void desenharNFe(Folha& folha, const QDomElement& info, const QDomDocument& documento,
                 const EstadoLocal& estado)
{
    const QDomElement ide = info.firstChildElement(QStringLiteral("ide"));
    folha.campos({{QStringLiteral("NATUREZA DA OPERAÇÃO"), filho(ide, QStringLiteral("natOp"))},
                  {QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocoloAutorizacao(documento, estado)}},
                 2);
    folha.campos({{QStringLiteral("ENTRADA/SAÍDA"), filho(ide, QStringLiteral("tpNF")) == QLatin1String("0")
                                                          ? QStringLiteral("0 - ENTRADA")
                                                          : QStringLiteral("1 - SAÍDA")},
                  {QStringLiteral("NÚMERO"), filho(ide, QStringLiteral("nNF"))},
                  {QStringLiteral("SÉRIE"), filho(ide, QStringLiteral("serie"))},
                  {QStringLiteral("DATA DE EMISSÃO"), dataHora(filho(ide, QStringLiteral("dhEmi")))}},
                 4);
    const QDomElement dest = info.firstChildElement(QStringLiteral("dest"));
    folha.secao(QStringLiteral("DESTINATÁRIO / REMETENTE"));
    folha.campos({{QStringLiteral("NOME / RAZÃO SOCIAL"), filho(dest, QStringLiteral("xNome"))},
                  {QStringLiteral("CNPJ / CPF"), documentoDe(dest)}},
                 2);
    folha.campos({{QStringLiteral("ENDEREÇO"), enderecoDe(dest.firstChildElement(QStringLiteral("enderDest")))}}, 1);

    folha.secao(QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"));
    QList<QStringList> itens;
    for (QDomElement det = info.firstChildElement(QStringLiteral("det")); !det.isNull();
         det = det.nextSiblingElement(QStringLiteral("det"))) {
        const QDomElement prod = det.firstChildElement(QStringLiteral("prod"));
        itens.append({filho(prod, QStringLiteral("cProd")), filho(prod, QStringLiteral("xProd")),
                      filho(prod, QStringLiteral("NCM")), filho(prod, QStringLiteral("CFOP")),
                      filho(prod, QStringLiteral("uCom")), valor(filho(prod, QStringLiteral("qCom")), 4),
                      valor(filho(prod, QStringLiteral("vUnCom")), 4), valor(filho(prod, QStringLiteral("vProd")))});
    }
    folha.tabela({QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIÇÃO"), QStringLiteral("NCM"), QStringLiteral("CFOP"),
                  QStringLiteral("UN"), QStringLiteral("QTD"), QStringLiteral("V. UNIT."), QStringLiteral("V. TOTAL")},
                 {2, 6, 1.5, 1, 0.8, 1.5, 1.5, 1.7}, itens, 25);

    const QDomElement total = info.firstChildElement(QStringLiteral("total")).firstChildElement(QStringLiteral("ICMSTot"));
    folha.secao(QStringLiteral("CÁLCULO DO IMPOSTO"));
    folha.campos({{QStringLiteral("BASE DE CÁLC. DO ICMS"), valor(filho(total, QStringLiteral("vBC")))},
                  {QStringLiteral("VALOR DO ICMS"), valor(filho(total, QStringLiteral("vICMS")))},
                  {QStringLiteral("V. TOTAL PRODUTOS"), valor(filho(total, QStringLiteral("vProd")))},
                  {QStringLiteral("VALOR DO FRETE"), valor(filho(total, QStringLiteral("vFrete")))},
                  {QStringLiteral("DESCONTO"), valor(filho(total, QStringLiteral("vDesc")))},
                  {QStringLiteral("V. TOTAL DA NOTA"), valor(filho(total, QStringLiteral("vNF")))}},
                 6);
    const QDomElement transp = info.firstChildElement(QStringLiteral("transp"));
    folha.secao(QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
    folha.campos({{QStringLiteral("RAZÃO SOCIAL"), filho(transp, QStringLiteral("transporta/xNome"))},
                  {QStringLiteral("MODALIDADE DO FRETE"), filho(transp, QStringLiteral("modFrete"))},
                  {QStringLiteral("PESO BRUTO"), valor(filho(transp, QStringLiteral("vol/pesoB")), 3)}},
                 3);
    folha.secao(QStringLiteral("DADOS ADICIONAIS"));
    folha.paragrafo(filho(info, QStringLiteral("infAdic/infCpl")), 18);
}

void desenharCTe(Folha& folha, const QDomElement& info, const QDomDocument& documento,
                 const EstadoLocal& estado)
{
    const QDomElement ide = info.firstChildElement(QStringLiteral("ide"));
    folha.campos({{QStringLiteral("MODELO"), filho(ide, QStringLiteral("mod"))},
                  {QStringLiteral("SÉRIE"), filho(ide, QStringLiteral("serie"))},
                  {QStringLiteral("NÚMERO"), filho(ide, QStringLiteral("nCT"))},
                  {QStringLiteral("DATA E HORA DE EMISSÃO"), dataHora(filho(ide, QStringLiteral("dhEmi")))},
                  {QStringLiteral("CFOP - NATUREZA DA PRESTAÇÃO"),
                   filho(ide, QStringLiteral("CFOP")) + QStringLiteral(" - ") + filho(ide, QStringLiteral("natOp"))}},
                 5);
    folha.campos({{QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocoloAutorizacao(documento, estado)}}, 1);
    const auto parte = [&info](const char* tag, const char* endereco) -> Campos {
        const QDomElement e = info.firstChildElement(QString::fromLatin1(tag));
        return {{QStringLiteral("NOME"), filho(e, QStringLiteral("xNome"))},
                {QStringLiteral("CNPJ/CPF"), documentoDe(e)},
                {QStringLiteral("ENDEREÇO"), enderecoDe(e.firstChildElement(QString::fromLatin1(endereco)))}};
    };
    folha.secao(QStringLiteral("REMETENTE"));
    folha.campos(parte("rem", "enderReme"), 3);
    folha.secao(QStringLiteral("DESTINATÁRIO"));
    folha.campos(parte("dest", "enderDest"), 3);

    const QDomElement prestacao = info.firstChildElement(QStringLiteral("vPrest"));
    folha.secao(QStringLiteral("COMPONENTES DO VALOR DA PRESTAÇÃO DO SERVIÇO"));
    QList<QStringList> componentes;
    for (QDomElement comp = prestacao.firstChildElement(QStringLiteral("Comp")); !comp.isNull();
         comp = comp.nextSiblingElement(QStringLiteral("Comp")))
        componentes.append({filho(comp, QStringLiteral("xNome")), valor(filho(comp, QStringLiteral("vComp")))});
    folha.tabela({QStringLiteral("NOME"), QStringLiteral("VALOR")}, {3, 1}, componentes, 8);
    folha.campos({{QStringLiteral("VALOR TOTAL DO SERVIÇO"), valor(filho(prestacao, QStringLiteral("vTPrest")))},
                  {QStringLiteral("VALOR A RECEBER"), valor(filho(prestacao, QStringLiteral("vRec")))}},
                 2);

    const QDomElement carga = info.firstChildElement(QStringLiteral("infCTeNorm")).firstChildElement(QStringLiteral("infCarga"));
    folha.secao(QStringLiteral("INFORMAÇÕES DA CARGA"));
    folha.campos({{QStringLiteral("PRODUTO PREDOMINANTE"), filho(carga, QStringLiteral("proPred"))},
                  {QStringLiteral("VALOR TOTAL DA CARGA"), valor(filho(carga, QStringLiteral("vCarga")))}},
                 2);
    folha.secao(QStringLiteral("DOCUMENTOS ORIGINÁRIOS"));
    QList<QStringList> documentos;
    const QDomNodeList notas = info.elementsByTagName(QStringLiteral("infNFe"));
    for (int i = 0; i < notas.size(); ++i)
        documentos.append({QStringLiteral("NF-e"), chaveEmGrupos(filho(notas.at(i).toElement(), QStringLiteral("chave")))});
    folha.tabela({QStringLiteral("TIPO"), QStringLiteral("CHAVE")}, {1, 6}, documentos, 12);
    folha.secao(QStringLiteral("OBSERVAÇÕES"));
    folha.paragrafo(filho(info, QStringLiteral("compl/xObs")), 16);
}

} // namespace

QString chaveDoXml(TipoDocumento tipo, const QString& xml)
{
    QDomDocument documento;
    if (!documento.setContent(semDeclaracao(xml)))
        return {};
    const QString id = elementoInfo(documento, QString::fromLatin1(nomeInfo(tipo))).attribute(QStringLiteral("Id"));
    return id.mid(tipo == TipoDocumento::MDFe ? 4 : 3);
}

report::Document documentoAuxiliar(TipoDocumento tipo, const QString& xml, const EstadoLocal& estado,
                                   const QString& logotipo)
{
    if (xml.trimmed().isEmpty())
        throw ErroKit(QStringLiteral("XML vazio"));
    QDomDocument documento;
    if (!documento.setContent(semDeclaracao(xml)) || !documento.doctype().name().isEmpty())
        throw ErroKit(QStringLiteral("XML inválido: o documento não pôde ser lido"));
    const QDomElement info = elementoInfo(documento, QString::fromLatin1(nomeInfo(tipo)));
    if (info.isNull())
        throw ErroKit(QStringLiteral("XML inválido: grupo %1 ausente").arg(QString::fromLatin1(nomeInfo(tipo))));
    const QString chave = info.attribute(QStringLiteral("Id")).mid(tipo == TipoDocumento::MDFe ? 4 : 3);

    report::Document resultado;
    Folha folha(resultado);
    const QDomElement emitente = info.firstChildElement(QStringLiteral("emit"));
    // The document's title with its key, and its header with the QR code of `elementoQr` (none when empty).
    const auto cabecalho = [&](const QString& titulo, const QString& subtitulo, const QString& elementoQr) {
        resultado.title = titulo + QLatin1Char(' ') + chave;
        folha.cabecalho(titulo, subtitulo, emitente, QStringLiteral("enderEmit"), logotipo, chave,
                        elementoQr.isEmpty()
                            ? QImage()
                            : codigoQr(documento.elementsByTagName(elementoQr).item(0).toElement().text()));
    };
    switch (tipo) {
    case TipoDocumento::MDFe:
        cabecalho(QStringLiteral("DAMDFE"), QStringLiteral("Documento Auxiliar do Manifesto Eletrônico de Documentos Fiscais"),
                  QStringLiteral("qrCodMDFe"));
        desenharDamdfe(folha, info, documento, estado);
        break;
    case TipoDocumento::NFe:
        if (filho(info, QStringLiteral("ide/mod")) == QLatin1String("65")) {
            cabecalho(QStringLiteral("DANFE NFC-e"),
                      QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"), QStringLiteral("qrCode"));
            desenharDanfeNFCe(folha, info, documento, estado);
        } else {
            cabecalho(QStringLiteral("DANFE"), QStringLiteral("Documento Auxiliar da Nota Fiscal Eletrônica"), QString());
            desenharNFe(folha, info, documento, estado);
        }
        break;
    case TipoDocumento::CTe:
        cabecalho(QStringLiteral("DACTE"), QStringLiteral("Documento Auxiliar do Conhecimento de Transporte Eletrônico"),
                  QStringLiteral("qrCodCTe"));
        desenharCTe(folha, info, documento, estado);
        break;
    }
    const QString marca = estado.marca;
    if (!marca.isEmpty())
        folha.marca(marca, 120, QColor(200, 0, 0));
    if (filho(info, QStringLiteral("ide/tpAmb")) == QLatin1String("2"))
        folha.marca(QStringLiteral("SEM VALOR FISCAL"), 140, QColor(150, 150, 150));
    return resultado;
}

} // namespace kit
