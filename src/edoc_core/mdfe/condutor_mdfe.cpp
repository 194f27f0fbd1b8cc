/*
 * Registers a driver as an event on each authorised manifest and stores the matching driver row.
 * The employee is read once and that same open query is reused for the whole selection, while
 * every manifest goes through its own request, answer check and transaction. The order inside one
 * manifest matters: the client is configured for the manifest's company before the post, the
 * answer is parsed after it, and the row is written only once the event is known to be registered.
 * A failure on one manifest is raised again, which also stops the ones after it.
 */
#include "edoc_core/mdfe/condutor_mdfe.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/mdfe/evento_mdfe.h"
#include "frame/U_MERVA.h"
#include "frame/U_Utilitarios.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "edoc_core/avisos_usuario.h"

namespace {

const QString kCaminhoInclusao = QStringLiteral("/ManagerAPIWeb/mdfe/inccond");

// What the server answered to an inclusion: for a manifest the kit sent, the authority's answer
// itself (the registered event as procEventoMDFe, or the refusal); for one the server sent, its
// own line "<protocol><delimiter><code><delimiter><reason>".
struct RespostaInclusao
{
    QString codigo;
    QString motivo;
    // Filled only from an XML answer; the delimited line carries no event document, so this stays
    // empty for it.
    QString xmlEvento;
};

// Turns both answer formats into one structure. The first character decides: a trimmed text
// starting with '<' is read as the authority's XML, anything else as the server's delimited line.
RespostaInclusao lerRespostaInclusao(const QString& resposta, const QString& delimitador)
{
    const QString texto = resposta.trimmed();
    if (texto.startsWith(QLatin1Char('<'))) {
        // The text is kept as the inclusion event only when the event is registered and the answer
        // is the full procEventoMDFe. A refusal still returns its code and reason, with an empty
        // document.
        const RespostaEventoMDFe evento = lerRespostaEventoMDFe(texto);
        return {evento.cStat, evento.xMotivo,
                evento.registrado() && texto.contains(QLatin1String("<procEventoMDFe")) ? texto : QString()};
    }
    // An empty delimiter falls back to "|". For example "123|135|Evento registrado" splits into
    // three parts, giving code "135" and reason "Evento registrado".
    const QStringList partes = texto.split(delimitador.isEmpty() ? QStringLiteral("|") : delimitador);
    // value(1) yields an empty string when the line has no second part, so a malformed answer
    // cannot match 135 and ends as a refusal. A reason that itself contains the delimiter is
    // joined again with spaces.
    return {partes.value(1).trimmed(), partes.mid(2).join(QLatin1Char(' ')).trimmed(), QString()};
}

// Each inclusion is an event of its own sequence: the next one after those the manifest has.
int proximaSequenciaInclusao(double id_mdfe, const QString& conexao)
{
    db::Query query(nullptr, conexao);
    // Only rows with XML_INCLUSAO count as earlier inclusion events; drivers stored without one do
    // not advance the sequence. With two such rows the next sequence is 3, and with none it is 1.
    query.setSqlText(QStringLiteral("SELECT /*PRG#5068*/ COUNT(*) QUANTIDADE FROM MERVA_FIS.MDFE_MOTORISTA "
                                    "WHERE ID_MDFE = :ID_MDFE AND XML_INCLUSAO IS NOT NULL"));
    query.paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
    query.open();
    return int(query.fieldByName(QStringLiteral("QUANTIDADE")).asInteger()) + 1;
}

} // namespace

InclusaoCondutorMDFe::InclusaoCondutorMDFe(ClienteManagerEdoc& cliente, db::Database& banco, IExibirLog& log)
    : m_cliente(cliente), m_banco(banco), m_log(log)
{
}

