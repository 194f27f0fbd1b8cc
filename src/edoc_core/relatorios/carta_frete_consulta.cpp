/*
 * Reads the freight letters of the selected CT-e and shapes each one into a row ready for
 * printing. `selecionarCartasFrete` sorts the accepted CT-e into two key lists, then
 * `lerCartasFrete` runs the statement of `sqlCartaFrete` once per list and `lerChave` completes
 * each record with derived columns. The key lists in `MERVA.CLAUSULA_IN` are the state shared
 * between these steps, so they must be filled before the reading starts. Key list 1 is only read
 * here and must already hold the selection.
 */
#include "edoc_core/relatorios/carta_frete_consulta.h"

#include "edoc_core/avisos_usuario.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QLocale>
#include <QVariantMap>

namespace {

// The statement asks for a CT-e to be in this list as well as in list 5 or 6, so one that is
// missing from it yields no letter even when it was sorted.
constexpr int kChaveSelecao = 1;
// These two numbers must stay equal to those in `cartas_frete_servidor.cpp`, which fills the same
// lists and then calls `lerCartasFrete`.
constexpr int kChaveImpressas = 5;
constexpr int kChaveNovas = 6;

// Keys are the column names in upper case, so the lookups by literal name do not depend on the
// case in which the database layer reports them.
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
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT NUMERO_DOCUMENTO, NFE_CHAVE_ACESSO FROM MERVA_FIS.CTE_DOCUMENTO "
                                "WHERE ID_CTE = :ID_CTE ORDER BY ID_CTE_DOCUMENTO"));
    q.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
    q.open();
    QStringList numeros;
    for (q.first(); !q.eof(); q.next()) {
        const QString numero = q.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString().trimmed();
        // `mid` counts from zero, so this takes positions 26 to 34 and keeps leading zeros: note
        // 1234 appears as 000001234. A key of 25 characters or fewer gives an empty entry, which
        // still takes its place between the commas.
        numeros << (numero.isEmpty() ? q.fieldByName(QStringLiteral("NFE_CHAVE_ACESSO")).asString().mid(25, 9) : numero);
    }
    return numeros.join(QLatin1Char(','));
}

// The cargo's quantity in Brazilian format, without trailing zeros, and its unit.
QString quantidadeCarga(const QVariantMap& linha)
{
    const QVariant quantidade = linha.value(QStringLiteral("QUANTIDADE_CARGA"));
    // Without a quantity the unit is not printed either.
    if (quantidade.isNull())
        return {};
    // The three fixed decimals guarantee a comma, which stops the loop before it reaches zeros of
    // the whole part: 1500 becomes "1.500,000", then "1.500," and finally "1.500", while 12.5 ends
    // as "12,5".
    QString texto = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(quantidade.toDouble(), 'f', 3);
    while (texto.endsWith(QLatin1Char('0')))
        texto.chop(1);
    if (texto.endsWith(QLatin1Char(',')))
        texto.chop(1);
    // The outer trim removes the separating space when the unit is blank.
    return (texto + QLatin1Char(' ') + linha.value(QStringLiteral("UNIDADE_CARGA")).toString().trimmed()).trimmed();
}

// Series and number joined, read as a number, thirteen digits with leading zeros.
QString numeroCartaFrete(const QVariantMap& linha)
{
    // Series "1" and number "4567" join as "14567" and print as 0000000014567. Text that is not a
    // whole number converts to 0 and prints as thirteen zeros; thirteen is a minimum width, so a
    // longer number is not cut.
    const QString juntos = linha.value(QStringLiteral("SERIE")).toString().trimmed() +
                           linha.value(QStringLiteral("NUMERO_DOCUMENTO")).toString().trimmed();
    return QStringLiteral("%1").arg(juntos.toLongLong(), 13, 10, QLatin1Char('0'));
}

