/*
 * Puts notes already in the database through a real send: semearNFe copies the selected rows into
 * NotaDemo, then enviarNota transmits each one and cancelarNota follows for those that should end
 * up cancelled. The copy matters because sending overwrites SITUACAO, which is also the state each
 * note has to reach. Notes of one company share the kit component and the company parameters set
 * by usarEmpresa, so the loop relies on the query's order. A note that fails or raises is put back
 * by restaurarNota, and the loop goes on with the next one.
 */
#include "standin/host/sefaz_demo_comum.h"

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/nfe/envio_nfe.h"
#include "edoc_core/nfe/situacao_nfe.h"
#include "edoc_core/horario_mdfe.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/params.h"
#include "platform/db/query.h"
#include "platform/kit/kit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QTextStream>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

namespace host::sefaz_demo {

namespace {

// The row as it stood before the send. situacao decides whether a cancellation must follow the
// authorisation, and it is the value written back on failure.
struct NotaDemo
{
    int id = 0;
    int empresa = 0;
    QString numero;
    QString chave;
    QString situacao;
};

// Gives the text of the first element with this name, or an empty string when there is none. The
// pattern matches only an element without attributes or children. As the first match wins, a
// caller after one of several elements with the same name must cut the XML down first, as
// cancelarNota does.
QString campoNFe(const QString& xml, const QString& nome)
{
    const QRegularExpression expressao(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    return expressao.match(xml).captured(1);
}

// What the data gave the note, back again: nothing half-sent is left behind.
void restaurarNota(db::Connection& conexao, const NotaDemo& nota)
{
    db::Params params = parametroInteiro(QStringLiteral("ID"), nota.id);
    params.add(QStringLiteral("SITUACAO")).setAsString(nota.situacao);
    // Only the situation comes from the copy. With ARQUIVO_NFE null again, the row still meets the
    // filter in semearNFe, so a later run tries the note once more.
    conexao.execute(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = :SITUACAO, NUMERO_PROTOCOLO = NULL, "
                                   "DATA_AUTORIZACAO = NULL, NUMERO_RECIBO = NULL, USUARIO_TRANSMISSAO = NULL, "
                                   "ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = :ID"),
                    params);
}

// Sent as the kit-mode manager sends it; true when the authority authorised it and its signed
// XML is stored.
bool enviarNota(kit::IKitNFe& componente, IExibirLog& log, db::Connection& conexao, const NotaDemo& nota)
{
    // The authorisation data is emptied before the send, so an 'A' read back afterwards comes from
    // this send and not from what the row held before.
    conexao.execute(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', NUMERO_PROTOCOLO = NULL, "
                                   "DATA_AUTORIZACAO = NULL, NUMERO_RECIBO = NULL WHERE ID_NOTA_FISCAL = :ID"),
                    parametroInteiro(QStringLiteral("ID"), nota.id));
    ConfiguracaoEnvioNFe configuracao;
    // A zero interval and a wait callback that returns at once keep the send from pausing between
    // its queries.
    configuracao.intervaloConsulta = 0;
    configuracao.esperar = [](int) {};
    configuracao.opcoesTX2.rotuloAmbiente = QStringLiteral("Homologação");
    QString erro;
    // Keeps the message for the stderr line below instead of showing it; a later message replaces
    // an earlier one. The lambda refers to the local erro, which must outlive the send.
    configuracao.mostrarErro = [&erro](const QString& texto) { erro = texto; };
    db::Query selecao;
    selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, FORMA_EMISSAO, TIPO_DOCUMENTO "
                                      "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"));
    selecao.paramByName(QStringLiteral("ID")).setAsInteger(nota.id);
    selecao.open();
    const TRetornoManager retorno = EnvioNFe(componente, log, configuracao).enviarLoteNFe(selecao);
    selecao.close();
    // Success is judged by the stored row, not by retorno, which only feeds the error text. Both
    // the situation 'A' and a non-empty XML are required.
    const db::Connection::Result linha =
        conexao.select(QStringLiteral("SELECT SITUACAO, ARQUIVO_NFE FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                       parametroInteiro(QStringLiteral("ID"), nota.id));
    if (!linha.rows.empty() && linha.rows[0][0].toString() == QLatin1String("A") && !linha.rows[0][1].toString().isEmpty())
        return true;
    QTextStream(stderr) << QStringLiteral("NF-e %1 de demonstração não autorizada pela SEFAZ de demonstração: %2 %3 %4\n")
                               .arg(nota.numero, retorno.codigoRetorno, retorno.descricaoSituacao, erro);
    return false;
}

// A note the data gives as cancelled, authorised a moment ago, is cancelled at the authority too.
bool cancelarNota(kit::IKitNFe& componente, db::Connection& conexao, const NotaDemo& nota)
{
    // The protocol is read from the row because it was given by the authorisation just obtained,
    // so NotaDemo cannot hold it.
    const db::Connection::Result linha = conexao.select(
        QStringLiteral("SELECT NUMERO_PROTOCOLO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
        parametroInteiro(QStringLiteral("ID"), nota.id));
    if (linha.rows.empty())
        return false;
    const QString uf = parametrosEmpresa().UF;
    const QString resposta =
        componente.CancelarNFeEvento(nota.chave, linha.rows[0][0].toString(),
                                     QStringLiteral("Nota emitida em duplicidade na demonstracao"),
                                     dataHoraDoEstado(QString(), uf), 1, textoFuso(fusoDoEstado(QString(), uf)),
                                     QStringLiteral("1"));
    // Keeps what follows the first retEvento, so the fields below are the event's own and not
    // those of the batch reply around it. Without that element the text is empty, and so is cStat.
    const QString evento = resposta.section(QStringLiteral("<retEvento"), 1);
    const QString cStat = campoNFe(evento, QStringLiteral("cStat"));
    // Only these two codes count as registered. Anything else, an empty code included, returns
    // false, which makes semearNFe restore the note.
    if (cStat != QLatin1String("135") && cStat != QLatin1String("155")) {
        QTextStream(stderr) << QStringLiteral("Cancelamento da NF-e %1 de demonstração não registrado pela SEFAZ de "
                                              "demonstração: %2 %3\n")
                                   .arg(nota.numero, cStat, campoNFe(evento, QStringLiteral("xMotivo")));
        return false;
    }
    // The first 19 characters are the date and the time to the second. Cutting the offset keeps
    // the clock time as the reply wrote it: 14:30:00-03:00 stays 14:30:00.
    const QDateTime registro =
        QDateTime::fromString(campoNFe(evento, QStringLiteral("dhRegEvento")).left(19), Qt::ISODate);
    // The registered event as the manager keeps it: the kit's file of it.
    QString xmlEvento;
    QFile arquivo(QDir(componente.DiretorioXmlDestinatario()).filePath(nota.chave + QStringLiteral("-caneve.xml")));
    // If the file cannot be opened the text stays empty and the cancellation is recorded all the
    // same, as the authority has already registered it.
    if (arquivo.open(QIODevice::ReadOnly))
        xmlEvento = QString::fromUtf8(arquivo.readAll());
    setarSituacaoNFeCancelada(nota.id, campoNFe(evento, QStringLiteral("nProt")),
                              registro.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), xmlEvento);
    return true;
}

} // namespace

