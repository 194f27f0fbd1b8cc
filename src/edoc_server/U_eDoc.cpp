#include "edoc_server/U_eDoc.h"

#include "edoc_core/acompanhamento_romaneios.h"
#include "edoc_core/nfe/cartao_notas.h"
#include "edoc_core/certificado_manager.h"
#include "edoc_core/cte/ciclo_cte_servidor.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/cores_log.h"
#include "edoc_frame/painel_impressao.h"
#include "edoc_core/forma_emissao.h"
#include "edoc_core/modos_emissao.h"
#include "edoc_core/monitoramento_viagem.h"
#include "edoc_core/pdv/ponto_venda.h"
#include "edoc_core/rotinas_documentos.h"
#include "edoc_core/status_servidor.h"
#include "edoc_core/tx2/tx2_grupos_nfe.h"
#include "edoc_frame/pagina_edoc.h"
#include "edoc_server/edoc_servidor_pagina_mdfe.h"
#include "edoc_frame/pagina_dfe.h"
#include "edoc_frame/pagina_nfse.h"
#include "edoc_server/edoc_servidor_pagina_notas.h"
#include "edoc_server/edoc_servidor_impressao.h"
#include "edoc_server/edoc_servidor_operacoes_cte.h"
#include "edoc_frame/pagina_cte.h"
#include "edoc_frame/pagina_viagem.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>

QPointer<TF_eDoc> F_eDoc;

using edoc::TipoPagina;

TF_eDoc::TF_eDoc(edoc::ServicosVizinhos servicos_, QWidget* parent)
    : edoc::MolduraEdoc(QStringLiteral("F_eDoc"), std::move(servicos_), parent)
{
    definirPagina(TipoPagina::MDFe, new edoc::PaginaMDFeServidor(*this, *this, TabSheetMDFe));
    definirPagina(TipoPagina::NFe, new edoc::PaginaNotasServidor(*this, TipoPagina::NFe, TabSheetNFe));
    definirPagina(TipoPagina::Romaneio, new edoc::PaginaNotasServidor(*this, TipoPagina::Romaneio, TabSheetRomaneio));
    definirPagina(TipoPagina::OrdemCompra,
                  new edoc::PaginaNotasServidor(*this, TipoPagina::OrdemCompra, TabSheetOrdemCompra));
    definirPagina(TipoPagina::DFe, new edoc::PaginaDFeServidor(*this, TabSheetDFe));
    edoc::OperacoesCTeServidor::Gancho gancho;
    gancho.configurarConexao = [this](const QString& cnpj) {
        configurarConexaoManager(cnpj.isEmpty() ? QVariant() : QVariant(cnpj));
    };
    gancho.semControle = [this] { return FSemControle; };
    gancho.manifestoAtivo = [this](double id_cte) -> QString {
        edoc::PaginaMDFeServidor* mdfe = paginaMDFe();
        if (!mdfe || !mdfe->documentoEmMDFeAtivo(id_cte, 0))
            return {};
        return mdfe->Q_MDFeDocumentos->fieldByName(QStringLiteral("DESCRICAO_SITUACAO")).asString();
    };
    gancho.painelFalha = this;
    m_operacoesCTe = std::make_unique<edoc::OperacoesCTeServidor>(*this, servicos.averbacaoSeguro, std::move(gancho));
    definirPagina(TipoPagina::CTe, new edoc::PaginaCTe(*this, *m_operacoesCTe, TabSheetCTe));
    definirPagina(TipoPagina::Viagem, new edoc::PaginaViagem(*this, *m_operacoesCTe, TabSheetViagem));
    // The manual endorsement of the ticked CT-e, on both pages.
    criarBotoesAverbarSeguro(
        [this](edoc::PaginaCTeComum& paginaCTe) { m_operacoesCTe->btnAverbarSeguroClick(paginaCTe); });
    definirPagina(TipoPagina::NFSe, new edoc::PaginaNFSe(*this, TabSheetNFSe));
    registrarGerenciadorServidor(this);
    preferenciaImpressora = new edoc::PreferenciaImpressoraServidor(*GroupBoxEdoc);
    if (QWidget* notas = pagina(TipoPagina::NFe).grade()) {
        auto* copiar = new QAction(QStringLiteral("Copiar Chave Acesso"), notas);
        copiar->setObjectName(QStringLiteral("CopiarChaveAcesso1"));
        notas->addAction(copiar);
        notas->setContextMenuPolicy(Qt::ActionsContextMenu);
        ui::connectGuarded(copiar, &QAction::triggered, this, &TF_eDoc::CopiarChaveAcesso1Click);
    }
}

