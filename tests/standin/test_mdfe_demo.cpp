#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"
#include "support/test_database.h"
#include "test_helpers.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString digitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits.append(c);
    return digits;
}

bool isValidCpf(const QString& text)
{
    const QString d = digitsOf(text);
    if (d.size() != 11 || d.count(d.at(0)) == 11)
        return false;
    for (int n = 9; n <= 10; ++n) {
        int sum = 0;
        for (int i = 0; i < n; ++i)
            sum += d.at(i).digitValue() * (n + 1 - i);
        if ((sum * 10) % 11 % 10 != d.at(n).digitValue())
            return false;
    }
    return true;
}

// Modulo 11 over the first 43 digits, weights 2 to 9 from the right; 0 when the rest is 0 or 1.
bool hasValidKeyCheckDigit(const QString& key)
{
    int sum = 0;
    int weight = 2;
    for (int i = 42; i >= 0; --i) {
        sum += key.at(i).digitValue() * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return (rest < 2 ? 0 : 11 - rest) == key.at(43).digitValue();
}

class MdfeDemoData : public ::testing::Test
{
protected:
    void SetUp() override { erp::loadDemoData(database.connection()); }

    db::Connection& connection() { return database.connection(); }
    QVariant value(const QString& sql) { return selectValue(connection(), sql); }
    QList<QVariantList> rows(const QString& sql)
    {
        QList<QVariantList> result;
        for (const auto& row : connection().select(sql, {}).rows)
            result.append(QVariantList(row.begin(), row.end()));
        return result;
    }

    TestDatabase database;
};

// --- Views -----------------------------------------------------------------------------------------

struct ViewCase
{
    const char* view;
    QStringList fields;
    const char* expectedRows; // a query giving the number of rows the view must have
};

TEST_F(MdfeDemoData, EveryViewOpensWithItsColumns)
{
    const ViewCase cases[] = {
        {"MERVA_FIS.V_MDFE",
         {QStringLiteral("ID_MDFE"), QStringLiteral("SITUACAO_MDFE"), QStringLiteral("EMITENTE_CNPJ"),
          QStringLiteral("EMITENTE_MUNICIPIO_CODIGO"), QStringLiteral("VEICULO4_PLACA"),
          QStringLiteral("VEICULO4_CAPACIDADEKG")},
         "SELECT COUNT(*) FROM MERVA_FIS.MDFE"},
        {"MERVA_FIS.V_TIPO_CARGA",
         {QStringLiteral("Código"), QStringLiteral("Descrição")},
         "SELECT 11 FROM DUAL"},
        {"MERVA_FIS.V_TIPO_VALE_PEDAGIO",
         {QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO")},
         "SELECT 2 FROM DUAL"},
        {"MERVA_FIS.V_COMBINACAO_VEICULAR",
         {QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO")},
         "SELECT 10 FROM DUAL"},
        {"MERVA_FIS.V_TIPO_PAGAMENTO_FRETE",
         {QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO")},
         "SELECT 2 FROM DUAL"},
        {"MERVA_FIS.V_TIPO_COMPONENTE_FRETE",
         {QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO")},
         "SELECT 4 FROM DUAL"},
        {"MERVA_VEN.V_ENTIDADE",
         {QStringLiteral("ID_ENTIDADE"), QStringLiteral("CODIGO_ENTIDADE"), QStringLiteral("NOME"),
          QStringLiteral("CPF_CNPJ"), QStringLiteral("FANTASIA")},
         "SELECT COUNT(*) FROM MERVA_VEN.ENTIDADE"},
        {"MERVA_RH.V_FUNCIONARIO_ATIVO",
         {QStringLiteral("CODIGO_FUNCIONARIO"), QStringLiteral("ID_ENTIDADE"), QStringLiteral("NOME"),
          QStringLiteral("CODIGO_FUNCAO")},
         "SELECT COUNT(*) FROM MERVA_RH.FUNCIONARIO WHERE DATA_DEMISSAO IS NULL"},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.view);
        db::Query query;
        query.setSqlText(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(c.view)));
        query.open();
        for (const QString& field : c.fields)
            EXPECT_NE(query.findField(field), nullptr) << field.toStdString();
        EXPECT_EQ(query.recordCount(), value(QString::fromLatin1(c.expectedRows)).toInt());
        EXPECT_GT(query.recordCount(), 0);
    }
}

TEST_F(MdfeDemoData, ManifestViewCarriesTheEmitterAndTheVehiclesCapacities)
{
    db::Query query;
    query.setSqlText(
        QStringLiteral("SELECT MDFE.*, NVL(MDFE.VEICULO1_CAPACIDADEKG,0) + NVL(MDFE.VEICULO2_CAPACIDADEKG,0) "
                       "+ NVL(MDFE.VEICULO3_CAPACIDADEKG,0) + NVL(MDFE.VEICULO4_CAPACIDADEKG,0) CAPACIDADE "
                       "FROM MERVA_FIS.V_MDFE MDFE WHERE MDFE.ID_MDFE = :ID"));
    query.paramByName(QStringLiteral("ID")).setAsInteger(1);
    query.open();
    ASSERT_EQ(query.recordCount(), 1);
    auto field = [&](const char* name) { return query.fieldByName(QString::fromLatin1(name)).value(); };
    EXPECT_EQ(field("EMITENTE_CNPJ").toString(),
              value(QStringLiteral("SELECT CGC FROM MERVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1")).toString());
    EXPECT_EQ(field("EMITENTE_CEP").toString(), QStringLiteral("80010000"));
    EXPECT_EQ(field("EMITENTE_UF_CODIGO_IBGE").toInt(), 41);
    EXPECT_EQ(field("EMITENTE_MUNICIPIO_CODIGO").toInt(), 4106902);
    EXPECT_EQ(field("VEICULO1_PLACA").toString(), QStringLiteral("ABC1D23"));
    EXPECT_EQ(field("VEICULO3_PLACA").toString(), QStringLiteral("GHI3J45"));
    EXPECT_TRUE(field("VEICULO4_PLACA").isNull());
    EXPECT_DOUBLE_EQ(field("CAPACIDADE").toDouble(), 50000.0);
    EXPECT_TRUE(query.fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime().isValid());
}

// --- What the manifest screens need of each company and emitter -----------------------------------

TEST_F(MdfeDemoData, EveryCompanyOfTheManifestsIsVisibleAndFullyParameterised)
{
    const auto companies = rows(QStringLiteral("SELECT DISTINCT CODIGO_EMPRESA FROM MERVA_FIS.MDFE"));
    EXPECT_GE(companies.size(), 2);
    for (const QVariantList& row : companies) {
        const QString company = row.at(0).toString();
        SCOPED_TRACE(company.toStdString());
        EXPECT_EQ(value(QStringLiteral("SELECT merva.permissao_empresa(%1) FROM DUAL").arg(company)).toInt(),
                  1);
        EXPECT_FALSE(value(QStringLiteral("SELECT IDENTIFICACAO_AMBIENTE_MDFE FROM MERVA_NFE.PARAMETROS "
                                          "WHERE CODIGO_EMPRESA = %1")
                               .arg(company))
                         .isNull());
        // The default emitter is a carrier enabled for manifests whose category issues model "58",
        // with the series of the company written in the model's format.
        const QVariant series =
            value(QStringLiteral(
                      "SELECT LTRIM(TO_CHAR(TC.SERIE_MDFE, M.FORMATO_SERIE)) FROM MERVA_VEN.PARAMETROS P "
                      "JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = P.EMITENTE_ID_ENTIDADE "
                      "JOIN MERVA_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = E.ID_ENTIDADE AND T.MDFE_GERAR = 1 "
                      "JOIN MERVA_VEN.CATEGORIA_PEDIDO CP "
                      "  ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = T.SEQUENCIAL_CATEGORIA_PEDIDO "
                      "JOIN MERVA_FIS.MODELO_DOCUMENTO_EFD M "
                      "  ON M.ID_MODELO_DOCUMENTO_EFD = CP.ID_MODELO_DOCUMENTO_EFD AND M.CODIGO = '58' "
                      "JOIN MERVA_VEN.TRANSPORTADORA_CTE TC ON TC.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                      "  AND TC.SEQUENCIAL_TRANSPORTADORA = E.CODIGO_ENTIDADE "
                      "WHERE P.CODIGO_EMPRESA = %1 AND E.ATIVA = 1")
                      .arg(company));
        EXPECT_EQ(series.toString().size(), 3) << series.toString().toStdString();
        // Each manifest's emitter is the company itself (same CNPJ), as a new manifest requires.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.V_MDFE V JOIN MERVA_FIS.EMPRESA EMP "
                                       "ON EMP.CGC = V.EMITENTE_CNPJ WHERE V.CODIGO_EMPRESA = %1 "
                                       "AND EMP.CODIGO_EMPRESA <> V.CODIGO_EMPRESA")
                            .arg(company))
                      .toInt(),
                  0);
    }
}

