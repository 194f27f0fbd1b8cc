/*
 * Drives a manifest's freight payments through the editor and its forms on the demo database, then
 * reads the outcome from the tables, the controls and the recorded messages. The forms are modal,
 * so a handler is queued with modals.answer before the click that opens one, and a form opened
 * from another form needs a handler queued inside the first. Answers to message dialogs are queued
 * ahead in the same way. Messages pile up during a test, so a case notes their number first and
 * compares only what came after.
 */
#include "forms/C_PesquisaGlobal5.h"
#include "forms/exit_handler.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_PagamentoFreteMDFe_Detalhe.h"
#include "mdfe_fixture.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <vector>

namespace {

// Searches all descendants by object name, so buttons on nested panels and tabs are found from the
// form itself. ASSERT_TRUE leaves only this function, so after a missing button the caller still
// runs on. A disabled button ignores click(), so the caller has to check the effect.
void clica(QWidget& form, const char* nome)
{
    auto* b = form.findChild<QAbstractButton*>(QLatin1String(nome));
    ASSERT_TRUE(b) << nome;
    b->click();
}

// Enters a value the way a user does: focus, type over the old text, leave the control. The
// leaving is what runs the control's exit handler, where lookups and locks happen, and it is
// guarded because that handler may refuse the value.
void escreve(QWidget& form, const char* nome, const QString& texto)
{
    auto* edit = form.findChild<ui::DBEdit*>(QLatin1String(nome));
    ASSERT_TRUE(edit) << nome;
    edit->setFocus();
    edit->selectAll();
    // keyClicks sends nothing for an empty text, so the selected content would stay. Backspace
    // removes the selection; a field that is already empty needs no key.
    if (texto.isEmpty() && !edit->text().isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, texto);
    ui::runGuarded([&] { forms::leaveActiveControl(form); });
}

// Picks the entry of a lookup combo as the user does (its close-up handler runs).
void escolhe(ui::DBLookupComboBox* combo, const QVariant& chave)
{
    // Keys are compared as text, so an int 0 from a test matches whatever type the combo holds. Qt
    // sends activated only for a user's choice, not for an index set by code, hence the explicit
    // emit. A key that is not in the list fails the test.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toString() == chave.toString()) {
            Q_EMIT combo->activated(i);
            return;
        }
    ADD_FAILURE() << "no entry " << chave.toString().toStdString();
}

// A hidden tab keeps its place, so indexOf still finds it. Had the page been taken out, the index
// would be -1, which isTabVisible also reports as not visible.
bool parcelasVisiveis(TF_PagamentoFreteMDFe_Detalhe& pag)
{
    return pag.pgcDetalhes->isTabVisible(pag.pgcDetalhes->indexOf(pag.tabParcelas));
}

const QString kComponentes = QStringLiteral(
    "erro: O Valor Total dos Componentes deve ser igual ao Valor do Contrato. Por favor, verifique!");

// The editor's freight payments on the demo database (manifest 9 is open for typing, manifest 7 is
// released); each test starts with no payment on manifest 9.
class PagamentoTest : public MDFeTest
{
protected:
    void SetUp() override
    {
        abreLista();
        // The items go before the payments because they are found through them: with the payments
        // of manifest 9 already gone, the subquery would return nothing and the items would stay
        // behind.
        for (const char* tabela : {"MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE", "MERVA_FIS.MDFE_PAGAMENTO_PRAZO"})
            exec(QStringLiteral(
                     "DELETE FROM %1 WHERE ID_MDFE_PAGAMENTO_FRETE IN (SELECT ID_MDFE_PAGAMENTO_FRETE "
                     "FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE = 9)")
                     .arg(QLatin1String(tabela)));
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE = 9"));
    }

    // The payment page lies inside the transport page, so both levels of tabs are switched before
    // its buttons are used.
    void mostraPagamentos(TF_MDFeDetalhe& ed)
    {
        ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
        ed.pgcTransporte->setCurrentWidget(ed.tabPagamentoFrete);
    }

    // Opens the stored payment of manifest 9 in the payment editor and runs `passo` on it; what
    // the step leaves in edit is not saved.
    void alteraPagamento(const std::function<void(TF_PagamentoFreteMDFe_Detalhe&)>& passo)
    {
        // The handler is queued before the click, since the click opens the payment form and the
        // step has to run while that form is up. The cast is unchecked: the next modal form must
        // be the payment editor. Leaving the manifest without saving comes last, once the payment
        // form has closed.
        altera(9, [&](TF_MDFeDetalhe& ed) {
            mostraPagamentos(ed);
            modals.answer([&](QDialog& form) {
                passo(static_cast<TF_PagamentoFreteMDFe_Detalhe&>(form));
                return int(QDialog::Rejected);
            });
            clica(ed, "B_ModPagFrete");
            saiSemGravar(ed);
        });
    }

