/*
 * Supplies the steps that surround the sending, resolving and cancelling of NF-e: payment
 * authorisations, billing, slips and trip monitoring. The sending and cancelling code receives
 * them as functions and calls them at its own points, so it needs no knowledge of these
 * integrations. Each function holds a pointer to the frame, which therefore has to outlive the
 * structure it was put in. The company's parameters are read from the database when a step runs,
 * and they decide which integrations take part.
 */
#include "edoc_kit/edoc_etapas_nfe.h"

#include "edoc_core/acompanhamento_romaneios.h"
#include "edoc_core/nfe/boletos_notas.h"
#include "edoc_core/nfe/boletos_notas_servidor.h"
#include "edoc_core/nfe/cartao_notas.h"
#include "edoc_core/monitoramento_viagem.h"
#include "edoc_core/rotinas_documentos.h"
#include "edoc_core/nfe/supplier_pay.h"
#include "edoc_frame/boletos_paginas.h"
#include "edoc_frame/manifesto_ativo.h"
#include "edoc_frame/moldura_edoc.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace edoc {

namespace {

// The page company's sales parameters: trip monitoring through layout R, traceability export, and
// the trip-monitoring trigger of layouts T and A.
struct IntegracoesEmpresa
{
    bool monitoramentoXml = false;
    bool safeTrace = false;
    bool monitoramentoViagem = false;
};

// Runs two queries on each call and keeps nothing, so a changed parameter counts from the next
// step on. A company without a row in either query keeps all three flags false.
IntegracoesEmpresa integracoesEmpresa(double empresa)
{
    IntegracoesEmpresa integracoes;
    db::Query vendas;
    vendas.setSqlText(sqlParametrosVendas());
    vendas.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    vendas.open();
    if (!vendas.isEmpty()) {
        // Only the value 1 switches an integration on; this flag does not look at the layout,
        // unlike the one from the second query.
        integracoes.monitoramentoXml = vendas.fieldByName(QStringLiteral("UTILIZA_MONITORAMENTO_VIAGEM")).asInteger() == 1;
        integracoes.safeTrace = vendas.fieldByName(QStringLiteral("INTEGRA_SAFE_TRACE")).asInteger() == 1;
    }
    // Q_ValidaMonitoramentoInegracao
    db::Query gatilho;
    gatilho.setSqlText(QStringLiteral(
        "SELECT /*PRG#5125*/ NVL(P.UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM, P.LAYOUT_INTEGRACAO "
        "FROM MERVA_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    gatilho.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    gatilho.open();
    if (!gatilho.isEmpty()) {
        // Trimmed so that a padded "T " still counts as T. With the parameter at 1, layout "T" or
        // "A" turns the trigger on, while "R" leaves it off.
        const QString layout = gatilho.fieldByName(QStringLiteral("LAYOUT_INTEGRACAO")).asString().trimmed();
        integracoes.monitoramentoViagem =
            gatilho.fieldByName(QStringLiteral("UTILIZA_MONITORAMENTO_VIAGEM")).asInteger() == 1 &&
            (layout == QLatin1String("T") || layout == QLatin1String("A"));
    }
    return integracoes;
}

// The company of the page's listed documents; 0 when it lists none.
double empresaDaPagina(const MolduraEdoc& m)
{
    const db::DataSet* lista = m.retornaQueryPagina();
    if (!lista || !lista->active() || lista->isEmpty())
        return 0;
    // Taken from the row the list stands on; the list is neither moved nor checked for notes of
    // other companies.
    return lista->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
}

// Shared by the normal send and by the resolve, so both bill in the same order: the billing is
// sent first, then the slips are requested, then the card transactions are captured.
void faturamentoSupplierPayECartao(MolduraEdoc& m)
{
    enviarFaturamentoSupplierPay(m);
    solicitarBoletosSupplierPay(m);
    capturarTransacoesCartao(m);
}

} // namespace

void preencherEtapasEnvioNFe(EtapasEnvioNFe& etapas, MolduraEdoc& moldura)
{
    MolduraEdoc* m = &moldura;
    // Both authorisation checks run before the lot, and an exception from the first keeps the
    // second from running.
    etapas.antesDoLote = [m](db::DataSet&) {
        validarPreAutorizacaoSupplierPay(*m);
        consultarPreAutorizacoesCartao(*m);
    };
    etapas.depoisDoLote = [m](db::DataSet&) { faturamentoSupplierPayECartao(*m); };
    etapas.boletosAposFaturamento = [m](db::DataSet& selecao) {
        // The rows are read again first, so that the slips are made from what the database holds
        // after the lot and not from the values loaded before it.
        selecao.refresh();
        // By the account's remittance kind: the slip form makes them ("SM"), or the bank-slip API
        // registers and prints them.
        gerarBoletosNotas(selecao, *m, [m](db::DataSet&) {
            BoletosNotas(paginaBoletosNotas(*m)).registrarBoletosPlugBoleto(*m);
        });
    };
    etapas.remarcarSelecao = [m](db::DataSet& selecao) { m->remarcarSelecao(selecao); };
    etapas.monitoramento = [m](db::DataSet&) {
        // Looked up when the step runs and not when the structure is filled, so it follows the
        // documents the page lists at that time. The three integrations below are independent, and
        // one company may use them all.
        const double empresa = empresaDaPagina(*m);
        const IntegracoesEmpresa integracoes = integracoesEmpresa(empresa);
        if (integracoes.monitoramentoXml)
            enviarXmlMonitoramentoViagem(m->servicos.integracaoMonitoramento, empresa, *m);
        if (integracoes.safeTrace)
            enviarXmlSafeTrace(m->servicos.integracaoSafeTrace, empresa, *m);
        if (integracoes.monitoramentoViagem)
            integrarMonitoramentoViagem(m->servicos.monitoramentoViagem, int(empresa), *m);
    };
}

// The returned function keeps a pointer to the frame and may be called later, so the frame must
// still exist then.
std::function<void(db::DataSet& notas)> etapasAposResolverNFe(MolduraEdoc& moldura)
{
    MolduraEdoc* m = &moldura;
    return [m](db::DataSet& notas) {
        m->remarcarSelecao(notas);
        faturamentoSupplierPayECartao(*m);
        // Goes through the whole set, not just the current note, and leaves it past the last row;
        // a caller that needs a row afterwards has to position it again.
        for (notas.first(); !notas.eof(); notas.next())
            cancelarSupplierPay(notas.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat(), *m);
    };
}

// Sets just these two functions; whatever else the caller put into the structure stays as it is.
void preencherDialogosCancelamentoNFe(DialogosCancelamentoNFe& dialogos, MolduraEdoc& moldura)
{
    MolduraEdoc* m = &moldura;
    dialogos.manifestoAtivo = [](double id_nota) { return descricaoMDFeAtivo(0, id_nota); };
    dialogos.cancelarFaturamentoSupplierPay = [m](double id_nota) { cancelarSupplierPay(id_nota, *m); };
}

void aposCancelamentoNFe(MolduraEdoc& moldura)
{
    const double empresa = empresaDaPagina(moldura);
    // The parameters are read anew here, so the cancellation follows the setting in force now,
    // even if it was different when the note was sent.
    if (integracoesEmpresa(empresa).monitoramentoXml)
        cancelarIntegracaoMonitoramento(moldura.servicos.integracaoMonitoramento, empresa, moldura);
}

} // namespace edoc
