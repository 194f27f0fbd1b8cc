#pragma once

#include "edoc_core/exibir_log.h"
#include "integrations/monitoramento_viagens.h"
#include "platform/db/connection.h"
#include "standin/services/monitoramento/pathfind.h"
#include "standin/services/monitoramento/ravex.h"
#include "standin/services/monitoramento/smp.h"
#include "standin/services/monitoramento/trafegus.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

// The lines a trip-monitoring form wrote, with their colours.
struct LogGravado : IExibirLog
{
    QList<QPair<QString, QColor>> linhas;
    void exibirLog(const QString& texto, const QColor& cor) override { linhas.append({texto, cor}); }
    QStringList textos() const;
    bool contem(const QString& texto, const QColor& cor) const;
};

// One database with a company of each layout (1 Trafegus, 2 SMP, 3 Pathfind, 4 Ravex) and a
// romaneio ready for each (601 to 604), the register pointing at the stand-ins, which run on free
// loopback ports.
class MonitoramentoFixture : public ::testing::Test
{
protected:
    MonitoramentoFixture();
    ~MonitoramentoFixture() override;

    // A form without a window for the company's romaneio, opened (FormShow); its clock is agora.
    std::unique_ptr<integracoes::MonitoramentoViagens> abrir(int empresa, double romaneio);

    QVariant valor(const QString& sql);
    // One row of the integration log per call: "<identifier>|<situation>|<resource>".
    QStringList linhasDoLog();
    void exec(const QString& sql) { m_db.exec(sql); }

    TestDatabase m_db;
    standin::TrafegusStandin m_trafegus;
    standin::PathfindStandin m_pathfind;
    standin::SmpStandin m_smp;
    standin::RavexStandin m_ravex;
    LogGravado m_log;
    QDateTime agora = QDateTime(QDate(2025, 3, 7), QTime(10, 30, 0));
};
