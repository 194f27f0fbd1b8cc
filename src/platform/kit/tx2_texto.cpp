#include "platform/kit/tx2_texto.h"

#include "platform/kit/erro_kit.h"

#include <QHash>
#include <QRegularExpression>

namespace kit {

namespace {

// Element names of the fiscal layouts that TX2 keys name, in their layout's letter case: keys
// arrive in any case (Oracle upper-cases unquoted aliases).
const QHash<QString, QString>& nomesDoLayout()
{
    static const QHash<QString, QString> nomes = [] {
        static const QString lista[] = {
    QStringLiteral("AAMM"), QStringLiteral("adRemICMS"), QStringLiteral("adRemICMSRet"),
    QStringLiteral("adRemICMSReten"), QStringLiteral("capKG"), QStringLiteral("capM3"), QStringLiteral("categCombVeic"),
    QStringLiteral("cBarra"), QStringLiteral("cBarraTrib"), QStringLiteral("cBenef"),
    QStringLiteral("cBenefRBC"), QStringLiteral("cCredPresumido"), QStringLiteral("cCT"),
    QStringLiteral("cDV"), QStringLiteral("cEAN"), QStringLiteral("cEANTrib"), QStringLiteral("cEnq"),
    QStringLiteral("CEP"), QStringLiteral("CEST"), QStringLiteral("cExportador"),
    QStringLiteral("cFabricante"), QStringLiteral("CFOP"), QStringLiteral("chave"), QStringLiteral("chCTe"),
    QStringLiteral("chCTeMultimodal"), QStringLiteral("chNFe"), QStringLiteral("cInt"),
    QStringLiteral("CIOT"), QStringLiteral("cMDF"), QStringLiteral("cMun"), QStringLiteral("cMunCarrega"),
    QStringLiteral("cMunDescarga"), QStringLiteral("cMunEnv"), QStringLiteral("cMunFG"),
    QStringLiteral("cMunFim"), QStringLiteral("cMunIni"), QStringLiteral("cNF"), QStringLiteral("CNPJ"),
    QStringLiteral("CNPJFab"), QStringLiteral("CNPJForn"), QStringLiteral("CNPJIPEF"),
    QStringLiteral("CNPJPg"), QStringLiteral("CPFPg"), QStringLiteral("codAgencia"), QStringLiteral("codBanco"),
    QStringLiteral("cPais"), QStringLiteral("CPF"), QStringLiteral("cProd"), QStringLiteral("cProdANP"),
    QStringLiteral("CRT"), QStringLiteral("CSOSN"), QStringLiteral("CST"), QStringLiteral("cUF"),
    QStringLiteral("cUFOrig"), QStringLiteral("cUnid"), QStringLiteral("dDesemb"), QStringLiteral("dDI"),
    QStringLiteral("dEmi"), QStringLiteral("descANP"), QStringLiteral("descOutros"), QStringLiteral("dhCont"),
    QStringLiteral("dhEmi"), QStringLiteral("dhSaiEnt"), QStringLiteral("dPrev"), QStringLiteral("dSaiEnt"),
    QStringLiteral("dVenc"), QStringLiteral("email"), QStringLiteral("esp"), QStringLiteral("EXTIPI"),
    QStringLiteral("finNFe"), QStringLiteral("fone"), QStringLiteral("forPag"), QStringLiteral("hashCSRT"),
    QStringLiteral("hSaiEnt"), QStringLiteral("Id"), QStringLiteral("idCSRT"), QStringLiteral("idDest"),
    QStringLiteral("idEstrangeiro"), QStringLiteral("IE"), QStringLiteral("IEST"),
    QStringLiteral("indAlteraToma"), QStringLiteral("indAltoDesemp"), QStringLiteral("indAntecipaAdiant"),
    QStringLiteral("indDeduzDeson"), QStringLiteral("indEscala"), QStringLiteral("indFinal"),
    QStringLiteral("indIEDest"), QStringLiteral("indIEToma"), QStringLiteral("indImport"),
    QStringLiteral("indIntermed"), QStringLiteral("indPag"), QStringLiteral("indPres"),
    QStringLiteral("indSN"), QStringLiteral("indTot"), QStringLiteral("infAdFisco"),
    QStringLiteral("infAdProd"), QStringLiteral("infCpl"), QStringLiteral("ISUF"), QStringLiteral("lota"),
    QStringLiteral("marca"), QStringLiteral("mod"), QStringLiteral("modal"), QStringLiteral("modBC"),
    QStringLiteral("modBCST"), QStringLiteral("modFrete"), QStringLiteral("motDesICMS"),
    QStringLiteral("motRedAdRem"), QStringLiteral("nAdicao"), QStringLiteral("nApol"),
    QStringLiteral("natOp"), QStringLiteral("nAver"), QStringLiteral("nCFOP"), QStringLiteral("NCM"),
    QStringLiteral("nCompra"), QStringLiteral("nCOO"), QStringLiteral("nCT"), QStringLiteral("nDI"),
    QStringLiteral("nDoc"), QStringLiteral("nDraw"), QStringLiteral("nDup"), QStringLiteral("nECF"),
    QStringLiteral("nFat"), QStringLiteral("nItem"), QStringLiteral("nItemPed"), QStringLiteral("nLacre"),
    QStringLiteral("nMDF"), QStringLiteral("nNF"), QStringLiteral("nParcela"), QStringLiteral("nRE"),
    QStringLiteral("nRECOPI"), QStringLiteral("nro"), QStringLiteral("NroContrato"),
    QStringLiteral("nSeqAdic"), QStringLiteral("nSeqEvento"), QStringLiteral("orig"), QStringLiteral("pBio"),
    QStringLiteral("pCOFINS"), QStringLiteral("pCredPresumido"), QStringLiteral("pCredSN"),
    QStringLiteral("pDevol"), QStringLiteral("pDif"), QStringLiteral("pesoB"), QStringLiteral("pesoL"),
    QStringLiteral("pFCP"), QStringLiteral("pFCPST"), QStringLiteral("pFCPSTRet"),
    QStringLiteral("pFCPUFDest"), QStringLiteral("pFCPUFFim"), QStringLiteral("pICMS"),
    QStringLiteral("pICMSInter"), QStringLiteral("pICMSInterPart"), QStringLiteral("pICMSOutraUF"),
    QStringLiteral("pICMSRet"), QStringLiteral("pICMSST"), QStringLiteral("pICMSSTRet"),
    QStringLiteral("pICMSUFDest"), QStringLiteral("pICMSUFFim"), QStringLiteral("PIN"),
    QStringLiteral("pIPI"), QStringLiteral("PIX"), QStringLiteral("placa"), QStringLiteral("pMVAST"),
    QStringLiteral("pOrig"), QStringLiteral("pPIS"), QStringLiteral("pRedAdRem"), QStringLiteral("pRedBC"),
    QStringLiteral("pRedBCOutraUF"), QStringLiteral("pRedBCST"), QStringLiteral("procEmi"),
    QStringLiteral("proPred"), QStringLiteral("pST"), QStringLiteral("qBCMono"), QStringLiteral("qBCMonoRet"),
    QStringLiteral("qBCMonoReten"), QStringLiteral("qBCProd"), QStringLiteral("qCarga"),
    QStringLiteral("qCom"), QStringLiteral("qCT"), QStringLiteral("qCTe"), QStringLiteral("qExport"),
    QStringLiteral("qNF"), QStringLiteral("qNFe"), QStringLiteral("qTrib"), QStringLiteral("qVol"),
    QStringLiteral("refCTe"), QStringLiteral("refCTeAnu"), QStringLiteral("refECF"), QStringLiteral("refNFe"),
    QStringLiteral("renavam"), QStringLiteral("respSeg"), QStringLiteral("retira"), QStringLiteral("RNTC"), QStringLiteral("RNTRC"),
    QStringLiteral("SegCodBarra"), QStringLiteral("serie"), QStringLiteral("tara"), QStringLiteral("toma"),
    QStringLiteral("tPag"), QStringLiteral("tpAmb"), QStringLiteral("tpAntecip"), QStringLiteral("tpCar"),
    QStringLiteral("tpCarga"), QStringLiteral("tpComp"), QStringLiteral("tpCTe"), QStringLiteral("tpDoc"),
    QStringLiteral("tpEmis"), QStringLiteral("tpEmit"), QStringLiteral("tpImp"),
    QStringLiteral("tpIntermedio"), QStringLiteral("tpMed"), QStringLiteral("tpNF"), QStringLiteral("tpProp"),
    QStringLiteral("tpRod"), QStringLiteral("tpServ"), QStringLiteral("tpTransp"),
    QStringLiteral("tpValePed"), QStringLiteral("tpVeic"), QStringLiteral("tpViaTransp"),
    QStringLiteral("uCom"), QStringLiteral("UF"), QStringLiteral("UFCons"), QStringLiteral("UFDesemb"),
    QStringLiteral("UFEmbarq"), QStringLiteral("UFEnv"), QStringLiteral("UFFim"), QStringLiteral("UFIni"),
    QStringLiteral("UFPer"), QStringLiteral("UFSaidaPais"), QStringLiteral("ufTerceiro"),
    QStringLiteral("uTrib"), QStringLiteral("vAdiant"), QStringLiteral("vAFRMM"), QStringLiteral("vAliqProd"),
    QStringLiteral("valor"), QStringLiteral("vBC"), QStringLiteral("vBCFCP"), QStringLiteral("vBCFCPST"),
    QStringLiteral("vBCFCPSTRet"), QStringLiteral("vBCFCPUFDest"), QStringLiteral("vBCOutraUF"),
    QStringLiteral("vBCRet"), QStringLiteral("vBCST"), QStringLiteral("vBCSTDest"),
    QStringLiteral("vBCSTRet"), QStringLiteral("vBCUFDest"), QStringLiteral("vBCUFFim"),
    QStringLiteral("vCarga"), QStringLiteral("vCOFINS"), QStringLiteral("vComp"), QStringLiteral("vContrato"),
    QStringLiteral("vContratoGlobal"), QStringLiteral("vCredICMSSN"), QStringLiteral("vCredPresumido"),
    QStringLiteral("vDesc"), QStringLiteral("vDescDI"), QStringLiteral("vDespAdu"),
    QStringLiteral("vDocFisc"), QStringLiteral("vDup"), QStringLiteral("verProc"), QStringLiteral("versao"),
    QStringLiteral("versaoModal"), QStringLiteral("vFCP"), QStringLiteral("vFCPST"),
    QStringLiteral("vFCPSTRet"), QStringLiteral("vFCPUFDest"), QStringLiteral("vFCPUFFim"),
    QStringLiteral("vFrete"), QStringLiteral("vICMS"), QStringLiteral("vICMSDeson"),
    QStringLiteral("vICMSMono"), QStringLiteral("vICMSMonoDif"), QStringLiteral("vICMSMonoOP"),
    QStringLiteral("vICMSMonoRet"), QStringLiteral("vICMSMonoReten"), QStringLiteral("vICMSOutraUF"),
    QStringLiteral("vICMSRet"), QStringLiteral("vICMSST"), QStringLiteral("vICMSSTDest"),
    QStringLiteral("vICMSSTRet"), QStringLiteral("vICMSSubstituto"), QStringLiteral("vICMSUFDest"),
    QStringLiteral("vICMSUFFim"), QStringLiteral("vICMSUFIni"), QStringLiteral("vICMSUFRemet"),
    QStringLiteral("vII"), QStringLiteral("vIOF"), QStringLiteral("vIPI"), QStringLiteral("vIPIDevol"),
    QStringLiteral("vLiq"), QStringLiteral("vNF"), QStringLiteral("vOrig"), QStringLiteral("vOutro"),
    QStringLiteral("vPag"), QStringLiteral("vParcela"), QStringLiteral("vPIS"), QStringLiteral("vProd"), QStringLiteral("vRec"),
    QStringLiteral("vSeg"), QStringLiteral("vServ"), QStringLiteral("vST"), QStringLiteral("vTotTrib"),
    QStringLiteral("vTPrest"), QStringLiteral("vUnCom"), QStringLiteral("vUnTrib"),
    QStringLiteral("vValePed"), QStringLiteral("xBairro"), QStringLiteral("xCampo"), QStringLiteral("xComp"),
    QStringLiteral("xContato"), QStringLiteral("xCpl"), QStringLiteral("xEnder"), QStringLiteral("xFant"),
    QStringLiteral("xJust"), QStringLiteral("xLgr"), QStringLiteral("xLocDesemb"),
    QStringLiteral("xLocEmbarq"), QStringLiteral("xLocExporta"), QStringLiteral("xMun"),
    QStringLiteral("xMunCarrega"), QStringLiteral("xMunDescarga"), QStringLiteral("xMunEnv"),
    QStringLiteral("xMunFim"), QStringLiteral("xMunIni"), QStringLiteral("xNome"), QStringLiteral("xObs"),
    QStringLiteral("xPais"), QStringLiteral("xPed"), QStringLiteral("xProd"), QStringLiteral("xSeg"),
    QStringLiteral("xTexto"),
    // The payment's and its card's fields.
    QStringLiteral("vTroco"), QStringLiteral("tpIntegra"), QStringLiteral("tBand"), QStringLiteral("cAut"),
    QStringLiteral("xPag"), QStringLiteral("dPag"), QStringLiteral("CNPJPag"), QStringLiteral("UFPag"),
    QStringLiteral("idCadIntTran"),
        };
        QHash<QString, QString> mapa;
        for (const QString& nome : lista)
            mapa.insert(nome.toLower(), nome);
        return mapa;
    }();
    return nomes;
}

bool comecaCom(const QString& linha, const QLatin1String& prefixo)
{
    return linha.startsWith(prefixo, Qt::CaseInsensitive);
}

QString valorEm(const QList<QPair<QString, QString>>& campos, const QString& chave)
{
    for (const auto& [nome, valor] : campos)
        if (nome.compare(chave, Qt::CaseInsensitive) == 0)
            return valor;
    return {};
}

[[noreturn]] void invalido(const QString& motivo, int linha)
{
    throw ErroKit(QStringLiteral("TX2 inválido: %1 (linha %2)").arg(motivo).arg(linha));
}

} // namespace

QString GrupoTx2::valor(const QString& chave) const
{
    return valorEm(campos, chave);
}

bool GrupoTx2::tem(const QString& chave) const
{
    for (const auto& campo : campos)
        if (campo.first.compare(chave, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString DocumentoTx2::valor(const QString& chave) const
{
    return valorEm(campos, chave);
}

DocumentoTx2 lerTx2(const QString& texto)
{
    DocumentoTx2 documento;
    // The open groups, innermost last; each is moved into its parent when it closes.
    QList<GrupoTx2> abertos;
    static const QRegularExpression fimDeLinha(QStringLiteral("\r\n|\r|\n"));
    const QStringList linhas = texto.split(fimDeLinha);
    for (int i = 0; i < linhas.size(); ++i) {
        const QString linha = linhas.at(i).trimmed();
        const int numero = i + 1;
        if (linha.isEmpty())
            continue;
        if (comecaCom(linha, QLatin1String("INCLUIRPARTE=")) || (comecaCom(linha, QLatin1String("INCLUIR")) &&
                                                                 !linha.contains(QLatin1Char('=')))) {
            GrupoTx2 grupo;
            grupo.parte = comecaCom(linha, QLatin1String("INCLUIRPARTE="));
            grupo.nome = linha.mid(grupo.parte ? 13 : 7).trimmed();
            grupo.linha = numero;
            abertos.append(grupo);
            continue;
        }
        if (comecaCom(linha, QLatin1String("SALVARPARTE=")) ||
            (comecaCom(linha, QLatin1String("SALVAR")) && !linha.contains(QLatin1Char('=')))) {
            const bool parte = comecaCom(linha, QLatin1String("SALVARPARTE="));
            const QString nome = linha.mid(parte ? 12 : 6).trimmed();
            if (abertos.isEmpty())
                invalido(QStringLiteral("'%1' sem grupo aberto").arg(linha), numero);
            const GrupoTx2& aberto = abertos.last();
            if (aberto.parte != parte || aberto.nome.compare(nome, Qt::CaseInsensitive) != 0)
                invalido(QStringLiteral("'%1' fecha o grupo '%2' aberto na linha %3")
                             .arg(linha, aberto.nome)
                             .arg(aberto.linha),
                         numero);
            GrupoTx2 fechado = abertos.takeLast();
            (abertos.isEmpty() ? documento.grupos : abertos.last().filhos).append(std::move(fechado));
            continue;
        }
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual <= 0)
            invalido(QStringLiteral("linha sem '=': '%1'").arg(linha.left(60)), numero);
        const QPair<QString, QString> campo(linha.left(igual).trimmed(), linha.mid(igual + 1).trimmed());
        (abertos.isEmpty() ? documento.campos : abertos.last().campos).append(campo);
    }
    if (!abertos.isEmpty())
        invalido(QStringLiteral("grupo '%1' não fechado").arg(abertos.last().nome), abertos.last().linha);
    return documento;
}

QString nomeElemento(const QString& chave)
{
    const qsizetype separador = chave.indexOf(QLatin1Char('_'));
    const QString nome = separador < 0 ? chave : chave.left(separador);
    return nomesDoLayout().value(nome.toLower(), nome);
}

int numeroCampo(const QString& chave)
{
    const qsizetype separador = chave.lastIndexOf(QLatin1Char('_'));
    if (separador < 0)
        return -1;
    bool ok = false;
    const int numero = chave.mid(separador + 1).toInt(&ok);
    return ok ? numero : -1;
}

QString codigoCampo(const QString& chave)
{
    const qsizetype separador = chave.lastIndexOf(QLatin1Char('_'));
    if (separador < 0)
        return {};
    const QString codigo = chave.mid(separador + 1).toUpper();
    static const QRegularExpression formato(QStringLiteral("^[A-Z]{1,2}[0-9]+[0-9A-Z]*$"));
    return formato.match(codigo).hasMatch() ? codigo : QString();
}

} // namespace kit
