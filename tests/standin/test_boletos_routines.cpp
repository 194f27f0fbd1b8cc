// The receivables routines the slip runs call: the nosso número (also drawn by two desktops at
// once), the open and updated values, the instalment, the beneficiary code and amounts in words.

#include "platform/db/db_error.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"
#include "support/test_database.h"
#include "test_helpers.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QVariant titulo(db::Connection& c, const char* coluna, int sequencial)
{
    return selectValue(
        c, QStringLiteral("SELECT %1 FROM MERVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = %2")
               .arg(QLatin1String(coluna))
               .arg(sequencial));
}

void geraNossoNumero(db::Connection& c, const QVariant& titulo)
{
    c.execute(QStringLiteral("BEGIN merva_fin.pkg_titulo_receber.geranossonumero(:t); END;"),
              oneParam(QStringLiteral("t"), titulo));
}

class NossoNumeroTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* linha : {
                 "INSERT INTO MERVA_FIN.BANCO (CODIGO_BANCO, NOME, TIPO_NUMERACAO_BOLETO, NUMERO_BOLETO, "
                 "SEQUENCIAL_CONTA_CORRENTE) VALUES (237, 'Bradesco', 'B', 1000, 3)",
                 "INSERT INTO MERVA_FIN.BANCO (CODIGO_BANCO, NOME, TIPO_NUMERACAO_BOLETO, "
                 "SEQUENCIAL_CONTA_CORRENTE) "
                 "VALUES (1, 'BB', 'C', 1)",
                 "INSERT INTO MERVA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_BANCO, "
                 "NUMERO_CONTA, "
                 "NOSSO_NUMERO_INI, NOSSO_NUMERO_FIM, NUMERO_BOLETO, PREFIXO_BOLETO) "
                 "VALUES (1, 1, '12345', 1, 9999999999, 122, '1234567')",
                 "INSERT INTO MERVA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_BANCO, "
                 "NUMERO_CONTA, "
                 "NOSSO_NUMERO_INI, NOSSO_NUMERO_FIM) VALUES (2, 1, '777', 5000, 9999)",
                 "INSERT INTO MERVA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_BANCO, "
                 "NUMERO_CONTA, "
                 "NUMERO_BOLETO) VALUES (3, 237, '1234567', 70)",
                 "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_BANCO) VALUES (1, "
                 "237)",
                 "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_BANCO) VALUES (2, "
                 "1)",
                 "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_BANCO, "
                 "SEQUENCIAL_CONTA_CORRENTE) VALUES (3, 1, 2)",
                 "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_BANCO, "
                 "NUMERO_TITULO_BANCO) "
                 "VALUES (4, 237, '555')",
                 "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER) VALUES (5)",
             })
            m_db.exec(QString::fromLatin1(linha));
    }

    db::Connection& c() { return m_db.connection(); }

    TestDatabase m_db;
};

TEST_F(NossoNumeroTest, NumbersPerBankOrPerAccountWithTheAccountsPrefixAndRange)
{
    struct Caso
    {
        int titulo;
        const char* numero;
        const char* contador; // the counter that moved
        qint64 depois;
    };
    const Caso casos[] = {
        {1, "1001", "SELECT NUMERO_BOLETO FROM MERVA_FIN.BANCO WHERE CODIGO_BANCO = 237", 1001},
        {2, "12345670000000123",
         "SELECT NUMERO_BOLETO FROM MERVA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 1", 123},
        // An account that never numbered starts at its range's start.
        {3, "5000", "SELECT NUMERO_BOLETO FROM MERVA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 2",
         5000},
        // A title that has its number keeps it.
        {4, "555", "SELECT NUMERO_BOLETO FROM MERVA_FIN.BANCO WHERE CODIGO_BANCO = 237", 1001},
    };
    for (const Caso& caso : casos) {
        geraNossoNumero(c(), caso.titulo);
        EXPECT_EQ(titulo(c(), "NUMERO_TITULO_BANCO", caso.titulo).toString(),
                  QString::fromLatin1(caso.numero));
        EXPECT_EQ(selectValue(c(), QString::fromLatin1(caso.contador)).toLongLong(), caso.depois)
            << caso.titulo;
    }
    // The bank numbers its slips itself: its default account's counter stays.
    EXPECT_EQ(selectValue(c(), QStringLiteral("SELECT NUMERO_BOLETO FROM MERVA_FIN.CONTA_CORRENTE "
                                              "WHERE SEQUENCIAL_CONTA_CORRENTE = 3"))
                  .toInt(),
              70);

    for (const auto& [sequencial, mensagem] :
         {std::pair{5, "ORA-20001: O título 5 não está relacionado a nenhum banco."},
          std::pair{99, "ORA-20001: Título a receber 99 não encontrado."}}) {
        try {
            geraNossoNumero(c(), sequencial);
            ADD_FAILURE() << sequencial;
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(mensagem))) << e.message().toStdString();
        }
    }
}

