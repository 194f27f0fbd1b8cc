// A desktop whose process dies at the worst moment of a send: the authority has answered, the
// database has not stored the answer. For the tests of the lost answer.
//
//   envio_interrompido <database> <kit INI> <certificate> <password> <manifest id>
//
// Sends the manifest as the MDF-e page does (company 1, Paraná) and is killed (SIGKILL) as soon as
// the kit returns the authority's answer.

#include "edoc_core/mdfe/envio_mdfe.h"
#include "kit_adulterado.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/kit/kit.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <unistd.h>

namespace {

struct LogCalado : IExibirLog
{
    void exibirLog(const QString&, const QColor&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        QTextStream(stderr) << "uso: envio_interrompido <banco> <ini do kit> <certificado> <senha> <id do MDF-e>\n";
        return 2;
    }
    try {
        erp::registerRoutines();
        erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("interrompido")), args.at(1));
        db::Database banco(QStringLiteral("Data_Base"));
        banco.attachHandle(sql.name());

        const auto real = kit::criarKitMDFe();
        real->LoadConfig(args.at(2));
        real->setCNPJ(QStringLiteral("47.382.915/0001-72"));
        real->setUF(QStringLiteral("PR"));
        real->setCaminhoCertificado(args.at(3));
        real->setSenhaCertificado(args.at(4));
        KitMDFeAdulterado kit(*real);
        kit.depoisDeEnviar = [](const QString&) { ::kill(::getpid(), SIGKILL); };

        db::Query selecao;
        selecao.setSqlText(QStringLiteral("SELECT ID_MDFE, NUMERO_MDFE FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID"));
        selecao.paramByName(QStringLiteral("ID")).setAsInteger(args.at(5).toInt());
        selecao.open();
        OpcoesEnvioMDFe opcoes;
        opcoes.ambiente = QStringLiteral("H");
        opcoes.delimitador = QStringLiteral("|");
        LogCalado log;
        EnvioMDFe envio(kit, banco, log);
        envio.enviarLoteMDFe(selecao, {args.at(5).toInt()}, opcoes);
    } catch (const std::exception& e) {
        QTextStream(stderr) << platform::messageOf(e) << '\n';
        return 1;
    }
    return 3; // the send returned: the kill never came
}
