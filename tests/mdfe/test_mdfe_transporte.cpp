/*
 * Drives the vehicle, driver, CIOT, toll voucher, seal and insurance parts of the manifest editor
 * through its real widgets, and checks the release for issue. Most tests hand a lambda to altera,
 * which opens a given manifest, works the form inside it and ends with saiSemGravar. Answers to
 * message boxes and modal forms are queued in dialogs and modals before the step that raises them,
 * and a final pending count of 0 shows that they were used up. Results are read on two levels: the
 * row being edited, through the dataset, and the database, through SQL. The gap between the two
 * shows what is written at once and what waits for a save.
 */
#include "forms/C_PesquisaGlobal5.h"
#include "forms/exit_handler.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_MDFeDetalheLacre.h"
#include "mdfe/U_MDFeDetalheSeguro.h"
#include "mdfe_controles.h"
#include "mdfe_fixture.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace {

// The editor's "Transporte" page and the release for issue, on the demo database: manifest 8 is
// open for typing (tractor 701 with trailers 702 and 703, driver João, CT-e documents, one
// contracting party, a policy without endorsement); manifest 9 has no vehicle.
class TransporteTest : public MDFeTest
{
protected:
    void SetUp() override { abreLista(); }

    // Leaves the editor, dropping what is still unsaved in the manifest row.
    void mostraTransporte(TF_MDFeDetalhe& ed)
    {
        // Both tab levels have to be selected, the outer page and the vehicle page inside it.
        // Showing the page has an effect of its own, since it refills the trailer slots from the
        // main vehicle.
        ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
        ed.pgcTransporte->setCurrentWidget(ed.tabVeiculo);
    }

    // Reads the four vehicle slots of the row being edited, not of the database. An empty slot
    // keeps its place, so the result has three slashes however many are filled: "701/702/703/"
    // means that slot 4 is empty, "704///" that only the main vehicle is set.
    QString codigos()
    {
        QStringList l;
        // The field names count from 1, while the edtVeiculos array used by the tests counts from
        // 0, so edtVeiculos[3] belongs to VEICULO4_CODIGO.
        for (int n = 1; n <= 4; ++n)
            l << lista().MainTable->fieldByName(QStringLiteral("VEICULO%1_CODIGO").arg(n)).asString();
        return l.join(QLatin1Char('/'));
    }

    // Asks the table itself, so it shows only drivers already written, whatever the editor's
    // dataset holds. The ids are sorted to make the expected text independent of the insertion
    // order, and a manifest without drivers gives an empty string.
    QString motoristasGravados(int id)
    {
        return valor(QStringLiteral("SELECT LISTAGG(ID_ENTIDADE, ',') WITHIN GROUP (ORDER BY ID_ENTIDADE) FROM "
                                    "MERVA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :ID"),
                     {{"ID", id}})
            .toString();
    }
};