    // A stored payment of manifest 9 with its components and instalments.
    void pagamento(int id, int tipo, double contrato, double adiantamento,
                   const std::vector<double>& componentes, const std::vector<double>& parcelas)
    {
        // Writes straight to the tables, so no check of the forms applies and a test can start
        // from a payment that does not balance. The freight total takes the contract value, the
        // payer is entity 1, and the account is bank 001 with agency 1234.
        exec(QStringLiteral(
                 "INSERT INTO MERVA_FIS.MDFE_PAGAMENTO_FRETE (ID_MDFE_PAGAMENTO_FRETE, ID_MDFE, "
                 "ID_RESPONSAVEL_PAGAMENTO, TIPO_PAGAMENTO, VALOR_TOTAL_FRETE, CODIGO_BANCO, AGENCIA, "
                 "VALOR_CONTRATO, VALOR_ADIANTAMENTO, TRANSPORTE_ALTO_DESEMPENHO, "
                 "PERMITE_ANTECIPAR_ADIANTAMENTO, ANTECIPACAO_PARCELA) "
                 "VALUES (:ID, 9, 1, :T, :C, '001', '1234', :C, :A, 0, 0, 0)"),
             {{"ID", id}, {"T", tipo}, {"C", contrato}, {"A", adiantamento}});
        // One counter numbers the items of both lists: payment 801 with one component and two
        // instalments gets 8011, then 8012 and 8013. Up to ten items stay clear of the keys of the
        // payment with the next id.
        int chave = id * 10;
        for (double v : componentes)
            exec(QStringLiteral(
                     "INSERT INTO MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE (ID_MDFE_COMPONENTES_PAG, "
                     "ID_MDFE_PAGAMENTO_FRETE, TIPO_COMPONENTE, VALOR_COMPONENTE, TRANSP_ALTO_DESEMPENHO) "
                     "VALUES (:K, :ID, '01', :V, 0)"),
                 {{"K", ++chave}, {"ID", id}, {"V", v}});
        // The counter goes up before it is used, so the first instalment is due on 2026-12-02, the
        // second on 2026-12-03 and so on, in rising order and at midnight.
        int dia = 0;
        for (double v : parcelas)
            exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE_PAGAMENTO_PRAZO (ID_MDFE_PAGAMENTO_PRAZO, "
                                "ID_MDFE_PAGAMENTO_FRETE, DATA_VENCIMENTO, VALOR_CONTRATO) "
                                "VALUES (:K, :ID, :D, :V)"),
                 {{"K", ++chave},
                  {"ID", id},
                  {"D", QDateTime(QDate(2026, 12, 1).addDays(++dia), QTime())},
                  {"V", v}});
    }
};

TEST_F(PagamentoTest, PaymentGoesEitherToABankAccountOrThroughAnInstitutionWithAPixKey)
{
    const QString ipef = QStringLiteral("11.222.333/0001-81");
    // What is entered in one new payment. An empty bank, agency, CNPJ or key leaves its field
    // untouched, while the contract value is set in each case.
    struct Caso
    {
        const char* banco;
        const char* agencia;
        QString cnpj;
        const char* pix;
        double contrato;
        QString mensagem; // empty: stored
    };
    // Two forms of payment are stored: bank with agency, or IPEF with Pix key. The others mix the
    // two, lack one half, or carry a bad value. The CNPJ ending in 80 differs from the accepted
    // one only in its last check digit.
    for (const Caso& c : std::vector<Caso>{
             {"001", "1234", {}, "", 100, {}},
             {"001", "1234", ipef, "", 100,
              QStringLiteral(
                  "erro: Atenção! O Campo \"CNPJ da IPEF\" só deverá ser informado quando os campo "
                  "\"Banco\" e \"Agencia\" não forem informados. ")},
             {"", "", ipef, "", 100,
              QStringLiteral(
                  "erro: Atenção! Quando o campo \"CNPJ da IPEF\" for informado é necessário informar o "
                  "campo \"Chave PIX\".")},
             {"", "", ipef, "pix@x", 100, {}},
             {"",
              "",
              {},
              "pix@x",
              100,
              QStringLiteral("erro: É necessário informar o CNPJ da IPEF. Por favor, verifique!")},
             {"001",
              "",
              {},
              "",
              100,
              QStringLiteral("erro: É obrigatório informar a Agência. Por favor, verifique!")},
             {"", "", QStringLiteral("11.222.333/0001-80"), "pix@x", 100,
              QStringLiteral("erro: CNPJ Inválido. Por favor, verifique!")},
             {"001",
              "1234",
              {},
              "",
              0,
              QStringLiteral(
                  "erro: É necessário que o Valor Contrato seja Maior que Zero. Por favor, verifique!")},
         }) {
        SCOPED_TRACE(std::string(c.banco) + "/" + c.agencia + "/" + c.cnpj.toStdString() + "/" + c.pix + "/" +
                     std::to_string(c.contrato));
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE = 9"));
        const qsizetype antes = mensagens().size();
        // One Ok is enough for each case, because a stored payment also ends in a message, the one
        // about its components.
        dialogs.answer(ui::Button::Ok);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            mostraPagamentos(ed);
            modals.answer([&](QDialog& form) {
                EXPECT_EQ(form.windowTitle(), QStringLiteral("Detalhes Pagamento de Frete"));
                db::Query& q = *ed.Q_PagamentoFrete;
                EXPECT_EQ(q.fieldByName(QStringLiteral("ID_RESPONSAVEL_PAGAMENTO")).value(),
                          manifesto().fieldByName(QStringLiteral("EMITENTE_ID_ENTIDADE")).value())
                    << "the emitter pays by default";
                // Values go into the fields and not through the edits, so the exit handlers that
                // keep bank and IPEF apart do not step in. That is how a bank beside an IPEF gets
                // as far as the checks made on saving.
                q.fieldByName(QStringLiteral("TIPO_PAGAMENTO")).setValue(0);
                q.fieldByName(QStringLiteral("VALOR_TOTAL_FRETE")).setValue(100);
                const auto poe = [&](const char* campo, const QString& texto) {
                    if (!texto.isEmpty())
                        q.fieldByName(QLatin1String(campo)).setValue(texto);
                };
                poe("CODIGO_BANCO", QLatin1String(c.banco));
                poe("AGENCIA", QLatin1String(c.agencia));
                poe("CNPJ_EPEF", c.cnpj);
                poe("CHAVE_PIX", QLatin1String(c.pix));
                q.fieldByName(QStringLiteral("VALOR_CONTRATO")).setValue(c.contrato);
                // Stored, the payment still cannot close before its components add up to the contract.
                clica(form, "B_Grava");
                EXPECT_TRUE(form.isVisible());
                // Only a refused payment is still being inserted here. A stored one has left that
                // state, and cancelling is not needed for it.
                if (q.inEditOrInsert() && q.state() == db::DataSetState::Insert)
                    q.cancel();
                return int(QDialog::Rejected);
            });
            clica(ed, "B_AddPagFrete");
            // The manifest's own row may be in edit by now; it is cancelled so that no change to
            // it is carried out of the case.
            if (manifesto().inEditOrInsert())
                manifesto().cancel();
        });
        EXPECT_EQ(mensagens().mid(antes), QStringList{c.mensagem.isEmpty() ? kComponentes : c.mensagem});
        // The table tells a refusal from a save: one row where only the components were complained
        // about, none where the payment itself was refused.
        EXPECT_EQ(
            valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE = 9"))
                .toInt(),
            c.mensagem.isEmpty() ? 1 : 0);
    }
}

