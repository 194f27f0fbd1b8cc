#include "edoc_core/tx2/tx2_nfe_banco.h"

#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/horario_mdfe.h"
#include "edoc_core/instalacao_configurada.h"
#include "edoc_core/tx2/nota_tecnica.h"
#include "edoc_core/rotinas_documentos.h"
#include "edoc_core/tx2/tx2_armazenamento.h"
#include "edoc_core/tx2/tx2_grupos_nfe.h"
#include "edoc_core/tx2/tx2_mdfe.h"
#include "edoc_core/tx2/tx2_pdv.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QObject>
#include <memory>
#include <utility>
#include <vector>

namespace {

using ParametrosNFe = std::vector<std::pair<QString, QVariant>>;

// The rows of a statement, each as column (upper case) → value; the query is closed again.
QList<LinhaNFe> lerLinhas(const QString& sql, const ParametrosNFe& parametros)
{
    db::Query query;
    query.setSqlText(sql);
    for (const auto& [nome, valor] : parametros)
        query.paramByName(nome).setValue(valor);
    query.open();
    QList<LinhaNFe> linhas;
    for (query.first(); !query.eof(); query.next()) {
        LinhaNFe linha;
        for (int i = 0; i < query.fieldCount(); ++i)
            linha.insert(query.fields(i).fieldName().toUpper(), query.fields(i).value());
        linhas.append(linha);
    }
    return linhas;
}

QVariant primeiro(const QString& sql, const ParametrosNFe& parametros)
{
    const QList<LinhaNFe> linhas = lerLinhas(sql, parametros);
    return linhas.isEmpty() || linhas.first().isEmpty() ? QVariant() : linhas.first().first();
}

// The trailer's state comes from the fleet's register of its plate.
const QString kNota = QStringLiteral("SELECT /*PRG#5023*/ V.*, MERVA_FRO.PKG_EQUIPAMENTO.UF_PLACA(V.PLACA_REBOQUE) UF_REBOQUE "
                                     "FROM MERVA_NFE.VW_NFE2 V WHERE V.ID_NOTA_FISCAL = :ID_NOTA AND V.VISUALIZAR = 1");
const QString kItens = QStringLiteral("SELECT /*PRG#5023*/ V.* FROM MERVA_NFE.VW_ITEM_NFE2 V "
                                      "WHERE V.ID_NOTA_FISCAL = :ID_NOTA ORDER BY V.ID_ITEM_NOTA");
const QString kFatura = QStringLiteral("SELECT /*PRG#5023*/ V.* FROM MERVA_NFE.VW_FATURA2 V "
                                       "WHERE V.ID_NOTA_FISCAL = :ID_NOTA AND V.VALOR_DUPLICATA > 0 "
                                       "ORDER BY V.VENCIMENTO, V.VALOR_DUPLICATA, V.ID_DUPLICATA");
const QString kComercioExterior = QStringLiteral("SELECT /*PRG#5023*/ V.* FROM MERVA_NFE.VW_COMERCIO_EXTERIOR2 V "
                                                 "WHERE V.ID_NOTA_FISCAL = :ID_NOTA");
const QString kDI = QStringLiteral("SELECT /*PRG#5023*/ D.* FROM MERVA_NFE.DI_ITEM_NOTA D "
                                   "WHERE D.ID_ITEM_NOTA = :ID_ITEM ORDER BY D.ID_DI");
const QString kAdicoes = QStringLiteral("SELECT /*PRG#5023*/ A.* FROM MERVA_NFE.ADICAO_DI A "
                                        "WHERE A.ID_DI = :ID_DI ORDER BY A.NUMERO_ADICAO, A.ID_ADICAO");
const QString kReferencias = QStringLiteral("SELECT /*PRG#5023*/ R.* FROM MERVA_NFE.NOTA_REFERENCIADA R "
                                            "WHERE R.ID_NOTA_FISCAL = :ID_NOTA AND R.TIPO = :TIPO "
                                            "ORDER BY R.ID_REFERENCIA");
// What the taxpayer observations read beyond the note's view: the early-slaughter incentive map of
// the note's cattle settlement with its incentive-bearing items, and the container's coverage value
// with the company's export parameter.
const QString kObservacoesContribuinte = QStringLiteral(
    "SELECT /*PRG#5023*/ X.VALOR_COBERTURA_CONTAINER, NVL(PE.INFORMA_VALOR_CONTAINER_OBS, 0) INFORMA_VALOR_CONTAINER_OBS, "
    "(SELECT MAX(A.NUMERO_MAPA_INCENTIVO) FROM MERVA_PEC.ACERTO_NOTA_FISCAL AN "
    "JOIN MERVA_PEC.ACERTO A ON A.ID_ACERTO = AN.ID_ACERTO "
    "WHERE AN.ID_NOTA_FISCAL = X.ID_NOTA_FISCAL AND NVL(A.SITUACAO, 'A') <> 'C') NUMERO_MAPA_INCENTIVO, "
    "(SELECT COUNT(*) FROM MERVA_NFE.ITEM_NOTA I JOIN MERVA_NFE.ITEM_NOTA_NFE T ON T.ID_ITEM_NOTA = I.ID_ITEM_NOTA "
    "JOIN MERVA_PEC.ESPECIE E ON E.ID_ESPECIE = T.ID_ESPECIE "
    "WHERE I.ID_NOTA_FISCAL = X.ID_NOTA_FISCAL AND E.INCENTIVO_PRECOCE = 1) ITENS_PRECOCE "
    "FROM MERVA_NFE.NOTA_FISCAL_NFE X JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = X.ID_NOTA_FISCAL "
    "LEFT JOIN MERVA_VEN.PARAMETROS_EXPORTACAO PE ON PE.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
    "WHERE X.ID_NOTA_FISCAL = :ID_NOTA");
// An item's box data, with the database's check of its box GTIN.
const QString kCaixaItem = QStringLiteral(
    "SELECT /*PRG#5023*/ T.QUANTIDADE_EXPEDIDA, T.QUANTIDADE_EMBALAGEM, T.EAN14, MERVA.VALIDA_GTIN(T.EAN14) EAN14_VALIDO "
    "FROM MERVA_NFE.ITEM_NOTA_NFE T WHERE T.ID_ITEM_NOTA = :ID_ITEM");

// The installation that sells in boxes is named by a setting (MDFE_NFE_INSTALACAO_CAIXA, or
// [NFe] InstalacaoUnidadeCaixa of mdfe.ini); none by default.
bool instalacaoVendeEmCaixa()
{
    return instalacaoConfigurada("MDFE_NFE_INSTALACAO_CAIXA", QStringLiteral("NFe/InstalacaoUnidadeCaixa"));
}

// The kinds of referenced documents in the order the note lists them: complemented notes, indirect
// exports, returned documents, linked entry and exit documents, fiscal-printer coupons, coupon
// keys, rural producers' notes, the indirect-export containers' entry notes of returned orders.
const char* const kTiposReferencia[] = {"C", "X", "D", "E", "S", "F", "K", "P", "I"};

// The group queries of tx2_grupos_nfe over the note's parts.
struct ConsultasGrupos
{
    QObject dono;
    ConsultasGruposNFe consultas;

