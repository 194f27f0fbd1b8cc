#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"
#include "support/test_database.h"
#include "test_helpers.h"

#include <QColor>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return platform::messageOf(e);
    }
    return {};
}

// --- MERVA_FIS.PKG_MDFE.GERAR_NUMERO_MDFE -------------------------------------------------------

// The statement of the manifest editor.
QVariant drawNumber(db::Connection& connection, const QVariant& entity, const QVariant& series,
                    const QVariant& species = QStringLiteral("MDF"))
{
    db::Params params;
    params.add(QStringLiteral("p_entidade")).setValue(entity);
    params.add(QStringLiteral("p_serie")).setValue(series);
    params.add(QStringLiteral("p_especie")).setValue(species);
    return selectValue(connection,
                       QStringLiteral("select merva_fis.pkg_mdfe.gerar_numero_mdfe(:p_entidade, :p_serie, "
                                      ":p_especie) as numeracao from DUAL"),
                       params);
}

void addManifest(TestDatabase& database, int id, int emitter, const QString& series, const QVariant& number,
                 const QString& closing = QStringLiteral("A"))
{
    db::Params params;
    params.add(QStringLiteral("id")).setValue(id);
    params.add(QStringLiteral("emitente")).setValue(emitter);
    params.add(QStringLiteral("serie")).setValue(series);
    params.add(QStringLiteral("numero")).setValue(number);
    params.add(QStringLiteral("fechamento")).setValue(closing);
    database.exec(
        QStringLiteral("INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, EMITENTE_ID_ENTIDADE, SERIE, "
                       "NUMERO_MDFE, SITUACAO_MDFE, SITUACAO_FECHAMENTO) "
                       "VALUES (:id, 1, :emitente, :serie, :numero, 'D', :fechamento)"),
        params);
}

TEST(GerarNumeroMdfe, CountsApartPerEmitterSeriesAndSpecies)
{
    TestDatabase database;
    db::Connection& c = database.connection();
    EXPECT_EQ(drawNumber(c, 10, QStringLiteral("001")).toLongLong(), 1);
    EXPECT_EQ(drawNumber(c, 10, QStringLiteral("001")).toLongLong(), 2);
    EXPECT_EQ(drawNumber(c, 11, QStringLiteral("001")).toLongLong(), 1);
    EXPECT_EQ(drawNumber(c, 10, QStringLiteral("002")).toLongLong(), 1);
    EXPECT_EQ(drawNumber(c, 10, QStringLiteral("001"), QStringLiteral("CTE")).toLongLong(), 1);
    // The same series written without its leading zeros, and the emitter bound as a float.
    EXPECT_EQ(drawNumber(c, 10.0, QStringLiteral("1")).toLongLong(), 3);
}

TEST(GerarNumeroMdfe, NeverGivesANumberAManifestAlreadyHolds)
{
    TestDatabase database;
    addManifest(database, 1, 10, QStringLiteral("001"), 41);
    addManifest(database, 2, 10, QStringLiteral("002"), 90);
    addManifest(database, 3, 11, QStringLiteral("001"), 70);
    db::Connection& c = database.connection();
    EXPECT_EQ(drawNumber(c, 10, QStringLiteral("001")).toLongLong(), 42);
    EXPECT_EQ(drawNumber(c, 10, QStringLiteral("001")).toLongLong(), 43);
    // Another species does not share the manifests' numbers.
    EXPECT_EQ(drawNumber(c, 10, QStringLiteral("001"), QStringLiteral("CTE")).toLongLong(), 1);
}

TEST(GerarNumeroMdfe, TwoSessionsNeverDrawTheSameNumber)
{
    erp::registerRoutines();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("erp.db"));
    erp::createDatabaseFile(path);
    QSet<qint64> numbers;
    qint64 previous = 0;
    {
        erp::SqlConnection sqlA(erp::SqlConnection::uniqueName(QStringLiteral("a")), path);
        erp::SqlConnection sqlB(erp::SqlConnection::uniqueName(QStringLiteral("b")), path);
        db::Connection a(sqlA.database());
        db::Connection b(sqlB.database());
        for (int i = 0; i < 6; ++i) {
            const qint64 number = drawNumber(i % 2 ? b : a, 10, QStringLiteral("001")).toLongLong();
            EXPECT_GT(number, previous);
            previous = number;
            numbers.insert(number);
        }
    }
    EXPECT_EQ(numbers.size(), 6);
}

