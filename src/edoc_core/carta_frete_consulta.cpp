/*
 * Gathers the freight letters of the selected CT-es, split into those never printed and those
 * printed before. The split passes through the table MERVA.CLAUSULA_IN: selecionarCartasFrete
 * writes each accepted id under one of two keys, and lerCartasFrete then runs the same query once
 * for each key. That query also demands the id under the selection key, which this code reads but
 * does not fill, so the caller must have done so before. Each row becomes a CartaFreteImpressao
 * with its logo, letter number and note numbers.
 */
#include "edoc_core/carta_frete_consulta.h"

#include "edoc_core/avisos_usuario.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QVariantMap>

namespace {

// Values of CLAUSULA_IN.CHAVE, which tell apart the id lists kept in that one table. The selection
// list is filled elsewhere; the other two are rebuilt by selecionarCartasFrete.
constexpr int kChaveSelecao = 1;
constexpr int kChaveImpressas = 5;
constexpr int kChaveNovas = 6;

// Copies the current row, so the letter stays usable after the query moves on. Names are put in
// upper case because the map's keys are case-sensitive and the lookups use upper case.
QVariantMap linhaCarta(const db::DataSet& dados)
{
    QVariantMap linha;
    for (int i = 0; i < dados.fieldCount(); ++i)
        linha.insert(dados.fields(i).fieldName().toUpper(), dados.fields(i).value());
    return linha;
}

// The CT-e's documents by number, joined by commas; a document without a number gives the nine
// characters of its access key from position 26 (the note's number inside the key).
QString notasDoConhecimento(double id_cte)
{
    // Runs once for each letter read. A CT-e without documents gives an empty text.
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT NUMERO_DOCUMENTO, NFE_CHAVE_ACESSO FROM MERVA_FIS.CTE_DOCUMENTO "
                                "WHERE ID_CTE = :ID_CTE ORDER BY ID_CTE_DOCUMENTO"));
    q.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
    q.open();
    QStringList numeros;
    for (q.first(); !q.eof(); q.next()) {
        const QString numero = q.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString().trimmed();
        // mid counts from 0, so 25 is the 26th character. A key too short for that adds an empty
        // item, which shows as two commas in a row between other numbers.
        numeros << (numero.isEmpty() ? q.fieldByName(QStringLiteral("NFE_CHAVE_ACESSO")).asString().mid(25, 9) : numero);
    }
    return numeros.join(QLatin1Char(','));
}

// Series and number joined, read as a number, thirteen digits with leading zeros.
QString numeroCartaFrete(const QVariantMap& linha)
{
    // Joined as text, not added: series 1 and number 12345 give 112345, printed as 0000000112345.
    const QString juntos = linha.value(QStringLiteral("SERIE")).toString().trimmed() +
                           linha.value(QStringLiteral("NUMERO_DOCUMENTO")).toString().trimmed();
    // Thirteen is a minimum width, so a longer number is not cut. Text that is not a number
    // converts to 0 and prints as thirteen zeros.
    return QStringLiteral("%1").arg(juntos.toLongLong(), 13, 10, QLatin1Char('0'));
}

// Gives one entry for each row of the query, so a CT-e with two letters appears twice, with the
// same letter number and notes. The order is that of the query.
std::vector<CartaFreteImpressao> lerChave(int chave, const QImage& logotipo)
{
    db::Query q;
    q.setSqlText(sqlCartaFrete(chave));
    q.open();
    std::vector<CartaFreteImpressao> cartas;
    for (q.first(); !q.eof(); q.next()) {
        CartaFreteImpressao carta;
        carta.linha = linhaCarta(q);
        // The two computed columns are added after the row is copied, since linhaCarta replaces
        // the whole map. They are not in the SELECT, and the page reads them by these names.
        carta.linha.insert(QStringLiteral("NUMERO_CARTA_FRETE"), numeroCartaFrete(carta.linha));
        carta.linha.insert(QStringLiteral("NOTA_FISCAL"),
                           notasDoConhecimento(q.fieldByName(QStringLiteral("ID_CTE")).asFloat()));
        carta.retirarCabecalho = q.fieldByName(QStringLiteral("RETIRAR_CABECALHO_CARTA_FRETE")).asInteger() == 1;
        carta.logotipo = logotipo;
        cartas.push_back(std::move(carta));
    }
    return cartas;
}

