/*
 * Drives the manifest editor on manifest 9 through whole trip and romaneio inclusions, their group
 * deletes, a refused inclusion and the import from CT-e. A test queues its answers for message
 * boxes and modal dialogs first and then presses the button, since the scripted answer has to be
 * waiting when the dialog opens. Results are read from two places: documents, drivers and seals
 * come by SQL from the tables, vehicle codes and totals from the manifest row open in the editor.
 * The tests end by checking that no queued message box answer is left over.
 */
#include "forms/C_PesquisaGlobal5.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/mdfe_pagina_documentos.h"
#include "mdfe_controles.h"
#include "mdfe_fixture.h"
#include "platform/db/query.h"

#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// CT-e 307 is inserted by hand in two tests, the refusal and the import, so its key is kept here;
// the key of 305 serves the import alone.
const QString kChaveCte305 = QStringLiteral("41261247382915000172570010000012051143391160");
const QString kChaveCte307 = QStringLiteral("41261247382915000172570010000012071192273073");

// Romaneio and trip inclusion, their group deletes and the import from CT-e, on the demo database:
// manifest 9 is open, made by the list, without documents, vehicles or drivers. Romaneio 501 holds
// notes 603, 604 and the cancelled 605, vehicle 704 and driver 102 (entity 21); trip 401 holds
// CT-e 305, 306 and 307, vehicles 701/702/703 and drivers 101 and 102 (entities 20 and 21).
// Romaneio 502 and trip 402 are carried by manifests 3 and 1.
class InclusaoTest : public MDFeTest
{
protected:
    // The list has to be open before anything else, because the editor these tests drive is
    // created by the list window.
    void SetUp() override { abreLista(); }

    // Leaves the editor, dropping what is still unsaved in the manifest row.
    void mostraDocumentos(TF_MDFeDetalhe& ed, int aba)
    {
        // The tab chosen here decides what the one inclusion button offers: trips on the CT-e tab,
        // romaneios on the NF-e tab. Call this before inclui() or a delete, with the documents
        // page in front.
        ed.pgcPrincipal->setCurrentWidget(ed.tabDocumentos);
        ed.pnlDocumentos->tbcDocumentos->setCurrentIndex(aba);
    }

    // Presses the inclusion button and chooses `id` in the search; `oferecidos` gets the offered
    // ids with their document counts ("id:count").
    void inclui(TF_MDFeDetalhe& ed, const char* coluna, int id, QStringList* oferecidos = nullptr)
    {
        // The step is queued before the click because the modal dialog opens and closes inside
        // that click. Capturing by reference is sound for the same reason: the step runs while
        // this method is still on the stack.
        modals.answer([&, coluna, id, oferecidos](QDialog& dialogo) {
            db::Query& linhas = *dynamic_cast<TF_PesquisaGlobal5&>(dialogo).Query;
            // Reading the offered rows leaves the cursor past the last one, so the locate() below
            // must come after the loop: the dialog is accepted with the query's current row as the
            // choice.
            for (linhas.first(); !linhas.eof(); linhas.next())
                if (oferecidos)
                    *oferecidos << linhas.fieldByName(QLatin1String(coluna)).asString() + QLatin1Char(':') +
                                       linhas.fieldByName(QStringLiteral("Documentos")).asString();
            EXPECT_TRUE(linhas.locate(QLatin1String(coluna), id)) << coluna << id;
            return int(QDialog::Accepted);
        });
        clica(ed, "btnIncluirRomaneioViagem");
        // An answer still pending here means that the button never opened the search.
        EXPECT_EQ(modals.pending(), 0);
    }

    // Joins the four vehicle fields of the row in the editor, not of the stored record. An empty
    // field leaves its place empty, so three vehicles read "701/702/703/" and none reads "///".
    QString codigos()
    {
        QStringList l;
        for (int n = 1; n <= 4; ++n)
            l << manifesto().fieldByName(QStringLiteral("VEICULO%1_CODIGO").arg(n)).asString();
        return l.join(QLatin1Char('/'));
    }

