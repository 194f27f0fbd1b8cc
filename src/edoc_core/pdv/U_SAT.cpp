#include "edoc_core/pdv/U_SAT.h"

#include "edoc_core/tx2/tx2_pdv.h"
#include "frame/U_MERVA.h"
#include "platform/core/private_temp.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/net/form_encoding.h"

#include <QDir>
#include <QHash>

namespace {

const QString kCaminhoSat = QStringLiteral("/ManagerAPIWeb/nfce/");
const QString kDelimitadorDiferente = QStringLiteral(
    "O Delimitador de arquivo, para documentos do tipo CFE, configurado no sitema está diferente do Delimitador "
    "configurado no NeverStop, por favor verifique.");

QString sqlCupomSat()
{
    return QStringLiteral(
        "SELECT /*PRG#5108*/ C.SEQUENCIAL_PDV, C.NUMERO_CUPOM, C.CHAVE_ACESSO, C.SITUACAO, C.CRIACAO_USER, "
        "C.TIPO_EMISSAO_NFCE, PDV.NFCE_IMPRESSORA, P.SAT_DELIMITADOR, PDV.SAT_SERIE, PDV.SAT_PORTA, PDV.SAT_IP, "
        "P.CNPJ_SOFTWARE_HOUSE, PDV.SAT_VERSAO, PE.SAT_ID_MODELO_DOCUMENTO, PDV.SAT_SIGN_AC, PDV.FORMA_IMPRESSAO, "
        "DECODE(NVL(C.CPF, '00000000000'), '00000000000', 0, 1) INFORMADO_CLIENTE, "
        "CL.ENDERECO CLI_END, CL.BAIRRO CLI_BAIRRO, INITCAP(CL.CIDADE) CLI_MUNI, CL.UF CLI_UF, "
        "MERVA_PDV.SO_NUMERO(E.CGC) CNPJ, P.EDOC_GRUPO, P.EDOC_USUARIO, P.EDOC_SENHA "
        "FROM MERVA_PDV.CUPOM C "
        "JOIN MERVA_PDV.PDV PDV ON PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV "
        "JOIN MERVA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_PDV.PARAMETRO_EMPRESA PE ON PE.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_PDV.CLIENTE CL ON CL.CODIGO_CLIENTE = C.CODIGO_CLIENTE "
        "WHERE C.ID_CUPOM = :id_cupom");
}

QString sqlParametroPdv()
{
    return QStringLiteral(
        "SELECT /*PRG#5108*/ PDV.SAT_PORTA, PDV.SAT_IP, PDV.SEQUENCIAL_PDV, PDV.NFCE_IMPRESSORA, PDV.SAT_SERIE, "
        "PDV.FORMA_IMPRESSAO, MERVA_PDV.SO_NUMERO(E.CGC) CNPJ, P.EDOC_GRUPO, P.EDOC_USUARIO, P.EDOC_SENHA, "
        "P.SAT_DELIMITADOR "
        "FROM MERVA_PDV.PDV PDV "
        "LEFT JOIN MERVA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = PDV.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = PDV.CODIGO_EMPRESA "
        "WHERE PDV.SEQUENCIAL_PDV = :sequencial_pdv");
}

QString sqlTagsSat()
{
    return QStringLiteral(
        "SELECT /*PRG#5108*/ TRIM(PDV.SAT_VERSAO) VERSAODADOSENT_A03, "
        "DECODE(PE.IDENTIFICACAO_AMBIENTE_NFCE, 2, '22222222222222', P.CNPJ_SOFTWARE_HOUSE) CNPJ_B11, "
        "TRIM(PDV.SAT_SIGN_AC) SIGNAC_B12, LPAD(C.SEQUENCIAL_PDV, 3, '0') NUMEROCAIXA_B14, "
        "DECODE(PE.IDENTIFICACAO_AMBIENTE_NFCE, 2, '11111111111111', LPAD(MERVA_PDV.SO_NUMERO(E.CGC), 14, '0')) "
        "CNPJ_C02, "
        "DECODE(PE.IDENTIFICACAO_AMBIENTE_NFCE, 2, '111111111111', "
        "NVL(MERVA_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL), ' ')) IE_C12, "
        "' ' IM_C13, ' ' CREGTRIBISSQN_C15, 'N' INDRATISSQN_C16, "
        "CASE WHEN LENGTH(C.CPF) = 14 AND C.CPF <> '00000000000' AND NVL(CL.UF, ' ') <> 'EX' THEN C.CPF "
        "ELSE ' ' END CNPJ_E02, "
        "CASE WHEN LENGTH(C.CPF) < 14 AND C.CPF <> '00000000000' AND NVL(CL.UF, ' ') <> 'EX' THEN C.CPF END CPF_E03, "
        "CL.RAZAO_SOCIAL XNOME_E04, "
        "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN CL.ENDERECO END XLGR_G02, "
        "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN NVL(CL.NUMERO, 'S/N') END NRO_G03, "
        "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN CL.BAIRRO END XBAIRRO_G05, "
        "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN INITCAP(CL.CIDADE) END XMUN_G06, "
        "CASE WHEN NVL(C.CPF, '00000000000') <> '00000000000' THEN CL.UF END UF_G07, "
        "TO_CHAR(CASE WHEN NVL(C.VALOR_APROXIMADO_TRIBUTOS, 0) > 0 THEN C.VALOR_APROXIMADO_TRIBUTOS "
        "ELSE NVL(C.VALOR_TOTAL_TRIBUTOS, 0) END, 'FM9999999990.00') VCFELEI12741_W22, "
        "NULL FIM "
        "FROM MERVA_PDV.CUPOM C "
        "JOIN MERVA_PDV.PDV PDV ON PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV "
        "LEFT JOIN MERVA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_PDV.PARAMETRO_EMPRESA PE ON PE.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_PDV.CLIENTE CL ON CL.CODIGO_CLIENTE = C.CODIGO_CLIENTE "
        "WHERE C.ID_CUPOM = :P_ID_CUPOM");
}

// PIS and COFINS by rate: codes 01 and 02, and every code but the quantity's (03) and the untaxed
// ones (04, 06 to 09).
QString comBaseContribuicao(const QString& cst)
{
    return QStringLiteral("(%1 IN ('01', '02') OR %1 NOT IN ('01', '02', '03', '04', '06', '07', '08', '09'))").arg(cst);
}

QString sqlTagsSatItem()
{
    return QStringLiteral(
        "SELECT /*PRG#5108*/ (SELECT COUNT(*) FROM MERVA_PDV.CUPOM_ITEM I2 WHERE I2.ID_CUPOM = I.ID_CUPOM "
        "AND I2.SEQUENCIAL_INS <= I.SEQUENCIAL_INS) NITEM_H02, I.CODIGO_PRODUTO CPROD_I02, NULL CEAN_I03, "
        "I.DESCRICAO XPROD_I04, I.NCM NCM_I05, I.CODIGO_NATUREZA_OPERACAO CFOP_I06, I.UNIDADE UCOM_I07, "
        "TO_CHAR(I.QUANTIDADE, 'FM9999999990.0000') QCOM_I08, TO_CHAR(I.VALOR_UNITARIO, 'FM9999999990.00') "
        "VUNCOM_I09, 'A' INDREGRA_I11, "
        "CASE WHEN NVL(I.VALOR_DESCONTO, 0) <> 0 OR NVL(I.VALOR_ACRESCIMO, 0) <> 0 "
        "THEN TO_CHAR(NVL(I.VALOR_DESCONTO, 0), 'FM9999999990.00') END VDESC_I12, "
        "CASE WHEN NVL(I.VALOR_DESCONTO, 0) <> 0 OR NVL(I.VALOR_ACRESCIMO, 0) <> 0 "
        "THEN TO_CHAR(NVL(I.VALOR_ACRESCIMO, 0), 'FM9999999990.00') END VOUTRO_I13, "
        "TO_CHAR(NVL(I.VALOR_APROXIMADO_TRIBUTOS, 0), 'FM9999999990.00') VITEM12741_M02, "
        // The origin goes with every ICMS code, the simplified regime's too: each group of the CF-e has it.
        "CASE WHEN I.ICMS_CST IN ('000', '010', '020', '030', '040', '041', '050', '051', '060', '070', '090', "
        "'100', '101', '102', '110', '120', '130', '140', '141', '150', '151', '160', '170', '190', '200', '201', "
        "'202', '210', '220', '230', '240', '241', '250', '251', '260', '270', '290', '500', '900') "
        "THEN DECODE(I.ORIGEM, 9, '0', TO_CHAR(I.ORIGEM)) END ORIG_N06, "
        "CASE WHEN I.ICMS_CST IN ('000', '020', '040', '041', '060', '090') THEN SUBSTR(I.ICMS_CST, 2, 2) END CST_N07, "
        "CASE WHEN I.ICMS_CST IN ('000', '020', '090') THEN TO_CHAR(I.ICMS_ALIQUOTA, 'FM990.00') END PICMS_N08, "
        // The simplified regime's code is written whole: its three digits are the code, not an
        // origin and a code as the normal regime's are stored.
        "CASE WHEN I.ICMS_CST IN ('101', '102', '201', '202', '500', '900') THEN I.ICMS_CST END CSOSN_N10, "
        "I.PIS_CST CST_Q07, "
        "CASE WHEN %1 THEN TO_CHAR(I.QUANTIDADE * I.VALOR_UNITARIO, 'FM9999999990.00') END VBC_Q08, "
        "CASE WHEN %1 THEN TO_CHAR(NVL(I.PIS_ALIQUOTA, 0) / 100, 'FM0.0000') END PPIS_Q09, "
        "CASE WHEN I.PIS_CST = '03' THEN TO_CHAR(I.QUANTIDADE, 'FM999999999990.0000') END QBCPROD_Q11, "
        "CASE WHEN I.PIS_CST = '03' THEN TO_CHAR(NVL(I.PIS_ALIQUOTA, 0), 'FM99999999990.0000') END VALIQPROD_Q12, "
        "I.COFINS_CST CST_S07, "
        "CASE WHEN %2 THEN TO_CHAR(I.QUANTIDADE * I.VALOR_UNITARIO, 'FM9999999990.00') END VBC_S08, "
        "CASE WHEN %2 THEN TO_CHAR(NVL(I.COFINS_ALIQUOTA, 0) / 100, 'FM0.0000') END PCOFINS_S09, "
        "CASE WHEN I.COFINS_CST = '03' THEN TO_CHAR(I.QUANTIDADE, 'FM999999999990.0000') END QBCPROD_S11, "
        "CASE WHEN I.COFINS_CST = '03' THEN TO_CHAR(NVL(I.COFINS_ALIQUOTA, 0), 'FM99999999990.0000') END "
        "VALIQPROD_S12, "
        "NULL FIM "
        "FROM MERVA_PDV.CUPOM_ITEM I WHERE I.ID_CUPOM = :P_ID_CUPOM ORDER BY I.SEQUENCIAL_INS")
        .arg(comBaseContribuicao(QStringLiteral("I.PIS_CST")), comBaseContribuicao(QStringLiteral("I.COFINS_CST")));
}

QString sqlTagsRecebCupom()
{
    // Card receipts, then the other typed ones, then cash, whose amount carries the change.
    return QStringLiteral(
        "SELECT /*PRG#5108*/ F.CODIGO_FORMA_PGTO_SEFAZ CMP_WA03, "
        "TO_CHAR(R.VALOR + DECODE(F.CODIGO_FORMA_PGTO_SEFAZ, '01', NVL(C.VALOR_TROCO, 0), 0), 'FM9999999990.00') "
        "VMP_WA04, NULL CADMC_WA05, NULL FIM, "
        "CASE WHEN R.ORIGEM = 'T' THEN 1 WHEN F.CODIGO_FORMA_PGTO_SEFAZ = '01' THEN 3 ELSE 2 END ORDEM, "
        "R.ID_CUPOM_RECEBIMENTO "
        "FROM MERVA_PDV.CUPOM_RECEBIMENTO R "
        "JOIN MERVA_PDV.CUPOM C ON C.ID_CUPOM = R.ID_CUPOM "
        "JOIN MERVA_PDV.FORMA_PAGAMENTO F ON F.CODIGO_FORMA_PGTO = R.CODIGO_FORMA_PGTO "
        "WHERE R.ID_CUPOM = :P_ID_CUPOM "
        "AND NOT (R.ORIGEM = 'T' AND F.CODIGO_FORMA_PGTO_SEFAZ = '01') AND %1 "
        "ORDER BY 5, 6").arg(sqlRecebimentoEfetivo(QStringLiteral("R")));
}

QString textoCampo(const db::Field& campo)
{
    if (campo.isNull())
        return {};
    if (campo.isNumeric())
        return QString::number(qint64(campo.asFloat()));
    return campo.asString();
}

// The n-th field (from 1) of a reply by the delimiter.
QString campoN(const QStringList& campos, int n)
{
    return n >= 1 && n <= campos.size() ? campos.at(n - 1).trimmed() : QString();
}

} // namespace