// Answers for the CT-e as a whole: one recorded emission of any of its letters is enough. It only
// reads, so asking does not mark anything as printed.
bool cartaJaImpressa(double id_cte)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT 1 FROM MERVA_FIS.CTE_CARTA_FRETE F "
                                "JOIN MERVA_FIS.CTE_CARTA_FRETE_EMISSAO E ON E.ID_CTE_CARTA_FRETE = F.ID_CTE_CARTA_FRETE "
                                "WHERE F.ID_CTE = :ID_CTE"));
    q.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
    q.open();
    return !q.isEmpty();
}

} // namespace

// An id must be in both lists, the selection and `chave`. A CT-e without a letter, trip order or
// trip gives no row, while missing parties, vehicles or parameters only leave their columns empty,
// or 0 for the header setting. The balance starts from TOTAL_SUBCONTRATACAO, not from
// VALOR_COMBINADO: 5000 less INSS 100, SEST/SENAT 25, advance 2000, toll 200, IRRF 75 and
// insurance 50 leaves 2550. The payer is picked by TOMADOR_PAPEL, with values other than 0 to 3
// using the CT-e's own payer entity.
QString sqlCartaFrete(int chave)
{
    // The subcontractor is the trip's; the amounts of the trip order and of the letter are 0 when
    // not filled, so the balance is always a number.
    return QStringLiteral(
               "SELECT F.ID_CTE_CARTA_FRETE SEQUENCIAL_CARTA_FRETE, C.ID_CTE, C.SERIE, C.NUMERO_DOCUMENTO, "
               "C.CHAVE_ACESSO, C.DATA_EMISSAO, VP.ID_CTE_VIAGEM, C.REGISTRO_CIOT, "
               "NVL(F.TOTAL_SUBCONTRATACAO, 0) TOTAL_SUBCONTRATACAO, NVL(VP.VALOR_SEGURO_CARTA_FRETE, 0) VALOR_SEGURO, "
               "NVL(VP.VALOR_PEDAGIO_CARTA_FRETE, 0) VALOR_PEDAGIO, NVL(VP.VALOR_INSS, 0) VALOR_INSS, "
               "NVL(VP.VALOR_SEST_SENAT, 0) VALOR_SISTSENAT, NVL(VP.VALOR_IRRF, 0) VALOR_IRRF, "
               "NVL(F.VALOR_SUBCONTRATACAO, 0) VALOR_COMBINADO, F.QUANTIDADE_ENTREGUE, F.PERCENTUAL_TOLERANCIA, "
               "F.TIPO_TOLERANCIA, NVL(F.OUTROS_DESCONTOS, 0) OUTROS_DESCONTOS, "
               "NVL(F.SUBCONTRATADO_ADIANTAMENTO, 0) SUBCONTRATADO_ADIANTAMENTO, "
               "NVL(F.TOTAL_SUBCONTRATACAO, 0) - NVL(VP.VALOR_INSS, 0) - NVL(VP.VALOR_SEST_SENAT, 0) "
               "- NVL(F.SUBCONTRATADO_ADIANTAMENTO, 0) - NVL(VP.VALOR_PEDAGIO_CARTA_FRETE, 0) - NVL(VP.VALOR_IRRF, 0) "
               "- NVL(VP.VALOR_SEGURO_CARTA_FRETE, 0) SALDO_RECEBER, "
               "(SELECT MIN(FU.NOME) FROM MERVA_RH.FUNCIONARIO FU WHERE UPPER(FU.USERNAME) = TRIM(USER)) FUNCINARIO, "
               "EM.NOME EMITENTE_NOME, EM.FANTASIA EMITENTE_FANTASIA, EM.CPF_CNPJ EMITENTE_CNPJ, "
               "EM.INSCRICAO_ESTADUAL EMITENTE_IE, EM.ENDERECO EMITENTE_LOGRADOURO, EM.NUMERO EMITENTE_NUMERO, "
               "EM.ENDERECO || ' - ' || EM.NUMERO EMITENTE_LOGRADOURO_COMPLETO, EM.CEP EMITENTE_CEP, "
               "EM.CIDADE EMITENTE_CIDADE, EM.UF EMITENTE_UF, "
               "EM.CEP || ' - ' || EM.CIDADE || ' - ' || EM.NUMERO EMITENTE_CEP_COMPLETO, "
               "TM.NOME TOMADOR_NOME, CASE WHEN C.TOMADOR_PAPEL IN (1, 2, 3) THEN TM.NOME ELSE TM.FANTASIA END "
               "TOMADOR_FANTASIA, TM.CPF_CNPJ TOMADOR_CNPJ, TM.INSCRICAO_ESTADUAL TOMADOR_IE, "
               "TM.ENDERECO || ' - ' || TM.NUMERO TOMADOR_LOGRADOURO_COMPLETO, TM.CEP TOMADOR_CEP, "
               "TM.CIDADE TOMADOR_CIDADE, TM.UF TOMADOR_UF, "
               "(SELECT MIN(M.NOME) FROM MERVA_FIS.CTE_MOTORISTA M WHERE M.ID_CTE = C.ID_CTE) MOTORISTA_NOME, "
               "(SELECT MIN(M.CPF) FROM MERVA_FIS.CTE_MOTORISTA M WHERE M.ID_CTE = C.ID_CTE) MOTORISTA_CPF, "
               "SB.ID_ENTIDADE SUBCONTRATADO_ID_ENTIDADE, SB.NOME SUBCONTRATADO_NOME, "
               "SB.ENDERECO SUBCONTRATADO_ENDERECO, SB.CIDADE SUBCONTRATADO_CIDADE, SB.UF SUBCONTRATADO_UF, "
               "SB.FONE SUBCONTRATADO_FONE, SB.CPF_CNPJ SUBCONTRATADO_CPF_CNPJ, "
               "SB.INSCRICAO_ESTADUAL SUBCONTRATADO_RG_IE, "
               "C.EXPEDIDOR_RAZAO_SOCIAL EXPEDIDOR, C.RECEBEDOR_RAZAO_SOCIAL RECEBEDOR, C.PRODUTO_PREDOMINANTE, "
               "C.VALOR_TOTAL_CARGA, C.VALOR_PRESTACAO_SERVICO_TOTAL, "
               "(SELECT MIN(CG.QUANTIDADE || ' ' || NVL(CG.TIPO_MEDIDA, CG.CODIGO_UNIDADE_MEDIDA)) "
               "FROM MERVA_FIS.CTE_CARGA CG WHERE CG.ID_CTE = C.ID_CTE) QUANTIDADE, "
               "V1.NUMERO_PLACA PLACA_VEICULO1, V2.NUMERO_PLACA PLACA_VEICULO2, V3.NUMERO_PLACA PLACA_VEICULO3, "
               "V4.NUMERO_PLACA PLACA_VEICULO4, NVL(PV.RETIRAR_CABECALHO_CARTA_FRETE, 0) RETIRAR_CABECALHO_CARTA_FRETE "
               "FROM MERVA_FIS.CTE C "
               "JOIN MERVA_FIS.CTE_CARTA_FRETE F ON F.ID_CTE = C.ID_CTE "
               "JOIN MERVA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE_VIAGEM_PEDIDO = C.ID_CTE_VIAGEM_PEDIDO "
               "JOIN MERVA_FIS.CTE_VIAGEM V ON V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM "
               "LEFT JOIN MERVA_VEN.ENTIDADE EM ON EM.ID_ENTIDADE = C.EMITENTE_ID_ENTIDADE "
               "LEFT JOIN MERVA_VEN.ENTIDADE TM ON TM.ID_ENTIDADE = CASE C.TOMADOR_PAPEL WHEN 0 THEN C.REMETENTE_ID_ENTIDADE "
               "WHEN 1 THEN C.EXPEDIDOR_ID_ENTIDADE WHEN 2 THEN C.RECEBEDOR_ID_ENTIDADE "
               "WHEN 3 THEN C.DESTINATARIO_ID_ENTIDADE ELSE C.TOMADOR_ID_ENTIDADE END "
               "LEFT JOIN MERVA_VEN.ENTIDADE SB ON SB.ID_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE "
               "LEFT JOIN MERVA_FRO.EQUIPAMENTO V1 ON V1.CODIGO_EQUIPAMENTO = V.CODIGO_VEICULO "
               "LEFT JOIN MERVA_FRO.EQUIPAMENTO V2 ON V2.CODIGO_EQUIPAMENTO = V.CODIGO_VEICULO2 "
               "LEFT JOIN MERVA_FRO.EQUIPAMENTO V3 ON V3.CODIGO_EQUIPAMENTO = V.CODIGO_VEICULO3 "
               "LEFT JOIN MERVA_FRO.EQUIPAMENTO V4 ON V4.CODIGO_EQUIPAMENTO = V.CODIGO_VEICULO4 "
               "LEFT JOIN MERVA_VEN.PARAMETROS PV ON PV.EMITENTE_ID_ENTIDADE = C.EMITENTE_ID_ENTIDADE "
               "WHERE C.ID_CTE IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K WHERE K.CHAVE = %1) "
               "AND C.ID_CTE IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K WHERE K.CHAVE = %2) "
               // The company's own fleet gets no letter.
               "AND NOT EXISTS (SELECT 1 FROM MERVA_VEN.TRANSPORTADORA T "
               "JOIN MERVA_VEN.ENTIDADE TE ON TE.ID_ENTIDADE = T.ID_ENTIDADE "
               "JOIN MERVA_FIS.EMPRESA E ON E.CGC = TE.CPF_CNPJ WHERE T.ID_ENTIDADE = V.SUBCONTRATADO_ID_ENTIDADE) "
               "ORDER BY C.NUMERO_DOCUMENTO, F.ID_CTE_CARTA_FRETE")
        .arg(kChaveSelecao)
        .arg(chave);
}