void semearNFe(db::Database& banco, const QTemporaryDir& pastaIni)
{
    db::Connection& conexao = banco.connection();
    // The company's own outbound notes (a supplier's note is the supplier's to send).
    QList<NotaDemo> notas;
    // ARQUIVO_NFE IS NULL leaves out notes whose XML is already stored, so a repeated run does not
    // send them again. The rows are gathered in a list first, because the loop below updates the
    // same table.
    for (const auto& linha : conexao.select(
                                 QStringLiteral("SELECT ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, CHAVE_ACESSO, SITUACAO "
                                                "FROM MERVA_NFE.NOTA_FISCAL N WHERE SITUACAO IN ('A', 'C') AND TIPO_DOCUMENTO = 1 "
                                                "AND CHAVE_ACESSO IS NOT NULL AND ARQUIVO_NFE IS NULL AND FORMA_EMISSAO = 1 "
                                                "AND EXISTS (SELECT 1 FROM MERVA_NFE.PARAMETROS P WHERE P.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                                                "AND P.CAMINHO_CERTIFICADO IS NOT NULL) "
                                                "ORDER BY CODIGO_EMPRESA, NUMERO_DOCUMENTO"),
                                 {})
                                 .rows)
        notas.append({linha.at(0).toInt(), linha.at(1).toInt(), linha.at(2).toString(), linha.at(3).toString(),
                      linha.at(4).toString()});

    LogDescartado log;
    int empresa = 0;
    std::unique_ptr<kit::IKitNFe> componente;
    for (const NotaDemo& nota : notas) {
        bool feito = false;
        try {
            // The test for a null component covers the first note, and also a company whose
            // usarEmpresa or criarKitNFe raised: empresa already holds its number by then, but the
            // next note still tries the setup again.
            if (nota.empresa != empresa || !componente) {
                componente.reset();
                empresa = nota.empresa;
                usarEmpresa(conexao, empresa);
                componente = kit::criarKitNFe();
                configurarComponente(*componente, pastaIni, QStringLiteral("nfeConfig.ini"));
            }
            // Comes after usarEmpresa because the key is compared with the current company.
            // Skipping here needs no restoring, as the row has not been touched yet.
            if (!chaveDaEmpresaAtual(nota.chave))
                continue;
            // A note given as 'A' is done once authorised; one given as 'C' needs the cancellation
            // too, which is tried only after a successful send.
            feito = enviarNota(*componente, log, conexao, nota) &&
                    (nota.situacao != QLatin1String("C") || cancelarNota(*componente, conexao, nota));
        } catch (const std::exception& e) {
            QTextStream(stderr) << QStringLiteral("NF-e %1 de demonstração não enviada à SEFAZ de demonstração: %2\n")
                                       .arg(nota.numero, platform::messageOf(e));
        }
        // Stands outside the try so that a false result and an exception both lead here.
        if (!feito)
            restaurarNota(conexao, nota);
    }
}

} // namespace host::sefaz_demo