TF_SAT::TF_SAT(QObject* parent)
    : QObject(parent), Q_PDV_CUPOM(new db::Query(this, aliasConexaoPDV())), Q_PDV_CUPOM_DBE(new db::Query(this)),
      Q_PARAMETRO_PDV(new db::Query(this, aliasConexaoPDV())), Q_TagsSAT(new db::Query(this, aliasConexaoPDV())),
      Q_TagsSatItem(new db::Query(this, aliasConexaoPDV())), Q_TagsRecebCupom(new db::Query(this, aliasConexaoPDV())),
      IdHTTP1(new ClienteManagerEdoc(this))
{
    setObjectName(QStringLiteral("F_SAT"));
    Q_PDV_CUPOM->setSqlText(sqlCupomSat());
    Q_PDV_CUPOM_DBE->setSqlText(sqlCupomSat());
    Q_PARAMETRO_PDV->setSqlText(sqlParametroPdv());
    Q_TagsSAT->setSqlText(sqlTagsSat());
    Q_TagsSatItem->setSqlText(sqlTagsSatItem());
    Q_TagsRecebCupom->setSqlText(sqlTagsRecebCupom());
}

TF_SAT::~TF_SAT() = default;

QString TF_SAT::ReplaceCaracteres(const QString& value)
{
    static const QHash<QChar, QChar> trocas = [] {
        QHash<QChar, QChar> t;
        const auto par = [&t](const char* de, char para) {
            for (const QChar c : QString::fromUtf8(de))
                t.insert(c, QLatin1Char(para));
        };
        par("áàâã", 'a');
        par("éèêë", 'e');
        par("íìî", 'i');
        par("óòôõ", 'o');
        par("úùûü", 'u');
        par("ç", 'c');
        par("ÁÀÂÃ", 'A');
        par("ÉÈÊË", 'E');
        par("ÍÌÎ", 'I');
        par("ÓÒÔÕ", 'O');
        par("ÚÙÛÜ", 'U');
        par("Ç", 'C');
        par("ºª", '.');
        return t;
    }();
    QString saida = value;
    for (QChar& c : saida)
        c = trocas.value(c, c);
    return saida;
}

