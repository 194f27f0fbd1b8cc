/*
 * Drives the EPEC contingency list against the test database, with a recording double in the
 * manager's place. The fixture seeds four notes, of which only 901 and 902 fit the list by both
 * company and issue form. A test loads the list with b_localizaClick, changes ticks through
 * Q_Nota, then hands the ticked notes over with B_GravaClick, or with b_ResolverClick to
 * regenerate their data first. Loading comes first because the later steps work on the rows of
 * Q_Nota. Outcomes are read from the double's resolvidas, from the list's labels and grid, and
 * from the session's package state.
 */
#include "edoc_core/nfe/contingencia_epec.h"
#include "edoc_server/U_eDocContingenciaEPEC.h"
#include "frame/U_MERVA.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/session_context.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_grid.h"
#include "servidor_fixture.h"

#include <QLabel>
#include <QTextEdit>
#include <QTimeZone>

namespace {

// The manager's side of the list: what it was handed, and its log.
struct GerenciadorGravado : IGerenciadorEPEC
{
    // Company 2 is what keeps note 903, of company 1, out of the list.
    double codigoEmpresaEPEC() const override { return 2; }
    // Turns the rows into text during the call, so later changes to the list cannot alter what was
    // recorded. Notes 901 and 902 give "901:P,902:R". An empty set still appends an entry, an
    // empty one, so the size of resolvidas counts calls.
    void resolverNFeFacade(db::Query& notas) override
    {
        QStringList lote;
        for (notas.first(); !notas.eof(); notas.next())
            lote << notas.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asString() + QLatin1Char(':') +
                        notas.fieldByName(QStringLiteral("SITUACAO")).asString();
        resolvidas << lote.join(QLatin1Char(','));
    }
    // The list must copy this text to its own progress box and add its closing line after it; the
    // test checks both ends.
    QString textoLogGerenciador() const override { return QStringLiteral("Resolvendo...\nNF-e 5001 autorizada"); }
    QStringList resolvidas;
};

// Each test starts from the same four notes and creates its own list, so ticks and labels do not
// carry over.
class EpecTest : public ServidorTest
{
protected:
    EpecTest()
    {
        // The demo's own EPEC notes of company 2 are left out: the cases below are the whole list.
        exec(QStringLiteral("DELETE FROM MERVA_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4"));
        // The arguments after the id are number, company, status, issue form and sequence. 901 and
        // 902 differ in status only, P and R, to show that a rejected note is listed too.
        nota(901, 5001, 2, "P", 4, 99001);
        nota(902, 5002, 2, "R", 4, 99002);
        nota(903, 5003, 1, "P", 4, 99003); // another company's
        nota(904, 5004, 2, "P", 1, 99004); // not in EPEC
        // Leaves a key behind in list 2, which would bring 904 in if opening the list did not
        // clear it.
        InsereClausulaIn(2, 904);
    }

    // Writes the note and then its NF-e row, which the clock test later updates with the exit
    // time. The sequence is what ties items to the note.
    void nota(int id, int numero, int empresa, const char* situacao, int forma, int sequencial)
    {
        exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, SEQUENCIAL_NOTA, TIPO_DOCUMENTO, SITUACAO, "
                            "SERIE, NUMERO_DOCUMENTO, DATA_EMISSAO, CODIGO_EMPRESA, FORMA_EMISSAO, ID_ENTIDADE_DEST, "
                            "VALOR_TOTAL) VALUES (:id, :seq, 1, :s, 1, :n, SYSDATE, :e, :f, 1, 100)"),
             {{"id", id}, {"seq", sequencial}, {"s", QString::fromLatin1(situacao)}, {"n", numero}, {"e", empresa},
              {"f", forma}});
        exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL_NFE (ID_NOTA_FISCAL, ORIGEM) VALUES (:id, 'F')"),
             {{"id", id}});
    }

    // Gives id=tick in the list's order, such as "901=1". It leaves the cursor past the last row,
    // so a caller that needs a given note must locate it afterwards.
    QStringList listadas(TF_eDocContingenciaEPEC& lista)
    {
        QStringList ids;
        for (lista.Q_Nota->first(); !lista.Q_Nota->eof(); lista.Q_Nota->next())
            ids << lista.Q_Nota->fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asString() + QLatin1Char('=') +
                       lista.Q_Nota->fieldByName(QStringLiteral("SEL")).asString();
        return ids;
    }
    // Reads the package variables of the connection's session, where regeneration leaves its
    // flags. A variable that was not set comes back as an invalid QVariant.
    QVariant estadoSessao(const char* chave)
    {
        return database.connection().session().packageState.value(QLatin1String(chave));
    }
    // Unticks as a user would, by editing the row in the dataset. The ASSERT returns from this
    // helper alone, so a note that is not found leaves the ticks unchanged while the test goes on.
    void desmarca(TF_eDocContingenciaEPEC& lista, int id)
    {
        ASSERT_TRUE(lista.Q_Nota->locate(QStringLiteral("ID_NOTA_FISCAL"), id));
        lista.Q_Nota->edit();
        lista.Q_Nota->fieldByName(QStringLiteral("SEL")).setAsInteger(0);
        lista.Q_Nota->post();
    }

    // Hides the fixture's gerenciador() within these tests, so the name means the recording double
    // here.
    GerenciadorGravado gerenciador;
};