// Reads the letters of one key list, in the statement's order. The query stays open while
// `notasDoConhecimento` runs a second one for each record, and the logo comes from the caller so
// that it is not fetched per list.
std::vector<CartaFreteImpressao> lerChave(int chave, const QImage& logotipo)
{
    db::Query q;
    q.setSqlText(sqlCartaFrete(chave));
    q.open();
    std::vector<CartaFreteImpressao> cartas;
    for (q.first(); !q.eof(); q.next()) {
        CartaFreteImpressao carta;
        carta.linha = linhaCarta(q);
        // The raw row has to be in `carta.linha` before this point, because the number and the
        // quantity are worked out from its columns. The three inserted names are not columns of
        // the statement, so nothing read is overwritten.
        carta.linha.insert(QStringLiteral("NUMERO_CARTA_FRETE"), numeroCartaFrete(carta.linha));
        carta.linha.insert(QStringLiteral("QUANTIDADE"), quantidadeCarga(carta.linha));
        carta.linha.insert(QStringLiteral("NOTA_FISCAL"),
                           notasDoConhecimento(q.fieldByName(QStringLiteral("ID_CTE")).asFloat()));
        // The subquery behind this column yields 1 or null; whatever is not 1 keeps the header.
        carta.retirarCabecalho = q.fieldByName(QStringLiteral("RETIRAR_CABECALHO_CARTA_FRETE")).asInteger() == 1;
        carta.logotipo = logotipo;
        cartas.push_back(std::move(carta));
    }
    return cartas;
}

// Looks for a print row through the letters of the CT-e. A letter without a print counts as new,
// and so does a CT-e without a letter; when a CT-e has several letters, a print of one of them
// marks the whole CT-e as printed.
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

