// Layout R: the romaneio turned into the service's trip: head, one delivery per place, its invoices
// and their lines, with the sums and the trip's time window.

#include "integrations/ravex_soap/U_IntegracaoMonitoramento.h"

#include "integrations/consultas_erp.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <algorithm>
#include <limits>

namespace integracoes {
namespace {

// The romaneios whose cargo the trip carries: the romaneio itself unless its cargo went into
// transshipments, and those transshipments.
const QString kConjuntoRomaneios = QStringLiteral(
    "(SELECT RS.SEQUENCIAL_ROMANEIO FROM MERVA_VEN.ROMANEIO RS "
    "WHERE (RS.SEQUENCIAL_ROMANEIO = :ROMANEIO AND NVL(RS.POSSUI_ROMANEIO_TRANSBORDO, 0) = 0) "
    "OR (RS.SEQUENCIAL_ROMANEIO_MESTRE = :ROMANEIO AND RS.TRANSBORDO_CARGA = 1))");

// Company, its CEP and city, sales region and parameters are inner joins, so a romaneio lacking
// one of them yields no row and montarViagem fills nothing. Driver, phone and weighing are left
// joins: when they are missing the row still comes, with nulls in their columns.
const QString kSqlCabecalho = QStringLiteral(
    "SELECT /*PRG#6164*/ E.CGC, R.SEQUENCIAL_TRANSPORTADORA, CI.CODIGO_MUNICIPIO_IBGE, "
    "RV.SEQUENCIAL_REGIAO_VENDA, RV.DESCRICAO REGIAO, P.TEMPERATURA_MINIMA, P.TEMPERATURA_MAXIMA, "
    "P.TIPO_MONITORAMENTO, F.NOME MOTORISTA, EN.FONE, R.PLACA_VEICULO, PE.PESO_BRUTO, "
    "NVL(R.DATA_SAIDA, R.DATA) DATA_SAIDA "
    "FROM MERVA_VEN.ROMANEIO R "
    "JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
    "JOIN MERVA_FIN.CEP CE ON CE.CEP = E.CEP "
    "JOIN MERVA_FIN.CIDADE CI ON CI.ID_CIDADE = CE.CODIGO_CIDADE "
    "JOIN MERVA_FIN.REGIAO_VENDA RV ON RV.SEQUENCIAL_REGIAO_VENDA = R.SEQUENCIAL_REGIAO_VENDA "
    "JOIN MERVA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
    "LEFT JOIN MERVA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA "
    "LEFT JOIN MERVA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = F.ID_ENTIDADE "
    "LEFT JOIN MERVA_PEC.PESAGEM PE ON PE.ID_PESAGEM = R.ID_PESAGEM "
    "WHERE R.SEQUENCIAL_ROMANEIO = :ROMANEIO");

// One row per place: the order's delivery place, or its customer when it names none.
const QString kSqlEntregas = QStringLiteral(
    "SELECT /*PRG#6164*/ MAX(PD.ORDEM_CARREGAMENTO) SEQUENCIA, "
    "MAX(NVL(TO_CHAR(L.SEQUENCIAL_LOCAL_ENTREGA), C.CGC)) CODIGO, MAX(C.RAZAO_SOCIAL) REFERENCIA, "
    "MAX(CASE WHEN L.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN C.LATITUDE ELSE L.LATITUDE END) LATITUDE, "
    "MAX(CASE WHEN L.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN C.LONGITUDE ELSE L.LONGITUDE END) LONGITUDE, "
    "MAX(NVL(PD.DATA_ENTREGA, NS.DATA_SAIDA)) ESTIMATIVA, "
    "MAX(CASE WHEN L.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN C.ENDERECO || ' ' || C.NUMERO "
    "ELSE L.ENDERECO || ' ' || L.NUMERO END) ENDERECO, "
    "MAX(CASE WHEN L.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN C.BAIRRO ELSE L.BAIRRO END) BAIRRO, "
    "MAX(CASE WHEN L.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN NVL(CC.DESCRICAO, C.CIDADE) ELSE CL.DESCRICAO END) CIDADE, "
    "MAX(PD.SEQUENCIAL_LOCAL_ENTREGA) LOCAL_ENTREGA, MAX(PD.CODIGO_CLIENTE) CLIENTE "
    "FROM MERVA_MAT.NOTA_SAIDA NS "
    "JOIN MERVA_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
    "JOIN MERVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = PD.CODIGO_CLIENTE "
    "LEFT JOIN MERVA_FIN.CIDADE CC ON CC.ID_CIDADE = C.ID_CIDADE "
    "LEFT JOIN MERVA_FIN.LOCAL_ENTREGA L ON L.SEQUENCIAL_LOCAL_ENTREGA = PD.SEQUENCIAL_LOCAL_ENTREGA "
    "LEFT JOIN MERVA_FIN.CIDADE CL ON CL.ID_CIDADE = L.ID_CIDADE "
    "WHERE NS.SITUACAO = 'I' AND PD.SEQUENCIAL_ROMANEIO IN ") +
    kConjuntoRomaneios +
    QStringLiteral(" GROUP BY PD.SEQUENCIAL_LOCAL_ENTREGA, "
                   "CASE WHEN PD.SEQUENCIAL_LOCAL_ENTREGA IS NULL THEN PD.CODIGO_CLIENTE END "
                   "ORDER BY 1");

// The invoices of a place; an order without a sales representative leaves its invoices out.
const QString kSqlNotas = QStringLiteral(
    "SELECT /*PRG#6164*/ NS.SEQUENCIAL_NOTA_SAIDA, NS.SEQUENCIAL_PEDIDO, NS.NOTA_SAIDA, NS.SERIE, "
    "PD.ORDEM_CARREGAMENTO, C.RAZAO_SOCIAL, NVL(PD.DATA_ENTREGA, NS.DATA_SAIDA) ESTIMATIVA, NS.PESO_BRUTO, "
    "NS.PESO_LIQUIDO, NS.VALOR_TOTAL, NS.OBSERVACOES_CORPO, NS.OBSERVACOES_ADICIONAIS, RP.CODIGO_REPRESENTANTE, "
    "RP.RAZAO_SOCIAL VENDEDOR, RP.FONE, RP.EMAIL "
    "FROM MERVA_MAT.NOTA_SAIDA NS "
    "JOIN MERVA_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO "
    "JOIN MERVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = PD.CODIGO_CLIENTE "
    "JOIN MERVA_FIN.REPRESENTANTE RP ON RP.CODIGO_REPRESENTANTE = PD.CODIGO_REPRESENTANTE "
    "WHERE NS.SITUACAO = 'I' AND NS.SEQUENCIAL_ROMANEIO IN ") +
    kConjuntoRomaneios +
    QStringLiteral(" AND (PD.SEQUENCIAL_LOCAL_ENTREGA = :LOCAL_ENTREGA OR (PD.SEQUENCIAL_LOCAL_ENTREGA IS NULL "
                   "AND :LOCAL_ENTREGA IS NULL AND PD.CODIGO_CLIENTE = :CLIENTE)) "
                   "ORDER BY NS.SEQUENCIAL_NOTA_SAIDA");

// The invoice's lines, each with a summary of its product on the invoice's order: the order's
// lines of the product paired with the batches reserved to them (a line without batches counts
// once).
const QString kSqlItens = QStringLiteral(
    "SELECT /*PRG#6164*/ P.CODIGO_PRODUTO, P.DESCRICAO, UM.DESCRICAO UNIDADE, IT.QUANTIDADE, IT.VALOR_UNITARIO, "
    "IT.PESO, S.FABRICADO, S.VALIDADE, S.PESO_LOTE, S.PESO_BRUTO_EXPEDIDO, S.TARA1, S.TARA2 "
    "FROM MERVA_VEN.ITEM_SAIDA_PRODUTO IT "
    "JOIN MERVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO "
    "LEFT JOIN MERVA_MAT.UNIDADE_MEDIDA UM "
    "ON UM.SEQUENCIAL_UNIDADE_MEDIDA = NVL(IT.SEQUENCIAL_UNIDADE_MEDIDA, P.SEQUENCIAL_UNIDADE_MEDIDA) "
    "LEFT JOIN (SELECT I.SEQUENCIAL_PRODUTO, MIN(LE.DATA_PRODUCAO) FABRICADO, MIN(LE.DATA_VALIDADE) VALIDADE, "
    "SUM(NVL(IL.PESO, 0)) PESO_LOTE, "
    "SUM(CASE WHEN I.MODO_EMBARQUE = 'B' THEN I.QUANTIDADE_BRUTA ELSE NVL(I.QUANTIDADE_PESO, 0) + "
    "CASE WHEN PR.TIPO_CLASSIFICACAO = 'CCO' THEN 0 ELSE (NVL(EB.PESO_EMBALAGEM_INDIVIDUAL, 0) * "
    "NVL(EB.QUANTIDADE_EMBALAGEM, 0) + NVL(EB.PESO_EMBALAGEM, 0) + NVL(PR.TARA_PRODUCAO, 0)) * "
    "NVL(I.QUANTIDADE_FATURAR, 0) END END) PESO_BRUTO_EXPEDIDO, "
    "SUM(LE.TARA_TOTAL) TARA1, "
    "SUM(NVL(IL.QUANTIDADE, 0) * NVL(EB.PESO_EMBALAGEM_INDIVIDUAL, 0) + NVL(EB.PESO_EMBALAGEM, 0) + "
    "NVL(EB.PESO_EMBALAGEM_COLETIVA, 0)) TARA2 "
    "FROM MERVA_VEN.ITEM_PEDIDO I "
    "JOIN MERVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    "LEFT JOIN MERVA_VEN.EMBALAGEM EB ON EB.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
    "LEFT JOIN MERVA_VEN.ITEM_PEDIDO_LOTE IL ON IL.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO "
    "LEFT JOIN MERVA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = IL.ID_LOTE "
    "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO GROUP BY I.SEQUENCIAL_PRODUTO) S "
    "ON S.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO "
    "WHERE IT.SEQUENCIAL_NOTA_SAIDA = :NOTA "
    "ORDER BY IT.ID_ITEM_SAIDA_PRODUTO");

QString texto(const db::Query& q, const char* coluna)
{
    return q.fieldByName(QLatin1String(coluna)).asString();
}

// Keeps a null apart from a real 0: the trip's and the invoices' weights and values stay unset
// when the database has none, where decimalSempre would send 0.
std::optional<ravex_soap::Decimal> decimalOuNulo(const db::Query& q, const char* coluna)
{
    const db::Field& f = q.fieldByName(QLatin1String(coluna));
    if (f.isNull())
        return std::nullopt;
    return ravex_soap::decimal(f.asFloat());
}

// A value the service always expects (not nillable): a null reads as 0.
ravex_soap::Decimal decimalSempre(const db::Query& q, const char* coluna)
{
    return ravex_soap::decimal(q.fieldByName(QLatin1String(coluna)).asFloat());
}

// A coordinate kept as text; 0 when there is none.
ravex_soap::Decimal coordenada(const db::Query& q, const char* coluna)
{
    const QString valor = texto(q, coluna).trimmed();
    if (valor.isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    const double numero = valor.toDouble(&ok);
    if (!ok)
        throw platform::Error(QStringLiteral("A coordenada \"%1\" não é um número.").arg(valor));
    return ravex_soap::decimal(numero);
}

// Only a null column gives an empty result. A date that is present but not valid comes back as a
// filled optional, which is why montarViagem also tests its dates with dataDefinida.
std::optional<ravex_soap::DataHora> dataHora(const db::Query& q, const char* coluna)
{
    const db::Field& f = q.fieldByName(QLatin1String(coluna));
    if (f.isNull())
        return std::nullopt;
    QDateTime valor = f.asDateTime();
    valor.setTimeSpec(Qt::UTC); // the database's value taken as UTC, with no conversion
    return valor;
}

int inteiro(const db::Query& q, const char* coluna)
{
    return int(q.fieldByName(QLatin1String(coluna)).asInteger());
}

// Runs kSqlItens for one invoice and turns each row into an item. The order's id is needed besides
// the invoice's, because batches, dates and tares are summed over the order's lines and then
// matched to the invoice's lines by product. numeroNota serves only the error message.
QList<ravex_soap::Item> itensDaNota(double sequencialNota, double sequencialPedido, const QString& numeroNota)
{
    const auto q = abrirConsulta(kSqlItens, {{QStringLiteral("NOTA"), sequencialNota},
                                             {QStringLiteral("PEDIDO"), sequencialPedido}});
    QList<ravex_soap::Item> itens;
    // Read once before the loop, so that the remaining shelf life of all the invoice's items is
    // measured from the same instant.
    const QDateTime agora = QDateTime::currentDateTime();
    for (; !q->eof(); q->next()) {
        // Sequencia is a quint8. With 254 items already in the list the next one gets number 255;
        // with 255 in it, a further row would get 256, which wraps to 0, so the trip is abandoned
        // instead.
        if (itens.size() >= std::numeric_limits<quint8>::max())
            throw platform::Error(QStringLiteral("A nota fiscal %1 tem mais de 255 itens, o máximo que o serviço de "
                                                 "monitoramento numera; a viagem não foi enviada.")
                                      .arg(numeroNota));
        ravex_soap::Item item;
        // Numbers run from 1 in the query's order, by ID_ITEM_SAIDA_PRODUTO, so the same invoice
        // is numbered the same way on each run.
        item.Sequencia = quint8(itens.size() + 1);
        item.Codigo = texto(*q, "CODIGO_PRODUTO");
        item.Descricao = texto(*q, "DESCRICAO");
        item.Unidade = texto(*q, "UNIDADE");
        item.Quantidade = decimalSempre(*q, "QUANTIDADE");
        item.ValorUnitario = decimalSempre(*q, "VALOR_UNITARIO");
        item.PesoUnitario = decimalSempre(*q, "PESO");
        item.PesoTotalLiquido = decimalSempre(*q, "PESO");
        const double pesoLote = q->fieldByName(QStringLiteral("PESO_LOTE")).asFloat();
        // The gross weight has two sources. Without batch weight (no summary for the product, no
        // batches, or weights adding up to 0) it is the shipped gross weight worked out from the
        // order's lines. Otherwise it is batch weight plus tare.
        if (pesoLote == 0) {
            item.PesoTotalBruto = decimalSempre(*q, "PESO_BRUTO_EXPEDIDO");
        } else {
            const db::Field& tara1 = q->fieldByName(QStringLiteral("TARA1"));
            // TARA1, the batches' own tare, wins whenever it is not null, even at 0; SUM gives
            // null only when no batch has a tare, and then TARA2, built from the packaging, steps
            // in. With PESO_LOTE 100, TARA1 null and TARA2 4.5 the gross weight is 104.5; with
            // TARA1 3 it is 103.
            const double tara = tara1.isNull() ? q->fieldByName(QStringLiteral("TARA2")).asFloat() : tara1.asFloat();
            item.PesoTotalBruto = ravex_soap::decimal(tara + pesoLote);
        }
        item.PesoLiquidoUnitario = QStringLiteral("0");
        item.CubagemUnitaria = QStringLiteral("0");
        item.FabricadoEm = dataHora(*q, "FABRICADO");
        item.ValidoAte = dataHora(*q, "VALIDADE");
        // Whole days left, with the fraction cut toward zero: 36 hours ahead is 129600 / 86400 =
        // 1, and 12 hours past expiry is 0, not -1. The date is read from the field again because
        // ValidoAte has been relabelled as UTC. Without an expiry date DiasValidade is not
        // assigned.
        if (const db::Field& validade = q->fieldByName(QStringLiteral("VALIDADE")); !validade.isNull())
            item.DiasValidade = int(agora.secsTo(validade.asDateTime()) / 86400);
        item.Lote = QStringLiteral(" ");
        itens.append(item);
    }
    return itens;
}

// Running totals of one delivery, kept as plain doubles; montarViagem formats them only after the
// last invoice has been added.
struct Somas
{
    double peso = 0;
    double valor = 0;
};

// Builds the invoices of one place and adds their amounts to the caller's totals. It only adds and
// never resets, so the caller must pass a fresh entrega for each place and the same valorViagem
// throughout the trip.
QList<ravex_soap::NotaFiscal> notasDaEntrega(double romaneio, const QVariant& localEntrega, const QVariant& cliente,
                                        Somas& entrega, double& valorViagem)
{
    // localEntrega has to reach the query as a null when the order names no place. The equality
    // then matches nothing and the second branch selects by customer, among orders without a
    // place. With a place given, cliente plays no part.
    const auto q = abrirConsulta(kSqlNotas, {{QStringLiteral("ROMANEIO"), romaneio},
                                             {QStringLiteral("LOCAL_ENTREGA"), localEntrega},
                                             {QStringLiteral("CLIENTE"), cliente}});
    QList<ravex_soap::NotaFiscal> notas;
    std::optional<ravex_soap::DataHora> estimativa;
    for (; !q->eof(); q->next()) {
        ravex_soap::NotaFiscal n;
        n.Sequencia = qint16(inteiro(*q, "ORDEM_CARREGAMENTO"));
        n.Numero = texto(*q, "NOTA_SAIDA");
        n.Serie = inteiro(*q, "SERIE");
        n.TipoOperacao = QStringLiteral("E");
        n.Referencia = texto(*q, "RAZAO_SOCIAL");
        // Keeps the latest estimate seen so far; the first date found is taken as it is, and null
        // dates are passed over.
        if (const auto data = dataHora(*q, "ESTIMATIVA"); data && (!estimativa || *data > *estimativa))
            estimativa = data;
        n.Peso = decimalOuNulo(*q, "PESO_BRUTO");
        n.PesoLiquido = decimalOuNulo(*q, "PESO_LIQUIDO");
        n.Cubagem = QStringLiteral("0");
        n.Valor = decimalOuNulo(*q, "VALOR_TOTAL");
        n.Observacoes = texto(*q, "OBSERVACOES_CORPO") + QLatin1Char(' ') + texto(*q, "OBSERVACOES_ADICIONAIS");
        n.CodigoVendedor = texto(*q, "CODIGO_REPRESENTANTE");
        n.NomeVendedor = texto(*q, "VENDEDOR");
        n.FoneVendedor = texto(*q, "FONE");
        n.EmailVendedor = texto(*q, "EMAIL");
        const QString branco = QStringLiteral(" ");
        // The loop goes through pointers so that one assignment reaches all the listed fields.
        // Each one ends up holding a single space rather than staying an empty optional.
        for (std::optional<QString>* campo :
             {&n.CodigoPromotor, &n.CodigoSupervisor, &n.CodigoGerente, &n.NomeSupervisor, &n.FoneSupervisor,
              &n.EmailSupervisor, &n.NomePromotor, &n.FonePromotor, &n.EmailPromotor, &n.NomeGerente, &n.FoneGerente,
              &n.EmailGerente})
            *campo = branco;
        n.DivisaoEmpresarial = 1;
        // Numero was assigned above, so the optional can be dereferenced here; moving this call
        // ahead of that assignment would break it.
        n.Itens = itensDaNota(q->fieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).asFloat(),
                              q->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asFloat(), *n.Numero);
        const double valor = q->fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat();
        // A null weight or value adds 0 to the sums, although the invoice's own Peso or Valor
        // stays unset.
        entrega.peso += q->fieldByName(QStringLiteral("PESO_BRUTO")).asFloat();
        entrega.valor += valor;
        valorViagem += valor;
        notas.append(n);
    }
    // The latest date is known only after the last row, hence a second pass. Invoices of the same
    // place dated the 3rd and the 5th both leave with the 5th as start and end.
    for (ravex_soap::NotaFiscal& n : notas)
        n.EstimativaInicio = n.EstimativaFim = estimativa;
    return notas;
}

// Guards the comparisons in montarViagem: a filled optional may still hold an invalid date, which
// must not become the latest date or an end of the trip's window.
bool dataDefinida(const std::optional<ravex_soap::DataHora>& data)
{
    return data && data->isValid();
}

} // namespace

// Fills the caller's viagem in place: head first, then deliveries with their invoices and items,
// then total and time window. A romaneio without a head row returns with viagem untouched and no
// error. An error thrown further down leaves the head fields already written but Entregas not
// assigned.
void montarViagem(double sequencialRomaneio, ravex_soap::Viagem& viagem)
{
    const QList<Parametro> romaneio = {{QStringLiteral("ROMANEIO"), sequencialRomaneio}};
    const auto cabecalho = abrirConsulta(kSqlCabecalho, romaneio);
    if (cabecalho->isEmpty())
        return;
    const db::Query& c = *cabecalho;
    // The cast matters: QString::number on a double keeps six significant digits, so 1234567 would
    // become "1.23457e+06" instead of "1234567".
    viagem.Identificador = QString::number(qint64(sequencialRomaneio));
    viagem.IdCliente = viagem.IdEmbarcador = viagem.IdUnidade = viagem.IdCooperativa = 0;
    viagem.CNPJUnidade = texto(c, "CGC");
    viagem.IdTransportadora = inteiro(c, "SEQUENCIAL_TRANSPORTADORA");
    viagem.CodigoOrigem = texto(c, "CODIGO_MUNICIPIO_IBGE");
    viagem.Origem = viagem.Produto = viagem.Observacoes = QStringLiteral(" ");
    viagem.CodigoDestino = texto(c, "SEQUENCIAL_REGIAO_VENDA");
    viagem.Destino = texto(c, "REGIAO");
    viagem.TemperaturaMinima = inteiro(c, "TEMPERATURA_MINIMA");
    viagem.TemperaturaMaxima = inteiro(c, "TEMPERATURA_MAXIMA");
    viagem.Motorista = texto(c, "MOTORISTA");
    viagem.FoneMotorista = texto(c, "FONE");
    viagem.Placa = texto(c, "PLACA_VEICULO");
    viagem.Tipo = texto(c, "TIPO_MONITORAMENTO");
    // The trip's weight comes from the weighing linked to the romaneio, not from the invoices'
    // sums, and stays unset without a weighing. Only Valor is added up from the invoices.
    viagem.Peso = decimalOuNulo(c, "PESO_BRUTO");
    viagem.Cubagem = QStringLiteral("0");
    viagem.ViagemPrioritaria = 0;
    const std::optional<ravex_soap::DataHora> saida = dataHora(c, "DATA_SAIDA");

    // Rows come ordered by each place's highest loading order, and the deliveries keep that order
    // in the trip.
    const auto grupos = abrirConsulta(kSqlEntregas, romaneio);
    QList<ravex_soap::Entrega> entregas;
    std::optional<ravex_soap::DataHora> maisTarde;
    // First of two passes over the same rows: the latest date must be known before any delivery is
    // built, since each one receives it.
    for (; !grupos->eof(); grupos->next()) {
        if (const auto e = dataHora(*grupos, "ESTIMATIVA"); dataDefinida(e) && (!maisTarde || *e > *maisTarde))
            maisTarde = e;
    }
    double valorViagem = 0;
    // Goes back to the first row for the second pass; without it the cursor would still be at the
    // end and the trip would have no deliveries. The query must therefore allow rewinding.
    for (grupos->first(); !grupos->eof(); grupos->next()) {
        ravex_soap::Entrega e;
        e.Sequencia = qint16(inteiro(*grupos, "SEQUENCIA"));
        // The delivery place's id when the order names one, otherwise the customer's CGC.
        e.Codigo = texto(*grupos, "CODIGO");
        e.Referencia = texto(*grupos, "REFERENCIA");
        e.Latitude = coordenada(*grupos, "LATITUDE");
        e.Longitude = coordenada(*grupos, "LONGITUDE");
        // Every delivery carries the latest date over the trip's invoices.
        e.EstimativaInicio = e.EstimativaFim = maisTarde;
        e.Endereco = texto(*grupos, "ENDERECO");
        e.Bairro = texto(*grupos, "BAIRRO");
        e.Cidade = texto(*grupos, "CIDADE");
        e.Cubagem = QStringLiteral("0");
        // Declared inside the loop so that each place starts from 0, while valorViagem lives
        // outside and carries on. Places worth 300 and 200 give deliveries of 300 and 200 and a
        // trip of 500.
        Somas somas;
        // The place is passed as a QVariant because its null is what makes kSqlNotas select by
        // customer.
        e.NotasFiscais = notasDaEntrega(sequencialRomaneio, grupos->fieldByName(QStringLiteral("LOCAL_ENTREGA")).value(),
                                        grupos->fieldByName(QStringLiteral("CLIENTE")).value(), somas, valorViagem);
        e.Peso = ravex_soap::decimalUmaCasa(somas.peso);
        e.Valor = ravex_soap::decimalUmaCasa(somas.valor);
        entregas.append(e);
    }
    // Formatted once from the full sum, so rounding in the single deliveries does not add up in
    // the trip's value.
    viagem.Valor = ravex_soap::decimalUmaCasa(valorViagem);

    // The trip's window spans its deliveries' estimates; without any, its departure.
    std::optional<ravex_soap::DataHora> inicio;
    std::optional<ravex_soap::DataHora> fim;
    // As each delivery carries maisTarde, both ends come out as that date: estimates of 3 and 5
    // May give a window from 5 May to 5 May.
    for (const ravex_soap::Entrega& e : entregas) {
        if (!dataDefinida(e.EstimativaInicio))
            continue;
        if (!inicio || *e.EstimativaInicio < *inicio)
            inicio = e.EstimativaInicio;
        if (!fim || *e.EstimativaFim > *fim)
            fim = e.EstimativaFim;
    }
    // Both ends fall back together, when there are no deliveries or none has a valid date. If the
    // head has no departure date either, they stay empty.
    viagem.EstimativaInicio = inicio ? inicio : saida;
    viagem.EstimativaFim = fim ? fim : saida;
    viagem.Entregas = entregas;
}

} // namespace integracoes
