#include "manager_fixture.h"

#include "platform/kit/identificacao.h"

#include "edoc_frame/avisos_janela.h"
#include "frame/host_settings.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "standin/erp/erp_database.h"
#include "support/fixture_helpers.h"

#include <QDir>
#include <QSettings>

ManagerTest::ManagerTest()
{
    frame::setHostFolder(pastaHost.path());
    // The routines' notices show as the module's dialogs, which the test's script answers.
    edoc::instalarAvisosJanela();
    frame::setUserConfigFolder(QDir(pastaHost.path()).filePath(QStringLiteral("usuario")));
    erp::loadDemoData(database.connection());
    servicos.semearDemo();
    const standin::PortasServicos portas = servicos.iniciar();
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_PORTA = :porta"), {{"porta", portas.managerEdoc}});
    exec(QStringLiteral("UPDATE MERVA_PDV.PARAMETROS SET EDOC_PORTA = :porta"), {{"porta", portas.managerEdoc}});
}

ManagerTest::~ManagerTest()
{
    edoc::retirarAvisosJanela();
    frame::setHostFolder(QString());
    frame::setUserConfigFolder({});
}

void ManagerTest::exec(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    database.exec(oracleSql, parametrosSql(valores));
}

QVariant ManagerTest::valor(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    db::Query q;
    q.setSqlText(oracleSql);
    for (const auto& [nome, v] : valores)
        q.paramByName(QString::fromLatin1(nome)).setValue(v);
    q.open();
    return q.isEmpty() ? QVariant() : q.fields(0).value();
}

void ManagerTest::configurarIni(const QString& chave, const QVariant& valor)
{
    QSettings ini(QDir(pastaHost.path()).filePath(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    ini.setValue(chave, valor);
}

QStringList ManagerTest::mensagens() const
{
    QStringList lista;
    for (const auto& r : dialogs.records())
        lista << tipoDialogo(r.kind) + QStringLiteral(": ") + r.text;
    return lista;
}

QString ManagerTest::chave(const QString& modelo, int numero, int tipoEmissao)
{
    // cUF 41, AAMM 2612, CNPJ of company 1, model, series 001, number, issue type, code, check digit.
    const QString sem = QStringLiteral("412612") + QStringLiteral("47382915000172") + modelo + QStringLiteral("001") +
                        QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) + QString::number(tipoEmissao) +
                        QStringLiteral("12345678");
    return sem + QString::number(kit::digitoChave(sem));
}