QString InclusaoCondutorMDFe::sqlPesquisaCondutorMDFe()
{
    // Only drivers still employed: one who left the company does not drive under its manifest.
    return QStringLiteral("SELECT /*PRG#5064*/ F.CODIGO_FUNCIONARIO \"Código\", E.CPF_CNPJ \"CPF\", E.NOME \"Nome\" "
                          "FROM MERVA_RH.V_FUNCIONARIO_ATIVO F "
                          "JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                          "WHERE F.CODIGO_FUNCAO = (SELECT C.CODIGO_FUNCAO_MOTORISTA FROM MERVA.CONFIG_MERVA C) "
                          "ORDER BY F.CODIGO_FUNCIONARIO");
}

void InclusaoCondutorMDFe::incluirCondutorMDFe(const QVariant& codigo, db::DataSet& selecao)
{
    // A null or blank code, such as from a search closed without a choice, leaves without a log
    // line or a query.
    if (codigo.isNull() || codigo.toString().trimmed().isEmpty())
        return;
    db::Query condutor(nullptr, m_banco.databaseName());
    condutor.setSqlText(QStringLiteral("SELECT /*PRG#5065*/ E.ID_ENTIDADE, E.CPF_CNPJ, E.NOME "
                                       "FROM MERVA_RH.V_FUNCIONARIO_ATIVO F "
                                       "JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                                       "WHERE F.CODIGO_FUNCIONARIO = :CODIGO"));
    condutor.paramByName(QStringLiteral("CODIGO")).setValue(codigo);
    // The query stays open on its row for the whole loop below: each manifest reads the same
    // driver from it, and nothing moves its cursor.
    condutor.open();
    m_log.exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."));
    if (condutor.isEmpty()) {
        m_log.exibirLog(QStringLiteral("Condutor ") + codigo.toString() + QStringLiteral("não localizado..."),
                        edoc::cor::falha());
        return;
    }
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        // The situation is tested as the loop reaches each manifest, not for the selection
        // beforehand. With A, A, P the first two are already registered and stored when the third
        // stops the loop, and clearing the log removes their lines too.
        if (selecao.fieldByName(QStringLiteral("SITUACAO_MDFE")).asString() != QLatin1String("A")) {
            avisosUsuario().aviso(QStringLiteral("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na "
                                       "situação \"Autorizada\"!"));
            m_log.limparLog();
            return;
        }
        incluirNoMDFe(condutor, selecao.fieldByName(QStringLiteral("ID_MDFE")).asFloat());
    }
}

// Handles one manifest from request to stored row. Any exception inside is logged, shown and
// raised again, so the caller's loop does not go on to the next manifest.
void InclusaoCondutorMDFe::incluirNoMDFe(db::DataSet& condutor, double id_mdfe)
{
    // The queries and the transaction must share this database, otherwise the driver row would
    // fall outside the commit below.
    const QString conexao = m_banco.databaseName();
    m_log.exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."));
    try {
        // The manifest's own key, protocol and company: never what another operation left behind.
        const auto mdfe = abrirEncerramentoMDFe(id_mdfe, conexao);
        const QString chave = mdfe->fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
        // Must come before the post: the client is a shared object, and this points it at the
        // company of this manifest rather than the one configured last.
        m_cliente.setarParametrosEDocNFCe(int(mdfe->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger()),
                                          TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC);
        // The sequence is counted anew for each request, so an inclusion stored a moment ago for
        // the same manifest is already taken into account. The CPF is sent as digits only, the
        // same form that is stored in the row.
        const net::FormFields campos{
            {QStringLiteral("ChaveNota"), chave},
            {QStringLiteral("DHEvento"),
             dataHoraEventoMDFe(mdfe->fieldByName(QStringLiteral("FUSO_HORARIO")).asString(),
                                mdfe->fieldByName(QStringLiteral("EMITENTE_UF")).asString())},
            {QStringLiteral("NumProtocolo"), mdfe->fieldByName(QStringLiteral("NUMERO_PROTOCOLO")).asString()},
            {QStringLiteral("SequenciaEvento"), QString::number(proximaSequenciaInclusao(id_mdfe, conexao))},
            {QStringLiteral("Documento"), QStringLiteral("ICO")},
            {QStringLiteral("NomeCondutor"), condutor.fieldByName(QStringLiteral("NOME")).asString()},
            {QStringLiteral("CPFCondutor"), SomenteNumeros(condutor.fieldByName(QStringLiteral("CPF_CNPJ")).asString())},
        };
        m_log.exibirLog(QStringLiteral("Carregando dados Condutor..."));
        m_log.exibirLog(QStringLiteral("Recebendo Retorno..."));
        const QString resposta = m_cliente.postCampos(kCaminhoInclusao, campos);
        // Checked before parsing, so an answer it raises on goes straight to the handler below and
        // is never read as an event result.
        m_cliente.validaException(resposta);
        // Only an answer that registers the event adds the driver; the authority's line says why not.
        const RespostaInclusao inclusao = lerRespostaInclusao(resposta, m_cliente.delimitador());
        const QString linha = linhaRespostaMDFe(chave, inclusao.codigo, inclusao.motivo);
        // The code is compared as text after trimming. Any other value, including an empty one,
        // becomes an error carrying the same line that success would log, and no row is written.
        if (inclusao.codigo != QLatin1String("135"))
            throw platform::Error(linha);
        // The transaction opens once the server answered: none is held across its call.
        db::Transaction transacao(m_banco);
        // If the insert throws, commit is not reached and the transaction ends with its scope,
        // leaving no driver row for this manifest.
        gravarCondutorMDFe(condutor, id_mdfe, conexao, inclusao.xmlEvento);
        transacao.commit();
        m_log.exibirLog(linha, edoc::cor::sucesso());
    } catch (const std::exception& e) {
        // The text is taken once so that the log line and the raised error agree; the box only
        // points the user to the red line.
        const QString mensagem = platform::messageOf(e);
        m_log.exibirLog(mensagem, edoc::cor::falha());
        avisosUsuario().erro(QStringLiteral("Ocorreu um erro durante a Inserção do Condutor da MDFe.\rVerifique a mensagem "
                                 "destacada em vermelho no campo \"Progresso\" !"));
        throw platform::Error(mensagem);
    }
}

// Uses only the connection name and opens no transaction of its own, so the caller decides when
// the row is committed.
void InclusaoCondutorMDFe::gravarCondutorMDFe(db::DataSet& condutor, double id_mdfe, const QString& conexao,
                                              const QString& xmlEvento)
{
    // Without a row there would be no entity, name or CPF to copy, so nothing is inserted and no
    // sequence number is taken.
    if (condutor.isEmpty())
        return;
    db::Query inserir(nullptr, conexao);
    inserir.setSqlText(QStringLiteral("INSERT /*PRG#5066*/ INTO MERVA_FIS.MDFE_MOTORISTA "
                                      "(ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF, XML_INCLUSAO) "
                                      "VALUES (:ID_MDFE_MOTORISTA, :ID_MDFE, :ID_ENTIDADE, :NOME, :CPF, :XML_INCLUSAO)"));
    inserir.paramByName(QStringLiteral("ID_MDFE_MOTORISTA"))
        .setValue(GeraSequencial(QStringLiteral("MERVA_FIS.SQ_MDFE_MOTORISTA")));
    inserir.paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
    inserir.paramByName(QStringLiteral("ID_ENTIDADE")).setValue(condutor.fieldByName(QStringLiteral("ID_ENTIDADE")).value());
    inserir.paramByName(QStringLiteral("NOME")).setAsString(condutor.fieldByName(QStringLiteral("NOME")).asString());
    inserir.paramByName(QStringLiteral("CPF"))
        .setAsString(SomenteNumeros(condutor.fieldByName(QStringLiteral("CPF_CNPJ")).asString()));
    // Callers that pass no event leave this text empty, which is the parameter's default.
    inserir.paramByName(QStringLiteral("XML_INCLUSAO")).setAsMemo(xmlEvento);
    inserir.execSql();
}
