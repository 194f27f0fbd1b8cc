/*
 * Adds a driver to manifests that are already authorised. One statement lists the candidates; the
 * chosen driver is then loaded once and the selected manifests are walked, and for each of them
 * the server is told first and the driver's row is written after its answer. The client, database
 * and log given to the constructor serve every step. A failure on one manifest is logged, shown to
 * the user and raised, which ends the walk.
 */
#include "edoc_core/condutor_mdfe.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/evento_mdfe.h"
#include "frame/U_MERVA.h"
#include "frame/U_Utilitarios.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

namespace {

const QString kCaminhoInclusao = QStringLiteral("/ManagerAPIWeb/mdfe/inccond");

} // namespace

InclusaoCondutorMDFe::InclusaoCondutorMDFe(ClienteManagerEdoc& cliente, db::Database& banco, IExibirLog& log)
    : m_cliente(cliente), m_banco(banco), m_log(log)
{
}

// The job code comes from a scalar subquery, so CONFIG_MERVA may give one row at most. The first
// column is the code that incluirCondutorMDFe searches by.
QString InclusaoCondutorMDFe::sqlPesquisaCondutorMDFe()
{
    return QStringLiteral("SELECT /*PRG#5064*/ F.CODIGO_FUNCIONARIO \"Código\", E.CPF_CNPJ \"CPF\", E.NOME \"Nome\" "
                          "FROM MERVA_RH.FUNCIONARIO F "
                          "JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                          "WHERE F.CODIGO_FUNCAO = (SELECT C.CODIGO_FUNCAO_MOTORISTA FROM MERVA.CONFIG_MERVA C) "
                          "ORDER BY F.CODIGO_FUNCIONARIO");
}

