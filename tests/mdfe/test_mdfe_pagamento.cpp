#include "forms/exit_handler.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_PagamentoFreteMDFe_Detalhe.h"
#include "mdfe_fixture.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"

#include <QDateTime>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <vector>

namespace {

void clica(QWidget& form, const char* nome)
{
    auto* b = form.findChild<QAbstractButton*>(QLatin1String(nome));
    ASSERT_TRUE(b) << nome;
    b->click();
}

void escreve(QWidget& form, const char* nome, const QString& texto)
{
    auto* edit = form.findChild<ui::DBEdit*>(QLatin1String(nome));
    ASSERT_TRUE(edit) << nome;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, texto);
    ui::runGuarded([&] { forms::leaveActiveControl(form); });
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
        for (const char* tabela : {"MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE", "MERVA_FIS.MDFE_PAGAMENTO_PRAZO"})
            exec(QStringLiteral(
                     "DELETE FROM %1 WHERE ID_MDFE_PAGAMENTO_FRETE IN (SELECT ID_MDFE_PAGAMENTO_FRETE "
                     "FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE = 9)")
                     .arg(QLatin1String(tabela)));
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE = 9"));
    }

    db::DataSet& manifesto() { return *lista().MainTable; }

    void mostraPagamentos(TF_MDFeDetalhe& ed)
    {
        ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
        ed.pgcTransporte->setCurrentWidget(ed.tabPagamentoFrete);
    }

    void saiSemGravar(TF_MDFeDetalhe& ed)
    {
        if (manifesto().inEditOrInsert())
            manifesto().cancel();
        clica(ed, "B_Sair");
    }

    // A stored payment of manifest 9 with its components and instalments.
    void pagamento(int id, int tipo, double contrato, double adiantamento,
                   const std::vector<double>& componentes, const std::vector<double>& parcelas)
    {
        exec(QStringLiteral(
                 "INSERT INTO MERVA_FIS.MDFE_PAGAMENTO_FRETE (ID_MDFE_PAGAMENTO_FRETE, ID_MDFE, "
                 "ID_RESPONSAVEL_PAGAMENTO, TIPO_PAGAMENTO, VALOR_TOTAL_FRETE, CODIGO_BANCO, AGENCIA, "
                 "VALOR_CONTRATO, VALOR_ADIANTAMENTO, TRANSPORTE_ALTO_DESEMPENHO, "
                 "PERMITE_ANTECIPAR_ADIANTAMENTO, ANTECIPACAO_PARCELA) "
                 "VALUES (:ID, 9, 1, :T, :C, '001', '1234', :C, :A, 0, 0, 0)"),
             {{"ID", id}, {"T", tipo}, {"C", contrato}, {"A", adiantamento}});
        int chave = id * 10;
        for (double v : componentes)
            exec(QStringLiteral(
                     "INSERT INTO MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE (ID_MDFE_COMPONENTES_PAG, "
                     "ID_MDFE_PAGAMENTO_FRETE, TIPO_COMPONENTE, VALOR_COMPONENTE, TRANSP_ALTO_DESEMPENHO) "
                     "VALUES (:K, :ID, '01', :V, 0)"),
                 {{"K", ++chave}, {"ID", id}, {"V", v}});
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
    struct Caso
    {
        const char* banco;
        const char* agencia;
        QString cnpj;
        const char* pix;
        double contrato;
        QString mensagem; // empty: stored
    };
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
        dialogs.answer(ui::Button::Ok);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            mostraPagamentos(ed);
            modals.answer([&](QDialog& form) {
                EXPECT_EQ(form.windowTitle(), QStringLiteral("Detalhes Pagamento de Frete"));
                db::Query& q = *ed.Q_PagamentoFrete;
                EXPECT_EQ(q.fieldByName(QStringLiteral("ID_RESPONSAVEL_PAGAMENTO")).value(),
                          manifesto().fieldByName(QStringLiteral("EMITENTE_ID_ENTIDADE")).value())
                    << "the emitter pays by default";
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
                if (q.inEditOrInsert() && q.state() == db::DataSetState::Insert)
                    q.cancel();
                return int(QDialog::Rejected);
            });
            clica(ed, "B_AddPagFrete");
            if (manifesto().inEditOrInsert())
                manifesto().cancel();
        });
        EXPECT_EQ(mensagens().mid(antes), QStringList{c.mensagem.isEmpty() ? kComponentes : c.mensagem});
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
    int id = 700;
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
             {0, 500, {1000}, {}, {}},
         }) {
        ++id;
        SCOPED_TRACE(id);
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE = 9"));
        pagamento(id, c.tipo, 1000, c.adiantamento, c.componentes, c.parcelas);
        const qsizetype antes = mensagens().size();
        if (!c.mensagem.isEmpty())
            dialogs.answer(ui::Button::Ok);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            mostraPagamentos(ed);
            modals.answer([&](QDialog& form) {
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
    const QString resto = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE_PAGAMENTO_FRETE = 801) || "
        "'/' || "
        "(SELECT COUNT(*) FROM MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE WHERE ID_MDFE_PAGAMENTO_FRETE = 801) || "
        "'/' || "
        "(SELECT COUNT(*) FROM MERVA_FIS.MDFE_PAGAMENTO_PRAZO WHERE ID_MDFE_PAGAMENTO_FRETE = 801)");
    altera(9, [&](TF_MDFeDetalhe& ed) {
        mostraPagamentos(ed);
        for (const auto& [resposta, esperado] : {std::pair{ui::Button::No, QStringLiteral("1/1/2")},
                                                 std::pair{ui::Button::Yes, QStringLiteral("0/0/0")}}) {
            dialogs.answer(resposta);
            clica(ed, "B_ExcluiPagFrete");
            EXPECT_EQ(valor(resto).toString(), esperado);
        }
        EXPECT_TRUE(ed.pnlPagamento->B_AddPagFrete->isEnabled());
        EXPECT_FALSE(ed.pnlPagamento->B_ModPagFrete->isEnabled()) << "no payment left";
        saiSemGravar(ed);
    });
    altera(7, [&](TF_MDFeDetalhe& ed) {
        mostraPagamentos(ed);
        for (QToolButton* b : {ed.pnlPagamento->B_AddPagFrete, ed.pnlPagamento->B_ModPagFrete,
                               ed.pnlPagamento->B_ExcluiPagFrete})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        clica(ed, "B_Sair");
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagamentoTest, ComponentsAndInstalmentsAreCheckedAndStoredThroughTheirForms)
{
    const QString antes =
        QStringLiteral("erro: A Data de Vencimento da Parcela precisa ser Maior que o Vencimento "
                       "Anterior. Por favor, verifique!");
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
             {"B_AddComponente", QStringLiteral("01"), 50.0, {}},
             {"B_AddComponente", QStringLiteral("99"), 50.0,
              QStringLiteral("erro: É necessário informar a Descrição. Por favor, verifique!")},
             {"B_AddComponente",
              {},
              50.0,
              QStringLiteral("erro: É necessário informar o Tipo do Componente. Por favor, verifique!")},
         }) {
        SCOPED_TRACE(std::string(c.botao) + " " + c.campo1.toStdString());
        exec(QStringLiteral(
            "DELETE FROM MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE WHERE ID_MDFE_PAGAMENTO_FRETE = 901"));
        exec(
            QStringLiteral("DELETE FROM MERVA_FIS.MDFE_PAGAMENTO_PRAZO WHERE ID_MDFE_PAGAMENTO_FRETE = 901"));
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE = 9"));
        pagamento(901, 1, 1000, 0, {}, {400, 500});
        const bool parcela = QLatin1String(c.botao) == QLatin1String("B_AddParcela");
        const QString contagem =
            parcela ? QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_PAGAMENTO_PRAZO WHERE "
                                     "ID_MDFE_PAGAMENTO_FRETE = 901")
                    : QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE WHERE "
                                     "ID_MDFE_PAGAMENTO_FRETE = 901");
        const int antesDeIncluir = valor(contagem).toInt();
        const qsizetype mensagensAntes = mensagens().size();
        if (!c.mensagem.isEmpty())
            dialogs.answer(ui::Button::Ok);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            mostraPagamentos(ed);
            modals.answer([&](QDialog& pagamentoForm) {
                modals.answer([&](QDialog& item) {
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
                    if (q.inEditOrInsert())
                        q.cancel();
                    return int(QDialog::Rejected);
                });
                clica(pagamentoForm, c.botao);
                return int(QDialog::Rejected);
            });
            clica(ed, "B_ModPagFrete");
            saiSemGravar(ed);
        });
        EXPECT_EQ(mensagens().mid(mensagensAntes),
                  c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
        EXPECT_EQ(valor(contagem).toInt(), antesDeIncluir + (c.mensagem.isEmpty() ? 1 : 0));
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagamentoTest, BankAccountAndPaymentInstitutionExcludeEachOther)
{
    struct Caso
    {
        const char* banco; // typed over the stored IPEF payment
        QString nomeBanco;
        bool cnpjFica;
        QString mensagem;
    };
    for (const Caso& c : std::vector<Caso>{
             {"104", QStringLiteral("Caixa Econômica Federal"), false, {}},
             {"999", {}, true, QStringLiteral("erro: Banco não encontrado. Por favor, verifique!")},
         }) {
        SCOPED_TRACE(c.banco);
        exec(QStringLiteral(
            "DELETE FROM MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE WHERE ID_MDFE_PAGAMENTO_FRETE = 950"));
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE = 9"));
        pagamento(950, 0, 1000, 0, {1000}, {});
        exec(QStringLiteral(
            "UPDATE MERVA_FIS.MDFE_PAGAMENTO_FRETE SET CODIGO_BANCO = NULL, AGENCIA = NULL, "
            "CNPJ_EPEF = '11.222.333/0001-81', CHAVE_PIX = 'pix' WHERE ID_MDFE_PAGAMENTO_FRETE = 950"));
        const qsizetype antes = mensagens().size();
        if (!c.mensagem.isEmpty())
            dialogs.answer(ui::Button::Ok);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            mostraPagamentos(ed);
            modals.answer([&](QDialog& form) {
                auto& pag = static_cast<TF_PagamentoFreteMDFe_Detalhe&>(form);
                db::DataSet& q = *pag.MainTable;
                escreve(form, "DBEBanco", QLatin1String(c.banco));
                EXPECT_EQ(q.fieldByName(QStringLiteral("NOME_BANCO")).asString(), c.nomeBanco);
                EXPECT_EQ(q.fieldByName(QStringLiteral("CNPJ_EPEF")).isNull(), !c.cnpjFica);
                EXPECT_EQ(pag.DBECNPJ->isEnabled(), c.cnpjFica);
                // An IPEF typed again takes the bank data away and locks it.
                q.fieldByName(QStringLiteral("CNPJ_EPEF")).setValue(QStringLiteral("11.222.333/0001-81"));
                q.fieldByName(QStringLiteral("AGENCIA")).setValue(QStringLiteral("1234"));
                pag.DBECNPJExit();
                EXPECT_TRUE(q.fieldByName(QStringLiteral("AGENCIA")).isNull());
                EXPECT_FALSE(pag.DBEBanco->isEnabled());
                q.cancel();
                return int(QDialog::Rejected);
            });
            clica(ed, "B_ModPagFrete");
            saiSemGravar(ed);
        });
        EXPECT_EQ(mensagens().mid(antes), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

} // namespace
