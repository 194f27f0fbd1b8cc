/*
 * Sends, resends and cancels a coupon at the SAT installation, with a TSAT object doing the
 * exchange while this code keeps the coupon's SITUACAO in MERVA_PDV.CUPOM and writes progress to
 * the log. Sending marks the coupon as in processing first and turns most failures into the
 * returned result. Resending first asks the SAT for the coupon's state and falls through to
 * sending when the answer does not settle it. Cancelling ties the database record to the SAT's
 * answer through a transaction. The functions share no state in memory; the coupon row is what
 * links one call to the next.
 */
#include "edoc_core/pdv/cfe_sat.h"

#include "edoc_core/pdv/U_SAT.h"
#include "edoc_core/avisos_usuario.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/pdv/ponto_venda.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <optional>

namespace {

const QString kSeparador = QString(40, QLatin1Char('-'));

// A null log is accepted and the line dropped, so callers need no check of their own.
void linha(IExibirLog* fita, const QString& texto, const QColor& cor = edoc::cor::progresso())
{
    if (fita)
        fita->exibirLog(texto, cor);
}

// The SQL must name its parameter :ID_CUPOM. Any failure is rethrown as platform::Error with the
// prefix in front of the original message.
void executarCupom(const QString& sql, double id_cupom, const QString& prefixo)
{
    try {
        db::Query q(nullptr, aliasConexaoPDV());
        q.setSqlText(sql);
        q.paramByName(QStringLiteral("ID_CUPOM")).setAsFloat(id_cupom);
        q.execSql();
    } catch (const std::exception& e) {
        throw platform::Error(prefixo + platform::messageOf(e));
    }
}

// The coupon's SITUACAO and CHAVE_ACESSO (Q_NFCe / Q_Cancelamento_NFCe).
QString situacaoCupom(double id_cupom)
{
    db::Query q(nullptr, aliasConexaoPDV());
    q.setSqlText(QStringLiteral("SELECT /*PRG#5184*/ SITUACAO, CHAVE_ACESSO, NUMERO_CUPOM, CRIACAO_USER, "
                                "TIPO_EMISSAO_NFCE FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM"));
    q.paramByName(QStringLiteral("P_ID_CUPOM")).setAsFloat(id_cupom);
    q.open();
    // A coupon that is not found gives an empty string, which matches no status: cancelling is
    // then refused, and resending skips the return to 'D'.
    return q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("SITUACAO")).asString();
}

} // namespace

void RegistrarLogNFCe(const QString& Ocorrencia, IExibirLog* mmFita, double /*idCupom*/)
{
    linha(mmFita, QStringLiteral("   ") + Ocorrencia);
}

// The block commits by itself, so the new status outlives a later failure. The COMMIT covers the
// whole session, including changes still pending on the same connection.
void setarCupomNaoTransmitido(double id_cupom)
{
    executarCupom(QStringLiteral("BEGIN UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'B' WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;"),
                  id_cupom, QStringLiteral("Problemas ao setar a situação da NFCe para Não Transmitido\n"));
}

// Commits inside the block like setarCupomNaoTransmitido, with the same effect on pending changes.
void setarSituacaoCupomDigitacao(double id_cupom)
{
    executarCupom(QStringLiteral("BEGIN UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;"),
                  id_cupom, QStringLiteral("Problemas ao setar a situação da NFCe para Digitação\r"));
}

