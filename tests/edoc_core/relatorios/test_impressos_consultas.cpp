/*
 * Tests the queries behind the printed forms, with rows inserted into a test database. For freight
 * letters and delivery receipts, a selection query goes through the function that picks what may
 * be printed, and the rows read for the chosen records are compared with amounts worked out from
 * the inserted data; the letters are also drawn and read back as PDF text. The last fixture covers
 * the cancelling of a printed note and the saving of a user's print preferences. Notices to the
 * user are caught by AvisosGravados, so refusals can be checked by their text. The expected values
 * depend on the fixtures' ids and amounts, so the two have to change together.
 */
#include "edoc_core/avisos_usuario.h"
#include "edoc_core/relatorios/carta_frete_consulta.h"
#include "edoc_core/relatorios/comprovante_consulta.h"
#include "edoc_core/nfe/nota_impressa.h"
#include "edoc_core/relatorios/preferencias_impressao.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/document.h"
#include "platform/report/output.h"
#include "support/test_database.h"
#include "support/avisos_gravados.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A query without rows gives an invalid QVariant instead of reading a field that is not there.
// isNull() is true both for that and for a NULL column.
QVariant valorConsulta(const QString& sql)
{
    db::Query q;
    q.setSqlText(sql);
    q.open();
    return q.isEmpty() ? QVariant() : q.fields(0).value();
}

// Reduces the letters to their CT-e ids, keeping the order, so a selection can be compared as one
// list.
QList<double> idsDe(const std::vector<CartaFreteImpressao>& cartas)
{
    QList<double> ids;
    for (const CartaFreteImpressao& c : cartas)
        ids << c.linha.value(QStringLiteral("ID_CTE")).toDouble();
    return ids;
}

// An NF-e access key of 44 digits. The nine from index 25 are the note number, here 000012345, and
// the test of the selection expects just those.
const QString kChaveDocumento = QStringLiteral("35261211111111000111550010000123451000012345");

