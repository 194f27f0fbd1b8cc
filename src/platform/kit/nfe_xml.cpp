#include "platform/kit/nfe_xml.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QStringList>

namespace kit::nfe {

namespace {

QStringList lista(std::initializer_list<const char*> nomes)
{
    QStringList resultado;
    for (const char* nome : nomes)
        resultado.append(QString::fromLatin1(nome));
    return resultado;
}

// The children of each group in the layout's order (leiauteNFe 4.00).
const QHash<QString, QStringList>& sequencias()
{
    static const QHash<QString, QStringList> mapa = [] {
        QHash<QString, QStringList> m;
        const QStringList endereco = lista({"xLgr", "nro", "xCpl", "xBairro", "cMun", "xMun", "UF", "CEP", "cPais",
                                            "xPais", "fone"});
        m.insert(QStringLiteral("ide"),
                 lista({"cUF", "cNF", "natOp", "mod", "serie", "nNF", "dhEmi", "dhSaiEnt", "tpNF", "idDest", "cMunFG",
                        "tpImp", "tpEmis", "cDV", "tpAmb", "finNFe", "indFinal", "indPres", "indIntermed", "procEmi",
                        "verProc", "dhCont", "xJust", "NFref"}));
        m.insert(QStringLiteral("NFref"), lista({"refNFe", "refNFeSig", "refNF", "refNFP", "refCTe", "refECF"}));
        m.insert(QStringLiteral("refNF"), lista({"cUF", "AAMM", "CNPJ", "mod", "serie", "nNF"}));
        m.insert(QStringLiteral("refNFP"), lista({"cUF", "AAMM", "CNPJ", "CPF", "IE", "mod", "serie", "nNF"}));
        m.insert(QStringLiteral("refECF"), lista({"mod", "nECF", "nCOO"}));
        m.insert(QStringLiteral("emit"),
                 lista({"CNPJ", "CPF", "xNome", "xFant", "enderEmit", "IE", "IEST", "IM", "CNAE", "CRT"}));
        m.insert(QStringLiteral("enderEmit"), endereco);
        m.insert(QStringLiteral("dest"), lista({"CNPJ", "CPF", "idEstrangeiro", "xNome", "enderDest", "indIEDest",
                                                "IE", "ISUF", "IM", "email"}));
        m.insert(QStringLiteral("enderDest"), endereco);
        m.insert(QStringLiteral("autXML"), lista({"CNPJ", "CPF"}));
        m.insert(QStringLiteral("det"), lista({"prod", "imposto", "impostoDevol", "infAdProd", "obsItem"}));
        m.insert(QStringLiteral("prod"),
                 lista({"cProd", "cEAN", "cBarra", "xProd", "NCM", "NVE", "CEST", "indEscala", "CNPJFab", "cBenef",
                        "gCred", "EXTIPI", "CFOP", "uCom", "qCom", "vUnCom", "vProd", "cEANTrib", "cBarraTrib",
                        "uTrib", "qTrib", "vUnTrib", "vFrete", "vSeg", "vDesc", "vOutro", "indTot", "DI",
                        "detExport", "xPed", "nItemPed", "nFCI", "rastro", "infProdNFF", "infProdEmb", "veicProd",
                        "med", "arma", "comb", "nRECOPI"}));
        m.insert(QStringLiteral("gCred"), lista({"cCredPresumido", "pCredPresumido", "vCredPresumido"}));
        m.insert(QStringLiteral("DI"), lista({"nDI", "dDI", "xLocDesemb", "UFDesemb", "dDesemb", "tpViaTransp",
                                              "vAFRMM", "tpIntermedio", "CNPJ", "CPF", "UFTerceiro", "cExportador",
                                              "adi"}));
        m.insert(QStringLiteral("adi"), lista({"nAdicao", "nSeqAdic", "cFabricante", "vDescDI", "nDraw"}));
        m.insert(QStringLiteral("detExport"), lista({"nDraw", "exportInd"}));
        m.insert(QStringLiteral("exportInd"), lista({"nRE", "chNFe", "qExport"}));
        m.insert(QStringLiteral("comb"), lista({"cProdANP", "descANP", "pGLP", "pGNn", "pGNi", "vPart", "CODIF",
                                                "qTemp", "UFCons", "CIDE", "encerrante", "pBio", "origComb"}));
        m.insert(QStringLiteral("origComb"), lista({"indImport", "cUFOrig", "pOrig"}));
        m.insert(QStringLiteral("imposto"), lista({"vTotTrib", "ICMS", "IPI", "II", "ISSQN", "PIS", "PISST", "COFINS",
                                                   "COFINSST", "ICMSUFDest"}));
        m.insert(QStringLiteral("II"), lista({"vBC", "vDespAdu", "vII", "vIOF"}));
        m.insert(QStringLiteral("IPI"), lista({"CNPJProd", "cSelo", "qSelo", "cEnq", "IPITrib", "IPINT"}));
        m.insert(QStringLiteral("IPITrib"), lista({"CST", "vBC", "pIPI", "qUnid", "vUnid", "vIPI"}));
        m.insert(QStringLiteral("IPINT"), lista({"CST"}));
        m.insert(QStringLiteral("PISAliq"), lista({"CST", "vBC", "pPIS", "vPIS"}));
        m.insert(QStringLiteral("PISQtde"), lista({"CST", "qBCProd", "vAliqProd", "vPIS"}));
        m.insert(QStringLiteral("PISNT"), lista({"CST"}));
        m.insert(QStringLiteral("PISOutr"), lista({"CST", "vBC", "pPIS", "qBCProd", "vAliqProd", "vPIS"}));
        m.insert(QStringLiteral("COFINSAliq"), lista({"CST", "vBC", "pCOFINS", "vCOFINS"}));
        m.insert(QStringLiteral("COFINSQtde"), lista({"CST", "qBCProd", "vAliqProd", "vCOFINS"}));
        m.insert(QStringLiteral("COFINSNT"), lista({"CST"}));
        m.insert(QStringLiteral("COFINSOutr"), lista({"CST", "vBC", "pCOFINS", "qBCProd", "vAliqProd", "vCOFINS"}));
        m.insert(QStringLiteral("ICMS00"), lista({"orig", "CST", "modBC", "vBC", "pICMS", "vICMS", "pFCP", "vFCP"}));
        m.insert(QStringLiteral("ICMS02"), lista({"orig", "CST", "qBCMono", "adRemICMS", "vICMSMono"}));
        m.insert(QStringLiteral("ICMS10"),
                 lista({"orig", "CST", "modBC", "vBC", "pICMS", "vICMS", "vBCFCP", "pFCP", "vFCP", "modBCST",
                        "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST",
                        "vICMSSTDeson", "motDesICMSST"}));
        m.insert(QStringLiteral("ICMS15"), lista({"orig", "CST", "qBCMono", "adRemICMS", "vICMSMono", "qBCMonoReten",
                                                  "adRemICMSReten", "vICMSMonoReten", "pRedAdRem", "motRedAdRem"}));
        m.insert(QStringLiteral("ICMS20"),
                 lista({"orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS", "vBCFCP", "pFCP", "vFCP",
                        "vICMSDeson", "motDesICMS", "indDeduzDeson"}));
        m.insert(QStringLiteral("ICMS30"),
                 lista({"orig", "CST", "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST",
                        "pFCPST", "vFCPST", "vICMSDeson", "motDesICMS", "indDeduzDeson"}));
        m.insert(QStringLiteral("ICMS40"), lista({"orig", "CST", "vICMSDeson", "motDesICMS", "indDeduzDeson"}));
        m.insert(QStringLiteral("ICMS51"),
                 lista({"orig", "CST", "modBC", "pRedBC", "cBenefRBC", "vBC", "pICMS", "vICMSOp", "pDif",
                        "vICMSDif", "vICMS", "vBCFCP", "pFCP", "vFCP", "pFCPDif", "vFCPDif", "vFCPEfet"}));
        m.insert(QStringLiteral("ICMS53"), lista({"orig", "CST", "qBCMono", "adRemICMS", "vICMSMonoOp", "pDif",
                                                  "vICMSMonoDif", "vICMSMono"}));
        m.insert(QStringLiteral("ICMS60"),
                 lista({"orig", "CST", "vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet", "vBCFCPSTRet",
                        "pFCPSTRet", "vFCPSTRet", "pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"}));
        m.insert(QStringLiteral("ICMS61"), lista({"orig", "CST", "qBCMonoRet", "adRemICMSRet", "vICMSMonoRet"}));
        m.insert(QStringLiteral("ICMS70"),
                 lista({"orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS", "vBCFCP", "pFCP", "vFCP",
                        "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST",
                        "vFCPST", "vICMSDeson", "motDesICMS", "indDeduzDeson", "vICMSSTDeson", "motDesICMSST"}));
        m.insert(QStringLiteral("ICMS90"),
                 lista({"orig", "CST", "modBC", "vBC", "pRedBC", "pICMS", "vICMS", "vBCFCP", "pFCP", "vFCP",
                        "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST",
                        "vFCPST", "vICMSDeson", "motDesICMS", "indDeduzDeson", "vICMSSTDeson", "motDesICMSST"}));
        m.insert(QStringLiteral("ICMSSN101"), lista({"orig", "CSOSN", "pCredSN", "vCredICMSSN"}));
        m.insert(QStringLiteral("ICMSSN102"), lista({"orig", "CSOSN"}));
        m.insert(QStringLiteral("ICMSSN201"),
                 lista({"orig", "CSOSN", "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST",
                        "pFCPST", "vFCPST", "pCredSN", "vCredICMSSN"}));
        m.insert(QStringLiteral("ICMSSN202"),
                 lista({"orig", "CSOSN", "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST",
                        "pFCPST", "vFCPST"}));
        m.insert(QStringLiteral("ICMSSN500"),
                 lista({"orig", "CSOSN", "vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet", "vBCFCPSTRet",
                        "pFCPSTRet", "vFCPSTRet", "pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"}));
        m.insert(QStringLiteral("ICMSSN900"),
                 lista({"orig", "CSOSN", "modBC", "vBC", "pRedBC", "pICMS", "vICMS", "modBCST", "pMVAST", "pRedBCST",
                        "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST", "pCredSN", "vCredICMSSN"}));
        m.insert(QStringLiteral("ICMSUFDest"),
                 lista({"vBCUFDest", "vBCFCPUFDest", "pFCPUFDest", "pICMSUFDest", "pICMSInter", "pICMSInterPart",
                        "vFCPUFDest", "vICMSUFDest", "vICMSUFRemet"}));
        m.insert(QStringLiteral("impostoDevol"), lista({"pDevol", "IPI"}));
        m.insert(QStringLiteral("total"), lista({"ICMSTot", "ISSQNtot", "retTrib"}));
        m.insert(QStringLiteral("ICMSTot"),
                 lista({"vBC", "vICMS", "vICMSDeson", "vFCPUFDest", "vICMSUFDest", "vICMSUFRemet", "vFCP", "vBCST",
                        "vST", "vFCPST", "vFCPSTRet", "qBCMono", "vICMSMono", "qBCMonoReten", "vICMSMonoReten",
                        "qBCMonoRet", "vICMSMonoRet", "vProd", "vFrete", "vSeg", "vDesc", "vII", "vIPI", "vIPIDevol",
                        "vPIS", "vCOFINS", "vOutro", "vNF", "vTotTrib"}));
        m.insert(QStringLiteral("transp"), lista({"modFrete", "transporta", "retTransp", "veicTransp", "reboque",
                                                  "vagao", "balsa", "vol"}));
        m.insert(QStringLiteral("transporta"), lista({"CNPJ", "CPF", "xNome", "IE", "xEnder", "xMun", "UF"}));
        m.insert(QStringLiteral("retTransp"), lista({"vServ", "vBCRet", "pICMSRet", "vICMSRet", "CFOP", "cMunFG"}));
        m.insert(QStringLiteral("veicTransp"), lista({"placa", "UF", "RNTC"}));
        m.insert(QStringLiteral("reboque"), lista({"placa", "UF", "RNTC"}));
        m.insert(QStringLiteral("vol"), lista({"qVol", "esp", "marca", "nVol", "pesoL", "pesoB", "lacres"}));
        m.insert(QStringLiteral("cobr"), lista({"fat", "dup"}));
        m.insert(QStringLiteral("fat"), lista({"nFat", "vOrig", "vDesc", "vLiq"}));
        m.insert(QStringLiteral("dup"), lista({"nDup", "dVenc", "vDup"}));
        m.insert(QStringLiteral("pag"), lista({"detPag", "vTroco"}));
        m.insert(QStringLiteral("detPag"), lista({"indPag", "tPag", "xPag", "vPag", "dPag", "CNPJPag", "UFPag", "card"}));
        m.insert(QStringLiteral("infIntermed"), lista({"CNPJ", "idCadIntTran"}));
        m.insert(QStringLiteral("infAdic"), lista({"infAdFisco", "infCpl", "obsCont", "obsFisco", "procRef"}));
        m.insert(QStringLiteral("exporta"), lista({"UFSaidaPais", "xLocExporta", "xLocDespacho"}));
        m.insert(QStringLiteral("infRespTec"), lista({"CNPJ", "xContato", "email", "fone", "idCSRT", "hashCSRT"}));
        return m;
    }();
    return mapa;
}

// The situation groups, whose fields the situation code chooses: what has no place there goes.
bool grupoDeSituacao(const QString& nome)
{
    return (nome.startsWith(QLatin1String("ICMS")) && nome != QLatin1String("ICMSTot") &&
            nome != QLatin1String("ICMSUFDest")) ||
           nome.startsWith(QLatin1String("PIS")) || nome.startsWith(QLatin1String("COFINS")) ||
           nome == QLatin1String("IPITrib") || nome == QLatin1String("IPINT");
}

QString textoFilho(const QDomElement& grupo, const QString& nome)
{
    for (QDomElement filho = grupo.firstChildElement(); !filho.isNull(); filho = filho.nextSiblingElement())
        if (filho.tagName().compare(nome, Qt::CaseInsensitive) == 0)
            return filho.text().trimmed();
    return {};
}

QString grupoICMS(const QDomElement& icms)
{
    const QString csosn = textoFilho(icms, QStringLiteral("CSOSN"));
    if (!csosn.isEmpty()) {
        if (csosn == QLatin1String("101") || csosn == QLatin1String("201") || csosn == QLatin1String("500") ||
            csosn == QLatin1String("900"))
            return QStringLiteral("ICMSSN") + csosn;
        if (csosn == QLatin1String("202") || csosn == QLatin1String("203"))
            return QStringLiteral("ICMSSN202");
        return QStringLiteral("ICMSSN102");
    }
    const QString cst = textoFilho(icms, QStringLiteral("CST"));
    if (cst == QLatin1String("41") || cst == QLatin1String("50"))
        return QStringLiteral("ICMS40");
    return QStringLiteral("ICMS") + (cst.isEmpty() ? QStringLiteral("90") : cst);
}

QString grupoPisCofins(const QString& tributo, const QDomElement& grupo)
{
    const int cst = textoFilho(grupo, QStringLiteral("CST")).toInt();
    if (cst == 1 || cst == 2)
        return tributo + QStringLiteral("Aliq");
    if (cst == 3)
        return tributo + QStringLiteral("Qtde");
    if (cst >= 4 && cst <= 9)
        return tributo + QStringLiteral("NT");
    return tributo + QStringLiteral("Outr");
}

// Moves the fields of a tax group (all of them but `ficam`) into its situation group.
void envolver(QDomElement grupo, const QString& situacao, const QStringList& ficam = {})
{
    QDomElement novo = grupo.ownerDocument().createElement(situacao);
    QList<QDomElement> mover;
    for (QDomElement filho = grupo.firstChildElement(); !filho.isNull(); filho = filho.nextSiblingElement())
        if (!ficam.contains(filho.tagName(), Qt::CaseInsensitive))
            mover.append(filho);
    for (QDomElement& filho : mover)
        novo.appendChild(grupo.removeChild(filho));
    grupo.appendChild(novo);
}

// The group's children in the layout's spelling and order; in a situation group, those without a
// place are left out.
void ordenar(QDomElement grupo)
{
    const auto sequencia = sequencias().constFind(grupo.tagName());
    QList<QDomElement> filhos;
    for (QDomElement filho = grupo.firstChildElement(); !filho.isNull(); filho = filho.nextSiblingElement())
        filhos.append(filho);
    for (QDomElement& filho : filhos)
        ordenar(filho);
    if (sequencia == sequencias().constEnd())
        return;
    const bool situacao = grupoDeSituacao(grupo.tagName());
    QList<std::pair<int, QDomElement>> ordem;
    for (QDomElement& filho : filhos) {
        int posicao = -1;
        for (int i = 0; i < sequencia->size(); ++i)
            if (sequencia->at(i).compare(filho.tagName(), Qt::CaseInsensitive) == 0) {
                posicao = i;
                filho.setTagName(sequencia->at(i));
                break;
            }
        grupo.removeChild(filho);
        if (posicao < 0 && situacao)
            continue;
        ordem.append({posicao < 0 ? int(sequencia->size()) : posicao, filho});
    }
    std::stable_sort(ordem.begin(), ordem.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [posicao, filho] : ordem)
        grupo.appendChild(filho);
}

} // namespace

void ajustarLayoutNFe(QDomElement& infNFe)
{
    for (QDomElement det = infNFe.firstChildElement(QStringLiteral("det")); !det.isNull();
         det = det.nextSiblingElement(QStringLiteral("det"))) {
        QDomElement imposto = det.firstChildElement(QStringLiteral("imposto"));
        if (QDomElement icms = imposto.firstChildElement(QStringLiteral("ICMS")); !icms.isNull())
            envolver(icms, grupoICMS(icms));
        if (QDomElement ipi = imposto.firstChildElement(QStringLiteral("IPI")); !ipi.isNull()) {
            const QString cst = textoFilho(ipi, QStringLiteral("CST"));
            const bool tributado = cst == QLatin1String("00") || cst == QLatin1String("49") ||
                                   cst == QLatin1String("50") || cst == QLatin1String("99");
            envolver(ipi, tributado ? QStringLiteral("IPITrib") : QStringLiteral("IPINT"),
                     {QStringLiteral("CNPJProd"), QStringLiteral("cSelo"), QStringLiteral("qSelo"),
                      QStringLiteral("cEnq")});
        }
        // The returned IPI has a group of its own inside the returned taxes.
        QDomElement devolvido = det.firstChildElement(QStringLiteral("impostoDevol"));
        for (QDomElement campo = devolvido.firstChildElement(); !campo.isNull(); campo = campo.nextSiblingElement())
            if (campo.tagName().compare(QLatin1String("vIPIDevol"), Qt::CaseInsensitive) == 0) {
                QDomElement ipi = infNFe.ownerDocument().createElement(QStringLiteral("IPI"));
                devolvido.replaceChild(ipi, campo);
                ipi.appendChild(campo);
                campo.setTagName(QStringLiteral("vIPIDevol"));
                break;
            }
        for (const QString& tributo : {QStringLiteral("PIS"), QStringLiteral("COFINS")})
            if (QDomElement grupo = imposto.firstChildElement(tributo); !grupo.isNull())
                envolver(grupo, grupoPisCofins(tributo, grupo));
    }
    // The invoice is written as the first of the collection's blocks.
    QDomElement cobr = infNFe.firstChildElement(QStringLiteral("cobr"));
    for (QDomElement dup = cobr.firstChildElement(QStringLiteral("dup")); !dup.isNull();
         dup = dup.nextSiblingElement(QStringLiteral("dup")))
        if (!textoFilho(dup, QStringLiteral("nFat")).isEmpty() || !textoFilho(dup, QStringLiteral("vLiq")).isEmpty())
            dup.setTagName(QStringLiteral("fat"));
    ordenar(infNFe);
}

QList<FalhaEsquema> validarLoteNFe(const QString& xml, bool assinado)
{
    QList<FalhaEsquema> falhas;
    for (const FalhaEsquema& falha : validarEsquema(xml, esquema::kEnviNFe))
        if (assinado || !falha.motivo.contains(QLatin1String("Signature")))
            falhas.append(falha);
    return falhas;
}

} // namespace kit::nfe
