#pragma once

#include "platform/kit/componentes.h"

#include <QString>

// The messages the kit sends to the authority's services besides the documents themselves
// (compact UTF-8, the kind's namespace, no XML declaration). Events and number disabling are
// signed by the component before they go.
namespace kit {

// consSitMDFe 3.00, consSitCTe 4.00, consSitNFe 4.00
QString mensagemConsulta(TipoDocumento tipo, int tpAmb, const QString& chave);
// consStatServMDFe 3.00, consStatServCTe 4.00, consStatServ 4.00 (the last two with cUF)
QString mensagemStatus(TipoDocumento tipo, int tpAmb, int cUF);
// consReciNFe 4.00
QString mensagemRecibo(int tpAmb, const QString& nRec);
// consMDFeNaoEnc 3.00, by the emitter's CNPJ (or CPF, eleven digits)
QString mensagemNaoEncerrados(int tpAmb, const QString& cnpj);
// enviNFe 4.00 (asynchronous) with every NFe of the text, in its order: the notes as they were
// signed, also when they came one per stored file with their own declarations.
QString mensagemLoteNFe(const QString& idLote, const QString& notasAssinadas);

// The cancellation event of an NF-e (evento 1.00) or a CT-e (eventoCTe 4.00), to be signed on
// infEvento.
struct PedidoCancelamento
{
    TipoDocumento tipo = TipoDocumento::NFe;
    int tpAmb = 2;
    QString cnpj;
    QString chave;
    QString dhEvento; // with its offset
    int nSeqEvento = 1;
    QString nProt;
    QString xJust;
};
QString mensagemCancelamento(const PedidoCancelamento& pedido);
// envEvento 1.00 around signed NF-e events.
QString mensagemLoteEventoNFe(const QString& idLote, const QString& eventoAssinado);
// The file a registered cancellation leaves: "<key>-caneve.xml" (NF-e), "110111<key><seq>-procEventoCTe.xml".
QString arquivoCancelamento(TipoDocumento tipo, const QString& chave, int nSeqEvento);
// procEventoNFe 1.00 / procEventoCTe 4.00: the signed event and the authority's answer to it.
QString procEventoCancelamento(TipoDocumento tipo, const QString& eventoAssinado, const QString& retEvento);

// inutNFe 4.00, to be signed on infInut.
QString mensagemInutilizacaoNFe(int tpAmb, int cUF, const QString& ano, const QString& cnpj, const QString& modelo,
                                const QString& serie, const QString& inicio, const QString& fim,
                                const QString& justificativa);

} // namespace kit