TF_eDoc::~TF_eDoc()
{
    if (gerenciadorServidor() == this)
        registrarGerenciadorServidor(nullptr);
}

PontoVendaEdoc& TF_eDoc::pontoVenda()
{
    if (!m_pontoVenda) {
        m_pontoVenda = std::make_unique<PontoVendaEdoc>(clienteManager());
        m_pontoVenda->setLogGerenciador(static_cast<IMolduraManager*>(this));
    }
    return *m_pontoVenda;
}

edoc::PaginaMDFeServidor* TF_eDoc::paginaMDFe() const
{
    return qobject_cast<edoc::PaginaMDFeServidor*>(&pagina(TipoPagina::MDFe));
}

bool TF_eDoc::paginaMDFeAtiva() const
{
    return paginaAtiva(TipoPagina::MDFe);
}

db::Query* TF_eDoc::selecionarMDFe()
{
    edoc::PaginaMDFeServidor* mdfe = paginaMDFe();
    return mdfe ? mdfe->selecionarMDFe() : nullptr;
}

void TF_eDoc::exibirLog(const QString& texto, const QColor& cor)
{
    MolduraEdoc::exibirLog(texto, cor);
}

void TF_eDoc::integrarMonitoramentoViagem()
{
    ::integrarMonitoramentoViagem(servicos.monitoramentoViagem, int(codigoEmpresaPagina()), static_cast<IMolduraManager&>(*this));
}

void TF_eDoc::enviarXmlMonitoramentoViagem()
{
    ::enviarXmlMonitoramentoViagem(servicos.integracaoMonitoramento, codigoEmpresaPagina(), static_cast<IMolduraManager&>(*this));
}

void TF_eDoc::cancelarIntegracaoMonitoramento()
{
    ::cancelarIntegracaoMonitoramento(servicos.integracaoMonitoramento, codigoEmpresaPagina(), static_cast<IMolduraManager&>(*this));
}

void TF_eDoc::enviarXmlSafeTrace()
{
    ::enviarXmlSafeTrace(servicos.integracaoSafeTrace, codigoEmpresaPagina(), static_cast<IMolduraManager&>(*this));
}

void TF_eDoc::consultarPreAutorizacoesCartao()
{
    ::consultarPreAutorizacoesCartao(static_cast<IMolduraManager&>(*this));
}

void TF_eDoc::capturarTransacoesCartao()
{
    ::capturarTransacoesCartao(static_cast<IMolduraManager&>(*this));
}

void TF_eDoc::CopiarChaveAcesso1Click()
{
    const db::DataSet* notas = pagina(TipoPagina::NFe).queryPrincipal();
    if (!notas || !notas->active() || notas->isEmpty())
        return;
    QGuiApplication::clipboard()->setText(notas->fieldByName(QStringLiteral("CHAVE_ACESSO")).asString());
}

double TF_eDoc::buscarEmpresaCupom(double id_cupom)
{
    return ::buscarEmpresaCupom(id_cupom, aliasConexaoPDV());
}

double TF_eDoc::buscarEmpresaNota(double id_nota_fiscal)
{
    return ::buscarEmpresaNota(id_nota_fiscal);
}

void TF_eDoc::limparLog()
{
    MolduraEdoc::limparLog();
}

bool TF_eDoc::isShowing() const
{
    return isVisible();
}

bool TF_eDoc::paginaNFeVisivel() const
{
    return abaVisivel(TipoPagina::NFe);
}

bool TF_eDoc::paginaNFSeVisivel() const
{
    return abaVisivel(TipoPagina::NFSe);
}

void TF_eDoc::gerenciarRomaneio()
{
    const auto fim = qScopeGuard([this] {
        LimpaClausulaIn(14);
        for (TipoPagina tipo : {TipoPagina::Romaneio, TipoPagina::MDFe, TipoPagina::Viagem})
            if (db::DataSet* lista = pagina(tipo).queryPrincipal())
                lista->close();
    });
    MolduraEdoc::gerenciarRomaneio();
}