// Follows one list through loading, ticking, two handovers and a reload; each step relies on the
// state left by the one before.
TEST_F(EpecTest, TheListHoldsTheCompanysEpecNotesAndHandsOverTheTickedOnly)
{
    TF_eDocContingenciaEPEC lista(gerenciador);
    lista.b_localizaClick();
    // Opening cleared key list 2: note 904 is not listed; the other company's note neither.
    EXPECT_EQ(listadas(lista), (QStringList{"901=1", "902=1"}));
    // Each row names its status, the refused one too.
    QStringList situacoes;
    for (lista.Q_Nota->first(); !lista.Q_Nota->eof(); lista.Q_Nota->next())
        situacoes << lista.Q_Nota->fieldByName(QStringLiteral("SITUACAO_NOTA")).asString();
    EXPECT_EQ(situacoes, (QStringList{"Processamento", "Rejeitada"}));
    EXPECT_EQ(lista.lblTransmQTD->text(), QStringLiteral("0 / 2"));
    EXPECT_EQ(lista.lblErrosQTD->text(), QStringLiteral("2"));
    // The same argument takes the ticks from 1 to 0 and then back to 1: the call flips them
    // instead of setting a value.
    lista.marcarNotasEPEC(2);
    EXPECT_EQ(listadas(lista), (QStringList{"901=0", "902=0"}));
    lista.marcarNotasEPEC(2);
    EXPECT_EQ(listadas(lista), (QStringList{"901=1", "902=1"}));

    // The rejected note goes to the resolve with its status, which the resolve refuses by its checks.
    lista.B_GravaClick();
    ASSERT_EQ(gerenciador.resolvidas.size(), 1);
    EXPECT_EQ(gerenciador.resolvidas.first(), QStringLiteral("901:P,902:R"));

    desmarca(lista, 902);
    lista.B_GravaClick();
    // The second handover adds a second entry, so last() is the one that must lack 902.
    EXPECT_EQ(gerenciador.resolvidas.last(), QStringLiteral("901:P"));
    EXPECT_TRUE(lista.RichProgresso->toPlainText().startsWith(QStringLiteral("Resolvendo...")));
    EXPECT_TRUE(lista.RichProgresso->toPlainText().endsWith(QStringLiteral("Processo Concluído")));
    // One note ticked in this run, out of two listed.
    EXPECT_EQ(lista.lblTransmQTD->text(), QStringLiteral("1 / 2"));
    EXPECT_TRUE(lista.B_Grava->isEnabled());
    // No regeneration without "&Resolver".
    EXPECT_FALSE(estadoSessao("MERVA_NFE.PKG_NOTA_FISCAL.GERAR_NFE").isValid());

    // Authorised meanwhile, a handled note stays listed (key list 2) and is counted.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 901"));
    lista.b_localizaClick();
    // The reload sets the ticks afresh: 902, unticked above, is back at 1, while the authorised
    // 901 comes unticked and so is not handed over again by default.
    EXPECT_EQ(listadas(lista), (QStringList{"901=0", "902=1"}));
    EXPECT_EQ(lista.lblAutorizadosQTD->text(), QStringLiteral("1"));
}

