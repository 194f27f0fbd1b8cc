#pragma once

#include <QList>
#include <QString>
#include <optional>

// The meat-traceability message: which boxes of deboned meat an order carries and from which
// slaughtered animals, farms and deboning batches they come, and the XML text made of it (kept in
// the database and handed to the traceability library). The service's own SOAP interface is not
// called: the library does the sending.
namespace safetrace {

// The raw-material reference of a box.
struct loteDesossa
{
    QString inter;
};

// One shipped box.
struct caixa
{
    int codigoArquivo = 0;
    QString numeroPedido;
    qint64 codigoProduto = 0;
    QString nomeProduto;
    QString pesoLiquidoProduto;
    QString idCaixa;
    QString dataDesossa;
    safetrace::loteDesossa loteDesossa;
    QString sifFrigorifico;
    QString numeroNota;
    QString palete;
    qint64 cnpjDestino = 0;
};

// One origin record: a quarter of a slaughtered animal that went into a deboning of the order's
// boxes.
struct entrada
{
    int codigoArquivo = 0;
    QString numeroPedido;
    QString dataAbate;
    QString loteAbate;
    QString sequencialAbateLote;
    QString sexo;
    QString idBanda;
    int qtdeDentes = 0;
    QString acabamento;
    QString pesoCarcacaQuente;
    QString dataDesossa;
    QString loteDesossa;
    QString nomeQuarto;
    QString sifFrigorifico;
    QString razaosocialFrigorifico;
    qint64 cnpjFrigorifico = 0;
    QString ufFrigorifico;
    QString municipioFrigorifico;
    QString nomePropriedade;
    QString razaoSocialPropriedade;
    qint64 cnpjPropriedade = 0;
    QString ufPropriedade;
    QString nirfPropriedade;
    QString municipioPropriedade;
    QString latitudePropriedade;
    QString longitudePropriedade;
    QString CAR;
    QString codPropriedade;
    QString nfPropriedade;
    QString GTA;
    QString sifDesossa;
};

// One order of the romaneio. Lists that were never set still read as empty elements.
struct pedido
{
    QString tipoProteina;
    QString numeroPedido;
    QString emailRetorno;
    QString sifFrigorifico;
    QString siglaWebService;
    std::optional<QList<entrada>> entradas;
    std::optional<QList<caixa>> caixas;
};

// The romaneio's document.
struct romaneio
{
    std::optional<QList<pedido>> pedidos;
};

// The text of a whole romaneio (the declaration line, then "pedidos" with its orders) and of one
// order (the declaration line, then "pedido"): one element per field in field order, lists as a
// wrapper with one element per item, texts escaped by the writer, integers in decimal (leading
// zeros dropped).
QString textoXml(const romaneio& documento);
QString textoXml(const pedido& documento);

} // namespace safetrace