struct RefusalCase
{
    const char* name;
    QVariant entity;
    QVariant series;
    QVariant species;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class GerarNumeroMdfeRefuses : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(GerarNumeroMdfeRefuses, WithAPackageError)
{
    TestDatabase database;
    const RefusalCase& c = GetParam();
    const QString error = errorOf([&] { drawNumber(database.connection(), c.entity, c.series, c.species); });
    EXPECT_TRUE(error.contains(QStringLiteral("ORA-20001: "))) << error.toStdString();
    EXPECT_EQ(
        selectValue(database.connection(), QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_NUMERACAO"))
            .toInt(),
        0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GerarNumeroMdfeRefuses,
    ::testing::Values(RefusalCase{"NoEmitter", QVariant(), QStringLiteral("001"), QStringLiteral("MDF")},
                      RefusalCase{"EmitterZero", 0, QStringLiteral("001"), QStringLiteral("MDF")},
                      RefusalCase{"NoSeries", 10, QVariant(), QStringLiteral("MDF")},
                      RefusalCase{"BlankSeries", 10, QStringLiteral("  "), QStringLiteral("MDF")},
                      RefusalCase{"NoSpecies", 10, QStringLiteral("001"), QVariant()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GerarNumeroMdfe, RefusesPastTheLastNineDigitNumber)
{
    TestDatabase database;
    addManifest(database, 1, 10, QStringLiteral("001"), 999999999);
    const QString error = errorOf([&] { drawNumber(database.connection(), 10, QStringLiteral("001")); });
    EXPECT_TRUE(error.contains(QStringLiteral("ORA-20001: "))) << error.toStdString();
}

// --- MERVA_FIS.PKG_MDFE.FECHAR_REABRIR_MDFE -----------------------------------------------------

void closeOrReopen(db::Connection& connection, const QVariant& id)
{
    db::Params params;
    params.add(QStringLiteral("p_id_mdfe"), db::FieldType::Integer).setValue(id);
    connection.execute(QStringLiteral("BEGIN merva_fis.pkg_mdfe.fechar_reabrir_mdfe(:p_id_mdfe); END;"),
                       params);
}

QString closingState(db::Connection& connection, int id)
{
    return selectValue(connection,
                       QStringLiteral("SELECT SITUACAO_FECHAMENTO FROM MERVA_FIS.MDFE WHERE ID_MDFE = :id"),
                       oneParam(QStringLiteral("id"), id))
        .toString();
}

TEST(FecharReabrirMdfe, TogglesTheClosingStateOfThatManifestOnly)
{
    TestDatabase database;
    addManifest(database, 1, 10, QStringLiteral("001"), 1);
    addManifest(database, 2, 10, QStringLiteral("001"), 2);
    db::Connection& c = database.connection();

    closeOrReopen(c, 1);
    EXPECT_EQ(closingState(c, 1), QStringLiteral("F"));
    EXPECT_EQ(closingState(c, 2), QStringLiteral("A"));
    closeOrReopen(c, 1);
    EXPECT_EQ(closingState(c, 1), QStringLiteral("A"));
}

TEST(FecharReabrirMdfe, ReleasesAManifestWithoutClosingState)
{
    TestDatabase database;
    addManifest(database, 5, 10, QStringLiteral("001"), 1, QString());
    closeOrReopen(database.connection(), 5);
    EXPECT_EQ(closingState(database.connection(), 5), QStringLiteral("F"));
}

TEST(FecharReabrirMdfe, RaisesForAnUnknownManifest)
{
    TestDatabase database;
    addManifest(database, 1, 10, QStringLiteral("001"), 1);
    const QString error = errorOf([&] { closeOrReopen(database.connection(), 99); });
    EXPECT_TRUE(error.contains(QStringLiteral("ORA-20001: "))) << error.toStdString();
    EXPECT_EQ(closingState(database.connection(), 1), QStringLiteral("A"));
}

// --- MERVA_FIS.PKG_CTE.DESCRICAO_SITUACAO_TELAS -------------------------------------------------

// As the manifest list calls it: a stored-procedure component with SITUACAO in and out and
// COR_LABEL out.
std::pair<QString, QString> statusCaption(const QString& letter)
{
    db::StoredProc proc;
    proc.setStoredProcName(QStringLiteral("MERVA_FIS.PKG_CTE.DESCRICAO_SITUACAO_TELAS"));
    db::Param& situacao = proc.params().add(QStringLiteral("SITUACAO"), db::FieldType::String);
    situacao.setDirection(db::ParamDirection::InputOutput);
    situacao.setValue(letter);
    proc.params()
        .add(QStringLiteral("COR_LABEL"), db::FieldType::String)
        .setDirection(db::ParamDirection::Output);
    proc.execProc();
    return {proc.paramByName(QStringLiteral("SITUACAO")).asString(),
            proc.paramByName(QStringLiteral("COR_LABEL")).asString()};
}

TEST(DescricaoSituacaoTelas, GivesEachStatusBoxItsCaptionAndOwnColour)
{
    TestDatabase database;
    const std::pair<const char*, const char*> expected[] = {
        {"D", "Abertos"}, {"A", "Emitidos"}, {"R", "Denegados"}, {"C", "Cancelados"}};
    QSet<QString> colours;
    for (const auto& [letter, caption] : expected) {
        const auto [text, colour] = statusCaption(QString::fromLatin1(letter));
        EXPECT_EQ(text, QString::fromUtf8(caption)) << letter;
        EXPECT_TRUE(QColor::isValidColorName(colour)) << letter << " " << colour.toStdString();
        colours.insert(colour);
    }
    EXPECT_EQ(colours.size(), 4);

    const auto [text, colour] = statusCaption(QStringLiteral("X"));
    EXPECT_EQ(text, QStringLiteral("X"));
    EXPECT_TRUE(QColor::isValidColorName(colour));
}

// --- Rights: MERVA.PKG_MERVA.GET_NO_* and MERVA.PERMISSAO_EMPRESA ---------------------------------

struct Rights
{
    qint64 insert, update, remove;
    bool operator==(const Rights&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rights& r)
{
    return os << r.insert << r.update << r.remove;
}

// The base forms' statement.
Rights readRights(db::Connection& connection)
{
    const auto result = connection.select(
        QStringLiteral(
            "SELECT NVL(merva.pkg_merva.get_NO_INSERT,0) NO_INSERT, NVL(merva.pkg_merva.get_NO_UPDATE,0) "
            "NO_UPDATE, NVL(merva.pkg_merva.get_NO_DELETE,0) NO_DELETE from DUAL"),
        {});
    const auto& row = result.rows.at(0);
    return {row.at(0).toLongLong(), row.at(1).toLongLong(), row.at(2).toLongLong()};
}

void setScreen(db::Connection& connection, const QVariant& screen)
{
    connection.execute(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_TELA(:tela); END;"),
                       oneParam(QStringLiteral("tela"), screen));
}

TEST(ScreenRights, ComeFromTheScreenRowElseTheUsersRowElseAllowed)
{
    TestDatabase database;
    db::Connection& c = database.connection();
    EXPECT_EQ(readRights(c), (Rights{0, 0, 0}));

    database.exec(
        QStringLiteral("INSERT INTO MERVA.PERMISSAO_TELA (USUARIO, TELA, NO_INSERT, NO_UPDATE, NO_DELETE) "
                       "VALUES ('OUTRO', NULL, 1, 1, 1)"));
    EXPECT_EQ(readRights(c), (Rights{0, 0, 0}));

    database.exec(
        QStringLiteral("INSERT INTO MERVA.PERMISSAO_TELA (USUARIO, TELA, NO_INSERT, NO_UPDATE, NO_DELETE) "
                       "VALUES ('merva', NULL, 0, 1, NULL)"));
    database.exec(
        QStringLiteral("INSERT INTO MERVA.PERMISSAO_TELA (USUARIO, TELA, NO_INSERT, NO_UPDATE, NO_DELETE) "
                       "VALUES ('MERVA', 'F_MDFE', 1, 0, 1)"));
    EXPECT_EQ(readRights(c), (Rights{0, 1, 0}));

    setScreen(c, QStringLiteral("f_mdfe"));
    EXPECT_EQ(readRights(c), (Rights{1, 0, 1}));
    setScreen(c, QStringLiteral("F_OUTRA"));
    EXPECT_EQ(readRights(c), (Rights{0, 1, 0}));
    setScreen(c, QVariant());
    EXPECT_EQ(readRights(c), (Rights{0, 1, 0}));
}

TEST(PermissaoEmpresa, ListsOnlyTheCompaniesGrantedToTheSessionsUser)
{
    TestDatabase database;
    for (int company : {1, 2, 3})
        database.exec(
            QStringLiteral("INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (%1, 'E%1')")
                .arg(company));
    database.exec(
        QStringLiteral("INSERT INTO MERVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('MERVA', 3)"));
    database.exec(
        QStringLiteral("INSERT INTO MERVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('MERVA', 1)"));
    database.exec(
        QStringLiteral("INSERT INTO MERVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('OUTRO', 2)"));

    const auto result = database.connection().select(
        QStringLiteral(
            "SELECT CODIGO_EMPRESA FROM MERVA_FIS.EMPRESA WHERE merva.permissao_empresa(CODIGO_EMPRESA) = 1 "
            "ORDER BY CODIGO_EMPRESA"),
        {});
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0][0].toInt(), 1);
    EXPECT_EQ(result.rows[1][0].toInt(), 3);
    EXPECT_EQ(
        selectValue(database.connection(), QStringLiteral("SELECT merva.permissao_empresa(NULL) FROM DUAL"))
            .toInt(),
        0);
}

// --- MERVA.SO_NUMERO and MERVA_FRO.DESCRICAO_EQUIPAMENTO ------------------------------------------

TEST(SoNumero, KeepsTheDigitsWithTheirLeadingZeros)
{
    TestDatabase database;
    const std::pair<QVariant, QVariant> cases[] = {
        {QStringLiteral("04.382.915/0001-72"), QStringLiteral("04382915000172")},
        {QStringLiteral("ab0012c"), QStringLiteral("0012")},
        {QStringLiteral("sem dígitos"), QVariant()},
        {QVariant(), QVariant()},
        {1234, QStringLiteral("1234")},
    };
    for (const auto& [text, digits] : cases) {
        const QVariant answer =
            selectValue(database.connection(), QStringLiteral("SELECT MERVA.SO_NUMERO(:t) FROM DUAL"),
                        oneParam(QStringLiteral("t"), text));
        EXPECT_EQ(answer.isNull(), digits.isNull()) << text.toString().toStdString();
        EXPECT_EQ(answer.toString(), digits.toString()) << text.toString().toStdString();
    }
}

TEST(DescricaoEquipamento, GivesTheRegisteredDescriptionOrNull)
{
    TestDatabase database;
    database.exec(
        QStringLiteral("INSERT INTO MERVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, ATIVO_INATIVO) "
                       "VALUES (7, 'SEMIRREBOQUE GRANELEIRO DE TRÊS EIXOS COM LONA', 'A')"));
    db::Connection& c = database.connection();
    EXPECT_EQ(selectValue(c, QStringLiteral(
                                 "SELECT SUBSTR(MERVA_FRO.DESCRICAO_EQUIPAMENTO(CODIGO_EQUIPAMENTO), 1, 30) "
                                 "FROM MERVA_FRO.EQUIPAMENTO WHERE ATIVO_INATIVO = 'A'"))
                  .toString(),
              QStringLiteral("SEMIRREBOQUE GRANELEIRO DE TRÊ"));
    EXPECT_TRUE(
        selectValue(c, QStringLiteral("SELECT MERVA_FRO.DESCRICAO_EQUIPAMENTO(8) FROM DUAL")).isNull());
}

} // namespace