void TF_SAT::GerarTags(QStringList& arquivo, const db::DataSet& Q_Tags)
{
    for (int i = 0; i < Q_Tags.fieldCount(); ++i) {
        const db::Field& campo = Q_Tags.fields(i);
        if (campo.fieldName().toUpper() == QLatin1String("FIM"))
            break;
        if (campo.isNull())
            continue;
        arquivo.append(campo.fieldName().toUpper() + QLatin1Char('=') +
                       RemoveQuebrasLinha(ReplaceCaracteres(campo.asString())).trimmed());
    }
}

TSAT::TSAT(double id_cupom, TTipoConexao tipoConexao) : F_SAT(std::make_unique<TF_SAT>())
{
    db::Query& q = tipoConexao == TTipoConexao::tcDBE ? *F_SAT->Q_PDV_CUPOM : *F_SAT->Q_PDV_CUPOM_DBE;
    q.close();
    q.paramByName(QStringLiteral("id_cupom")).setAsFloat(id_cupom);
    q.open();
    auto texto = [&q](const char* nome) { return textoCampo(q.fieldByName(QString::fromLatin1(nome))); };
    FPortaSat = texto("SAT_PORTA");
    FIpSat = texto("SAT_IP");
    FSequencialPDV = q.fieldByName(QStringLiteral("SEQUENCIAL_PDV")).asFloat();
    FNumeroCupom = texto("NUMERO_CUPOM");
    FDelimitador = texto("SAT_DELIMITADOR");
    FNomeImpressora = texto("NFCE_IMPRESSORA");
    FSerie = texto("SAT_SERIE");
    FFormaImpressao = texto("FORMA_IMPRESSAO");
    FIdCupom = QString::number(qint64(id_cupom));

    if (FPortaSat.isEmpty() || FIpSat.isEmpty())
        throw platform::Error(QStringLiteral(
            "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."));
    if (FDelimitador.isEmpty())
        throw platform::Error(QStringLiteral("O delimitador de campo utilizado na leitura do arquivo de retorno não "
                                             "está configurado na merva_pdv.parametros campo sat_delimitador."));
    if (texto("CNPJ_SOFTWARE_HOUSE").isEmpty())
        throw platform::Error(QStringLiteral("O CNPJ da Software House não está parametrizado."));
    if (texto("SAT_VERSAO").isEmpty())
        throw platform::Error(QStringLiteral("A versão do SAT utilizado não está parametrizada."));
    if (texto("SAT_ID_MODELO_DOCUMENTO").isEmpty())
        throw platform::Error(QStringLiteral("O modelo de documento utilizado para o SAT não está parametrizado."));
    if (texto("SAT_SIGN_AC").isEmpty())
        throw platform::Error(QStringLiteral("A assinatura do SAT não está parametrizada."));
    if (q.fieldByName(QStringLiteral("INFORMADO_CLIENTE")).asInteger() == 1) {
        if (texto("CLI_UF").isEmpty())
            throw platform::Error(QStringLiteral(
                "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado."));
        if (texto("CLI_MUNI").isEmpty())
            throw platform::Error(QStringLiteral("O município do cliente não foi informado. Por favor verifique se o "
                                                 "município está informado no cadastro do cliente."));
        if (texto("CLI_BAIRRO").isEmpty())
            throw platform::Error(QStringLiteral("O bairro do cliente não foi informado. Por favor verifique se o "
                                                 "bairro está informado no cadastro do cliente."));
        if (texto("CLI_END").isEmpty())
            throw platform::Error(QStringLiteral("O endereço do cliente não foi informado. Por favor verifique se o "
                                                 "endereço está informado no cadastro do cliente."));
    }
    configurarHttp(texto("CNPJ"), texto("EDOC_GRUPO"), texto("EDOC_USUARIO"), texto("EDOC_SENHA"));
}

