/*
 * Checks the MERVA helper functions that work on the database, on SQL text and on messages. The
 * helpers take no connection; they look up the database registered as Data_Base, so a TestDatabase
 * only has to exist for them to use it. Tests that must run without one are plain TESTs and assert
 * its absence first. Dialogs are answered from a script and recorded, so a test can check the text
 * shown as well as that nothing was shown. Rows are inserted by each test for itself.
 */
#include "frame/U_MERVA.h"
#include "frame/desktop/U_MERVA_tela.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/guarded.h"
#include "platform/ui/scripted_ui.h"
#include "support/test_queries.h"

#include <QBuffer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets a new instance, so its rows and recorded dialogs start afresh. The database must
// be there before a helper is called, which holds because it is a member.
class MervaTest : public ::testing::Test
{
protected:
    // The line of business is fixed to TRANSP, the value that the BuscaRamoAtividade check expects
    // back.
    void addCompany(int code, const QString& name)
    {
        database.exec(
            QStringLiteral("INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, RAMO_ATIVIDADE) "
                           "VALUES (:c, :n, 'TRANSP')"),
            parametrosSql({{"c", code}, {"n", name}}));
    }
    // A column name cannot be a bound parameter, so it is joined into the text; the tests pass
    // literals only. One value is read, so this suits keys that hold a single row.
    QVariant keyListValue(int chave, const QString& column)
    {
        return scalar(database,
                      QStringLiteral("SELECT ") + column +
                          QStringLiteral(" FROM MERVA.CLAUSULA_IN WHERE CHAVE = :c"),
                      parametrosSql({{"c", chave}}));
    }
    // COUNT gives a row even when nothing matches, so 0 is a real count and not a failed lookup.
    int keyListRows(int chave)
    {
        return scalar(database, QStringLiteral("SELECT COUNT(*) FROM MERVA.CLAUSULA_IN WHERE CHAVE = :c"),
                      parametrosSql({{"c", chave}}))
            .toInt();
    }

    TestDatabase database;
    ui::ScriptedDialogs dialogs;
};

TEST(MervaWithoutDatabase, AllCompaniesNeedNoQuery)
{
    // With a database registered, a query could supply the answer and the test would no longer
    // show that none is needed.
    ASSERT_EQ(db::Database::find(QStringLiteral("Data_Base")), nullptr);
    EXPECT_EQ(BuscaRazaoSocialEmpresa(0), QStringLiteral("<Todas>"));
    // Negative codes are treated like 0: both stand for all companies.
    EXPECT_EQ(BuscaRazaoSocialEmpresa(-3), QStringLiteral("<Todas>"));
}

TEST(MervaWithoutDatabase, ASequenceFailureOtherThanAMissingSequenceKeepsItsCause)
{
    // GeraSequencial puts its own text in place of the error only when the sequence does not
    // exist. Here the lookup of the database fails earlier, and that message has to come through
    // unchanged.
    ASSERT_EQ(db::Database::find(QStringLiteral("Data_Base")), nullptr);
    try {
        GeraSequencial(QStringLiteral("MERVA_FIS.SQ_TESTE"));
        FAIL() << "no error without the database";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Banco de dados \"Data_Base\" não encontrado"));
    }
}

TEST_F(MervaTest, CompanyNameIsUpperCasedAndEmptyWithoutRow)
{
    // The accented letter checks that upper-casing covers more than ASCII: á becomes Á.
    addCompany(3, QStringLiteral("Transportes Ágil Ltda"));
    EXPECT_EQ(BuscaRazaoSocialEmpresa(3), QStringLiteral("TRANSPORTES ÁGIL LTDA"));
    EXPECT_EQ(BuscaRamoAtividade(3), QStringLiteral("TRANSP"));
    EXPECT_EQ(BuscaRazaoSocialEmpresa(4), QString());
    EXPECT_EQ(BuscaRamoAtividade(4), QString());
}

