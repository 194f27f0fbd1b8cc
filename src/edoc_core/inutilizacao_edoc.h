#pragma once

#include "edoc_core/retorno_manager.h"

#include <QString>
#include <optional>

class ClienteManagerEdoc;

// Number disabling ("inutilização") of NF-e (model 55) and NFS-e ranges of a company: the range is
// sent to the fiscal-document server, or, for the NF-e of a company that does not work through the
// server, to the kit-mode manager's kit; an accepted range is stored with its protocol in
// MERVA_MAT.INUTILIZACAO_NFE. Runs without a window: the dialog (TF_Inutilizacao_eDoc) shows what
// these routines answer.

enum class TipoInutilizacao { NFe = 0, NFSe = 1 };

// The kit route: the kit-mode manager's disabling of an NF-e range. The kit-mode manager registers
// itself while it exists; without one the kit route is refused.
class IInutilizacaoKitNFe
{
public:
    virtual ~IInutilizacaoKitNFe() = default;
    // codigoRetorno "102": disabled, with protocolo and the disabling XML in XML.
    virtual TRetornoManager InutilizarNFe(const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                                          const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                                          const QString& aJustificativa) = 0;
};
void registrarInutilizacaoKitNFe(IInutilizacaoKitNFe* kit);
IInutilizacaoKitNFe* inutilizacaoKitNFe();

// The typed range.
struct FaixaInutilizacao
{
    QString serie;
    QString numeroInicial;
    QString numeroFinal;
    QString motivo;
    int indicadorOperacao = 1; // 0 inbound, 1 outbound
};

// A refusal of the typed range: the message and whether it is a warning (else an error box).
struct RecusaInutilizacao
{
    QString mensagem;
    bool aviso = false;
};
// The checks of the typed range, in their order; none when it may be sent.
std::optional<RecusaInutilizacao> verificarFaixaInutilizacao(const FaixaInutilizacao& faixa);
// What the authority's schema of a disabling request refuses of a typed range (series, numbers,
// reason; NF-e and CT-e type them alike), checked on the request the range would become before
// anyone is asked to confirm: the message names the field in Portuguese. Empty when it passes.
QString recusaDoEsquemaInutilizacao(const QString& serie, const QString& numeroInicial, const QString& numeroFinal,
                                    const QString& motivo);

// The server's reply test: an "EXCEPTION", a "REJEICAO" in any case, or no "|102|" is an error,
// raised with the reply's text after its first two commas.
void validaExceptionInutilizacao(const QString& retorno);

// An accepted reply: the protocol (its first field) and the message (after the first comma).
struct RetornoInutilizacao
{
    QString protocolo;
    QString mensagem;
};
// Raises when the reply carries no protocol: nothing may be stored without one.
RetornoInutilizacao lerRetornoInutilizacaoServidor(const QString& retorno);

// The disabling of one range of the company: the route (the server for NFS-e and for a messenger
// "M", else the kit), the request and the stored row. Answers the message to show; raises on any
// failure, and nothing is stored then.
class InutilizacaoEdoc
{
public:
    explicit InutilizacaoEdoc(TipoInutilizacao tipo);

    QString inutilizarFaixa(const FaixaInutilizacao& faixa, double codigoEmpresa);

    // The last protocol and reply message (setarProtocolo, setarRetorno).
    const QString& protocolo() const { return m_protocolo; }
    const QString& retorno() const { return m_retorno; }

private:
    QString inutilizarServidor(const FaixaInutilizacao& faixa, double codigoEmpresa, ClienteManagerEdoc& cliente,
                               const QString& ano, const QString& cnpj, const QString& grupo);
    QString inutilizarKit(const FaixaInutilizacao& faixa, double codigoEmpresa, const QString& ano,
                          const QString& cnpj);

    TipoInutilizacao m_tipo;
    QString m_protocolo;
    QString m_retorno;
};

// The stored row of an accepted range; its id (from MERVA_MAT.SQ_INUTILIZACAO_NFE).
qint64 gravarInutilizacao(const FaixaInutilizacao& faixa, double codigoEmpresa, const QString& protocolo);
void gravarXmlInutilizacao(qint64 id_inutilizacao_nfe, const QString& xml);

// The history of the company's accepted ranges, newest first (NFS-e: of its NFS-e series).
QString sqlHistoricoInutilizacoes(TipoInutilizacao tipo);
