#pragma once

#include "platform/db/params.h"
#include "platform/ui/scripted_ui.h"
#include "standin/services/servicos_standin.h"
#include "support/test_database.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <initializer_list>

// The demo database, the outside services started in-process on free loopback ports with the
// demo's logins, the parameter rows pointed at them, a host folder of the test's own and
// scripted dialogs.
class ManagerTest : public ::testing::Test
{
protected:
    ManagerTest();
    ~ManagerTest() override;

    standin::ManagerEdocStandin& servidor() { return servicos.managerEdoc(); }

    void exec(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores = {});
    QVariant valor(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores = {});
    // Writes mdfe.ini in the host folder.
    void configurarIni(const QString& chave, const QVariant& valor);
    // Every dialog as "kind: text".
    QStringList mensagens() const;

    // A 44-digit access key of company 1 (Curitiba, PR) with model, series, number and issue type.
    static QString chave(const QString& modelo, int numero, int tipoEmissao = 1);

    QTemporaryDir pastaHost;
    TestDatabase database;
    standin::ServicosStandin servicos;
    ui::ScriptedDialogs dialogs;
};