TEST_F(MervaTest, BuscaValorCampoWithAndWithoutCondition)
{
    // Two rows are needed so that a lookup ignoring the key or the condition could return the
    // wrong name.
    addCompany(3, QStringLiteral("Alfa"));
    addCompany(5, QStringLiteral("Beta"));
    const QString tabela = QStringLiteral("MERVA_FIS.EMPRESA E");

    EXPECT_EQ(
        BuscaValorCampo(tabela, QStringLiteral("E.RAZAO_SOCIAL"), QStringLiteral("E.CODIGO_EMPRESA"), {}, 5),
        QVariant(QStringLiteral("Beta")));
    // The extra condition is combined with the key: row 3 (Alfa) meets both, while row 5 (Beta)
    // has the right key but fails LIKE 'A%', so the next check gets null.
    EXPECT_EQ(BuscaValorCampo(tabela, QStringLiteral("E.RAZAO_SOCIAL"), QStringLiteral("E.CODIGO_EMPRESA"),
                              QStringLiteral("E.RAZAO_SOCIAL LIKE 'A%'"), 3),
              QVariant(QStringLiteral("Alfa")));
    EXPECT_TRUE(BuscaValorCampo(tabela, QStringLiteral("E.RAZAO_SOCIAL"), QStringLiteral("E.CODIGO_EMPRESA"),
                                QStringLiteral("E.RAZAO_SOCIAL LIKE 'A%'"), 5)
                    .isNull());
    EXPECT_TRUE(
        BuscaValorCampo(tabela, QStringLiteral("E.RAZAO_SOCIAL"), QStringLiteral("E.CODIGO_EMPRESA"), {}, 9)
            .isNull());
}

TEST_F(MervaTest, SimpleLookups)
{
    database.exec(QStringLiteral("INSERT INTO MERVA.CONFIG_MERVA (CODIGO_PAIS_EMPRESA) VALUES (1058)"));
    database.exec(QStringLiteral("INSERT INTO MERVA.PARAMETERS (NAME) VALUES ('transportadora')"));
    // A second row makes the choice visible: BuscaNomeInstalacao returns one name, upper-cased,
    // and it is the transportadora row, not this one.
    database.exec(QStringLiteral("INSERT INTO MERVA.PARAMETERS (NAME) VALUES ('zeta')"));
    database.exec(
        QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, ATIVA) VALUES (1, 'A', 1)"));
    database.exec(
        QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, ATIVA) VALUES (2, 'B', 0)"));

    EXPECT_EQ(BuscaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt(), 1058);
    // The configuration row exists but this column was left unset, so the result is a null value
    // and not an error.
    EXPECT_TRUE(BuscaConfiguracao(QStringLiteral("MASCARA_CPF")).isNull());
    EXPECT_EQ(BuscaNomeInstalacao(), QStringLiteral("TRANSPORTADORA"));
    EXPECT_EQ(BuscaUsuarioBanco(), QStringLiteral("MERVA"));
    EXPECT_EQ(BuscaEmpresaAtual().toInt(), 1);
    EXPECT_EQ(VerificaEntidadeAtiva(1), 1);
    EXPECT_EQ(VerificaEntidadeAtiva(2), 0);
    // An entity without a row gives 0, the same answer as an inactive one.
    EXPECT_EQ(VerificaEntidadeAtiva(3), 0);
}

TEST_F(MervaTest, IntegrationResourceNeedsAnApiWithUrlAndTheResource)
{
    database.exec(QStringLiteral("INSERT INTO MERVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) "
                                 "VALUES (1, 'Monitoramento Trafegus', 'http://x')"));
    // This API has a resource but no URL, so that the missing URL alone decides the third check
    // below.
    database.exec(QStringLiteral("INSERT INTO MERVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) "
                                 "VALUES (2, 'Seguradora', NULL)"));
    database.exec(QStringLiteral("INSERT INTO MERVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_API, NOME_RECURSO) "
                                 "VALUES (1, 'EnviarViagem')"));
    database.exec(QStringLiteral("INSERT INTO MERVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_API, NOME_RECURSO) "
                                 "VALUES (2, 'Averbar')"));

    // The API name may be just a part of the stored one, in any case. The resource name also
    // ignores case but must match as a whole, which is why Enviar is refused in the next check.
    EXPECT_TRUE(VerificaRecursoIntegracao(QStringLiteral("trafegus"), QStringLiteral("ENVIARVIAGEM")));
    EXPECT_FALSE(VerificaRecursoIntegracao(QStringLiteral("trafegus"), QStringLiteral("Enviar")));
    EXPECT_FALSE(VerificaRecursoIntegracao(QStringLiteral("Seguradora"), QStringLiteral("Averbar")));
    EXPECT_FALSE(VerificaRecursoIntegracao(QStringLiteral("Outra"), QStringLiteral("EnviarViagem")));
}

