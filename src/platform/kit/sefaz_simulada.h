#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// The simulated tax authority behind the kit's components: one long-lived state shared by every
// component and manager (an SQLite file for interactive use, memory for tests), deterministic
// receipts and protocols, the authority's checks, events, number disabling, a journal of calls,
// and outcomes scripted per operation and per key for tests.
namespace kit::sim {

enum class Componente { NFe, CTe, MDFe };

// One scripted outcome.
struct Resultado
{
    enum Tipo {
        Autorizar,
        Rejeitar,        // cStat/xMotivo of the rejection
        Denegar,         // 110 unless cStat says otherwise
        EmProcessamento, // 105 for `consultas` queries, then `depois` (authorised when empty)
        Duplicidade,     // 204
        Excecao,         // reply "EXCEPTION|ErroSimulado|<mensagem>"
        Erro,            // raise kit::ErroKit(mensagem)
        RespostaPerdida, // processed as `depois` (authorised when empty), the reply is a timeout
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

// One call of a component, as the journal keeps it. Passwords are never among the arguments.
struct Chamada
{
    QDateTime quando;
    Componente componente = Componente::NFe;
    QString operacao;
    QStringList argumentos;
    QString resposta;
    QString erro; // the raised message, when it raised
};

struct Anexo
{
    QString caminho;
    QByteArray sha256; // hexadecimal
};

// One mail operation of a component, sent or failed.
struct Email
{
    QString servidor;
    int porta = 0;
    QString remetente;
    QString usuario;
    bool senhaInformada = false;
    QStringList para;
    QString endereco; // the address argument of the MDF-e operation
    QString cc;
    QString cco;
    QString assunto;
    QString corpo;
    QList<Anexo> anexos;
    bool enviado = false;
    QString erro;
};

struct Impressao
{
    Componente componente = Componente::NFe;
    QString impressora;
    QString chave;
    QString layout;
    int copias = 1;
};

struct Evento
{
    QString tpEvento; // 110111 cancellation, 110112 closing, 110114 driver inclusion, 110140 EPEC
    int nSeqEvento = 1;
    QString nProt;
    QString dhEvento;
    QString dhRegEvento;
    QString justificativa;
    QString xml; // the signed event as received (MDF-e), empty for events registered by their fields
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
};

class SefazSimulada;

class Roteiro
{
public:
    // Queues an outcome for the operation ("EnviarMDFeSincrono", "ConsultarRecibo"...) and the
    // key ("*" for any), first in first out, used `vezes` times.
    void proxima(Componente componente, const QString& operacao, const QString& chave, const Resultado& resultado,
                 int vezes = 1);
    // Status of a service of a state: servico "normal", "SVC-AN", "SVC-RS", "SVC-SP",
    // "contingencia"; with indisponivel, sends, queries and events of that service fail too.
    void status(Componente componente, const QString& uf, const QString& servico, const QString& cStat,
                const QString& xMotivo, bool indisponivel = false);
    void falharEmail(const QString& endereco, const QString& mensagem);
    void falharImpressao(const QString& impressora, const QString& mensagem);
    void falharTrocaModo(Componente componente, const QString& mensagem);
    // Fixes the virtual clock (with its offset); an invalid value goes back to the system clock.
    void relogio(const QDateTime& momento);
    void limpar();

private:
    friend class SefazSimulada;
    explicit Roteiro(SefazSimulada& sefaz) : m_sefaz(sefaz) {}
    SefazSimulada& m_sefaz;
};

class Inspecao
{
public:
    QList<Chamada> diario() const;
    QStringList tx2Recebidos(Componente componente) const;
    QList<Email> caixaSaida() const;
    QList<Impressao> impressoes() const;
    QStringList arquivosGravados() const;
    EstadoDocumento estado(const QString& chave) const;

private:
    friend class SefazSimulada;
    explicit Inspecao(const SefazSimulada& sefaz) : m_sefaz(sefaz) {}
    const SefazSimulada& m_sefaz;
};

class SefazSimulada
{
public:
    SefazSimulada(); // state in memory
    // State in an SQLite file, created when missing; several processes may share it.
    explicit SefazSimulada(const QString& arquivoEstado);
    ~SefazSimulada();
    SefazSimulada(const SefazSimulada&) = delete;
    SefazSimulada& operator=(const SefazSimulada&) = delete;

    // The authority in use: the one a SefazEmUso installed, else the process-wide one (in memory
    // until a component's INI names a state file).
    static SefazSimulada& atual();

    QString arquivoEstado() const;
    // Binds an authority still in memory to a state file; naming the file it already uses does
    // nothing, another file raises.
    void abrirEstado(const QString& arquivo);

    Roteiro& roteiro() { return m_roteiro; }
    const Inspecao& inspecao() const { return m_inspecao; }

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

// Makes an authority the one in use while it lives (tests).
class SefazEmUso
{
public:
    explicit SefazEmUso(SefazSimulada& sefaz);
    ~SefazEmUso();
    SefazEmUso(const SefazEmUso&) = delete;
    SefazEmUso& operator=(const SefazEmUso&) = delete;

private:
    SefazSimulada* m_anterior;
};

} // namespace kit::sim