// Six ticked CT-e with letters: 101 authorised, 102 in typing in normal mode, 103 in typing in a
// contingency mode with a CIOT on its trip order, 104 subcontracted to the company's own fleet, 105
// printed before, 106 of another emitter. Emitter 10 takes the header off letters without a CIOT;
// emitter 11 does not.
class CartasFreteConsultaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Entity ids and entity codes differ on purpose of the lookup, 20 against 720 for
        // instance, so a join on the wrong column finds nobody. Entity 30 has the CNPJ of company
        // 1 and a row in TRANSPORTADORA, which makes it the company's own fleet.
        for (const char* sql : {
                 "INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (1, 'Transportes Modelo', "
                 "'11.111.111/0001-11')",
                 "INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, EMITENTE_ID_ENTIDADE, SEQUENCIAL_TRANSPORTADORA, "
                 "RETIRAR_CABECALHO_CARTA_FRETE) VALUES (1, 10, 10, 1)",
                 "INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, EMITENTE_ID_ENTIDADE, SEQUENCIAL_TRANSPORTADORA, "
                 "RETIRAR_CABECALHO_CARTA_FRETE) VALUES (2, 11, 11, 0)",
                 "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, INSCRICAO_ESTADUAL) "
                 "VALUES (10, 710, 'Transportes Modelo', '11.111.111/0001-11', '9012345')",
                 "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ) "
                 "VALUES (11, 711, 'Transportes Norte', '22.222.222/0001-22')",
                 "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, RG, ENDERECO, CIDADE, UF, "
                 "FONE) VALUES (20, 720, 'Agregado Silva', '123.456.789-00', '12.345.678-9', 'Rua das Flores 10', "
                 "'LONDRINA', 'PR', '(43) 3333-0000')",
                 "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ) "
                 "VALUES (30, 730, 'Frota Propria', '11.111.111/0001-11')",
                 "INSERT INTO MERVA_VEN.TRANSPORTADORA (ID_ENTIDADE) VALUES (30)",
                 "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, RG, CIDADE, UF) "
                 "VALUES (40, 740, 'Carlos Motorista', '987.654.321-00', '9.876.543-2', 'MARINGA', 'PR')",
                 "INSERT INTO MERVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, ID_ENTIDADE, NOME, NUMERO_CNH, VALIDADE_CNH, "
                 "NUMERO_PIS) VALUES (501, 40, 'CARLOS MOTORISTA', '01234567890', TO_DATE('31/05/2028', 'DD/MM/YYYY'), "
                 "'123.45678.90-1')",
                 "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, FANTASIA, CPF_CNPJ) "
                 "VALUES (50, 750, 'Cliente Tomador SA', 'Tomador', '33.333.333/0001-33')",
                 "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, ENDERECO) "
                 "VALUES (60, 760, 'Expedidora Graos', 'Rua do Porto 5')",
                 "INSERT INTO MERVA_FIS.MARCA_BEM (ID_MARCA_BEM, DESCRICAO) VALUES (1, 'VOLVO')",
                 "INSERT INTO MERVA_FIS.BEM (ID_BEM, ID_MARCA_BEM) VALUES (1, 1)",
                 "INSERT INTO MERVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, NUMERO_PLACA, UF, CIDADE_PLACA, ID_BEM) "
                 "VALUES (801, 'VOLVO FH 540 CAVALO', 'AAA1B11', 'PR', 'CURITIBA', 1)",
                 "INSERT INTO MERVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, NUMERO_PLACA, UF, CIDADE_PLACA) "
                 "VALUES (802, 'SEMIRREBOQUE GRANELEIRO TRES EIXOS LONGO', 'BBB2C22', 'SC', 'JOINVILLE')",
                 "INSERT INTO MERVA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, CODIGO_VEICULO, CODIGO_VEICULO2) VALUES (1, 801, 802)",
             })
            b.exec(QString::fromUtf8(sql));
        // Situation and emission mode count together: "D" is refused in mode 1 (102) but accepted
        // in mode 5 (103). The subcontracted party is given by its entity code, 720 or 730,
        // although the column it goes into is called SUBCONTRATADO_ID_ENTIDADE; the other parties,
        // 50 and 60, are given by id.
        const struct
        {
            int id;
            const char* situacao;
            int forma, emitente, subcontratado;
            const char* ciot;
        } conhecimentos[] = {{101, "A", 1, 10, 720, ""},  {102, "D", 1, 10, 720, ""}, {103, "D", 5, 10, 720, "123456789012"},
                             {104, "A", 1, 10, 730, ""}, {105, "A", 1, 10, 720, ""}, {106, "A", 1, 11, 720, ""}};
        for (const auto& c : conhecimentos) {
            // The document number is 10200 plus the id, so CT-e 102 is the 10302 named in the
            // expected notice.
            b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE (ID_CTE, SERIE, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, "
                                  "EMITENTE_ID_ENTIDADE, ID_CTE_VIAGEM_PEDIDO, SUBCONTRATADO_ID_ENTIDADE, TOMADOR_PAPEL, "
                                  "TOMADOR_ID_ENTIDADE, EXPEDIDOR_ID_ENTIDADE, PRODUTO_PREDOMINANTE, VALOR_TOTAL_CARGA) "
                                  "VALUES (%1, 1, %2, '%3', %4, %5, %6, %7, 4, 50, 60, 'SOJA', 98765.4)")
                       .arg(c.id)
                       .arg(10200 + c.id)
                       .arg(QString::fromLatin1(c.situacao))
                       .arg(c.forma)
                       .arg(c.emitente)
                       .arg(1000 + c.id)
                       .arg(c.subcontratado));
            // Trip orders are numbered 1000 plus the CT-e id and all belong to trip 1, which
            // brings in vehicles 801 and 802. The four amounts here are deducted from the letter's
            // balance.
            b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
                                  "REGISTRO_CIOT, VALOR_INSS, VALOR_SEST_SENAT, VALOR_PEDAGIO_CARTA_FRETE, "
                                  "VALOR_SEGURO_CARTA_FRETE) VALUES (%1, 1, %2, '%3', 10, 2.5, 45.9, 12.3)")
                       .arg(1000 + c.id)
                       .arg(c.id)
                       .arg(QString::fromLatin1(c.ciot)));
            // Letter ids are 100 plus the CT-e id, so the letter of CT-e 105 is 205, the one given
            // an emission below.
            b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_CARTA_FRETE (ID_CTE_CARTA_FRETE, ID_CTE, TOTAL_SUBCONTRATACAO, "
                                  "VALOR_SUBCONTRATACAO, SUBCONTRATADO_ADIANTAMENTO) VALUES (%1, %2, 1234.5, 1234.5, 300)")
                       .arg(100 + c.id)
                       .arg(c.id));
            // Two drivers: the letter takes the first, the employee.
            b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_MOTORISTA (ID_CTE_MOTORISTA, ID_CTE, NOME, CPF, "
                                  "CODIGO_MOTORISTA) VALUES (%1, %2, 'CARLOS', '98765432100', 501)")
                       .arg(2 * c.id)
                       .arg(c.id));
            // Ids 2n and 2n + 1 keep the keys unique: CT-e 101 uses 202 and 203, and 102 starts at
            // 204. The employee has the lower id of the pair.
            b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_MOTORISTA (ID_CTE_MOTORISTA, ID_CTE, NOME, CPF) "
                                  "VALUES (%1, %2, 'Reserva', '11122233344')")
                       .arg(2 * c.id + 1)
                       .arg(c.id));
            // Ticks the CT-e under key 1. All six are ticked, so whatever is missing from the
            // result was left out by the selection's own rules.
            InsereClausulaIn(1, c.id);
        }
        // The load and the two documents are given to CT-e 101 alone, the one whose row is checked
        // in detail.
        b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, QUANTIDADE, TIPO_MEDIDA) "
                              "VALUES (1, 101, 32000.5, 'KG')"));
        // This emission is what makes the letter of CT-e 105 an already printed one.
        b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_CARTA_FRETE_EMISSAO (ID_CTE_CARTA_FRETE_EMISSAO, "
                              "ID_CTE_CARTA_FRETE, USUARIO, DATA) VALUES (1, 205, USER, SYSDATE)"));
        // One document has a plain number and the next just an access key, to cover both ways of
        // naming a note on the letter.
        b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, NUMERO_DOCUMENTO) "
                              "VALUES (1, 101, '555')"));
        b.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, NFE_CHAVE_ACESSO) "
                              "VALUES (2, 101, '%1')")
                   .arg(kChaveDocumento));
        // The order by ID_CTE fixes the order of the letters in the tests, and so which page
        // belongs to which letter.
        selecao.setSqlText(QStringLiteral("SELECT ID_CTE, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO FROM MERVA_FIS.CTE "
                                          "ORDER BY ID_CTE"));
        selecao.open();
    }

    // Members are destroyed in reverse order, so the open query goes before the database it reads.
    // Keep the database declared first.
    TestDatabase b;
    db::Query selecao;
    AvisosGravados avisos;
};

