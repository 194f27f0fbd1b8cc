#pragma once

// Inside the kit: the simulated authority's operations, as the components call them.

#include "platform/kit/sefaz_dados.h"

#include <QString>

namespace kit::sim {

// What a component tells the authority about itself at each call.
struct Contexto
{
    Componente componente = Componente::NFe;
    int ambiente = 1;   // the component's: 0 production, 1 homologation
    QString cnpj;       // digits
    QString uf;
    int modo = 0;       // the component's mode ordinal
    bool ignorarModo = false;
    QString diretorioXml; // where authorised documents are written, ending with "/"
    bool validarChave = true;
    bool validarAmbiente = true;
    bool validarEmitente = true;
    bool validarModo = true;
    bool validarAssinatura = true;
    QString csrt;
};

inline const QString kTextoTempoEsgotado =
    QStringLiteral("EXCEPTION|ErroComunicacao|Tempo limite de comunicação com a SEFAZ excedido (simulado)");
inline const QString kTextoIndisponivel =
    QStringLiteral("EXCEPTION|ErroComunicacao|Serviço da SEFAZ indisponível (simulado)");

// MDF-e and CT-e: one signed document, answered at once.
QString enviarSincrono(SefazSimulada& sefaz, const Contexto& contexto, const QString& xmlAssinado);
// NF-e: a signed batch; the notes are answered by the receipt query.
QString enviarLote(SefazSimulada& sefaz, const Contexto& contexto, const QString& xmlAssinado);
QString consultarRecibo(SefazSimulada& sefaz, const Contexto& contexto, const QString& recibo);
QString consultarDocumento(SefazSimulada& sefaz, const Contexto& contexto, const QString& chave);
QString cancelar(SefazSimulada& sefaz, const Contexto& contexto, const QString& chave, const QString& protocolo,
                 const QString& justificativa, const QString& dhEvento, const QString& fuso, int sequencia);
// MDF-e events (cancellation, closing, driver inclusion) as the emitter sends them: a signed
// eventoMDFe. Judged in the authority's order (schema of the event and of its own group,
// signature, Id and key, environment, author, date against the clock, then the manifest's state
// and the event's rules); a registered event is answered with 135 and its protocol, and the
// query of the manifest lists it as procEventoMDFe.
QString receberEventoMDFe(SefazSimulada& sefaz, const Contexto& contexto, const QString& eventoAssinado);
QString inutilizar(SefazSimulada& sefaz, const Contexto& contexto, const QString& ano, const QString& cnpj,
                   const QString& modelo, const QString& serie, const QString& inicio, const QString& fim,
                   const QString& justificativa);
QString statusServico(SefazSimulada& sefaz, const Contexto& contexto);

EstadoDocumento estadoDocumento(SefazSimulada& sefaz, const QString& chave);
StatusServico statusDoServico(SefazSimulada& sefaz, Componente componente, const QString& uf, const QString& servico);

QString somenteDigitos(const QString& texto);
// The IBGE code of a state ("SP" gives 35), 0 when unknown; and back.
int codigoUF(const QString& uf);
QString siglaUF(int cUF);
// Mod-11 check digit of the first 43 digits of an access key.
int digitoChave(const QString& chave43);

} // namespace kit::sim