// Reads the lists as they stand under the keys and changes none of them, so it can be called again
// for the same selection without repeating the warnings of selecionarCartasFrete.
CartasFreteSelecionadas lerCartasFrete()
{
    CartasFreteSelecionadas cartas;
    // Fetched once and shared by the letters of both lists.
    const QImage logotipo = BuscaLogotipoEmpresa();
    cartas.novas = lerChave(kChaveNovas, logotipo);
    cartas.impressas = lerChave(kChaveImpressas, logotipo);
    return cartas;
}

// Rebuilds the two lists from `selecao`, then reads the letters. A CT-e refused here is left out
// of both lists after a warning, and the others go on, so the result may be empty. The dataset is
// left at its end.
CartasFreteSelecionadas selecionarCartasFrete(db::DataSet& selecao, IAvisosUsuario& avisos)
{
    // Both lists are emptied first; ids left from an earlier selection could otherwise come back
    // as letters of this one.
    LimpaClausulaIn(kChaveImpressas);
    LimpaClausulaIn(kChaveNovas);
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const double id_cte = selecao.fieldByName(QStringLiteral("ID_CTE")).asFloat();
        // A CT-e issued in a contingency mode prints whatever its situation.
        if (selecao.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("A") &&
            selecao.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger() == 1) {
            avisos.aviso(QStringLiteral("O CT-e %1 Não esta com situação Autorizada! Por favor Verifique.")
                             .arg(selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString()));
            continue;
        }
        // Each id goes under one key only, so no CT-e can show up as both new and printed.
        InsereClausulaIn(cartaJaImpressa(id_cte) ? kChaveImpressas : kChaveNovas, id_cte);
    }
    return lerCartasFrete();
}
