#include "integrations/safetrace/dados_safe_trace.h"

#include "integrations/consultas_erp.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QRegularExpression>
#include <cmath>

namespace safetrace {
namespace {

using integracoes::abrirConsulta;
using integracoes::Parametro;

// The order's customer belongs to a group that takes part in traceability.
const QString kGrupoAtivo = QStringLiteral(
    "EXISTS (SELECT 1 FROM MERVA_FIN.CLIENTE G WHERE NVL(G.ATIVO_SAFE_TRACE, 0) = 1 "
    "AND NVL(G.CGC_MATRIZ, G.CGC) = NVL(C.CGC_MATRIZ, C.CGC))");

const QString kSqlPedidos = QStringLiteral(
    "SELECT /*PRG#6165*/ PD.SEQUENCIAL_PEDIDO, E.SIF, P.DESTINATARIO_SAFE_TRACE FROM MERVA_VEN.PEDIDO PD "
    "JOIN MERVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = PD.CODIGO_CLIENTE "
    "JOIN MERVA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = PD.CODIGO_EMPRESA "
    "JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = PD.CODIGO_EMPRESA "
    "WHERE PD.SEQUENCIAL_ROMANEIO = :ROMANEIO AND NVL(P.INTEGRA_SAFE_TRACE, 0) = 1 AND ") +
    kGrupoAtivo + QStringLiteral(" AND (:PEDIDO = 0 OR PD.SEQUENCIAL_PEDIDO = :PEDIDO) ORDER BY PD.SEQUENCIAL_PEDIDO");

// One row per box reserved to a line of the order, once per invoice of the order.
const QString kSqlCaixas = QStringLiteral(
    "SELECT /*PRG#6165*/ LE.ID_LOTE_ENTRADA, LE.ID_TABELA_PCP, LE.ID_ITEM_RECEPCAO_PRODUTO, "
    "SUBSTR(TO_CHAR(PD.SEQUENCIAL_PEDIDO), 1, 10) NUMERO_PEDIDO, "
    "SUBSTR(NVL((SELECT MIN(TRIM(EAN.CODIGO_EAN)) FROM MERVA_VEN.PRODUTO_EAN EAN "
    "WHERE EAN.CODIGO_EMPRESA = PD.CODIGO_EMPRESA AND EAN.CODIGO_PRODUTO = MERVA.SO_NUMERO(PR.CODIGO_PRODUTO) "
    "AND EAN.PADRAO = '13'), M.CODIGO_BARRA), 1, 13) CODIGO_PRODUTO, "
    "SUBSTR(PR.DESCRICAO, 1, 25) NOME_PRODUTO, IL.PESO, SUBSTR(LE.NUMERO_CAIXA, 1, 15) ID_CAIXA, "
    "LE.DATA_PRODUCAO, LE.DATA_ABATE, LE.CODIGO_SIF, NS.NOTA_SAIDA, LE.ID_PALETE_EXPEDICAO, "
    "MERVA.SO_NUMERO(C.CGC) CNPJ_DESTINO "
    "FROM MERVA_VEN.ITEM_PEDIDO_LOTE IL "
    "JOIN MERVA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = IL.SEQUENCIAL_ITEM_PEDIDO "
    "JOIN MERVA_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO "
    "JOIN MERVA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = IL.ID_LOTE "
    "JOIN MERVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    "LEFT JOIN MERVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL "
    "JOIN MERVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = PD.CODIGO_CLIENTE "
    "JOIN MERVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO "
    "WHERE PD.SEQUENCIAL_PEDIDO = :PEDIDO AND ") +
    kGrupoAtivo + QStringLiteral(" ORDER BY IL.ID_ITEM_PEDIDO_LOTE, NS.SEQUENCIAL_NOTA_SAIDA");

// Where a box's raw material was slaughtered when this plant slaughters nothing: the production
// order of the box's deboning, or the item the box was received as.
const QString kSqlMateriaPrima = QStringLiteral(
    "SELECT /*PRG#6165*/ NVL(LE.DATA_ABATE, OP.DATA_ABATE) DATA_ABATE, OP.CODIGO_SIF SIF "
    "FROM MERVA_PCP.LOTE_ENTRADA LE JOIN MERVA_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = LE.ID_TABELA_PCP "
    "WHERE LE.ID_LOTE_ENTRADA = :LOTE AND LE.ID_ITEM_RECEPCAO_PRODUTO IS NULL "
    "UNION ALL "
    "SELECT NVL(LE.DATA_ABATE, IR.DATA_ABATE) DATA_ABATE, IR.SIF SIF FROM MERVA_PCP.LOTE_ENTRADA LE "
    "JOIN MERVA_VEN.ITEM_RECEPCAO_PRODUTO IR ON IR.ID_ITEM_RECEPCAO_PRODUTO = LE.ID_ITEM_RECEPCAO_PRODUTO "
    "WHERE LE.ID_LOTE_ENTRADA = :LOTE");

// The database link of the unit the order's raw material came from: received items that are the
// boxes' batches, or that went into the deboning that produced them. The first by name.
const QString kSqlLink = QStringLiteral(
    "SELECT /*PRG#6165*/ DISTINCT U.DBLINK FROM MERVA.UNIDADE U "
    "JOIN MERVA_VEN.CONSISTENCIA_ITEM_RECEPCAO CR ON CR.CODIGO_EMPRESA_ORIGEM = U.CODIGO_EMPRESA "
    "WHERE U.DBLINK IS NOT NULL AND CR.ID_ITEM_RECEPCAO_PRODUTO IN ("
    "SELECT LE.ID_ITEM_RECEPCAO_PRODUTO FROM MERVA_VEN.ITEM_PEDIDO I "
    "JOIN MERVA_VEN.ITEM_PEDIDO_LOTE IL ON IL.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO "
    "JOIN MERVA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = IL.ID_LOTE WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO "
    "UNION SELECT LI.ID_ITEM_RECEPCAO_PRODUTO FROM MERVA_VEN.ITEM_PEDIDO I "
    "JOIN MERVA_VEN.ITEM_PEDIDO_LOTE IL ON IL.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO "
    "JOIN MERVA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = IL.ID_LOTE "
    "JOIN MERVA_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = LE.ID_TABELA_PCP "
    "JOIN MERVA_PEC.PESAGEM_DESOSSA PD ON PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO "
    "JOIN MERVA_PCP.LOTE_ENTRADA LI ON LI.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO) "
    "ORDER BY U.DBLINK");

// The columns of an origin record. TX: the deboning table the record is filed under, PDX its
// weighing, F its family, LE the batch of quarters Q; the rest the slaughter side, whose tables
// carry {L} (the link suffix of the remote branch).
const QString kColunasOrigem = QStringLiteral(
    "SELECT TX.ID_TABELA_PCP NUMERO_PEDIDO, LA.DATA_ABATE, LA.SEQUENCIA LOTE_ABATE, RA.SEQUENCIA_ABATE, RA.SEXO, "
    "Q.LADO ID_BANDA, RA.QUANTIDADE_DENTES, QC.DESCRICAO ACABAMENTO, "
    "CASE WHEN Q.LADO = 1 THEN CP.PESO_1 ELSE CP.PESO_2 END PESO_CARCACA, PDX.DATA_MOVIMENTO DATA_DESOSSA, "
    "PDX.ID_PESAGEM_DESOSSA LOTE_DESOSSA, F.DESCRICAO NOME_QUARTO, EM.SIF, EM.RAZAO_SOCIAL, "
    "MERVA.SO_NUMERO(EM.CGC) CNPJ_FRIGORIFICO, EM.UF, EM.CIDADE, PR.DESCRICAO NOME_PROPRIEDADE, "
    "CASE WHEN PR.CNPJ IS NULL THEN EN.NOME ELSE PR.DESCRICAO END RAZAO_PROPRIEDADE, "
    "MERVA.SO_NUMERO(NVL(PR.CNPJ, EN.CPF_CNPJ)) CNPJ_PROPRIEDADE, CI.UF UF_PROPRIEDADE, PR.NIRF, "
    "CI.DESCRICAO MUNICIPIO_PROPRIEDADE, CI.LATITUDE, CI.LONGITUDE, PR.NUMERO_CAR, PR.ID_PROPRIEDADE_RURAL, "
    "(SELECT MAX(NP.NUMERO_NOTA) FROM MERVA_PEC.RECEPCAO_GADO{L} RG "
    "JOIN MERVA_PEC.NOTA_PRODUTOR{L} NP ON NP.ID_RECEPCAO_GADO = RG.ID_RECEPCAO_GADO "
    "WHERE RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO) NF_PROPRIEDADE, "
    "(SELECT MAX(GT.NUMERO_GTA) FROM MERVA_PEC.RECEPCAO_GADO{L} RG "
    "JOIN MERVA_PEC.GTA{L} GT ON GT.ID_RECEPCAO_GADO = RG.ID_RECEPCAO_GADO "
    "WHERE RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO) GTA, "
    "LE.CODIGO_SIF SIF_DESOSSA, "
    "(SELECT MAX(GE.DESCRICAO) FROM MERVA_PEC.RECEPCAO_GADO{L} RG "
    "JOIN MERVA_PEC.ESPECIE{L} ES ON ES.ID_ESPECIE = RG.ID_ESPECIE "
    "JOIN MERVA_PEC.GRUPO_ESPECIE{L} GE ON GE.ID_GRUPO_ESPECIE = ES.ID_GRUPO_ESPECIE "
    "WHERE RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO) TIPO_PROTEINA ");

// The slaughter side of a quarter Q.
const QString kAbate = QStringLiteral(
    "JOIN MERVA_PEC.REGISTRO_ABATE{L} RA ON RA.ID_REGISTRO_ABATE = Q.ID_REGISTRO_ABATE "
    "JOIN MERVA_PEC.CARCACA_PESAGEM{L} CP ON CP.ID_REGISTRO_ABATE = RA.ID_REGISTRO_ABATE "
    "LEFT JOIN MERVA_PEC.QUALIDADE_CARCACA{L} QC ON QC.ID_QUALIDADE_CARCACA = CP.ID_QUALIDADE_CARCACA "
    "JOIN MERVA_PEC.LOTE_ABATE{L} LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE "
    "JOIN MERVA_PEC.ORDEM_COMPRA_GADO{L} OC ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO "
    "JOIN MERVA_PEC.PROPRIEDADE_RURAL{L} PR ON PR.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL "
    "JOIN MERVA_FIS.EMPRESA{L} EM ON EM.CODIGO_EMPRESA = LA.CODIGO_EMPRESA ");

// The quarters weighed into a deboning of the listed tables, with their slaughter here ({L}
// empty) or in another unit's database.
const QString kRamoQuarteios = kColunasOrigem + QStringLiteral(
    "FROM MERVA_PCP.TABELA_PCP TX JOIN MERVA_PCP.FAMILIA F ON F.ID_FAMILIA = TX.ID_FAMILIA "
    "JOIN MERVA_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = TX.ID_TABELA_PCP "
    "JOIN MERVA_PEC.PESAGEM_DESOSSA PDX ON PDX.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO "
    "JOIN MERVA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = PDX.ID_LOTE_ENTRADA "
    "JOIN MERVA_PCP.QUARTEIO Q ON Q.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA ") + kAbate + QStringLiteral(
    "JOIN MERVA_VEN.ENTIDADE{L} EN ON EN.ID_ENTIDADE = PR.ID_ENTIDADE "
    "LEFT JOIN MERVA_FIN.CEP{L} CE ON CE.CEP = PR.CEP "
    "LEFT JOIN MERVA_FIN.CIDADE{L} CI ON CI.ID_CIDADE = CE.CODIGO_CIDADE "
    "WHERE TX.ID_TABELA_PCP IN ({TABELAS})");

// Smaller cuts: a deboning of the listed tables fed by batches of an earlier deboning of quarters,
// whose table, weighing and quarters are the origin. The farm's entity is the purchase's owner.
const QString kRamoCortesMenores = QString(kColunasOrigem).replace(QStringLiteral("{L}"), QString()) + QStringLiteral(
    "FROM MERVA_PCP.TABELA_PCP T JOIN MERVA_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = T.ID_TABELA_PCP "
    "JOIN MERVA_PEC.PESAGEM_DESOSSA PD ON PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO "
    "JOIN MERVA_PCP.LOTE_ENTRADA LC ON LC.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA "
    "JOIN MERVA_PCP.TABELA_PCP TX ON TX.ID_TABELA_PCP = LC.ID_TABELA_PCP "
    "JOIN MERVA_PCP.FAMILIA F ON F.ID_FAMILIA = TX.ID_FAMILIA "
    "JOIN MERVA_PCP.ORDEM_PRODUCAO OPX ON OPX.ID_TABELA_PCP = TX.ID_TABELA_PCP "
    "JOIN MERVA_PEC.PESAGEM_DESOSSA PDX ON PDX.ID_ORDEM_PRODUCAO = OPX.ID_ORDEM_PRODUCAO "
    "JOIN MERVA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = PDX.ID_LOTE_ENTRADA "
    "JOIN MERVA_PCP.QUARTEIO Q ON Q.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA ") +
    QString(kAbate).replace(QStringLiteral("{L}"), QString()) + QStringLiteral(
    "JOIN MERVA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = OC.ID_ENTIDADE "
    "JOIN MERVA_FIN.CEP CE ON CE.CEP = PR.CEP JOIN MERVA_FIN.CIDADE CI ON CI.ID_CIDADE = CE.CODIGO_CIDADE "
    "WHERE T.ID_TABELA_PCP IN ({TABELAS}) "
    "AND NOT EXISTS (SELECT 1 FROM MERVA_PCP.QUARTEIO QX WHERE QX.ID_LOTE_ENTRADA = LC.ID_LOTE_ENTRADA)");

// A database link's name goes into the statement's text: only a plain identifier (with dotted
// domain parts) may.
QString sufixoLink(const QString& link)
{
    static const QRegularExpression identificador(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*(\\.[A-Za-z][A-Za-z0-9_$#]*)*$"));
    if (link.size() > 128 || !identificador.match(link).hasMatch())
        throw platform::Error(
            QStringLiteral("O link de banco de dados \"%1\" da unidade de origem não é um identificador válido.")
                .arg(link));
    return QLatin1Char('@') + link;
}

QString texto(const db::Query& q, const char* coluna)
{
    return q.fieldByName(QLatin1String(coluna)).asString();
}

qint64 inteiro64(const QString& valor, const char* campo)
{
    bool ok = false;
    const qint64 numero = valor.trimmed().toLongLong(&ok);
    if (!ok)
        throw platform::Error(QStringLiteral("'%1' não é um valor inteiro válido para %2.").arg(valor, QLatin1String(campo)));
    return numero;
}

QString dataUtc(const db::Query& q, const char* coluna, const QString& formato)
{
    const db::Field& f = q.fieldByName(QLatin1String(coluna));
    return f.isNull() ? QString() : f.asDateTime().toString(formato) + QStringLiteral(" UTC");
}

QString dataHoraUtc(const db::Query& q, const char* coluna)
{
    return dataUtc(q, coluna, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool abateNestaPlanta()
{
    return !abrirConsulta(QStringLiteral("SELECT /*PRG#6165*/ 1 FROM MERVA_PEC.REGISTRO_ABATE FETCH FIRST 1 ROWS ONLY"))
                ->isEmpty();
}

// The raw material's slaughter date and SIF of a box.
void materiaPrima(const db::Query& box, bool abateLocal, caixa& c)
{
    if (abateLocal) {
        c.loteDesossa.inter = dataUtc(box, "DATA_ABATE", QStringLiteral("yyyy-MM-dd"));
        c.sifFrigorifico = texto(box, "CODIGO_SIF");
        return;
    }
    const auto q = abrirConsulta(kSqlMateriaPrima, {{QStringLiteral("LOTE"), box.fieldByName(QStringLiteral("ID_LOTE_ENTRADA")).value()}});
    if (q->isEmpty())
        return;
    c.loteDesossa.inter = dataUtc(*q, "DATA_ABATE", QStringLiteral("yyyy-MM-dd"));
    c.sifFrigorifico = texto(*q, "SIF");
}

// The origin records of the order's deboning tables; tipoProteina is that of the last one read.
QList<entrada> origens(double pedidoNumero, const QList<qint64>& tabelas, QString& tipoProteina)
{
    QStringList marcadores;
    QList<Parametro> parametros;
    for (qint64 tabela : tabelas) {
        const QString nome = QStringLiteral("TABELA_%1").arg(marcadores.size() + 1);
        marcadores << QLatin1Char(':') + nome;
        parametros.append({nome, tabela});
    }
    const auto links = abrirConsulta(kSqlLink, {{QStringLiteral("PEDIDO"), pedidoNumero}});
    QStringList ramos{QString(kRamoQuarteios).replace(QStringLiteral("{L}"), QString())};
    if (!links->isEmpty())
        ramos << QString(kRamoQuarteios).replace(QStringLiteral("{L}"), sufixoLink(texto(*links, "DBLINK").trimmed()));
    ramos << kRamoCortesMenores;
    const QString sql = QStringLiteral("SELECT /*PRG#6165*/ DISTINCT * FROM (") +
                        ramos.join(QStringLiteral(" UNION ALL ")).replace(QStringLiteral("{TABELAS}"),
                                                                          marcadores.join(QStringLiteral(", "))) +
                        QStringLiteral(") ORDER BY NUMERO_PEDIDO, LOTE_DESOSSA, DATA_ABATE, LOTE_ABATE, "
                                       "SEQUENCIA_ABATE, ID_BANDA");
    const auto q = abrirConsulta(sql, parametros);
    QList<entrada> lista;
    for (; !q->eof(); q->next()) {
        entrada e;
        e.codigoArquivo = 1;
        e.numeroPedido = texto(*q, "NUMERO_PEDIDO");
        e.dataAbate = dataHoraUtc(*q, "DATA_ABATE");
        e.loteAbate = texto(*q, "LOTE_ABATE");
        e.sequencialAbateLote = texto(*q, "SEQUENCIA_ABATE");
        e.sexo = texto(*q, "SEXO");
        e.idBanda = texto(*q, "ID_BANDA");
        e.qtdeDentes = int(q->fieldByName(QStringLiteral("QUANTIDADE_DENTES")).asInteger());
        e.acabamento = texto(*q, "ACABAMENTO");
        e.pesoCarcacaQuente = pesoMascara(q->fieldByName(QStringLiteral("PESO_CARCACA")).asFloat());
        e.dataDesossa = dataHoraUtc(*q, "DATA_DESOSSA");
        e.loteDesossa = texto(*q, "LOTE_DESOSSA");
        e.nomeQuarto = texto(*q, "NOME_QUARTO");
        e.sifFrigorifico = texto(*q, "SIF");
        e.razaosocialFrigorifico = texto(*q, "RAZAO_SOCIAL");
        e.cnpjFrigorifico = inteiro64(texto(*q, "CNPJ_FRIGORIFICO"), "cnpjFrigorifico");
        e.ufFrigorifico = texto(*q, "UF");
        e.municipioFrigorifico = texto(*q, "CIDADE");
        e.nomePropriedade = texto(*q, "NOME_PROPRIEDADE");
        e.razaoSocialPropriedade = texto(*q, "RAZAO_PROPRIEDADE");
        e.cnpjPropriedade = inteiro64(texto(*q, "CNPJ_PROPRIEDADE"), "cnpjPropriedade");
        e.ufPropriedade = texto(*q, "UF_PROPRIEDADE");
        e.nirfPropriedade = texto(*q, "NIRF");
        e.municipioPropriedade = texto(*q, "MUNICIPIO_PROPRIEDADE");
        e.latitudePropriedade = texto(*q, "LATITUDE");
        e.longitudePropriedade = texto(*q, "LONGITUDE");
        e.CAR = texto(*q, "NUMERO_CAR");
        e.codPropriedade = texto(*q, "ID_PROPRIEDADE_RURAL");
        e.nfPropriedade = texto(*q, "NF_PROPRIEDADE");
        e.GTA = texto(*q, "GTA");
        e.sifDesossa = texto(*q, "SIF_DESOSSA");
        tipoProteina = texto(*q, "TIPO_PROTEINA");
        lista.append(e);
    }
    return lista;
}

romaneio montar(double pedidoPedido, double sequencialRomaneio)
{
    romaneio documento;
    documento.pedidos.emplace();
    const bool abateLocal = abateNestaPlanta();
    const auto pedidos = abrirConsulta(kSqlPedidos, {{QStringLiteral("ROMANEIO"), sequencialRomaneio},
                                                     {QStringLiteral("PEDIDO"), pedidoPedido}});
    for (; !pedidos->eof(); pedidos->next()) {
        pedido p;
        const double numero = pedidos->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asFloat();
        p.numeroPedido = texto(*pedidos, "SEQUENCIAL_PEDIDO");
        p.sifFrigorifico = texto(*pedidos, "SIF");
        p.emailRetorno = texto(*pedidos, "DESTINATARIO_SAFE_TRACE");
        p.siglaWebService = QStringLiteral("SAFETRACE");

        QList<caixa> caixas;
        QList<qint64> tabelas;
        const auto q = abrirConsulta(kSqlCaixas, {{QStringLiteral("PEDIDO"), numero}});
        for (; !q->eof(); q->next()) {
            caixa c;
            c.codigoArquivo = 2;
            c.numeroPedido = texto(*q, "NUMERO_PEDIDO");
            c.codigoProduto = inteiro64(texto(*q, "CODIGO_PRODUTO"), "codigoProduto");
            c.nomeProduto = texto(*q, "NOME_PRODUTO");
            c.pesoLiquidoProduto = pesoMascara(q->fieldByName(QStringLiteral("PESO")).asFloat());
            c.idCaixa = texto(*q, "ID_CAIXA");
            c.dataDesossa = dataHoraUtc(*q, "DATA_PRODUCAO");
            materiaPrima(*q, abateLocal, c);
            c.numeroNota = texto(*q, "NOTA_SAIDA");
            c.palete = texto(*q, "ID_PALETE_EXPEDICAO");
            c.cnpjDestino = inteiro64(texto(*q, "CNPJ_DESTINO"), "cnpjDestino");
            caixas.append(c);
            if (const db::Field& tabela = q->fieldByName(QStringLiteral("ID_TABELA_PCP")); !tabela.isNull()) {
                if (!tabelas.contains(tabela.asInteger()))
                    tabelas.append(tabela.asInteger());
            }
        }
        if (!caixas.isEmpty())
            p.entradas = origens(numero, tabelas, p.tipoProteina);
        p.caixas = caixas;
        documento.pedidos->append(p);
    }
    return documento;
}

} // namespace

QString pesoMascara(double valor)
{
    const double arredondado = std::round(valor * 1000.0) / 1000.0;
    if (!std::isfinite(arredondado) || std::fabs(arredondado) >= 10000.0)
        return QString(10, QLatin1Char('#'));
    QString numero = QString::number(std::fabs(arredondado), 'f', 3);
    if (numero.indexOf(QLatin1Char('.')) > 3)
        numero.insert(numero.indexOf(QLatin1Char('.')) - 3, QLatin1Char(','));
    return (arredondado < 0 ? QStringLiteral("-") : QString()) + numero;
}

QList<qint64> pedidosSafeTrace(double sequencialRomaneio, double pedido)
{
    const auto q = abrirConsulta(kSqlPedidos, {{QStringLiteral("ROMANEIO"), sequencialRomaneio},
                                               {QStringLiteral("PEDIDO"), pedido}});
    QList<qint64> pedidos;
    for (; !q->eof(); q->next())
        pedidos << q->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asInteger();
    return pedidos;
}

romaneio montarDadosSafeTrace(double pedido, double sequencialRomaneio)
{
    try {
        return montar(pedido, sequencialRomaneio);
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Erro na geração dos dados de Integração Safe Trace: ") +
                              platform::messageOf(e));
    }
}

} // namespace safetrace