TEST_F(MervaTest, KeyListTakesEachValueKindInItsColumn)
{
    // The type of the value picks the column: int and double go to NUMERO, a date to DATA and a
    // string to CARACTER. Calls with the same key add rows, so key 16 ends up as a list of two.
    InsereClausulaIn(16, 42);
    InsereClausulaIn(16, 1.5);
    InsereClausulaIn(17, QDate(2024, 3, 15));
    InsereClausulaIn(18, QStringLiteral("ABC"));

    // Sorted by value and not by insertion, so 1.5 comes in row 0 and 42 in row 1 although 42 was
    // written first.
    const auto numbers = database.connection().select(
        QStringLiteral(
            "SELECT NUMERO, DATA, CARACTER FROM MERVA.CLAUSULA_IN WHERE CHAVE = 16 ORDER BY NUMERO"),
        {});
    ASSERT_EQ(numbers.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(numbers.rows[0][0].toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(numbers.rows[1][0].toDouble(), 42);
    EXPECT_TRUE(numbers.rows[0][1].isNull() && numbers.rows[0][2].isNull());
    // The column gives back a date with a time, so a plain date is expected as midnight of that
    // day.
    EXPECT_EQ(keyListValue(17, QStringLiteral("DATA")).toDateTime(),
              QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
    EXPECT_EQ(keyListValue(18, QStringLiteral("CARACTER")).toString(), QStringLiteral("ABC"));

    // Clearing is limited to the given key: the row of key 17 must survive.
    LimpaClausulaIn(16);
    EXPECT_EQ(keyListRows(16), 0);
    EXPECT_EQ(keyListRows(17), 1);
}

TEST_F(MervaTest, KeyListRefusesOtherValueKindsBeforeWriting)
{
    // The exact type counts, not whether the value could be converted: a qint64 or unsigned 5 is
    // refused although an int 42 is accepted above. The invalid QVariant covers a missing value.
    const QVariant refused[] = {QVariant(), QVariant(true), QVariant(qint64(5)), QVariant(5u),
                                QVariant(QByteArray("x"))};
    for (const QVariant& value : refused) {
        try {
            InsereClausulaIn(20, value);
            // ADD_FAILURE does not leave the function, so the remaining kinds are still tried
            // after one is wrongly accepted.
            ADD_FAILURE() << "accepted " << value.typeName();
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tipo de dado inválido!"));
        }
    }
    // The type check has to come before the insert; otherwise a refused value could leave a row
    // behind under this key.
    EXPECT_EQ(keyListRows(20), 0);
}

TEST_F(MervaTest, SequenceNameIsTrimmedAndAMissingOneNamedInTheMessage)
{
    database.exec(QStringLiteral("CREATE SEQUENCE MERVA_FIS.SQ_TESTE START WITH 10 INCREMENT BY 1"));

    // The padded and the plain name must reach the same sequence: the first call takes the start
    // value 10, the second gets 11.
    EXPECT_EQ(GeraSequencial(QStringLiteral("  MERVA_FIS.SQ_TESTE ")), 10);
    EXPECT_EQ(GeraSequencial(QStringLiteral("MERVA_FIS.SQ_TESTE")), 11);
    try {
        GeraSequencial(QStringLiteral(" MERVA_FIS.SQ_NENHUMA "));
        FAIL() << "no error for a missing sequence";
    } catch (const platform::Error& e) {
        // The message carries the trimmed name, without the blanks that were passed in.
        EXPECT_EQ(e.message(), QStringLiteral("Sequence MERVA_FIS.SQ_NENHUMA não existe!"));
    }
}

TEST(SqlBlocks, SwitchingOffAndOnRestoresTheTextExactly)
{
    // CRITERIO-01 appears twice, and its first block holds a colon inside a string literal. Both
    // are here on purpose: each occurrence has to be switched, and the literal has to survive the
    // round trip.
    const QString original =
        QStringLiteral("SELECT * FROM MERVA_FIN.TITULO_RECEBER WHERE 1 = 1\n"
                       "/*CRITERIO-00(I)*/ AND TITULO_RECEBER.sequencial_titulo_receber in ( SELECT NUMERO "
                       "FROM MERVA.CLAUSULA_IN "
                       "WHERE CHAVE = 10) /*CRITERIO-00(F)*/\n"
                       "/*CRITERIO-01(I)*/ AND VENCIMENTO >= :INICIO AND HORA = '10:30' /*CRITERIO-01(F)*/\n"
                       "/*CRITERIO-01(I)*/ AND VENCIMENTO <= :FIM /*CRITERIO-01(F)*/");
    db::Query query;
    query.setSqlText(original);

    // Switching off drops the comment end after the opening marker and the comment start before
    // the closing one, so marker, condition and marker become one SQL comment. Colons inside are
    // doubled, even in the literal: :INICIO becomes ::INICIO and '10:30' becomes '10::30'.
    Ativa_Desativa_BlocoSQL(query, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    EXPECT_EQ(query.sqlText(),
              QStringLiteral(
                  "SELECT * FROM MERVA_FIN.TITULO_RECEBER WHERE 1 = 1\n"
                  "/*CRITERIO-00(R) AND TITULO_RECEBER.sequencial_titulo_receber in ( SELECT NUMERO FROM "
                  "MERVA.CLAUSULA_IN WHERE CHAVE = 10) CRITERIO-00(R)*/\n"
                  "/*CRITERIO-01(R) AND VENCIMENTO >= ::INICIO AND HORA = '10::30' CRITERIO-01(R)*/\n"
                  "/*CRITERIO-01(R) AND VENCIMENTO <= ::FIM CRITERIO-01(R)*/"));
    // The doubled colons keep the query from finding parameters in the disabled text, so nothing
    // is left to bind.
    EXPECT_TRUE(query.params().names().isEmpty());

    // Only the named block comes back, in both of its places, and its parameters reappear in the
    // order of the text.
    Ativa_Desativa_BlocoSQL(query, {QStringLiteral("CRITERIO-01")}, true);
    EXPECT_EQ(query.params().names(), QStringList({QStringLiteral("INICIO"), QStringLiteral("FIM")}));
    Ativa_Desativa_BlocoSQL(query, {QStringLiteral("CRITERIO-00")}, true);
    // The blocks were switched off together and on one by one; the text still has to match
    // character for character, with the colons single again.
    EXPECT_EQ(query.sqlText(), original);

    // A name that marks no block leaves the text as it is and raises no error.
    Ativa_Desativa_BlocoSQL(query, {QStringLiteral("AUSENTE")}, false);
    EXPECT_EQ(query.sqlText(), original);
}

TEST_F(MervaTest, CnpjPlaceholderIsNeverValid)
{
    EXPECT_FALSE(ValidaCNPJ(QStringLiteral("99.999.999/9999-99")));
    // The check digits fit: the first twelve digits give a weighted sum of 102, remainder 3 by 11,
    // hence 8; with that 8 the sum is 120, remainder 10, hence 1. Ending in 82 therefore fails on
    // the last digit.
    EXPECT_TRUE(ValidaCNPJ(QStringLiteral("11.222.333/0001-81")));
    EXPECT_TRUE(ValidaCNPJ(QStringLiteral("11222333000181")));
    EXPECT_FALSE(ValidaCNPJ(QStringLiteral("11.222.333/0001-82")));
}

TEST_F(MervaTest, MessageTranslationFallsBackToTheMessageOnABlankAnswer)
{
    // Both the ORA-20001 prefix and the call stack line after the message are dropped, leaving
    // what the user should read.
    EXPECT_EQ(
        TraduzMensagem(QStringLiteral("ORA-20001: Cliente bloqueado\nORA-06512: at \"MERVA.PKG\", line 3")),
        QStringLiteral("Cliente bloqueado"));
    EXPECT_EQ(TraduzMensagem(QStringLiteral("ORA-00001: unique constraint violated")),
              QStringLiteral("ORA-00001: unique constraint violated"));
    // Only blanks would be left once the prefix is removed, so the message is returned whole
    // instead of an empty text.
    EXPECT_EQ(TraduzMensagem(QStringLiteral("ORA-20001:    ")), QStringLiteral("ORA-20001:    "));
}

TEST(MervaPermission, CtePermissionWarnsAndAbortsSilently)
{
    const QString warning = QStringLiteral("O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro "
                                           "de Funcionário aba \"Permissões\" sub-aba "
                                           "\"CTe\". Por Favor Verifique!");
    // The rows carry the username MERVA because that is the database user the helpers see. A user
    // without a row is refused, but a row with the permission left null is allowed.
    const struct
    {
        const char* name;
        const char* insert; // null: the user has no row
        bool allowed;
    } cases[] = {
        {"no row", nullptr, false},
        {"forbidden",
         "INSERT INTO MERVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CTE_PERMITIR_FATURAR) "
         "VALUES (1, 'Ana', 'MERVA', 0)",
         false},
        {"null counts as allowed",
         "INSERT INTO MERVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME) VALUES (1, 'Ana', 'MERVA')",
         true},
        {"allowed",
         "INSERT INTO MERVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CTE_PERMITIR_FATURAR) "
         "VALUES (1, 'Ana', 'MERVA', 1)",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew in each round, so that the row of one case cannot grant or refuse
        // permission in the next.
        TestDatabase db;
        ui::ScriptedDialogs scripted;
        if (c.insert)
            db.exec(QString::fromUtf8(c.insert));
        if (!c.allowed)
            scripted.answer(ui::Button::Ok);

        bool continued = false;
        // The refusal leaves VerificaPermissaoCTe by an exception that runGuarded absorbs without
        // a dialog. The flag is therefore set only if the call returned normally.
        ui::runGuarded([&] {
            VerificaPermissaoCTe();
            continued = true;
        });

        EXPECT_EQ(continued, c.allowed);
        if (!c.allowed) {
            // Fatal, because the lines below index the first record.
            ASSERT_EQ(scripted.records().size(), 1u); // the warning, and no error dialog after it
            EXPECT_EQ(scripted.records()[0].kind, ui::DialogKind::Warning);
            EXPECT_EQ(scripted.records()[0].text, warning);
        }
    }
}

TEST_F(MervaTest, SlipApprovalWarnsOnlyWhenAsked)
{
    // Only the pair of account 3 and collection kind 12 is approved; the calls below vary one of
    // the two at a time.
    database.exec(QStringLiteral(
        "INSERT INTO MERVA_FIN.HOMOLOGACAO_BOLETO (ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE) "
        "VALUES (12, 3)"));

    // Without the desktop's box (a program without screens) the warning goes to the log only.
    EXPECT_FALSE(VerificaHomologacaoBoleto(QStringLiteral("0001-5"), true, 3, 7));
    EXPECT_TRUE(dialogs.records().empty());

    // Installs the window box for the rest of the test and takes it out again in the destructor.
    // The box is shared by the whole process, so a failing ASSERT, which returns early, must not
    // leave it installed for later tests.
    struct CaixaDaJanela
    {
        CaixaDaJanela() { InstalaCaixaAdvertenciaJanela(); }
        ~CaixaDaJanela() { DefineCaixaAdvertencia({}); }
    } caixa;
    EXPECT_TRUE(VerificaHomologacaoBoleto(QStringLiteral("0001-5"), true, 3, 12));
    // Account 4 is not approved, yet no box appears because the second argument switches the
    // warning off. The answer is still false.
    EXPECT_FALSE(VerificaHomologacaoBoleto(QStringLiteral("0001-5"), false, 4, 12));
    EXPECT_TRUE(dialogs.records().empty());

    dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(VerificaHomologacaoBoleto(QStringLiteral("0001-5"), true, 3, 7));
    // The earlier calls added no record, so the single one here belongs to the last call.
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].kind, ui::DialogKind::Warning);
    EXPECT_EQ(dialogs.records()[0].caption, QStringLiteral(".:: Advertência ::."));
    // The collection kind is padded with zeros to five digits: 7 is shown as 00007.
    EXPECT_EQ(
        dialogs.records()[0].text,
        QStringLiteral("ATENÇÃO: Não está homologada a impressão de boleto para a conta 0001-5, espécie de "
                       "cobrança 00007  e não será possível a emissão do boleto, por favor, contacte o "
                       "administrador do sistema!"));
}

TEST_F(MervaTest, RecordChangedOnlyForRealChanges)
{
    addCompany(3, QStringLiteral("Alfa"));
    db::Query query;
    // No query at all counts as unchanged, so callers may pass null.
    EXPECT_FALSE(VerificaRegistroAlterado(nullptr));
    query.setSqlText(QStringLiteral("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO FROM MERVA_FIS.EMPRESA"));
    query.setCachedUpdates(true);
    EXPECT_FALSE(VerificaRegistroAlterado(&query)) << "closed";

    query.open();
    EXPECT_FALSE(VerificaRegistroAlterado(&query)) << "browse";

    query.edit();
    // Assigning the stored value puts the query in edit mode but changes nothing; the answer
    // depends on the values, not on the mode.
    query.fieldByName(QStringLiteral("RAZAO_SOCIAL")).setAsString(QStringLiteral("Alfa"));
    EXPECT_FALSE(VerificaRegistroAlterado(&query)) << "same value again";
    query.fieldByName(QStringLiteral("RAZAO_SOCIAL")).setAsString(QStringLiteral("Beta"));
    EXPECT_TRUE(VerificaRegistroAlterado(&query)) << "changed text";
    // Drops the edit so that the next step starts from the stored row and not from Beta.
    query.cancel();

    query.edit();
    // The logo was null in the stored row, so the bytes are a real change.
    query.fieldByName(QStringLiteral("LOGOTIPO")).setAsBytes(QByteArray("img"));
    EXPECT_TRUE(VerificaRegistroAlterado(&query)) << "blob assigned";
    query.cancel();

    query.append();
    // A new row with nothing filled in can be abandoned without loss, so it does not count as
    // changed.
    EXPECT_FALSE(VerificaRegistroAlterado(&query)) << "new empty row";
    query.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(9);
    EXPECT_TRUE(VerificaRegistroAlterado(&query)) << "new row with a value";
    query.cancel();

    // The rows already fetched would hide the deletion, so the query is closed and opened again.
    // It is then active but has no record to compare.
    database.exec(QStringLiteral("DELETE FROM MERVA_FIS.EMPRESA"));
    query.close();
    query.open();
    EXPECT_FALSE(VerificaRegistroAlterado(&query)) << "no current record";
}

TEST_F(MervaTest, CompanyLogoIsReadForTheSessionsCompanyAndNoneOtherwise)
{
    // Code 1 is the session's company by default, and the logo is looked up by that company.
    addCompany(1, QStringLiteral("Alfa"));
    EXPECT_TRUE(BuscaLogotipoEmpresa().isNull()) << "no logo";

    // Width and height differ, so the size check further down would notice swapped dimensions.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    database.exec(QStringLiteral("UPDATE MERVA_FIS.EMPRESA SET LOGOTIPO = :l WHERE CODIGO_EMPRESA = 1"),
                  parametrosSql({{"l", png}}));
    EXPECT_EQ(BuscaLogotipoEmpresa().size(), QSize(4, 3));

    database.exec(QStringLiteral("UPDATE MERVA_FIS.EMPRESA SET LOGOTIPO = :l WHERE CODIGO_EMPRESA = 1"),
                  parametrosSql({{"l", QByteArray("not a picture")}}));
    // Bytes that are no image give a null image, the same result as no logo, and not an error.
    EXPECT_TRUE(BuscaLogotipoEmpresa().isNull());
}

TEST_F(MervaTest, FechaConsultasClosesEveryQueryOfTheForm)
{
    QWidget form;
    auto* panel = new QWidget(&form);
    auto* first = new db::Query(&form);
    // Its parent is the panel and not the form, so FechaConsultas has to search below the direct
    // children to find it. The form is destroyed last and deletes the panel and both queries.
    auto* nested = new db::Query(panel);
    for (db::Query* query : {first, nested}) {
        query->setSqlText(QStringLiteral("SELECT * FROM DUAL"));
        query->open();
    }

    FechaConsultas(form);

    EXPECT_FALSE(first->active());
    EXPECT_FALSE(nested->active());
}

} // namespace
