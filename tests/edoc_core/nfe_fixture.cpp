/*
 * Puts the demo notes into a state the NF-e tests can rely on: known keys, a fixed issue time, a
 * server clock just after it and a kit set up for one CNPJ in PR. The data must be loaded before
 * the keys are written, since they are UPDATEs on loaded rows. Small helpers run SQL with named
 * values and build a note's TX2 lines.
 */
#include "nfe_fixture.h"

#include "edoc_core/tx2/tx2_nfe_banco.h"
#include "platform/db/session_context.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/kit.h"
#include "standin/erp/erp_database.h"

#include <QDateTime>

// For 3501 the parts are 41, 2403, 47382915000172, 55001, 000003501, 1 and 10003501, 43 digits in
// all; the check digit computed over them makes the 44 of an access key.
QString NFeFixture::chaveDaNota(int idNota)
{
    // Both CNPJs share the root 47382915, so 3508 is a note of another branch, in another state.
    const int uf = idNota == 3508 ? 35 : 41;
    const QString cnpj = idNota == 3508 ? QStringLiteral("47382915000253") : QStringLiteral("47382915000172");
    const QString base = QString::number(uf) + QStringLiteral("2403") + cnpj + QStringLiteral("55001") +
                         QStringLiteral("%1").arg(idNota, 9, 10, QLatin1Char('0')) + QStringLiteral("1") +
                         QStringLiteral("%1").arg(10000000 + idNota, 8, 10, QLatin1Char('0'));
    return base + QString::number(kit::digitoChave(base));
}

void NFeFixture::SetUp()
{
    KitFixture::SetUp();
    erp::loadDemoData(m_banco.connection());
    for (int id = 3501; id <= 3508; ++id)
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :CHAVE, DATA_EMISSAO = :DATA "
                            "WHERE ID_NOTA_FISCAL = :ID"),
             {{"CHAVE", chaveDaNota(id)},
              {"DATA", QDateTime::fromString(QStringLiteral("2024-03-05T14:00:00-03:00"), Qt::ISODate).toLocalTime()},
              {"ID", id}});
    // The offset is the target minus the present time, negative on a run after that instant, so
    // the server clock reads 14:08, eight minutes after the notes' issue.
    db::ServerClock::setOffsetSeconds(QDateTime::currentDateTimeUtc().secsTo(
        QDateTime::fromString(QStringLiteral("2024-03-05T14:08:00-03:00"), Qt::ISODate)));
    m_nfe = kit::criarKitNFe();
    configurar(*m_nfe, certificadoOutroCnpj());
    m_nfe->setCNPJ(QStringLiteral("47.382.915/0001-72"));
    m_nfe->setUF(QStringLiteral("PR"));
}

// The offset is static state; left in place, it would shift the clock of later tests in the same
// process.
void NFeFixture::TearDown()
{
    db::ServerClock::setOffsetSeconds(0);
}

void NFeFixture::exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    db::Params parametros;
    for (const auto& [nome, v] : valores)
        parametros.add(QLatin1String(nome)).setValue(v);
    m_banco.exec(sql, parametros);
}

// Gives the first column of the first row, or an invalid QVariant when no row matches, which
// toString() turns into an empty string.
QVariant NFeFixture::valor(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    db::Query query;
    query.setSqlText(sql);
    for (const auto& [nome, v] : valores)
        query.paramByName(QLatin1String(nome)).setValue(v);
    query.open();
    return query.isEmpty() ? QVariant() : query.fields(0).value();
}

QStringList NFeFixture::tx2(int idNota)
{
    TNFe nota;
    nota.id_nota = idNota;
    OpcoesTX2NFe opcoes;
    opcoes.rotuloAmbiente = QStringLiteral("Homologação");
    opcoes.log = &m_log;
    gerarTX2NFe(nota, opcoes);
    return nota.NFe;
}