    db::Query* nova(const QString& sql)
    {
        auto* query = new db::Query(&dono);
        query->setSqlText(sql);
        return query;
    }

    ConsultasGrupos()
    {
        consultas.Q_TagsNFeAutorizaXML = nova(QStringLiteral(
            "SELECT /*PRG#5023*/ CASE WHEN LENGTH(A.DOCUMENTO) = 14 THEN A.DOCUMENTO END CNPJ_GA02, "
            "CASE WHEN LENGTH(A.DOCUMENTO) < 14 THEN A.DOCUMENTO END CPF_GA03, A.ID_AUTORIZADO "
            "FROM MERVA_NFE.AUTORIZADO_XML_NOTA A WHERE A.ID_NOTA_FISCAL = :id_nota ORDER BY A.ID_AUTORIZADO"));
        consultas.Q_TagsNFeItemExportacao = nova(QStringLiteral(
            "SELECT /*PRG#5023*/ T.DRAWBACK nDraw_I51, T.REGISTRO_EXPORTACAO nRE_I53, NULL chNFe_I54, "
            "NULL qExport_I55, T.ID_ITEM_NOTA FROM MERVA_NFE.ITEM_NOTA_NFE T "
            "WHERE T.ID_ITEM_NOTA = :id_item_nota AND T.REGISTRO_EXPORTACAO IS NOT NULL"));
        // Indirect exports are not kept by this database: the part never has origins.
        consultas.Q_DetExportIndireta = nova(QStringLiteral(
            "SELECT /*PRG#5023*/ NULL nRE_I53, NULL chNFe_I54, NULL qExport_I55, T.ID_ITEM_NOTA "
            "FROM MERVA_NFE.ITEM_NOTA_NFE T WHERE T.ID_ITEM_NOTA = :id_item_nota AND 1 = 0"));
        consultas.Q_buscaDrawBack = nova(QStringLiteral(
            "SELECT /*PRG#5023*/ T.DRAWBACK numero_drawnback FROM MERVA_NFE.ITEM_NOTA_NFE T "
            "WHERE T.ID_ITEM_NOTA = :id_item_nota AND T.REGISTRO_EXPORTACAO IS NULL"));
        consultas.Q_TagsNFeItemIndicadorOrigemCombustivel = nova(QStringLiteral(
            "SELECT /*PRG#5023*/ O.IND_IMPORT indImport_LA19, O.CUF_ORIG cUFOrig_LA20, "
            "TO_CHAR(O.PORIG, 'FM990.0000') pOrig_LA21, O.ID_ORIGEM FROM MERVA_NFE.COMBUSTIVEL_ORIGEM_ITEM O "
            "WHERE O.ID_ITEM_NOTA = :id_item_nota ORDER BY O.ID_ORIGEM"));
        // The brand and authorisation of the order's latest card transaction, when it has one.
        consultas.Q_TagsNFePagamentoCartao = nova(
            QStringLiteral(
                "SELECT /*PRG#5023*/ P.TIPO_PAGAMENTO TPAG_YA02, TO_CHAR(P.VALOR, 'FM999999999999990.00') vPag_YA03, "
                "CASE WHEN H.BANDEIRA IS NULL THEN NULL ELSE %1 END TBAND_YA06, H.CODIGO_AUTORIZACAO CAUT_YA07, "
                "P.ID_PAGAMENTO FROM MERVA_NFE.PAGAMENTO_NOTA P "
                "LEFT JOIN MERVA_VEN.HISTORICO_TRANSACAO_CARTAO H ON H.ID_HISTORICO_TRANSACAO_CARTAO = "
                "(SELECT MAX(X.ID_HISTORICO_TRANSACAO_CARTAO) FROM MERVA_VEN.HISTORICO_TRANSACAO_CARTAO X "
                "JOIN MERVA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_PEDIDO = X.SEQUENCIAL_PEDIDO "
                "WHERE S.ID_NOTA_FISCAL = P.ID_NOTA_FISCAL) "
                "WHERE P.ID_NOTA_FISCAL = :id_nota AND P.CARTAO = 1 ORDER BY P.ID_PAGAMENTO")
                .arg(sqlBandeiraCartao(QStringLiteral("H.BANDEIRA"))));
        consultas.Q_ParteNFe = nova(QStringLiteral(
            "SELECT /*PRG#5023*/ P.TIPO_PAGAMENTO TPAG_YA02, TO_CHAR(P.VALOR, 'FM999999999999990.00') vPag_YA03, "
            "P.ID_PAGAMENTO FROM MERVA_NFE.PAGAMENTO_NOTA P "
            "WHERE P.ID_NOTA_FISCAL = :id_nota AND NVL(P.CARTAO, 0) = 0 ORDER BY P.ID_PAGAMENTO"));
        consultas.Q_Parte_YB = nova(QStringLiteral(
            "SELECT /*PRG#5023*/ :CNPJ_INTERMED CNPJ_YB02, :ID_PERFIL idCadIntTran_YB03, 0 CHAVE FROM DUAL "
            "WHERE :CNPJ_INTERMED IS NOT NULL"));
    }
};

bool emVigor(const QString& codigo, double versao, const QString& modelo, const QString& letra, double empresa,
             const QDate& hoje)
{
    const QDateTime vigencia = consultarDataVigenciaNotaTecnica(codigo, modelo, letra, versao, empresa);
    return vigencia.isValid() && hoje >= vigencia.date();
}

// The dates of the note as the layout writes them: the instant, in the emitter's state's zone.
void escreverDatasNoFuso(LinhaNFe& nota)
{
    const QString uf = nota.value(QStringLiteral("UF_EMIT")).toString();
    for (const QString& coluna :
         {QStringLiteral("DATA_EMISSAO"), QStringLiteral("DATA_HORA_SAIDA"), QStringLiteral("DATA_CONTINGENCIA")}) {
        const QDateTime relogio = nota.value(coluna).toDateTime();
        if (relogio.isValid())
            nota.insert(coluna, dataHoraDoEstado(relogio, QString(), uf));
    }
}

} // namespace