TEST_F(MdfeDemoData, ManifestsCoverEveryStatusWithUniqueNumbers)
{
    for (const char* status : {"D", "P", "A", "G", "C", "E"})
        EXPECT_GT(value(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE WHERE SITUACAO_MDFE = '%1'")
                            .arg(QLatin1String(status)))
                      .toInt(),
                  0)
            << status;
    // Only manifests in typing may be open for editing; both closing states occur among them.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE WHERE SITUACAO_FECHAMENTO = 'A' "
                                   "AND SITUACAO_MDFE <> 'D'"))
                  .toInt(),
              0);
    EXPECT_GT(value(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE WHERE SITUACAO_FECHAMENTO = 'F' "
                                   "AND SITUACAO_MDFE = 'D'"))
                  .toInt(),
              0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM (SELECT EMITENTE_ID_ENTIDADE, SERIE, NUMERO_MDFE "
                                   "FROM MERVA_FIS.MDFE GROUP BY EMITENTE_ID_ENTIDADE, SERIE, NUMERO_MDFE "
                                   "HAVING COUNT(*) > 1)"))
                  .toInt(),
              0);
    // The totals of each manifest follow its documents.
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE M WHERE M.TOTAL_QUANTIDADE_CTE <> "
                             "(SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO D WHERE D.ID_MDFE = M.ID_MDFE "
                             "AND D.MODELO_TIPO = 1) "
                             "OR M.TOTAL_QUANTIDADE_NFE <> (SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO D "
                             "WHERE D.ID_MDFE = M.ID_MDFE AND D.MODELO_TIPO = 3) "
                             "OR ABS(M.TOTAL_PESO_BRUTO_CARGA - (SELECT NVL(SUM(D.PESO_TOTAL_CARGA), 0) "
                             "FROM MERVA_FIS.MDFE_DOCUMENTO D WHERE D.ID_MDFE = M.ID_MDFE)) > 0.001"))
            .toInt(),
        0);
}

