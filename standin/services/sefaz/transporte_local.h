#pragma once

#include "platform/kit/cliente_sefaz.h"
#include "standin/services/sefaz/sefaz_simulada.h"

#include <memory>

// The network between the kit and the authority's stand-in, left out: the kit's client writes its
// SOAP envelopes as it would for the wire and the stand-in serves them in the same process, so
// tests about the managers run fast. Faults come out as the client would meet them (no answer is
// the client's time-out at once, a dropped connection a transport failure).
namespace standin::sefaz {

class TransporteLocal final : public kit::TransporteSefaz
{
public:
    explicit TransporteLocal(SefazSimulada& sefaz) : m_sefaz(sefaz) {}
    kit::RespostaSefaz postar(const kit::PedidoSefaz& pedido) override;

private:
    SefazSimulada& m_sefaz;
};

// An authority in memory that the kit's components of this process reach through the in-process
// double while it lives.
class SefazEmProcesso
{
public:
    SefazEmProcesso();
    ~SefazEmProcesso();
    SefazEmProcesso(const SefazEmProcesso&) = delete;
    SefazEmProcesso& operator=(const SefazEmProcesso&) = delete;

    SefazSimulada& sefaz() { return m_sefaz; }
    Roteiro& roteiro() { return m_sefaz.roteiro(); }
    const Inspecao& inspecao() const { return m_sefaz.inspecao(); }

private:
    SefazSimulada m_sefaz;
    TransporteLocal m_transporte;
    std::unique_ptr<kit::TransporteEmUso> m_uso;
};

} // namespace standin::sefaz
