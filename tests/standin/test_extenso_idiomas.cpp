#include "platform/db/params.h"
#include "platform/db/oracle_functions.h"
#include "support/test_database.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

namespace {

QVariant extensoPorIdioma(TestDatabase& base, const char* funcao, const QVariant& valor, const QVariant& indice)
{
    db::Params p;
    p.add(QStringLiteral("valor")).setValue(valor);
    p.add(QStringLiteral("indice")).setValue(indice);
    return selectValue(base.connection(),
                       QStringLiteral("SELECT MERVA.%1(:valor, :indice) FROM DUAL").arg(QLatin1String(funcao)), p);
}

TEST(ExtensoIdiomasTest, ValoresEmEspanholEInglesPorMoeda)
{
    TestDatabase base;
    const struct
    {
        double valor;
        int indice;
        const char* espanhol;
        const char* ingles;
    } casos[] = {
        {0, 1, "cero guaraníes", "zero guaranies"},
        {1, 1, "un guaraní", "one guarani"},
        {21000, 1, "veintiún mil guaraníes", "twenty-one thousand guaranies"},
        {1500000, 1, "un millón quinientos mil guaraníes", "one million five hundred thousand guaranies"},
        {1000000.01, 1, "un millón de guaraníes con un céntimo", "one million guaranies and one cent"},
        {0.5, 2, "cero dólares americanos con cincuenta centavos", "zero US dollars and fifty cents"},
        {1, 2, "un dólar americano", "one US dollar"},
        {1234.56, 2, "mil doscientos treinta y cuatro dólares americanos con cincuenta y seis centavos",
         "one thousand two hundred thirty-four US dollars and fifty-six cents"},
        {48000, 2, "cuarenta y ocho mil dólares americanos", "forty-eight thousand US dollars"},
        {2000000, 2, "dos millones de dólares americanos", "two million US dollars"},
        {1000000.01, 2, "un millón de dólares americanos con un centavo", "one million US dollars and one cent"},
        {100, 3, "cien reales", "one hundred Brazilian reais"},
        {1, 3, "un real", "one Brazilian real"},
        {31001.21, 3, "treinta y un mil un reales con veintiún centavos",
         "thirty-one thousand one Brazilian reais and twenty-one cents"},
        {1000000.01, 3, "un millón de reales con un centavo", "one million Brazilian reais and one cent"},
        {1000000000, 3, "mil millones de reales", "one billion Brazilian reais"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(extensoPorIdioma(base, "EXTENSO_ESPANHOL", c.valor, c.indice).toString(),
                  QString::fromUtf8(c.espanhol))
            << c.valor << " / " << c.indice;
        EXPECT_EQ(extensoPorIdioma(base, "EXTENSO_INGLES", c.valor, c.indice).toString(), QString::fromUtf8(c.ingles))
            << c.valor << " / " << c.indice;
    }
}

TEST(ExtensoIdiomasTest, SemIndiceEMoedaLocalEIndiceDesconhecidoRecusado)
{
    TestDatabase base;
    EXPECT_EQ(extensoPorIdioma(base, "EXTENSO_ESPANHOL", 2, QVariant()).toString(), QStringLiteral("dos guaraníes"));
    EXPECT_TRUE(extensoPorIdioma(base, "EXTENSO_INGLES", QVariant(), 2).isNull());
    try {
        extensoPorIdioma(base, "EXTENSO_ESPANHOL", 10, 9);
        ADD_FAILURE() << "índice 9 aceito";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Índice 9 sem moeda"))) << e.what();
    }
}

} // namespace
