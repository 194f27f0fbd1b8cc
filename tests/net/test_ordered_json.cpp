#include "platform/net/ordered_json.h"

#include <gtest/gtest.h>

namespace {

TEST(OrderedJson, WritesMembersInTheOrderGivenWithTextsEscaped)
{
    net::OrderedJson viagem = net::OrderedJson::object();
    viagem.add(QStringLiteral("zeta"), net::OrderedJson::string(QStringLiteral("a\"b\\c\nç")));
    viagem.add(QStringLiteral("alfa"), net::OrderedJson::number(7));
    net::OrderedJson& lista = viagem.add(QStringLiteral("lista"), net::OrderedJson::array());
    lista.append(net::OrderedJson::boolean(true));
    lista.append(net::OrderedJson());
    EXPECT_EQ(viagem.toJson(), QStringLiteral("{\"zeta\":\"a\\\"b\\\\c\\nç\",\"alfa\":7,\"lista\":[true,null]}"));
    EXPECT_EQ(viagem.toJson(true), QStringLiteral("{\n  \"zeta\": \"a\\\"b\\\\c\\nç\",\n  \"alfa\": 7,\n  \"lista\": [\n"
                                                  "    true,\n    null\n  ]\n}"));
    EXPECT_THROW(net::OrderedJson::number(QStringLiteral("1,5")), platform::Error);
}

TEST(OrderedJson, ReadsInDocumentOrderAndRefusesWhatIsNotJson)
{
    const auto lido = net::OrderedJson::parse(QStringLiteral(" {\"x\":[],\"codigo\":7,\"s\":\"\\u00e7\\/\",\"n\":-1.5e2} "));
    ASSERT_TRUE(lido && lido->isObject());
    ASSERT_EQ(lido->members().size(), 4u);
    EXPECT_EQ(lido->members()[0].first, QStringLiteral("x"));
    EXPECT_EQ(lido->member(QStringLiteral("codigo"))->text(), QStringLiteral("7"));
    EXPECT_EQ(lido->member(QStringLiteral("s"))->text(), QStringLiteral("ç/"));
    EXPECT_EQ(lido->member(QStringLiteral("n"))->text(), QStringLiteral("-1.5e2"));
    EXPECT_EQ(net::OrderedJson::parse(QStringLiteral("[1,{\"a\":null}]"))->text(), QStringLiteral("[1,{\"a\":null}]"));
    for (const char* texto : {"", "{", "{\"a\":}", "[1,]", "{'a':1}", "01", "<html>", "{\"a\":1} x", "\"\x01\""})
        EXPECT_FALSE(net::OrderedJson::parse(QString::fromLatin1(texto))) << texto;
    EXPECT_FALSE(net::OrderedJson::parse(QString(300, QLatin1Char('[')) + QString(300, QLatin1Char(']'))));
}

} // namespace
