#pragma once

#include "edoc_kit/U_eDoc_Nativo.h"
#include "edoc_frame/pagina_edoc.h"
#include "edoc_kit/edoc_pagina_mdfe.h"
#include "platform/db/query.h"
#include "platform/kit/diario_kit.h"
#include "standin/services/sefaz/transporte_local.h"
#include "platform/ui/scripted_ui.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

class QComboBox;
class QWidget;

// The texts of a list's entries, in order.
QStringList itens(const QComboBox* combo);
// Whether a control is not hidden (its window may be).
bool mostrado(const QWidget* w);

// A page of the manager for tests: a list of notes (sel, id_nota_fiscal, codigo_empresa,
// situacao) and operations that run what the test gives them.
class PaginaTeste : public edoc::PaginaEdoc
{
public:
    PaginaTeste(TF_eDoc_Nativo& gerenciador, edoc::TipoPagina tipo, const QString& sql);

    db::DataSet* queryPrincipal() const override { return m_lista; }
    void enviar() override;
    void selecionarTodos() override;
    void linhaRemarcada(db::DataSet& lista) override;

    std::function<void()> aoEnviar;
    int envios = 0;
    QList<int> remarcadas;
    db::Query* m_lista;
};

// The demo database, the kit's INI files and a valid test certificate in a test folder that
// plays the host's folder and (through TMPDIR) the temporary folder, a fresh simulated authority, a fixed printer
// list, and scripted dialogs and modal forms. The manager is opened through the factory.
class EdocTest : public ::testing::Test
{
protected:
    EdocTest();
    ~EdocTest() override;
    static void SetUpTestSuite();

    // Creates the kit-mode manager of company 1 through the factory.
    TF_eDoc_Nativo& criaGerenciador();
    TF_eDoc_Nativo& gerenciador() { return *m_gerenciador; }
    // Installs a test page listing company 1's notes on the page of `tipo`, shown and active.
    PaginaTeste& instalaPagina(edoc::TipoPagina tipo);
    // Opens the manager on the page of `tipo` and runs `passo` while it is shown.
    void comFormularioAberto(edoc::TipoPagina tipo, const std::function<void()>& passo);

    void exec(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores = {});
    QVariant valor(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores = {});
    QString caminho(const QString& nome) const { return m_pasta.filePath(nome); }
    // Writes the kit's settings into one of its INI files beside the "host".
    void escreveIniKit(const QString& nome);
    // "kind: text" of every message dialog so far.
    QStringList mensagens() const;
    // The log's lines as "colour|bold|text" (of the manager the factory made last when the test
    // made none).
    QStringList linhasLog() const;

    static QString certificadoValido();
    // The root (PEM) the company's test certificates are issued under and the authority trusts.
    static QString raizCertificados();
    // A certificate of company 1 valid until `ate`, written to `caminho`.
    static void geraCertificado(const QString& caminho, const QDateTime& ate);
    // A company's certificate of that CNPJ issued under the same root (made once per program), and
    // its password: what the fiscal-document server signs its clients' events with.
    static std::pair<QString, QString> certificadoDaEmpresa(const QString& cnpj);

    TestDatabase database;
    QTemporaryDir m_pasta;
    // The authority's stand-in in memory, reached through the in-process double of the network.
    standin::sefaz::SefazEmProcesso sefaz;
    kit::DiarioKit diarioKit;
    ui::ScriptedDialogs dialogs;
    ui::ScriptedModals modals;
    QStringList erros;
    edoc::ServicosVizinhos servicos;
    QStringList impressoras{QStringLiteral("HP LaserJet Financeiro"), QStringLiteral("Zebra Expedição")};
    // The kit's service-status calls so far (the MDF-e asks its normal and its contingency service).
    int consultasStatus() const;

private:
    QByteArray m_tmpdirAnterior;
    kit::DiarioEmUso m_usoDiario{diarioKit};
    TF_eDoc_Nativo* m_gerenciador = nullptr;
};
