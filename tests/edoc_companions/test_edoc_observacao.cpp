#include "edoc_companions/U_eDocObservacao.h"

#include "edoc_core/U_ControleTipoDocumento.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/scripted_ui.h"
#include "support/gerenciador_nulo.h"
#include "support/test_database.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A manager whose selections are the ids the test sets.
class GerenciadorFalso : public GerenciadorNulo
{
public:
    db::Query* selecionarNFe() override { return selecao(QStringLiteral("ID_NOTA_FISCAL"), notas); }
    db::Query* selecionarCTe() override { return selecao(QStringLiteral("ID_CTE"), ctes); }
    db::Query* selecionarMDFe() override { return selecao(QStringLiteral("ID_MDFE"), mdfes); }

    QList<int> notas, ctes, mdfes;
    QStringList pedidos;

private:
    db::Query* selecao(const QString& coluna, const QList<int>& ids)
    {
        pedidos.append(coluna);
        QStringList linhas;
        for (const int id : ids)
            linhas.append(QStringLiteral("SELECT %1 %2 FROM DUAL").arg(id).arg(coluna));
        m_query = std::make_unique<db::Query>();
        m_query->setSqlText(linhas.isEmpty() ? QStringLiteral("SELECT 0 %1 FROM DUAL WHERE 1 = 0").arg(coluna)
                                             : linhas.join(QStringLiteral(" UNION ALL ")));
        m_query->open();
        return m_query.get();
    }
    std::unique_ptr<db::Query> m_query;
};

class ObservacaoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int id : {601, 602, 603}) {
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
                                        "OBSERVACOES_CORPO) VALUES (%1, %2, 'antes')")
                             .arg(id - 600)
                             .arg(id));
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_FISCAL, "
                                        "OBSERVACOES_ADICIONAIS) VALUES (%1, %2, 'antes')")
                             .arg(id - 600)
                             .arg(id));
        }
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE (ID_CTE, OBSERVACOES_GERAIS) VALUES (301, 'antes')"));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO_MDFE, "
                                    "INFORMACAO_COMPLEMENTAR) VALUES (7, 1, 'D', 'antes')"));
        // The caller's observation row, edited in its cache only.
        m_observacoes.setSqlText(QStringLiteral("SELECT 'texto anterior' OBSERVACOES, 'ns' TIPO FROM DUAL"));
        m_observacoes.setCachedUpdates(true);
        m_observacoes.open();
        m_fonte.setDataSet(&m_observacoes);
    }

    // Shows the dialog as the manager does and runs `passo` while it is on screen.
    void mostrar(const QString& situacao, const QString& tipo, const std::function<void(TF_eDocObservacao&)>& passo)
    {
        TF_eDocObservacao dialogo;
        dialogo.prc_set_situacaoDocumento(situacao);
        dialogo.prc_set_tipoObservacao(tipo);
        dialogo.prc_set_database(&m_banco.database());
        dialogo.prc_set_dsObservacoes(&m_fonte);
        dialogo.prc_set_telaEdoc(&m_gerenciador);
        m_modals.answer([&](QDialog&) {
            passo(dialogo);
            return int(QDialog::Accepted);
        });
        ui::showModal(dialogo);
        EXPECT_FALSE(dialogo.isVisible());
    }

    static void gravar(TF_eDocObservacao& dialogo, const QString& texto)
    {
        dialogo.DBMemo1->setPlainText(texto);
        dialogo.B_Grava->click();
    }

    QStringList valores(const char* sql)
    {
        db::Query query;
        query.setSqlText(QLatin1String(sql));
        query.open();
        QStringList lista;
        for (query.first(); !query.eof(); query.next())
            lista.append(query.fields(0).asString());
        return lista;
    }

    TestDatabase m_banco;
    db::Query m_observacoes;
    ui::DataSource m_fonte;
    GerenciadorFalso m_gerenciador;
    ui::ScriptedDialogs m_dialogs;
    ui::ScriptedModals m_modals;
};

const char* const kSaidas = "SELECT OBSERVACOES_CORPO FROM MERVA_MAT.NOTA_SAIDA ORDER BY ID_NOTA_FISCAL";

TEST_F(ObservacaoTest, OneTextForThreeNotesIsAskedForAndWrittenToAll)
{
    m_gerenciador.notas = {601, 602, 603};
    m_dialogs.answer(ui::Button::Yes);
    mostrar(QStringLiteral("A"), QStringLiteral("ns"), [&](TF_eDocObservacao& dialogo) {
        EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Observações"));
        EXPECT_FALSE(dialogo.toolButtonVisible(dialogo.B_Novo));
        EXPECT_FALSE(dialogo.DBMemo1->isReadOnly());
        EXPECT_EQ(dialogo.DBMemo1->toPlainText(), QStringLiteral("texto anterior"));
        EXPECT_EQ(dialogo.DBMemo1->textCursor().position(), QStringLiteral("texto anterior").size());
        gravar(dialogo, QStringLiteral("Entregar no portão 2\nfalar com Sr. João"));
    });
    ASSERT_EQ(m_dialogs.records().size(), 1u);
    const ui::ScriptedDialogs::Record& pergunta = m_dialogs.records().front();
    EXPECT_EQ(pergunta.kind, ui::DialogKind::Warning);
    EXPECT_EQ(pergunta.caption, QStringLiteral("Atenção"));
    EXPECT_EQ(pergunta.text, QStringLiteral("Atenção! Existe mais de uma NFe selecionada. Esta observação será "
                                            "aplicada em todas NFe´s selecionadas.\rCofirma a operação?"));
    EXPECT_EQ(pergunta.buttons, ui::Buttons(ui::Button::Yes) | ui::Button::No);
    EXPECT_EQ(valores(kSaidas), QStringList(3, QStringLiteral("Entregar no portão 2\nfalar com Sr. João")));
    EXPECT_FALSE(m_banco.database().inTransaction());
}