    // Joins one expression over manifest 9's rows of a table into a single comparable text.
    // LISTAGG gives NULL when there are no rows, which becomes an empty string, hence the
    // isEmpty() checks. The arguments go into the SQL as they stand, so pass column expressions,
    // not values from outside.
    QString lista9(const QString& expressao, const QString& tabela, const QString& ordem)
    {
        return valor(QStringLiteral("SELECT LISTAGG(") + expressao + QStringLiteral(", ',') WITHIN GROUP (ORDER BY ") +
                     ordem + QStringLiteral(") FROM ") + tabela + QStringLiteral(" WHERE ID_MDFE = 9"))
            .toString();
    }
    // "document:item:weight" of manifest 9's documents.
    QString documentos()
    {
        // A CT-e fills the first column of each NVL pair and a note the second, so one expression
        // serves both: "305:4011:2500" for a trip's CT-e, "603:501:7000" for a romaneio's note. A
        // document typed by hand has neither item and reads "307::1".
        return lista9(QStringLiteral("NVL(ID_CTE, ID_NOTA_FISCAL) || ':' || NVL(ID_CTE_VIAGEM_PEDIDO, "
                                     "SEQUENCIAL_ROMANEIO) || ':' || PESO_TOTAL_CARGA"),
                      QStringLiteral("MERVA_FIS.MDFE_DOCUMENTO"), QStringLiteral("ID_MDFE_DOCUMENTO"));
    }
    // These are entity ids, not driver codes: drivers 101 and 102 appear as "20,21". Sorting by
    // entity keeps the text independent of the order of insertion.
    QString motoristas()
    {
        return lista9(QStringLiteral("ID_ENTIDADE"), QStringLiteral("MERVA_FIS.MDFE_MOTORISTA"),
                      QStringLiteral("ID_ENTIDADE"));
    }
};

