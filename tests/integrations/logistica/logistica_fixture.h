#pragma once

#include "platform/net/xml_tree.h"
#include "platform/ui/scripted_ui.h"
#include "standin/services/logistica_soap/ravex_soap.h"
#include "standin/services/logistica_soap/seguradora.h"
#include "standin/services/rastreabilidade/rastreabilidade.h"
#include "support/master_database.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

// A meat plant (company 5) on layout R and traceability, with romaneio 605: order 6051 of customer
// 551 (active in traceability, CNPJ 01.234.567/0001-95) with two invoices of 10.04 and two boxes,
// one deboned (table 701) from a quarter slaughtered here, one (table 702) from a quarter received
// from unit 6, whose slaughter lives in another database attached under the link FRIGORIFICO2;
// order 6052 of customer 552 delivered at place 5, one invoice of 5.5. CT-e 305 (carrier's own
// insurance with a web-service insurer, XML with "&", "ç" and "€"), 306 (only a cancelled insurance
// row) and 307 (insurer without web service). The insurer, Ravex and traceability stand-ins run on
// free ports and the settings point at them; the host's folder is where the build put the
// traceability library; the database is a file, so the export can open its own connection.
class LogisticaFixture : public ::testing::Test
{
protected:
    LogisticaFixture();
    ~LogisticaFixture() override;

    QVariant valor(const QString& sql);
    void exec(const QString& sql) { m_db.exec(sql); }
    // The first request's envelope the stand-in received, read.
    static net::XmlElement envelope(const QByteArray& corpo) { return net::parseXml(corpo); }

    QTemporaryDir m_pasta;
    TestDatabase m_db;
    MasterDatabase m_unidadeAbate;
    standin::SeguradoraStandin m_seguradora;
    standin::RavexSoapStandin m_ravex;
    standin::RastreabilidadeStandin m_rastreabilidade;
    ui::ScriptedDialogs m_dialogos;
};

// Each way a call can fail on the wire, with a text its error carries; the last one stops the
// server.
struct FalhaRoteirizada
{
    const char* nome;
    std::function<void(standin::ServidorHttpGravado&, const QString& caminho)> roteirizar;
    const char* trecho;
};
QList<FalhaRoteirizada> falhasDeTransporte();
