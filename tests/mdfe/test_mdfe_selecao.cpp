#include "edoc_core/U_ControleTipoDocumento.h"
#include "forms/U_NumEdit.h"
#include "mdfe_fixture.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"
#include "support/gerenciador_nulo.h"

#include <QApplication>
#include <QToolButton>

namespace {

const QString kSemTipoCarga =
    QStringLiteral("erro: Atenção! É Necessário Informar o Tipo Carga. Por favor Verifique! ");

// A document manager that notes what the list handed it: key list 16 and the company whose
// parameters the factory read, at the moment gerenciarMDFe runs.
class GerenciadorGravado : public GerenciadorNulo
{
public:
    void gerenciarMDFe() override
    {
        db::Query chave;
        chave.setSqlText(
            QStringLiteral("SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 16 ORDER BY NUMERO"));
        chave.open();
        QList<int> ids;
        for (chave.first(); !chave.eof(); chave.next())
            ids << chave.fields(0).asInteger();
        chamadas << ids;
        cnpjs << parametrosEmpresa().CNPJ;
        if (!falha.isEmpty())
            throw platform::Error(falha);
    }

    QList<QList<int>> chamadas;
    QStringList cnpjs;
    QString falha;
};

class SelecaoTest : public MDFeTest
{
protected:
    SelecaoTest()
    {
        registrarCriadorGerenciador(ModoGerenciador::Kit, [this] {
            GerenciadorCriado criado;
            criado.gerenciador = &gerenciador;
            return criado;
        });
    }
    ~SelecaoTest() override
    {
        registrarCriadorGerenciador(ModoGerenciador::Kit, {});
        limparParametrosEmpresa();
    }

    GerenciadorGravado gerenciador;

    QList<int> marcados()
    {
        QList<int> ids;
        for (int id : idsListados())
            if (texto(id, "SELECAO") == QLatin1String("1"))
                ids << id;
        return ids;
    }

    QList<int> chave16()
    {
        QList<int> ids;
        const auto linhas = database.connection().select(
            QStringLiteral("SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 16 ORDER BY NUMERO"), {});
        for (const auto& linha : linhas.rows)
            ids << linha.front().toInt();
        return ids;
    }
};

} // namespace

