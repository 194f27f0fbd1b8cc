#include "standin/services/sefaz/autoridade_interna.h"

#include <cmath>

namespace standin::sefaz::interno {

namespace {

// An item's value against quantity x unit price: the product rounded to cents, within a cent.
bool valorDoItemConfere(const QDomElement& produto, const char* quantidade, const char* unitario, qint64 valor)
{
    const long double q = produto.firstChildElement(QLatin1String(quantidade)).text().trimmed().toDouble();
    const long double u = produto.firstChildElement(QLatin1String(unitario)).text().trimmed().toDouble();
    return std::llabs(std::llroundl(q * u * 100.0L) - valor) <= 1;
}

// The ICMS group of an item (ICMS00, ICMS20, ICMSSN900...): the one element inside imposto/ICMS.
QDomElement grupoIcms(const QDomElement& item)
{
    return elementoEm(item, QStringLiteral("imposto/ICMS")).firstChildElement();
}

Recusa recusaItem(const char* cStat, const char* texto, const QDomElement& item)
{
    return Recusa{QString::fromLatin1(cStat),
                  QString::fromLatin1(texto) + QStringLiteral(" [nItem:%1]").arg(item.attribute(QStringLiteral("nItem")))};
}

std::optional<Recusa> verificarPessoas(const Contexto& contexto, const QDomElement& info)
{
    const QDomElement emitente = info.firstChildElement(QStringLiteral("emit"));
    if (auto recusa = verificarEmitente(contexto, emitente))
        return recusa;
    // A rural producer issues with a CPF, in the manuals' words the sender's.
    const QString cpf = textoEm(emitente, QStringLiteral("CPF"));
    if (!cpf.isEmpty() && !kit::cpfValido(cpf))
        return Recusa{QStringLiteral("401"), QStringLiteral("Rejeicao: CPF do remetente invalido")};
    if (auto recusa = verificarDestinatario(info.firstChildElement(QStringLiteral("dest"))))
        return recusa;
    for (const QDomElement& referencia : filhosChamados(info.firstChildElement(QStringLiteral("ide")), QStringLiteral("NFref"))) {
        const QString chave = textoEm(referencia, QStringLiteral("refNFe"));
        if (!chave.isEmpty() && !kit::chaveValida(chave))
            return Recusa{QStringLiteral("547"),
                          QStringLiteral("Rejeicao: Digito Verificador da Chave de Acesso da NF-e Referenciada invalido")};
    }
    return std::nullopt;
}

} // namespace

std::optional<Recusa> verificarConteudoNFe(const Contexto& contexto, const DocumentoSim& d)
{
    QDomDocument documento;
    const QDomElement info = grupoPrincipal(documento, d.xml, QStringLiteral("infNFe"));
    if (auto recusa = verificarPessoas(contexto, info))
        return recusa;

    qint64 baseIcms = 0;
    qint64 icms = 0;
    qint64 produtos = 0;
    // The note's total of an import (CFOP 3...) or of a new vehicle's direct sale (tpOp 2) holds
    // what its items do not show: the rule on what composes it leaves them out.
    bool totalLivre = false;
    for (const QDomElement& item : filhosChamados(info, QStringLiteral("det"))) {
        const QDomElement produto = item.firstChildElement(QStringLiteral("prod"));
        totalLivre = totalLivre || textoEm(produto, QStringLiteral("CFOP")).startsWith(QLatin1Char('3')) ||
                     textoEm(produto, QStringLiteral("veicProd/tpOp")) == QLatin1String("2");
        const qint64 valor = centavos(produto.firstChildElement(QStringLiteral("vProd")));
        if (!valorDoItemConfere(produto, "qCom", "vUnCom", valor))
            return recusaItem("629",
                              "Rejeicao: Valor do Produto difere do produto Valor Unitario de Comercializacao e "
                              "Quantidade Comercial",
                              item);
        if (!valorDoItemConfere(produto, "qTrib", "vUnTrib", valor))
            return recusaItem("630",
                              "Rejeicao: Valor do Produto difere do produto Valor Unitario de Tributacao e Quantidade "
                              "Tributavel",
                              item);
        const QDomElement grupo = grupoIcms(item);
        baseIcms += centavos(grupo.firstChildElement(QStringLiteral("vBC")));
        icms += centavos(grupo.firstChildElement(QStringLiteral("vICMS")));
        // Only the items that compose the total count in it.
        if (textoEm(produto, QStringLiteral("indTot")) == QLatin1String("1"))
            produtos += valor;
    }

    const QDomElement totais = elementoEm(info, QStringLiteral("total/ICMSTot"));
    const auto total = [&totais](const char* nome) { return centavos(totais.firstChildElement(QLatin1String(nome))); };
    if (total("vBC") != baseIcms)
        return Recusa{QStringLiteral("531"), QStringLiteral("Rejeicao: Total da BC ICMS difere do somatorio dos itens")};
    if (total("vICMS") != icms)
        return Recusa{QStringLiteral("532"), QStringLiteral("Rejeicao: Total do ICMS difere do somatorio dos itens")};
    if (total("vProd") != produtos)
        return Recusa{QStringLiteral("564"),
                      QStringLiteral("Rejeicao: Total do Produto / Servico difere do somatorio dos itens")};
    // What composes the note's total; a total that did not take the exempted ICMS off is taken too.
    const qint64 composicao = total("vProd") - total("vDesc") + total("vST") + total("vFCPST") + total("vFrete") +
                              total("vSeg") + total("vOutro") + total("vII") + total("vIPI") + total("vIPIDevol") +
                              centavos(elementoEm(info, QStringLiteral("total/ISSQNtot/vServ")));
    const qint64 valorNota = total("vNF");
    if (!totalLivre && valorNota != composicao - total("vICMSDeson") && valorNota != composicao)
        return Recusa{QStringLiteral("610"),
                      QStringLiteral("Rejeicao: Total da NF difere do somatorio dos Valores compoe o valor Total da NF.")};

    // A note without payment (tPag 90: an adjustment, a return) owes none.
    qint64 pago = 0;
    bool semPagamento = false;
    for (const QDomElement& pagamento : filhosChamados(info.firstChildElement(QStringLiteral("pag")), QStringLiteral("detPag"))) {
        semPagamento = semPagamento || textoEm(pagamento, QStringLiteral("tPag")) == QLatin1String("90");
        pago += centavos(pagamento.firstChildElement(QStringLiteral("vPag")));
    }
    if (!semPagamento && pago < valorNota)
        return Recusa{QStringLiteral("865"), QStringLiteral("Rejeicao: Total dos pagamentos menor que o total da nota")};
    return std::nullopt;
}

} // namespace standin::sefaz::interno
