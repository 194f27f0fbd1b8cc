#include "forms/C_PesquisaGlobal5.h"
#include "forms/exit_handler.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe_controles.h"
#include "mdfe_fixture.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <vector>

namespace {

// The editor's route, contracting parties and insurance on the demo database (manifest 9 is open
// for typing).
class PercursoTest : public MDFeTest
{
protected:
    void SetUp() override { abreLista(); }

    // The contracting party's row may be left in edit too.
    void saiDescartando(TF_MDFeDetalhe& ed) { saiSemGravar(ed, {ed.Q_Contratante, &manifesto()}); }

    QString grava(const QString& sql) { return valor(sql).toString(); }
};

TEST_F(PercursoTest, RouteKeepsTheStatesInTheOrderAddedOnceEachAndDeletesOnlyWhenConfirmed)
{
    exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_UF_PERCURSO WHERE ID_MDFE = 9"));
    const QString rota =
        QStringLiteral("SELECT LISTAGG(UF || '=' || UF_CODIGO, ',') WITHIN GROUP (ORDER BY ID_MDFE_UF_PERCURSO) "
                       "FROM MERVA_FIS.MDFE_UF_PERCURSO WHERE ID_MDFE = 9");
    altera(9, [&](TF_MDFeDetalhe& ed) {
        ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
        ed.pgcTransporte->setCurrentWidget(ed.tabPercurso);
        // The same state a second time is refused with a message.
        dialogs.answer(ui::Button::Ok);
        for (const char* uf : {"SP", "PR", "SP"}) {
            modals.answer([&](QDialog& dialogo) {
                EXPECT_TRUE(dynamic_cast<TF_PesquisaGlobal5&>(dialogo).Query->locate(QStringLiteral("UF"),
                                                                                     QLatin1String(uf)));
                return int(QDialog::Accepted);
            });
            clica(ed, "btnIncluirPercurso");
        }
        // A search left without a choice adds nothing.
        modals.answer(int(QDialog::Rejected));
        clica(ed, "btnIncluirPercurso");
        EXPECT_EQ(grava(rota), QStringLiteral("SP=35,PR=41"));
        EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Atenção! O estado SP já está no percurso.")});
        ed.Q_Percurso->first();
        EXPECT_EQ(ed.Q_Percurso->fieldByName(QStringLiteral("ESTADO")).asString(),
                  valor(QStringLiteral("SELECT NOME FROM MERVA_MAT.ESTADO WHERE UF = 'SP'")).toString());
        struct Caso
        {
            ui::Button resposta;
            QString depois;
        };
        for (const Caso& c : {Caso{ui::Button::No, QStringLiteral("SP=35,PR=41")},
                              Caso{ui::Button::Yes, QStringLiteral("PR=41")}}) {
            ed.Q_Percurso->first();
            dialogs.answer(c.resposta);
            clica(ed, "btnExcluirPercurso");
            EXPECT_EQ(grava(rota), c.depois);
        }
        saiDescartando(ed);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PercursoTest, ContractingPartyIsCheckedWhenPostedAndWrittenAtOnce)
{
    const QString nome = QStringLiteral(
        "erro: Atenção! É obrigatório o preenchimento do \"Nome\" do Contratante. Por favor Verificar! ");
    const QString documento =
        QStringLiteral("erro: Atenção! É obrigatório o preenchimento do Documento do "
                       "Contratante(CNPJ ou CPF ou ID Estrangeiro) . Por favor Verificar! ");
    const QString numero =
        QStringLiteral("erro: Atenção! É obrigatório o preenchimento do \"Nº Contrato\" quando  "
                       "\"Valor Global Contrato\" for informado. Por favor Verificar! ");
    const QString valorFalta =
        QStringLiteral("erro: Atenção! É obrigatório o preenchimento do \"Valor Global "
                       "Contrato\" quando \"Nº Contrato\" for informado. Por favor Verificar! ");
    const QString grande =
        QStringLiteral("erro: Atenção! O valor do campo \"Valor Global Contrato\" é maior que o "
                       "permitido [15 posições, sendo 13 inteiras e 2 decimais]. Por favor "
                       "Verificar! ");
    const QString cpfInvalido =
        QStringLiteral("erro: Atenção! O campo \"CPF\" do Contratante não é um CPF válido: confira os dígitos "
                       "verificadores. Por favor, verifique!");
    struct Caso
    {
        const char* nome;
        const char* cpf;
        const char* estrangeiro;
        const char* contrato;
        QVariant valorGlobal; // a text is typed into the grid's cell
        QString mensagem;     // empty: stored
        bool mostraContratante;
    };
    for (const Caso& c : std::vector<Caso>{
             {"ANA", "12345678909", "", "", {}, {}, false},
             {"", "12345678909", "", "", {}, nome, false},
             {"ANA", "", "", "", {}, documento, false},
             {"ANA", "12345678900", "", "", {}, cpfInvalido, true},
             {"ANA", "11111111111", "", "", {}, cpfInvalido, true},
             {"EXT", "", "AB-77", "C1", 10.5, {}, false},
             {"ANA", "12345678909", "", "C1", {}, valorFalta, true},
             {"ANA", "12345678909", "", "", 99.0, numero, true},
             {"ANA", "12345678909", "", "C1", 1234567890123.45, {}, false},
             {"ANA", "12345678909", "", "C1", 12345678901234.5, {}, false},
             {"ANA", "12345678909", "", "C1", 1234567890123456.0, grande, true},
             {"ANA", "12345678909", "", "C1", QStringLiteral("1234567890123,45"), {}, false},
             // The cell takes 16 characters: the 17th digit is lost and the 16 left are too many.
             {"ANA", "12345678909", "", "C1", QStringLiteral("12345678901234567"), grande, true},
         }) {
        SCOPED_TRACE(std::string(c.nome) + "/" + c.cpf + "/" + c.contrato + "/" +
                     c.valorGlobal.toString().toStdString());
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_CONTRATANTE WHERE ID_MDFE = 9"));
        const qsizetype antes = mensagens().size();
        if (!c.mensagem.isEmpty())
            dialogs.answer(ui::Button::Ok);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
            ed.pgcTransporte->setCurrentWidget(ed.tabContratante);
            clica(ed, "SpeedButton2");
            db::Query& q = *ed.Q_Contratante;
            const auto poe = [&](const char* campo, const char* texto) {
                if (*texto)
                    q.fieldByName(QLatin1String(campo)).setValue(QLatin1String(texto));
            };
            poe("NOME_CONTRATANTE", c.nome);
            poe("CPF_CONTRATANTE", c.cpf);
            poe("ID_ESTRANGEIRO", c.estrangeiro);
            poe("NUMERO_CONTRATO", c.contrato);
            if (c.valorGlobal.typeId() == QMetaType::QString) {
                ui::DBGrid* grade = ed.pnlPercurso->cxGridContratante;
                const int coluna = grade->dataModel()->columnNamed(QStringLiteral("VALOR_GLOBAL_CONTRATO"));
                EXPECT_EQ(grade->model()->headerData(coluna, Qt::Horizontal, Qt::ToolTipRole).toString(),
                          QStringLiteral("Utilizar somente no pagamento a prazo"));
                const QModelIndex celula = grade->model()->index(q.recNo(), coluna);
                grade->setCurrentIndex(celula);
                grade->edit(celula);
                auto* editor = grade->viewport()->findChild<QLineEdit*>();
                ASSERT_TRUE(editor);
                QTest::keyClicks(editor, c.valorGlobal.toString());
                QTest::keyClick(editor, Qt::Key_Return);
                // The cell is committed after the key; its editor goes with it.
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            } else if (!c.valorGlobal.isNull())
                q.fieldByName(QStringLiteral("VALOR_GLOBAL_CONTRATO")).setValue(c.valorGlobal);
            // Moving to another sub-page posts the row.
            ed.pgcTransporte->setCurrentWidget(ed.tabSeguro);
            EXPECT_EQ(q.inEditOrInsert(), !c.mensagem.isEmpty());
            if (c.mostraContratante) {
                EXPECT_EQ(ed.pgcTransporte->currentWidget(), ed.tabContratante);
            }
            saiDescartando(ed);
        });
        EXPECT_EQ(mensagens().mid(antes), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
        EXPECT_EQ(grava(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_CONTRATANTE WHERE ID_MDFE = 9")),
                  c.mensagem.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
        if (c.mensagem.isEmpty() && !c.valorGlobal.isNull()) {
            EXPECT_NEAR(valor(QStringLiteral("SELECT VALOR_GLOBAL_CONTRATO FROM MERVA_FIS.MDFE_CONTRATANTE "
                                             "WHERE ID_MDFE = 9"))
                            .toDouble(),
                        c.valorGlobal.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(),
                        0.001);
        }
    }
}

TEST_F(PercursoTest, InsurerAndResponsibleDocumentsAreRefusedWithoutTheirCheckDigits)
{
    exec(QStringLiteral(
        "DELETE FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO IN (SELECT ID_MDFE_SEGURO "
        "FROM MERVA_FIS.MDFE_SEGURO WHERE ID_MDFE = 9)"));
    exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_SEGURO WHERE ID_MDFE = 9"));
    const auto recusa = [](const char* rotulo, const char* tipo) {
        return QStringLiteral("erro: Atenção! O campo \"%1\" não é um %2 válido: confira os dígitos verificadores. "
                              "Por favor, verifique!")
            .arg(QString::fromUtf8(rotulo), QString::fromUtf8(tipo));
    };
    struct Caso
    {
        const char* responsavel; // CPF or CNPJ, formatted or not
        const char* seguradora;
        QString mensagem; // empty: stored
    };
    const Caso casos[] = {
        {"47.382.915/0001-72", "29876543000159", {}},
        {"602.418.735-17", "29876543000159", {}},
        {"47382915000173", "29876543000159", recusa("CNPJ Responsável", "CPF ou CNPJ")},
        {"60241873518", "29876543000159", recusa("CNPJ Responsável", "CPF ou CNPJ")},
        {"4738291500017", "29876543000159", recusa("CNPJ Responsável", "CPF ou CNPJ")},
        {"47382915000172", "29876543000158", recusa("CNPJ Seguradora", "CNPJ")},
        {"47382915000172", "60241873517", recusa("CNPJ Seguradora", "CNPJ")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.responsavel) + "/" + c.seguradora);
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_SEGURO WHERE ID_MDFE = 9"));
        const qsizetype antes = mensagens().size();
        altera(9, [&](TF_MDFeDetalhe& ed) {
            ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
            ed.pgcTransporte->setCurrentWidget(ed.tabSeguro);
            modals.answer([&](QDialog& form) {
                ed.Q_mdfe_seguro->fieldByName(QStringLiteral("RESPONSAVEL_SEGURO")).setValue(5);
                escreve(form, "edtSeguradora", QStringLiteral("seguradora y"));
                escreve(form, "edtNumeroApolice", QStringLiteral("ap-1"));
                escreve(form, "DBEditcnpjresp", QLatin1String(c.responsavel));
                escreve(form, "edtCnpjSeguradora", QLatin1String(c.seguradora));
                if (!c.mensagem.isEmpty())
                    dialogs.answer(ui::Button::Ok);
                clica(form, "B_Grava");
                return int(c.mensagem.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
            });
            clica(ed, "SpeedButton4");
            if (ed.Q_mdfe_seguro->inEditOrInsert())
                ed.Q_mdfe_seguro->cancel();
            saiDescartando(ed);
        });
        EXPECT_EQ(mensagens().mid(antes), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
        EXPECT_EQ(grava(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_SEGURO WHERE ID_MDFE = 9")),
                  c.mensagem.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PercursoTest, InsurancePolicyShowsItsResponsibleAndIsDeletedOnConfirmation)
{
    exec(QStringLiteral(
        "DELETE FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO IN (SELECT ID_MDFE_SEGURO "
        "FROM MERVA_FIS.MDFE_SEGURO WHERE ID_MDFE = 9)"));
    exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_SEGURO WHERE ID_MDFE = 9"));
    struct Caso
    {
        int responsavel;
        QString descricao;
    };
    for (const Caso& c :
         {Caso{4, QStringLiteral("Emitente do MDF-e")}, Caso{2, QStringLiteral("Tomador de Serviço")}}) {
        SCOPED_TRACE(c.responsavel);
        altera(9, [&](TF_MDFeDetalhe& ed) {
            ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
            ed.pgcTransporte->setCurrentWidget(ed.tabSeguro);
            modals.answer([&](QDialog& form) {
                ed.Q_mdfe_seguro->fieldByName(QStringLiteral("RESPONSAVEL_SEGURO")).setValue(c.responsavel);
                escreve(form, "edtSeguradora", QStringLiteral("seguradora y"));
                escreve(form, "edtNumeroApolice", QStringLiteral("ap-%1").arg(c.responsavel));
                clica(form, "B_Grava");
                return int(QDialog::Accepted);
            });
            clica(ed, "SpeedButton4");
            EXPECT_EQ(ed.Q_mdfe_seguro->fieldByName(QStringLiteral("DESCRICAO_RESPONSAVEL")).asString(),
                      c.descricao);
            EXPECT_EQ(grava(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_SEGURO WHERE ID_MDFE = 9")),
                      QStringLiteral("1"));
            dialogs.answer(ui::Button::Yes);
            clica(ed, "SpeedButton3");
            EXPECT_EQ(grava(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_SEGURO WHERE ID_MDFE = 9")),
                      QStringLiteral("0"));
            saiDescartando(ed);
        });
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// Types into a cell of the grid's current row and leaves the cell open, as a click elsewhere does.
static void digitaSemSair(ui::DBGrid& grade, const char* campo, const QString& texto)
{
    const int coluna = grade.dataModel()->columnNamed(QLatin1String(campo));
    const QModelIndex celula = grade.model()->index(grade.currentIndex().isValid() ? grade.currentIndex().row() : 0, coluna);
    grade.setCurrentIndex(celula);
    grade.edit(celula);
    auto* editor = grade.viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor) << campo;
    QTest::keyClicks(editor, texto);
}

TEST_F(PercursoTest, APartyStillInItsRowIsSavedWithTheManifestCheckedOrAskedAboutOnLeaving)
{
    const QString gravados = QStringLiteral(
        "SELECT COUNT(*) FROM MERVA_FIS.MDFE_CONTRATANTE WHERE ID_MDFE = 8 AND NOME_CONTRATANTE = 'ANA LIMA'");
    const QString pergunta = QStringLiteral("confirmação: Dados alterados. Deseja gravar o registro?");
    const QString cpfInvalido =
        QStringLiteral("erro: Atenção! O campo \"CPF\" do Contratante não é um CPF válido: confira os dígitos "
                       "verificadores. Por favor, verifique!");
    struct Caso
    {
        const char* cpf;
        bool comEsc;                 // leaves with Esc, else "Grava"
        QList<ui::Button> respostas; // to the questions, in order
        bool abertoAposGrava;        // a refused party keeps the editor open; Esc then leaves it
        int gravado;
    };
    for (const Caso& c : std::vector<Caso>{
             {"12345678909", false, {}, false, 1},
             {"12345678909", true, {ui::Button::Yes}, false, 1},
             {"12345678909", true, {ui::Button::No}, false, 0},
             {"12345678900", false, {ui::Button::Ok, ui::Button::No}, true, 0},
         }) {
        SCOPED_TRACE(std::string(c.cpf) + (c.comEsc ? " Esc" : " Grava"));
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_CONTRATANTE WHERE ID_MDFE = 8"));
        const qsizetype antes = mensagens().size();
        for (const ui::Button resposta : c.respostas)
            dialogs.answer(resposta);
        bool aberto = false;
        altera(8, [&](TF_MDFeDetalhe& ed) {
            ed.pgcPrincipal->setCurrentWidget(ed.tabTransporte);
            ed.pgcTransporte->setCurrentWidget(ed.tabContratante);
            clica(ed, "SpeedButton2");
            ui::DBGrid& grade = *ed.pnlPercurso->cxGridContratante;
            digitaNaCelula(grade, "CPF_CONTRATANTE", QLatin1String(c.cpf));
            const auto esc = [&] {
                grade.setFocus();
                QTest::keyClick(&grade, Qt::Key_Escape);
            };
            if (c.comEsc) {
                digitaNaCelula(grade, "NOME_CONTRATANTE", QStringLiteral("ANA LIMA"));
                esc();
            } else {
                // The last cell is still open when the button is clicked.
                digitaSemSair(grade, "NOME_CONTRATANTE", QStringLiteral("ANA LIMA"));
                clica(ed, "B_Grava");
                aberto = ed.isVisible();
                if (aberto)
                    esc();
            }
            EXPECT_FALSE(ed.isVisible());
        });
        // The cell editors closed on the way go before the next case looks for one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(aberto, c.abertoAposGrava);
        QStringList esperadas;
        if (c.abertoAposGrava)
            esperadas << cpfInvalido;
        if (c.comEsc || c.abertoAposGrava)
            esperadas << pergunta;
        EXPECT_EQ(mensagens().mid(antes), esperadas);
        EXPECT_EQ(grava(gravados), QString::number(c.gravado));
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}
