#pragma once

#include "standin/services/sefaz/csc_contribuinte.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <memory>

// The tax authority's stand-in: the state it keeps (an SQLite file shared by the processes that
// serve it, or memory for tests), deterministic receipts and protocols, the checks of the real
// authority, events, number disabling, and outcomes scripted per operation and per key, down to
// faults of the network (time-out, no answer after accepting, HTTP 500, SOAP fault). It is reached
// through its web services (servidor_sefaz.h) or, in tests about the managers, through the
// in-process double of the network (transporte_local.h).
namespace standin::sefaz {

enum class Componente { NFe, CTe, MDFe };

// One scripted outcome.
struct Resultado
{
    enum Tipo {
        Autorizar,
        Rejeitar,        // cStat/xMotivo of the rejection (539, 996, 108...)
        Denegar,         // 110 unless cStat says otherwise
        EmProcessamento, // 105 for `consultas` queries, then `depois` (authorised when empty)
        Duplicidade,     // 204
        TempoEsgotado,   // nothing is processed and nothing is answered: the client's time-out
        RespostaPerdida, // processed (a send as `depois`, authorised when empty), and nothing answered
        Http500,         // HTTP 500 with `mensagem` as a text body, nothing processed
        FalhaSoap,       // a SOAP fault with `mensagem`, nothing processed
        Epec468,         // the re-send of an EPEC note is refused with 468
        OmitirDoRecibo,  // the note is missing from the receipt's reply
    };
    Tipo tipo = Autorizar;
    QString cStat;
    QString xMotivo;
    QString mensagem;
    int consultas = 0;
    int atrasoMs = 0; // advances the virtual clock
    std::shared_ptr<Resultado> depois;
};

struct Evento
{
    QString tpEvento; // 110111 cancellation, 110112 closing, 110114 driver inclusion
    int nSeqEvento = 1;
    QString nProt;
    QString dhEvento;
    QString dhRegEvento;
    QString justificativa;
    QString xml; // the signed event as received

    friend bool operator==(const Evento&, const Evento&) = default;
};

// The authority's view of one access key.
struct EstadoDocumento
{
    bool existe = false;
    Componente componente = Componente::NFe;
    // EM_PROCESSAMENTO, AUTORIZADO, DENEGADO, CANCELADO, ENCERRADO, CONTINGENCIA_REGISTRADA,
    // EPEC_REGISTRADO
    QString situacao;
    QString cStat;
    QString xMotivo;
    QString nProt;
    QString dhRecbto;
    QString recibo;
    QList<Evento> eventos;
    QString xml; // the signed document as the authority received and keeps it
};

// One request the authority served, over the wire or through the in-process double.
struct Atendimento
{
    QDateTime quando;
    QString servico;     // "MDFeRecepcaoSinc"
    QString autorizador; // "SVRS"
    int tpAmb = 2;
    QString cnpjCertificado;
    QString mensagem;    // the message as received (decompressed)
    QString resposta;    // the reply document; empty for a fault
    int status = 200;
    bool semResposta = false; // nothing went back (time-out, lost reply)
};

// The authority's own settings: which checks it makes (all of them unless a test turns one off)
// and the responsible technician's CSRT when the state asks for hashCSRT.
struct ConfiguracaoSefaz
{
    bool validarChave = true;
    bool validarAmbiente = true;
    bool validarEmitente = true;
    bool validarModo = true;
    bool validarAssinatura = true;
    QString csrt;
    // The roots a transmitter's certificate must be issued under (the installation's own, where the
    // real authority has the ICP-Brasil root): any other certificate is refused with 280.
    QList<QSslCertificate> raizes;
    // The NFC-e security codes the state issued, which the QR codes are checked with.
    std::shared_ptr<CadastroCsc> cscs = std::make_shared<CadastroCsc>();
};

class SefazSimulada;

class Roteiro
{
public:
    // Queues an outcome for the operation ("EnviarMDFeSincrono", "ConsultarMDFe", "CancelarMDFe",
    // "EncerrarMDFe", "StatusServico", "EnviarNF", "ConsultarRecibo"...) and the key ("*" for any),
    // first in first out, used `vezes` times.
    void proxima(Componente componente, const QString& operacao, const QString& chave, const Resultado& resultado,
                 int vezes = 1);
    // Status of a service of a state: servico "normal", "SVC-AN", "SVC-RS", "SVC-SP", "EPEC"; with
    // indisponivel every operation of that service is answered with this cStat and xMotivo (108,
    // 109) and processes nothing.
    void status(Componente componente, const QString& uf, const QString& servico, const QString& cStat,
                const QString& xMotivo, bool indisponivel = false);
    // Fixes the virtual clock (with its offset); an invalid value goes back to the system clock.
    void relogio(const QDateTime& momento);
    // A scenario in JSON: {"relogio": ..., "status": [...], "regras": [{"componente", "operacao",
    // "chave", "vezes", "resultado": {"tipo", "cStat", "xMotivo", "mensagem", "consultas",
    // "atrasoMs", "depois"}}]}. Raises platform::Error for a text that is not such JSON.
    void cenario(const QByteArray& json);
    void limpar();

private:
    friend class SefazSimulada;
    explicit Roteiro(SefazSimulada& sefaz) : m_sefaz(sefaz) {}
    SefazSimulada& m_sefaz;
};

class Inspecao
{
public:
    EstadoDocumento estado(const QString& chave) const;
    QList<Atendimento> atendimentos() const;
    // The requests of one service ("MDFeRecepcaoSinc").
    QList<Atendimento> atendimentos(const QString& servico) const;

private:
    friend class SefazSimulada;
    explicit Inspecao(const SefazSimulada& sefaz) : m_sefaz(sefaz) {}
    const SefazSimulada& m_sefaz;
};

class SefazSimulada
{
public:
    SefazSimulada(); // state in memory
    // State in an SQLite file (armazem_estado.h), read when present (under its earlier name too);
    // created only when `primeiraExecucao` says this is the authority's first run. Raises
    // platform::Error for a file that is missing on a later run, or there but empty or unreadable:
    // an authority never forgets silently.
    explicit SefazSimulada(const QString& arquivoEstado, bool primeiraExecucao = false);
    ~SefazSimulada();
    SefazSimulada(const SefazSimulada&) = delete;
    SefazSimulada& operator=(const SefazSimulada&) = delete;

    QString arquivoEstado() const;
    // Binds an authority still in memory to a state file (as the constructor does); naming the
    // file it already uses does nothing, another file raises.
    void abrirEstado(const QString& arquivo, bool primeiraExecucao = false);

    Roteiro& roteiro() { return m_roteiro; }
    const Inspecao& inspecao() const { return m_inspecao; }
    ConfiguracaoSefaz& configuracao();

    // The virtual clock, with the authority's offset.
    QDateTime agora() const;

    // An MDF-e event (a signed eventoMDFe) as a transmitter speaking for its emitter sends it (the
    // fiscal-document server's driver inclusion): the service of the key's state, the event's
    // environment, the event's author as the certificate's holder. Returns the retEventoMDFe.
    QString ReceberEventoMDFe(const QString& eventoAssinado);

    struct Dados;
    Dados& dados() const { return *m_dados; }

private:
    std::unique_ptr<Dados> m_dados;
    Roteiro m_roteiro;
    Inspecao m_inspecao;
};

} // namespace standin::sefaz