// --- the cancellation dialog's data -------------------------------------------------------------

db::Query* TF_eDoc::Q_NFeSelecionada() const
{
    // The notes' selection of the page on display (none on the pages of other documents).
    const auto* notas = qobject_cast<const edoc::PaginaNotasServidor*>(&paginaAtiva());
    return notas ? notas->Q_NFeSelecionada : nullptr;
}

db::DataSet* TF_eDoc::Q_ParametrosVendas() const
{
    return MolduraEdoc::Q_ParametrosVendas;
}

bool TF_eDoc::TabSheetRomaneioVisivel() const
{
    return abaVisivel(TipoPagina::Romaneio);
}

void TF_eDoc::dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime,
                                int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota)
{
    TDadosCancelamento& dados = MolduraEdoc::dadosCancelamento;
    dados.justificativa = justificativa;
    dados.motivo = motivo;
    dados.reimprime = reimprime;
    dados.recepcaoFisica = id_recepcao_produto;
    dados.pedidoDestino = sequencial_pedido_destino;
    dados.cancelar = cancelamento_nota;
}

// --- the server's settings, modes and status ----------------------------------------------------

void TF_eDoc::configurarConexaoManager(const QVariant& cnpj)
{
    QString erro;
    if (!clienteManager().configurarConexaoManager(codigoEmpresaPagina(), cnpj, &erro))
        ui::error(erro);
}

void TF_eDoc::verificarControleProcesso(edoc::BotaoManager botao)
{
    if (!FSemControle)
        return;
    QString operacao;
    if (botao == edoc::BotaoManager::Envia)
        operacao = QStringLiteral("Não poder ser efetuado o Envio do Documento Fiscal");
    else if (botao == edoc::BotaoManager::Resolve)
        operacao = QStringLiteral("Não poder ser efetuado o Evento de Resolver");
    else
        operacao = QStringLiteral("Não poder ser efetuado o Cancelamento do Documento Fiscal");
    ui::warning(QStringLiteral("Atenção! \"") + operacao + QStringLiteral("\"! Processo sem Controle."));
    throw platform::Abort();
}

void TF_eDoc::carregarModoAtual()
{
    const bool mdfe = paginaAtiva(TipoPagina::MDFe);
    const bool cte = paginaAtiva(TipoPagina::CTe) || paginaAtiva(TipoPagina::Viagem);
    try {
        ClienteManagerEdoc& cliente = clienteManager();
        const QString caminho = mdfe  ? QStringLiteral("/ManagerAPIWeb/mdfe/modo")
                                : cte ? QStringLiteral("/ManagerAPIWeb/cte/modo")
                                      : QStringLiteral("/ManagerAPIWeb/nfe/modo");
        const QString resposta = cliente.get(caminho, {{QStringLiteral("getconfig"), QString()}});
        cliente.validaException(resposta);
        const QString modo = maiusculasAscii(valorConfiguracao(resposta, QStringLiteral("ModoOperacao")));
        int indice = cte ? indiceModoCTe(modo) : indiceModoNFe(modo);
        if (mdfe)
            indice = modo == QLatin1String("NORMAL") ? 0 : modo == QLatin1String("CONTINGENCIA") ? 1 : -1;
        if (indice >= 0 && indice < comboModo->count())
            comboModo->setCurrentIndex(indice);
        setGroupBoxMotivoContingenciaVisivel(comboModo->currentIndex() > 0);
        exibirFalhaComunicacao(false, QString());
    } catch (const std::exception& e) {
        FSemControle = true;
        exibirFalhaComunicacao(true, QStringLiteral("Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele "
                                                    "está ativo. [") +
                                         platform::messageOf(e) + QStringLiteral("]"));
    }
}

void TF_eDoc::carregarModosNFe()
{
    recarregarParametros();
    IComboModo& modos = listaModos();
    modos.clear();
    modos.addItem(QStringLiteral("Normal"));
    modos.addItem(QStringLiteral("FS-DA"));
    modos.addItem(Q_Parametros->fieldByName(QStringLiteral("SVC")).asString());
    modos.addItem(QStringLiteral("EPEC"));
    modos.setCurrentIndex(0);
    modos.setTag(0);
    desabilitarItemModo(comboModo, 1, true);
}

