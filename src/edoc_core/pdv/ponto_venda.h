#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/retorno_manager.h"
#include "edoc_core/tipos_pdv.h"

#include <QString>
#include <QStringList>

class ClienteManagerEdoc;
class IExibirLog;

// The point-of-sale documents of the kit-mode manager's public interface: a coupon of
// MERVA_PDV.CUPOM sent as an NFC-e (model 65) or a point-of-sale NF-e through the fiscal-document
// server, resolved, resent, consulted, cancelled, discarded, printed, e-mailed, and its XML
// recovered; number ranges disabled. Every statement runs on the point-of-sale connection
// (aliasConexaoPDV). The host loads the server settings first (setarParametrosEDocNFCe with tcDBE).
// Progress goes to the caller's tape `mmFita` (none: no lines).
class PontoVendaEdoc
{
public:
    explicit PontoVendaEdoc(ClienteManagerEdoc& cliente);

    // Set after each send or resolve: the failure was the server's stand-by.
    bool exceptionStandBy = false;
    // The log of the manager these calls belong to (none: no manager on screen); a point-of-sale
    // NF-e send empties it first.
    void setLogGerenciador(IExibirLog* log) { m_logGerenciador = log; }

    // Sending and resolving.
    bool EnviarNFCe(double idCupom, IExibirLog* mmFita, const TFormaEmissaoPDV& FormaEmissaoSelecionada,
                    TTipoEnvioNFCe TipoEnvio);
    QString ResolverNFCe(double id_cupom, const QString& chave_Acesso, IExibirLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    bool ReenviarNFCe(double idCupom, IExibirLog* mmFita, const TFormaEmissaoPDV& FormaEmissaoSelecionada,
                      const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente);
    // Each call a new number of the kind's batch sequence.
    double GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio);
    // One tape line ("   " + the text); the tape kept on the coupon for the point of sale's
    // origins, and for "Gravar" (which appends the tape to the stored sale log).
    void RegistrarLogNFCe(const QString& Ocorrencia, IExibirLog* mmFita, double idCupom);
    void GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom);
    void TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom);

    // Consult, cancel, discard, disable, print, e-mail and XML recovery.
    TRetornoManager ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, IExibirLog* mmFita,
                                  TTipoEnvioNFCe TipoEnvio);
    void CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, IExibirLog* mmFita,
                      const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    void DescartarNFCe(double id_cupom, const QString& chave_Acesso, IExibirLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    TRetornoManager InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin,
                                   const QString& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio);
    // "I" the printing after an authorisation, "R" a reprint (second copy).
    QString ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                        const QString& TipoImpressao);
    void ImprimirNFCe(const QString& chave_acesso, IExibirLog* mmFita);
    void PreviewNFCe(const QString& chave_acesso, IExibirLog* mmFita);
    void EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, IExibirLog* mmFita,
                         TTipoEnvioNFCe TipoEnvio);
    void RecuperarXMLNFCe(const QString& chave_acesso, IExibirLog* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio);

    // The consult of one document by key (limite=1), read.
    TRetornoManager consultarDocumentoPDV(const QString& chave, TTipoEnvioNFCe tipo, double id);
    void aplicarSituacaoCupom(const TRetornoManager& r, IExibirLog* mmFita, TTipoEnvioNFCe tipo);

private:
    TRetornoManager enviarLote(double idCupom, IExibirLog* fita, const TFormaEmissaoPDV& forma, TTipoEnvioNFCe tipo);
    TRetornoManager interpretarRetornoEnvioPDV(const QString& chave, const QString& retorno, const QString& modo,
                                               TTipoEnvioNFCe tipo, double idCupom);
    void linha(IExibirLog* fita, const QString& texto, bool destaque = false, bool sucesso = false);

    ClienteManagerEdoc& m_cliente;
    QStringList m_fita; // the lines this object wrote to the tape
    IExibirLog* m_logGerenciador = nullptr;
};

// The status letters of a coupon, each in its own committed block on the point-of-sale connection.
void setarSituacaoCupomAutorizado(const TRetornoManager& r);
void setarSituacaoCupomDenegado(double id_cupom);
void setarSituacaoCupomProcessamento(double id_cupom);

// The text without its CDATA wrapping.
QString limparCDATA(const QString& texto);
// Whether the till closed its cash after the coupon was made: a closed cash takes no cancellation.
bool caixaFechado(double id_cupom);
// The server path's kind: "nfce" or "nfe"; the kind's name in texts: "NFCe" or "NFe".
QString caminhoPDV(TTipoEnvioNFCe tipo);
QString nomePDV(TTipoEnvioNFCe tipo);
