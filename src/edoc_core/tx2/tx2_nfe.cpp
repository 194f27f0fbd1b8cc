#include "edoc_core/tx2/tx2_nfe.h"

#include "frame/U_MERVA.h"
#include "frame/U_Utilitarios.h"

#include <QDateTime>
#include <QSet>
#include <cmath>

namespace {

const QSet<QString> kCSOSN{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"),
                           QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("203"),
                           QStringLiteral("300"), QStringLiteral("400"), QStringLiteral("500"),
                           QStringLiteral("900")};

QString dec(double valor, int casas)
{
    QString texto = QString::number(valor, 'f', casas);
    if (texto.startsWith(QLatin1String("-0")) && QString::number(std::fabs(valor), 'f', casas).toDouble() == 0)
        texto.remove(0, 1);
    return texto;
}

bool nulo(const QVariant& v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

double num(const QVariant& v)
{
    return nulo(v) ? 0.0 : v.toDouble();
}

int inteiro(const QVariant& v)
{
    return nulo(v) ? 0 : int(std::lround(v.toDouble()));
}

QString textoCampo(const QVariant& v)
{
    return nulo(v) ? QString() : v.toString().trimmed();
}

// A money value with two decimals, null for null.
QVariant valor2(const QVariant& v)
{
    return nulo(v) ? QVariant() : QVariant(dec(v.toDouble(), 2));
}

QVariant valor4(const QVariant& v)
{
    return nulo(v) ? QVariant() : QVariant(dec(v.toDouble(), 4));
}

// Null when the value, with two decimals, is "0.00".
QVariant valor2NaoZero(const QVariant& v)
{
    return nulo(v) || dec(v.toDouble(), 2) == QLatin1String("0.00") ? QVariant() : QVariant(dec(v.toDouble(), 2));
}

QString dataHora(const QVariant& v, const QString& fuso)
{
    if (nulo(v))
        return {};
    // Already written in the emitter's zone by the reader of the rows.
    if (v.typeId() == QMetaType::QString && v.toString().contains(QLatin1Char('T')))
        return v.toString();
    QDateTime momento = v.toDateTime();
    if (!momento.isValid())
        momento = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return momento.isValid() ? momento.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + fuso : QString();
}

// Ordered key=value pairs of one block; nulls are left out when written.
class Campos
{
public:
    void operator()(const QString& chave, const QVariant& valor) { m_campos.append({chave, valor}); }
    QStringList linhas() const
    {
        QStringList saida;
        for (const auto& [chave, valor] : m_campos)
            escreverCampoNFe(saida, chave, valor);
        return saida;
    }

private:
    QList<std::pair<QString, QVariant>> m_campos;
};

// The ICMS situation of an item as the rules read it.
struct SituacaoICMS
{
    bool csosn = false;
    QString tag;    // the three characters as stored
    QString origem; // CST: the origin digit (9 written 0)
    QString cst;    // CST: two digits; CSOSN: the code
    bool cstEm(std::initializer_list<const char*> codigos) const
    {
        if (csosn)
            return false;
        for (const char* c : codigos)
            if (cst == QLatin1String(c))
                return true;
        return false;
    }
    bool csosnEm(std::initializer_list<const char*> codigos) const
    {
        if (!csosn)
            return false;
        for (const char* c : codigos)
            if (cst == QLatin1String(c))
                return true;
        return false;
    }
    bool tagEm(std::initializer_list<const char*> codigos) const
    {
        for (const char* c : codigos)
            if (tag == QLatin1String(c))
                return true;
        return false;
    }
};

SituacaoICMS situacaoICMS(const LinhaNFe& item)
{
    SituacaoICMS s;
    s.tag = textoCampo(campoNFe(item, QStringLiteral("TAG_ICMS"))).rightJustified(3, QLatin1Char('0'));
    // The simplified regime's codes overlap CST codes of some origins ("300" is also origin 3,
    // CST 00): they are read as CSOSN only for an emitter in the simplified regime.
    s.csosn = inteiro(campoNFe(item, QStringLiteral("REGIME_TRIBUTARIO"))) == 1 && kCSOSN.contains(s.tag);
    if (s.csosn) {
        s.origem = QStringLiteral("0");
        s.cst = s.tag;
    } else {
        s.origem = s.tag.left(1) == QLatin1String("9") ? QStringLiteral("0") : s.tag.left(1);
        s.cst = s.tag.mid(1, 2);
    }
    return s;
}

} // namespace

QVariant campoNFe(const LinhaNFe& linha, const QString& coluna)
{
    return linha.value(coluna.toUpper());
}

void escreverCampoNFe(QStringList& linhas, const QString& chave, const QVariant& valor)
{
    if (valor.isNull())
        return;
    linhas.append(chave + QLatin1Char('=') + RemoveQuebrasLinha(valor.toString()).trimmed());
}

QString chaveDoIdNFe(const QString& idA03)
{
    return idA03.mid(3, 44).trimmed();
}

// --- header ---------------------------------------------------------------------------------------

QStringList linhasCabecalhoNFe(const LinhaNFe& nota, const ContextoTX2NFe& c)
{
    const auto col = [&nota](const char* nome) { return campoNFe(nota, QLatin1String(nome)); };
    const bool l3 = c.layout3();
    const int ambiente = inteiro(col("IDENTIFICACAO_AMBIENTE_NFE"));
    const int finalidade = inteiro(col("FINALIDADE"));
    const int tpNF = inteiro(col("TIPO_DOCUMENTO"));
    const int indIEDest = inteiro(col("IND_IE_DEST"));
    const QString ufDest = textoCampo(col("UF_DEST"));
    const bool estrangeiro = ufDest == QLatin1String("EX");
    const QString docDest = SomenteNumeros(textoCampo(col("DOC_DEST")));
    const QString chave = textoCampo(col("CHAVE_ACESSO"));
    const int regime = inteiro(col("REGIME_TRIBUTARIO"));
    const int idDest = l3 ? (estrangeiro ? 3 : (ufDest == textoCampo(col("UF_EMIT")) ? 1 : 2)) : inteiro(col("IDDEST"));
    const bool semIE = nulo(col("IE_DEST")) || indIEDest == 9 || indIEDest == 2;
    const bool consumidorSemIEOutroEstado = inteiro(col("CONSUMIDOR_FINAL")) == 1 && indIEDest == 9 && idDest == 2;
    const int indPres = finalidade == 2 || finalidade == 3 ? 0 : 9;

    Campos f;
    f(QStringLiteral("versao_A02"), textoCampo(c.versaoXml));
    f(QStringLiteral("ID_A03"), QStringLiteral("NFe") + chave);
    f(QStringLiteral("cUF_B02"), col("CODIGO_UF"));
    const QString senha = textoCampo(col("SENHA_CHAVE_ACESSO"));
    f(QStringLiteral("cNF_B03"), senha.isEmpty() ? col("ID_NOTA_FISCAL") : QVariant(senha));
    f(QStringLiteral("natOp_B04"), col("NATUREZA_OPERACAO"));
    f(QStringLiteral("indPag_B05"), l3 ? col("FORMA_PAGAMENTO") : QVariant());
    f(QStringLiteral("mod_B06"), nulo(col("MODELO")) ? QVariant(QStringLiteral("55")) : col("MODELO"));
    f(QStringLiteral("serie_B07"), col("SERIE"));
    f(QStringLiteral("nNF_B08"), col("NUMERO_DOCUMENTO"));
    f(QStringLiteral("dEmi_B09"), QVariant());
    f(QStringLiteral("dhEmi_B09"), dataHora(col("DATA_EMISSAO"), c.fuso));
    f(QStringLiteral("dSaiEnt_B10"), QVariant());
    const QString saida = dataHora(col("DATA_HORA_SAIDA"), c.fuso);
    f(QStringLiteral("dhSaiEnt_B10"), saida.isEmpty() ? QVariant() : QVariant(saida));
    f(QStringLiteral("hSaiEnt_B10a"), QVariant());
    f(QStringLiteral("tpNF_B11"), tpNF);
    f(QStringLiteral("cMunFG_B12"), col("CODIGO_MUNICIPIO_FG"));
    f(QStringLiteral("tpImp_B21"), 1);
    const int tpEmis = nulo(col("FORMA_EMISSAO")) ? 1 : inteiro(col("FORMA_EMISSAO"));
    f(QStringLiteral("tpEmis_B22"), tpEmis);
    f(QStringLiteral("cDV_B23"), chave.right(1));
    f(QStringLiteral("tpAmb_B24"), ambiente);
    f(QStringLiteral("finNFe_B25"), finalidade);
    if (l3) {
        const bool final = inteiro(col("CLIENTE_CONSUMIDOR_FINAL")) == 1 || num(col("VICMS_UF_DEST")) > 0 || semIE;
        f(QStringLiteral("indFinal_B25a"), final ? 1 : 0);
    } else {
        f(QStringLiteral("indFinal_B25a"), col("CONSUMIDOR_FINAL"));
    }
    f(QStringLiteral("indPres_B25b"), indPres);
    QVariant intermediador;
    const int usa = inteiro(col("UTILIZA_INTERMEDIADOR"));
    if (c.nt2020006_110)
        intermediador = tpNF == 1 ? (QList<int>{1, 2, 3, 4, 9}.contains(indPres) ? QVariant(usa) : QVariant())
                                  : QVariant(0);
    else if (c.nt2020006_100)
        intermediador = tpNF == 1 ? (QList<int>{2, 3, 4, 9}.contains(indPres) ? QVariant(usa) : QVariant())
                                  : QVariant(0);
    f(QStringLiteral("indIntermed_b25c"), intermediador);
    f(QStringLiteral("procEmi_B26"), 0);
    f(QStringLiteral("verProc_B27"), col("VERPROC_B27"));
    // When and why the note left the normal issue: only a note issued in contingency says it (the
    // authority refuses a reason on a normal note), from what the issue-mode routine stored.
    const bool contingencia = tpEmis != 1;
    const QString entradaContingencia = contingencia ? dataHora(col("DATA_CONTINGENCIA"), c.fuso) : QString();
    const QString motivoContingencia = contingencia ? textoCampo(col("JUSTIFICATIVA_CONTINGENCIA")).simplified() : QString();
    f(QStringLiteral("dhCont_B28"), entradaContingencia.isEmpty() ? QVariant() : QVariant(entradaContingencia));
    f(QStringLiteral("xJust_B29"), motivoContingencia.isEmpty() ? QVariant() : QVariant(motivoContingencia));
    const bool emitentePF = textoCampo(col("TIPO_PESSOA")) == QLatin1String("F");
    f(QStringLiteral("CNPJ_C02"), emitentePF ? QVariant() : col("DOC_EMIT"));
    f(QStringLiteral("CPF_C02a"), emitentePF ? col("DOC_EMIT") : QVariant());
    for (const char* chaveEmit : {"xNome_C03", "xFant_C04", "xLgr_C06", "nro_C07", "xCpl_C08", "xBairro_C09",
                                  "cMun_C10", "xMun_C11", "UF_C12", "CEP_C13", "cPais_C14", "xPais_C15",
                                  "fone_C16", "IE_C17", "IEST_C18", "CRT_C21"})
        f(QLatin1String(chaveEmit), col(chaveEmit));
    f(QStringLiteral("CNPJ_E02"), docDest.isEmpty() || estrangeiro ? QVariant(QStringLiteral(" "))
                                  : docDest.size() == 14          ? QVariant(docDest)
                                                                  : QVariant());
    f(QStringLiteral("CPF_E03"), !estrangeiro && !docDest.isEmpty() && docDest.size() < 14 ? QVariant(docDest)
                                                                                           : QVariant());
    f(QStringLiteral("idEstrangeiro_E03a"), estrangeiro ? QVariant(textoCampo(col("DOC_DEST"))) : QVariant());
    f(QStringLiteral("xNome_E04"),
      ambiente == 2 ? QVariant(QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"))
                    : col("NOME_DEST"));
    f(QStringLiteral("indIEDest_E16a"), col("INDIEDEST_E16A"));
    for (const char* chaveDest : {"xLgr_E06", "nro_E07"})
        f(QLatin1String(chaveDest), col(chaveDest));
    f(QStringLiteral("xCpl_E08"), QVariant());
    for (const char* chaveDest : {"xBairro_E09", "cMun_E10", "xMun_E11", "UF_E12", "CEP_E13", "cPais_E14",
                                  "xPais_E15", "fone_E16"})
        f(QLatin1String(chaveDest), col(chaveDest));
    f(QStringLiteral("IE_E17"), semIE ? QVariant() : col("IE_DEST"));
    f(QStringLiteral("ISUF_E18"), col("ISUF_E18"));
    const QString email = textoCampo(l3 ? col("EMAIL_CLIENTE") : col("EMAIL_DEST")).left(60);
    f(QStringLiteral("email_E19"), email.isEmpty() ? QVariant() : QVariant(email));

    // Totals.
    const bool zeraICMS = nulo(col("VICMS")) || (regime == 1 && !c.existeCST900) || c.existeCSTMonofasica;
    const double vfcp = num(col("VFCP"));
    f(QStringLiteral("vBC_W03"), zeraICMS || nulo(col("VBC")) ? QVariant(QStringLiteral("0")) : valor2(col("VBC")));
    f(QStringLiteral("vICMS_W04"), zeraICMS ? QVariant(QStringLiteral("0"))
                                   : l3    ? valor2(col("VICMS"))
                                           : QVariant(dec(num(col("VICMS")) - vfcp, 2)));
    // Required in the totals even without relief.
    f(QStringLiteral("vICMSDeson_W04a"), nulo(col("VICMS_DESON")) ? QVariant(QStringLiteral("0")) : valor2(col("VICMS_DESON")));
    f(QStringLiteral("vBCST_W05"), nulo(col("VBCST_W05")) ? QVariant(QStringLiteral("0")) : col("VBCST_W05"));
    f(QStringLiteral("vST_W06"),
      nulo(col("VST")) ? QVariant(QStringLiteral("0"))
      : l3             ? valor2(col("VST"))
                       : QVariant(dec(num(col("VST")) - num(col("VFCPST")) - num(col("VFCPST_RET")), 2)));
    f(QStringLiteral("vFCPST_W06a"), l3 ? QVariant() : QVariant(dec(num(col("VFCPST")), 2)));
    f(QStringLiteral("vFCPSTRet_W06b"), l3 ? QVariant() : QVariant(dec(num(col("VFCPST_RET")), 2)));
    const auto mono = [&](const char* coluna, bool qualquer) {
        const QVariant v = col(coluna);
        if (c.existeCSTMonofasica || (qualquer && num(v) > 0))
            return nulo(v) ? QVariant(QStringLiteral("0.00")) : valor2(v);
        return QVariant();
    };
    f(QStringLiteral("qBCMono_W06b1"), mono("QBCMONO", false));
    f(QStringLiteral("vICMSMono_W06c"), mono("VICMSMONO", false));
    f(QStringLiteral("qBCMonoReten_W06c1"), mono("QBCMONO_RETEN", true));
    f(QStringLiteral("vICMSMonoReten_W06d"), mono("VICMSMONO_RETEN", true));
    f(QStringLiteral("qBCMonoRet_W06d1"), mono("QBCMONO_RET", true));
    f(QStringLiteral("vICMSMonoRet_W06e"), mono("VICMSMONO_RET", true));
    for (const char* total : {"vProd_W07", "vFrete_W08", "vSeg_W09", "vDesc_W10", "vII_W11", "vIPI_W12",
                              "vIPIDevol_W12a", "vPIS_W13", "vCOFINS_W14", "vOutro_W15", "vNF_W16",
                              "vTotTrib_W16a"})
        f(QLatin1String(total), nulo(col(total)) ? QVariant(QStringLiteral("0")) : col(total));

    // Transport.
    for (const char* transp : {"modFrete_X02", "CNPJ_X04", "CPF_X05", "xNome_X06", "IE_X07", "xEnder_X08",
                               "xMun_X09", "UF_X10"})
        f(QLatin1String(transp), col(transp));
    bool veiculo;
    const bool mesmoEstado = ufDest == textoCampo(col("UF_EMIT"));
    if (c.naoEnviaTransp == 1)
        veiculo = mesmoEstado && inteiro(col("CODIGO_MUNICIPIO_DEST")) == inteiro(col("CODIGO_MUNICIPIO_EMIT"));
    else
        veiculo = l3 || estrangeiro || mesmoEstado;
    const QString reboque = textoCampo(col("PLACA_REBOQUE")).toUpper().remove(QLatin1Char('-')).remove(QLatin1Char(' '))
                                .remove(QLatin1Char('.'));
    f(QStringLiteral("placa_X19"), veiculo ? col("PLACA") : QVariant());
    f(QStringLiteral("UF_X20"), veiculo ? col("UF_PLACA") : QVariant());
    f(QStringLiteral("RNTC_X21"), veiculo ? col("RNTC") : QVariant());
    f(QStringLiteral("placa_X23"), veiculo && !reboque.isEmpty() ? QVariant(reboque) : QVariant());
    f(QStringLiteral("UF_X24"), veiculo && !reboque.isEmpty() ? col("UF_REBOQUE") : QVariant());
    for (const char* vol : {"qVol_X27", "esp_X28", "marca_X29", "pesoL_X31", "pesoB_X32", "nLacre_X34",
                            "infAdFisco_Z02", "infCpl_Z03"})
        f(QLatin1String(vol), col(vol));
    f(QStringLiteral("impressora"), c.impressora.isEmpty() ? QVariant() : QVariant(c.impressora));
    f(QStringLiteral("idDest_B11a"), idDest);
    const bool partilha = num(col("VICMS_UF_DEST")) > 0 && (l3 || consumidorSemIEOutroEstado);
    f(QStringLiteral("vFCPUFDest_W04c"), partilha ? valor2(col("VFCP_UF_DEST")) : QVariant());
    f(QStringLiteral("vICMSUFDest_W04e"), partilha ? valor2(col("VICMS_UF_DEST")) : QVariant());
    f(QStringLiteral("vICMSUFRemet_W04g"), partilha ? valor2(col("VICMS_UF_REMET")) : QVariant());
    f(QStringLiteral("vFCP_W04h"), l3 ? QVariant()
                                   : consumidorSemIEOutroEstado ? QVariant(QStringLiteral("0"))
                                                                : QVariant(dec(vfcp, 2)));
    const bool retencao = num(col("VICMS_RET")) != 0;
    for (const char* ret : {"vServ_X12", "vBCRet_X13", "pICMSRet_X14", "vICMSRet_X15", "CFOP_X16", "cMunFG_X17"})
        f(QLatin1String(ret), retencao ? col(ret) : QVariant());
    for (const char* resp : {"CNPJ_ZD02", "XCONTATO_ZD04", "EMAIL_ZD05", "FONE_ZD06"})
        f(QLatin1String(resp), l3 ? QVariant() : col(resp));
    const bool csrt = !l3 && inteiro(col("ENVIA_HASH_RESP_TECNICO")) == 1 && c.nt2020005_120;
    f(QStringLiteral("idCSRT_ZD08"), csrt ? col("ID_CSRT_RESP_TECNICO") : QVariant());
    f(QStringLiteral("hashCSRT_ZD09"), csrt && !c.hashCSRT.isEmpty() ? QVariant(c.hashCSRT) : QVariant());
    return f.linhas();
}

// --- items ----------------------------------------------------------------------------------------

QStringList linhasICMSItemNFe(const LinhaNFe& item, const ContextoTX2NFe& c)
{
    const auto col = [&item](const char* nome) { return campoNFe(item, QLatin1String(nome)); };
    const SituacaoICMS s = situacaoICMS(item);
    const bool l3 = c.layout3();
    const bool temFCP = num(col("PFCP")) != 0 &&
                        !(inteiro(col("IND_IE_DEST")) == 9 && inteiro(col("IDDEST")) == 2);
    const bool deson = !nulo(col("VICMS_DESON")) && num(col("VICMS_DESON")) != 0;
    const bool mono = inteiro(col("MONOFASICA")) == 1;
    const auto se = [](bool condicao, const QVariant& v) { return condicao ? v : QVariant(); };

    Campos f;
    f(QStringLiteral("orig_N11"), s.origem);
    f(QStringLiteral("CST_N12"), s.csosn ? QVariant() : QVariant(s.cst));
    f(QStringLiteral("modBC_N13"),
      se(!s.cstEm({"30", "40", "41", "50", "60"}) && !s.tagEm({"002", "015", "053", "061"}), col("MOD_BC")));
    const bool comBase = s.cstEm({"00", "10", "20", "51", "70", "90"}) || s.csosnEm({"900"});
    const bool base51Zero = s.cstEm({"51"}) && dec(num(col("VBC")), 2) == QLatin1String("0.00");
    f(QStringLiteral("vBC_N15"), se(comBase && !base51Zero, valor2(col("VBC"))));
    f(QStringLiteral("pICMS_N16"),
      se(comBase && !base51Zero && !nulo(col("PICMS")),
         l3 ? valor4(col("PICMS")) : QVariant(dec(num(col("PICMS")) - num(col("PFCP")), 4))));
    f(QStringLiteral("vICMS_N17"),
      se(comBase && !base51Zero && !nulo(col("VICMS")),
         l3 ? valor2(col("VICMS")) : QVariant(dec(num(col("VICMS")) - num(col("VFCP")), 2))));
    f(QStringLiteral("vBCFCP_N17a"),
      se(!l3 && temFCP && s.cstEm({"10", "20", "51", "70", "90"}), valor2(col("VBC_FCP"))));
    const bool fcp = !l3 && temFCP && s.cstEm({"00", "10", "20", "51", "70", "90"});
    f(QStringLiteral("pFCP_N17b"), se(fcp, valor4(col("PFCP"))));
    f(QStringLiteral("vFCP_N17c"), se(fcp, valor2(col("VFCP"))));
    const bool fcpST = !l3 && s.cstEm({"10", "30", "70", "90"});
    f(QStringLiteral("vBCFCPST_N23a"), se(fcpST, valor2(col("VBC_FCP_ST"))));
    f(QStringLiteral("pFCPST_N23b"), se(fcpST, valor4(col("PFCP_ST"))));
    f(QStringLiteral("vFCPST_N23d"), se(fcpST, valor2(col("VFCP_ST"))));
    const bool st60 = !l3 && s.cstEm({"60"});
    f(QStringLiteral("pST_N26a"), se(st60, valor4(col("PST"))));
    f(QStringLiteral("vICMSSubstituto_N26b"), se(st60, valor2(col("VICMS_SUBSTITUTO"))));
    f(QStringLiteral("vBCFCPSTRet_N27a"), se(st60, valor2(col("VBC_FCP_ST_RET"))));
    f(QStringLiteral("pFCPSTRet_N27b"), se(st60, valor4(col("PFCP_ST_RET"))));
    f(QStringLiteral("vFCPSTRet_N27d"), se(st60, valor2(col("VFCP_ST_RET"))));
    f(QStringLiteral("vICMSDeson_N28a"),
      se(!l3 && deson && s.cstEm({"20", "30", "40", "41", "50", "70", "90"}), valor2(col("VICMS_DESON"))));
    const bool monoBase = mono && s.tagEm({"002", "015", "053"}) && !nulo(col("VICMS_MONO"));
    f(QStringLiteral("qBCMono_N37a"), se(monoBase, valor4(col("QBC_MONO"))));
    f(QStringLiteral("adRemICMS_N38"), se(monoBase, valor4(col("AD_REM_ICMS"))));
    f(QStringLiteral("vICMSMono_N39"), se(monoBase, valor2(col("VICMS_MONO"))));
    const bool comST = s.cstEm({"10", "30", "70", "90"}) || s.csosnEm({"203", "900"});
    const bool valorST = comST && !nulo(col("VICMS_ST"));
    f(QStringLiteral("modBCST_N18"), se(comST, col("MOD_BC_ST")));
    f(QStringLiteral("pMVAST_N19"),
      se(!l3 && comST && inteiro(col("MOD_BC_ST")) == 4 && !nulo(col("PMVA_ST")), valor4(col("PMVA_ST"))));
    f(QStringLiteral("vBCST_N21"), se(valorST, valor2(col("VBC_ST"))));
    f(QStringLiteral("pICMSST_N22"),
      se(valorST, l3 ? valor4(col("PICMS_ST")) : QVariant(dec(num(col("PICMS_ST")) - num(col("PFCP_ST")), 4))));
    f(QStringLiteral("vICMSST_N23"),
      se(valorST, l3 ? valor2(col("VICMS_ST")) : QVariant(dec(num(col("VICMS_ST")) - num(col("VFCP_ST")), 2))));
    const bool monoReten = mono && s.tagEm({"015"}) && !nulo(col("VICMS_MONO_RETEN"));
    f(QStringLiteral("qBCMonoReten_N39a"), se(monoReten, valor4(col("QBC_MONO_RETEN"))));
    f(QStringLiteral("adRemICMSReten_N40"), se(monoReten, valor4(col("AD_REM_ICMS_RETEN"))));
    f(QStringLiteral("vICMSMonoReten_N41"), se(monoReten, valor2(col("VICMS_MONO_RETEN"))));
    f(QStringLiteral("pRedAdRem_N47"), se(monoReten, valor2(col("PRED_AD_REM"))));
    f(QStringLiteral("motRedAdRem_N48"), se(monoReten, col("MOT_RED_AD_REM")));
    f(QStringLiteral("pRedBC_N14"),
      se(s.cstEm({"20", "51", "70", "90"}) || s.csosnEm({"900"}), valor2NaoZero(col("PRED_BC"))));
    f(QStringLiteral("pRedBCST_N20"),
      se(s.cstEm({"30", "70", "90"}) || s.csosnEm({"900"}), valor2NaoZero(col("PRED_BC_ST"))));
    bool motivo;
    if (l3)
        motivo = deson && s.cstEm({"20", "30", "40", "41", "50", "51", "70", "90"});
    else
        motivo = (deson && (s.cstEm({"30", "40", "41", "51"}) || s.tagEm({"090"}))) ||
                 (!nulo(col("CODIGO_BENEFICIO")) && deson && !nulo(col("MOT_DES_ICMS")));
    f(QStringLiteral("motDesICMS_N28"), se(motivo, col("MOT_DES_ICMS")));
    f(QStringLiteral("indDeduzDeson_N28b"),
      se(!l3 && c.nt2023004_111 && deson && s.cstEm({"20", "30", "40", "41", "50", "51", "70", "90"}),
         inteiro(col("MOT_DES_ICMS")) == 7 ? 1 : 0));
    const bool diferimento = !l3 && s.tagEm({"051"}) && num(col("VICMS_DIF")) > 0;
    f(QStringLiteral("VICMSOP_N16A"), se(diferimento, QVariant(dec(num(col("VICMS_OP")), 2))));
    f(QStringLiteral("PDIF_N16B"), se(diferimento, QVariant(dec(num(col("PDIF")), 4))));
    f(QStringLiteral("VICMSDIF_N16C"), se(diferimento, QVariant(dec(num(col("VICMS_DIF")), 2))));
    f(QStringLiteral("cBenefRBC_N14a"),
      se(diferimento && num(col("PRED_BC")) > 0 && c.nt2019001_162,
         nulo(col("CODIGO_AJUSTE_RBC")) ? QVariant(QStringLiteral("0")) : col("CODIGO_AJUSTE_RBC")));
    const bool mono53 = mono && s.tagEm({"053"});
    f(QStringLiteral("vICMSMonoOP_N41a"), se(mono53, valor2(col("VICMS_MONO_OP"))));
    f(QStringLiteral("pDif_n42"), se(mono53, valor4(col("PDIF_MONO"))));
    f(QStringLiteral("vICMSMonoDif_N43"), se(mono53, valor2(col("VICMS_MONO_DIF"))));
    const bool retido = s.cstEm({"60"});
    const auto retidoValor = [&](const char* coluna) {
        return nulo(col(coluna)) ? QVariant(QStringLiteral("0.00")) : valor2(col(coluna));
    };
    if (l3) {
        f(QStringLiteral("vBCSTRet_N26"), se(retido, retidoValor("VBC_ST")));
        f(QStringLiteral("vICMSSTRet_N27"), se(retido, retidoValor("VICMS_ST")));
        f(QStringLiteral("vBCSTDest_N31"), se(retido, QVariant(QStringLiteral("0.00"))));
        f(QStringLiteral("vICMSSTDest_N32"), se(retido, QVariant(QStringLiteral("0.00"))));
    } else {
        f(QStringLiteral("vBCSTRet_N26"), se(retido, retidoValor("VBC_ST_RET")));
        f(QStringLiteral("vICMSSTRet_N27"), se(retido, retidoValor("VICMS_ST_RET")));
        f(QStringLiteral("vBCSTDest_N31"), se(retido, retidoValor("VBC_ST_DEST")));
        f(QStringLiteral("vICMSSTDest_N32"), se(retido, retidoValor("VICMS_ST_DEST")));
    }
    f(QStringLiteral("vICMSDeson_N27a"), QVariant());
    const bool mono61 = mono && s.tagEm({"061"});
    f(QStringLiteral("qBCMonoRet_N43a"), se(mono61, valor4(col("QBC_MONO_RET"))));
    f(QStringLiteral("adRemICMSRet_N44"), se(mono61, valor4(col("AD_REM_ICMS_RET"))));
    f(QStringLiteral("vICMSMonoRet_N45"), se(mono61, valor2(col("VICMS_MONO_RET"))));
    f(QStringLiteral("CSOSN_N12a"), se(s.csosn, QVariant(s.cst)));
    const bool credito = s.csosnEm({"101", "201", "900"});
    f(QStringLiteral("pCredSN_N29"), se(credito && num(col("PCRED_SN")) != 0, valor4(col("PCRED_SN"))));
    f(QStringLiteral("vCredICMSSN_N30"), se(credito && num(col("VCRED_ICMS_SN")) != 0, valor2(col("VCRED_ICMS_SN"))));
    return f.linhas();
}

QStringList linhasItemNFe(const LinhaNFe& item, int nItem, const ContextoTX2NFe& c)
{
    const auto col = [&item](const char* nome) { return campoNFe(item, QLatin1String(nome)); };
    const bool l3 = c.layout3();
    Campos f;
    f(QStringLiteral("nItem_H02"), nItem);
    f(QStringLiteral("cProd_I02"), col("CPROD_I02"));
    QVariant gtin;
    if (l3)
        gtin = nulo(col("EAN")) ? QVariant(QStringLiteral(" ")) : col("EAN");
    else
        gtin = !nulo(col("DUN14")) ? col("DUN14") : !nulo(col("EAN")) ? col("EAN") : QVariant(QStringLiteral("SEM GTIN"));
    const double embalagem = num(col("QUANTIDADE_EMBALAGEM"));
    const bool caixa = c.unidadeCaixa && inteiro(col("QUANTIDADE_EXPEDIDA")) == 1 && embalagem > 1;
    f(QStringLiteral("cEAN_I03"), caixa && inteiro(col("EAN14_VALIDO")) == 1 && textoCampo(col("EAN14")).size() == 14
                                      ? col("EAN14")
                                      : gtin);
    f(QStringLiteral("cBarra_I03a"), c.nt2020005_100 ? col("CODIGO_BARRA_PROPRIO") : QVariant());
    const QString clienteProduto = textoCampo(col("CODIGO_PRODUTO_CLIENTE"));
    f(QStringLiteral("xProd_I04"), clienteProduto.isEmpty() ? col("DESCRICAO")
                                                            : QVariant(clienteProduto + QStringLiteral(" - ") +
                                                                       textoCampo(col("DESCRICAO"))));
    f(QStringLiteral("NCM_I05"), col("NCM_I05"));
    f(QStringLiteral("CEST_I05c"), col("CEST"));
    f(QStringLiteral("indEscala_I05d"), !l3 && !nulo(col("CEST")) ? QVariant(QStringLiteral("S")) : QVariant());
    f(QStringLiteral("CNPJFab_I05e"), col("CNPJFAB_I05E"));
    f(QStringLiteral("cBenef_I05f"), l3 ? QVariant() : col("CODIGO_BENEFICIO"));
    f(QStringLiteral("EXTIPI_I06"), col("EXTIPI_I06"));
    f(QStringLiteral("CFOP_I08"), col("CFOP_I08"));
    f(QStringLiteral("uCom_I09"), caixa ? QVariant(QStringLiteral("CX")) : col("UCOM_I09"));
    const bool soValor = textoCampo(col("TIPO_DEVOLUCAO")) == QLatin1String("V");
    const QVariant quantidade = soValor ? QVariant(QStringLiteral("0")) : valor4(col("QUANTIDADE"));
    f(QStringLiteral("qCom_I10"), caixa && !soValor ? QVariant(dec(num(col("QUANTIDADE")) / embalagem, 4)) : quantidade);
    f(QStringLiteral("vUnCom_I10a"),
      caixa ? QVariant(dec(num(col("VALOR_UNITARIO")) * embalagem, 10)) : col("VUNCOM_I10A"));
    const bool descontoPedido = textoCampo(col("ORIGEM")) == QLatin1String("A") && num(col("VDESC")) > 0;
    f(QStringLiteral("vProd_I11"), descontoPedido
                                       ? QVariant(dec(num(col("QUANTIDADE")) * num(col("VALOR_UNITARIO")), 2))
                                       : valor2(col("VALOR_TOTAL")));
    f(QStringLiteral("cEANTrib_I12"), gtin);
    f(QStringLiteral("cBarraTrib_I71"), c.nt2020005_100 ? col("CODIGO_BARRA_PROPRIO") : QVariant());
    f(QStringLiteral("uTrib_I13"), col("UTRIB_I13"));
    f(QStringLiteral("qTrib_I14"), quantidade);
    f(QStringLiteral("vUnTrib_I14a"), col("VUNTRIB_I14A"));
    f(QStringLiteral("vFrete_I15"), valor2NaoZero(col("VFRETE")));
    for (const char* chave : {"vSeg_I16", "vDesc_I17", "vOutro_I17a", "indTot_I17b"})
        f(QLatin1String(chave), col(chave));
    f(QStringLiteral("pDevol_UA02"), valor2NaoZero(col("PDEVOL")));
    f(QStringLiteral("vIPIDevol_UA04"), valor2NaoZero(col("VIPI_DEVOL")));
    f(QStringLiteral("infAdProd_V01"), col("INFADPROD_V01"));
    QStringList linhas = f.linhas();
    linhas += linhasICMSItemNFe(item, c);

    Campos g;
    for (const char* chave : {"cEnq_O06", "CST_O09", "vBC_O10", "pIPI_O13", "vIPI_O14", "vBC_P02", "vDespAdu_P03",
                              "vII_P04", "vIOF_P05", "CST_Q06", "vBC_Q07", "pPis_Q08", "vPIS_Q09", "qBCProd_Q10",
                              "vAliqProd_Q11", "CST_S06", "vBC_S07", "pcofins_S08", "vcofins_S11", "qBCProd_S09",
                              "vAliqProd_S10"})
        g(QLatin1String(chave), col(chave));
    g(QStringLiteral("cProdANP_L102"), l3 ? col("CPRODANP_L102") : QVariant());
    g(QStringLiteral("UFCons_L120"), l3 ? col("UFCONS_L120") : QVariant());
    g(QStringLiteral("vTotTrib_M02"), col("VTOTTRIB_M02"));
    for (const char* chave : {"UFCons_LA06", "cProdANP_LA02", "descANP_LA03", "pBio_LA17"})
        g(QLatin1String(chave), l3 ? QVariant() : col(chave));
    for (const char* chave : {"nRECOPI_LB01", "vBCUFDest_NA03", "vBCFCPUfDest_NA04", "pFCPUFDest_NA05",
                              "pICMSUFDest_NA07", "pICMSInter_NA09", "pICMSInterPart_NA11", "vFCPUFDest_NA13",
                              "vICMSUFDest_NA15", "vICMSUFRemet_NA17"})
        g(QLatin1String(chave), col(chave));
    g(QStringLiteral("xPED_I30"), QVariant());
    g(QStringLiteral("nItemPed_I31"), QVariant());
    const QString pedido = textoCampo(col("PEDIDO_CLIENTE")).left(15);
    g(QStringLiteral("xPED_I60"), pedido.isEmpty() ? QVariant() : QVariant(pedido));
    const int itemPedido = nulo(col("ITEM_PEDIDO_CLIENTE")) ? nItem : inteiro(col("ITEM_PEDIDO_CLIENTE"));
    g(QStringLiteral("nItemPed_I61"),
      pedido.isEmpty() ? QVariant() : QVariant(QStringLiteral("%1").arg(itemPedido, 6, 10, QLatin1Char('0'))));
    return linhas + g.linhas();
}

QStringList linhasCreditoPresumidoNFe(const LinhaNFe& item, const ContextoTX2NFe& c)
{
    if (num(campoNFe(item, QStringLiteral("V_CRED_PRESUMIDO"))) <= 0 || c.layout3() || !c.nt2019001_162)
        return {};
    QStringList linhas{QStringLiteral("INCLUIRPARTE=I05G")};
    escreverCampoNFe(linhas, QStringLiteral("cCredPresumido_I05h"), campoNFe(item, QStringLiteral("C_CRED_PRESUMIDO")));
    escreverCampoNFe(linhas, QStringLiteral("pCredPresumido_I05i"),
                     valor4(campoNFe(item, QStringLiteral("P_CRED_PRESUMIDO"))));
    escreverCampoNFe(linhas, QStringLiteral("vCredPresumido_I05j"),
                     valor2(campoNFe(item, QStringLiteral("V_CRED_PRESUMIDO"))));
    linhas.append(QStringLiteral("SALVARPARTE=I05G"));
    return linhas;
}

QStringList linhasDeclaracaoImportacaoNFe(const LinhaNFe& di, const QList<LinhaNFe>& adicoes,
                                          const ContextoTX2NFe& c)
{
    const auto col = [&di](const char* nome) { return campoNFe(di, QLatin1String(nome)); };
    const auto data = [](const QVariant& v) {
        return nulo(v) ? QVariant() : QVariant(v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")));
    };
    const bool contaPropria = inteiro(col("IMPORT_TIPO_INTERMEDIADOR")) == 1;
    const QString documento = SomenteNumeros(textoCampo(col("DOC_TERCEIRO")));
    const QString ufTerceiro = textoCampo(col("UF_TERCEIRO"));
    Campos f;
    f(QStringLiteral("nDI_I19"), col("NUMERO_DI"));
    f(QStringLiteral("dDI_I20"), data(col("DATA_DI")));
    f(QStringLiteral("xLocDesemb_I21"), col("LOCAL_DESEMBARACO"));
    f(QStringLiteral("UFDesemb_I22"), col("UF_DESEMBARACO"));
    QVariant uf, cnpj, cpf;
    if (!contaPropria) {
        if (c.nt2023004_111) {
            if (ufTerceiro != QLatin1String("EX") && !ufTerceiro.isEmpty())
                uf = ufTerceiro;
            if (documento.size() == 14)
                cnpj = documento;
            else if (!documento.isEmpty())
                cpf = documento;
        } else {
            uf = ufTerceiro.isEmpty() ? QVariant() : QVariant(ufTerceiro);
            cnpj = documento.isEmpty() ? QVariant() : QVariant(documento);
        }
    }
    f(QStringLiteral("ufTerceiro_I23e"), uf);
    f(QStringLiteral("dDesemb_I23"), data(col("DATA_DESEMBARACO")));
    f(QStringLiteral("tpViaTransp_I23a"), col("VIA_TRANSPORTE"));
    f(QStringLiteral("vAFRMM_I23b"), inteiro(col("VIA_TRANSPORTE")) == 1 ? valor2(col("VAFRMM")) : QVariant());
    f(QStringLiteral("tpIntermedio_I23c"), col("TIPO_INTERMEDIO"));
    f(QStringLiteral("cnpj_I23d"), cnpj);
    f(QStringLiteral("CPF_I23d1"), cpf);
    f(QStringLiteral("cExportador_I24"), col("CODIGO_EXPORTADOR"));
    QStringList linhas{QStringLiteral("INCLUIRPARTE=DI")};
    linhas += f.linhas();
    int sequencia = 0;
    for (const LinhaNFe& adicao : adicoes) {
        const auto a = [&adicao](const char* nome) { return campoNFe(adicao, QLatin1String(nome)); };
        Campos g;
        g(QStringLiteral("nAdicao_I26"), a("NUMERO_ADICAO"));
        g(QStringLiteral("nSeqAdic_I27"), ++sequencia);
        g(QStringLiteral("cFabricante_I28"), a("CODIGO_FABRICANTE"));
        g(QStringLiteral("vDescDI_I29"), num(a("VALOR_DESCONTO")) == 0 ? QVariant() : valor2(a("VALOR_DESCONTO")));
        g(QStringLiteral("nDraw_I29a"), a("NUMERO_DRAWBACK"));
        linhas << QStringLiteral("INCLUIRPARTE=ADI") << g.linhas() << QStringLiteral("SALVARPARTE=ADI");
    }
    linhas.append(QStringLiteral("SALVARPARTE=DI"));
    return linhas;
}

// --- note parts -----------------------------------------------------------------------------------

QStringList linhasCobrancaNFe(const QList<LinhaNFe>& fatura, int ambiente, const QDate& hoje)
{
    if (fatura.isEmpty())
        return {};
    const LinhaNFe& primeira = fatura.first();
    const auto col = [&primeira](const char* nome) { return campoNFe(primeira, QLatin1String(nome)); };
    const QVariant desconto = col("VALOR_DESCONTO");
    const bool comDesconto = ambiente == 2 || (hoje.isValid() && hoje >= QDate(2018, 9, 3)) || num(desconto) != 0;
    Campos f;
    f(QStringLiteral("nFat_Y03"), col("NUMERO_FATURA"));
    f(QStringLiteral("vOrig_Y04"), valor2(col("VALOR_ORIGINAL")));
    f(QStringLiteral("vDesc_Y05"), comDesconto ? QVariant(dec(num(desconto), 2)) : QVariant());
    f(QStringLiteral("vLiq_Y06"), valor2(col("VALOR_LIQUIDO")));
    QStringList linhas{QStringLiteral("INCLUIRCOBRANCA")};
    linhas << f.linhas() << QStringLiteral("SALVARCOBRANCA");
    int numero = 0;
    for (const LinhaNFe& duplicata : fatura) {
        Campos d;
        d(QStringLiteral("nDup_Y08"), QStringLiteral("%1").arg(++numero, 3, 10, QLatin1Char('0')));
        const QVariant vencimento = campoNFe(duplicata, QStringLiteral("VENCIMENTO"));
        d(QStringLiteral("dVenc_Y09"),
          nulo(vencimento) ? QVariant() : QVariant(vencimento.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"))));
        d(QStringLiteral("vDup_Y10"), valor2(campoNFe(duplicata, QStringLiteral("VALOR_DUPLICATA"))));
        linhas << QStringLiteral("INCLUIRCOBRANCA") << d.linhas() << QStringLiteral("SALVARCOBRANCA");
    }
    return linhas;
}

QStringList linhasExportacaoNFe(const LinhaNFe& nota, const LinhaNFe* comercio)
{
    QVariant uf, local;
    if (comercio) {
        uf = campoNFe(*comercio, QStringLiteral("UF_SAIDA_PAIS"));
        local = campoNFe(*comercio, QStringLiteral("LOCAL_EXPORTA"));
    } else {
        const int finalidade = inteiro(campoNFe(nota, QStringLiteral("FINALIDADE")));
        const bool exportacao = finalidade == 2 || (finalidade == 1 && !nulo(campoNFe(nota, QStringLiteral("LOCAL_EMBARQUE"))));
        if (!exportacao || !textoCampo(campoNFe(nota, QStringLiteral("CFOP_NOTA"))).startsWith(QLatin1Char('7')) ||
            textoCampo(campoNFe(nota, QStringLiteral("ORIGEM"))) != QLatin1String("A"))
            return {};
        uf = campoNFe(nota, QStringLiteral("UF_EMBARQUE"));
        local = campoNFe(nota, QStringLiteral("LOCAL_EMBARQUE"));
    }
    Campos f;
    f(QStringLiteral("UFSaidaPais_ZA02"), uf);
    f(QStringLiteral("xLocExporta_ZA03"), local);
    f(QStringLiteral("UFEmbarq_ZA02"), QVariant());
    f(QStringLiteral("xLocEmbarq_ZA03"), QVariant());
    return f.linhas();
}

QStringList linhasObservacaoContribuinteNFe(const LinhaNFe& nota)
{
    const auto col = [&nota](const char* nome) { return campoNFe(nota, QLatin1String(nome)); };
    const auto observacao = [](const char* campo, const QString& texto) {
        return QStringList{QStringLiteral("xCampo_Z05=") + QLatin1String(campo), QStringLiteral("xTexto_Z06=") + texto};
    };
    const QString filial = textoCampo(col("OBS_CONT"));
    if (textoCampo(col("ORIGEM")) == QLatin1String("F") && !filial.isEmpty())
        return observacao("Filial", filial);
    const QString mapa = textoCampo(col("NUMERO_MAPA_INCENTIVO"));
    if (inteiro(col("ITENS_PRECOCE")) > 0 && !mapa.isEmpty())
        return observacao("Precoce_MS", mapa);
    if (inteiro(col("INFORMA_VALOR_CONTAINER_OBS")) == 1 && !nulo(col("VALOR_COBERTURA_CONTAINER")))
        return observacao("ValorContainer", dec(num(col("VALOR_COBERTURA_CONTAINER")), 2));
    return {};
}

QStringList linhasReferenciaNFe(const LinhaNFe& r, const QString& versaoXml)
{
    const auto col = [&r](const char* nome) { return campoNFe(r, QLatin1String(nome)); };
    const QString tipo = textoCampo(col("TIPO"));
    const bool antigo = versaoXml.trimmed().startsWith(QLatin1Char('2'));
    const bool chave = !nulo(col("CHAVE_ACESSO"));
    const bool cte = !nulo(col("CHAVE_CTE"));
    const bool produtor = tipo == QLatin1String("P") || textoCampo(col("MODELO")) == QLatin1String("04");
    Campos f;
    // A key of the old layout and its current one: the value goes to one of them.
    const auto par = [&](const QString& velha, const QString& atual, const QVariant& valor) {
        f(velha, antigo ? valor : QVariant());
        f(atual, antigo ? QVariant() : valor);
    };
    if (tipo == QLatin1String("F")) {
        f(QStringLiteral("mod_BA21"), col("MODELO"));
        f(QStringLiteral("nECF_BA22"), col("NUMERO_ECF"));
        f(QStringLiteral("nCOO_BA23"), col("NUMERO_COO"));
    } else if (tipo == QLatin1String("C")) {
        f(QStringLiteral("refNFe_BA02"), col("CHAVE_ACESSO"));
        if (!chave) {
            f(QStringLiteral("cUF_BA04"), col("CODIGO_UF"));
            f(QStringLiteral("AAMM_BA05"), col("ANO_MES"));
            f(QStringLiteral("CNPJ_BA06"), col("CNPJ"));
            f(QStringLiteral("mod_BA07"), col("MODELO"));
            f(QStringLiteral("serie_BA08"), col("SERIE"));
            f(QStringLiteral("nNF_BA09"), col("NUMERO"));
        }
    } else if (tipo == QLatin1String("D") || tipo == QLatin1String("P")) {
        const bool papel = !chave && !cte;
        par(QStringLiteral("refNFe_B13"), QStringLiteral("refNFe_BA02"), tipo == QLatin1String("D") ? col("CHAVE_ACESSO") : QVariant());
        const QVariant uf = col("CODIGO_UF"), aamm = col("ANO_MES"), cnpj = col("CNPJ"), modelo = col("MODELO"),
                       serie = col("SERIE"), numero = col("NUMERO");
        const bool notaPapel = papel && !produtor;
        const bool notaProdutor = papel && produtor;
        par(QStringLiteral("cUF_B15"), QStringLiteral("cUF_BA04"), notaPapel ? uf : QVariant());
        par(QStringLiteral("cUF_B20b"), QStringLiteral("cUF_BA11"), notaProdutor ? uf : QVariant());
        par(QStringLiteral("AAMM_B16"), QStringLiteral("AAMM_BA05"), notaPapel ? aamm : QVariant());
        par(QStringLiteral("AAMM_B20c"), QStringLiteral("AAMM_BA12"), notaProdutor ? aamm : QVariant());
        par(QStringLiteral("CNPJ_B17"), QStringLiteral("CNPJ_BA06"), notaPapel ? cnpj : QVariant());
        par(QStringLiteral("CNPJ_B20d"), QStringLiteral("CNPJ_BA13"), notaProdutor ? cnpj : QVariant());
        par(QStringLiteral("CPF_B20e"), QStringLiteral("CPF_BA14"), notaProdutor ? col("CPF") : QVariant());
        par(QStringLiteral("IE_B20f"), QStringLiteral("IE_BA15"), notaProdutor ? col("INSCRICAO_ESTADUAL") : QVariant());
        // No model of a paper note when a CT-e is what the note returns.
        par(QStringLiteral("mod_B18"), QStringLiteral("mod_BA07"), notaPapel ? modelo : QVariant());
        par(QStringLiteral("mod_B20g"), QStringLiteral("mod_BA16"), notaProdutor ? modelo : QVariant());
        par(QStringLiteral("serie_B19"), QStringLiteral("serie_BA08"), notaPapel ? serie : QVariant());
        par(QStringLiteral("serie_B20h"), QStringLiteral("serie_BA17"), notaProdutor ? serie : QVariant());
        par(QStringLiteral("nNF_B20"), QStringLiteral("nNF_BA09"), notaPapel ? numero : QVariant());
        par(QStringLiteral("nNF_B20ha"), QStringLiteral("nNF_BA18"), notaProdutor ? numero : QVariant());
        f(QStringLiteral("refCTe_BA19"), col("CHAVE_CTE"));
        if (tipo == QLatin1String("P"))
            f(QStringLiteral("REFNFE_BA02"), col("CHAVE_ACESSO"));
    } else {
        f(QStringLiteral("refNFe_BA02"), col("CHAVE_ACESSO"));
    }
    const QStringList campos = f.linhas();
    if (campos.isEmpty())
        return {};
    return QStringList{QStringLiteral("INCLUIRPARTE=Nref")} + campos + QStringList{QStringLiteral("SALVARPARTE=Nref")};
}