// What a clerk reads on the screens agrees with itself: a partner has one number, whether a search
// lists ids (the CT-e forms, the payer) or codes (the NF-e form); what went to the authority has its
// protocol; an equipment's description fits the 30 characters the screens show of it.
TEST_F(MdfeDemoData, WhatTheScreensShowOfTheDemoAgreesWithItself)
{
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MERVA_VEN.ENTIDADE "
                                   "WHERE CODIGO_ENTIDADE BETWEEN 530 AND 549 AND ID_ENTIDADE <> CODIGO_ENTIDADE"))
                  .toInt(),
              0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE WHERE SITUACAO_MDFE IN ('A', 'E', 'C') "
                                   "AND (NUMERO_PROTOCOLO IS NULL OR DATA_AUTORIZACAO IS NULL)"))
                  .toInt(),
              0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MERVA_FRO.EQUIPAMENTO WHERE LENGTH(DESCRICAO) > 30")).toInt(),
              0);
}

// --- Keys and documents ------------------------------------------------------------------------------

TEST_F(MdfeDemoData, AccessKeysAreValidAndMatchTheirDocuments)
{
    // Each query gives the key, the model it must carry and the document number it must hold.
    const QString keyQueries[] = {
        QStringLiteral(
            "SELECT CHAVE_ACESSO, '58', NUMERO_MDFE FROM MERVA_FIS.MDFE WHERE CHAVE_ACESSO IS NOT NULL"),
        QStringLiteral(
            "SELECT CHAVE_ACESSO, '57', NUMERO_DOCUMENTO FROM MERVA_FIS.CTE WHERE CHAVE_ACESSO IS NOT NULL"),
        QStringLiteral("SELECT CHAVE_ACESSO, '55', NUMERO_DOCUMENTO FROM MERVA_NFE.NOTA_FISCAL "
                       "WHERE CHAVE_ACESSO IS NOT NULL"),
        QStringLiteral("SELECT NFE_CHAVE_ACESSO, '55', NULL FROM MERVA_FIS.CTE_DOCUMENTO"),
        QStringLiteral("SELECT CHAVE_ACESSO, DECODE(MODELO_TIPO, 1, '57', 3, '55'), NUMERO_DOCUMENTO "
                       "FROM MERVA_FIS.MDFE_DOCUMENTO WHERE CHAVE_ACESSO IS NOT NULL"),
    };
    QSet<QString> keys;
    int count = 0;
    for (const QString& sql : keyQueries) {
        for (const QVariantList& row : rows(sql)) {
            const QString key = row.at(0).toString();
            SCOPED_TRACE(key.toStdString());
            ASSERT_EQ(key.size(), 44);
            EXPECT_EQ(digitsOf(key), key);
            EXPECT_TRUE(hasValidKeyCheckDigit(key));
            EXPECT_EQ(key.mid(20, 2), row.at(1).toString());
            EXPECT_EQ(
                value(QStringLiteral("SELECT MERVA_MAT.CNPJ('%1') FROM DUAL").arg(key.mid(6, 14))).toString(),
                QStringLiteral("S"));
            if (!row.at(2).isNull()) {
                EXPECT_EQ(key.mid(25, 9).toLongLong(), row.at(2).toLongLong());
            }
            ++count;
            // Documents of the manifests repeat the keys of the CT-e and NF-e; no other key repeats.
            if (!sql.contains(QLatin1String("MDFE_DOCUMENTO"))) {
                EXPECT_FALSE(keys.contains(key));
                keys.insert(key);
            }
        }
    }
    EXPECT_GT(count, 30);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE WHERE CHAVE_ACESSO IS NOT NULL "
                                   "AND CHAVE_ACESSO_DIGITO <> TO_NUMBER(SUBSTR(CHAVE_ACESSO, 44, 1))"))
                  .toInt(),
              0);
    // Linked documents carry the key of the CT-e or NF-e they refer to.
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO D "
                             "LEFT JOIN MERVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE "
                             "LEFT JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL "
                             "WHERE D.INFORMAR_CTE_NFE = 1 AND NVL(C.CHAVE_ACESSO, N.CHAVE_ACESSO) IS NULL "
                             "OR D.ID_CTE IS NOT NULL AND C.CHAVE_ACESSO <> D.CHAVE_ACESSO "
                             "OR D.ID_NOTA_FISCAL IS NOT NULL AND N.CHAVE_ACESSO <> D.CHAVE_ACESSO"))
            .toInt(),
        0);
}

