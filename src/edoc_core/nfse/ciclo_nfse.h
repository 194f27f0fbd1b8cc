#pragma once

#include "edoc_core/exibir_log.h"
#include "edoc_core/retorno_manager.h"

#include <QString>
#include <functional>

class ClienteManagerEdoc;

namespace db {
class DataSet;
} // namespace db

// The service invoices' (NFS-e) work through the fiscal-document server: the batch send, the
// resolve, the discard and the e-mail of invoices of MERVA_NFE.NOTA_FISCAL. Runs without a window:
// the NFS-e page gives it the server's client, its log and what the user is asked.
//
// The selections it walks carry ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SERIE, SITUACAO and, for the
// e-mail, NOME_DESTINATARIO and ID_ENTIDADE_DEST.
class CicloNFSe
{
public:
    struct Empresa
    {
        QString cidade; // as stored; also the city name the server is given
        QString cnpj;   // digits
    };
    // The manual key dialog for the RPS of that invoice number (modal).
    using ChaveManual = std::function<void(const QString& numeroNota)>;
    // Called after an invoice's failure was logged (the page refreshes its list).
    using AposFalha = std::function<void()>;

    CicloNFSe(ClienteManagerEdoc& cliente, IExibirLog& log, Empresa empresa, ChaveManual chaveManual = {},
              AposFalha aposFalha = {});

    // Every invoice of the selection into one batch: status P, RPS, send, and each reply line
    // resolved and applied.
    void enviarLoteNFSe(db::DataSet& selecao, const QString& usuario);
    // Each invoice of the selection consulted (by its id, then by its RPS) and applied; one the
    // server does not have goes back to typing.
    void resolverNFSe(db::DataSet& selecao);
    // Removes the invoice from the server (found by CNPJ and id); raises
    // "Problemas ao descartar NFse do Manager e-Doc! ..." on any failure.
    void descartarNFSe(double id_nota);
    // Mails the authorised or cancelled invoice to every billing address of its recipient, with
    // the CNPJ and city of the invoice's own company. Failures are logged in red.
    void enviarEmailNFSe(double id_nota, const QString& nomeDestinatario, const QString& numero, double id_entidade);

    // A consult reply (fields in the order of the consult's list) as a result of invoice `id`.
    TRetornoManager interpretarRetornoNFSe(const QString& resposta, double id) const;
    void aplicarSituacaoNFSe(const TRetornoManager& resultado);

    // The server's handle of the invoice; raises when the server has none.
    QString buscarHandleNFSe(double id_nota, const QString& cnpj);

private:
    QString consultar(const QString& filtro, bool visaoMaiuscula);
    void processarLinhaEnvio(const QString& linha, db::DataSet& selecao);

    ClienteManagerEdoc& m_cliente;
    IExibirLog& m_log;
    Empresa m_empresa;
    ChaveManual m_chaveManual;
    AposFalha m_aposFalha;
};

// The invoice's status setters, each in its own committed block. `data` texts are
// "dd/mm/yyyy hh:mm:ss".
void setarSituacaoNFSeProcessamento(double id_nota);
void setarSituacaoNFSeAutorizada(double id_nota, const QString& protocolo, const QString& dataAutorizacao);
void setarSituacaoNFSeDenegada(double id_nota);
void setarSituacaoNFSeCancelada(double id_nota, const QString& protocoloCancelamento,
                                const QString& dataCancelamento);
void setarSituacaoNFSeDigitacao(double id_nota);
