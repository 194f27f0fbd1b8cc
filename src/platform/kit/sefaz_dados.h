#pragma once

// Inside the kit: the simulated authority's state and what tests script and inspect.

#include "platform/kit/sefaz_simulada.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

namespace kit::sim {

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

struct SefazSimulada::Dados
{
    QString arquivo; // empty: memory only
    EstadoSefaz estado;

    // Scripted outcomes by (component, operation lower-cased, key), first in first out.
    std::map<std::tuple<int, QString, QString>, std::deque<Resultado>> roteiros;
    QHash<QString, StatusServico> status; // "<component>|<UF>|<service>"
    QHash<QString, QString> falhasEmail;
    QHash<QString, QString> falhasImpressao;
    QHash<int, QString> falhasTrocaModo;
    QDateTime relogioFixo;
    qint64 avancoMs = 0;
    int fusoSegundos = -3 * 3600;

    QList<Chamada> diario;
    QList<Email> caixaSaida;
    QList<Impressao> impressoes;
    QStringList arquivosGravados;


    // Runs `alterar` on the current state: read from the file under its lock and written back
    // afterwards, so processes sharing the file never lose each other's changes.
    void transacao(const std::function<void(EstadoSefaz&)>& alterar);
    void leitura(const std::function<void(const EstadoSefaz&)>& ler);
    void acessar(bool gravar, const std::function<void(EstadoSefaz&)>& trabalho);
    // The first scripted outcome for the operation and key (or "*"), consumed.
    std::optional<Resultado> proximoResultado(Componente componente, const QString& operacao, const QString& chave);
};

QString nomeComponente(Componente componente);

} // namespace kit::sim