TSAT::TSAT(double sequencialPDV) : F_SAT(std::make_unique<TF_SAT>())
{
    db::Query& q = *F_SAT->Q_PARAMETRO_PDV;
    q.paramByName(QStringLiteral("sequencial_pdv")).setAsFloat(sequencialPDV);
    q.open();
    auto texto = [&q](const char* nome) { return textoCampo(q.fieldByName(QString::fromLatin1(nome))); };
    FPortaSat = texto("SAT_PORTA");
    FIpSat = texto("SAT_IP");
    FSequencialPDV = q.fieldByName(QStringLiteral("SEQUENCIAL_PDV")).asFloat();
    FNomeImpressora = texto("NFCE_IMPRESSORA");
    FSerie = texto("SAT_SERIE");
    FFormaImpressao = texto("FORMA_IMPRESSAO");
    if (FPortaSat.isEmpty() || FIpSat.isEmpty())
        throw platform::Error(QStringLiteral(
            "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."));
    FDelimitador = texto("SAT_DELIMITADOR");
    configurarHttp(texto("CNPJ"), texto("EDOC_GRUPO"), texto("EDOC_USUARIO"), texto("EDOC_SENHA"));
}

TSAT::~TSAT()
{
    F_SAT->Q_PDV_CUPOM->close();
    F_SAT->Q_PARAMETRO_PDV->close();
    F_SAT->Q_TagsSAT->close();
    F_SAT->Q_TagsSatItem->close();
    F_SAT->Q_TagsRecebCupom->close();
}

