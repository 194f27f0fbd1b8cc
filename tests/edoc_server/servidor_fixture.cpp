/*
 * Sets up and drives the server-mode manager against an in-process document server and a demo
 * database. The constructor loads the data, starts the services, stores their port and only then
 * has the factory make the manager, which tests reach through F_eDoc. Helpers queue scripted
 * answers before the click or call that opens a dialog. Results are read back from the database,
 * the on-screen log, the recorded dialogs and the requests the server received. The destructor
 * undoes the process-wide registrations.
 */
#include "servidor_fixture.h"

#include "edoc_frame/avisos_janela.h"
#include "edoc_server/edoc_servidor_registro.h"
#include "frame/U_MERVA.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "standin/erp/erp_database.h"
#include "support/controles_janela.h"
#include "support/fixture_helpers.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

ServidorTest::ServidorTest()
{
    frame::setHostFolder(pastaHost.path());
    frame::setUserConfigFolder(QDir(pastaHost.path()).filePath(QStringLiteral("usuario")));
    edoc::instalarAvisosJanela();
    // The handler keeps a pointer to this fixture, so the destructor has to clear it before
    // `erros` goes away.
    ui::setExceptionHandler([this](const std::exception& e) { erros << platform::messageOf(e); });
    erp::loadDemoData(database.connection());
    servicos.semearDemo();
    const standin::PortasServicos portas = servicos.iniciar();
    // The port is known only once the services have started, and it must be in the parameters
    // before the manager is created.
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_PORTA = :porta"), {{"porta", portas.managerEdoc}});
    edoc::registrarGerenciadorServidorEdoc();
    IImplementsEdoc* interface = nullptr;
    criarGerenciadorEdoc(2, interface, 2);
    // The interface returned by the factory and the global F_eDoc must be one object, because
    // gerenciador() and linhasLog() go through the global.
    EXPECT_EQ(dynamic_cast<TF_eDoc*>(interface), F_eDoc.data());
    // The status button is not locked by an earlier refresh of the test's own.
    controle<QTimer>(gerenciador(), "TimerAtualizaStatus")->setInterval(3600000);
}

ServidorTest::~ServidorTest()
{
    // Runs while the database, services and scripted dialogs still exist, as members are destroyed
    // only after this body. The remaining lines reset global settings that would otherwise reach
    // the next test.
    edoc::liberarGerenciadorServidorEdoc();
    registrarCriadorGerenciador(ModoGerenciador::Servidor, {});
    edoc::retirarAvisosJanela();
    ui::setExceptionHandler({});
    frame::setHostFolder({});
    frame::setUserConfigFolder({});
}

