#include "edoc_core/nfe/cancelamento_nfe.h"

#include "edoc_core/nfe/cancelamento_nfe_banco.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/horario_mdfe.h"
#include "edoc_core/interpretacao_retorno.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/nfe/situacao_nfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/kit/componentes.h"

#include <QDir>
#include <QFile>
#include <exception>

CancelamentoNFe::CancelamentoNFe(kit::IKitNFe& spdNFe, db::Database& banco, IExibirLog& log,
                                 DialogosCancelamentoNFe dialogos)
    : m_spdNFe(spdNFe), m_banco(banco), m_log(log), m_dialogos(std::move(dialogos))
{
}

void CancelamentoNFe::gerenciaCancelamento(db::DataSet& query, const TDadosCancelamento& dados,
                                           const QList<double>& ignoradas)
{
    if (!dados.cancelar)
        return;
    const bool nfe = !m_dialogos.utilizaNFe || m_dialogos.utilizaNFe();
    for (query.first(); !query.eof(); query.next()) {
        const double id = query.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
        if (ignoradas.contains(id))
            continue;
        if (nfe)
            cancelarNFe(id, dadosCancelamentoDaNota(dados, query));
        else if (m_dialogos.cancelarNotaImpressa)
            m_dialogos.cancelarNotaImpressa(id);
    }
}

bool CancelamentoNFe::cancelarNFe(double id_nota, const TDadosCancelamento& dados)
{
    const auto avisar = [this](const QString& texto) {
        if (m_dialogos.avisar)
            m_dialogos.avisar(texto);
    };
    db::Query nota;
    nota.setSqlText(QStringLiteral(
        "SELECT /*PRG#5241*/ N.CHAVE_ACESSO, N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.SITUACAO, "
        "N.JUSTIFICATIVA_CANCELAMENTO, N.DATA_EMISSAO, NVL(N.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_NFE, "
        "N.NUMERO_PROTOCOLO, E.FUSO_HORARIO, E.UF FROM MERVA_NFE.NOTA_FISCAL N "
        "LEFT JOIN MERVA_MAT.ESTADO E ON E.CODIGO_ORGAO_SEFAZ = TO_NUMBER(SUBSTR(N.CHAVE_ACESSO, 1, 2)) "
        "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"));
    nota.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota);
    nota.open();
    if (!verificarNotaCancelavel(nota.isEmpty() ? QString() : nota.fieldByName(QStringLiteral("SITUACAO")).asString(),
                                 m_dialogos.manifestoAtivo ? m_dialogos.manifestoAtivo(id_nota) : QString(), avisar))
        return false;
    const QString chave = nota.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed();
    const QString protocolo = nota.fieldByName(QStringLiteral("NUMERO_PROTOCOLO")).asString().trimmed();
    const QString fuso = nota.fieldByName(QStringLiteral("FUSO_HORARIO")).asString();
    const QString uf = nota.fieldByName(QStringLiteral("UF")).asString();
    const QDateTime dataCancelamento = nota.fieldByName(QStringLiteral("DATA_CANCELAMENTO_NFE")).asDateTime();

    // In process before the authority hears of it: a lost answer is settled by a resolve. Only an
    // authorised note is claimed: another desktop may have cancelled it since it was selected.
    if (!reservarNFeParaCancelamento(id_nota)) {
        avisar(avisoNFeAlteradaAntesDoCancelamento());
        return false;
    }
    try {
        m_log.exibirLog(QStringLiteral("Configurando Cancelamento..."));
        db::Transaction transacao(m_banco);
        cancelarNFeBanco(id_nota, dataCancelamento, dados);

        m_log.exibirLog(QStringLiteral("Carregando dados Cancelamento..."));
        m_log.exibirLog(QStringLiteral("Recebendo Retorno..."));
        // The real instant in the emitter state's zone, whatever zone this machine's clock runs in.
        const QString dhEvento = dataHoraDoEstado(fuso, uf);
        const QString respostaEvento =
            m_spdNFe.CancelarNFeEvento(chave, protocolo, dados.justificativa, dhEvento, 1, fuso, QStringLiteral("1"));
        validaException(respostaEvento, QStringLiteral("|"));

        // The note's state as the authority now keeps it decides, not the event's own answer.
        const QString respostaConsulta = m_spdNFe.ConsultarNF(chave);
        validaException(respostaConsulta, QStringLiteral("|"));
        TRetornoManager resultado;
        completarRetornoManager(lerRetornoConsultaDocumento(respostaConsulta), resultado, id_nota);

        QString evento;
        QFile arquivo(QDir(m_spdNFe.DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-caneve.xml")));
        if (arquivo.open(QIODevice::ReadOnly))
            evento = QString::fromUtf8(arquivo.readAll());

        const bool cancelada = resultado.situacao == QLatin1String("C");
        if (!cancelada) {
            transacao.rollback();
            if (resultado.descricaoRetorno.isEmpty())
                resultado.descricaoRetorno = lerRetornoEvento(respostaEvento).descricaoSituacao;
            m_log.exibirLog(QString(), edoc::cor::sucesso());
        } else {
            transacao.commit();
            setarSituacaoNFeCancelada(id_nota, resultado.protocoloCancelamento, resultado.dataCancelamento, evento);
            if (m_dialogos.cancelarFaturamentoSupplierPay)
                m_dialogos.cancelarFaturamentoSupplierPay(id_nota);
            m_log.exibirLog(QString(), edoc::cor::sucesso());
        }
        // The answer names the note and the authority's code, as the send's lines do.
        QString linha = QStringLiteral("NFe: ") + nota.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString() +
                        QStringLiteral(" : Resultado: ");
        if (!resultado.codigoRetorno.trimmed().isEmpty())
            linha += resultado.codigoRetorno.trimmed() + QStringLiteral("  ");
        m_log.exibirLog(linha + resultado.descricaoRetorno, cancelada ? edoc::cor::sucesso() : edoc::cor::falha());
        return cancelada;
    } catch (const std::exception& e) {
        const QString mensagem = platform::messageOf(e);
        m_log.exibirLog(mensagem, edoc::cor::falha());
        if (m_dialogos.mostrarErro)
            m_dialogos.mostrarErro(QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\r"
                                                  "Verifique a mensagem destacada em vermelho no campo \"Progresso\" !"));
        throw platform::Error(mensagem);
    }
}