TEST_F(MdfeDemoData, EveryCnpjAndCpfHasValidCheckDigits)
{
    const QString cnpjQueries[] = {
        QStringLiteral("SELECT CGC FROM MERVA_FIS.EMPRESA"),
        QStringLiteral("SELECT CPF_CNPJ FROM MERVA_VEN.ENTIDADE WHERE TIPO_ENTIDADE = 'J'"),
        QStringLiteral(
            "SELECT CNPJ_CONTRATANTE FROM MERVA_FIS.MDFE_CONTRATANTE WHERE CNPJ_CONTRATANTE IS NOT NULL"),
        QStringLiteral("SELECT CNPJ_SEGURADORA FROM MERVA_FIS.MDFE_SEGURO UNION ALL "
                       "SELECT CNPJ_RESPONSAVEL FROM MERVA_FIS.MDFE_SEGURO"),
        QStringLiteral("SELECT VALE_PEDAGIO_FORNECEDOR_CNPJ FROM MERVA_FIS.MDFE_VALE_PEDAGIO UNION ALL "
                       "SELECT CNPJ_RESPONSAVEL_CIOT FROM MERVA_FIS.MDFE_CIOT UNION ALL "
                       "SELECT CNPJ_EPEF FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE WHERE CNPJ_EPEF IS NOT NULL"),
        QStringLiteral("SELECT TOMADOR_CNPJ FROM MERVA_FIS.CTE C JOIN MERVA_VEN.ENTIDADE E "
                       "ON E.ID_ENTIDADE = C.TOMADOR_ID_ENTIDADE WHERE E.TIPO_ENTIDADE = 'J'"),
    };
    int cnpjs = 0;
    for (const QString& sql : cnpjQueries) {
        for (const QVariantList& row : rows(sql)) {
            EXPECT_EQ(value(QStringLiteral("SELECT MERVA_MAT.CNPJ('%1') FROM DUAL").arg(row.at(0).toString()))
                          .toString(),
                      QStringLiteral("S"))
                << row.at(0).toString().toStdString();
            ++cnpjs;
        }
    }
    EXPECT_GT(cnpjs, 10);

    const auto cpfs = rows(QStringLiteral("SELECT CPF_CNPJ FROM MERVA_VEN.ENTIDADE WHERE TIPO_ENTIDADE = 'F' "
                                          "UNION ALL SELECT CPF FROM MERVA_FIS.MDFE_MOTORISTA"));
    EXPECT_GT(cpfs.size(), 5);
    for (const QVariantList& row : cpfs)
        EXPECT_TRUE(isValidCpf(row.at(0).toString())) << row.at(0).toString().toStdString();
}

