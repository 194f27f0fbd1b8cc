/*
 * Registers the bank slips of a page's notes through the slip API and prints them, or leaves the
 * work to the page's own generator, depending on the remittance type of the titles' account. The
 * same code serves a romaneio page, which starts from many notes, and a single-note page, which
 * starts from the note's titles. The queries feed one another through their beforeOpen hooks,
 * which fill the CLAUSULA_IN key lists and parameters, so the order of opening matters: first the
 * API for the SQL text, then the notes, then the titles, then the bank remarks. The key lists and
 * open queries are state shared between steps and are cleared when a registration ends, even by an
 * exception.
 */
#include "edoc_core/nfe/boletos_notas.h"

#include "edoc_core/boletos_plugboleto.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/nfe/envio_nfe.h"
#include "edoc_core/impressao_boleto.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/transaction.h"

#include <QCursor>
#include <QDate>
#include <QGuiApplication>

namespace {

// A transshipped romaneio is matched by its master's number, so key list 13 has to hold master
// numbers for those.
const QString kSqlNotasPlugBoleto = QStringLiteral(
    "SELECT /*PRG#5122*/ NS.ID_NOTA_FISCAL, NS.SEQUENCIAL_NOTA_SAIDA FROM MERVA_MAT.NOTA_SAIDA NS "
    "JOIN MERVA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO "
    "WHERE DECODE(NVL(R.TRANSBORDO_CARGA, 0), 1, R.SEQUENCIAL_ROMANEIO_MESTRE, R.SEQUENCIAL_ROMANEIO) IN "
    "(SELECT CI.NUMERO FROM MERVA.CLAUSULA_IN CI WHERE CI.CHAVE = 13) "
    "ORDER BY NS.SEQUENCIAL_NOTA_SAIDA");

const QString kSqlNotaSaidaPlugBoleto = QStringLiteral(
    "SELECT /*PRG#5123*/ RT.SEQUENCIAL_TITULO_RECEBER FROM MERVA_MAT.NOTA_SAIDA NS "
    "JOIN MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT ON RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA "
    "WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL ORDER BY RT.SEQUENCIAL_TITULO_RECEBER");

// An account linked to a PlugBoleto account reports 'PG' whatever its own TIPO_REMESSA says.
const QString kSqlTipoRemessa = QStringLiteral(
    "SELECT /*PRG#5124*/ DECODE(C.ID_CONTA_PLUGBOLETO, NULL, C.TIPO_REMESSA, 'PG') TIPO_REMESSA "
    "FROM MERVA_FIN.CONTA_CORRENTE C WHERE C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE");

// The hourglass while the API works, the normal cursor back however the step ends.
class CursorEspera
{
public:
    CursorEspera()
    {
        // Without a GUI application there is no cursor to override; the flag makes the destructor
        // restore only what was set here.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_ativo = true;
        }
    }
    ~CursorEspera()
    {
        if (m_ativo)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor twice for a single override.
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;

private:
    bool m_ativo = false;
};

// A lone "." counts as no number, just like blank text, also with spaces around it.
bool semNumeroBanco(const db::DataSet& titulos)
{
    const QString numero = titulos.fieldByName(QStringLiteral("NUMERO_TITULO_BANCO")).asString().trimmed();
    return numero.isEmpty() || numero == QLatin1String(".");
}

} // namespace

// Only names, texts and hooks are set here; nothing is opened. The title and bank remark queries
// get their text later from api(), so they cannot be opened before it has run.
BoletosNotas::BoletosNotas(Pagina pagina) : m_pagina(std::move(pagina))
{
    Q_NotasPlugBoleto.setObjectName(QStringLiteral("Q_NotasPlugBoleto"));
    Q_NotasPlugBoleto.setSqlText(kSqlNotasPlugBoleto);
    Q_NotasPlugBoleto.beforeOpen = [this](db::DataSet&) { Q_NotasPlugBoletoBeforeOpen(); };
    Q_NotaSaidaPlugBoleto.setObjectName(QStringLiteral("Q_NotaSaidaPlugBoleto"));
    Q_NotaSaidaPlugBoleto.setSqlText(kSqlNotaSaidaPlugBoleto);
    Q_NotaSaidaPlugBoleto.beforeOpen = [this](db::DataSet&) { Q_NotaSaidaPlugBoletoBeforeOpen(); };
    Q_ParametrosPlugBoleto.setObjectName(QStringLiteral("Q_ParametrosPlugBoleto"));
    Q_ParametrosPlugBoleto.beforeOpen = [this](db::DataSet&) { Visi(); };
    Q_Obs_Bancos.setObjectName(QStringLiteral("Q_Obs_Bancos"));
    Q_Obs_Bancos.beforeOpen = [this](db::DataSet&) { Q_Obs_BancosBeforeOpen(); };
}