TEST_F(PagamentoTest, PaymentEditorClosesOnlyWhenComponentsAndInstalmentsBalanceToTheCent)
{
    const QString umaParcela =
        QStringLiteral("erro: Quando o Tipo Pagamento for a Prazo é Necessário ter Pelo "
                       "Menos uma Parcela. Por favor, verifique!");
    const QString parcelas = QStringLiteral(
        "erro: Quando o Tipo Pagamento for a Prazo é Necessário que a Somatória do Valor Parcelas mais o "
        "Adiantamento ser igual ao Valor do Contrato. Por favor, verifique!");
    struct Caso
    {
        int tipo;
        double adiantamento;
        std::vector<double> componentes, parcelas;
        QString mensagem; // empty: closes
    };
    // Each case gets its own payment id, 701 to 709, and so its own item keys. The delete below
    // names only the payments, and fresh keys keep the new items apart from those of earlier
    // cases.
    int id = 700;
    // The contract is 1000 throughout, and one cent of difference is let through. Components of
    // 999.995 and 1000.01 close the form; 999.98 and 1000.02 do not. For type 1 the advance counts
    // with the instalments: 200 + 300 + 499.99 = 999.99 closes, 200 + 300 + 499.98 = 999.98 does
    // not.
    for (const Caso& c : std::vector<Caso>{
             {0, 0, {600, 399.995}, {}, {}},
             {0, 0, {600, 400.01}, {}, {}},
             {0, 0, {600, 399.98}, {}, kComponentes},
             {0, 0, {600, 400.02}, {}, kComponentes},
             {0, 0, {}, {}, kComponentes},
             {1, 200, {1000}, {300, 500}, {}},
             {1, 200, {1000}, {300, 499.99}, {}},
             {1, 200, {1000}, {}, umaParcela},
             {1, 200, {1000}, {300, 499.98}, parcelas},
         }) {
        ++id;
        SCOPED_TRACE(id);
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE = 9"));
        pagamento(id, c.tipo, 1000, c.adiantamento, c.componentes, c.parcelas);
        const qsizetype antes = mensagens().size();
        // An answer is queued only where a message is due, so that none is left over for the next
        // case.
        if (!c.mensagem.isEmpty())
            dialogs.answer(ui::Button::Ok);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            mostraPagamentos(ed);
            modals.answer([&](QDialog& form) {
                // Here the balance is checked on leaving, with nothing edited. Whether the form is
                // still visible inside its own handler shows if the exit was refused.
                clica(form, "B_Sair");
                EXPECT_EQ(form.isVisible(), !c.mensagem.isEmpty());
                return int(QDialog::Rejected);
            });
            clica(ed, "B_ModPagFrete");
            saiSemGravar(ed);
        });
        EXPECT_EQ(mensagens().mid(antes), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
    }
}

