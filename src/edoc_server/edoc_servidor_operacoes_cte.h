#pragma once

#include "edoc_frame/pagina_cte_comum.h"

#include <QString>
#include <functional>

class IAverbacaoSeguro;
class IPainelFalhaComunicacao;

namespace edoc {

// The server-mode manager's CT-e work on its CT-e and trip pages: the CT-e cycle through the
// fiscal-document server (CicloCTeServidor), the cancellation at the server, the insurance
// endorsement after each of them, the service status and the issue-mode switch.
class OperacoesCTeServidor : public IOperacoesCTe
{
public:
    struct Gancho
    {
        // The server's login for the CT-e's emitter (its CNPJ, digits).
        std::function<void(const QString& cnpj)> configurarConexao;
        // The server did not answer when the form was shown: no endorsement.
        std::function<bool()> semControle;
        // The description of an active manifest that carries the CT-e; empty when none does.
        std::function<QString(double id_cte)> manifestoAtivo;
        IPainelFalhaComunicacao* painelFalha = nullptr;
    };
    OperacoesCTeServidor(IMolduraManager& moldura, IAverbacaoSeguro* seguro, Gancho gancho);

    void prepararPainel(PaginaCTeComum& pagina) override;
    // "Normal", "FS-DA", "SVC-RS", "SVC-SP"; FS-DA greyed unless the company allows it.
    void carregarModos(PaginaCTeComum& pagina) override;
    void prepararModoEmissao(PaginaCTeComum& pagina) override;
    // The checks, the service status, the send (lot or one request per CT-e), then the endorsement.
    void enviar(PaginaCTeComum& pagina, db::Query& selecao) override;
    void resolver(PaginaCTeComum& pagina, db::Query& selecao) override;
    // The checks, the question, the cancellation dialog, each CT-e at the server, the endorsement's
    // cancellation.
    void cancelar(PaginaCTeComum& pagina, db::Query& selecao) override;
    // The check, the folder, then each CT-e's authorised XML as <key>.xml.
    bool exportarXml(PaginaCTeComum& pagina, db::Query& selecao) override;
    // The check (authorised or cancelled only), the question, then each CT-e's e-mail through the
    // server to its payer's billing addresses.
    bool reenviarEmail(PaginaCTeComum& pagina) override;
    // "Imprime" and "Preview": the DACTE through the server (edoc_servidor_impressao); "Inutiliza":
    // the CT-e number-disabling dialog.
    bool imprimir(PaginaCTeComum& pagina) override;
    bool preview(PaginaCTeComum& pagina) override;
    bool inutilizar(PaginaCTeComum& pagina) override;

    // "Atualiza" on the CT-e and trip pages (only while the button is free).
    void atualizarStatusCTe();
    // The issue-mode switch at the server.
    void alterarModoCTe(const QString& modo);
    // The endorsement of the selection, then of the cancelled CT-e still pending; the list is
    // ticked again with what was endorsed last. A failure is logged in red.
    void averbarSeguroCTe(PaginaCTeComum& pagina, db::Query& selecao, bool atualizarStatus);
    // "Averbar Seguro": refused without control; failures end quietly.
    void btnAverbarSeguroClick(PaginaCTeComum& pagina);

private:
    IMolduraManager& m_moldura;
    IAverbacaoSeguro* m_seguro;
    Gancho m_gancho;
};

} // namespace edoc