TEST_F(CartasFreteConsultaTest, SeparaNovasDasImpressasDeixandoForaANaoAutorizadaEAFrotaPropria)
{
    const CartasFreteSelecionadas cartas = selecionarCartasFrete(selecao, avisos);

    // A single notice, for 102. CT-e 104, of the company's own fleet, is left out without one.
    EXPECT_EQ(avisos.textos,
              QStringList{QStringLiteral("O CT-e 10302 Não esta com situação Autorizada! Por favor Verifique.")});
    EXPECT_EQ(idsDe(cartas.novas), (QList<double>{101, 103, 106}));
    EXPECT_EQ(idsDe(cartas.impressas), QList<double>{105});

    const QVariantMap& linha = cartas.novas.front().linha;
    // Thirteen digits, padded with zeros on the left and ending in the CT-e number 10301.
    EXPECT_EQ(linha.value(QStringLiteral("NUMERO_CARTA_FRETE")).toString(), QStringLiteral("0000000110301"));
    // The plain number comes first, then the number cut out of the access key with its leading
    // zeros kept: "555,000012345".
    EXPECT_EQ(linha.value(QStringLiteral("NOTA_FISCAL")).toString(), QStringLiteral("555,") + kChaveDocumento.mid(25, 9));
    // 1234.50 less the advance of 300, INSS 10, SEST/SENAT 2.50, toll 45.90 and insurance 12.30
    // leaves 863.80.
    EXPECT_DOUBLE_EQ(linha.value(QStringLiteral("SALDO_RECEBER")).toDouble(), 863.8);
    EXPECT_EQ(linha.value(QStringLiteral("QUANTIDADE")).toString(), QStringLiteral("32.000,5 KG"));
    // Vehicle 802 has no asset and so no brand, and its description is used instead, cut to 30
    // characters. Vehicle 801 has an asset and shows "VOLVO".
    EXPECT_EQ(linha.value(QStringLiteral("VEICULO2_MARCA")).toString(), QStringLiteral("SEMIRREBOQUE GRANELEIRO TRES E"));
    // The flag follows the emitter's parameter and takes no account of the CIOT: 103 has one and
    // is still true. It is the drawing that keeps the header for such a letter.
    EXPECT_EQ((std::vector<bool>{cartas.novas[0].retirarCabecalho, cartas.novas[1].retirarCabecalho,
                                 cartas.novas[2].retirarCabecalho}),
              (std::vector<bool>{true, true, false}));
}