void TSAT::configurarHttp(const QString& cnpj, const QString& grupo, const QString& usuario, const QString& senha)
{
    ParametrosManagerEdoc p;
    p.host = FIpSat;
    p.porta = FPortaSat;
    p.grupo = grupo;
    p.usuario = usuario;
    p.senha = senha;
    p.delimitador = FDelimitador;
    p.cnpj = cnpj;
    F_SAT->IdHTTP1->aplicarParametros(p);
}

void TSAT::GerarTX2Sat(int /*vExisteCST900*/, TNFCe& rCFe, const db::DataSet& q_Parametros, IExibirLog* /*mmFita*/)
{
    QStringList tx2{QStringLiteral("Formato=tx2"), QStringLiteral("IdIntegracao=") + FIdCupom, QStringLiteral("INCLUIR")};
    struct Fecha
    {
        db::Query& q;
        ~Fecha() { q.close(); }
    } fecha{*F_SAT->Q_TagsSAT};
    db::Query& cabecalho = *F_SAT->Q_TagsSAT;
    cabecalho.close();
    cabecalho.paramByName(QStringLiteral("P_ID_CUPOM")).setAsFloat(rCFe.id_NFCe);
    cabecalho.open();
    if (!cabecalho.isEmpty())
        TF_SAT::GerarTags(tx2, cabecalho);

    db::Query& itens = *F_SAT->Q_TagsSatItem;
    itens.close();
    itens.paramByName(QStringLiteral("P_ID_CUPOM")).setAsFloat(rCFe.id_NFCe);
    itens.open();
    for (; !itens.eof(); itens.next()) {
        tx2.append(QStringLiteral("INCLUIRITEM"));
        TF_SAT::GerarTags(tx2, itens);
        tx2.append(QStringLiteral("SALVARITEM"));
    }
    db::Query& pagamentos = *F_SAT->Q_TagsRecebCupom;
    pagamentos.close();
    pagamentos.paramByName(QStringLiteral("P_ID_CUPOM")).setAsFloat(rCFe.id_NFCe);
    pagamentos.open();
    for (; !pagamentos.eof(); pagamentos.next()) {
        tx2.append(QStringLiteral("INCLUIRPARTE=PAGAMENTO"));
        TF_SAT::GerarTags(tx2, pagamentos);
        tx2.append(QStringLiteral("SALVARPARTE=PAGAMENTO"));
    }
    const db::Field* forma = q_Parametros.findField(QStringLiteral("FORMA_IMPRESSAO"));
    const db::Field* impressora = q_Parametros.findField(QStringLiteral("NFCE_IMPRESSORA"));
    if (forma && impressora && forma->asString() == QLatin1String("E") && !impressora->asString().isEmpty())
        tx2.append(QStringLiteral("Impressora=") + impressora->asString());
    tx2.append(QStringLiteral("SALVAR"));
    rCFe.NFCe = tx2;
}