void ServidorTest::abreMDFe(const QList<int>& ids, const std::function<void()>& passo)
{
    // Empties the list first, so keys from an earlier call do not open with the new ones.
    LimpaClausulaIn(16);
    for (const int id : ids)
        InsereClausulaIn(16, id);
    // Queued before the call below, which opens the form. `passo` is copied into the answer, and
    // returning Accepted ends the form once it has run.
    modals.answer([passo](QDialog&) {
        passo();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarMDFe();
}

QString ServidorTest::exportaAntesEDepoisDoEnvio(const QString& nome)
{
    const QString pasta = QDir(pastaHost.path()).filePath(nome);
    QDir().mkpath(pasta);
    // Answers the warning of the first, refused export; the folder dialog gets its answer only
    // after the sending, just before the second export.
    dialogs.answer(ui::Button::Ok);
    clica(gerenciador(), "btnExporta");
    clica(gerenciador(), "btnEnvia");
    modals.answer([pasta](QDialog& d) {
        // The cast to a reference throws if some other dialog opens here, so a wrong form cannot
        // pass for the folder selection.
        dynamic_cast<QFileDialog&>(d).selectFile(pasta);
        return int(QDialog::Accepted);
    });
    clica(gerenciador(), "btnExporta");
    return pasta;
}

// Writes 0 as well as 1, so earlier ticks on other rows are removed. The list is left past its
// last row.
void ServidorTest::marcaSomente(const QList<int>& ids)
{
    db::Query& lista = *pagina().Q_MDFe;
    for (lista.first(); !lista.eof(); lista.next()) {
        lista.edit();
        lista.fieldByName(QStringLiteral("SEL"))
            .setAsInteger(ids.contains(int(lista.fieldByName(QStringLiteral("ID_MDFE")).asInteger())) ? 1 : 0);
        lista.post();
    }
}

void ServidorTest::exec(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    database.exec(oracleSql, parametrosSql(valores));
}

QVariant ServidorTest::valor(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    // Gives the first column of the first row, or an invalid QVariant when no row matches; a NULL
    // in the database has to be told apart from that by the caller.
    const auto linhas = database.connection().select(oracleSql, parametrosSql(valores));
    return linhas.rows.empty() ? QVariant() : linhas.rows.front().front();
}

QVariant ServidorTest::coluna(const char* nome, int id)
{
    // A column name cannot be a bound parameter, so it is inserted into the statement; only the id
    // is bound.
    return valor(QStringLiteral("SELECT %1 FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID").arg(QLatin1String(nome)),
                 {{"ID", id}});
}

QString ServidorTest::autorizacaoNoEstado(const QString& xml, const QString& chave)
{
    static const QRegularExpression recebimento(QStringLiteral("<dhRecbto>([^<]+)</dhRecbto>"));
    // Without a zone in the text, Qt reads the time on this machine's clock, which is the server's
    // too, as it runs in this process.
    const QDateTime doServidor =
        QDateTime::fromString(recebimento.match(xml).captured(1), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    const QString fuso = valor(QStringLiteral("SELECT FUSO_HORARIO FROM MERVA_MAT.ESTADO "
                                              "WHERE CODIGO_ORGAO_SEFAZ = :UF"),
                               {{"UF", chave.left(2).toInt()}})
                             .toString();
    // Cuts an offset such as "-03:00" by position: 03 × 3600 + 00 × 60 = 10800 seconds. The sign
    // is applied at the end, so 14:07:09 on a UTC machine becomes 11:07:09.
    const int segundos = fuso.mid(1, 2).toInt() * 3600 + fuso.mid(4, 2).toInt() * 60;
    // Returns a text that cannot equal a timestamp, so the comparison fails and shows the cause. A
    // zero offset counts as missing too.
    if (!doServidor.isValid() || segundos == 0)
        return QStringLiteral("sem horário do servidor ou fuso do estado: ") + xml.left(200) + fuso;
    return doServidor.toOffsetFromUtc(fuso.startsWith(QLatin1Char('-')) ? -segundos : segundos)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QStringList ServidorTest::mensagens() const
{
    QStringList lista;
    for (const auto& r : dialogs.records())
        lista << tipoDialogo(r.kind) + QStringLiteral(": ") + r.text;
    return lista;
}

QStringList ServidorTest::linhasLog() const
{
    QStringList linhas;
    const QTextDocument* documento = controle<QTextEdit>(*F_eDoc, "RichProgresso")->document();
    // Even an empty document has one block, which would otherwise be reported as a blank log line.
    if (documento->isEmpty())
        return linhas;
    for (QTextBlock bloco = documento->begin(); bloco.isValid(); bloco = bloco.next()) {
        // The block's own format is only the fallback for a line without text; the colour is taken
        // from its first fragment.
        QTextCharFormat formato = bloco.charFormat();
        if (bloco.begin() != bloco.end())
            formato = bloco.begin().fragment().charFormat();
        linhas << formato.foreground().color().name() + QLatin1Char('|') + bloco.text();
    }
    return linhas;
}

QList<standin::RequisicaoGravada> ServidorTest::pedidos(const QString& final) const
{
    // The cast is needed because servidor() is not const; the call here only fetches the recorded
    // requests.
    return const_cast<ServidorTest*>(this)->servidor().http().requisicoes(final);
}

standin::Roteiro respostaPost(const QString& caminho, const QString& corpo)
{
    standin::Roteiro roteiro;
    roteiro.metodo = "POST";
    roteiro.caminho = caminho;
    roteiro.resposta = standin::RespostaHttp::texto(corpo);
    return roteiro;
}