// The sheets drawn from those rows: each letter its amounts, parties, driver and vehicles on its
// three copies, and its own header decision.
TEST_F(CartasFreteConsultaTest, CartasImpressasComValoresPartesEMotorista)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    const CartasFreteSelecionadas cartas = selecionarCartasFrete(selecao, avisos);
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("cartas.pdf"));
    // Just the new letters are drawn, so the three pages are those of CT-e 101, 103 and 106.
    report::writePdf(documentoCartasFrete(cartas.novas, false), pdf);
    QProcess processo;
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(processo.waitForFinished(60000));
    // The form feed after the last page would otherwise add an empty fourth entry.
    const QStringList paginas = QString::fromUtf8(processo.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(paginas.size(), 3);

    // Letter 101: no CIOT and its emitter takes the header off.
    const QString& sem = paginas[0];
    // The agreed value and the total of the subcontracting.
    EXPECT_EQ(sem.count(QStringLiteral("1.234,50")), 6);
    // count looks for substrings, so another printed amount ending in "10,00" or "2,50" would
    // raise these totals; amounts added to the fixture must not contain one another. The driver's
    // name is matched in the spelling of his entity, "Carlos Motorista", not that of the CT-e or
    // the employee record, which are in capitals.
    for (const char* texto : {"863,80", "300,00", "45,90", "12,30", "10,00", "2,50", "98.765,40",
                              "Agregado Silva", "123.456.789-00", "12.345.678-9", "Carlos Motorista", "987.654.321-00",
                              "9.876.543-2", "01234567890", "31/05/2028", "123.45678.90-1", "MARINGA/PR",
                              "Cliente Tomador SA", "Expedidora Graos - Rua do Porto 5", "AAA1B11 - VOLVO - CURITIBA/PR",
                              "BBB2C22 - SEMIRREBOQUE GRANELEIRO TRES E - JOINVILLE/SC", "32.000,5 KG", "SOJA",
                              "Notas: 555,"})
        EXPECT_EQ(sem.count(QString::fromUtf8(texto)), 3) << texto;
    // The second driver of the CT-e must not reach the letter.
    EXPECT_FALSE(sem.contains(QStringLiteral("Reserva")));
    for (const char* ausente : {"Transportes Modelo", "CARTA FRETE", "ADIANTAMENTO DE FRETE", "CIOT", "Inscr. Estadual"})
        EXPECT_FALSE(sem.contains(QString::fromUtf8(ausente))) << ausente;

    // Letter 103: a CIOT, so the same emitter's header is there, without the title.
    const QString& contrato = paginas[1];
    EXPECT_EQ(contrato.count(QStringLiteral("Transportes Modelo")), 3);
    EXPECT_EQ(contrato.count(QStringLiteral("ADIANTAMENTO DE FRETE")), 3);
    EXPECT_EQ(contrato.count(QStringLiteral("RODOVIÁRIO DE BENS")), 3);
    EXPECT_EQ(contrato.count(QStringLiteral("REGISTRO NO CIOT: 123456789012")), 3);
    // This title is printed for a letter with a CIOT whose header flag is off. Here the flag is
    // on, so the emitter's name stays but the title goes.
    EXPECT_FALSE(contrato.contains(QStringLiteral("CONTRATO DE TRANSPORTES")));

    // Letter 106: its emitter keeps the header; nothing of the CIOT of the letter before it.
    const QString& carta = paginas[2];
    EXPECT_EQ(carta.count(QStringLiteral("Transportes Norte")), 3);
    EXPECT_EQ(carta.count(QStringLiteral("CARTA FRETE")), 3);
    EXPECT_EQ(carta.count(QStringLiteral("ADIANTAMENTO DE FRETE")), 3);
    // Drawn right after a letter with a CIOT, this page would show any text carried over from it.
    EXPECT_FALSE(carta.contains(QStringLiteral("CIOT")));
    EXPECT_FALSE(carta.contains(QStringLiteral("RODOVIÁRIO DE BENS")));
}