void TSAT::gravarTX2SAT(const QString& texto)
{
    try {
        db::Query q(nullptr, aliasConexaoPDV());
        q.setSqlText(QStringLiteral("BEGIN UPDATE MERVA_PDV.CUPOM SET TXT2 = :TXT2 WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;"));
        q.paramByName(QStringLiteral("TXT2")).setAsString(texto);
        q.paramByName(QStringLiteral("ID_CUPOM")).setAsString(FIdCupom);
        q.execSql();
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Erro ao atualizar o TX2!\r") + platform::messageOf(e));
    }
}

void TSAT::validarExcecaoSAT(const QString& retorno) const
{
    if (!retorno.toUpper().contains(QLatin1String("EXCEPTION")))
        return;
    QString resto = retorno;
    for (int i = 0; i < 2; ++i) {
        const qsizetype p = resto.indexOf(FDelimitador);
        if (p < 0 || FDelimitador.isEmpty())
            break;
        resto = resto.mid(p + FDelimitador.size());
    }
    throw platform::Error(QLatin1Char(' ') + resto);
}

void TSAT::exigirDelimitador(const QString& retorno) const
{
    if (FDelimitador.isEmpty() || !retorno.contains(FDelimitador))
        throw platform::Error(kDelimitadorDiferente);
}