QString modeloDocumentoNota(int id_nota)
{
    const QString codigo =
        primeiro(QStringLiteral("SELECT /*PRG#5023*/ NVL(M.CODIGO, '55') FROM MERVA_NFE.NOTA_FISCAL N "
                                "LEFT JOIN MERVA_NFE.NOTA_FISCAL_NFE X ON X.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                                "LEFT JOIN MERVA_FIS.MODELO_DOCUMENTO_EFD M "
                                "ON M.ID_MODELO_DOCUMENTO_EFD = X.ID_MODELO_DOCUMENTO_EFD "
                                "WHERE N.ID_NOTA_FISCAL = :ID_NOTA"),
                 {{QStringLiteral("ID_NOTA"), id_nota}})
            .toString()
            .trimmed();
    return codigo.isEmpty() ? QStringLiteral("55") : codigo;
}

void validarCategoriaNotaEntrada(int tpNF, int id_nota, IExibirLog* log)
{
    if (tpNF != 0)
        return;
    if (log)
        log->exibirLog(QStringLiteral("Validando Categoria da Nota de Entrada"));
    const QList<LinhaNFe> categoria = lerLinhas(
        QStringLiteral("SELECT /*PRG#5023*/ C.CATEGORIA, C.DESCRICAO FROM MERVA_NFE.NOTA_FISCAL N "
                       "JOIN MERVA_NFE.NOTA_FISCAL_NFE X ON X.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                       "JOIN MERVA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.CATEGORIA = N.CATEGORIA "
                       "WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND C.ATUALIZA_ESTOQUE_ENTRADA = 'N' "
                       "AND C.TIPO_MOVIMENTACAO_CANCELAMENTO IS NULL AND X.ORIGEM = 'ES'"),
        {{QStringLiteral("ID_NOTA"), id_nota}});
    if (!categoria.isEmpty())
        throw platform::Error(
            QStringLiteral("Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de "
                           "Estorno(Saída) na Categoria da Nota!\nCategoria de Entrada: ") +
            categoria.first().value(QStringLiteral("CATEGORIA")).toString() + QLatin1Char('-') +
            categoria.first().value(QStringLiteral("DESCRICAO")).toString());
    if (log)
        log->exibirLog(QStringLiteral("Categoria da Nota de Entrada Validada!!"));
}