// --- The demo database file -------------------------------------------------------------------------

TEST(DemoDatabaseFile, SequencesDrawKeysAboveTheDemoRowsAndNumbersContinue)
{
    erp::registerRoutines();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    erp::createDatabaseFile(path);

    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("demo")), path);
    db::Connection connection(sql.database());
    const std::pair<const char*, const char*> keys[] = {
        {"SQ_MDFE", "MDFE.ID_MDFE"},
        {"SQ_MDFE_DOCUMENTO", "MDFE_DOCUMENTO.ID_MDFE_DOCUMENTO"},
        {"SQ_MDFE_MOTORISTA", "MDFE_MOTORISTA.ID_MDFE_MOTORISTA"},
        {"SQ_MDFE_VALE_PEDAGIO", "MDFE_VALE_PEDAGIO.ID_MDFE_VALE_PEDAGIO"},
        {"SQ_MDFE_CIOT", "MDFE_CIOT.ID_MDFE_CIOT"},
        {"SQ_MDFE_LACRE", "MDFE_LACRE.ID_MDFE_LACRE"},
        {"SQ_MDFE_UF_PERCURSO", "MDFE_UF_PERCURSO.ID_MDFE_UF_PERCURSO"},
        {"SQ_MDFE_CONTRATANTE", "MDFE_CONTRATANTE.ID_MDFE_CONTRATANTE"},
        {"SQ_MDFE_SEGURO", "MDFE_SEGURO.ID_MDFE_SEGURO"},
        {"SQ_MDFE_SEGURO_AVERBACAO", "MDFE_SEGURO_AVERBACAO.ID_MDFE_SEGURO_AVERBACAO"},
        {"SQ_MDFE_PAGAMENTO_FRETE", "MDFE_PAGAMENTO_FRETE.ID_MDFE_PAGAMENTO_FRETE"},
        {"SQ_MDFE_COMPONENTES_PAG_FRETE", "MDFE_COMPONENTES_PAG_FRETE.ID_MDFE_COMPONENTES_PAG"},
        {"SQ_MDFE_PAGAMENTO_PRAZO", "MDFE_PAGAMENTO_PRAZO.ID_MDFE_PAGAMENTO_PRAZO"},
    };
    for (const auto& [sequence, key] : keys) {
        const QString table = QString::fromLatin1(key).section(QLatin1Char('.'), 0, 0);
        const QString column = QString::fromLatin1(key).section(QLatin1Char('.'), 1);
        const qint64 next =
            selectValue(connection, QStringLiteral("SELECT MERVA_FIS.%1.NEXTVAL SEQUENCIAL FROM DUAL")
                                        .arg(QLatin1String(sequence)))
                .toLongLong();
        const qint64 highest =
            selectValue(connection, QStringLiteral("SELECT MAX(%1) FROM MERVA_FIS.%2").arg(column, table))
                .toLongLong();
        EXPECT_GT(highest, 0) << key;
        EXPECT_GT(next, highest) << sequence;
    }

    const qint64 highest =
        selectValue(connection, QStringLiteral("SELECT MAX(NUMERO_MDFE) FROM MERVA_FIS.MDFE "
                                               "WHERE EMITENTE_ID_ENTIDADE = 10 AND SERIE = '001'"))
            .toLongLong();
    EXPECT_EQ(selectValue(connection,
                          QStringLiteral("SELECT merva_fis.pkg_mdfe.gerar_numero_mdfe(10, '001', 'MDF') "
                                         "numeracao FROM DUAL"))
                  .toLongLong(),
              highest + 1);
}

} // namespace
