// One name per status of each document kind, whichever list, page or source shows it.
#include "edoc_frame/pagina_notas_sql.h"
#include "platform/db/query.h"
#include "support/test_database.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Situacao
{
    const char* letra;
    const char* nfe;   // notes, service invoices and coupons
    const char* cte;   // freight documents
    const char* mdfe;  // manifests
};

constexpr Situacao kSituacoes[] = {
    {"D", "Em Digitação", "Em Digitação", "Aberto"},
    {"P", "Processamento", "Processamento", nullptr},
    {"A", "Autorizada", "Autorizado", "Emitido"},
    {"G", "Denegada", "Denegado", "Denegado"},
    {"C", "Cancelada", "Cancelado", "Cancelado"},
    {"E", "Encerrada", nullptr, "Encerrado"},
};

QString nome(const QString& expressao, const char* letra)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT ") + expressao + QStringLiteral(" NOME FROM (SELECT :S SITUACAO FROM DUAL) N"));
    q.paramByName(QStringLiteral("S")).setAsString(QLatin1String(letra));
    q.open();
    return q.fields(0).asString();
}

TEST(Situacoes, EachKindGivesEachStatusOneNameEverywhere)
{
    TestDatabase banco;
    const QString lista = edoc::sql_nfe::situacaoNota();
    for (const Situacao& s : kSituacoes) {
        SCOPED_TRACE(s.letra);
        const QString nfe = QString::fromUtf8(s.nfe);
        EXPECT_EQ(nome(lista, s.letra), nfe);
        EXPECT_EQ(nome(QStringLiteral("MERVA_NFE.DESCRICAO_SITUACAO(N.SITUACAO)"), s.letra), nfe);
        EXPECT_EQ(nome(QStringLiteral("MERVA_PDV.DESCRICAO_SITUACAO(N.SITUACAO)"), s.letra), nfe);
        if (s.cte)
            EXPECT_EQ(nome(QStringLiteral("MERVA_FIS.PKG_CTE.DESCRICAO_SITUACAO(N.SITUACAO)"), s.letra),
                      QString::fromUtf8(s.cte));
        if (s.mdfe)
            EXPECT_EQ(nome(QStringLiteral("MERVA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(N.SITUACAO)"), s.letra),
                      QString::fromUtf8(s.mdfe));
    }
}

} // namespace
