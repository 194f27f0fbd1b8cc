/*
 * Exercises the rules of mdfe::Manifesto on a query that runs the manifest list's SQL, with a
 * small stub answering for the list's selection. The fixture binds the statement's parameters,
 * hooks the manifesto's defaults to afterInsert and its checks to beforePost, and then opens the
 * query, so that insert() and post() on the row reach the rules. The test inserts a row to see the
 * defaults, then edits manifest 9 and posts it twice, first refused and then accepted.
 */
#include "mdfe/mdfe_manifesto.h"
#include "mdfe/mdfe_sql.h"
#include "mdfe_fixture.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/guarded.h"

namespace {

class Selecao : public mdfe::SelecaoLista
{
public:
    QVariant empresaSelecionada() const override { return empresa; }
    double emitenteSelecionado() const override { return 0; }
    QVariant empresa;
};

// The manifest object over the list's statement, with neither the list nor the editor open.
class ManifestoTest : public MDFeTest
{
protected:
    ManifestoTest() : manifesto(linha, selecao)
    {
        linha.setSql(mdfe::sql::listaManifestos());
        linha.setCachedUpdates(true);
        linha.setUpdateObject(mdfe::sql::gravacaoManifestos());
        const QVariant emitente = valor(QStringLiteral("SELECT E.CODIGO_ENTIDADE FROM MERVA_VEN.PARAMETROS P "
                                                       "JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = "
                                                       "P.EMITENTE_ID_ENTIDADE WHERE P.CODIGO_EMPRESA = 1"));
        linha.paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(1);
        linha.paramByName(QStringLiteral("CODIGO_ENTIDADE")).setValue(emitente);
        for (const char* zero :
             {"PERIODO", "CODIGO_MOTORISTA", "NUMERO_MDFE", "CTE_EMBARCADO", "CODIGO_VEICULO"})
            linha.paramByName(QLatin1String(zero)).setValue(0);
        for (const char* um : {"ABERTO", "EMITIDO", "DENEGADO", "CANCELADO", "ENCERRADO"})
            linha.paramByName(QLatin1String(um)).setValue(1);
        for (const char* nulo : {"DATA_INICIAL", "DATA_FINAL"})
            linha.paramByName(QLatin1String(nulo)).clear();
        // Both handlers are in place before open(), so no insert or post on the row can get past
        // the manifesto.
        linha.afterInsert = [this](db::DataSet&) { manifesto.preenchePadroes(); };
        linha.beforePost = [this](db::DataSet&) { manifesto.verificaGravacao(); };
        linha.open();
    }

    db::Field& campo(const char* nome) { return linha.fieldByName(QLatin1String(nome)); }

    // The order matters: members are built as declared and destroyed in reverse, so the selection
    // and the query that the manifesto is built from outlive it.
    Selecao selecao;
    db::Query linha;
    mdfe::Manifesto manifesto;
};

} // namespace

TEST_F(ManifestoTest, ItsRulesNeedOnlyTheRowAndWhatTheListAnswers)
{
    ASSERT_FALSE(F_MDFe);
    // Company 2 differs from the 1 bound to the statement, so a 2 in the new row can only come
    // from the selection.
    selecao.empresa = 2;
    linha.insert();
    EXPECT_EQ(campo("CODIGO_EMPRESA").asInteger(), 2);
    EXPECT_EQ(campo("SITUACAO_MDFE").asString(), QStringLiteral("D"));
    EXPECT_EQ(campo("SITUACAO_FECHAMENTO").asString(), QStringLiteral("A"));
    EXPECT_EQ(manifesto.id(), campo("ID_MDFE").value());
    linha.cancel();

    // A typed manifest without cargo type is refused; the same one released for issue is not checked.
    ASSERT_TRUE(linha.locate(QStringLiteral("ID_MDFE"), 9));
    linha.edit();
    campo("TIPO_CARGA").clear();
    dialogs.answer(ui::Button::Ok);
    ui::runGuarded([this] { linha.post(); });
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral(
                               "erro: Atenção! É Necessário Informar o Tipo Carga. Por favor Verifique! ")});
    EXPECT_EQ(linha.state(), db::DataSetState::Edit);
    campo("SITUACAO_FECHAMENTO").setAsString(QStringLiteral("F"));
    ui::runGuarded([this] { linha.post(); });
    EXPECT_EQ(linha.state(), db::DataSetState::Browse);
    // Still one message: the second post added none, although the cargo type is still empty.
    EXPECT_EQ(mensagens().size(), 1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}