// Note 1: an outbound note of 27 item lines; note 2 has no outbound note.
class ComprovantesConsultaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The whole list of values goes into the one placeholder. Category 2 is the one for
        // documents without fiscal validity.
        for (const char* categoria : {"1, 'VENDA', 0", "2, 'REMESSA', 1"})
            b.exec(QStringLiteral("INSERT INTO MERVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                                  "GERA_DOC_SEM_VALIDADE_FISCAL) VALUES (%1)")
                       .arg(QString::fromLatin1(categoria)));
        // Notes 3, 4 and 5 are all "D" and differ in one point each: 3 has nothing in its favour,
        // 4 has the category without fiscal validity and 5 is in emission mode 5.
        const struct
        {
            int id;
            const char* situacao;
            int forma, categoria;
        } notas[] = {{1, "A", 1, 1}, {2, "C", 1, 1}, {3, "D", 1, 1}, {4, "D", 1, 2}, {5, "D", 5, 1}, {6, "G", 1, 1}};
        for (const auto& n : notas) {
            b.exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                                  "FORMA_EMISSAO, NOME_DEST, CODIGO_EMPRESA, ESPECIE, VALOR_TOTAL) "
                                  "VALUES (%1, %2, 1, '%3', %4, 'Mercado Central', 1, 'NFe', 1234.5)")
                       .arg(n.id)
                       .arg(500 + n.id)
                       .arg(QString::fromLatin1(n.situacao))
                       .arg(n.forma));
            // Orders are numbered 70 plus the note id, so note 1 has order 71, the number looked
            // for under key 13 at the end of the receipts test.
            b.exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
                                  "SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (%1, 1, %2)")
                       .arg(70 + n.id)
                       .arg(n.categoria));
            // The first arg fills both places of %1, so the outbound note has the same id as its
            // note.
            if (n.id != 2)
                b.exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
                                      "SEQUENCIAL_PEDIDO, SEQUENCIAL_ROMANEIO) VALUES (%1, %1, %2, 9)")
                           .arg(n.id)
                           .arg(70 + n.id));
        }
        // Item 1 is measured in "KG" and the other 26 in "CX", to cover both ways of working out
        // an item's total.
        for (int i = 1; i <= 27; ++i)
            b.exec(QStringLiteral("INSERT INTO MERVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, UNIDADE, "
                                  "QUANTIDADE, VOLUMES, VALOR_UNITARIO) VALUES (%1, 1, 'ITEM %1', '%2', 2.5, 3, 10)")
                       .arg(i)
                       .arg(i == 1 ? QStringLiteral("KG") : QStringLiteral("CX")));
        // Note 2 has an item, so its missing receipt can only come from its lack of an outbound
        // note.
        b.exec(QStringLiteral("INSERT INTO MERVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO) VALUES (99, 2, 'X')"));
        b.exec(QStringLiteral("INSERT INTO MERVA_NFE.ITEM_NOTA_NFE (ID_ITEM_NOTA, VICMS_ST) VALUES (1, 1)"));
        b.exec(QStringLiteral("INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, NUMERO_TITULO, "
                              "NUMERO_PARCELA, DATA_VENCIMENTO, VALOR) VALUES (61, 501, 1, TO_DATE('10/01/2027', "
                              "'DD/MM/YYYY'), 1234.5)"));
        // The title is tied to the outbound note, not to the fiscal note; both have id 1 here.
        b.exec(QStringLiteral("INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                              "SEQUENCIAL_NOTA_SAIDA) VALUES (61, 1)"));
    }

    TestDatabase b;
};