void TF_eDoc::VerificaVencimentoCertificado(const QString& tipo)
{
    if (abrirParametrosSeFechado())
        ::VerificaVencimentoCertificadoServidor(tipo, clienteManager(), *Q_Parametros, *this);
}

void TF_eDoc::prepararPainelPagina(TipoPagina tipo)
{
    prepararPainelImpressao(tipo);
    switch (tipo) {
    case TipoPagina::MDFe:
        VerificaVencimentoCertificado(QStringLiteral("mdfe"));
        return;
    case TipoPagina::CTe:
    case TipoPagina::Viagem:
        VerificaVencimentoCertificado(QStringLiteral("cte"));
        return;
    case TipoPagina::NFSe:
        configurarConexaoManager(QVariant());
        VerificaVencimentoCertificado(QStringLiteral("nfse"));
        carregarMotivosContingencia(Q_Parametros->fieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).asString());
        return;
    case TipoPagina::NFe:
    case TipoPagina::Romaneio:
    case TipoPagina::OrdemCompra:
    case TipoPagina::DFe:
        configurarConexaoManager(QVariant());
        VerificaVencimentoCertificado(QStringLiteral("nfe"));
        carregarMotivosContingencia(Q_Parametros->fieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).asString());
        carregarModosNFe();
        return;
    }
}

void TF_eDoc::atualizarStatusNFe()
{
    if (codigoPaisEmpresa() == 5860 || !btnAtualizaStatusHabilitado())
        return;
    TFormaEmissao forma;
    obterFormaEmissao(forma);
    if (forma.descricao == QLatin1String("FS-DA") || forma.descricao == QLatin1String("EPEC"))
        return;
    setBtnAtualizaStatusHabilitado(false);
    exibirLog(QStringLiteral("Consultando Status do Serviço..."));
    ClienteManagerEdoc& cliente = clienteManager();
    const QString resposta = cliente.get(QStringLiteral("/ManagerAPIWeb/nfe/status"));
    if (verificarCertificadoVencido(resposta))
        return;
    carregarModosNFe();
    // The server's own sentence is shown whole, its code included.
    if (validarStatus(resposta, 0) != QLatin1String("EPEC")) {
        cliente.validaException(resposta);
        iniciarTimerAtualizaStatus();
    } else {
        TimerAtualizaStatus->stop();
    }
    limparLog();
}

void TF_eDoc::alterarModoNFe(const QString& modo)
{
    QString palavra = modo;
    if (modo == QLatin1String("FS-DA"))
        palavra = QStringLiteral("FSDA");
    else if (modo == QLatin1String("SVC-AN"))
        palavra = QStringLiteral("SVCAN");
    else if (modo == QLatin1String("SVC-RS"))
        palavra = QStringLiteral("SVCRS");
    try {
        limparLog();
        exibirLog(QStringLiteral("Solicitando alteração de modo ..."));
        ClienteManagerEdoc& cliente = clienteManager();
        const QString resposta = cliente.get(QStringLiteral("/ManagerAPIWeb/nfe/modo"), {{QStringLiteral("Modo"), palavra}});
        exibirLog(QStringLiteral("recuperando retorno ..."));
        cliente.validaException(resposta);
        validarModo(resposta);
        if (maiusculasAscii(modo) != QLatin1String("NORMAL")) {
            setGroupBoxMotivoContingenciaVisivel(true);
            ui::information(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
                            QStringLiteral("\rInforme o Motivo da Contingência."));
        } else {
            setGroupBoxMotivoContingenciaVisivel(false);
            ui::information(QStringLiteral("Modo de Emissão alterado com sucesso para ") + modo);
        }
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::error(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                  platform::messageOf(e));
        atualizarStatusNFe();
    }
}