void TSAT::lerRetornoEnvioSAT(const QString& retorno)
{
    exigirDelimitador(retorno);
    const QStringList campos = separarCampos(retorno.trimmed(), FDelimitador);
    FProtocolo = campoN(campos, 1);
    FChave = campoN(campos, 2);
    FStat = campoN(campos, 3);
    FDescricao = campos.mid(3).join(FDelimitador).trimmed();
}

void TSAT::lerRetornoCancelamentoSAT(const QString& retorno)
{
    exigirDelimitador(retorno);
    const QStringList campos = separarCampos(retorno.trimmed(), FDelimitador);
    FProtocolo = campoN(campos, 1);
    FStat = campoN(campos, 2);
    FDescricao = campos.mid(2).join(FDelimitador).trimmed();
}

void TSAT::lerRetornoConsultaSAT(const QString& retorno)
{
    exigirDelimitador(retorno);
    const QStringList campos = separarCampos(retorno.trimmed(), FDelimitador);
    FChave = campoN(campos, 1);
    FStat = campoN(campos, 3);
    const QString data = campoN(campos, 5).remove(QLatin1Char('-'));
    FDataEmissao = data.size() >= 8 ? data.mid(6, 2) + QLatin1Char('/') + data.mid(4, 2) + QLatin1Char('/') + data.left(4)
                                    : QString();
    FHoraEmissao = campoN(campos, 6);
    FNumeroCupomConsulta = campoN(campos, 7);
    FNumeroCupom = FNumeroCupomConsulta;
    FDescricao = campoN(campos, 10);
}

TRetornoManager TSAT::enviarCFESat(int vExisteCST900, TNFCe& rCFe, const db::DataSet& q_Parametros, IExibirLog* mmFita)
{
    try {
        GerarTX2Sat(vExisteCST900, rCFe, q_Parametros, mmFita);
        const QString retorno = F_SAT->IdHTTP1->postBlocoCodificado(kCaminhoSat + QStringLiteral("envia"), rCFe.NFCe);
        gravarTX2SAT(rCFe.NFCe.join(QStringLiteral("\r\n")));
        validarExcecaoSAT(retorno);
        if (retorno.isEmpty())
            throw platform::Error(
                QStringLiteral("Problema ao Enviar CFe ao SAT: O retorno não foi preenchido pelo SAT"));
        lerRetornoEnvioSAT(retorno);
        if (FStat != QLatin1String("06000"))
            throw platform::Error(QStringLiteral("Problema ao Enviar CFe ao SAT: ") + retorno);
        TRetornoManager resultado = ConsultarCFeSAT();
        ImprimirCFE(FChave);
        return resultado;
    } catch (const std::exception& e) {
        throw platform::Error(
            QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\r") +
            platform::messageOf(e));
    }
}

TRetornoManager TSAT::ConsultarCFeSAT()
{
    const QString retorno = F_SAT->IdHTTP1->get(kCaminhoSat + QStringLiteral("consultaoffline"),
                                                {{QStringLiteral("consulta"), QStringLiteral("sat")},
                                                 {QStringLiteral("filtro"), QStringLiteral("idintegracao=") + FIdCupom}});
    if (retorno.isEmpty())
        throw platform::Error(
            QStringLiteral("Problema ao Consultar CFe no SAT: O retorno não foi preenchido pelo SAT"));
    if (retorno.toUpper().contains(QStringLiteral("NENHUM REGISTRO FOI ENCONTRADO")))
        throw TRegistroNaoEncontrado(QStringLiteral("O Cupom Consultado não foi encontrado no SAT."));
    validarExcecaoSAT(retorno);
    lerRetornoConsultaSAT(retorno);
    TRetornoManager r;
    r.id_documento = FIdCupom.toDouble();
    r.numero_documento = FNumeroCupomConsulta;
    r.chaveAcesso = FChave;
    if (FStat == QLatin1String("06000")) {
        r.situacao = QStringLiteral("A");
        r.codigoRetorno = QStringLiteral("100");
        r.descricaoRetorno = QStringLiteral("Autorizado o uso da CFe pelo SAT.");
    } else if (FStat == QLatin1String("07000")) {
        r.situacao = QStringLiteral("C");
        r.codigoRetorno = QStringLiteral("101");
        r.descricaoRetorno = QStringLiteral("Cancelamento Homologado pelo SAT.");
    }
    atualizarCupomSAT(r.situacao);
    return r;
}

