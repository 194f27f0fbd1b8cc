#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"
#include "support/test_database.h"
#include "test_helpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// --- MERVA_MAT.CNPJ ----------------------------------------------------------------------------

struct CnpjCase
{
    const char* name;
    QVariant cnpj;
    const char* expected;
};

void PrintTo(const CnpjCase& c, std::ostream* os)
{
    *os << c.name;
}

class CnpjFunction : public ::testing::TestWithParam<CnpjCase>
{
};

TEST_P(CnpjFunction, ChecksBothCheckDigits)
{
    TestDatabase database;
    const CnpjCase& c = GetParam();
    const QVariant answer =
        selectValue(database.connection(),
                    QStringLiteral("select /*PRG#4370*/ merva_mat.cnpj(:cnpj) \"valido\" from dual"),
                    oneParam(QStringLiteral("cnpj"), c.cnpj));
    EXPECT_EQ(answer.toString(), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CnpjFunction,
    ::testing::Values(CnpjCase{"DigitsOnly", QStringLiteral("11222333000181"), "S"},
                      CnpjCase{"Formatted", QStringLiteral("11.222.333/0001-81"), "S"},
                      CnpjCase{"CheckDigitsZero", QStringLiteral("47.382.915/0019-00"), "S"},
                      CnpjCase{"FirstDigitWrong", QStringLiteral("11.222.333/0001-91"), "N"},
                      CnpjCase{"SecondDigitWrong", QStringLiteral("11222333000182"), "N"},
                      CnpjCase{"SwappedDigits", QStringLiteral("12122333000181"), "N"},
                      CnpjCase{"AllZeros", QStringLiteral("00000000000000"), "N"},
                      CnpjCase{"AllEqualFormatted", QStringLiteral("11.111.111/1111-11"), "N"},
                      CnpjCase{"Placeholder", QStringLiteral("99.999.999/9999-99"), "N"},
                      CnpjCase{"TooShort", QStringLiteral("1122233300018"), "N"},
                      CnpjCase{"TooLong", QStringLiteral("112223330001810"), "N"},
                      CnpjCase{"Letters", QStringLiteral("1122233300018A"), "N"},
                      CnpjCase{"Cpf", QStringLiteral("318.402.756-26"), "N"},
                      CnpjCase{"Null", QVariant(), "N"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- MERVA.PKG_ERRO.MENSAGEM_PKG ---------------------------------------------------------------

struct MessageCase
{
    const char* name;
    const char* message;
    QVariant expected; // null: the caller keeps its own message
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

class MensagemPkg : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P(MensagemPkg, GivesTheUserTextOfPackageErrorsOnly)
{
    TestDatabase database;
    const MessageCase& c = GetParam();
    const QVariant answer =
        selectValue(database.connection(),
                    QStringLiteral("select merva.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual"),
                    oneParam(QStringLiteral("mensagem"), QString::fromUtf8(c.message)));
    if (c.expected.isNull())
        EXPECT_TRUE(answer.toString().trimmed().isEmpty()) << answer.toString().toStdString();
    else
        EXPECT_EQ(answer.toString(), c.expected.toString());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, MensagemPkg,
    ::testing::Values(
        MessageCase{"CodeAndText", "ORA-20001: Empresa não encontrada.",
                    QStringLiteral("Empresa não encontrada.")},
        MessageCase{"WithErrorStack",
                    "ORA-20105: Manifesto já encerrado!\nORA-06512: at \"MERVA_FIS.PKG_MDFE\", line 42\n"
                    "ORA-06512: at line 1",
                    QStringLiteral("Manifesto já encerrado!")},
        MessageCase{"MultiLineText", "ORA-20999: Linha um\r\nLinha dois\r\nORA-06512: at line 1",
                    QStringLiteral("Linha um\r\nLinha dois")},
        MessageCase{"AfterADriverLine", "General SQL error.\nORA-20002: Sem permissão",
                    QStringLiteral("Sem permissão")},
        MessageCase{"OracleError", "ORA-00001: unique constraint (MERVA_FIS.PK_MDFE) violated", QVariant()},
        MessageCase{"CodeOnly", "ORA-20001: \nORA-06512: at line 1", QVariant()},
        MessageCase{"PlainText", "Falha de comunicação", QVariant()},
        MessageCase{"CodeInsideText", "Veja ORA-20001: no manual", QVariant()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MensagemPkgNull, GivesNullForNull)
{
    TestDatabase database;
    EXPECT_TRUE(selectValue(database.connection(),
                            QStringLiteral("select merva.pkg_erro.MENSAGEM_PKG(NULL) mensagem from dual"))
                    .isNull());
}

// --- MERVA.PKG_MERVA and MERVA.SET_NLS_PARAMETERS ----------------------------------------------

QVariant currentCompany(db::Connection& connection)
{
    return selectValue(connection, QStringLiteral("select MERVA.PKG_MERVA.Get_Empresa EMPRESA from dual"));
}

void setCompany(db::Connection& connection, const QVariant& company)
{
    connection.execute(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(:empresa); END;"),
                       oneParam(QStringLiteral("empresa"), company));
}

TEST(PkgMerva, CompanyIsOneUntilSetThenWhatWasSet)
{
    TestDatabase database;
    EXPECT_EQ(currentCompany(database.connection()).toLongLong(), 1);

    setCompany(database.connection(), 12.0);
    EXPECT_EQ(currentCompany(database.connection()).toLongLong(), 12);

    setCompany(database.connection(), QStringLiteral("7"));
    EXPECT_EQ(currentCompany(database.connection()).toLongLong(), 7);

    EXPECT_EQ(selectValue(database.connection(),
                          QStringLiteral("SELECT COUNT(*) FROM DUAL WHERE MERVA.PKG_MERVA.GET_EMPRESA = 7"))
                  .toInt(),
              1);
}

TEST(PkgMerva, TextThatIsNoNumberIsRefusedAndTheCompanyKept)
{
    TestDatabase database;
    setCompany(database.connection(), 3);
    try {
        setCompany(database.connection(), QStringLiteral("três"));
        FAIL() << "SET_EMPRESA accepted a text that is no number";
    } catch (const std::exception& e) {
        EXPECT_TRUE(platform::messageOf(e).contains(QStringLiteral("ORA-06502")))
            << platform::messageOf(e).toStdString();
    }
    EXPECT_EQ(currentCompany(database.connection()).toLongLong(), 3);
}

TEST(PkgMerva, SetNlsParametersGivesTheErpSettings)
{
    TestDatabase database;
    db::NlsSettings& nls = database.connection().session().nls;
    nls.decimalSeparator = QLatin1Char('.');
    nls.groupSeparator = QLatin1Char(',');
    nls.dateFormat = QStringLiteral("YYYY-MM-DD");

    database.exec(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"));
    EXPECT_EQ(nls.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(nls.groupSeparator, QLatin1Char('.'));
    EXPECT_EQ(nls.dateFormat, QStringLiteral("DD/MM/YYYY"));
}

// --- Session state of two connections on one database file ---------------------------------------

class TwoSessions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("erp.db"));
        erp::createDatabaseFile(path);
        sqlA =
            std::make_unique<erp::SqlConnection>(erp::SqlConnection::uniqueName(QStringLiteral("a")), path);
        sqlB =
            std::make_unique<erp::SqlConnection>(erp::SqlConnection::uniqueName(QStringLiteral("b")), path);
        a = std::make_unique<db::Connection>(sqlA->database());
        b = std::make_unique<db::Connection>(sqlB->database());
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
        sqlA.reset();
        sqlB.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<erp::SqlConnection> sqlA, sqlB;
    std::unique_ptr<db::Connection> a, b;
};

TEST_F(TwoSessions, EachKeepsItsOwnCompany)
{
    setCompany(*a, 5);
    EXPECT_EQ(currentCompany(*a).toLongLong(), 5);
    EXPECT_EQ(currentCompany(*b).toLongLong(), 1);

    setCompany(*b, 9);
    EXPECT_EQ(currentCompany(*a).toLongLong(), 5);
    EXPECT_EQ(currentCompany(*b).toLongLong(), 9);
}

TEST_F(TwoSessions, KeyListsArePrivateToEachConnection)
{
    db::Params params;
    params.add(QStringLiteral("CHAVE")).setAsInteger(16);
    params.add(QStringLiteral("DADOS")).setAsString(QStringLiteral("42"));
    a->execute(
        QStringLiteral("INSERT INTO MERVA.CLAUSULA_IN ( CHAVE , \nNUMERO ) \nVALUES ( :CHAVE , :DADOS )"),
        params);
    b->execute(QStringLiteral("DELETE MERVA.CLAUSULA_IN WHERE CHAVE = 16"), {});

    const QString count = QStringLiteral("SELECT COUNT(*) FROM MERVA.CLAUSULA_IN WHERE CHAVE = 16");
    EXPECT_EQ(selectValue(*a, count).toInt(), 1);
    EXPECT_EQ(selectValue(*b, count).toInt(), 0);
    EXPECT_EQ(
        selectValue(*a, QStringLiteral("SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 16")).toDouble(),
        42.0);
}

} // namespace