// Typing the main vehicle sets the other slots from the equipment linked to it, with plates and
// RNTRC following. The link is applied again each time the page is shown in this test, so a
// trailer slot changed by hand lasts only until then.
TEST_F(TransporteTest, TractorFillsTrailerSlotsWithItsLinkedEquipmentAtEveryShowing)
{
    altera(9, [&](TF_MDFeDetalhe& ed) {
        mostraTransporte(ed);
        escreve(ed, "edtVeiculo", QStringLiteral("701"));
        EXPECT_EQ(codigos(), QStringLiteral("701/702/703/"));
        // Slot 4 is empty but still open for typing, because the main vehicle may pull trailers.
        // Its plate label stays hidden until there is a vehicle to describe.
        EXPECT_TRUE(ed.pnlTransporte->edtVeiculos[3]->isEnabled());
        EXPECT_FALSE(controle<QLabel>(ed, "lblPlaca3")->isHidden());
        EXPECT_TRUE(controle<QLabel>(ed, "lblPlaca4")->isHidden());
        EXPECT_EQ(manifesto().fieldByName(QStringLiteral("VEICULO2_PLACA")).asString(),
                  QStringLiteral("DEF2G34"));
        EXPECT_EQ(controle<QLabel>(ed, "txtRNTRC")->text(), QStringLiteral("12345678"));
        // The register's RNTRC is named, and the search buttons are the screens' magnifiers.
        EXPECT_FALSE(controle<QLabel>(ed, "lblRNTRCVeiculo")->isHidden());
        EXPECT_EQ(controle<QLabel>(ed, "lblRNTRCVeiculo")->text(), QStringLiteral("RNTRC do Veículo:"));
        EXPECT_TRUE(controle<QToolButton>(ed, "btnVeiculo2")->text().isEmpty());
        EXPECT_FALSE(controle<QToolButton>(ed, "btnVeiculo2")->icon().isNull());
        // The user puts a truck in slot 2; showing the page again brings the linked trailer back.
        escreve(ed, "edtVeiculo2", QStringLiteral("704"));
        EXPECT_EQ(codigos(), QStringLiteral("701/704/703/"));
        // The page has to be left first, because selecting a tab that is already current raises no
        // change. Slot 2 then goes from 704 back to 702.
        ed.pgcPrincipal->setCurrentWidget(ed.tabDados);
        ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
        EXPECT_EQ(codigos(), QStringLiteral("701/702/703/"));
        // A truck as main vehicle takes no trailers.
        escreve(ed, "edtVeiculo", QStringLiteral("704"));
        // The linked trailers are cleared along with the change, not merely locked, so no trailer
        // of the former tractor stays in the manifest.
        EXPECT_EQ(codigos(), QStringLiteral("704///"));
        EXPECT_FALSE(ed.pnlTransporte->edtVeiculos[1]->isEnabled());
        EXPECT_TRUE(controle<QLabel>(ed, "lblPlaca2")->isHidden());
        saiSemGravar(ed);
    });
    // None of these changes may raise a message, not even the replacement of 702 by 704 in slot 2.
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Types a forbidden code into a slot and checks the warning and what is left in the row. A refused
// trailer code stays in its slot, as 999 does in "701/999/703/", while a refused main vehicle is
// cleared, as in "/702/703/".
TEST_F(TransporteTest, SlotsRefuseDuplicatesTractorsAsTrailersAndUnknownVehicles)
{
    // A second tractor is needed to reach the tractor rule. Typing 701 again into a trailer slot
    // is answered as a duplicate instead, as the third case shows.
    exec(QStringLiteral("INSERT INTO MERVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, ATIVO_INATIVO, "
                        "NUMERO_PLACA, TIPO_RODADO, CODIGO_PROPRIETARIO) "
                        "VALUES (706, 'VOLVO FH 540 CAVALO MECÂNICO', 'A', 'QRS6T78', '03', 1)"));
    struct Caso
    {
        const char* edit;
        const char* codigo;
        QString mensagem;
        QString slots; // the four codes afterwards
    };
    const QString duplicado = QStringLiteral("aviso: Veículo já foi Informado.");
    const QString invalido = QStringLiteral("aviso: Veículo inválido ou não cadastrado.");
    for (const Caso& c : std::vector<Caso>{
             {"edtVeiculo3", "706",
              QStringLiteral("aviso: Já foi informado um Veículo com o Tipo Rodado Cavalo Mecânico."),
              QStringLiteral("701/702/706/")},
             {"edtVeiculo4", "702", duplicado, QStringLiteral("701/702/703/702")},
             {"edtVeiculo3", "701", duplicado, QStringLiteral("701/702/701/")},
             {"edtVeiculo2", "999", invalido, QStringLiteral("701/999/703/")},
             {"edtVeiculo", "705", invalido, QStringLiteral("/702/703/")},
         }) {
        // The editor is opened anew for each case, so a code left behind by one refusal cannot
        // affect the next. Each one starts from 701/702/703 with slot 4 empty.
        altera(8, [&](TF_MDFeDetalhe& ed) {
            mostraTransporte(ed);
            // Counting from here ties exactly one new message to the typed code, since the records
            // keep growing over the cases of the loop.
            const auto antes = dialogs.records().size();
            // The answer has to be queued before the typing, because the message comes up while
            // escreve is still running.
            dialogs.answer(ui::Button::Ok);
            escreve(ed, c.edit, QString::fromLatin1(c.codigo));
            ASSERT_EQ(dialogs.records().size(), antes + 1) << c.edit << c.codigo;
            EXPECT_EQ(mensagens().last(), c.mensagem) << c.edit << c.codigo;
            EXPECT_EQ(codigos(), c.slots) << c.edit << c.codigo;
            saiSemGravar(ed);
        });
    }
    // The searches leave out the other slots' vehicles (bound, 0 for an empty slot), and the
    // trailer searches the tractors.
    const auto outros = [](const db::Params& p) {
        QStringList valores;
        for (const db::Param& v : p)
            valores << v.name() + QLatin1Char('=') + v.asString();
        return valores.join(QLatin1Char(','));
    };
    altera(8, [&](TF_MDFeDetalhe& ed) {
        // The parameter number is not the slot number: it counts the slots that remain once the
        // asking one is left out. For slot 2 these are slots 1, 3 and 4, which gives 701, 703 and
        // 0.
        EXPECT_EQ(outros(ed.pnlTransporte->veiculosInformados(2)),
                  QStringLiteral("OUTRO_VEICULO_1=701,OUTRO_VEICULO_2=703,OUTRO_VEICULO_3=0"));
        EXPECT_EQ(outros(ed.pnlTransporte->veiculosInformados(4)),
                  QStringLiteral("OUTRO_VEICULO_1=701,OUTRO_VEICULO_2=702,OUTRO_VEICULO_3=703"));
        saiSemGravar(ed);
    });
    altera(9, [&](TF_MDFeDetalhe& ed) {
        // With no vehicle at all there are still three parameters, so the search statement can
        // keep the same placeholders for every state of the slots tested here.
        EXPECT_EQ(outros(ed.pnlTransporte->veiculosInformados(1)),
                  QStringLiteral("OUTRO_VEICULO_1=0,OUTRO_VEICULO_2=0,OUTRO_VEICULO_3=0"));
        saiSemGravar(ed);
    });
    EXPECT_EQ(dialogs.pending(), 0);
}

// Opens the vehicle search from a trailer slot and from the main slot, compares the rows on offer
// and then takes or leaves one. What a search may offer depends on the slots as they stand in the
// row at that moment, not on the stored manifest.
TEST_F(TransporteTest, VehicleSearchesOfferOnlyWhatTheSlotMayTakeAndFillTheSlot)
{
    exec(QStringLiteral("INSERT INTO MERVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, ATIVO_INATIVO, "
                        "NUMERO_PLACA, TIPO_RODADO, CODIGO_PROPRIETARIO) "
                        "VALUES (706, 'VOLVO FH 540 CAVALO MECÂNICO', 'A', 'QRS6T78', '03', 1)"));
    // A trailer with no wheel type in the register. In SQL a "not equal" comparison with NULL is
    // not true, so a plain filter against tractors would drop this one, yet it has to be on offer
    // below.
    exec(QStringLiteral("INSERT INTO MERVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, ATIVO_INATIVO, "
                        "NUMERO_PLACA, TIPO_RODADO, CODIGO_PROPRIETARIO) "
                        "VALUES (707, 'REBOQUE FACCHINI 1 EIXO', 'A', 'TUV7W89', NULL, 1)"));
    QStringList oferecidos;
    // Prepares the answer to the next search form and does not open it. A code other than 0 is
    // selected and accepted, while 0 closes the search without a choice. In both cases the codes
    // on offer are left in oferecidos.
    const auto pesquisa = [&](int escolhido) {
        oferecidos.clear();
        // The handler runs after pesquisa has returned, so the parameter is captured by value. The
        // list is captured by reference because it outlives the handler and carries the result
        // out.
        modals.answer([&, escolhido](QDialog& dialogo) {
            db::Query& linhas = *dynamic_cast<TF_PesquisaGlobal5&>(dialogo).Query;
            for (linhas.first(); !linhas.eof(); linhas.next())
                oferecidos << linhas.fieldByName(QStringLiteral("Código")).asString();
            // Sorted as text, so the expectation does not depend on the order in which the search
            // lists its rows.
            oferecidos.sort();
            if (!escolhido)
                return int(QDialog::Rejected);
            // Accepting takes the row the query stands on, and the loop above has left it at the
            // end, so the wanted row must be found again.
            EXPECT_TRUE(linhas.locate(QStringLiteral("Código"), escolhido));
            return int(QDialog::Accepted);
        });
    };
    altera(8, [&](TF_MDFeDetalhe& ed) {
        mostraTransporte(ed);
        // F3 in the last trailer slot: no vehicle of the other slots, no tractor, nothing inactive.
        pesquisa(707);
        QTest::keyClick(ed.pnlTransporte->edtVeiculos[3], Qt::Key_F3);
        // Of the vehicles known here, 701, 702 and 703 sit in the other slots and 706 is a
        // tractor, which leaves 704 and 707.
        EXPECT_EQ(oferecidos, (QStringList{QStringLiteral("704"), QStringLiteral("707")}));
        EXPECT_EQ(codigos(), QStringLiteral("701/702/703/707"));
        EXPECT_EQ(manifesto().fieldByName(QStringLiteral("VEICULO4_PLACA")).asString(),
                  QStringLiteral("TUV7W89"));
        EXPECT_FALSE(controle<QLabel>(ed, "lblPlaca4")->isHidden());
        // The main vehicle's search offers tractors too, its own vehicle included; leaving it
        // changes nothing.
        pesquisa(0);
        clica(ed, "btnVeiculo");
        // By now 707 sits in slot 4, so it is missing here together with 702 and 703.
        EXPECT_EQ(oferecidos,
                  (QStringList{QStringLiteral("701"), QStringLiteral("704"), QStringLiteral("706")}));
        EXPECT_EQ(codigos(), QStringLiteral("701/702/703/707"));
        saiSemGravar(ed);
    });
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// A change of main vehicle swaps the manifest's drivers for the vehicle's own, and the swap is
// written at once: it holds even though the editor is left without saving. Either the whole swap
// succeeds or the former drivers stay, in the dataset as well as in the table.
TEST_F(TransporteTest, AnotherMainVehicleReplacesTheDriversAllOrNothing)
{
    // Unchanged main vehicle: the drivers stay.
    altera(8, [&](TF_MDFeDetalhe& ed) {
        mostraTransporte(ed);
        // Typing the same code again must not count as a change. Vehicle 701 would otherwise set
        // off a replacement of driver 20.
        escreve(ed, "edtVeiculo", QStringLiteral("701"));
        saiSemGravar(ed);
    });
    EXPECT_EQ(motoristasGravados(8), QStringLiteral("20"));

    // The truck's driver is an inactive entity: the post is refused and nothing is lost.
    exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 22"));
    altera(8, [&](TF_MDFeDetalhe& ed) {
        mostraTransporte(ed);
        // One answer for the refusal of the inactive driver, which comes up in the middle of the
        // swap.
        dialogs.answer(ui::Button::Ok);
        escreve(ed, "edtVeiculo", QStringLiteral("704"));
        // The old driver must be back in the editor's dataset too, with no cached change left
        // over. A leftover deletion could otherwise be written by a later post.
        EXPECT_EQ(ed.Q_Motorista->recordCount(), 1);
        EXPECT_EQ(ed.Q_Motorista->fieldByName(QStringLiteral("ID_ENTIDADE")).asInteger(), 20);
        EXPECT_FALSE(ed.Q_Motorista->updatesPending());
        saiSemGravar(ed);
    });
    EXPECT_TRUE(mensagens().contains(QStringLiteral("erro: Atenção! Esse Motorista encontra-se inativado no "
                                                    "Sistema. Verificar o Cadastro de Entidades! ")));
    EXPECT_EQ(motoristasGravados(8), QStringLiteral("20"));

    // Active again: the manifest's drivers become the truck's one driver.
    exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET ATIVA = 1 WHERE ID_ENTIDADE = 22"));
    // A second driver beside 20, so that the swap has to remove more than one row before the
    // truck's driver 22 goes in.
    exec(
        QStringLiteral("INSERT INTO MERVA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, "
                       "CPF) VALUES (90, 8, 21, 'MARCOS ANTÔNIO RIBEIRO', '73190426813')"));
    altera(8, [&](TF_MDFeDetalhe& ed) {
        mostraTransporte(ed);
        escreve(ed, "edtVeiculo", QStringLiteral("704"));
        EXPECT_EQ(ed.Q_Motorista->recordCount(), 1);
        // veiculoOld has to follow the accepted vehicle, as it is what the next typed code can be
        // compared with to tell a real change from a repeat.
        EXPECT_EQ(ed.pnlTransporte->veiculoOld, 704);
        saiSemGravar(ed);
    });
    EXPECT_EQ(motoristasGravados(8), QStringLiteral("22"));
    EXPECT_EQ(dialogs.pending(), 0);
}

// On a manifest that is not stored yet, the first main vehicle causes the save, so the save checks
// must already be satisfied when the code is typed. A missing RNTRC gives a warning but does not
// stop the vehicle from being taken.
TEST_F(TransporteTest, NewManifestIsSavedWithItsFirstMainVehicleAndTheRntrcIsChecked)
{
    // A truck without RNTRC in the register, driven by Marcos (entity 21).
    exec(QStringLiteral("INSERT INTO MERVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, ATIVO_INATIVO, "
                        "NUMERO_PLACA, TIPO_RODADO, CODIGO_PROPRIETARIO, ID_ENTIDADE_MOTORISTA) "
                        "VALUES (708, 'FORD CARGO 1719 TOCO', 'A', 'XYZ8A90', '02', 1, 21)"));
    // Filled inside the modal handler, where the new manifest's id first becomes known, and used
    // there to look up the stored rows.
    QVariant id;
    // Queued before the click on B_Novo further down, because that click opens the editor modally
    // and returns only after this handler has finished.
    modals.answer([&](QDialog&) {
        TF_MDFeDetalhe& ed = *F_MDFeDetalhe;
        id = manifesto().fieldByName(QStringLiteral("ID_MDFE")).value();
        // What the save checks ask for, taken from a typed manifest.
        manifesto().fieldByName(QStringLiteral("CODIGO_PRODUTO")).setValue(QStringLiteral("1001"));
        // The column name is put into the statement as text, since a column cannot be a bound
        // parameter. The names come from the fixed list here.
        for (const char* campo : {"ID_CLASSIFICACAO_FISCAL", "TIPO_CARGA", "CEP_INICIAL", "CEP_FINAL"})
            manifesto()
                .fieldByName(QLatin1String(campo))
                .setValue(valor(QStringLiteral("SELECT %1 FROM MERVA_FIS.MDFE WHERE ID_MDFE = 8")
                                    .arg(QLatin1String(campo))));
        mostraTransporte(ed);
        // Only one warning is expected in the whole test, for 708. The later change to 704, which
        // has an RNTRC, must stay silent.
        dialogs.answer(ui::Button::Ok);
        escreve(ed, "edtVeiculo", QStringLiteral("708"));
        EXPECT_TRUE(controle<QLabel>(ed, "txtRNTRC")->text().isEmpty());
        EXPECT_TRUE(controle<QLabel>(ed, "lblRNTRCVeiculo")->isHidden());
        // The state is Edit and no longer an insertion: the typed vehicle alone has stored the
        // row, without a save button. That is why driver 21 can already be found under the new id.
        EXPECT_EQ(manifesto().state(), db::DataSetState::Edit);
        EXPECT_EQ(valor(QStringLiteral("SELECT VEICULO1_CODIGO FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID"),
                        {{"ID", id}})
                      .toInt(),
                  708);
        EXPECT_EQ(motoristasGravados(id.toInt()), QStringLiteral("21"));
        // Another main vehicle of the stored manifest, with its RNTRC.
        escreve(ed, "edtVeiculo", QStringLiteral("704"));
        EXPECT_EQ(controle<QLabel>(ed, "txtRNTRC")->text(), QStringLiteral("87654321"));
        // The driver that came with 708 is replaced and not added to, so 22 stands alone.
        EXPECT_EQ(motoristasGravados(id.toInt()), QStringLiteral("22"));
        saiSemGravar(ed);
        return int(QDialog::Accepted);
    });
    lista().B_Novo->click();
    EXPECT_EQ(mensagens(),
              QStringList{QStringLiteral("aviso: O Número RNTRC do Veículo 708 não foi preenchido "
                                         "no cadastro de Bens.")});
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// CIOT rows go to the database with each post and each deletion, independently of the manifest's
// own save. The test therefore looks at the table after every step while the editor is still open.
TEST_F(TransporteTest, CiotRowsAreWrittenAsTypedAndDeletedAtOnce)
{
    // Joins responsible party and number as "party:number" for each row, so one comparison shows
    // both the content and the number of rows.
    const QString sql =
        QStringLiteral("SELECT LISTAGG(CNPJ_RESPONSAVEL_CIOT || ':' || REGISTRO_CIOT, ',') "
                       "WITHIN GROUP (ORDER BY ID_MDFE_CIOT) FROM MERVA_FIS.MDFE_CIOT WHERE ID_MDFE = 8");
    altera(8, [&](TF_MDFeDetalhe& ed) {
        ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
        ed.pnlTransporte->SpeedButton5->click(); // no row: nothing happens
        // Starts a new row in Q_MDfeCiot. The fields below can be set only because the dataset is
        // inserting by then.
        ed.pnlTransporte->SpeedButton6->click();
        db::Query& ciot = *ed.Q_MDfeCiot;
        ciot.fieldByName(QStringLiteral("CNPJ_RESPONSAVEL_CIOT")).setValue(QStringLiteral("76543210000198"));
        ciot.fieldByName(QStringLiteral("REGISTRO_CIOT")).setValue(QStringLiteral("111111111111"));
        ciot.post();
        EXPECT_EQ(valor(sql).toString(), QStringLiteral("76543210000198:111111111111"));
        // Typing over the stored row changes it in the table.
        auto* modelo = ed.pnlTransporte->cxGrid2Ciot->model();
        // Writes through the grid's model as a user's typing would. Row 0, column 1 is the CIOT
        // number, and the change only opens an edit on the row.
        ASSERT_TRUE(modelo->setData(modelo->index(0, 1), QStringLiteral("222222222222"), Qt::EditRole));
        // Posts the edit the grid has left open. Without it the table would still show
        // 111111111111.
        ciot.checkBrowseMode();
        EXPECT_EQ(valor(sql).toString(), QStringLiteral("76543210000198:222222222222"));
        ed.pnlTransporte->SpeedButton5->click();
        // LISTAGG over no rows gives NULL, which may arrive as a null value or as an empty text,
        // so both count as deleted.
        EXPECT_TRUE(valor(sql).isNull() || valor(sql).toString().isEmpty());
        saiSemGravar(ed);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Goes through the driver and voucher sub-forms with wrong input first and right input afterwards.
// A refused save must leave the form open with its row, because the handler goes on in the same
// form.
TEST_F(TransporteTest, DriverAndTollVoucherSubFormsCheckAndSaveTheirRows)
{
    altera(8, [&](TF_MDFeDetalhe& ed) {
        ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
        // An unknown code, then a driver without code, then a driver who is saved.
        modals.answer([&](QDialog& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Detalhe MDFe Motorista"));
            dialogs.answer(ui::Button::Ok);
            escreve(form, "dbeMotorista", QStringLiteral("999"));
            EXPECT_TRUE(controle<ui::DBEdit>(form, "dbeNome")->text().isEmpty());
            // An employee who has left is still found by his code; his entity is inactive.
            dialogs.answer(ui::Button::Ok);
            // The name is filled in although the message refuses the driver: being found by code
            // and being allowed are separate checks.
            escreve(form, "dbeMotorista", QStringLiteral("104"));
            EXPECT_EQ(controle<ui::DBEdit>(form, "dbeNome")->text(), QStringLiteral("SÉRGIO MOREIRA LIMA"));
            dialogs.answer(ui::Button::Ok);
            escreve(form, "dbeMotorista", QString());
            // With the code emptied, the save is refused with the "não Informado" warning and the
            // form stays open for the search that follows.
            clica(form, "B_Grava");
            // The search offers the active drivers only.
            QStringList oferecidos;
            modals.answer([&](QDialog& pesquisa) {
                db::Query& linhas = *dynamic_cast<TF_PesquisaGlobal5&>(pesquisa).Query;
                for (linhas.first(); !linhas.eof(); linhas.next())
                    oferecidos << linhas.fieldByName(QStringLiteral("Código")).asString();
                EXPECT_TRUE(linhas.locate(QStringLiteral("Código"), 102));
                return int(QDialog::Accepted);
            });
            clica(form, "btnPesquisaMotorista");
            // Not sorted here, so the order of the search is checked as well. Driver 104, who was
            // found by his code above, must be missing.
            EXPECT_EQ(oferecidos,
                      (QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")}));
            EXPECT_EQ(controle<ui::DBEdit>(form, "dbeNome")->text(),
                      QStringLiteral("MARCOS ANTÔNIO RIBEIRO"));
            clica(form, "B_Grava");
            return int(QDialog::Accepted);
        });
        clica(ed, "btnInserirMot");
        // Driver 20 from the demo data and the one just chosen. Code 102 is the employee's code,
        // while the driver row stores his entity, 21.
        EXPECT_EQ(ed.Q_Motorista->recordCount(), 2);

        modals.answer([&](QDialog& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Detalhe MDFe Vale Pedágio"));
            escreve(form, "edtCnpjFornecedor", QStringLiteral("14567890000122"));
            escreve(form, "edtNumeroComprovante", QStringLiteral("vp-77"));
            escreve(form, "edtCnpjResponsavelPagamento", QStringLiteral("76543210000198"));
            // The layout takes digits only: the row stays in the form until the number is mended.
            dialogs.answer(ui::Button::Ok);
            // Refused because "vp-77" contains letters and a hyphen. The two CNPJ fields keep
            // their values, so only the number is typed again before the second save.
            clica(form, "B_Grava");
            escreve(form, "edtNumeroComprovante", QStringLiteral("7700123"));
            clica(form, "B_Grava");
            return int(QDialog::Accepted);
        });
        clica(ed, "btnInserirVale");
        // A kind outside the layout's codes (01 and 04) does not post, whatever brought it.
        ASSERT_TRUE(ed.Q_ValePedagio->locate(QStringLiteral("VALE_PEDAGIO_NUM_COMPROVANTE"), QStringLiteral("7700123")));
        ed.Q_ValePedagio->edit();
        ed.Q_ValePedagio->fieldByName(QStringLiteral("TIPO")).setValue(QStringLiteral("02"));
        dialogs.answer(ui::Button::Ok);
        // The message has been shown by the time Abort is thrown, and the exception only stops the
        // post.
        EXPECT_THROW(ed.Q_ValePedagio->post(), platform::Abort);
        // The refused edit is still open after the exception. It has to be dropped, or the bad
        // kind would still be waiting when the editor is left.
        ed.Q_ValePedagio->cancel();
        saiSemGravar(ed);
    });
    // The five messages must come in the order of the steps above, with none missing and none
    // added.
    EXPECT_EQ(mensagens(),
              (QStringList{QStringLiteral("informação: ATENÇÃO: Código do Motorista inválido!"),
                           QStringLiteral("erro: Atenção! Esse Motorista encontra-se inativado no Sistema. "
                                          "Verificar o Cadastro de Entidades! "),
                           QStringLiteral("aviso: Motorista não Informado!"),
                           QStringLiteral("erro: Atenção! O campo \"Número Comprovante\" aceita somente números, "
                                          "até 20 dígitos. Por favor, verifique!"),
                           QStringLiteral("erro: Atenção! O campo \"Tipo\" aceita somente os tipos de vale-pedágio "
                                          "do leiaute do MDF-e: 01 - TAG, 04 - Leitura de placa. Por favor, "
                                          "verifique!")}));
    EXPECT_EQ(motoristasGravados(8), QStringLiteral("20,21"));
    // Selected by the payer's CNPJ, which picks out the voucher typed in this test.
    EXPECT_EQ(valor(QStringLiteral("SELECT VALE_PEDAGIO_NUM_COMPROVANTE FROM MERVA_FIS.MDFE_VALE_PEDAGIO "
                                   "WHERE ID_MDFE = 8 AND VALE_PEDAGIO_RESPONSAVEL_CNPJ = '76543210000198'"))
                  .toString(),
              QStringLiteral("7700123"));
    EXPECT_EQ(dialogs.pending(), 0);
}

// One release attempt: the statements that prepare manifest 8, the state of the form and the
// expected outcome. The expected message also decides whether the manifest must end up released or
// still open.
struct CasoLiberacao
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores only.
    const char* nome;
    QStringList preparo; // statements on manifest 8 before the release
    int abaDocumentos;   // the document kind on display
    QString mensagem;    // empty: released
    // With 1 the release asks for an insurance endorsement, with 2 it does not. The default keeps
    // the cases on the stricter path.
    int tipoEmitente = 1;
};

// Combines the editor fixture with the parameter interface, so each case starts from the same
// opened list as the plain tests.
class LiberacaoTest : public TransporteTest, public ::testing::WithParamInterface<CasoLiberacao>
{
};

const QString kSemContratante = QStringLiteral("DELETE FROM MERVA_FIS.MDFE_CONTRATANTE WHERE ID_MDFE = 8");
// Gives the policy of manifest 8 the endorsement it lacks in the demo data. Cases that are about
// another check need it, or they would stop at the endorsement warning.
const QString kAverba =
    QStringLiteral("INSERT INTO MERVA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, "
                   "ID_MDFE_SEGURO, NUMERO_AVERBACAO) VALUES (90, 5, '0010012026000108')");
const QString kAvisoContratante = QStringLiteral("aviso: Atenção! É obrigatório informar o contratante caso "
                                                 "os campos relativos a CIOT e CNPJ responsável e "
                                                 "o vale pedágio não forem informados!");
const QString kAvisoAverbacao = QStringLiteral("aviso: Atenção! É obrigatório informar a averbação do seguro "
                                               "quando o emitente se trata de um prestador de serviços!");

// Prepares the manifest, presses the release button and compares the stored state and the messages
// with the case. The statements run before the editor is opened, so it loads the prepared rows.
TEST_P(LiberacaoTest, ReleaseChecksContractingPartyAndEndorsement)
{
    const CasoLiberacao& c = GetParam();
    for (const QString& s : c.preparo)
        exec(s);
    altera(8, [&](TF_MDFeDetalhe& ed) {
        // Changes only what the documents page displays. The release result must not depend on it.
        ed.pnlDocumentos->tbcDocumentos->setCurrentIndex(c.abaDocumentos);
        manifesto().fieldByName(QStringLiteral("TIPO_EMITENTE")).setValue(c.tipoEmitente);
        // An answer is queued only where a message is expected; for a release without one, the
        // message list has to stay empty.
        if (!c.mensagem.isEmpty())
            dialogs.answer(ui::Button::Ok);
        clica(ed, "b_Fechar");
        saiSemGravar(ed);
    });
    // F stands for a released manifest and A for one still open. The value is read from the table,
    // so it also shows that the release holds although the editor is left without saving.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT SITUACAO_FECHAMENTO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 8")).toString(),
        c.mensagem.isEmpty() ? QStringLiteral("F") : QStringLiteral("A"));
    if (c.mensagem.isEmpty())
        EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
    else
        EXPECT_EQ(mensagens(), QStringList{c.mensagem});
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Each refusal has a counterpart that passes. Without a contracting party the release is refused,
// but one voucher with a payer is enough even if another voucher has none, and so is a CIOT row
// with its CNPJ. Without an endorsement, emitter kind 1 is refused and kind 2 released. The owner
// cases differ only in the CPF: both make owner 2 the owner of trailer 703, and one also alters
// that owner's number so that the check digits fail.
INSTANTIATE_TEST_SUITE_P(
    Fechamento, LiberacaoTest,
    ::testing::Values(
        CasoLiberacao{"sem_averbacao", {}, 0, kAvisoAverbacao},
        CasoLiberacao{"sem_contratante", {kSemContratante, kAverba}, 0, kAvisoContratante},
        // The stored documents decide, not the kind the documents tab shows.
        CasoLiberacao{"sem_contratante_vendo_nfe", {kSemContratante, kAverba}, 2, kAvisoContratante},
        CasoLiberacao{
            "vale_com_pagador",
            {kSemContratante, kAverba,
             QStringLiteral("UPDATE MERVA_FIS.MDFE_VALE_PEDAGIO SET VALE_PEDAGIO_RESPONSAVEL_CNPJ = "
                            "'76543210000198' WHERE ID_MDFE_VALE_PEDAGIO = 3"),
             QStringLiteral("INSERT INTO MERVA_FIS.MDFE_VALE_PEDAGIO (ID_MDFE_VALE_PEDAGIO, ID_MDFE) "
                            "VALUES (91, 8)")},
            0,
            {}},
        CasoLiberacao{
            "ciot_com_cnpj",
            {kSemContratante, kAverba,
             QStringLiteral("INSERT INTO MERVA_FIS.MDFE_CIOT (ID_MDFE_CIOT, ID_MDFE, "
                            "CNPJ_RESPONSAVEL_CIOT, REGISTRO_CIOT) VALUES (90, 8, '76543210000198', "
                            "'123')")},
            0,
            {}},
        CasoLiberacao{"carga_propria_sem_averbacao", {}, 0, {}, 2},
        // Paper documents have no place in the layout: every one is named.
        CasoLiberacao{
            "ct_e_nf_em_papel",
            {kAverba,
             QStringLiteral("INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                            "NUMERO_DOCUMENTO, SERIE) VALUES (90, 8, 2, 5501, '2')"),
             QStringLiteral("INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                            "NUMERO_DOCUMENTO, SERIE) VALUES (91, 8, 4, 812, '1')")},
            0,
            QStringLiteral("aviso: Atenção! O MDF-e (leiaute 3.00) não aceita documentos em papel. Retire do "
                           "manifesto antes de liberá-lo: CT nº 5501 série 2; NF nº 812 série 1.")},
        // A vehicle's owner (not the emitter) whose registered document fails its check digits.
        CasoLiberacao{
            "proprietario_com_cpf_invalido",
            {kAverba, QStringLiteral("UPDATE MERVA_FRO.EQUIPAMENTO SET CODIGO_PROPRIETARIO = 2 WHERE CODIGO_EQUIPAMENTO = 703"),
             QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET CPF_CNPJ = '460.127.853-81' WHERE ID_ENTIDADE = 22")},
            0,
            QStringLiteral("aviso: Atenção! O CPF do \"Proprietário\" Luiz Fernando Almeida do veículo GHI3J45 não "
                           "é válido: confira os dígitos verificadores no cadastro do proprietário antes de liberar "
                           "o MDF-e.")},
        CasoLiberacao{
            "proprietario_valido",
            {kAverba, QStringLiteral("UPDATE MERVA_FRO.EQUIPAMENTO SET CODIGO_PROPRIETARIO = 2 WHERE CODIGO_EQUIPAMENTO = 703")},
            0,
            {}},
        CasoLiberacao{"com_contratante_e_averbacao", {kAverba}, 0, {}}),
    [](const ::testing::TestParamInfo<CasoLiberacao>& info) { return std::string(info.param.nome); });

// Calls the close and reopen routine directly, without the button. It tells apart three outcomes:
// a silent no-op, an error raised by the database package and a refusal by the checks before it.
TEST_F(TransporteTest, CloseReopenChangesOnlyFittingStatesAndReportsThePackageFailure)
{
    // The endorsement is in place from the start, so the missing contracting party is the only
    // thing the last part can be refused for.
    exec(kAverba);
    const QString sql = QStringLiteral("SELECT SITUACAO_FECHAMENTO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 8");
    altera(8, [&](TF_MDFeDetalhe& ed) {
        // A return of an open manifest: nothing shown, nothing changed.
        lista().fecharReabrirMDFe(QStringLiteral("R"), 8);
        EXPECT_EQ(valor(sql).toString(), QStringLiteral("A"));
        // The package's failure comes back with the system's wording.
        try {
            // No manifest has this id, so the call is certain to fail. The error text must carry
            // the id after the system's own opening words.
            lista().fecharReabrirMDFe(QStringLiteral("F"), 9999);
            // Reached only if nothing was thrown. Without it a silent success would pass the test
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            const QString texto = QString::fromUtf8(e.what());
            EXPECT_TRUE(texto.startsWith(QStringLiteral("Problemas ao Fechar MDFe!\r"))) << e.what();
            EXPECT_TRUE(texto.contains(QStringLiteral("9999"))) << e.what();
        }
        // A failure for another id must leave the open manifest 8 as it was.
        EXPECT_EQ(valor(sql).toString(), QStringLiteral("A"));
        saiSemGravar(ed);
    });
    // A release of a released manifest still runs the checks, then changes nothing.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'F' WHERE ID_MDFE = 8"));
    exec(kSemContratante);
    altera(8, [&](TF_MDFeDetalhe& ed) {
        dialogs.answer(ui::Button::Ok);
        // The warning and the Abort show that the checks run before the state is looked at. A test
        // for "already released" placed first would return silently here.
        EXPECT_THROW(lista().fecharReabrirMDFe(QStringLiteral("F"), 8), platform::Abort);
        EXPECT_EQ(valor(sql).toString(), QStringLiteral("F"));
        saiSemGravar(ed);
    });
    // Exactly one message for the whole test, so neither the no-op nor the package failure may
    // have shown one.
    EXPECT_EQ(mensagens(), QStringList{kAvisoContratante});
    EXPECT_EQ(dialogs.pending(), 0);
}

// The seal row is stored by the sub-form's own save button, so it is still in the table after the
// editor is left without saving the manifest.
TEST_F(TransporteTest, SealIsSavedThroughItsSubForm)
{
    altera(8, [&](TF_MDFeDetalhe& ed) {
        // Has to be queued first, since NovoRegistro opens the form and the handler does its work
        // before that call returns.
        modals.answer([&](QDialog& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Detalhe MDFe Lacre"));
            escreve(form, "edtLacre", QStringLiteral("LACRE-0001"));
            clica(form, "B_Grava");
            return int(QDialog::Accepted);
        });
        ed.F_MDFeDetalheLacre->NovoRegistro(*ed.Q_Lacre);
        saiSemGravar(ed);
    });
    EXPECT_EQ(valor(QStringLiteral("SELECT LACRE FROM MERVA_FIS.MDFE_LACRE WHERE ID_MDFE = 8")).toString(),
              QStringLiteral("LACRE-0001"));
}

// Follows endorsements from the policy form into two places, their own table and the manifest's
// complementary text. The table mirrors the current rows, while the text is only added to: a
// number changed or reposted never removes or repeats an entry.
TEST_F(TransporteTest, EndorsementsBelongToASavedPolicyAndEnterTheComplementaryTextOnce)
{
    // Endorsements carry only the id of their policy, so the manifest is reached through the
    // policy table.
    const QString averbacoes = QStringLiteral(
        "SELECT LISTAGG(A.NUMERO_AVERBACAO, ',') WITHIN GROUP (ORDER BY A.ID_MDFE_SEGURO_AVERBACAO) "
        "FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO A "
        "JOIN MERVA_FIS.MDFE_SEGURO S ON S.ID_MDFE_SEGURO = A.ID_MDFE_SEGURO WHERE S.ID_MDFE = 9");
    QString texto;
    altera(9, [&](TF_MDFeDetalhe& ed) {
        manifesto().fieldByName(QStringLiteral("INFORMACAO_COMPLEMENTAR")).setValue(QStringLiteral("CARGA"));
        modals.answer([&](QDialog& form) {
            auto& seguro = static_cast<TF_MDFeDetalheSeguro&>(form);
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Detalhe Seguro"));
            // Typed in small letters on purpose: the policy number is expected back from the table
            // as "APL-9".
            escreve(form, "edtSeguradora", QStringLiteral("seguradora x"));
            escreve(form, "edtNumeroApolice", QStringLiteral("apl-9"));
            // A new policy is saved before its first endorsement.
            clica(form, "btnIncluirAverbacao");
            EXPECT_EQ(
                valor(QStringLiteral("SELECT NUMERO_APOLICE FROM MERVA_FIS.MDFE_SEGURO WHERE ID_MDFE = 9"))
                    .toString(),
                QStringLiteral("APL-9"));
            db::Query& averbacao = *seguro.Q_Averbacao;
            dialogs.answer(ui::Button::Ok);
            // The refused row stays open for input, so the number can be set on it right
            // afterwards and posted.
            EXPECT_THROW(averbacao.post(), platform::Abort); // no number
            averbacao.fieldByName(QStringLiteral("NUMERO_AVERBACAO")).setValue(QStringLiteral("111"));
            averbacao.post();
            // Posted again unchanged, then with another number, then a row of twenty zeros.
            averbacao.edit();
            averbacao.post();
            averbacao.edit();
            // The same row now holds 222 in place of 111. The table keeps only 222, while the text
            // keeps both.
            averbacao.fieldByName(QStringLiteral("NUMERO_AVERBACAO")).setValue(QStringLiteral("222"));
            averbacao.post();
            // A number that begins another one already in the text is a number of its own.
            clica(form, "btnIncluirAverbacao");
            // A plain search for "22" in the text would find it inside "222" and leave the number
            // out, so the comparison has to be on whole numbers.
            averbacao.fieldByName(QStringLiteral("NUMERO_AVERBACAO")).setValue(QStringLiteral("22"));
            averbacao.post();
            clica(form, "btnIncluirAverbacao");
            // Twenty zeros are accepted as a row of the table but must not enter the complementary
            // text.
            averbacao.fieldByName(QStringLiteral("NUMERO_AVERBACAO"))
                .setValue(QStringLiteral("00000000000000000000"));
            averbacao.post();
            EXPECT_EQ(valor(averbacoes).toString(), QStringLiteral("222,22,00000000000000000000"));
            // Removes the current row, the one with the zeros, and the table shows it at once,
            // before the form is saved.
            clica(form, "btnExcluirAverbacao");
            EXPECT_EQ(valor(averbacoes).toString(), QStringLiteral("222,22"));
            clica(form, "B_Grava");
            return int(QDialog::Accepted);
        });
        ed.F_MDFeDetalheSeguro->NovoRegistro(*ed.Q_mdfe_seguro);
        // Read before the editor is left, because the manifest row has not been saved and its text
        // would be lost.
        texto = manifesto().fieldByName(QStringLiteral("INFORMACAO_COMPLEMENTAR")).asString();
        saiSemGravar(ed);
    });
    // Starts from "CARGA" and gains one entry for 111, 222 and 22 each. The unchanged repost of
    // 111 and the row of zeros have added nothing.
    EXPECT_EQ(texto, QStringLiteral("CARGA NUMERO DE AVERBACAO: 111 NUMERO DE AVERBACAO: 222 "
                                    "NUMERO DE AVERBACAO: 22"));
    EXPECT_EQ(mensagens(),
              QStringList{QStringLiteral("aviso: Atenção! É obrigatório informar a averbação!")});
    EXPECT_EQ(dialogs.pending(), 0);
}

} // namespace