TEST_F(PagamentoTest, DeletingAPaymentTakesItsComponentsAndInstalmentsAndReleasedManifestsLockTheButtons)
{
    pagamento(801, 1, 1000, 200, {1000}, {300, 500});
    // Joins the three counts for payment 801 into one text: 1/1/2 is the payment untouched, with
    // one component and two instalments, and 0/0/0 is all of it gone.
    const QString resto = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE_PAGAMENTO_FRETE = 801) || "
        "'/' || "
        "(SELECT COUNT(*) FROM MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE WHERE ID_MDFE_PAGAMENTO_FRETE = 801) || "
        "'/' || "
        "(SELECT COUNT(*) FROM MERVA_FIS.MDFE_PAGAMENTO_PRAZO WHERE ID_MDFE_PAGAMENTO_FRETE = 801)");
    struct Caso
    {
        ui::Button resposta;
        bool prazoRecusaExclusao; // the database refuses to delete the instalments
        QString esperado;
    };
    altera(9, [&](TF_MDFeDetalhe& ed) {
        mostraPagamentos(ed);
        // The order of the cases matters. The refused question and the failed delete must both
        // leave the payment whole, or the last case would have nothing left to delete.
        for (const Caso& c : {Caso{ui::Button::No, false, QStringLiteral("1/1/2")},
                              Caso{ui::Button::Yes, true, QStringLiteral("1/1/2")},
                              Caso{ui::Button::Yes, false, QStringLiteral("0/0/0")}}) {
            SCOPED_TRACE(c.prazoRecusaExclusao);
            // The trigger makes the delete fail at the instalments, so the case shows that a
            // failure halfway undoes the rest. It is dropped again below, because the next case
            // has to get its delete through.
            if (c.prazoRecusaExclusao)
                exec(QStringLiteral("CREATE TRIGGER MERVA_FIS.TRG_PRAZO_SEM_EXCLUSAO BEFORE DELETE ON "
                                    "MERVA_FIS.MDFE_PAGAMENTO_PRAZO BEGIN SELECT RAISE(ABORT, 'exclusão "
                                    "recusada'); END"));
            const qsizetype errosAntes = erros.size();
            dialogs.answer(c.resposta);
            clica(ed, "B_ExcluiPagFrete");
            // Components already deleted go back with the refused instalments.
            EXPECT_EQ(valor(resto).toString(), c.esperado);
            // The database's refusal arrives in erros, while answering No or deleting with success
            // adds nothing there.
            EXPECT_EQ(erros.size(), errosAntes + (c.prazoRecusaExclusao ? 1 : 0));
            if (c.prazoRecusaExclusao) {
                EXPECT_TRUE(erros.join(QString()).contains(QStringLiteral("exclusão recusada")))
                    << erros.join(QLatin1Char('\n')).toStdString();
                exec(QStringLiteral("DROP TRIGGER MERVA_FIS.TRG_PRAZO_SEM_EXCLUSAO"));
                EXPECT_EQ(ed.Q_PagamentoFrete->recordCount(), 1) << "the payment is listed again";
            }
        }
        EXPECT_TRUE(ed.pnlPagamento->B_AddPagFrete->isEnabled());
        EXPECT_FALSE(ed.pnlPagamento->B_ModPagFrete->isEnabled()) << "no payment left";
        saiSemGravar(ed);
    });
    // On manifest 9 the add button stayed enabled with no payment left. Here it is off as well, so
    // the lock comes from the released manifest and not from an empty list.
    altera(7, [&](TF_MDFeDetalhe& ed) {
        mostraPagamentos(ed);
        for (QToolButton* b : {ed.pnlPagamento->B_AddPagFrete, ed.pnlPagamento->B_ModPagFrete,
                               ed.pnlPagamento->B_ExcluiPagFrete})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        clica(ed, "B_Sair");
    });
    // The single error is the one raised by the trigger.
    EXPECT_EQ(erros.size(), 1) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagamentoTest, ComponentsAndInstalmentsAreCheckedAndStoredThroughTheirForms)
{
    // Expected when a due date falls before the latest one. With instalments due on the 2nd and
    // the 3rd, a new one for the 2nd is refused while one for the 3rd is stored, so an equal date
    // passes.
    const QString antes =
        QStringLiteral("erro: A Data de Vencimento da Parcela precisa ser Maior que o Vencimento "
                       "Anterior. Por favor, verifique!");
    // One item entered through its form. The button name also selects the kind of item:
    // grdParcelas and B_AddParcela work on instalments, B_AddComponente on components. An empty
    // campo1 leaves the date or the type unset.
    struct Caso
    {
        const char* botao;
        QString campo1; // TIPO_COMPONENTE or DATA_VENCIMENTO (ISO)
        QVariant valorItem;
        QString mensagem; // empty: stored
    };
    // Payment 901 has instalments due on 2026-12-02 and 2026-12-03.
    for (const Caso& c : std::vector<Caso>{
             {"B_AddParcela", QStringLiteral("2026-12-03"), 100.0, {}},
             {"B_AddParcela", QStringLiteral("2026-12-02"), 100.0, antes},
             {"B_AddParcela", QStringLiteral("2026-12-09"), 0.0,
              QStringLiteral("erro: O Valor Parcela deve ser maior que Zero. Por favor, verifique!")},
             {"B_AddParcela",
              {},
              10.0,
              QStringLiteral("erro: É necessário informar a Data de Vencimento. Por favor, verifique!")},
             // Edited in place (the grid's double click): the instalment due on 2026-12-02.
             {"grdParcelas", QStringLiteral("2026-12-01"), 400.0, antes},
             {"grdParcelas", QStringLiteral("2026-12-03"), 400.0, {}},
             {"B_AddComponente", QStringLiteral("01"), 50.0, {}},
             {"B_AddComponente", QStringLiteral("99"), 50.0,
              QStringLiteral("erro: É necessário informar a Descrição. Por favor, verifique!")},
             {"B_AddComponente",
              {},
              50.0,
              QStringLiteral("erro: É necessário informar o Tipo do Componente. Por favor, verifique!")},
         }) {
        SCOPED_TRACE(std::string(c.botao) + " " + c.campo1.toStdString());
        // Payment 901 is built anew for each case, and its instalments get the keys 9011 and 9012
        // each time, so the rows of the case before must be gone first, items as well as payment.
        exec(QStringLiteral(
            "DELETE FROM MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE WHERE ID_MDFE_PAGAMENTO_FRETE = 901"));
        exec(
            QStringLiteral("DELETE FROM MERVA_FIS.MDFE_PAGAMENTO_PRAZO WHERE ID_MDFE_PAGAMENTO_FRETE = 901"));
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE = 9"));
        pagamento(901, 1, 1000, 0, {}, {400, 500});
        const bool noLugar = QLatin1String(c.botao) == QLatin1String("grdParcelas");
        const bool parcela = noLugar || QLatin1String(c.botao) == QLatin1String("B_AddParcela");
        const QString contagem =
            parcela ? QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_PAGAMENTO_PRAZO WHERE "
                                     "ID_MDFE_PAGAMENTO_FRETE = 901")
                    : QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE WHERE "
                                     "ID_MDFE_PAGAMENTO_FRETE = 901");
        // Two for instalments and zero for components, as the payment was just built.
        const int antesDeIncluir = valor(contagem).toInt();
        const qsizetype mensagensAntes = mensagens().size();
        if (!c.mensagem.isEmpty())
            dialogs.answer(ui::Button::Ok);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            mostraPagamentos(ed);
            modals.answer([&](QDialog& pagamentoForm) {
                // Queued from inside the payment form's handler, since the item form opens on top
                // of it. Both item forms are reached through their common base, so the same steps
                // serve instalments and components.
                modals.answer([&](QDialog& item) {
                    EXPECT_EQ(item.windowTitle(),
                              parcela ? QStringLiteral("Detalhes Informações do Pagamento a Prazo")
                                      : QStringLiteral("Detalhes Componentes do Pagamento do Frete"));
                    db::DataSet& q = *static_cast<TF_DetailGrid5&>(item).MainTable;
                    if (parcela) {
                        if (!c.campo1.isEmpty())
                            q.fieldByName(QStringLiteral("DATA_VENCIMENTO"))
                                .setValue(QDateTime(QDate::fromString(c.campo1, Qt::ISODate), QTime()));
                        q.fieldByName(QStringLiteral("VALOR_CONTRATO")).setValue(c.valorItem);
                    } else {
                        if (!c.campo1.isEmpty())
                            q.fieldByName(QStringLiteral("TIPO_COMPONENTE")).setValue(c.campo1);
                        q.fieldByName(QStringLiteral("VALOR_COMPONENTE")).setValue(c.valorItem);
                    }
                    clica(item, "B_Grava");
                    // A refused item is still in edit or insert; cancelling it keeps the unsaved
                    // values from following the form out.
                    if (q.inEditOrInsert())
                        q.cancel();
                    return int(QDialog::Rejected);
                });
                if (noLugar) {
                    ui::DBGrid& grade =
                        *static_cast<TF_PagamentoFreteMDFe_Detalhe&>(pagamentoForm).grdParcelas;
                    // Row 0 is the instalment with the earliest date, 2026-12-02. The signal is
                    // emitted directly in place of two mouse clicks.
                    Q_EMIT grade.doubleClicked(grade.model()->index(0, 0));
                } else {
                    clica(pagamentoForm, c.botao);
                }
                // Nothing pending means the item form did open and used its handler. Otherwise the
                // checks in that handler would be skipped without a word.
                EXPECT_EQ(modals.pending(), 0);
                return int(QDialog::Rejected);
            });
            clica(ed, "B_ModPagFrete");
            saiSemGravar(ed);
        });
        EXPECT_EQ(mensagens().mid(mensagensAntes),
                  c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
        // Only a stored addition raises the count. An edit in place leaves it at two, accepted or
        // not.
        EXPECT_EQ(valor(contagem).toInt(), antesDeIncluir + (c.mensagem.isEmpty() && !noLugar ? 1 : 0));
        // An edit is recognised by its date. Moved to 2026-12-03, the first instalment shares the
        // day with the second and two rows match; refused for 2026-12-01, no row does.
        if (noLugar) {
            EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_PAGAMENTO_PRAZO WHERE "
                                           "ID_MDFE_PAGAMENTO_FRETE = 901 AND DATA_VENCIMENTO = :D"),
                            {{"D", QDateTime(QDate::fromString(c.campo1, Qt::ISODate), QTime())}})
                          .toInt(),
                      c.mensagem.isEmpty() ? 2 : 0);
        }
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagamentoTest, OnlyTheOtherComponentTypeTakesADescription)
{
    // Starts with no component at all, so the payment form can close at the end only because the
    // component added below is worth the full 1000.
    pagamento(980, 0, 1000, 0, {}, {});
    alteraPagamento([&](TF_PagamentoFreteMDFe_Detalhe& pag) {
        modals.answer([&](QDialog& form) {
            auto& componente = static_cast<TF_DetalhesComponentePagFrete&>(form);
            db::DataSet& q = *componente.MainTable;
            // A new component has no type yet, and the description is locked until type 99 is
            // chosen.
            EXPECT_FALSE(componente.DBEDescricao->isEnabled());
            escolhe(componente.DBLK_Tipo, QStringLiteral("99"));
            EXPECT_TRUE(componente.DBEDescricao->isEnabled());
            // Gives the change back to type 01 something to remove: the description must be
            // emptied and not just locked.
            q.fieldByName(QStringLiteral("DESCRICAO")).setValue(QStringLiteral("Taxa de descarga"));
            escolhe(componente.DBLK_Tipo, QStringLiteral("01"));
            EXPECT_FALSE(componente.DBEDescricao->isEnabled());
            EXPECT_TRUE(q.fieldByName(QStringLiteral("DESCRICAO")).isNull());
            q.fieldByName(QStringLiteral("VALOR_COMPONENTE")).setValue(1000);
            clica(componente, "B_Grava");
            return int(QDialog::Rejected);
        });
        clica(pag, "B_AddComponente");
        // The item form has to be destroyed by the time the click returns. One that was merely
        // hidden would still be among the application's top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<TF_DetalhesComponentePagFrete*>(w)) << "the row form is freed";
        EXPECT_EQ(pag.Q_ComponentesPagFrete->fieldByName(QStringLiteral("VALOR_COMPONENTE")).displayText(),
                  QStringLiteral("1.000,00"));
        clica(pag, "B_Grava");
        EXPECT_FALSE(pag.isVisible());
    });
    // NVL gives a missing description a visible mark, so the expected text 01/- stands for type 01
    // with a null description.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT TIPO_COMPONENTE || '/' || NVL(DESCRICAO, '-') FROM "
                             "MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE WHERE ID_MDFE_PAGAMENTO_FRETE = 980"))
            .toString(),
        QStringLiteral("01/-"));
    // No dialog at all came up, so both saves passed without a message.
    EXPECT_TRUE(dialogs.records().empty()) << mensagens().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagamentoTest, BankAccountAndPaymentInstitutionExcludeEachOther)
{
    const QString ipef = QStringLiteral("11.222.333/0001-81");
    pagamento(950, 0, 1000, 0, {1000}, {});
    const qsizetype antes = mensagens().size();
    // For the one message of this test, shown when bank 999 is not found.
    dialogs.answer(ui::Button::Ok);
    alteraPagamento([&](TF_PagamentoFreteMDFe_Detalhe& pag) {
        db::DataSet& q = *pag.MainTable;
        const auto campo = [&](const char* nome) { return q.fieldByName(QLatin1String(nome)).asString(); };
        // The account counts as unlocked only with bank, agency, digit and the search button all
        // enabled.
        const auto bancoLiberado = [&] {
            return pag.DBEBanco->isEnabled() && pag.DBEAgencia->isEnabled() && pag.DBEDigito->isEnabled() &&
                   pag.B_Banco->isEnabled();
        };
        // A bank account locks the IPEF from the start.
        EXPECT_EQ(pag.DBT_Banco->text(), QStringLiteral("Banco do Brasil S.A."));
        EXPECT_FALSE(pag.DBECNPJ->isEnabled());
        EXPECT_TRUE(bancoLiberado());
        // Bank 999 is unknown, so leaving the field empties both code and name. Agency 1234 was
        // not touched and still counts as an account, which keeps the IPEF locked.
        escreve(pag, "DBEBanco", QStringLiteral("999"));
        EXPECT_TRUE(campo("CODIGO_BANCO").isEmpty());
        EXPECT_TRUE(pag.DBT_Banco->text().isEmpty());
        EXPECT_FALSE(pag.DBECNPJ->isEnabled()) << "the agency is still there";
        // Blanks are no account.
        escreve(pag, "DBEAgencia", QStringLiteral("   "));
        EXPECT_TRUE(pag.DBECNPJ->isEnabled());
        // The digit alone is enough to count as an account and lock the IPEF.
        escreve(pag, "DBEDigito", QStringLiteral("5"));
        EXPECT_FALSE(pag.DBECNPJ->isEnabled());
        escreve(pag, "DBEDigito", QString());
        EXPECT_TRUE(pag.DBECNPJ->isEnabled());
        // An IPEF takes the account away and locks it; taking the IPEF away gives it back.
        q.fieldByName(QStringLiteral("AGENCIA")).setValue(QStringLiteral("1234"));
        // The agency was set on the field with no exit handler run, so the IPEF can still be typed
        // in. It is the exit from the IPEF that has to clear the agency.
        escreve(pag, "DBECNPJ", ipef);
        EXPECT_TRUE(campo("AGENCIA").isEmpty());
        EXPECT_FALSE(bancoLiberado());
        escreve(pag, "DBECNPJ", QString());
        EXPECT_TRUE(bancoLiberado());
        // Giving the account back also puts the focus on the bank code, ready for typing.
        EXPECT_EQ(pag.focusWidget(), pag.DBEBanco);
        // The bank search starts on the name with "Iniciado"; the chosen bank locks the IPEF again.
        modals.answer([&](QDialog&) {
            EXPECT_EQ(F_PesquisaGlobal5->ComboBox1->currentText(), QStringLiteral("Nome"));
            EXPECT_EQ(F_PesquisaGlobal5->ComboBox2->currentText(), QStringLiteral("Iniciado"));
            // The search returns the row its query stands on, so moving to 104 and accepting is
            // what chooses that bank.
            EXPECT_TRUE(F_PesquisaGlobal5->Query->locate(QStringLiteral("Código"), 104));
            return int(QDialog::Accepted);
        });
        clica(pag, "B_Banco");
        EXPECT_EQ(campo("CODIGO_BANCO"), QStringLiteral("104"));
        EXPECT_EQ(pag.DBT_Banco->text(), QStringLiteral("Caixa Econômica Federal"));
        EXPECT_FALSE(pag.DBECNPJ->isEnabled());
        // A bank given beside an IPEF (set here as stored data could hold it) drops the IPEF.
        q.fieldByName(QStringLiteral("CNPJ_EPEF")).setValue(ipef);
        // The handler is called directly because the IPEF was set behind the controls. Bank 104 is
        // already in place, and leaving it is enough to drop the IPEF.
        pag.DBEBancoExit();
        EXPECT_TRUE(campo("CNPJ_EPEF").isEmpty());
    });
    EXPECT_EQ(mensagens().mid(antes),
              QStringList{QStringLiteral("erro: Banco não encontrado. Por favor, verifique!")});
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagamentoTest, PayerIsLookedUpByIdOrSearchAndAnUnknownOneIsCleared)
{
    pagamento(955, 0, 1000, 0, {1000}, {});
    const qsizetype antes = mensagens().size();
    dialogs.answer(ui::Button::Ok);
    alteraPagamento([&](TF_PagamentoFreteMDFe_Detalhe& pag) {
        db::DataSet& q = *pag.MainTable;
        // The stored payer is entity 1, whose name is shown as soon as the form opens.
        EXPECT_EQ(pag.DBTEntidade->text(), QStringLiteral("Operador"));
        // No entity has this id, so leaving the field reports it and clears the id together with
        // the name.
        escreve(pag, "DBEResponsavel", QStringLiteral("99999"));
        EXPECT_TRUE(q.fieldByName(QStringLiteral("ID_RESPONSAVEL_PAGAMENTO")).isNull());
        EXPECT_TRUE(pag.DBTEntidade->text().isEmpty());
        modals.answer([&](QDialog&) {
            EXPECT_EQ(F_PesquisaGlobal5->ComboBox1->currentText(), QStringLiteral("Nome"));
            EXPECT_EQ(F_PesquisaGlobal5->ComboBox2->currentText(), QStringLiteral("Iniciado"));
            EXPECT_TRUE(F_PesquisaGlobal5->Query->locate(QStringLiteral("Código"), 530));
            return int(QDialog::Accepted);
        });
        clica(pag, "B_Entidade");
        EXPECT_EQ(q.fieldByName(QStringLiteral("ID_RESPONSAVEL_PAGAMENTO")).asInteger(), 530);
        EXPECT_EQ(pag.DBTEntidade->text(), QStringLiteral("Coop Campos Gerais"));
        // An entity without a trade name is found all the same.
        exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET FANTASIA = NULL WHERE ID_ENTIDADE = 530"));
        // Entering the same id again repeats the lookup after the name was set to null. The id
        // stays and no second message appears; only the label is empty.
        escreve(pag, "DBEResponsavel", QStringLiteral("530"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("ID_RESPONSAVEL_PAGAMENTO")).asInteger(), 530);
        EXPECT_TRUE(pag.DBTEntidade->text().isEmpty());
    });
    EXPECT_EQ(mensagens().mid(antes),
              QStringList{QStringLiteral("erro: Entidade não encontrada. Por favor, verifique!")});
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagamentoTest, PaymentInOneGoDropsTheInstalmentsOnlyWhenConfirmedAndKeepsNoAdvance)
{
    const QString pergunta =
        QStringLiteral("confirmação: Deseja realmente Mudar o Tipo Pagamento? Pois Existe Lançamentos de "
                       "Parcela. Se Continuar Será Apagada.");
    const QString parcelas = QStringLiteral(
        "SELECT COUNT(*) FROM MERVA_FIS.MDFE_PAGAMENTO_PRAZO WHERE ID_MDFE_PAGAMENTO_FRETE = 960");
    const auto adiantamento = [&](TF_PagamentoFreteMDFe_Detalhe& pag) {
        return pag.MainTable->fieldByName(QStringLiteral("VALOR_ADIANTAMENTO")).asFloat();
    };
    // Balanced as a payment in instalments: 200 + 300 + 500 makes the contract of 1000.
    pagamento(960, 1, 1000, 200, {1000}, {300, 500});
    const qsizetype antes = mensagens().size();
    alteraPagamento([&](TF_PagamentoFreteMDFe_Detalhe& pag) {
        db::DataSet& q = *pag.MainTable;
        EXPECT_TRUE(parcelasVisiveis(pag));
        EXPECT_EQ(pag.pgcDetalhes->currentWidget(), pag.tabComponentes);
        EXPECT_EQ(pag.Q_InformacoesPagPrazo->fieldByName(QStringLiteral("VALOR_CONTRATO")).displayText(),
                  QStringLiteral("300,00"));
        EXPECT_FALSE(pag.DBEVALORADIANTAMENTO->isReadOnly());
        // No: the type goes back and nothing is lost.
        dialogs.answer(ui::Button::No);
        // The question comes up inside the combo's handler, so its answer had to be queued before
        // the choice is made.
        escolhe(pag.DBLK_TipoPagamento, 0);
        EXPECT_EQ(q.fieldByName(QStringLiteral("TIPO_PAGAMENTO")).asInteger(), 1);
        EXPECT_EQ(valor(parcelas).toInt(), 2);
        EXPECT_EQ(adiantamento(pag), 200);
        EXPECT_TRUE(parcelasVisiveis(pag));
        EXPECT_FALSE(pag.DBEVALORADIANTAMENTO->isReadOnly());
        // Yes: the instalments are deleted at once and the advance goes.
        dialogs.answer(ui::Button::Yes);
        escolhe(pag.DBLK_TipoPagamento, 0);
        EXPECT_EQ(valor(parcelas).toInt(), 0);
        EXPECT_TRUE(pag.Q_InformacoesPagPrazo->isEmpty());
        EXPECT_EQ(adiantamento(pag), 0);
        EXPECT_FALSE(parcelasVisiveis(pag));
        EXPECT_TRUE(pag.DBEVALORADIANTAMENTO->isReadOnly());
        // The save goes through without instalments, as type 0 asks for none and the single
        // component of 1000 equals the contract.
        clica(pag, "B_Grava");
        EXPECT_FALSE(pag.isVisible());
    });
    // Asked once for each attempt, the refused one and the confirmed one.
    EXPECT_EQ(mensagens().mid(antes), (QStringList{pergunta, pergunta}));
    EXPECT_EQ(valor(QStringLiteral("SELECT TIPO_PAGAMENTO FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE "
                                   "ID_MDFE_PAGAMENTO_FRETE = 960"))
                  .toInt(),
              0);
    // A payment in one go stored with an advance shows none; the balance ignores the advance.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE_PAGAMENTO_FRETE SET VALOR_ADIANTAMENTO = 500 WHERE "
                        "ID_MDFE_PAGAMENTO_FRETE = 960"));
    alteraPagamento([&](TF_PagamentoFreteMDFe_Detalhe& pag) {
        EXPECT_EQ(adiantamento(pag), 0);
        EXPECT_TRUE(pag.DBEVALORADIANTAMENTO->isReadOnly());
        clica(pag, "B_Grava");
        EXPECT_FALSE(pag.isVisible());
    });
    // The form does more than show zero: saving writes it, and the 500 put in by SQL is gone from
    // the table.
    EXPECT_EQ(valor(QStringLiteral("SELECT VALOR_ADIANTAMENTO FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE "
                                   "ID_MDFE_PAGAMENTO_FRETE = 960"))
                  .toDouble(),
              0);
    EXPECT_EQ(mensagens().size(), antes + 2);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagamentoTest, AdvanceAnticipationFollowsTheAdvanceAndTheFlagsAreStored)
{
    // With no advance, the single instalment of 1000 balances the contract by itself.
    pagamento(970, 1, 1000, 0, {1000}, {1000});
    alteraPagamento([&](TF_PagamentoFreteMDFe_Detalhe& pag) {
        db::DataSet& q = *pag.MainTable;
        const auto campo = [&](const char* nome) { return q.fieldByName(QLatin1String(nome)).asString(); };
        QCheckBox* antecipa = pag.DBCkB_AntecipaAdiantamento;
        EXPECT_FALSE(antecipa->isEnabled());
        escreve(pag, "DBEVALORADIANTAMENTO", QStringLiteral("200"));
        EXPECT_TRUE(antecipa->isEnabled());
        // Entering an advance also moves the focus to the check box it has just enabled.
        EXPECT_EQ(pag.focusWidget(), antecipa);
        antecipa->click();
        EXPECT_EQ(campo("PERMITE_ANTECIPAR_ADIANTAMENTO"), QStringLiteral("1"));
        // Taking the advance back to zero must also untick the box and reset the stored flag, so
        // that no permission remains for an advance that no longer exists. It also restores the
        // balance: with 200 the total would be 1200 against 1000.
        escreve(pag, "DBEVALORADIANTAMENTO", QStringLiteral("0"));
        EXPECT_FALSE(antecipa->isEnabled());
        EXPECT_FALSE(antecipa->isChecked());
        EXPECT_EQ(campo("PERMITE_ANTECIPAR_ADIANTAMENTO"), QStringLiteral("0"));
        QStringList textos;
        for (int i = 0; i < pag.DBLK_AntecipacaoParcela->count(); ++i)
            textos << pag.DBLK_AntecipacaoParcela->itemText(i);
        // The texts are compared exactly, including the blank at the end of the first one.
        EXPECT_EQ(textos,
                  (QStringList{QStringLiteral("Não permite antecipar "),
                               QStringLiteral("Permite antecipar as parcelas"),
                               QStringLiteral("Permite antecipar as parcelas mediante confirmação")}));
        escolhe(pag.DBLK_AntecipacaoParcela, 2);
        pag.DBCHK_TranspAltoDesempenho->click();
        clica(pag, "B_Grava");
        EXPECT_FALSE(pag.isVisible());
    });
    // The expected 0/2/1 reads as anticipation of the advance off again, instalment option 2 as
    // chosen, and the high-performance flag switched on by the click.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT PERMITE_ANTECIPAR_ADIANTAMENTO || '/' || ANTECIPACAO_PARCELA || '/' || "
                             "TRANSPORTE_ALTO_DESEMPENHO FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE "
                             "ID_MDFE_PAGAMENTO_FRETE = 970"))
            .toString(),
        QStringLiteral("0/2/1"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagamentoTest, PaymentNeedsItsPayerTypeFreightBankAndAContractValueAboveZero)
{
    // A payment to a bank account that passes every check; each case takes one value away or
    // changes it. The checks run on any post of the payments, whatever form posts them.
    struct Caso
    {
        const char* campo;
        QVariant valor;
        QString mensagem; // empty: posted
    };
    for (const Caso& c : std::vector<Caso>{
             {"ID_RESPONSAVEL_PAGAMENTO",
              {},
              QStringLiteral("erro: É necessário informar o Responsável Pagamento. Por favor, verifique!")},
             {"TIPO_PAGAMENTO",
              {},
              QStringLiteral("erro: É necessário informar o Tipo do Pagamento. Por favor, verifique!")},
             {"VALOR_TOTAL_FRETE",
              {},
              QStringLiteral("erro: É necessário informar o Valor Total do Frete. Por favor, verifique!")},
             {"CODIGO_BANCO",
              {},
              QStringLiteral("erro: É obrigatório informar o Código do Banco. Por favor, verifique!")},
             {"VALOR_CONTRATO",
              {},
              QStringLiteral("erro: É necessário informar o Valor Contrato. Por favor, verifique!")},
             {"VALOR_CONTRATO", -10.0,
              QStringLiteral(
                  "erro: É necessário que o Valor Contrato seja Maior que Zero. Por favor, verifique!")},
             {"VALOR_CONTRATO", 0.01, {}},
         }) {
        SCOPED_TRACE(std::string(c.campo) + " " + c.valor.toString().toStdString());
        const qsizetype antes = mensagens().size();
        if (!c.mensagem.isEmpty())
            dialogs.answer(ui::Button::Ok);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            mostraPagamentos(ed);
            db::Query& q = *ed.Q_PagamentoFrete;
            // The payment form stays closed here; the row is posted on the editor's own query. The
            // payer is not set below, yet cases about other fields get past its check, so
            // appending must fill it in.
            q.append();
            q.fieldByName(QStringLiteral("TIPO_PAGAMENTO")).setValue(0);
            q.fieldByName(QStringLiteral("VALOR_TOTAL_FRETE")).setValue(100);
            q.fieldByName(QStringLiteral("CODIGO_BANCO")).setValue(QStringLiteral("001"));
            q.fieldByName(QStringLiteral("AGENCIA")).setValue(QStringLiteral("1234"));
            q.fieldByName(QStringLiteral("VALOR_CONTRATO")).setValue(100);
            // Comes last so that it overrides one of the good values above. For the contract, 0.01
            // is still accepted while -10 is refused.
            q.fieldByName(QLatin1String(c.campo)).setValue(c.valor);
            ui::runGuarded([&] { q.post(); });
            // A refused post leaves the row in insert, an accepted one does not.
            EXPECT_EQ(q.inEditOrInsert(), !c.mensagem.isEmpty());
            if (q.inEditOrInsert())
                q.cancel();
            // Also drops the row that was accepted, so that nothing of one case is carried into
            // the next.
            q.cancelUpdates();
            saiSemGravar(ed);
        });
        EXPECT_EQ(mensagens().mid(antes), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
    }
    // The refusals above are ordinary messages; none of them may show up as an error.
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

} // namespace