// Errors during preparation or sending come back in descricaoRetorno, so the caller must check
// situacao and not rely on an exception. Abort still passes through, as do errors raised before
// the try block.
TRetornoManager EnviarCFeSAT(double id_Cupom, IExibirLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                             TTipoEnvioNFCe TipoEnvio, TTipoConexao tipoConexao)
{
    // Built before the status changes: missing SAT settings raise here and leave the coupon as it
    // was.
    TSAT sat(id_Cupom, tipoConexao);
    linha(mmFita, QString());
    linha(mmFita, kSeparador);
    linha(mmFita, QStringLiteral("Início do Envio da CFe ao SAT"));
    linha(mmFita, QStringLiteral(" "));
    // The destructor writes the closing lines, so they appear on a normal return and also when an
    // exception leaves the function.
    struct Fim
    {
        IExibirLog* fita;
        ~Fim()
        {
            linha(fita, QStringLiteral(" "));
            linha(fita, QStringLiteral("Término do Envio da CFe ao SAT"));
            linha(fita, kSeparador);
        }
    } fim{mmFita};
    setarSituacaoCupomProcessamento(id_Cupom);
    TRetornoManager retorno;
    // Set before the try block so that a result describing a failure still identifies its coupon.
    retorno.id_documento = id_Cupom;
    try {
        // MAX without GROUP BY gives exactly one row even when no item matches. A coupon with no
        // item of CST 900 yields null and the flag 0; one such item yields the coupon's id and the
        // flag 1.
        db::Query cst900(nullptr, aliasConexaoPDV());
        cst900.setSqlText(QStringLiteral("SELECT /*PRG#5184*/ MAX(ID_CUPOM) FROM MERVA_PDV.CUPOM_ITEM "
                                         "WHERE ID_CUPOM = :P_ID_CUPOM AND ICMS_CST = '900'"));
        cst900.paramByName(QStringLiteral("P_ID_CUPOM")).setAsFloat(id_Cupom);
        cst900.open();
        const int existeCST900 = cst900.fields(0).isNull() ? 0 : 1;
        // The point of sale's print settings decide the printer line of the TX2.
        db::Query parametros(nullptr, aliasConexaoPDV());
        parametros.setSqlText(QStringLiteral("SELECT /*PRG#5184*/ PDV.FORMA_IMPRESSAO, PDV.NFCE_IMPRESSORA "
                                             "FROM MERVA_PDV.CUPOM C JOIN MERVA_PDV.PDV PDV "
                                             "ON PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV WHERE C.ID_CUPOM = :ID_CUPOM"));
        parametros.paramByName(QStringLiteral("ID_CUPOM")).setAsFloat(id_Cupom);
        parametros.open();
        linha(mmFita, QStringLiteral("   Enviando arquivo..."));
        TNFCe cfe;
        cfe.id_NFCe = id_Cupom;
        cfe.TipoEnvio = TipoEnvio;
        retorno = sat.enviarCFESat(existeCST900, cfe, parametros, mmFita);
        linha(mmFita, QStringLiteral("   Aguardando retorno do SAT..."));
        linha(mmFita, QStringLiteral("   Processando retorno do SAT..."));
        const QString& s = retorno.situacao;
        // "A" is logged as success. For "R" or "C" the colour depends on the emission form: with
        // codigo 1 it is failure, with another codigo success. Any other status is logged as
        // failure.
        if (s == QLatin1String("A"))
            linha(mmFita, QStringLiteral("   Autorizado o uso da CFe"), edoc::cor::sucesso());
        else if (FormaEmissaoSelecionada.codigo == 1 || (s != QLatin1String("R") && s != QLatin1String("C")))
            linha(mmFita, QStringLiteral("   ") + retorno.descricaoRetorno, edoc::cor::falha());
        else
            linha(mmFita, QStringLiteral("   ") + retorno.descricaoRetorno, edoc::cor::sucesso());
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        const QString mensagem = platform::messageOf(e);
        linha(mmFita, QStringLiteral("   ") + mensagem, edoc::cor::falha());
        retorno.descricaoRetorno = mensagem;
    }
    return retorno;
}

// Returns true when the coupon is settled, which includes one the SAT reports as "C", not only an
// authorised one. TipoEnvio is ignored, since a resend goes out as TeCFE.
bool ReenviarCFe(double idCupom, IExibirLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                 const QString& /*UserName*/, TTipoEnvioNFCe /*TipoEnvio*/, TTipoConexao tipoConexao)
{
    // Read before the consultation, because ConsultarCFeSAT updates the coupon row and the earlier
    // status would be lost.
    const QString armazenada = situacaoCupom(idCupom);
    TRetornoManager consulta;
    {
        // The inner block ends this TSAT before EnviarCFeSAT creates its own. Errors other than an
        // unknown coupon leave the function, so nothing is resent while the SAT's state is
        // uncertain.
        TSAT sat(idCupom, tipoConexao);
        try {
            consulta = sat.ConsultarCFeSAT();
        } catch (const TRegistroNaoEncontrado&) {
            // Unknown at the SAT: sent again below.
        }
    }
    if (consulta.situacao == QLatin1String("A") || consulta.situacao == QLatin1String("C")) {
        RegistrarLogNFCe(QStringLiteral("Atualização realizada!"), mmFita, idCupom);
        RegistrarLogNFCe(consulta.descricaoRetorno, mmFita, idCupom);
        return true;
    }
    // Only a coupon that was stored as "P" goes back to 'D' before the new attempt; other statuses
    // go straight to sending.
    if (armazenada == QLatin1String("P"))
        setarSituacaoCupomDigitacao(idCupom);
    return EnviarCFeSAT(idCupom, mmFita, FormaEmissaoSelecionada, TTipoEnvioNFCe::TeCFE, tipoConexao).situacao ==
           QLatin1String("A");
}

void CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, IExibirLog* mmFita,
                 const QString& UserName, TTipoEnvioNFCe /*TipoEnvio*/, TTipoConexao tipoConexao)
{
    TSAT sat(id_Cupom, tipoConexao);
    linha(mmFita, kSeparador);
    linha(mmFita, QStringLiteral("Cancelando CFe..."));
    struct Fim
    {
        IExibirLog* fita;
        ~Fim() { linha(fita, kSeparador); }
    } fim{mmFita};
    // Checks the status stored in the database, not the SAT's. A refusal shows a warning and
    // returns normally, so the caller gets no exception.
    if (situacaoCupom(id_Cupom) != QLatin1String("A")) {
        avisosUsuario().aviso(
            QStringLiteral("Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!"));
        return;
    }
    db::Database* conexao = db::Database::find(aliasConexaoPDV());
    try {
        std::optional<db::Transaction> transacao;
        if (conexao)
            transacao.emplace(*conexao);
        // False when the connection is not found or the transaction belongs to the caller.
        const bool propria = transacao && transacao->owns();
        // Tested before any write or call to the SAT, so a closed till leaves both sides
        // unchanged.
        if (caixaFechado(id_Cupom))
            throw platform::Error(QStringLiteral("Fechamento de caixa já realizado."));
        // The caller's transaction is never committed nor rolled back here: inside it the
        // cancellation is written only after the SAT confirmed it.
        const auto registrar = [&](const QString& protocolo) {
            // Can run twice for one cancellation: NVL keeps the stored protocol when the parameter
            // is null, and the second run fills in the one the SAT returned.
            db::Query registro(nullptr, aliasConexaoPDV());
            registro.setSqlText(QStringLiteral(
                "UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'C', CANCELAMENTO_MOTIVO = :MOTIVO, CANCELAMENTO_DATA = SYSDATE, "
                "CANCELAMENTO_USER = :USUARIO, CANCELAMENTO_PROTOCOLO = NVL(:PROTOCOLO, CANCELAMENTO_PROTOCOLO) "
                "WHERE ID_CUPOM = :ID_CUPOM"));
            registro.paramByName(QStringLiteral("MOTIVO")).setAsString(Justificativa);
            registro.paramByName(QStringLiteral("USUARIO")).setAsString(UserName);
            registro.paramByName(QStringLiteral("PROTOCOLO")).setAsString(protocolo);
            registro.paramByName(QStringLiteral("ID_CUPOM")).setAsFloat(id_Cupom);
            registro.execSql();
        };
        // With a transaction of its own, the update runs before the SAT is called. A database
        // error therefore stops the cancellation while the SAT still holds the coupon as
        // authorised, and a refusal by the SAT is undone by the rollback below.
        if (propria)
            registrar(QString());
        // The SAT takes a fixed text; the user's reason is the coupon's.
        const TRetornoManager r = sat.CancelarCFESAT(chave_Acesso, QStringLiteral("Cancelamento da CFe."));
        if (r.situacao != QLatin1String("C")) {
            linha(mmFita, QStringLiteral("   ") + r.descricaoRetorno, edoc::cor::falha());
            if (transacao)
                transacao->rollback();
            return;
        }
        // The SAT's protocol of the cancellation is kept with it.
        registrar(r.protocoloCancelamento);
        linha(mmFita, QStringLiteral("   Evento Registrado e Vinculado a CFe!"), edoc::cor::sucesso());
        if (transacao)
            transacao->commit();
    } catch (const std::exception& e) {
        const QString mensagem = platform::messageOf(e);
        avisosUsuario().erro(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! ") + mensagem);
        linha(mmFita, QStringLiteral("   ") + mensagem, edoc::cor::falha());
        // The message has already been shown and logged, so Abort only tells the caller to stop.
        throw platform::Abort();
    }
}