TEST(NossoNumeroDesktopsTest, TwoDesktopsDrawingAtOnceNeverGetOneNumber)
{
    erp::registerRoutines();
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("erp.db"));
    erp::createDatabaseFile(caminho);
    {
        erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("titulos")), caminho);
        db::Connection c(sql.database());
        c.startTransaction();
        // Even titles on bank 237 (one counter for the bank), odd ones on bank 341's account.
        for (int t = 20000; t < 20400; ++t)
            c.execute(QStringLiteral(
                          "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_BANCO) "
                          "VALUES (:t, %1)")
                          .arg(t % 2 ? 341 : 237),
                      oneParam(QStringLiteral("t"), t));
        c.commit();
    }
    QProcess primeiro, segundo;
    primeiro.start(QStringLiteral(MANY_USERS_WORKER_FILE),
                   {caminho, QStringLiteral("nossonumero"), QStringLiteral("20000"), QStringLiteral("200")});
    segundo.start(QStringLiteral(MANY_USERS_WORKER_FILE),
                  {caminho, QStringLiteral("nossonumero"), QStringLiteral("20200"), QStringLiteral("200")});
    QSet<QString> bradesco, itau;
    for (QProcess* p : {&primeiro, &segundo}) {
        ASSERT_TRUE(p->waitForFinished(600000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QString& linha :
             QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            (linha.section(u' ', 0, 0).toInt() % 2 ? itau : bradesco).insert(linha.section(u' ', 1, 1));
    }
    EXPECT_EQ(bradesco.size(), 200);
    EXPECT_EQ(itau.size(), 200);
    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("conferencia")), caminho);
    db::Connection c(sql.database());
    EXPECT_EQ(
        selectValue(c, QStringLiteral("SELECT NUMERO_BOLETO FROM MERVA_FIN.BANCO WHERE CODIGO_BANCO = 237"))
            .toInt(),
        1200);
    EXPECT_EQ(selectValue(c, QStringLiteral("SELECT NUMERO_BOLETO FROM MERVA_FIN.CONTA_CORRENTE "
                                            "WHERE SEQUENCIAL_CONTA_CORRENTE = 4"))
                  .toInt(),
              700);
}

TEST(ValoresTituloTest, OpenAndUpdatedValuesAndTheInstalment)
{
    TestDatabase base;
    base.exec(QStringLiteral(
        "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, VALOR_RECEBIDO, "
        "DATA_VENCIMENTO, MULTA, MORA_DIARIA, NUMERO_PARCELA) "
        "VALUES (1, 1000, 200, DATE '2027-01-15', 2, 0.5, 3)"));
    const auto valor = [&](const char* expressao, const QDate& data) {
        db::Params p;
        p.add(QStringLiteral("d")).setAsDate(data);
        return selectValue(base.connection(),
                           QStringLiteral("SELECT %1 FROM DUAL").arg(QLatin1String(expressao)), p);
    };
    EXPECT_EQ(valor("MERVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(1, :d)", QDate(2027, 1, 1)).toDouble(), 800.0);
    EXPECT_EQ(valor("MERVA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(1, :d)", QDate(2027, 1, 15)).toDouble(),
              800.0);
    // Ten days late: the 2 % fine on the value once, and 0,50 a day.
    EXPECT_EQ(valor("MERVA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(1, :d)", QDate(2027, 1, 25)).toDouble(),
              825.0);
    EXPECT_TRUE(valor("MERVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(2, :d)", QDate(2027, 1, 1)).isNull());
    EXPECT_EQ(valor("MERVA_FIN.PARCELA(1)", {}).toString(), QStringLiteral("003"));
}

TEST(TextosBoletoTest, BeneficiaryCodesAndAmountsInWords)
{
    TestDatabase base;
    const auto texto = [&](const QString& sql, const QVariant& a, const QVariant& b = {}) {
        db::Params p;
        p.add(QStringLiteral("a")).setValue(a);
        p.add(QStringLiteral("b")).setValue(b);
        return selectValue(base.connection(), sql, p).toString();
    };
    const QString cedente =
        QStringLiteral("SELECT MERVA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(:a, :b) FROM DUAL");
    EXPECT_EQ(texto(cedente, 341, QStringLiteral("123457")), QStringLiteral("12345-7"));
    EXPECT_EQ(texto(cedente, 1, QStringLiteral("12345670")), QStringLiteral("01234567-0"));
    EXPECT_EQ(texto(cedente, 104, QStringLiteral("1234567")), QStringLiteral("123456-7"));
    EXPECT_EQ(texto(cedente, 999, QStringLiteral("12-3")), QStringLiteral("12-3"));
    EXPECT_EQ(texto(cedente, 341, QString()), QString());

    const struct
    {
        double valor;
        const char* extenso;
    } casos[] = {
        {1, "um real"},
        {0.5, "cinquenta centavos"},
        {0.01, "um centavo"},
        {100, "cem reais"},
        {101.1, "cento e um reais e dez centavos"},
        {1500, "mil e quinhentos reais"},
        {1234.56, "mil duzentos e trinta e quatro reais e cinquenta e seis centavos"},
        {21000, "vinte e um mil reais"},
        {1000000, "um milhão de reais"},
        {2500000.01, "dois milhões e quinhentos mil reais e um centavo"},
        {0, "zero reais"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(texto(QStringLiteral("SELECT MERVA.EXTENSO(:a) FROM DUAL"), c.valor),
                  QString::fromUtf8(c.extenso))
            << c.valor;
}

} // namespace