// Includes trip 401, shows the vehicles once, then deletes one document and expects the whole trip
// to go. The totals, the editor's datasets and the tables are checked together, because an
// inclusion has to keep all three in step.
TEST_F(InclusaoTest, TripBringsItsCTeVehiclesAndDriversAndLeavesAsAWhole)
{
    // CT-e 305 carries 500 kg and 2 t; CT-e 306 was denied and travels on no manifest.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE_CARGA SET QUANTIDADE = 2 WHERE ID_CTE_CARGA = 6"));
    // With 306 denied, two of the trip's three CT-e remain, which is why the search must show
    // "401:2" and not "401:3".
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'G' WHERE ID_CTE = 306"));
    altera(9, [&](TF_MDFeDetalhe& ed) {
        mostraDocumentos(ed, mdfe::PaginaDocumentos::AbaCTe);
        QStringList oferecidas;
        // This Ok closes the success message that follows the inclusion, so it is queued before
        // inclui() presses the button.
        dialogs.answer(ui::Button::Ok);
        inclui(ed, "Viagem", 401, &oferecidas);
        // Trips 520 and 2600 are the document managers' demo trips, their CT-e still in typing;
        // 2310 carries the CT-e of the demo's freight letter.
        EXPECT_EQ(oferecidas, (QStringList{QStringLiteral("401:2"), QStringLiteral("520:2"), QStringLiteral("2310:1"),
                                           QStringLiteral("2600:2")}));
        EXPECT_EQ(mensagens().last(), QStringLiteral("informação: Viagem Incluída com Sucesso."));
        // The weight of 305 mixes units: 500 kg plus 2 t makes 2500. With 20000 from 307 the
        // manifest's gross weight below comes to 22500.
        EXPECT_EQ(documentos(), QStringLiteral("305:4011:2500,307:4013:20000"));
        EXPECT_EQ(motoristas(), QStringLiteral("20,21"));
        EXPECT_EQ(codigos(), QStringLiteral("701/702/703/"));
        EXPECT_EQ(ed.Q_Documentos->recordCount(), 2);
        EXPECT_EQ(ed.Q_Motorista->recordCount(), 2);
        EXPECT_EQ(manifesto().fieldByName(QStringLiteral("TOTAL_QUANTIDADE_CTE")).asInteger(), 2);
        EXPECT_DOUBLE_EQ(manifesto().fieldByName(QStringLiteral("TOTAL_PESO_BRUTO_CARGA")).asFloat(),
                         22500.0);
        // The next showing of the vehicles takes the included tractor for a new main vehicle: its
        // registered driver replaces the manifest's drivers.
        ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
        EXPECT_EQ(motoristas(), QStringLiteral("20"));
        EXPECT_EQ(ed.pnlTransporte->txtVeiculo->text(), QStringLiteral("SCANIA R450 CAVALO MECÂNICO"));

        // Deleting one of its CT-e takes the whole trip with its drivers, and the vehicles with it.
        mostraDocumentos(ed, mdfe::PaginaDocumentos::AbaCTe);
        // A trip's group delete needs a single answer: it asks for confirmation and says nothing
        // afterwards. The check after the editor closes relies on this, as it expects the
        // confirmation to be the last message.
        dialogs.answer(ui::Button::Yes);
        clica(ed, "btnExcluirDoc");
        EXPECT_TRUE(documentos().isEmpty());
        EXPECT_TRUE(motoristas().isEmpty());
        EXPECT_TRUE(ed.Q_Documentos->isEmpty());
        // The vehicles go too because manifest 9 was created by the list; the end of the romaneio
        // test shows the other case.
        EXPECT_EQ(codigos(), QStringLiteral("///"));
        EXPECT_EQ(manifesto().fieldByName(QStringLiteral("TOTAL_QUANTIDADE_CTE")).asInteger(), 0);
        saiSemGravar(ed);
    });
    EXPECT_TRUE(mensagens().last().startsWith(
        QStringLiteral("confirmação: Esse Documento foi adicionado através de uma Viagem")));
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Runs the romaneio through inclusion, group delete, a second inclusion with its driver already
// present, and a delete on a manifest of another origin. The steps build on each other's state, so
// their order matters.
TEST_F(InclusaoTest, RomaneioBringsItsNotesVehicleAndDriverAndItsGroupDeleteKeepsTheUsersSeal)
{
    // The user typed the romaneio's seal number himself; the inclusion never takes it.
    exec(QStringLiteral(
        "INSERT INTO MERVA_FIS.MDFE_LACRE (ID_MDFE_LACRE, ID_MDFE, LACRE) VALUES (90, 9, 'LAC-0501')"));
    altera(9, [&](TF_MDFeDetalhe& ed) {
        mostraDocumentos(ed, mdfe::PaginaDocumentos::AbaNFe);
        QStringList oferecidos;
        dialogs.answer(ui::Button::Ok);
        inclui(ed, "Romaneio", 501, &oferecidos);
        // Other romaneios may be offered as well, so the list is filtered. The anchor and the
        // colon keep an id such as 5010 from matching.
        EXPECT_EQ(oferecidos.filter(QRegularExpression(QStringLiteral("^501:"))), QStringList{QStringLiteral("501:2")})
            << "the cancelled note is not counted";
        EXPECT_EQ(mensagens().last(), QStringLiteral("informação: Romaneio Incluído com Sucesso."));
        EXPECT_EQ(documentos(), QStringLiteral("603:501:7000,604:501:6600"));
        EXPECT_EQ(lista9(QStringLiteral("SEQUENCIAL_PEDIDO || ' ' || MUNICIPIO_DESCARREGAMENTO_ID || ' ' || "
                                        "MUNICIPIO_DESCARREGAMENTO_NOM"),
                         QStringLiteral("MERVA_FIS.MDFE_DOCUMENTO"), QStringLiteral("ID_MDFE_DOCUMENTO")),
                  QStringLiteral("8803 3 PARANAGUÁ,8804 3 PARANAGUÁ"));
        EXPECT_EQ(motoristas(), QStringLiteral("21"));
        EXPECT_EQ(codigos(), QStringLiteral("704///"));
        // The typed seal is still the only one, so the inclusion did not add the same number a
        // second time.
        EXPECT_EQ(lista9(QStringLiteral("LACRE"), QStringLiteral("MERVA_FIS.MDFE_LACRE"),
                         QStringLiteral("ID_MDFE_LACRE")),
                  QStringLiteral("LAC-0501"));

        // Unlike a trip, a romaneio's delete shows two boxes: the confirmation, then the closing
        // message. The answers are queued in that order.
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Ok);
        clica(ed, "btnExcluirDoc");
        EXPECT_EQ(mensagens().last(),
                  QStringLiteral("informação: Documentos do Romaneio Excluídos com Sucesso."));
        EXPECT_TRUE(documentos().isEmpty());
        EXPECT_TRUE(motoristas().isEmpty());
        EXPECT_EQ(codigos(), QStringLiteral("///"));
        EXPECT_EQ(lista9(QStringLiteral("LACRE"), QStringLiteral("MERVA_FIS.MDFE_LACRE"),
                         QStringLiteral("ID_MDFE_LACRE")),
                  QStringLiteral("LAC-0501"));

        // Offered again; its driver already drives the manifest: the notes come, vehicle and driver don't.
        exec(QStringLiteral(
            "INSERT INTO MERVA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, "
            "CPF) VALUES (90, 9, 21, 'MARCOS ANTÔNIO RIBEIRO', '73190426813')"));
        dialogs.answer(ui::Button::Ok);
        // Finding 501 in the search again also proves that the group delete released the romaneio.
        inclui(ed, "Romaneio", 501);
        EXPECT_EQ(documentos(), QStringLiteral("603:501:7000,604:501:6600"));
        // Entity 21 appears once, so the driver was not doubled. The vehicle stays out together
        // with the driver, although the vehicle fields were free.
        EXPECT_EQ(motoristas(), QStringLiteral("21"));
        EXPECT_EQ(codigos(), QStringLiteral("///"));

        // A manifest that the list did not create keeps its vehicles when its documents go.
        if (!manifesto().inEditOrInsert())
            manifesto().edit();
        // Origin 'A' stands for a manifest the list did not create. Vehicle 704 is set by hand
        // because the second inclusion brought none, and the row had to be in edit state before
        // either field could be written.
        manifesto().fieldByName(QStringLiteral("ORIGEM")).setValue(QStringLiteral("A"));
        manifesto().fieldByName(QStringLiteral("VEICULO1_CODIGO")).setValue(704);
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Ok);
        clica(ed, "btnExcluirDoc");
        EXPECT_TRUE(documentos().isEmpty());
        // The same delete emptied the vehicles earlier in this test; the origin makes the
        // difference.
        EXPECT_EQ(codigos(), QStringLiteral("704///"));
        saiSemGravar(ed);
    });
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// One refused row must leave nothing of the trip behind, neither in the tables, nor in the
// manifest row, nor in the editor's datasets. Each case provokes a different refusal and then
// restores the data.
TEST_F(InclusaoTest, RefusedRowUndoesTheWholeInclusion)
{
    struct Caso
    {
        const char* nome;
        // Both cases run on one database inside one test, so `desfaz` has to reverse `preparo`
        // exactly or the next case starts from altered data.
        QString preparo;
        QString desfaz;
        QString mensagem;
        QString documentos; // manifest 9's documents afterwards
    };
    // In the first case 307 is already on the manifest, so what the trip brought with it must
    // vanish while the typed row "307::1" stays. In the second the driver is refused, and the
    // expected empty text means the CT-e go as well.
    const std::vector<Caso> casos{
        {"third CT-e already typed",
         QStringLiteral(
             "INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, ID_CTE, "
             "CHAVE_ACESSO, MUNICIPIO_DESCARREGAMENTO_ID, INFORMAR_CTE_NFE, PESO_TOTAL_CARGA) "
             "VALUES (95, 9, 1, 307, '") +
             kChaveCte307 + QStringLiteral("', 3, 1, 1)"),
         QStringLiteral("DELETE FROM MERVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE_DOCUMENTO = 95"),
         QStringLiteral("erro: Atenção! Este documento ja está vinculado ao MDFe. Por favor, verifique."),
         QStringLiteral("307::1")},
        {"second driver inactive",
         QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 21"),
         QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET ATIVA = 1 WHERE ID_ENTIDADE = 21"),
         QStringLiteral(
             "erro: Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o Cadastro de "
             "Entidades! "),
         QString()},
    };
    for (const Caso& c : casos) {
        exec(c.preparo);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            mostraDocumentos(ed, mdfe::PaginaDocumentos::AbaCTe);
            const auto antes = dialogs.records().size();
            dialogs.answer(ui::Button::Ok);
            inclui(ed, "Viagem", 401);
            // The refusal accounts for the one new record; a success message would make it two.
            // The assertion leaves the lambda at once, since the checks below read the last
            // message.
            ASSERT_EQ(dialogs.records().size(), antes + 1) << c.nome << " no success message";
            EXPECT_EQ(mensagens().last(), c.mensagem) << c.nome;
            EXPECT_EQ(documentos(), c.documentos) << c.nome;
            EXPECT_TRUE(motoristas().isEmpty()) << c.nome;
            EXPECT_EQ(codigos(), QStringLiteral("///")) << c.nome;
            EXPECT_EQ(ed.pnlTransporte->veiculoOld, 0) << c.nome;
            // The grid's dataset must agree with the table: one row where a document was typed
            // beforehand, none otherwise.
            EXPECT_EQ(ed.Q_Documentos->recordCount(), c.documentos.isEmpty() ? 0 : 1) << c.nome;
            EXPECT_TRUE(ed.Q_Motorista->isEmpty()) << c.nome;
            saiSemGravar(ed);
        });
        exec(c.desfaz);
    }
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Presses the insert button three times over CT-e 305, 306 and 307: the first run stops on a taker
// without a document, the second completes the import, and the third must add nothing.
TEST_F(InclusaoTest, ImportFromCTeAddsWhatTheManifestLacksAndIsRepeatable)
{
    for (const auto& [id, cte, chave] :
         {std::tuple{91, 305, kChaveCte305},
          std::tuple{92, 306, QStringLiteral("41261247382915000172570010000012061152529177")},
          std::tuple{93, 307, kChaveCte307}})
        exec(QStringLiteral(
                 "INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, ID_CTE, "
                 "CHAVE_ACESSO, MUNICIPIO_DESCARREGAMENTO_ID, INFORMAR_CTE_NFE) "
                 "VALUES (:ID, 9, 1, :CTE, :CHAVE, 3, 1)"),
             {{"ID", id}, {"CTE", cte}, {"CHAVE", chave}});
    // CT-e 307 was cancelled after it was added: its insurance does not come. CT-e 306 shares
    // 305's new voucher number, which still gives two rows in one import; its own policy, without a
    // number, names the taker (a person: its CPF) as responsible. The first CT-e has no RNTRC; 305's taker is
    // the destination.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = 307"));
    // Voucher 2 gets the number that another CT-e's voucher already has. The expected text
    // therefore shows 3050001 twice and 3070001 once, and still does after the third run.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE_VALE_PEDAGIO SET NUMERO_COMPROVANTE = '3050001' "
                        "WHERE ID_CTE_VALE_PEDAGIO = 2"));
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE_SEGURO SET NUMERO_APOLICE = NULL WHERE ID_CTE_SEGURO = 2"));
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET MRODO_RNTRC = NULL, TOMADOR_PAPEL = 3 WHERE ID_CTE = 305"));
    // As 305 has no RNTRC, the manifest is expected to end up with the one from 306.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET MRODO_RNTRC = '87654321' WHERE ID_CTE = 306"));
    // At first 306's taker has no entity type, hence no document: the import stops there.
    exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET TIPO_ENTIDADE = NULL WHERE ID_ENTIDADE = 534"));
    // lista9() reads a single table, so the join of insurance and endorsement has its own query.
    // NVL prints '-' for a missing responsible document; a missing policy number prints nothing,
    // which leaves the second row starting with a space.
    const QString seguros = QStringLiteral(
        "SELECT LISTAGG(S.NUMERO_APOLICE || ' ' || S.RESPONSAVEL_SEGURO || ' ' || "
        "S.CNPJ_SEGURADORA || ' ' || NVL(S.CNPJ_RESPONSAVEL, '-') || ' ' || A.NUMERO_AVERBACAO, ',') "
        "WITHIN GROUP (ORDER BY A.ID_MDFE_SEGURO_AVERBACAO) "
        "FROM MERVA_FIS.MDFE_SEGURO S JOIN MERVA_FIS.MDFE_SEGURO_AVERBACAO A ON A.ID_MDFE_SEGURO = "
        "S.ID_MDFE_SEGURO WHERE S.ID_MDFE = 9");
    // The three document columns print '-' when empty, so the text shows which one was filled: a
    // CNPJ, a CPF or a foreign id.
    const auto contratantes = [&] {
        return lista9(QStringLiteral("NVL(CNPJ_CONTRATANTE, '-') || ' ' || NVL(CPF_CONTRATANTE, '-') || ' ' "
                                     "|| NVL(ID_ESTRANGEIRO, '-') || ' ' || NOME_CONTRATANTE"),
                      QStringLiteral("MERVA_FIS.MDFE_CONTRATANTE"), QStringLiteral("ID_MDFE_CONTRATANTE"));
    };
    const QString terminal = QStringLiteral("61234567000117 - - Terminal Portuário Demonstração S.A.");
    altera(9, [&](TF_MDFeDetalhe& ed) {
        mostraDocumentos(ed, mdfe::PaginaDocumentos::AbaCTe);
        const QString emitente = manifesto().fieldByName(QStringLiteral("EMITENTE_CNPJ")).asString();
        // Round 0 fails on the taker, round 1 runs after its entity type is set to 'F', round 2
        // repeats the import on complete data.
        for (int vez = 0; vez <= 2; ++vez) {
            if (vez == 0)
                dialogs.answer(ui::Button::Ok);
            else if (vez == 1)
                exec(QStringLiteral(
                    "UPDATE MERVA_VEN.ENTIDADE SET TIPO_ENTIDADE = 'F' WHERE ID_ENTIDADE = 534"));
            // The user gives the new CT-e up; the import runs all the same.
            modals.answer(int(QDialog::Rejected));
            clica(ed, "btnInserirDoc");
            // These checks hold in round 0 too: RNTRC, CIOT, vouchers and insurance are in place
            // although the run stopped at the contracting parties. The stop does not undo them,
            // unlike a refused inclusion.
            EXPECT_EQ(manifesto().fieldByName(QStringLiteral("RNTRC")).asString(),
                      QStringLiteral("87654321"));
            EXPECT_EQ(lista9(QStringLiteral("CNPJ_RESPONSAVEL_CIOT || ':' || REGISTRO_CIOT"),
                             QStringLiteral("MERVA_FIS.MDFE_CIOT"), QStringLiteral("ID_MDFE_CIOT")),
                      QStringLiteral("76543210000198:123456789012"))
                << vez;
            EXPECT_EQ(lista9(QStringLiteral("VALE_PEDAGIO_NUM_COMPROVANTE || ' ' || VALOR"),
                             QStringLiteral("MERVA_FIS.MDFE_VALE_PEDAGIO"),
                             QStringLiteral("ID_MDFE_VALE_PEDAGIO")),
                      QStringLiteral("3050001 186,4,3050001 186,4,3070001 186,4"))
                << vez;
            // Code 4 goes with the emitter's CNPJ, filled in for %1, and code 5 with the taker's
            // CPF. No third row may appear, because 307 is cancelled.
            EXPECT_EQ(valor(seguros).toString(),
                      QStringLiteral("APL-2026-0002 4 29.876.543/0001-59 %1 0010012026000305,"
                                     " 5 29.876.543/0001-59 60241873517 0010012026000306")
                          .arg(emitente))
                << vez;
            if (vez == 0) {
                EXPECT_EQ(
                    mensagens().last(),
                    QStringLiteral("erro: Atenção! É obrigatório o preenchimento do Documento do "
                                   "Contratante(CNPJ ou CPF ou ID Estrangeiro) . Por favor Verificar! "));
                // The taker of 305 was added before the run stopped at 306, and it stays.
                EXPECT_EQ(contratantes(), terminal);
                continue;
            }
            EXPECT_EQ(contratantes(), terminal + QStringLiteral(",- 60241873517 - Maria Aparecida Souza,"
                                                                "- - 80012345-6 Agroexport Paraguay S.A."))
                << vez;
            EXPECT_EQ(ed.Q_ValePedagio->recordCount(), 3);
            EXPECT_EQ(ed.Q_mdfe_seguro->recordCount(), 2);
            EXPECT_EQ(ed.Q_Contratante->recordCount(), 3);
            EXPECT_EQ(ed.Q_MDfeCiot->recordCount(), 1);
        }
        // Three runs still leave each endorsement number in the text once.
        EXPECT_EQ(
            manifesto().fieldByName(QStringLiteral("INFORMACAO_COMPLEMENTAR")).asString(),
            QStringLiteral(" NUMERO DE AVERBACAO: 0010012026000305 NUMERO DE AVERBACAO: 0010012026000306"));
        saiSemGravar(ed);
    });
    // The error of round 0 is the sole message box of the whole test; the two later imports run
    // silently.
    EXPECT_EQ(dialogs.records().size(), 1u) << mensagens().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

} // namespace
