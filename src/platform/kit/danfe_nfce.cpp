#include "platform/kit/danfe_nfce.h"

#include <QHash>

namespace kit::auxiliar {

namespace {

// The payment's kind as the coupon names it (the layout's tPag table); "Outros" names itself.
QString formaPagamento(const QDomElement& detPag)
{
    static const QHash<QString, QString> formas{
        {QStringLiteral("01"), QStringLiteral("Dinheiro")},
        {QStringLiteral("02"), QStringLiteral("Cheque")},
        {QStringLiteral("03"), QStringLiteral("Cartão de Crédito")},
        {QStringLiteral("04"), QStringLiteral("Cartão de Débito")},
        {QStringLiteral("05"), QStringLiteral("Crédito Loja")},
        {QStringLiteral("10"), QStringLiteral("Vale Alimentação")},
        {QStringLiteral("11"), QStringLiteral("Vale Refeição")},
        {QStringLiteral("12"), QStringLiteral("Vale Presente")},
        {QStringLiteral("13"), QStringLiteral("Vale Combustível")},
        {QStringLiteral("15"), QStringLiteral("Boleto Bancário")},
        {QStringLiteral("16"), QStringLiteral("Depósito Bancário")},
        {QStringLiteral("17"), QStringLiteral("Pagamento Instantâneo (PIX)")},
        {QStringLiteral("18"), QStringLiteral("Transferência bancária, Carteira Digital")},
        {QStringLiteral("19"), QStringLiteral("Programa de fidelidade, Cashback, Crédito Virtual")},
        {QStringLiteral("90"), QStringLiteral("Sem pagamento")},
    };
    const QString codigo = filho(detPag, QStringLiteral("tPag"));
    const QString descricao = filho(detPag, QStringLiteral("xPag"));
    if (!descricao.isEmpty())
        return descricao;
    return formas.value(codigo, QStringLiteral("Outros"));
}

} // namespace

void desenharDanfeNFCe(Folha& folha, const QDomElement& info, const QDomDocument& documento, const EstadoLocal& estado)
{
    folha.secao(QStringLiteral("DETALHE DA VENDA"));
    QList<QStringList> itens;
    int quantidade = 0;
    for (QDomElement det = info.firstChildElement(QStringLiteral("det")); !det.isNull();
         det = det.nextSiblingElement(QStringLiteral("det"))) {
        const QDomElement prod = det.firstChildElement(QStringLiteral("prod"));
        itens.append({filho(prod, QStringLiteral("cProd")), filho(prod, QStringLiteral("xProd")),
                      valor(filho(prod, QStringLiteral("qCom")), 4), filho(prod, QStringLiteral("uCom")),
                      valor(filho(prod, QStringLiteral("vUnCom"))), valor(filho(prod, QStringLiteral("vProd")))});
        ++quantidade;
    }
    folha.tabela({QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIÇÃO"), QStringLiteral("QTDE"), QStringLiteral("UN"),
                  QStringLiteral("VL UNIT"), QStringLiteral("VL TOTAL")},
                 {1.5, 6, 1.5, 0.8, 1.5, 1.7}, itens);

    const QDomElement total = info.firstChildElement(QStringLiteral("total")).firstChildElement(QStringLiteral("ICMSTot"));
    folha.campos({{QStringLiteral("QTD. TOTAL DE ITENS"), QString::number(quantidade)},
                  {QStringLiteral("VALOR TOTAL R$"), valor(filho(total, QStringLiteral("vProd")))},
                  {QStringLiteral("DESCONTOS R$"), valor(filho(total, QStringLiteral("vDesc")))},
                  {QStringLiteral("VALOR A PAGAR R$"), valor(filho(total, QStringLiteral("vNF")))}},
                 4);
    const QDomElement pag = info.firstChildElement(QStringLiteral("pag"));
    QList<QStringList> pagamentos;
    for (QDomElement detPag = pag.firstChildElement(QStringLiteral("detPag")); !detPag.isNull();
         detPag = detPag.nextSiblingElement(QStringLiteral("detPag")))
        pagamentos.append({formaPagamento(detPag), valor(filho(detPag, QStringLiteral("vPag")))});
    folha.tabela({QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("VALOR PAGO R$")}, {4, 1}, pagamentos);
    if (!filho(pag, QStringLiteral("vTroco")).isEmpty())
        folha.campos({{QStringLiteral("TROCO R$"), valor(filho(pag, QStringLiteral("vTroco")))}}, 1);

    const QString chave = info.attribute(QStringLiteral("Id")).mid(3);
    const QString urlChave = documento.elementsByTagName(QStringLiteral("urlChave")).item(0).toElement().text();
    folha.secao(QStringLiteral("CONSULTA PELA CHAVE DE ACESSO"));
    folha.paragrafo(QStringLiteral("Consulte pela Chave de Acesso em %1\n%2\nou pelo QR Code acima.")
                        .arg(urlChave, chaveEmGrupos(chave)),
                    12);

    const QDomElement dest = info.firstChildElement(QStringLiteral("dest"));
    folha.secao(QStringLiteral("CONSUMIDOR"));
    if (documentoDe(dest).isEmpty())
        folha.paragrafo(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), 6);
    else
        folha.campos({{QStringLiteral("CNPJ / CPF"), documentoDe(dest)},
                      {QStringLiteral("NOME"), filho(dest, QStringLiteral("xNome"))}},
                     2);

    const QDomElement ide = info.firstChildElement(QStringLiteral("ide"));
    folha.secao(QStringLiteral("IDENTIFICAÇÃO DA NFC-e"));
    folha.campos({{QStringLiteral("NÚMERO"), filho(ide, QStringLiteral("nNF"))},
                  {QStringLiteral("SÉRIE"), filho(ide, QStringLiteral("serie"))},
                  {QStringLiteral("EMISSÃO"), dataHora(filho(ide, QStringLiteral("dhEmi")))},
                  {QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO"), protocoloAutorizacao(documento, estado)}},
                 4);
    // Issued offline, the coupon goes to the consumer before the state has seen it.
    if (filho(ide, QStringLiteral("tpEmis")) == QLatin1String("9"))
        folha.paragrafo(QStringLiteral("EMITIDA EM CONTINGÊNCIA\nPendente de autorização"), 10);
    folha.campos({{QStringLiteral("TRIBUTOS TOTAIS INCIDENTES (LEI FEDERAL 12.741/2012) R$"),
                   valor(filho(total, QStringLiteral("vTotTrib")))}},
                 1);
    if (!filho(info, QStringLiteral("infAdic/infCpl")).isEmpty()) {
        folha.secao(QStringLiteral("INFORMAÇÕES COMPLEMENTARES"));
        folha.paragrafo(filho(info, QStringLiteral("infAdic/infCpl")), 8);
    }
}

} // namespace kit::auxiliar