TEST_F(ObservacaoTest, NoWritesNothing)
{
    m_gerenciador.notas = {601, 603};
    m_dialogs.answer(ui::Button::No);
    mostrar(QStringLiteral("A"), QStringLiteral("ns"),
            [&](TF_eDocObservacao& dialogo) { gravar(dialogo, QStringLiteral("não vai")); });
    EXPECT_EQ(valores(kSaidas), QStringList(3, QStringLiteral("antes")));
}

TEST_F(ObservacaoTest, ACancelledDocumentShowsItsTextReadOnlyAndSavesItUnchanged)
{
    m_gerenciador.notas = {602};
    mostrar(QStringLiteral("C"), QStringLiteral("ns"), [&](TF_eDocObservacao& dialogo) {
        EXPECT_TRUE(dialogo.DBMemo1->isReadOnly());
        dialogo.B_Grava->click();
    });
    EXPECT_TRUE(m_dialogs.records().empty());
    EXPECT_EQ(valores(kSaidas), (QStringList{QStringLiteral("antes"), QStringLiteral("texto anterior"),
                                             QStringLiteral("antes")}));
}

TEST_F(ObservacaoTest, EachKindWritesItsOwnDocument)
{
    struct Caso
    {
        const char* tipo;
        const char* selecao; // the selection the dialog asks for
        const char* leitura;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"ne", "ID_NOTA_FISCAL", "SELECT OBSERVACOES_ADICIONAIS FROM MERVA_MAT.NOTA_ENTRADA ORDER BY ID_NOTA_FISCAL",
         {QStringLiteral("ne"), QStringLiteral("antes"), QStringLiteral("antes")}},
        {"ct", "ID_CTE", "SELECT OBSERVACOES_GERAIS FROM MERVA_FIS.CTE", {QStringLiteral("ct")}},
        // A manifest's observation is its complementary information; no note is touched.
        {"mdf", "ID_MDFE", "SELECT INFORMACAO_COMPLEMENTAR FROM MERVA_FIS.MDFE", {QStringLiteral("mdf")}},
        {"ns", "ID_NOTA_FISCAL", kSaidas, {QStringLiteral("ns"), QStringLiteral("antes"), QStringLiteral("antes")}},
        {"", "ID_NOTA_FISCAL", kSaidas, {QString(), QStringLiteral("antes"), QStringLiteral("antes")}},
    };
    m_gerenciador.notas = {601};
    m_gerenciador.ctes = {301};
    m_gerenciador.mdfes = {7};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.tipo);
        m_gerenciador.pedidos.clear();
        const QString tipo = QLatin1String(caso.tipo);
        mostrar(QStringLiteral("D"), tipo, [&](TF_eDocObservacao& dialogo) { gravar(dialogo, tipo); });
        EXPECT_EQ(m_gerenciador.pedidos, QStringList{QLatin1String(caso.selecao)});
        EXPECT_EQ(valores(caso.leitura), caso.esperado);
    }
    EXPECT_EQ(valores("SELECT OBSERVACOES_CORPO FROM MERVA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = 601"),
              QStringList{QString()})
        << "written by the last two cases only";
}

TEST_F(ObservacaoTest, AFailedUpdateRollsEveryNoteBackAndTellsWhy)
{
    // The embedded database's own trigger, straight on its connection.
    QSqlQuery gatilho(QSqlDatabase::database(m_banco.connectionName()));
    ASSERT_TRUE(gatilho.exec(QStringLiteral("CREATE TRIGGER TRG_OBSERVACAO_RECUSADA BEFORE UPDATE ON "
                                            "MERVA_MAT__NOTA_SAIDA BEGIN SELECT RAISE(ABORT, 'observação recusada') "
                                            "WHERE NEW.ID_NOTA_FISCAL = 603; END")));
    m_gerenciador.notas = {601, 602, 603};
    m_dialogs.answer(ui::Button::Yes);
    m_dialogs.answer(ui::Button::Ok);
    mostrar(QStringLiteral("A"), QStringLiteral("ns"),
            [&](TF_eDocObservacao& dialogo) { gravar(dialogo, QStringLiteral("nova")); });
    ASSERT_EQ(m_dialogs.records().size(), 2u);
    EXPECT_EQ(m_dialogs.records()[1].kind, ui::DialogKind::Error);
    EXPECT_TRUE(m_dialogs.records()[1].text.startsWith(QStringLiteral("Problemas ao gravar Observações!\r")));
    EXPECT_TRUE(m_dialogs.records()[1].text.contains(QStringLiteral("observação recusada")));
    EXPECT_EQ(valores(kSaidas), QStringList(3, QStringLiteral("antes")));
    EXPECT_FALSE(m_banco.database().inTransaction());
}

TEST_F(ObservacaoTest, AManagerWithoutSelectionWritesNothingAndAsksNothing)
{
    mostrar(QStringLiteral("D"), QStringLiteral("mdf"),
            [&](TF_eDocObservacao& dialogo) { gravar(dialogo, QStringLiteral("nada")); });
    EXPECT_TRUE(m_dialogs.records().empty());
    EXPECT_EQ(valores("SELECT INFORMACAO_COMPLEMENTAR FROM MERVA_FIS.MDFE"), QStringList{QStringLiteral("antes")});
}

} // namespace
