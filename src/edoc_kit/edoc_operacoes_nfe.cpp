#include "edoc_kit/edoc_operacoes_nfe.h"

#include "edoc_kit/edoc_etapas_nfe.h"
#include "edoc_frame/moldura_edoc.h"

#include "edoc_frame/cancelamento_selecao_nfe.h"
#include "edoc_frame/pasta_exportacao.h"
#include "edoc_core/nfe/boletos_notas_servidor.h"
#include "edoc_core/nfe/cancelamento_nfe.h"
#include "edoc_core/nfe/contingencia_nfe.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/nfe/email_nfe.h"
#include "edoc_core/nfe/envio_nfe.h"
#include "edoc_core/moldura_manager.h"
#include "edoc_core/nfe/resolucao_nfe.h"
#include "edoc_core/relatorios/preferencias_impressao.h"
#include "edoc_frame/documentos_notas.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "platform/ui/message_dialogs.h"

namespace edoc {

namespace {

bool perguntar(const QString& pergunta)
{
    return ui::confirmation(pergunta) == ui::Button::Yes;
}

// A check's warning ends the operation silently.
void exigir(const QString& aviso)
{
    if (aviso.isEmpty())
        return;
    ui::warning(aviso);
    throw platform::Abort();
}

} // namespace

OperacoesNFe::OperacoesNFe(IMolduraManager& moldura, kit::IKitNFe& spdNFe, Pagina pagina)
    : m_moldura(moldura), m_spdNFe(spdNFe), m_pagina(std::move(pagina))
{
}

void OperacoesNFe::enviar()
{
    IMolduraManager& m = m_moldura;
    db::Query& selecao = *m_pagina.selecionar();
    if (!m_pagina.verificaSelecaoEnvio(QStringLiteral("E")))
        return;
    const TFormaEmissao forma = m_pagina.formaEmissao();
    ConfiguracaoEnvioNFe configuracao;
    configuracao.intervaloConsulta = m.intervaloConsultaSefaz();
    configuracao.numeroTentativas = m.numeroTentativasSefaz();
    configuracao.descricaoFormaEmissao = forma.descricao;
    configuracao.opcoesTX2.rotuloAmbiente = m.ambiente();
    configuracao.opcoesTX2.log = &m;
    configuracao.opcoesTX2.impressora = impressoraEdocUsuario();
    configuracao.paginaOrdemCompra = m.paginaAtiva(TipoPagina::OrdemCompra);
    const QString motivo = m.motivoContingencia();
    configuracao.aplicarFormaEmissao = [forma, motivo](TNFe& nota) { aplicarFormaEmissaoNFe(nota, forma, motivo); };
    configuracao.voltarModoNormal = [motivo](double id) { setarFormaEmissaoNFe(int(id), 1, motivo); };
    configuracao.mostrarErro = [](const QString& texto) { ui::error(texto); };
    if (auto* moldura = dynamic_cast<MolduraEdoc*>(&m))
        configuracao.atualizarNumeroNota = [moldura](db::DataSet& nota) { moldura->atualizarNumeroNota(nota); };

    EtapasEnvioNFe etapas;
    etapas.paginaRomaneio = m.paginaAtiva(TipoPagina::Romaneio);
    if (auto* moldura = dynamic_cast<MolduraEdoc*>(&m))
        preencherEtapasEnvioNFe(etapas, *moldura);
    etapas.emailAposAutorizacao = [this](db::DataSet&) {
        EmailNFe email(m_spdNFe, m_moldura);
        email.gerenciaReenvioemails(*m_pagina.selecionar(), true);
    };
    etapas.valePallet = [this](db::DataSet& notas) {
        visualizarValePallet(notas.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat(), m_pagina.dono);
    };
    EnvioNFe(m_spdNFe, m, configuracao).enviarNFeFacade(selecao, etapas);
}

void OperacoesNFe::resolver()
{
    IMolduraManager& m = m_moldura;
    db::Query& selecao = *m_pagina.selecionar();
    ConfiguracaoEnvioNFe configuracao;
    configuracao.opcoesTX2.rotuloAmbiente = m.ambiente();
    configuracao.opcoesTX2.log = &m;
    configuracao.opcoesTX2.impressora = impressoraEdocUsuario();
    const QString motivo = m.motivoContingencia();
    configuracao.voltarModoNormal = [motivo](double id) { setarFormaEmissaoNFe(int(id), 1, motivo); };
    EnvioNFe envio(m_spdNFe, m, configuracao);
    DialogosResolucaoNFe dialogos;
    dialogos.avisar = [](const QString& texto) { ui::warning(texto); };
    dialogos.confirmar = perguntar;
    dialogos.verificaSelecao = [this] { return m_pagina.verificaSelecaoEnvio(QStringLiteral("R")); };
    if (auto* moldura = dynamic_cast<MolduraEdoc*>(&m))
        dialogos.aposResolver = etapasAposResolverNFe(*moldura);
    selecao.first();
    ResolucaoNFe(envio, m_spdNFe, m, dialogos).resolverNFeFacade(selecao, m_pagina.formaEmissao());
}

QList<double> OperacoesNFe::verificaSelecaoCancelamento(db::DataSet& query)
{
    RegrasCancelamentoNFe regras;
    regras.modoScan = m_pagina.formaEmissao().codigo == 3;
    regras.abateFechado = m_pagina.abateFechado;
    regras.guiaRecolhimento = m_pagina.guiaRecolhimento;
    return verificarSelecaoCancelamentoNFe(query, regras).comOcorrencia;
}

void OperacoesNFe::cancelar()
{
    IMolduraManager& m = m_moldura;
    db::Query& selecao = *m_pagina.selecionar();
    const QList<double> comOcorrencia = verificaSelecaoCancelamento(selecao);
    if (!perguntar(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?")))
        return;
    selecao.first();
    const double empresa = selecao.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    m.limparLog();
    const TDadosCancelamento dados = m.solicitarCancelamento(&selecao, empresa);
    DialogosCancelamentoNFe dialogos;
    dialogos.avisar = [](const QString& texto) { ui::warning(texto); };
    dialogos.mostrarErro = [](const QString& texto) { ui::error(texto); };
    auto* moldura = dynamic_cast<MolduraEdoc*>(&m);
    if (moldura)
        preencherDialogosCancelamentoNFe(dialogos, *moldura);
    CancelamentoNFe(m_spdNFe, selecao.database(), m, dialogos).gerenciaCancelamento(selecao, dados, comOcorrencia);
    if (moldura && dados.cancelar)
        aposCancelamentoNFe(*moldura);
}

void OperacoesNFe::reenviarEmail()
{
    db::Query& selecao = *m_pagina.selecionar();
    selecao.first();
    exigir(verificaSelecaoReenviarEmail(selecao));
    if (perguntar(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"))) {
        m_moldura.limparLog();
        EmailNFe(m_spdNFe, m_moldura).gerenciaReenvioemails(selecao, false);
    }
    // The slips' e-mail is asked whatever the first answer was: it may be all the customer lacks.
    db::DataSet& parametros = m_moldura.parametros();
    if (!parametros.active() || parametros.fieldByName(QStringLiteral("ENVIAR_EMAIL_BOLETO")).asInteger() != 1 ||
        !perguntar(QStringLiteral("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?")))
        return;
    m_moldura.limparLog();
    db::Query& notas = *m_pagina.selecionar();
    gerarBoletosLocais(notas, TOperacaoBoleto::opReenviar, tipoRemessaNotas(notas), m_moldura);
}

void OperacoesNFe::exportarXml()
{
    db::Query& selecao = *m_pagina.selecionar();
    selecao.first();
    exigir(verificaSelecaoExportaXml(selecao));
    if (!perguntar(QStringLiteral("Deseja realmente Exportar o XML?")))
        return;
    const QString pasta = escolherPasta(m_pagina.dono);
    if (pasta.isEmpty())
        return;
    m_moldura.limparLog();
    EmailNFe(m_spdNFe, m_moldura).gerenciaExportacao(selecao, pasta);
    m_moldura.exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, edoc::cor::sucesso());
}

} // namespace edoc