void TSAT::atualizarCupomSAT(const QString& situacao)
{
    try {
        db::Query q(nullptr, aliasConexaoPDV());
        q.setSqlText(QStringLiteral(
            "BEGIN UPDATE MERVA_PDV.CUPOM SET SITUACAO = :SITUACAO, CHAVE_ACESSO = :CHAVE, "
            "NUMERO_DOCUMENTO = :NUMERO, SERIE_NFE = :SERIE, "
            "DATA_AUTORIZACAO = DECODE(:SITUACAO, 'A', NVL(DATA_AUTORIZACAO, "
            "TO_DATE(:DATA_EMISSAO, 'DD/MM/YYYY HH24:MI:SS')), DATA_AUTORIZACAO) "
            "WHERE ID_CUPOM = :ID_CUPOM AND NVL(SITUACAO, ' ') <> :SITUACAO; COMMIT; END;"));
        q.paramByName(QStringLiteral("SITUACAO")).setAsString(situacao);
        q.paramByName(QStringLiteral("CHAVE")).setAsString(FChave);
        q.paramByName(QStringLiteral("NUMERO")).setAsString(FNumeroCupomConsulta);
        q.paramByName(QStringLiteral("SERIE")).setAsString(FSerie);
        q.paramByName(QStringLiteral("DATA_EMISSAO")).setAsString((FDataEmissao + QLatin1Char(' ') + FHoraEmissao).trimmed());
        q.paramByName(QStringLiteral("ID_CUPOM")).setAsString(FIdCupom);
        q.execSql();
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Falha ao atualizar o cupom! ") + platform::messageOf(e));
    }
}

TRetornoManager TSAT::CancelarCFESAT(const QString& Chave_Acesso, const QString& /*justificativa*/)
{
    const QString retorno = F_SAT->IdHTTP1->postBlocoCodificado(kCaminhoSat + QStringLiteral("cancela"),
                                                                {QStringLiteral("chavenota=") + Chave_Acesso});
    validarExcecaoSAT(retorno);
    lerRetornoCancelamentoSAT(retorno);
    TRetornoManager r;
    r.id_documento = FIdCupom.toDouble();
    r.chaveAcesso = Chave_Acesso;
    if (FStat == QLatin1String("07000")) {
        r.situacao = QStringLiteral("C");
        r.protocoloCancelamento = FProtocolo;
        r.descricaoRetorno = FDescricao;
    } else {
        r.situacao.clear();
        r.descricaoRetorno = QStringLiteral("\r Problema ao Cancelar CFe pelo SAT. \r") + FStat + QStringLiteral(": ") +
                             FDescricao;
    }
    return r;
}

QString TSAT::ImprimirCFE(const QString& chaveAcesso)
{
    ClienteManagerEdoc& http = *F_SAT->IdHTTP1;
    const QString caminho = kCaminhoSat + QStringLiteral("imprime");
    if (FFormaImpressao != QLatin1String("E")) {
        const QString endereco = http.get(caminho, {{QStringLiteral("ChaveNota"), chaveAcesso},
                                                    {QStringLiteral("Url"), QStringLiteral("1")},
                                                    {QStringLiteral("ModoImpressao"), QStringLiteral("PDF")}});
        validarExcecaoSAT(endereco);
        const QString arquivo = platform::privateTempFile(chaveAcesso + QStringLiteral(".pdf"));
        http.baixarArquivo(endereco.trimmed(), arquivo, true);
        ImprimeArquivo(arquivo);
        return endereco;
    }
    net::FormFields campos{{QStringLiteral("ChaveNota"), chaveAcesso},
                           {QStringLiteral("Url"), QStringLiteral("0")},
                           {QStringLiteral("ModoImpressao"), QStringLiteral("impressora")}};
    if (!FNomeImpressora.isEmpty())
        campos.append({QStringLiteral("Impressora"), FNomeImpressora});
    campos.append({QStringLiteral("quantidade"), QStringLiteral("1")});
    return http.get(caminho, campos);
}