BoletosNotas::~BoletosNotas() = default;

// Creates the client on first use and takes both SQL texts from it. When creation fails m_api
// stays null, so the next call tries again and throws again.
IBoletosPlugBoleto& BoletosNotas::api()
{
    if (!m_api) {
        m_api = criarBoletosPlugBoleto();
        if (!m_api)
            throw platform::Error(QStringLiteral("O registro de boletos pela API não está disponível nesta instalação."));
        FSQLPlugBoleto = m_api->sqlTitulos();
        Q_Obs_Bancos.setSqlText(m_api->sqlObservacoes());
    }
    return *m_api;
}

// The list is emptied even when the page gives no romaneios; the notes query then finds nothing
// instead of reusing old numbers.
void BoletosNotas::Q_NotasPlugBoletoBeforeOpen()
{
    LimpaClausulaIn(13);
    if (m_pagina.romaneios)
        for (const double romaneio : m_pagina.romaneios())
            InsereClausulaIn(13, romaneio);
}

void BoletosNotas::Q_NotaSaidaPlugBoletoBeforeOpen()
{
    Q_NotaSaidaPlugBoleto.paramByName(QStringLiteral("ID_NOTA_FISCAL"))
        .setAsFloat(m_pagina.notaAtual ? m_pagina.notaAtual() : 0);
}

