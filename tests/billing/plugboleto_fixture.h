#pragma once

#include "boletos_fixture.h"
#include "edoc_core/exibir_log.h"
#include "platform/db/query.h"
#include "standin/services/plugboleto/plugboleto.h"

#include <QColor>
#include <QTemporaryDir>
#include <vector>

// A progress log that keeps its lines.
class LogGravado : public IExibirLog
{
public:
    void exibirLog(const QString& texto, const QColor& cor) override { linhas.emplace_back(texto, cor); }
    std::vector<std::pair<QString, QColor>> linhas;
};

// The slip fixture's titles 9001 (bank 001), 9002 (104) and 9003 (237), each with its nosso número,
// on accounts that register their slips with the bank-slip API, whose stand-in runs on free loopback
// ports; the settings ([PlugBoleto] of an mdfe.ini of the test's own, the token in the environment)
// name it. `titulos` reads the titles of key list 10 as the receivables screen does, `observacoes`
// the slip text of its current title.
class PlugBoletoFixture : public BoletosFixture
{
protected:
    static constexpr const char* kCnpjSoftwareHouse = "11222333000181";
    static constexpr const char* kToken = "0123456789abcdef0123456789ABCDEF";
    static constexpr const char* kCnpjEmpresa = "47382915000172";

    PlugBoletoFixture();
    ~PlugBoletoFixture() override;

    void configurar(const QString& chave, const QVariant& valor);
    // Key list 10 := the titles; `titulos` (re)opened over them.
    void abrirTitulos(const QList<int>& sequenciais);
    void incluir(IExibirLog* comLog);
    // A selection of titles and its slip text as a screen of its own reads them (another desktop).
    static void prepararConsultas(db::Query& deTitulos, db::Query& deObservacoes);
    QString idIntegracao(int titulo);
    // The call history, oldest first: title, result, message, json sent, json returned.
    QList<QVariantList> historico();
    // What one POST's body was, decoded from Windows-1252.
    static QString corpo(const standin::RequisicaoGravada& r);

    standin::PlugBoletoStandin api;
    db::Query titulos;
    db::Query observacoes;
    LogGravado log;

private:
    QTemporaryDir m_host;
    QByteArray m_tokenAnterior;
};
