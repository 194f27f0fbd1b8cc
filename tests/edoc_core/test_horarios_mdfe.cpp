// The times a manifest and its events carry: the real instant in the emitter state's zone. The
// suite runs once more under TZ=UTC and TZ=America/Cuiaba (see CMakeLists.txt): the results do
// not depend on the machine's zone.
#include "edoc_core/mdfe/evento_mdfe.h"
#include "edoc_core/horario_mdfe.h"
#include "edoc_core/tx2/tx2_mdfe.h"
#include "mdfe_fixture.h"

#include <gtest/gtest.h>

namespace {

using HorariosMDFe = MDFeFixture;

TEST_F(HorariosMDFe, IssueAndEventTimesAreTheRealInstantInTheEmitterStatesZone)
{
    const struct
    {
        const char* uf;
        const char* fuso;        // the state's FUSO_HORARIO; null: the state's legal time
        const char* emissao;     // the instant of DATA_EMISSAO
        const char* evento;      // the instant the server's clock reads at the event
        QString dhEmi;
        QString anoMesDaChave;
        QString dhEvento;
    } casos[] = {
        {"PR", "-03:00", "2024-03-05T14:00:00-03:00", "2024-03-05T14:08:00-03:00",
         QStringLiteral("2024-03-05T14:00:00-03:00"), QStringLiteral("2403"), QStringLiteral("2024-03-05T14:08:00-03:00")},
        {"MT", "-04:00", "2024-03-05T14:00:00-03:00", "2024-03-05T14:08:00-03:00",
         QStringLiteral("2024-03-05T13:00:00-04:00"), QStringLiteral("2403"), QStringLiteral("2024-03-05T13:08:00-04:00")},
        // Half an hour into March in Paraná is still February in Mato Grosso, key included.
        {"MT", nullptr, "2024-03-01T00:30:00-03:00", "2024-03-01T00:59:30-03:00",
         QStringLiteral("2024-02-29T23:30:00-04:00"), QStringLiteral("2402"), QStringLiteral("2024-02-29T23:59:30-04:00")},
        {"PR", nullptr, "2024-03-01T00:30:00-03:00", "2024-03-01T00:59:30-03:00",
         QStringLiteral("2024-03-01T00:30:00-03:00"), QStringLiteral("2403"), QStringLiteral("2024-03-01T00:59:30-03:00")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.uf) + " " + caso.emissao);
        exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET UF = :UF WHERE ID_ENTIDADE = "
                            "(SELECT EMITENTE_ID_ENTIDADE FROM MERVA_FIS.MDFE WHERE ID_MDFE = 7)"),
             {{"UF", QLatin1String(caso.uf)}});
        exec(QStringLiteral("UPDATE MERVA_MAT.ESTADO SET FUSO_HORARIO = :FUSO WHERE UF = :UF"),
             {{"FUSO", caso.fuso ? QVariant(QLatin1String(caso.fuso)) : QVariant()}, {"UF", QLatin1String(caso.uf)}});
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET DATA_EMISSAO = TO_DATE(:DATA, 'YYYY-MM-DD HH24:MI:SS') "
                             "WHERE ID_MDFE = 7"),
             {{"DATA", relogioDoBanco(QLatin1String(caso.emissao))}});

        const EmissaoMDFe emissao = prepararEmissaoMDFe(kManifestoDemo, 1);
        EXPECT_EQ(emissao.dhEmi, caso.dhEmi);
        EXPECT_EQ(emissao.chave.mid(2, 4), caso.anoMesDaChave);

        // The events read the state's zone as the cancellation and the closing do, and the
        // server's clock.
        const QDateTime relogio = QDateTime::fromString(
            relogioDoBanco(QLatin1String(caso.evento)), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString fuso = valor(QStringLiteral("SELECT ES.FUSO_HORARIO FROM MERVA_FIS.V_MDFE M "
                                                  "LEFT JOIN MERVA_MAT.ESTADO ES ON ES.UF = M.EMITENTE_UF "
                                                  "WHERE M.ID_MDFE = 7")).toString();
        EXPECT_EQ(dataHoraEventoMDFe(relogio, fuso, QLatin1String(caso.uf)), caso.dhEvento);
    }
}

} // namespace
