#include "standin/services/manager_edoc/documentos_guardados.h"

#include "platform/core/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <utility>

namespace standin::manager {

namespace {

// Every text field of a document, by its name in the file.
const std::pair<const char*, QString DocumentoManager::*> kCamposTexto[] = {
    {"tipo", &DocumentoManager::tipo},
    {"chave", &DocumentoManager::chave},
    {"handle", &DocumentoManager::handle},
    {"cnpj", &DocumentoManager::cnpj},
    {"lote", &DocumentoManager::lote},
    {"protocolo", &DocumentoManager::protocolo},
    {"cstat", &DocumentoManager::cstat},
    {"motivo", &DocumentoManager::motivo},
    {"situacao", &DocumentoManager::situacao},
    {"envEmail", &DocumentoManager::envEmail},
    {"email", &DocumentoManager::email},
    {"dtAutorizacao", &DocumentoManager::dtAutorizacao},
    {"dtCancelamento", &DocumentoManager::dtCancelamento},
    {"numero", &DocumentoManager::numero},
    {"serie", &DocumentoManager::serie},
    {"protocoloCancelamento", &DocumentoManager::protocoloCancelamento},
    {"dtEncerramento", &DocumentoManager::dtEncerramento},
    {"protocoloEncerramento", &DocumentoManager::protocoloEncerramento},
    {"idIntegracao", &DocumentoManager::idIntegracao},
    {"xml", &DocumentoManager::xml},
    {"xmlCancelamento", &DocumentoManager::xmlCancelamento},
    {"tx2", &DocumentoManager::tx2},
};

QJsonObject paraJson(const DocumentoManager& documento)
{
    QJsonObject json;
    for (const auto& [nome, campo] : kCamposTexto)
        json.insert(QLatin1String(nome), documento.*campo);
    json.insert(QStringLiteral("ignorarModo"), documento.ignorarModo);
    json.insert(QStringLiteral("naAutoridade"), documento.naAutoridade);
    return json;
}

DocumentoManager deJson(const QJsonObject& json)
{
    DocumentoManager documento;
    for (const auto& [nome, campo] : kCamposTexto)
        if (json.contains(QLatin1String(nome)))
            documento.*campo = json.value(QLatin1String(nome)).toString();
    documento.ignorarModo = json.value(QStringLiteral("ignorarModo")).toBool();
    documento.naAutoridade = json.value(QStringLiteral("naAutoridade")).toBool();
    return documento;
}

} // namespace

QList<DocumentoManager> lerDocumentosGuardados(const QString& arquivo)
{
    QFile entrada(arquivo);
    if (!entrada.exists())
        return {};
    if (!entrada.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("Não foi possível ler os documentos do servidor em %1").arg(arquivo));
    QJsonParseError erro;
    const QJsonDocument json = QJsonDocument::fromJson(entrada.readAll(), &erro);
    if (erro.error != QJsonParseError::NoError || !json.isArray())
        throw platform::Error(
            QStringLiteral("Documentos do servidor ilegíveis em %1: %2").arg(arquivo, erro.errorString()));
    QList<DocumentoManager> documentos;
    for (const QJsonValue& valor : json.array())
        documentos.append(deJson(valor.toObject()));
    return documentos;
}

void guardarDocumentos(const QString& arquivo, const QList<DocumentoManager>& documentos)
{
    QJsonArray lista;
    for (const DocumentoManager& documento : documentos)
        lista.append(paraJson(documento));
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly) || saida.write(QJsonDocument(lista).toJson(QJsonDocument::Compact)) < 0 ||
        !saida.commit())
        throw platform::Error(QStringLiteral("Não foi possível gravar os documentos do servidor em %1").arg(arquivo));
}

} // namespace standin::manager