// A null or blank code ends quietly, before anything is logged. The open driver query serves all
// the manifests, and selecao is left on the row where the walk stopped.
void InclusaoCondutorMDFe::incluirCondutorMDFe(const QVariant& codigo, db::DataSet& selecao)
{
    if (codigo.isNull() || codigo.toString().trimmed().isEmpty())
        return;
    db::Query condutor(nullptr, m_banco.databaseName());
    condutor.setSqlText(QStringLiteral("SELECT /*PRG#5065*/ E.ID_ENTIDADE, E.CPF_CNPJ, E.NOME "
                                       "FROM MERVA_RH.FUNCIONARIO F "
                                       "JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                                       "WHERE F.CODIGO_FUNCIONARIO = :CODIGO"));
    condutor.paramByName(QStringLiteral("CODIGO")).setValue(codigo);
    condutor.open();
    m_log.exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."));
    if (condutor.isEmpty()) {
        m_log.exibirLog(QStringLiteral("Condutor ") + codigo.toString() + QStringLiteral("não localizado..."),
                        edoc::cor::falha());
        return;
    }
    // The status is tested as each row is reached. With manifests in status A, A and C, the first
    // two are already sent when the third stops the walk, and rows after it are not looked at.
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        if (selecao.fieldByName(QStringLiteral("SITUACAO_MDFE")).asString() != QLatin1String("A")) {
            ui::warning(QStringLiteral("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na "
                                       "situação \"Autorizada\"!"));
            m_log.limparLog();
            return;
        }
        incluirNoMDFe(condutor, selecao.fieldByName(QStringLiteral("ID_MDFE")).asFloat());
    }
}

void InclusaoCondutorMDFe::incluirNoMDFe(db::DataSet& condutor, double id_mdfe)
{
    const QString conexao = m_banco.databaseName();
    m_log.exibirLog(QStringLiteral("Configurando a Inserção do Condutor..."));
    // True only if this method opened the transaction; one the caller already had open is neither
    // committed nor rolled back here.
    bool iniciou = false;
    try {
        // The manifest's own key, protocol and company: never what another operation left behind.
        const auto mdfe = abrirEncerramentoMDFe(id_mdfe, conexao);
        // Set for each manifest before its post, since the selected manifests may belong to
        // different companies.
        m_cliente.setarParametrosEDocNFCe(int(mdfe->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger()),
                                          TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC);
        // The CPF goes through SomenteNumeros here and again in gravarCondutorMDFe, so the server
        // and the table get the same form.
        const net::FormFields campos{
            {QStringLiteral("ChaveNota"), mdfe->fieldByName(QStringLiteral("CHAVE_ACESSO")).asString()},
            {QStringLiteral("DHEvento"),
             dataHoraEventoMDFe(mdfe->fieldByName(QStringLiteral("FUSO_HORARIO")).asString())},
            {QStringLiteral("NumProtocolo"), mdfe->fieldByName(QStringLiteral("NUMERO_PROTOCOLO")).asString()},
            {QStringLiteral("SequenciaEvento"), QStringLiteral("1")},
            {QStringLiteral("Documento"), QStringLiteral("ICO")},
            {QStringLiteral("NomeCondutor"), condutor.fieldByName(QStringLiteral("NOME")).asString()},
            {QStringLiteral("CPFCondutor"), SomenteNumeros(condutor.fieldByName(QStringLiteral("CPF_CNPJ")).asString())},
        };
        m_log.exibirLog(QStringLiteral("Carregando dados Condutor..."));
        m_log.exibirLog(QStringLiteral("Recebendo Retorno..."));
        const QString resposta = m_cliente.postCampos(kCaminhoInclusao, campos);
        // Stands between the post and the insert: a reply it raises on goes straight to the catch,
        // before this method opens a transaction or writes a row.
        m_cliente.validaException(resposta);
        // The transaction opens once the server answered: none is held across its call.
        if (!m_banco.inTransaction()) {
            m_banco.startTransaction();
            iniciou = true;
        }
        gravarCondutorMDFe(condutor, id_mdfe, conexao);
        if (iniciou)
            m_banco.commit();
    } catch (const std::exception& e) {
        const QString mensagem = platform::messageOf(e);
        m_log.exibirLog(mensagem, edoc::cor::falha());
        ui::error(QStringLiteral("Ocorreu um erro durante a Inserção do Condutor da MDFe.\rVerifique a mensagem "
                                 "destacada em vermelho no campo \"Progresso\" !"));
        // The second test is needed because the transaction may already have ended when the error
        // came, and then there is nothing to roll back.
        if (iniciou && m_banco.inTransaction())
            m_banco.rollback();
        throw platform::Error(mensagem);
    }
}

// Writes the row condutor stands on and leaves commit or rollback to the caller. An empty set
// writes nothing.
void InclusaoCondutorMDFe::gravarCondutorMDFe(db::DataSet& condutor, double id_mdfe, const QString& conexao)
{
    if (condutor.isEmpty())
        return;
    db::Query inserir(nullptr, conexao);
    inserir.setSqlText(QStringLiteral("INSERT /*PRG#5066*/ INTO MERVA_FIS.MDFE_MOTORISTA "
                                      "(ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF) "
                                      "VALUES (:ID_MDFE_MOTORISTA, :ID_MDFE, :ID_ENTIDADE, :NOME, :CPF)"));
    // Oracle does not take back a sequence number on rollback, so a failed insert leaves a gap in
    // the ids.
    inserir.paramByName(QStringLiteral("ID_MDFE_MOTORISTA"))
        .setValue(GeraSequencial(QStringLiteral("MERVA_FIS.SQ_MDFE_MOTORISTA")));
    inserir.paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
    inserir.paramByName(QStringLiteral("ID_ENTIDADE")).setValue(condutor.fieldByName(QStringLiteral("ID_ENTIDADE")).value());
    inserir.paramByName(QStringLiteral("NOME")).setAsString(condutor.fieldByName(QStringLiteral("NOME")).asString());
    inserir.paramByName(QStringLiteral("CPF"))
        .setAsString(SomenteNumeros(condutor.fieldByName(QStringLiteral("CPF_CNPJ")).asString()));
    inserir.execSql();
}
