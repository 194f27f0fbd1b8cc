#pragma once

#include "edoc_server/U_eDoc.h"
#include "edoc_server/edoc_servidor_pagina_mdfe.h"
#include "platform/ui/scripted_ui.h"
#include "standin/services/servicos_standin.h"
#include "support/test_database.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

// The demo database with company 2 (MENSAGEIRO "M") pointed at the fiscal-document server's
// stand-in, started in-process on a free loopback port, scripted dialogs and modal forms, and the
// server-mode manager made by the factory. Released manifest 12 ("2", series 2) is in typing.
class ServidorTest : public ::testing::Test
{
protected:
    static constexpr int kManifesto = 12;
    // Company 2's CNPJ, the emitter of its manifests and the demo login's.
    static inline const QString kCnpj = QStringLiteral("47382915000253");

    ServidorTest();
    ~ServidorTest() override;

    standin::ManagerEdocStandin& servidor() { return servicos.managerEdoc(); }
    // The manager the factory made last (the manifest list asks it for a new one).
    TF_eDoc& gerenciador() { return *F_eDoc; }
    edoc::PaginaMDFeServidor& pagina() { return *gerenciador().paginaMDFe(); }

    // Hands `ids` over in key list 16, as the manifest list does, and opens the MDF-e page; `passo`
    // runs while the manager is on screen.
    void abreMDFe(const QList<int>& ids, const std::function<void()>& passo);
    // Ticks exactly `ids` on the page's list.
    void marcaSomente(const QList<int>& ids);
    // On the page on display, with its document in typing: "Exporta XML" (refused, the warning
    // answered), "Envia", then "Exporta XML" again into a new folder `nome` of pastaHost, whose
    // path it returns.
    QString exportaAntesEDepoisDoEnvio(const QString& nome);

    void exec(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores = {});
    QVariant valor(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores = {});
    QVariant coluna(const char* nome, int id);
    // What a document authorised through the server must keep as its authorisation: the time the
    // server wrote in its XML (on the server machine's clock), read on the clock of the state the
    // document's key names, as "yyyy-MM-ddTHH:mm:ss".
    QString autorizacaoNoEstado(const QString& xml, const QString& chave);
    // "kind: text" of every message dialog so far.
    QStringList mensagens() const;
    // The log's lines as "colour|text".
    QStringList linhasLog() const;
    // The requests the server received whose path ends with `final` ("mdfe/envia").
    QList<standin::RequisicaoGravada> pedidos(const QString& final) const;

    QTemporaryDir pastaHost;
    TestDatabase database;
    standin::ServicosStandin servicos;
    ui::ScriptedDialogs dialogs;
    ui::ScriptedModals modals;
    QStringList erros;
};

// The stand-in's next answer to a POST of `caminho`: `corpo` as plain text.
standin::Roteiro respostaPost(const QString& caminho, const QString& corpo);