void TF_eDoc::atualizarStatusFacade()
{
    if (codigoPaisEmpresa() == 5860)
        return;
    try {
        const TipoPagina tipo = paginaAtiva().tipo();
        if (tipo == TipoPagina::MDFe && paginaMDFe())
            paginaMDFe()->atualizarStatusMDFe();
        else if (tipo == TipoPagina::CTe || tipo == TipoPagina::Viagem)
            m_operacoesCTe->atualizarStatusCTe();
        else if (tipo == TipoPagina::NFSe)
            paginaAtiva().exibirStatusServico();
        else
            atualizarStatusNFe();
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}

void TF_eDoc::alterarModoEmissaoFacade()
{
    edoc::PaginaMDFeServidor* mdfe = paginaMDFe();
    ::alterarModoEmissaoFacade(paginaAtiva().tipo(), listaModos(),
                               {[this](const QString& modo) { m_operacoesCTe->alterarModoCTe(modo); },
                                [mdfe](const QString& modo) {
                                    if (mdfe)
                                        mdfe->alterarModoMDFe(modo);
                                },
                                [this] { return formaEmissaoMDFe(comboModo->currentIndex()).descricao; },
                                [this](const QString& modo) { alterarModoNFe(modo); },
                                [this] {
                                    TFormaEmissao forma;
                                    obterFormaEmissao(forma);
                                    return forma.descricao;
                                },
                                [this](bool habilitar) { HabilitarControleContingenciaEPEC(habilitar); }});
}

// --- shared checks and lookups ------------------------------------------------------------------

QString TF_eDoc::retornaNumeracaoAutomatica(const QString& tipo)
{
    return ::buscarNumeracaoAutomatica(clienteManager(), tipo);
}

void TF_eDoc::validarSeriePessoaFisica(int serie, bool emitentePessoaFisica)
{
    validarSerieEmitentePessoaFisica(serie, emitentePessoaFisica);
}

double TF_eDoc::buscarDocumentoEmitidoForaSistema(double id_cte)
{
    return verificarDocumentoForaSistema(id_cte);
}

QString TF_eDoc::retornaImpressoraEdoc() const
{
    return preferenciaImpressora->retornaImpressoraEdoc();
}

void TF_eDoc::FormShow()
{
    edoc::MolduraEdoc::FormShow();
    const db::Field* empresa = Q_Parametros->active() ? Q_Parametros->findField(QStringLiteral("CODIGO_EMPRESA")) : nullptr;
    preferenciaImpressora->carregarPreferenciasUsuario(empresa ? empresa->asFloat() : 0);
    // The header shows the server's environment and the authority's status from the opening, not
    // only after the first send or refresh; a server that did not answer the mode is not asked again.
    if (!FSemControle && !GroupBoxEdoc->isHidden())
        atualizarStatusFacade();
}

void TF_eDoc::closeEvent(QCloseEvent* event)
{
    edoc::MolduraEdoc::closeEvent(event);
    if (event->isAccepted())
        ui::runGuarded([this] { preferenciaImpressora->gravarPreferenciasUsuario(); });
}

QString TF_eDoc::extrairXmlProc(const QString& texto) const
{
    const bool cte = paginaAtiva(TipoPagina::CTe) || paginaAtiva(TipoPagina::Viagem);
    return ::extrairXmlProc(texto, cte ? QStringLiteral("</cteProc>") : QStringLiteral("</nfeProc>"));
}

void TF_eDoc::buscarXmlCancelamentoNFe(const QString& chave, QString& xml)
{
    try {
        const QString resposta = clienteManager().get(QStringLiteral("/ManagerAPIWeb/nfe/consulta"),
                                                      {{QStringLiteral("limite"), QStringLiteral("1")},
                                                       {QStringLiteral("Campos"), QStringLiteral("xmlcancdestinatario")},
                                                       {QStringLiteral("Visao"), QStringLiteral("TspdNFe")},
                                                       {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave}});
        clienteManager().validaException(resposta);
        // A reply without the closing tag holds no XML: nothing of it is taken.
        if (const QString cancelamento = ::extrairXmlProc(resposta, QStringLiteral("</procCancNFe>")); !cancelamento.isEmpty())
            xml = cancelamento;
    } catch (const std::exception& e) {
        // The cancellation stands without its XML; the log says why it is missing.
        exibirLog(QStringLiteral("Não foi possível buscar o XML do cancelamento da NFe %1: %2")
                      .arg(chave, platform::messageOf(e)),
                  edoc::cor::falha());
    }
}

void TF_eDoc::atualizarControleICMSSTRetido(const QString& sequencial_nota_saida)
{
    restaurarControleICMSSTRetido(sequencial_nota_saida);
}

void TF_eDoc::excluirControleICMSSTRetido(double sequencial_nota_saida)
{
    ::excluirControleICMSSTRetido(sequencial_nota_saida);
}