// The grid shows times shifted to the state's zone, yet the value underneath must stay the
// database's reading.
TEST_F(EpecTest, IssueAndExitShowOnTheClockOfTheCompanysState)
{
    // Company 2 in Acre; the note issued and left at known readings of the database's clock.
    const QDateTime emissao(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QDateTime saida(QDate(2024, 3, 5), QTime(23, 30));
    exec(QStringLiteral("UPDATE MERVA_FIS.EMPRESA SET UF = 'AC' WHERE CODIGO_EMPRESA = 2"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET DATA_EMISSAO = :D WHERE ID_NOTA_FISCAL = 901"), {{"D", emissao}});
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL_NFE SET DATA_HORA_SAIDA = :D WHERE ID_NOTA_FISCAL = 901"),
         {{"D", saida}});
    TF_eDocContingenciaEPEC lista(gerenciador);
    lista.b_localizaClick();
    auto* grade = lista.findChild<ui::DBGrid*>(QStringLiteral("cxGridNFe"));
    ASSERT_NE(grade, nullptr);
    const ui::DataSetModel& modelo = *grade->dataModel();
    ASSERT_TRUE(lista.Q_Nota->locate(QStringLiteral("ID_NOTA_FISCAL"), 901));
    // recNo() is used directly as the model's row, so the locate above must come first and nothing
    // may move the cursor in between.
    const int linha = lista.Q_Nota->recNo();
    // Takes the reading as wall-clock time in the machine's zone and converts it to five hours
    // behind UTC. On a machine at UTC-3, 14:07:09 becomes 12:07:09. Computing it this way keeps
    // the test independent of the zone it runs in.
    const auto noAcre = [](const QDateTime& lida) {
        return QDateTime(lida.date(), lida.time(), QTimeZone::systemTimeZone())
            .toTimeZone(QTimeZone(-5 * 3600))
            .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    };
    for (const auto& [coluna, lida] : {std::pair{"cxGridNFeTBDATA_EMISSAO", emissao},
                                       std::pair{"cxGridNFeTBDATA_SAIDA_ENTRADA", saida}}) {
        SCOPED_TRACE(coluna);
        const QModelIndex celula = modelo.index(linha, modelo.columnNamed(QLatin1String(coluna)));
        EXPECT_EQ(modelo.data(celula, Qt::DisplayRole).toString(), noAcre(lida));
        // The edit role returns the unshifted reading: the conversion is for display only.
        EXPECT_EQ(modelo.data(celula, Qt::EditRole).toDateTime(), lida);
    }
}

TEST_F(EpecTest, ResolverRegeneratesTheTickedNotesAndLeavesReplicationOff)
{
    // Sequence 99001 is note 901's, so regeneration has an item to go through as well as the note.
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO) "
                         "VALUES (77001, 99001, 1)"));
    TF_eDocContingenciaEPEC lista(gerenciador);
    lista.b_localizaClick();
    desmarca(lista, 902);
    lista.b_ResolverClick();
    // Both generation flags stay raised in the session after the run, while replication must end
    // at 0.
    EXPECT_EQ(estadoSessao("MERVA_NFE.PKG_NOTA_FISCAL.GERAR_NFE").toInt(), 1);
    EXPECT_EQ(estadoSessao("MERVA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE").toInt(), 1);
    EXPECT_EQ(estadoSessao("MERVA.PKG_RPL.REPLICACAO").toInt(), 0);
    EXPECT_EQ(gerenciador.resolvidas.size(), 1);

    // A note whose data cannot be generated stops the run before anything is resolved.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = NULL WHERE ID_NOTA_FISCAL = 901"));
    // The error must reach the caller. The count of resolved batches, still 1 below, shows that
    // the manager was not called for this run.
    EXPECT_THROW(lista.b_ResolverClick(), std::exception);
    EXPECT_EQ(estadoSessao("MERVA.PKG_RPL.REPLICACAO").toInt(), 0);
    EXPECT_EQ(gerenciador.resolvidas.size(), 1);
    // The failed run must also give the buttons back, or the user could not try again without
    // reopening the list.
    EXPECT_TRUE(lista.B_Grava->isEnabled());
    EXPECT_TRUE(lista.b_Resolver->isEnabled());
}

} // namespace
