#pragma once

#include "support/qt_printers.h"

#include "edoc_core/mdfe/envio_mdfe.h"
#include "edoc_core/exibir_log.h"
#include "kit/kit_fixture.h"
#include "platform/db/params.h"
#include "platform/db/query.h"
#include "support/test_database.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <memory>

// The progress log as the tests read it.
class LogGravado : public IExibirLog
{
public:
    struct Linha
    {
        QString texto;
        QColor cor;
    };
    void exibirLog(const QString& texto, const QColor& cor) override { linhas.append({texto, cor}); }
    QStringList textos() const;
    QList<Linha> linhas;
};

inline const QColor kVerde(0, 128, 0);
inline const QColor kVermelho(255, 0, 0);

// The access key manifest 7 of the demo database is sent under (as released in March 2024).
inline const QString kChave7 = QStringLiteral("41240347382915000172580010000001071382710645");

// The demo database with manifest 7's key and dates fixed (issued 2024-03-05 14:00 in Paraná,
// whatever the machine's zone, seven minutes before the authority's clock), the simulated
// authority, and the MDF-e kit component configured for company 1 (Transportes Demonstração, PR)
// in homologation.
class MDFeFixture : public KitFixture
{
protected:
    static constexpr int kManifestoDemo = 7;

    void SetUp() override;
    void TearDown() override;

    // Manifest 7's key and the dates of the demo's manifests fixed, on any database of the demo.
    static void fixarManifestoDemo(db::Connection& banco);
    // A statement on the test database, with named values.
    void exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {});
    QVariant valor(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {});
    QVariant coluna(const char* coluna, int idMdfe);
    // The database's wall clock (the machine's zone) of an instant given with its offset.
    static QString relogioDoBanco(const QString& instante);

    // Key list 1 holds the manifests, and the selection is read as the page reads it.
    db::Query& selecionar(const QList<int>& ids);
    // Releases a manifest in typing for issue, so that it gets its access key.
    void liberar(int idMdfe);
    OpcoesEnvioMDFe opcoes() const;
    TRetornoManager enviar(const QList<int>& ids, const OpcoesEnvioMDFe& opcoes);
    TRetornoManager enviar(const QList<int>& ids) { return enviar(ids, opcoes()); }
    // The TX2 texts the authority received from the MDF-e component.
    QStringList recebidos() const;
    int chamadasKit() const;

    TestDatabase m_banco;
    std::unique_ptr<kit::IKitMDFe> m_mdfe;
    std::unique_ptr<db::Query> m_selecao;
    LogGravado m_log;
};