ContextoTX2NFe contextoTX2NFe(const LinhaNFe& nota, const QString& letra)
{
    ContextoTX2NFe c;
    const int id = nota.value(QStringLiteral("ID_NOTA_FISCAL")).toInt();
    const double empresa = nota.value(QStringLiteral("CODIGO_EMPRESA")).toDouble();
    const QString versao = nota.value(QStringLiteral("VERSAO_XML")).toString().trimmed();
    if (!versao.isEmpty())
        c.versaoXml = versao;
    c.hoje = BuscaDataHoraServidor().date();
    const QString modelo = modeloDocumentoNota(id);
    c.nt2019001_162 = emVigor(QStringLiteral("2019.001"), 1.62, modelo, letra, empresa, c.hoje);
    c.nt2020005_100 = emVigor(QStringLiteral("2020.005"), 1.00, modelo, letra, empresa, c.hoje);
    c.nt2020005_120 = emVigor(QStringLiteral("2020.005"), 1.20, modelo, letra, empresa, c.hoje);
    c.nt2020006_110 = emVigor(QStringLiteral("2020.006"), 1.10, modelo, letra, empresa, c.hoje);
    c.nt2020006_100 = emVigor(QStringLiteral("2020.006"), 1.00, modelo, letra, empresa, c.hoje);
    c.nt2023004_111 = emVigor(QStringLiteral("2023.004"), 1.11, modelo, letra, empresa, c.hoje);
    for (const LinhaNFe& item : lerLinhas(QStringLiteral("SELECT /*PRG#5023*/ I.CST_ICMS FROM MERVA_NFE.ITEM_NOTA I "
                                                         "WHERE I.ID_NOTA_FISCAL = :ID_NOTA"),
                                          {{QStringLiteral("ID_NOTA"), id}})) {
        const QString cst = item.value(QStringLiteral("CST_ICMS")).toString().trimmed();
        c.existeCST900 = c.existeCST900 || cst == QLatin1String("900");
        c.existeCST51 = c.existeCST51 || cst == QLatin1String("051") || cst == QLatin1String("151") ||
                        cst == QLatin1String("251");
        c.existeCSTMonofasica = c.existeCSTMonofasica || cst == QLatin1String("002") ||
                                cst == QLatin1String("015") || cst == QLatin1String("053");
    }
    c.naoEnviaTransp = primeiro(QStringLiteral("SELECT /*PRG#5023*/ NVL(P.NAO_ENVIAR_TRANSP_OP_INTERMUN, 0) "
                                               "FROM MERVA_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :EMPRESA"),
                                {{QStringLiteral("EMPRESA"), empresa}})
                           .toInt();
    if (nota.value(QStringLiteral("ENVIA_HASH_RESP_TECNICO")).toInt() == 1) {
        const QString csrt = csrtResponsavelTecnico();
        if (csrt.isEmpty())
            throw platform::Error(QStringLiteral(
                "Atenção! O envio do hashCSRT está ativo nos parâmetros da empresa, mas o CSRT do responsável "
                "técnico não está configurado (variável MDFE_CSRT ou chave CSRT da seção [ResponsavelTecnico] do "
                "arquivo de configuração)."));
        c.hashCSRT = calcularHashCSRT(csrt, nota.value(QStringLiteral("CHAVE_ACESSO")).toString().trimmed());
    }
    c.unidadeCaixa = instalacaoVendeEmCaixa();
    c.fuso = textoFuso(fusoDoEstado(QString(), nota.value(QStringLiteral("UF_EMIT")).toString()));
    return c;
}