TEST_F(ComprovantesConsultaTest, PartesDeTrezeLinhasDaNotaComNotaDeSaidaEPedidoNaChave13)
{
    // Both notes are asked for, but the three receipts are all of note 1.
    const std::vector<ReciboComprovante> recibos = lerRecibosComprovante({1, 2}, 13);
    ASSERT_EQ(recibos.size(), 3u);
    // First line, last line and number of items. The last range runs to 39 but holds item 27
    // alone.
    const int faixas[][3] = {{1, 13, 13}, {14, 26, 13}, {27, 39, 1}};
    for (size_t i = 0; i < recibos.size(); ++i) {
        EXPECT_EQ(recibos[i].parte.quebra, int(i) + 1);
        EXPECT_EQ(recibos[i].parte.quebra_final, 3);
        EXPECT_EQ(recibos[i].parte.inicio_selecao, faixas[i][0]);
        EXPECT_EQ(recibos[i].parte.fim_selecao, faixas[i][1]);
        EXPECT_EQ(int(recibos[i].itens.size()), faixas[i][2]);
    }
    EXPECT_EQ(recibos[2].itens.front().value(QStringLiteral("LINHA")).toInt(), 27);
    EXPECT_EQ(recibos[2].nota.value(QStringLiteral("TITULOS")).toString(), QStringLiteral("Títulos: 501/1 venc. 10/01/2027 1.234,50"));
    // Weight times the unit value plus the ICMS-ST for "KG", volumes otherwise.
    EXPECT_DOUBLE_EQ(recibos[0].itens[0].value(QStringLiteral("VALOR_TOTAL")).toDouble(), 26.0);
    // Item 1 gives 2.5 x 10 + 1 = 26 and item 2, in "CX", gives 3 x 10 = 30.
    EXPECT_DOUBLE_EQ(recibos[0].itens[1].value(QStringLiteral("VALOR_TOTAL")).toDouble(), 30.0);
    // Reading the receipts leaves the order of note 1 in MERVA.CLAUSULA_IN, under key 13.
    EXPECT_EQ(valorConsulta(QStringLiteral("SELECT COUNT(*) FROM MERVA.CLAUSULA_IN WHERE CHAVE = 13 AND NUMERO = 71")).toInt(), 1);
}

TEST_F(ComprovantesConsultaTest, SoNotasAutorizadasCanceladasDenegadasEmContingenciaOuSemValidadeFiscal)
{
    db::Query selecao;
    // No filter here: the query offers all six notes, so the choice is made by
    // selecionarComprovantes.
    selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO "
                                      "FROM MERVA_NFE.NOTA_FISCAL ORDER BY ID_NOTA_FISCAL"));
    selecao.open();
    const SelecaoComprovantes escolha = selecionarComprovantes(selecao);
    // The printable ones come back as ids and the refused ones as document numbers: note 3 appears
    // as 503.
    EXPECT_EQ(escolha.imprimiveis, (QList<double>{1, 2, 4, 5, 6}));
    EXPECT_EQ(escolha.recusadas, QStringList{QStringLiteral("503")});
}

TEST_F(ComprovantesConsultaTest, RelacaoDeCanhotosSoDasEmpresasPermitidas)
{
    // The notes exist, but the user has no company yet, so nothing is listed. The row inserted
    // next gives him company 1, to which the notes belong.
    EXPECT_TRUE(lerCanhotos({1, 3}).empty());
    b.exec(QStringLiteral("INSERT INTO MERVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (USER, 1)"));
    b.exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET ESPECIE = 'NF' WHERE ID_NOTA_FISCAL = 4"));
    const std::vector<QVariantMap> canhotos = lerCanhotos({1, 3, 4});
    ASSERT_EQ(canhotos.size(), 2u);
    EXPECT_EQ(canhotos[0].value(QStringLiteral("NUMERO_TEXTO")).toString(), QStringLiteral("No. 501"));
    EXPECT_EQ(canhotos[1].value(QStringLiteral("SERIE_TEXTO")).toString(), QStringLiteral("SÉRIE : 1"));
    // Two stubs fit on one page.
    EXPECT_EQ(documentoCanhotos(canhotos).pageCount(), 1);
}

class NotaImpressaTest : public ::testing::Test
{
protected:
    TestDatabase b;
    AvisosGravados avisos;
};