// Prepares the title query just before it opens. On a romaneio page the notes go into key list 9
// and select through CRITERIO-01; on a note page the titles go into key list 10 and select through
// CRITERIO-00.
void BoletosNotas::Visi()
{
    // Each opening starts from the design text, so the blocks and the order clause are set once.
    Q_ParametrosPlugBoleto.setSqlText(FSQLPlugBoleto);
    const int chave = m_pagina.romaneio ? 9 : 10;
    db::Query& origem = m_pagina.romaneio ? Q_NotasPlugBoleto : Q_NotaSaidaPlugBoleto;
    const QString campo =
        m_pagina.romaneio ? QStringLiteral("SEQUENCIAL_NOTA_SAIDA") : QStringLiteral("SEQUENCIAL_TITULO_RECEBER");
    LimpaClausulaIn(chave);
    // An origin that is already open is used with the rows it has, so callers run
    // reabrirNotasPlugBoleto first when the page's selection may have changed. Opening it here
    // runs its own hook as well.
    if (!origem.active())
        origem.open();
    // The origin may have been read to its end by an earlier opening, hence the rewind.
    for (origem.first(); !origem.eof(); origem.next())
        InsereClausulaIn(chave, origem.fieldByName(campo).asFloat());
    // Both blocks are switched off before one is switched on, so exactly one criterion is left
    // active.
    Ativa_Desativa_BlocoSQL(Q_ParametrosPlugBoleto, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")},
                            false);
    Ativa_Desativa_BlocoSQL(Q_ParametrosPlugBoleto,
                            {m_pagina.romaneio ? QStringLiteral("CRITERIO-01") : QStringLiteral("CRITERIO-00")}, true);
    Q_ParametrosPlugBoleto.addSql(QStringLiteral(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER "));
    Q_ParametrosPlugBoleto.paramByName(QStringLiteral("OPCAO_VALOR")).setAsInteger(0);
    Q_ParametrosPlugBoleto.paramByName(QStringLiteral("DATA_BASE")).setAsDateTime(QDate::currentDate().startOfDay());
}

// Bank and account come from the title query's current row, so that query must be open and on the
// wanted title. The values are taken once per opening: a title of another bank needs this query
// closed and opened again.
void BoletosNotas::Q_Obs_BancosBeforeOpen()
{
    Q_Obs_Bancos.paramByName(QStringLiteral("BANCO"))
        .setValue(Q_ParametrosPlugBoleto.fieldByName(QStringLiteral("CODIGO_BANCO")).value());
    Q_Obs_Bancos.paramByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .setValue(Q_ParametrosPlugBoleto.fieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).value());
}

// Closing first makes the open run the hook again, which reads the page's present romaneios or
// note.
void BoletosNotas::reabrirNotasPlugBoleto()
{
    db::Query& notas = m_pagina.romaneio ? Q_NotasPlugBoleto : Q_NotaSaidaPlugBoleto;
    notas.close();
    notas.open();
}

void BoletosNotas::restaurarSQLPlugBoleto()
{
    // Called for its effect: the first call loads FSQLPlugBoleto, which the next lines and the
    // hook need.
    api();
    Q_ParametrosPlugBoleto.close();
    Q_ParametrosPlugBoleto.setSqlText(FSQLPlugBoleto);
    Q_ParametrosPlugBoleto.open();
}

void BoletosNotas::fecharConsultasPlugBoleto()
{
    for (db::Query* q : {&Q_ParametrosPlugBoleto, &Q_NotasPlugBoleto, &Q_NotaSaidaPlugBoleto, &Q_Obs_Bancos})
        q->close();
}

// The first title in the query's order decides for the whole selection: with titles of accounts
// typed PG and SM, in that order, the answer is PG. The queries stay open for the caller to close.
QString BoletosNotas::retornaTipoRemessa()
{
    reabrirNotasPlugBoleto();
    restaurarSQLPlugBoleto();
    db::Query tipo;
    tipo.setSqlText(kSqlTipoRemessa);
    tipo.paramByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .setValue(Q_ParametrosPlugBoleto.fieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).value());
    tipo.open();
    // A missing account and a blank type both fall back to "SM".
    const QString remessa = tipo.isEmpty() ? QString() : tipo.fieldByName(QStringLiteral("TIPO_REMESSA")).asString().trimmed();
    return remessa.isEmpty() ? QStringLiteral("SM") : remessa;
}

// The title number travels as a double; the cast to qint64 in the message keeps it whole, as
// 12345678 would otherwise print as 1.23457e+07.
void BoletosNotas::gerarNossoNumero(double sequencial_titulo_receber, IExibirLog& log)
{
    db::Query bloco;
    bloco.setSqlText(QStringLiteral(
        "BEGIN MERVA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(:P_SEQUENCIAL_TITULO_RECEBER); END;"));
    bloco.paramByName(QStringLiteral("P_SEQUENCIAL_TITULO_RECEBER")).setAsFloat(sequencial_titulo_receber);
    // Inside a caller's transaction the number joins the caller's work, which is never committed here.
    try {
        db::Transaction transacao(bloco.database());
        bloco.execSql();
        transacao.commit();
    } catch (const std::exception& e) {
        // The title goes on without its number, as it always has; the log says why it has none.
        log.exibirLog(QStringLiteral("Não foi possível gerar o Nosso Número do título %1: %2")
                          .arg(qint64(sequencial_titulo_receber))
                          .arg(platform::messageOf(e)),
                      edoc::cor::falha());
    }
}

