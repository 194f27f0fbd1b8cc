#pragma once

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/dados_cancelamento.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/paineis_manager.h"
#include "edoc_core/tipo_pagina.h"

#include <QString>

class ClienteManagerEdoc;
class IImplementsEdoc;

namespace db {
class Query;
} // namespace db

namespace edoc {

// The manager's buttons a page shows or hides for its kind: the selection buttons' panel (`Panel4`),
// the operations, the printed document's and the extras.
enum class BotaoManager {
    Selecao,
    Envia,
    Resolve,
    Cancela,
    Reenvia,
    Exporta,
    Inutiliza,
    Encerra,
    InserirCondutor,
    Preview,
    Imprime,
    Documentos,
    Certificados,
    Comprovante,
    TermoCompromisso,
    ExportaRomaneio,
};

// A document manager's frame as its pages see it: the log, the status and mode panel, the company's
// parameters, the buttons and tabs a page sets up for its kind, and the operations the pages share.
// Both managers' frames implement it; a page holds it and its own kit component (or the server's
// client), never the frame's members, so one page serves either frame.
class IMolduraManager : public IExibirLog, public IPainelStatusServico, public IContingenciaManager
{
public:
    // The manager as the companion dialogs know it.
    virtual IImplementsEdoc& gerenciador() = 0;
    // The fiscal-document server's client of the manager (its address and reply delimiter).
    virtual ClienteManagerEdoc& clienteManager() = 0;

    // `Q_Parametros`, the company's fiscal-document parameters; recarregarParametros opens them for
    // the company of the listed documents.
    virtual db::Query& parametros() = 0;
    virtual void recarregarParametros() = 0;

    // The issue-mode list `comboModo` and the contingency reason.
    virtual IComboModo& listaModos() = 0;
    virtual void carregarMotivosContingencia(const QString& motivos) = 0;
    virtual QString motivoContingencia() const = 0; // empty with none chosen
    virtual QString ambiente() const = 0;           // "Produção" or "Homologação", as shown
    // The printer the user chose for the documents.
    virtual QString impressora() const = 0;

    virtual void exibirBotao(BotaoManager botao, bool visivel) = 0;
    // The pop-up of a page's access-key text ("Copiar Chave Acesso"), at the mouse pointer.
    virtual void exibirMenuChaveAcesso() = 0;
    // Enables one operation button for what the page's selection allows; an operation's lock wins.
    virtual void habilitarBotao(BotaoManager botao, bool habilitado) = 0;
    // Enables or locks every operation button; with manterExtras the observation, documents,
    // commitment-term and receipt buttons stay enabled.
    virtual void habilitarBotoesOperacao(bool habilitar, bool manterExtras) = 0;
    // Names the printed document ("DANFE", "DACTE", "DAMDFE") on its label and its buttons' box.
    virtual void definirDocumentoImpresso(const QString& nome) = 0;
    // Whether the page of `tipo` is the one on display (and its tab shown); whether its tab shows.
    virtual bool paginaAtiva(TipoPagina tipo) const = 0;
    virtual bool abaVisivel(TipoPagina tipo) const = 0;
    virtual void exibirAba(TipoPagina tipo) = 0;

    // The cancellation dialog the pages share: the sales parameters of `codigoEmpresa`, the dialog
    // over `selecaoNFe` (none: only the justification is asked), and what it answered.
    virtual TDadosCancelamento solicitarCancelamento(db::Query* selecaoNFe, double codigoEmpresa) = 0;
    // The NF-e batch receipt's polling: the pause between queries (ms) and the queries after the
    // first ("nfeConfig.ini").
    // The number-disabling dialog of notes (`tipo` 0) or service invoices (1), modally, owned by the
    // manager; a manager that has none says so.
    virtual void abrirInutilizacao(double /*tipo*/)
    {
        avisosUsuario().aviso(QStringLiteral("A inutilização de numeração não está disponível neste gerenciador."));
    }
    virtual int intervaloConsultaSefaz() const { return 5000; }
    virtual int numeroTentativasSefaz() const { return 2; }

protected:
    ~IMolduraManager() = default;
};

} // namespace edoc