TEST_F(NotaImpressaTest, SoANotaImpressaECanceladaQuandoODialogoConfirma)
{
    // Note 1 is in situation "D" and note 2 in "A": the first must be refused whatever the dialog
    // says, and the second depends on it.
    b.exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SITUACAO) VALUES (1, 501, 'D')"));
    b.exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SITUACAO) VALUES (2, 502, 'A')"));
    TDadosCancelamento dados;
    dados.cancelar = true;
    dados.justificativa = QStringLiteral("Nota impressa em formulário errado");
    EXPECT_FALSE(cancelarNotaImpressa(1, dados, 0, avisos));
    EXPECT_EQ(avisos.textos, QStringList{QStringLiteral(
                                 "Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!")});
    // The refusal must leave the row as it was, not merely return false.
    EXPECT_EQ(valorConsulta(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1")).toString(),
              QStringLiteral("D"));

    // Left as constructed, this stands for a dialog closed without confirming. It is tried before
    // the confirmed call, since note 2 can be cancelled just once.
    TDadosCancelamento semConfirmar;
    EXPECT_FALSE(cancelarNotaImpressa(2, semConfirmar, 0, avisos));
    EXPECT_TRUE(cancelarNotaImpressa(2, dados, 0, avisos));
    // Three columns joined into one string, so a single read checks the new situation, the count
    // of cancellations and that a date was set.
    EXPECT_EQ(valorConsulta(QStringLiteral("SELECT SITUACAO || '/' || CANCELAMENTOS_ERP || '/' || "
                                           "CASE WHEN DATA_CANCELAMENTO IS NULL THEN 'sem data' ELSE 'com data' END "
                                           "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 2"))
                  .toString(),
              QStringLiteral("C/1/com data"));
    // After a refusal, an unconfirmed call and a cancellation, no transaction may be left open.
    EXPECT_FALSE(b.database().inTransaction());
}

TEST_F(NotaImpressaTest, PreferenciasGravadasNaHoraPorEntidadeDoUsuario)
{
    // USERNAME ties the database user to entity 44, which is where the id_entidade expected below
    // comes from.
    b.exec(QStringLiteral("INSERT INTO MERVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, ID_ENTIDADE, NOME, USERNAME) "
                          "VALUES (1, 44, 'Operador', USER)"));
    PreferenciasUsuario preferencias = carregarPreferenciasUsuario();
    // An id of 0 means that the user has no saved row yet.
    EXPECT_EQ(preferencias.id_usuario_preferencias, 0);
    EXPECT_EQ(preferencias.id_entidade, 44);
    preferencias.impressora = QStringLiteral("Matricial Expedição");
    preferencias.utiliza_impressao_edoc = 1;
    gravarPreferenciasUsuario(preferencias);
    // Saving writes the new id back into the object that was passed. The second save relies on it
    // to update the same row, which the final count of 1 confirms.
    EXPECT_GT(preferencias.id_usuario_preferencias, 0);
    preferencias.impressora = QStringLiteral("Laser Faturamento");
    gravarPreferenciasUsuario(preferencias);

    const PreferenciasUsuario lidas = carregarPreferenciasUsuario();
    EXPECT_EQ(lidas.id_usuario_preferencias, preferencias.id_usuario_preferencias);
    EXPECT_EQ(lidas.impressora, QStringLiteral("Laser Faturamento"));
    EXPECT_EQ(lidas.utiliza_impressao_edoc, 1);
    EXPECT_EQ(valorConsulta(QStringLiteral("SELECT COUNT(*) FROM MERVA.USUARIO_PREFERENCIAS")).toInt(), 1);
}

// A user who is no employee keeps a row of his own, by user: a row without an entity of another
// user is neither read nor overwritten.
TEST_F(NotaImpressaTest, PreferenciasDeUsuarioSemEntidadeFicamPorUsuario)
{
    // This row has no entity either, so a search for a missing entity alone would find it. The
    // user's name has to be part of the search.
    b.exec(QStringLiteral("INSERT INTO MERVA.USUARIO_PREFERENCIAS (USUARIO, ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, "
                          "IMPRESSORA) VALUES ('OUTRO', 7, 1, 'Impressora do Outro')"));
    // Nothing of the other user's row may show: no id and no printer, though it holds 7 and a
    // name.
    PreferenciasUsuario preferencias = carregarPreferenciasUsuario();
    EXPECT_EQ(preferencias.id_usuario_preferencias, 0);
    EXPECT_EQ(preferencias.impressora, QString());
    preferencias.impressora = QStringLiteral("Matricial Expedição");
    gravarPreferenciasUsuario(preferencias);
    EXPECT_EQ(carregarPreferenciasUsuario().impressora, QStringLiteral("Matricial Expedição"));
    EXPECT_EQ(valorConsulta(QStringLiteral("SELECT IMPRESSORA FROM MERVA.USUARIO_PREFERENCIAS WHERE USUARIO = 'OUTRO'")),
              QVariant(QStringLiteral("Impressora do Outro")));
    // The user's own row is saved with a NULL entity, not with a 0 in its place.
    EXPECT_TRUE(valorConsulta(QStringLiteral("SELECT ID_ENTIDADE FROM MERVA.USUARIO_PREFERENCIAS WHERE USUARIO = USER"))
                    .isNull());
}

} // namespace