void BoletosNotas::registrarBoletosPlugBoleto(IExibirLog& log)
{
    try {
        IBoletosPlugBoleto& cliente = api();
        reabrirNotasPlugBoleto();
        restaurarSQLPlugBoleto();
        // Every title lacking a bank number gets one, whatever the first title has.
        QList<double> semNumero;
        // The titles are collected first and numbered afterwards, so the query is not reopened
        // while it is being walked.
        for (Q_ParametrosPlugBoleto.first(); !Q_ParametrosPlugBoleto.eof(); Q_ParametrosPlugBoleto.next())
            if (semNumeroBanco(Q_ParametrosPlugBoleto))
                semNumero << Q_ParametrosPlugBoleto.fieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).asFloat();
        if (!semNumero.isEmpty()) {
            for (const double titulo : semNumero)
                gerarNossoNumero(titulo, log);
            // The open rows still show the blank numbers; reopening brings in the ones just
            // generated before the titles are sent.
            restaurarSQLPlugBoleto();
        }
        log.exibirLog(QStringLiteral("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde..."));
        {
            // The inner block ends the hourglass before the lists and queries are cleaned up.
            const CursorEspera espera;
            cliente.IncluirBoletosPlugBoleto(Q_ParametrosPlugBoleto, Q_Obs_Bancos, &log);
            esperarProcessandoEventos(150);
            imprimirBoletosGerados();
        }
    } catch (...) {
        // Cleanup runs before the rethrow, so the caller still gets the original exception but no
        // leftover lists or open queries.
        encerrarBoletosPlugBoleto();
        throw;
    }
    encerrarBoletosPlugBoleto();
}

void BoletosNotas::imprimirBoletosGerados()
{
    // The titles reopened carry the integration ids just stored, and the environment and
    // beneficiary each print request reads.
    restaurarSQLPlugBoleto();
    LimpaClausulaIn(12);
    double primeiro = 0;
    // Zero in primeiro means no title found yet. With titles 501 without an id, 502 and 503, list
    // 12 receives 502 and 503 and primeiro is 502.
    for (Q_ParametrosPlugBoleto.first(); !Q_ParametrosPlugBoleto.eof(); Q_ParametrosPlugBoleto.next()) {
        // A title another desktop is registering has no slip of this run to show.
        if (idBoletoPlugBoleto(Q_ParametrosPlugBoleto.fieldByName(QStringLiteral("ID_INTEGRACAO_PLUGBOLETO")).asString())
                .isEmpty())
            continue;
        const double titulo = Q_ParametrosPlugBoleto.fieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).asFloat();
        if (primeiro == 0)
            primeiro = titulo;
        InsereClausulaIn(12, titulo);
    }
    if (primeiro == 0)
        return;
    // The request gets the whole title query, not just the titles put in list 12.
    api().ImprimirBoletosPlugBoleto(Q_ParametrosPlugBoleto, QStringLiteral("GESTAO_VENDAS"), QString(),
                                    QStringLiteral("E-DOC"));
    // Without a print form the step ends quietly; the API's print request has been made by then.
    const std::unique_ptr<IImpressaoBoleto> formulario = criarImpressaoBoleto();
    if (!formulario)
        return;
    formulario->ImprimeBoletoGerado(primeiro, true);
    formulario->fecharConsultas();
}

void BoletosNotas::encerrarBoletosPlugBoleto()
{
    // These are the lists this class fills: 9 or 10 for the titles, 12 for printing, 13 for the
    // romaneios. Each has its own try, so one failed clearing skips neither the others nor the
    // closing of the queries.
    for (const int chave : {9, 10, 12, 13}) {
        try {
            LimpaClausulaIn(chave);
        } catch (const std::exception&) {
            // The lists are only read inside one step; a leftover is cleared by the next.
        }
    }
    fecharConsultasPlugBoleto();
}

// Chooses the path by remittance type: PM, PA and PG register through the API, SM runs
// gerarBoletos when one was given, and another type does nothing and logs nothing. Standard
// exceptions end here as a red line and do not reach the caller.
void gerarBoletosNotas(BoletosNotas& boletos, IExibirLog& log, const std::function<void()>& gerarBoletos)
{
    try {
        const QString tipo = boletos.retornaTipoRemessa();
        // Closed so that the chosen path starts from fresh rows instead of those read to find the
        // type.
        boletos.fecharConsultasPlugBoleto();
        if (tipo == QLatin1String("PM") || tipo == QLatin1String("PA") || tipo == QLatin1String("PG"))
            boletos.registrarBoletosPlugBoleto(log);
        else if (tipo == QLatin1String("SM") && gerarBoletos)
            gerarBoletos();
    } catch (const std::exception& e) {
        log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}
