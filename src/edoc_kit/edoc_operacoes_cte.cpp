#include "edoc_kit/edoc_operacoes_cte.h"

#include "edoc_core/cte/averbacao_cte_manager.h"
#include "edoc_core/cte/cancelamento_cte.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/cte/envio_cte.h"
#include "edoc_core/modos_emissao.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "platform/ui/message_dialogs.h"

namespace edoc {

void OperacoesCTeKit::prepararPainel(PaginaCTeComum& pagina)
{
    IMolduraManager& m = pagina.moldura();
    m.recarregarParametros();
    m.carregarMotivosContingencia(m.parametros().fieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).asString());
    ::consultarStatusServicoCTe(m_spdCTe, m);
    m.setGroupBoxMotivoContingenciaVisivel(m_spdCTe.ModoOperacao() != kit::ModoCTe::moNormal);
    m.setLblAmbiente(m_spdCTe.ambiente() == kit::Ambiente::Producao ? QStringLiteral("Produção")
                                                                     : QStringLiteral("Homologação"));
}

void OperacoesCTeKit::carregarModos(PaginaCTeComum& pagina)
{
    IMolduraManager& m = pagina.moldura();
    m.recarregarParametros();
    ::carregarModosEmissaoCTe(m.listaModos(), m, m_spdCTe.UF(),
                              ::verificarPermiteContingenciaFSDA(
                                  pagina.Q_Lista->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat()));
}

void OperacoesCTeKit::prepararModoEmissao(PaginaCTeComum& pagina)
{
    IMolduraManager& m = pagina.moldura();
    m.recarregarParametros();
    m.listaModos().setCurrentIndex(0);
    m.setGroupBoxMotivoContingenciaVisivel(m_spdCTe.ModoOperacao() != kit::ModoCTe::moNormal);
}

void OperacoesCTeKit::enviar(PaginaCTeComum& pagina, db::Query& selecao)
{
    IMolduraManager& m = pagina.moldura();
    EnvioCTe envio(m_spdCTe, m);
    if (envio.enviarSelecao(selecao, pagina.ordemExibicao(), pagina.opcoesEnvioCTe(),
                            [](const QString& aviso) { ui::warning(aviso); }, [&m] { m.limparLog(); })) {
        m.exibirLog(QString());
        enviarEmailAposAutorizacao(pagina, selecao);
        averbarSeguroCTe(pagina);
    }
}

void OperacoesCTeKit::resolver(PaginaCTeComum& pagina, db::Query& selecao)
{
    IMolduraManager& m = pagina.moldura();
    m.limparLog();
    EnvioCTe envio(m_spdCTe, m);
    if (envio.resolverSelecao(selecao, pagina.opcoesEnvioCTe(), [](const QString& aviso) { ui::warning(aviso); }))
        averbarSeguroCTe(pagina);
}

void OperacoesCTeKit::cancelar(PaginaCTeComum& pagina, db::Query& selecao)
{
    const std::optional<TDadosCancelamento> dados = pagina.solicitarCancelamentoCTe(selecao);
    if (!dados)
        return;
    try {
        CancelamentoCTe(m_spdCTe, selecao.database(), pagina.moldura(), PaginaCTeComum::dialogosCancelamentoCTe())
            .gerenciaCancelamentoCTe(selecao, *dados);
    } catch (...) {
        if (dados->cancelar)
            averbarSeguroCTe(pagina);
        throw;
    }
    if (dados->cancelar)
        averbarSeguroCTe(pagina);
}

void OperacoesCTeKit::averbarSeguroCTe(PaginaCTeComum& pagina)
{
    if (!m_seguro)
        return;
    ::averbarSeguroCTe(*m_seguro, *pagina.selecionarCTe(), pagina.moldura());
    // The run left the selection on the pending cancellations; the user's ticks are what the list
    // shows again.
    pagina.remarcarSelecaoCTe(*pagina.selecionarCTe());
}

void OperacoesCTeKit::btnAverbarSeguroClick(PaginaCTeComum& pagina)
{
    IMolduraManager& m = pagina.moldura();
    m.limparLog();
    m.exibirLog(QStringLiteral("Iniciando processo de Averbação Seguro CTe..."));
    if (!m_seguro) {
        m.exibirLog(QStringLiteral("Averbação de seguro não disponível nesta instalação."), cor::falha());
        return;
    }
    try {
        averbarSeguroCTe(pagina);
    } catch (const std::exception&) {
        // The manual endorsement ends quietly; its lines are in the log.
    }
}

} // namespace edoc