// Builds the statement as plain text without bind parameters. Markers %1 and %2 take the key
// lists, %3 the vehicle columns and %4 the vehicle joins. Each `arg` call fills the lowest markers
// still open, so the order of the calls at the end must follow the numbering, and the vehicle
// fragments must have their own markers filled before they are put in.
QString sqlCartaFrete(int chave)
{
    // The amounts of the trip order and of the letter are 0 when not filled, so the balance is
    // always a number. The letter takes the CT-e's first driver, so that a CT-e with two drivers
    // still prints one letter.
    QString veiculos;
    QString juncoesVeiculos;
    for (int i = 1; i <= 4; ++i) {
        const QString n = QString::number(i);
        // The trip's first vehicle column has no digit and the others end in 2 to 4. Alias `V` is
        // the trip while `V1` to `V4` are the vehicles, so these joins must come after the trip's
        // join.
        const QString coluna = i == 1 ? QStringLiteral("V.CODIGO_VEICULO") : QStringLiteral("V.CODIGO_VEICULO") + n;
        veiculos += QStringLiteral("V%1.CODIGO_EQUIPAMENTO VEICULO%1_CODIGO, "
                                   "NVL(MB%1.DESCRICAO, SUBSTR(V%1.DESCRICAO, 1, 30)) VEICULO%1_MARCA, "
                                   "V%1.NUMERO_PLACA PLACA_VEICULO%1, V%1.CIDADE_PLACA VEICULO%1_CIDADE, "
                                   "V%1.UF VEICULO%1_UF, ")
                        .arg(n);
        // Outer joins keep the letter when the trip has fewer than four vehicles; the columns of
        // an unused position are null.
        juncoesVeiculos += QStringLiteral("LEFT JOIN MERVA_FRO.EQUIPAMENTO V%1 ON V%1.CODIGO_EQUIPAMENTO = %2 "
                                          "LEFT JOIN MERVA_FIS.BEM B%1 ON B%1.ID_BEM = V%1.ID_BEM "
                                          "LEFT JOIN MERVA_FIS.MARCA_BEM MB%1 ON MB%1.ID_MARCA_BEM = B%1.ID_MARCA_BEM ")
                               .arg(n, coluna);
    }
    // The balance is the total less INSS, SEST/SENAT, advance, toll, IRRF and insurance: 1000 -
    // 110 - 25 - 300 - 50 - 0 - 15 gives 500. The cargo is narrowed to its lowest ID per CT-e,
    // like the driver, because joining all cargo rows would repeat the letter. Letter, trip order
    // and trip are inner joins, so a CT-e lacking one of them returns nothing; the parties are
    // outer joins and may be missing. `TOMADOR_PAPEL` chooses whose entity is the taker: 0 sender,
    // 1 `EXPEDIDOR`, 2 `RECEBEDOR`, 3 `DESTINATARIO`, otherwise the CT-e's own taker column.
    return QStringLiteral(
               "SELECT F.ID_CTE_CARTA_FRETE SEQUENCIAL_CARTA_FRETE, C.ID_CTE, C.SERIE, C.NUMERO_DOCUMENTO, "
               "C.CHAVE_ACESSO, C.DATA_EMISSAO, VP.ID_CTE_VIAGEM, VP.REGISTRO_CIOT, "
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
               "C.TOMADOR_PAPEL, TM.NOME TOMADOR_NOME, "
               "CASE WHEN C.TOMADOR_PAPEL IN (1, 2, 3) THEN TM.NOME ELSE TM.FANTASIA END TOMADOR_FANTASIA, "
               "TM.CPF_CNPJ TOMADOR_CNPJ, TM.INSCRICAO_ESTADUAL TOMADOR_IE, TM.ENDERECO TOMADOR_LOGRADOURO, "
               "TM.NUMERO TOMADOR_NUMERO, TM.ENDERECO || ' - ' || TM.NUMERO TOMADOR_LOGRADOURO_COMPLETO, "
               "TM.CEP TOMADOR_CEP, TM.CIDADE TOMADOR_CIDADE, TM.UF TOMADOR_UF, "
               "NVL(ME.NOME, MO.NOME) MOTORISTA_NOME, NVL(ME.CPF_CNPJ, MO.CPF) MOTORISTA_CPF, ME.RG MOTORISTA_RG, "
               "ME.FONE MOTORISTA_FONE, ME.CIDADE MOTORISTA_CIDADE, ME.UF MOTORISTA_UF, MF.NUMERO_CNH MOTORISTA_CNH, "
               "MF.VALIDADE_CNH MOTORISTA_VALIDADE_CNH, MF.NUMERO_PIS MOTORISTA_PIS, "
               "SB.ID_ENTIDADE SUBCONTRATADO_ID_ENTIDADE, SB.NOME SUBCONTRATADO_NOME, "
               "SB.ENDERECO SUBCONTRATADO_ENDERECO, SB.CIDADE SUBCONTRATADO_CIDADE, SB.UF SUBCONTRATADO_UF, "
               "SB.FONE SUBCONTRATADO_FONE, SB.CPF_CNPJ SUBCONTRATADO_CPF_CNPJ, "
               "NVL(SB.RG, SB.INSCRICAO_ESTADUAL) SUBCONTRATADO_RG_IE, "
               "CASE WHEN EX.ID_ENTIDADE IS NULL THEN C.EXPEDIDOR_RAZAO_SOCIAL ELSE EX.NOME || ' - ' || EX.ENDERECO END "
               "EXPEDIDOR, "
               "CASE WHEN RC.ID_ENTIDADE IS NULL THEN C.RECEBEDOR_RAZAO_SOCIAL ELSE RC.NOME || ' - ' || RC.ENDERECO END "
               "RECEBEDOR, C.PRODUTO_PREDOMINANTE, C.VALOR_TOTAL_CARGA, C.VALOR_PRESTACAO_SERVICO_TOTAL, "
               "CG.QUANTIDADE QUANTIDADE_CARGA, NVL(CG.TIPO_MEDIDA, CG.CODIGO_UNIDADE_MEDIDA) UNIDADE_CARGA, "
               "%3"
               // Only a row of the emitter's carrier that asks for it takes the header off.
               "(SELECT MAX(PV.RETIRAR_CABECALHO_CARTA_FRETE) FROM MERVA_VEN.PARAMETROS PV "
               "WHERE PV.SEQUENCIAL_TRANSPORTADORA = C.EMITENTE_ID_ENTIDADE AND PV.RETIRAR_CABECALHO_CARTA_FRETE = 1) "
               "RETIRAR_CABECALHO_CARTA_FRETE "
               "FROM MERVA_FIS.CTE C "
               "JOIN MERVA_FIS.CTE_CARTA_FRETE F ON F.ID_CTE = C.ID_CTE "
               "JOIN MERVA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE_VIAGEM_PEDIDO = C.ID_CTE_VIAGEM_PEDIDO "
               "JOIN MERVA_FIS.CTE_VIAGEM V ON V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM "
               "LEFT JOIN MERVA_VEN.ENTIDADE EM ON EM.ID_ENTIDADE = C.EMITENTE_ID_ENTIDADE "
               "LEFT JOIN MERVA_VEN.ENTIDADE TM ON TM.ID_ENTIDADE = CASE C.TOMADOR_PAPEL WHEN 0 THEN C.REMETENTE_ID_ENTIDADE "
               "WHEN 1 THEN C.EXPEDIDOR_ID_ENTIDADE WHEN 2 THEN C.RECEBEDOR_ID_ENTIDADE "
               "WHEN 3 THEN C.DESTINATARIO_ID_ENTIDADE ELSE C.TOMADOR_ID_ENTIDADE END "
               "LEFT JOIN MERVA_VEN.ENTIDADE EX ON EX.ID_ENTIDADE = C.EXPEDIDOR_ID_ENTIDADE "
               "LEFT JOIN MERVA_VEN.ENTIDADE RC ON RC.ID_ENTIDADE = C.RECEBEDOR_ID_ENTIDADE "
               "LEFT JOIN MERVA_VEN.ENTIDADE SB ON SB.CODIGO_ENTIDADE = C.SUBCONTRATADO_ID_ENTIDADE "
               "LEFT JOIN (SELECT M.ID_CTE, MIN(M.ID_CTE_MOTORISTA) ID_CTE_MOTORISTA FROM MERVA_FIS.CTE_MOTORISTA M "
               "GROUP BY M.ID_CTE) PM ON PM.ID_CTE = C.ID_CTE "
               "LEFT JOIN MERVA_FIS.CTE_MOTORISTA MO ON MO.ID_CTE_MOTORISTA = PM.ID_CTE_MOTORISTA "
               "LEFT JOIN MERVA_RH.FUNCIONARIO MF ON MF.CODIGO_FUNCIONARIO = MO.CODIGO_MOTORISTA "
               "LEFT JOIN MERVA_VEN.ENTIDADE ME ON ME.ID_ENTIDADE = MF.ID_ENTIDADE "
               "LEFT JOIN (SELECT G.ID_CTE, MIN(G.ID_CTE_CARGA) ID_CTE_CARGA FROM MERVA_FIS.CTE_CARGA G "
               "GROUP BY G.ID_CTE) PC ON PC.ID_CTE = C.ID_CTE "
               "LEFT JOIN MERVA_FIS.CTE_CARGA CG ON CG.ID_CTE_CARGA = PC.ID_CTE_CARGA "
               "%4"
               "WHERE C.ID_CTE IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K WHERE K.CHAVE = %1) "
               "AND C.ID_CTE IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K WHERE K.CHAVE = %2) "
               // A subcontractor that is a carrier with the CNPJ of one of the companies is the
               // company's own fleet, which gets no letter.
               "AND NOT EXISTS (SELECT 1 FROM MERVA_VEN.ENTIDADE SE "
               "JOIN MERVA_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = SE.ID_ENTIDADE "
               "JOIN MERVA_FIS.EMPRESA E ON E.CGC = SE.CPF_CNPJ WHERE SE.CODIGO_ENTIDADE = C.SUBCONTRATADO_ID_ENTIDADE) "
               "ORDER BY C.NUMERO_DOCUMENTO, F.ID_CTE_CARTA_FRETE")
        .arg(kChaveSelecao)
        .arg(chave)
        .arg(veiculos, juncoesVeiculos);
}

