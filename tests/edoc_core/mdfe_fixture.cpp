/*
 * Puts each MDF-e test in the same starting state and gives it helpers to send manifests and read
 * the outcome. SetUp loads the demo rows, pins manifest 7's key and dates, shifts the server clock
 * and configures the kit component. A send goes through selecionar, which fills key list 1 and
 * opens the query that EnvioMDFe then reads. That query lives in m_selecao, so it outlasts the
 * call but not the next selection.
 */
#include "mdfe_fixture.h"

#include "frame/U_MERVA.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/session_context.h"
#include "platform/kit/kit.h"
#include "standin/erp/erp_database.h"

#include <QDateTime>
#include <QSettings>

QStringList LogGravado::textos() const
{
    QStringList textos;
    for (const Linha& linha : linhas)
        textos.append(linha.texto);
    return textos;
}

namespace {

db::Params parametros(std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    db::Params params;
    for (const auto& [nome, valor] : valores)
        params.add(QLatin1String(nome)).setValue(valor);
    return params;
}

} // namespace

void MDFeFixture::fixarManifestoDemo(db::Connection& banco)
{
    // The function is static and works on the connection it is given, so it can't use the
    // fixture's own exec, which is tied to m_banco.
    const auto exec = [&banco](const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {}) {
        banco.execute(sql, parametros(valores));
    };
    // Fixed dates (every manifest's issue) and key make manifest 7's TX2 the same on every run, in
    // every zone.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET DATA_EMISSAO = TO_DATE(:DATA, 'YYYY-MM-DD HH24:MI:SS')"),
         {{"DATA", relogioDoBanco(QStringLiteral("2024-03-05T14:00:00-03:00"))}});
    // The digit 5 repeats the last character of kChave7, so the two must change together.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET CHAVE_ACESSO = :CHAVE, CHAVE_ACESSO_DIGITO = 5 WHERE ID_MDFE = 7"),
         {{"CHAVE", kChave7}});
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE_DOCUMENTO SET DATA_EMISSAO = TO_DATE('04/03/2024', 'DD/MM/YYYY') "
                        "WHERE ID_MDFE = 7"));
    // Instalment 3 falls due on 5 May and the other instalments of payment 5 on 5 April.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE_PAGAMENTO_PRAZO SET DATA_VENCIMENTO = DECODE(ID_MDFE_PAGAMENTO_PRAZO, "
                        "3, TO_DATE('05/05/2024', 'DD/MM/YYYY'), TO_DATE('05/04/2024', 'DD/MM/YYYY')) "
                        "WHERE ID_MDFE_PAGAMENTO_FRETE = 5"));
}

void MDFeFixture::SetUp()
{
    KitFixture::SetUp();
    erp::loadDemoData(m_banco.connection());
    fixarManifestoDemo(m_banco.connection());
    // The database's clock runs a minute after the authority's (2024-03-05T14:07:09-03:00): events
    // are dated by it, and the authority refuses dates it has not reached.
    db::ServerClock::setOffsetSeconds(
        QDateTime::currentDateTimeUtc().secsTo(QDateTime::fromString(QStringLiteral("2024-03-05T14:08:00-03:00"), Qt::ISODate)));
    m_mdfe = kit::criarKitMDFe();
    // The company's own certificate: the authority checks its CNPJ against the emitter's.
    configurar(*m_mdfe, certificadoOutroCnpj());
    // These 14 digits also stand inside kChave7, after 41 (Paraná) and 2403 (year and month), so
    // another CNPJ would no longer match the pinned key.
    m_mdfe->setCNPJ(QStringLiteral("47.382.915/0001-72"));
    m_mdfe->setUF(QStringLiteral("PR"));
}

void MDFeFixture::TearDown()
{
    // The offset is set through a static call, not on the fixture, so it is put back to zero
    // before another test runs.
    db::ServerClock::setOffsetSeconds(0);
    m_selecao.reset();
    qunsetenv("MDFE_CSRT");
}

void MDFeFixture::exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    m_banco.exec(sql, parametros(valores));
}

QVariant MDFeFixture::valor(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    db::Query query;
    query.setSqlText(sql);
    for (const auto& [nome, v] : valores)
        query.paramByName(QLatin1String(nome)).setValue(v);
    query.open();
    // Only the first column of the first row is returned, and an invalid QVariant when no row
    // matches.
    return query.isEmpty() ? QVariant() : query.fields(0).value();
}

QString MDFeFixture::relogioDoBanco(const QString& instante)
{
    // 14:00:00-03:00 becomes 17:00:00 on a machine in UTC and 13:00:00 on one at -04:00.
    return QDateTime::fromString(instante, Qt::ISODate).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant MDFeFixture::coluna(const char* nome, int idMdfe)
{
    // A column name can't be a bound parameter, so it is spliced into the text; pass only literal
    // names.
    return valor(QStringLiteral("SELECT %1 FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID").arg(QLatin1String(nome)),
                 {{"ID", idMdfe}});
}

db::Query& MDFeFixture::selecionar(const QList<int>& ids)
{
    // The list is emptied first, or manifests of an earlier selection would be selected again.
    // Rows come back by NUMERO_MDFE, not in the order of ids.
    LimpaClausulaIn(1);
    for (const int id : ids)
        InsereClausulaIn(1, id);
    // Replacing the query invalidates any reference an earlier call returned.
    m_selecao = std::make_unique<db::Query>();
    m_selecao->setSqlText(QStringLiteral("SELECT ID_MDFE, NUMERO_MDFE, SITUACAO_MDFE FROM MERVA_FIS.MDFE "
                                         "WHERE ID_MDFE IN (SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 1) "
                                         "ORDER BY NUMERO_MDFE"));
    m_selecao->open();
    return *m_selecao;
}

void MDFeFixture::liberar(int idMdfe)
{
    // The situation is forced to 'A' so that the procedure starts from the same state whatever the
    // row held.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'A' WHERE ID_MDFE = :ID"), {{"ID", idMdfe}});
    exec(QStringLiteral("BEGIN merva_fis.pkg_mdfe.fechar_reabrir_mdfe(:ID); END;"), {{"ID", idMdfe}});
}

OpcoesEnvioMDFe MDFeFixture::opcoes() const
{
    OpcoesEnvioMDFe opcoes;
    opcoes.ambiente = QStringLiteral("H");
    opcoes.delimitador = QStringLiteral("|");
    return opcoes;
}

TRetornoManager MDFeFixture::enviar(const QList<int>& ids, const OpcoesEnvioMDFe& opcoes)
{
    EnvioMDFe envio(*m_mdfe, m_banco.database(), m_log);
    return envio.enviarLoteMDFe(selecionar(ids), ids, opcoes);
}

QStringList MDFeFixture::recebidos() const
{
    return m_diario.tx2Recebidos(kit::TipoDocumento::MDFe);
}

int MDFeFixture::chamadasKit() const
{
    // Counts every diary entry, whereas recebidos keeps only the MDF-e texts.
    return int(m_diario.diario().size());
}
