#include "platform/db/connection.h"
#include "platform/kit/mdfe_xml.h"
#include "standin/erp/erp_database.h"
#include "support/test_database.h"
#include "test_helpers.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The demo's registers (emitter 10 in PR with its CNPJ) and one manifest in typing, open.
class ChaveAcessoMdfe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        erp::loadDemoData(database.connection());
        database.exec(QStringLiteral(
            "INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO, SITUACAO_FECHAMENTO, "
            "SITUACAO_MDFE, SERIE, NUMERO_MDFE, DATA_EMISSAO, FORMA_EMISSAO, EMITENTE_ID_ENTIDADE) "
            "VALUES (55, 1, '58', 'A', 'D', '001', 321, TO_DATE('15/08/2024', 'DD/MM/YYYY'), 1, 10)"));
    }

    void fecharReabrir()
    {
        database.exec(QStringLiteral("BEGIN merva_fis.pkg_mdfe.fechar_reabrir_mdfe(55); END;"));
    }

    QString chave()
    {
        return selectValue(database.connection(), QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 55"))
            .toString();
    }

    TestDatabase database;
};

TEST_F(ChaveAcessoMdfe, AReleaseInTypingGivesTheKeyOfTheManifestsDataWithARandomCode)
{
    fecharReabrir();
    // PR, August 2024, the emitter's CNPJ, model 58, series 1, number 321, normal issue, then a code
    // of eight digits drawn at random (never the number) and the check digit.
    const QString primeira = chave();
    ASSERT_EQ(primeira.size(), 44);
    EXPECT_EQ(primeira.left(35), QStringLiteral("41240847382915000172580010000003211"));
    EXPECT_NE(primeira.mid(35, 8), QStringLiteral("00000321"));
    EXPECT_EQ(primeira.right(1), QString::number(kit::mdfe::digitoChave(primeira.left(43))));
    EXPECT_EQ(selectValue(database.connection(),
                          QStringLiteral("SELECT CHAVE_ACESSO_DIGITO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 55"))
                  .toInt(),
              primeira.right(1).toInt());

    // Back in typing with another number, the next release gives the new key, with a new code:
    // nobody guesses a key from the number.
    QSet<QString> codigos{primeira.mid(35, 8)};
    for (int numero = 322; numero < 326; ++numero) {
        fecharReabrir();
        database.exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET NUMERO_MDFE = %1 WHERE ID_MDFE = 55").arg(numero));
        fecharReabrir();
        EXPECT_EQ(chave().mid(25, 9), QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')));
        codigos.insert(chave().mid(35, 8));
    }
    EXPECT_EQ(codigos.size(), 5);
}

TEST_F(ChaveAcessoMdfe, WithoutItsDataAManifestHasNoKeyAndAnIssuedOneKeepsItsOwn)
{
    database.exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET NUMERO_MDFE = NULL WHERE ID_MDFE = 55"));
    fecharReabrir();
    EXPECT_EQ(chave(), QString());

    // Authorised manifests never change their key.
    const QString autorizado = selectValue(database.connection(),
                                           QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 2"))
                                   .toString();
    database.exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'A' WHERE ID_MDFE = 2"));
    database.exec(QStringLiteral("BEGIN merva_fis.pkg_mdfe.fechar_reabrir_mdfe(2); END;"));
    EXPECT_EQ(selectValue(database.connection(), QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 2"))
                  .toString(),
              autorizado);
}

TEST(ReplicacaoErp, TheSwitchesRunInsideABlock)
{
    TestDatabase database;
    EXPECT_NO_THROW(database.exec(QStringLiteral(
        "BEGIN MERVA.PKG_RPL.ENABLE_REPLICATION_MODE; MERVA.PKG_RPL.DISABLE_REPLICATION_MODE; END;")));
}

} // namespace