// Neither clears nor fills the key lists: it reads whatever the caller has just put there, so both
// `selecionarCartasFrete` and `lerCartasFreteSelecionadas` must finish their sorting first.
CartasFreteSelecionadas lerCartasFrete()
{
    CartasFreteSelecionadas cartas;
    const QImage logotipo = BuscaLogotipoEmpresa();
    cartas.novas = lerChave(kChaveNovas, logotipo);
    cartas.impressas = lerChave(kChaveImpressas, logotipo);
    return cartas;
}

CartasFreteSelecionadas selecionarCartasFrete(db::DataSet& selecao, IAvisosUsuario& avisos)
{
    // Both lists are emptied first, since a CT-e left from an earlier run would be read again
    // along with this selection.
    LimpaClausulaIn(kChaveImpressas);
    LimpaClausulaIn(kChaveNovas);
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const double id_cte = selecao.fieldByName(QStringLiteral("ID_CTE")).asFloat();
        // A CT-e issued in a contingency mode prints whatever its situation.
        if (selecao.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("A") &&
            selecao.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger() == 1) {
            avisos.aviso(QStringLiteral("O CT-e %1 Não esta com situação Autorizada! Por favor Verifique.")
                             .arg(selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString()));
            // A refused CT-e enters neither list, which is what keeps its letters out of the
            // result; the loop goes on, so each refusal gets its own warning.
            continue;
        }
        // The lists are read through `IN`, so a CT-e entered twice still yields its letters once.
        // The selection's order affects the warnings but not the letters, which the statement
        // sorts by document number.
        InsereClausulaIn(cartaJaImpressa(id_cte) ? kChaveImpressas : kChaveNovas, id_cte);
    }
    // When every CT-e was refused both vectors come back empty.
    return lerCartasFrete();
}