TEST_F(SelecaoTest, SelectAllTicksEveryRowUntilASaveCheckStopsTheWalk)
{
    TF_MDFe& tela = abreLista();
    tela.b_SelecionarTodos->click();
    EXPECT_EQ(marcados(), QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(tela.MainTable->state(), db::DataSetState::Browse);
    EXPECT_FALSE(tela.MainTable->controlsDisabled());

    tela.b_DesmarcarTodos->click();
    EXPECT_EQ(marcados(), QList<int>());

    // Manifest 8 is still typed and has lost its cargo type: the walk stops there.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET TIPO_CARGA = NULL WHERE ID_MDFE = 8"));
    dialogs.answer(ui::Button::Ok);
    tela.b_SelecionarTodos->click();
    EXPECT_EQ(mensagens(), QStringList{kSemTipoCarga});
    EXPECT_EQ(marcados(), QList<int>({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(tela.MainTable->state(), db::DataSetState::Browse);
    EXPECT_FALSE(tela.MainTable->controlsDisabled());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SelecaoTest, InvertFlipsEveryTickWithoutReopening)
{
    TF_MDFe& tela = abreLista();
    ASSERT_TRUE(marca(2, true));
    ASSERT_TRUE(marca(5, true));
    tela.b_InverterSelecao->click();
    EXPECT_EQ(marcados(), QList<int>({1, 3, 4, 6, 7, 8, 9, 10}));
    tela.b_InverterSelecao->click();
    EXPECT_EQ(marcados(), QList<int>({2, 5}));

    // A refresh forgets every tick.
    tela.B_Localiza->click();
    EXPECT_EQ(marcados(), QList<int>());
}

TEST_F(SelecaoTest, TickingARowPostsItThroughTheSaveChecksOfOpenManifestsOnly)
{
    // Released manifest 7 and open manifest 9 both without cargo type.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET TIPO_CARGA = NULL WHERE ID_MDFE IN (7, 9)"));
    abreLista();
    EXPECT_TRUE(marca(7, true));
    EXPECT_TRUE(dialogs.records().empty());

    dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(marca(9, true));
    EXPECT_EQ(mensagens(), QStringList{kSemTipoCarga});
    EXPECT_EQ(marcados(), QList<int>({7}));
    EXPECT_EQ(lista().MainTable->state(), db::DataSetState::Browse);
}

TEST_F(SelecaoTest, HandOverNeedsAnEmitter)
{
    TF_MDFe& tela = abreLista();
    ASSERT_TRUE(marca(2, true));
    exec(QStringLiteral("INSERT INTO MERVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, 999)"));
    tela.edtEmitente->setText(QString());
    dialogs.answer(ui::Button::Ok);
    tela.B_eDoc->click();
    EXPECT_EQ(mensagens(),
              QStringList{QStringLiteral("aviso: É obrigatório escolher o emitente antes de gerenciar "
                                         "a transmissão do MDFe!")});
    EXPECT_EQ(QApplication::focusWidget(), tela.edtEmitente);
    EXPECT_EQ(chave16(), QList<int>({999}));
}

TEST_F(SelecaoTest, HandOverWithoutTicksStopsWithAnEmptyKeyList)
{
    exec(QStringLiteral("INSERT INTO MERVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, 999)"));
    TF_MDFe& tela = abreLista();
    dialogs.answer(ui::Button::Ok);
    tela.B_eDoc->click();
    EXPECT_EQ(mensagens(),
              QStringList{QStringLiteral("informação: Por favor selecione um MDFe para continuar!")});
    EXPECT_EQ(chave16(), QList<int>());

    // An empty list too.
    tela.edtMDFe->SetValue(999);
    tela.B_Localiza->click();
    ASSERT_TRUE(idsListados().isEmpty());
    dialogs.answer(ui::Button::Ok);
    tela.B_eDoc->click();
    EXPECT_EQ(mensagens().size(), 2);
    EXPECT_TRUE(modals.records().empty());
}

TEST_F(SelecaoTest, HandOverWritesTheTickedManifestsUnderKey16ForTheManagerOfTheCompany)
{
    TF_MDFe& tela = abreLista();
    ASSERT_TRUE(marca(7, true));
    ASSERT_TRUE(marca(5, true));
    ASSERT_TRUE(marca(3, true));
    ASSERT_TRUE(marca(3, false));
    tela.B_eDoc->click();
    EXPECT_EQ(gerenciador.chamadas, QList<QList<int>>{QList<int>({5, 7})});
    EXPECT_EQ(gerenciador.cnpjs, QStringList{QStringLiteral("47.382.915/0001-72")});
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    // The list was read again when the manager closed: no tick is left.
    EXPECT_EQ(marcados(), QList<int>());

    // A row still in edit is posted first (its checks run) and counts.
    ASSERT_TRUE(marca(6, true));
    vaiPara(7);
    lista().MainTable->edit();
    lista().MainTable->fieldByName(QStringLiteral("SELECAO")).setAsInteger(1);
    tela.B_eDoc->click();
    EXPECT_EQ(lista().MainTable->state(), db::DataSetState::Browse);
    EXPECT_EQ(gerenciador.chamadas.last(), QList<int>({6, 7}));
}

TEST_F(SelecaoTest, TickedManifestsNotReleasedAreNamedWithWhatToDo)
{
    TF_MDFe& tela = abreLista();
    // Only 108, still open for typing: said so, and no manager opens.
    ASSERT_TRUE(marca(8, true));
    dialogs.answer(ui::Button::Ok);
    tela.B_eDoc->click();
    const QString como = QStringLiteral(" primeiro: \"Altera\" e \"Liberar Emissão\" no manifesto.");
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: O MDFe 108 não está liberado para emissão e fica "
                                                      "de fora.\rLibere-o") + como});
    EXPECT_TRUE(gerenciador.chamadas.isEmpty());

    // With a released one beside them, the others are named and the released one goes on.
    ASSERT_TRUE(marca(7, true));
    ASSERT_TRUE(marca(8, true));
    ASSERT_TRUE(marca(9, true));
    dialogs.answer(ui::Button::Ok);
    tela.B_eDoc->click();
    EXPECT_EQ(mensagens().last(), QStringLiteral("informação: Os MDFe 108, 109 não estão liberados para emissão "
                                                 "e ficam de fora.\rLibere-os") + como);
    EXPECT_EQ(gerenciador.chamadas, QList<QList<int>>{QList<int>({7, 8, 9})});
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SelecaoTest, AFailingManagerReachesTheErrorDialogAfterTheListIsReadAgain)
{
    TF_MDFe& tela = abreLista();
    gerenciador.falha = QStringLiteral("Falha do gerenciador");
    ASSERT_TRUE(marca(7, true));
    tela.B_eDoc->click();
    EXPECT_EQ(erros, QStringList{QStringLiteral("Falha do gerenciador")});
    EXPECT_EQ(marcados(), QList<int>());

    // Without a manager for the company's mode the factory's message does the same.
    registrarCriadorGerenciador(ModoGerenciador::Kit, {});
    ASSERT_TRUE(marca(7, true));
    tela.B_eDoc->click();
    ASSERT_EQ(erros.size(), 2);
    EXPECT_TRUE(erros.last().contains(QStringLiteral("não está disponível"))) << erros.last().toStdString();
    EXPECT_EQ(marcados(), QList<int>());
}

TEST_F(SelecaoTest, HandOverTakesTheIdFromItsFieldWhateverTheKeyColumnShows)
{
    // The key of a manifest with details cannot change: its details go first.
    for (const char* detalhe : {"DOCUMENTO", "MOTORISTA", "VALE_PEDAGIO", "CIOT", "LACRE", "UF_PERCURSO",
                                "CONTRATANTE", "SEGURO", "PAGAMENTO_FRETE"})
        exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_%1 WHERE ID_MDFE = 5").arg(QLatin1String(detalhe)));
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET ID_MDFE = 5000 WHERE ID_MDFE = 5"));
    TF_MDFe& tela = abreLista();
    // Shown as "5.000", which reads back as 5.
    tela.MainTable->fieldByName(QStringLiteral("ID_MDFE")).setDisplayFormat(QStringLiteral(",0"));
    ASSERT_EQ(texto(5000, "ID_MDFE"), QStringLiteral("5.000"));
    ASSERT_TRUE(marca(5000, true));
    tela.B_eDoc->click();
    EXPECT_EQ(chave16(), QList<int>({5000}));
}

TEST_F(SelecaoTest, ATickIsNeverWrittenBackNorTakenForAChange)
{
    TF_MDFe& tela = abreLista();
    tela.b_SelecionarTodos->click();
    ASSERT_TRUE(marca(2, false));
    // Nothing left for the editor's save, nor for its question on closing.
    EXPECT_FALSE(tela.MainTable->updatesPending());

    // Another session changes a ticked manifest; deleting one row writes nothing else.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET INFORMACAO_COMPLEMENTAR = 'outra sessão' "
                        "WHERE ID_MDFE IN (2, 3)"));
    vaiPara(9);
    dialogs.answer(ui::Button::Yes);
    tela.B_Exclui->click();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE "
                                   "WHERE INFORMACAO_COMPLEMENTAR = 'outra sessão'"))
                  .toInt(),
              2);

    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}
