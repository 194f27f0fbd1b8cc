#pragma once

// Inside the authority's stand-in: its state and what tests script and inspect.

#include "standin/services/sefaz/armazem_estado.h"
#include "standin/services/sefaz/sefaz_simulada.h"

#include "platform/core/error.h"

#include <QHash>
#include <QRecursiveMutex>
#include <QJsonObject>
#include <QMap>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

namespace standin::sefaz {

// One document as the authority knows it.
struct DocumentoSim
{
    Componente componente = Componente::NFe;
    QString chave;
    int tpAmb = 2;
    int tpEmis = 1;
    int cUF = 0;
    int modelo = 0;
    int serie = 0;
    int numero = 0;
    QString cnpj;
    QString dhEmi;
    QString xml; // the signed document as received
    QString situacao;
    QString cStat;
    QString xMotivo;
    QString nProt;
    QString dhRecbto;
    QString recibo;
    int consultasRestantes = 0;
    // The outcome waiting behind "in process": its type ("Autorizar", "Denegar", "Rejeitar") and
    // code and text.
    QString finalTipo;
    QString finalCStat;
    QString finalXMotivo;
    QList<Evento> eventos;

    QJsonObject json() const;
    static DocumentoSim deJson(const QJsonObject& json);
    friend bool operator==(const DocumentoSim&, const DocumentoSim&) = default;
};

// One NF-e batch receipt.
struct ReciboSim
{
    QString nRec;
    QStringList chaves;
    // Notes refused at the send keep their reply here ("cStat|xMotivo"), by key.
    QMap<QString, QString> recusas;
    QStringList omitir;
    int consultasRestantes = 0;

    QJsonObject json() const;
    static ReciboSim deJson(const QJsonObject& json);
    friend bool operator==(const ReciboSim&, const ReciboSim&) = default;
};

struct FaixaInutilizada
{
    QString cnpj;
    int modelo = 0;
    int serie = 0;
    int ano = 0;
    int inicio = 0;
    int fim = 0;
    QString nProt;

    QJsonObject json() const;
    static FaixaInutilizada deJson(const QJsonObject& json);
    friend bool operator==(const FaixaInutilizada&, const FaixaInutilizada&) = default;
};

// What persists: documents, receipts, disabled ranges and counters.
struct EstadoSefaz
{
    QMap<QString, DocumentoSim> documentos;
    QMap<QString, ReciboSim> recibos;
    QList<FaixaInutilizada> inutilizadas;
    QMap<QString, qint64> contadores;

    QByteArray serializar() const;
    static EstadoSefaz ler(const QByteArray& dados);
};

struct StatusServico
{
    QString cStat;
    QString xMotivo;
    bool indisponivel = false;
};

// A failure of the authority's own state file: reported to the client as a fault of the service,
// never answered over a state that was lost.
class ErroEstado : public platform::Error
{
public:
    using platform::Error::Error;
};

// A fault of the network a script asked for, raised by the operation before it does anything
// (or, for a lost reply, noted after it did) and carried out by whoever serves the request.
struct FalhaDeRede
{
    Resultado::Tipo tipo = Resultado::TempoEsgotado;
    QString mensagem;
};

struct SefazSimulada::Dados
{
    // Every request, script and inspection holds it: the service's thread and a test's thread
    // share the authority.
    QRecursiveMutex trava;

    QString arquivo; // empty: memory only
    std::unique_ptr<ArmazemEstado> armazem; // the file's, when there is one
    EstadoSefaz estado; // memory only
    ConfiguracaoSefaz configuracao;

    // Scripted outcomes by (component, operation lower-cased, key), first in first out.
    std::map<std::tuple<int, QString, QString>, std::deque<Resultado>> roteiros;
    QHash<QString, StatusServico> status; // "<component>|<UF>|<service>"
    QDateTime relogioFixo;
    qint64 avancoMs = 0;
    int fusoSegundos = -3 * 3600;

    QList<Atendimento> atendimentos;
    // Set by an operation whose script loses its reply after the work is done.
    bool respostaPerdida = false;

    // Runs `alterar` on the current state: read in the file's transaction and what changed written
    // back in it, so processes sharing the file never lose each other's changes. A file that went
    // missing or empty, or that cannot be read, raises ErroEstado.
    void transacao(const std::function<void(EstadoSefaz&)>& alterar);
    void leitura(const std::function<void(const EstadoSefaz&)>& ler);
    void acessar(bool gravar, const std::function<void(EstadoSefaz&)>& trabalho);
    // The first scripted outcome for the operation and key (or "*"), consumed.
    std::optional<Resultado> proximoResultado(Componente componente, const QString& operacao, const QString& chave);
};

QString nomeComponente(Componente componente);

} // namespace standin::sefaz
