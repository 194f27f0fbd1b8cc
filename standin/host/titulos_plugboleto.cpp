/*
 * Splits the titles by whether their account uses the bank-slip API, and registers, fetches and
 * opens the slips of those that do. Key list 10 carries the ids to the query over the titles,
 * which is opened once for registering and again for fetching. The remaining titles are returned
 * for the caller to handle.
 */
#include "standin/host/titulos_plugboleto.h"

#include "billing/U_EdocImpressaoBoleto.h"
#include "billing/U_PlugBoleto.h"
#include "billing/sql_impressao_boleto.h"
#include "billing/sql_plugboleto.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

#include <QDate>
#include <memory>

namespace host {
namespace {

// The query returns a row only for a title on such an account, so finding any row is the answer.
bool contaPlugBoleto(qint64 titulo)
{
    db::Query q;
    q.setSqlText(billing::sql::contaPlugBoletoTitulo());
    q.paramByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(double(titulo));
    q.open();
    return !q.isEmpty();
}

} // namespace

QList<qint64> geraBoletosPlugBoleto(const QList<qint64>& titulos)
{
    QList<qint64> api, locais;
    // Each title lands in exactly one of the two lists, in the order given.
    for (const qint64 titulo : titulos)
        (contaPlugBoleto(titulo) ? api : locais) << titulo;
    // With nothing for the API, key list 10 is left untouched.
    if (api.isEmpty())
        return locais;

    LimpaClausulaIn(10);
    for (const qint64 titulo : api)
        InsereClausulaIn(10, double(titulo));
    db::Query q;
    q.setSqlText(billing::sql::titulosPlugBoleto());
    Ativa_Desativa_BlocoSQL(q, {QStringLiteral("CRITERIO-01")}, false);
    q.addSql(QStringLiteral(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER "));
    q.paramByName(QStringLiteral("OPCAO_VALOR")).setAsInteger(0);
    q.paramByName(QStringLiteral("DATA_BASE")).setAsDateTime(QDate::currentDate().startOfDay());
    db::Query observacoes;
    observacoes.setSqlText(billing::sql::observacaoBanco());
    // Runs at each opening of observacoes and takes bank and account from the current row of q, so
    // the notes fit the title being processed. Both queries are captured by reference and must
    // outlive the calls that open them.
    observacoes.beforeOpen = [&](db::DataSet&) {
        observacoes.paramByName(QStringLiteral("BANCO"))
            .setValue(q.fieldByName(QStringLiteral("CODIGO_BANCO")).value());
        observacoes.paramByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
            .setValue(q.fieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).value());
    };
    q.open();
    billing::IncluirBoletosPlugBoleto(q, observacoes, nullptr);

    // Reopened for the ids just stored.
    q.close();
    // The first result was read before registration, so without a new opening the printing step
    // would not see what was stored.
    q.open();
    billing::ImprimirBoletosPlugBoleto(q, QStringLiteral("FINANCEIRO"), QString(),
                                       QStringLiteral("TITULOS_RECEBER"));
    q.first();
    const double primeiro = q.fieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).asFloat();
    auto form = std::make_unique<TF_eDocImpressaoBoleto>();
    F_eDocImpressaoBoleto = form.get();
    // The emptiness test comes first, so no slip is asked for when the query returns no title.
    // Only the first title in note order is opened, and a failure to open it is just a warning.
    if (!q.isEmpty() && !form->ImprimeBoletoGerado(primeiro, true))
        ui::warning(QStringLiteral("Não foi possível abrir o boleto do título %1.")
                        .arg(q.fieldByName(QStringLiteral("NUMERO_TITULO")).asString()));
    form->fecharConsultas();
    // Emptied before returning, as the caller fills the same list with the remaining titles.
    LimpaClausulaIn(10);
    return locais;
}

} // namespace host