void gerarTX2NFe(TNFe& nota, const OpcoesTX2NFe& opcoes)
{
    const int id = nota.id_nota;
    const QString letra = letraAmbiente(opcoes.rotuloAmbiente);
    nota.NFe = QStringList{QStringLiteral("INCLUIR")};

    QList<LinhaNFe> cabecalho = lerLinhas(kNota, {{QStringLiteral("ID_NOTA"), id}});
    nota.chave_acesso = cabecalho.isEmpty()
                            ? QString()
                            : cabecalho.first().value(QStringLiteral("CHAVE_ACESSO")).toString().trimmed();
    if (nota.chave_acesso.isEmpty())
        throw platform::Error(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));

    ConsultasGrupos grupos;
    LinhaNFe& linha = cabecalho.first();
    ContextoTX2NFe contexto = contextoTX2NFe(linha, letra);
    contexto.impressora = opcoes.impressora.trimmed();
    escreverDatasNoFuso(linha);
    validarCategoriaNotaEntrada(linha.value(QStringLiteral("TIPO_DOCUMENTO")).toInt(), id, opcoes.log);
    validarSerieEmitentePessoaFisica(linha.value(QStringLiteral("SERIE")).toInt(),
                                     linha.value(QStringLiteral("TIPO_PESSOA")).toString() == QLatin1String("F"));
    nota.NFe += linhasCabecalhoNFe(linha, contexto);

    for (const char* tipo : kTiposReferencia)
        for (const LinhaNFe& ref : lerLinhas(kReferencias, {{QStringLiteral("ID_NOTA"), id},
                                                            {QStringLiteral("TIPO"), QString::fromLatin1(tipo)}}))
            nota.NFe += linhasReferenciaNFe(ref, contexto.versaoXml);

    nota.NFe += linhasCobrancaNFe(lerLinhas(kFatura, {{QStringLiteral("ID_NOTA"), id}}),
                                  linha.value(QStringLiteral("IDENTIFICACAO_AMBIENTE_NFE")).toInt(), contexto.hoje);
    const QList<LinhaNFe> comercio = lerLinhas(kComercioExterior, {{QStringLiteral("ID_NOTA"), id}});
    nota.NFe += linhasExportacaoNFe(linha, comercio.isEmpty() ? nullptr : &comercio.first());
    LinhaNFe observacoes = linha;
    for (const LinhaNFe& extra : lerLinhas(kObservacoesContribuinte, {{QStringLiteral("ID_NOTA"), id}}))
        observacoes.insert(extra);
    nota.NFe += linhasObservacaoContribuinteNFe(observacoes);
    incluirGrupoAutXML(nota.NFe, *grupos.consultas.Q_TagsNFeAutorizaXML, id);

    int nItem = 0;
    for (LinhaNFe item : lerLinhas(kItens, {{QStringLiteral("ID_NOTA"), id}})) {
        const int idItem = item.value(QStringLiteral("ID_ITEM_NOTA")).toInt();
        if (contexto.unidadeCaixa)
            for (const LinhaNFe& caixa : lerLinhas(kCaixaItem, {{QStringLiteral("ID_ITEM"), idItem}}))
                item.insert(caixa);
        nota.NFe.append(QStringLiteral("INCLUIRITEM"));
        nota.NFe += linhasItemNFe(item, ++nItem, contexto);
        const QList<LinhaNFe> declaracoes = lerLinhas(kDI, {{QStringLiteral("ID_ITEM"), idItem}});
        if (!declaracoes.isEmpty())
            nota.NFe += linhasDeclaracaoImportacaoNFe(
                declaracoes.first(),
                lerLinhas(kAdicoes, {{QStringLiteral("ID_DI"), declaracoes.first().value(QStringLiteral("ID_DI"))}}),
                contexto);
        nota.NFe += linhasCreditoPresumidoNFe(item, contexto);
        incluirGrupoExportacaoItem(nota.NFe, *grupos.consultas.Q_TagsNFeItemExportacao, idItem);
        incluirGrupoExportacaoIndireta(nota.NFe, *grupos.consultas.Q_DetExportIndireta,
                                       *grupos.consultas.Q_buscaDrawBack, idItem);
        incluirGrupoImportacao(nota.NFe, *grupos.consultas.Q_TagsNFeItemIndicadorOrigemCombustivel, idItem);
        nota.NFe.append(QStringLiteral("SALVARITEM"));
    }

    ContextoPagamentoNFe pagamento;
    pagamento.rotuloAmbiente = opcoes.rotuloAmbiente;
    pagamento.empresaNota = [](int n) { return buscarEmpresaNota(n); };
    pagamento.modeloDocumentoNota = [](int n) { return modeloDocumentoNota(n); };
    pagamento.tipoDocumentoNota = [](int n) { return int(buscarTipoDocumentoNota(n)); };
    pagamento.cnpjIntermediador = [](int n) { return buscarCNPJIntermediadorNFe(n); };
    pagamento.perfilIntermediador = [](int n) { return buscarPerfilIntermediadorNFe(n); };
    pagamento.voltarDigitacao = [](int n) {
        db::Query volta;
        volta.setSqlText(QStringLiteral("BEGIN UPDATE /*PRG#5023*/ MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' "
                                        "WHERE ID_NOTA_FISCAL = :ID_NOTA; COMMIT; END;"));
        volta.paramByName(QStringLiteral("ID_NOTA")).setAsInteger(n);
        volta.execSql();
    };
    pagamento.log = opcoes.log;
    incluirGrupoPagamento(nota.NFe, grupos.consultas, id, pagamento);
    incluirEmailNFeTX2(nota);
    nota.NFe.append(QStringLiteral("SALVAR"));
    gravarTX2NFe(nota);
}
