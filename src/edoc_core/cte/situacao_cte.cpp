#include "edoc_core/cte/situacao_cte.h"

#include "edoc_core/bloco_documento.h"
#include "edoc_core/chave_forma_emissao.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/rotinas_documentos.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace {

const QString kConexaoCTe = QStringLiteral("Data_Base");

void vincularIdCTe(db::Query& query, double id_cte)
{
    query.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
}

} // namespace

void setarFormaEmissaoCTe(TCTe& cte, const TFormaEmissao& forma, const QString& motivoContingencia)
{
    cte.descricaoFormaEmissao = forma.descricao;
    // Every contingency of the layout (FS-DA, EPEC, SVC-RS, SVC-SP) carries when and why it began
    // (dhCont, xJust): the EPEC event and the contingency services ask for them as FS-DA does.
    const bool contingencia = emContingenciaCTe(forma.codigo);
    executarBloco(
        kConexaoCTe,
        QStringLiteral("BEGIN UPDATE /*PRG#5120*/ MERVA_FIS.CTE SET FORMA_EMISSAO = :FORMA_EMISSAO, "
                       "CONTINGENCIA_DATA = DECODE(:CONTINGENCIA, 1, SYSDATE, NULL), "
                       "CONTINGENCIA_JUSTIFICATIVA = DECODE(:CONTINGENCIA, 1, :JUSTIFICATIVA, NULL) "
                       "WHERE ID_CTE = :ID_CTE; COMMIT; END;"),
        [&](db::Query& q) {
            q.paramByName(QStringLiteral("FORMA_EMISSAO")).setAsInteger(forma.codigo);
            q.paramByName(QStringLiteral("CONTINGENCIA")).setAsInteger(contingencia ? 1 : 0);
            q.paramByName(QStringLiteral("JUSTIFICATIVA")).setAsString(contingencia ? motivoContingencia.simplified()
                                                                                    : QString());
            vincularIdCTe(q, cte.id_cte);
        },
        QStringLiteral("Problemas ao setar a forma de Emissão do CTe! "));
}

bool emContingenciaCTe(int formaEmissao)
{
    return formaEmissao == 2 || formaEmissao == 5 || formaEmissao == 7 || formaEmissao == 8;
}

QString cteContingenciaPendente(double id_cte)
{
    db::Query cte(nullptr, kConexaoCTe);
    cte.setSqlText(QStringLiteral("SELECT /*PRG#5127*/ C.SITUACAO, C.FORMA_EMISSAO, C.CHAVE_ACESSO, C.ARQUIVO_CTE "
                                  "FROM MERVA_FIS.CTE C WHERE C.ID_CTE = :ID_CTE"));
    vincularIdCTe(cte, id_cte);
    cte.open();
    const int forma = int(cte.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger());
    if (cte.isEmpty() || cte.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("P") ||
        (forma != 2 && forma != 5))
        return {};
    return documentoContingenciaPendente(cte.fieldByName(QStringLiteral("ARQUIVO_CTE")).asString(), QStringLiteral("CTe"),
                                         cte.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed(),
                                         tpEmisCTe(forma));
}

void gravarXMLCTe(const QStringList& xml, double id_cte)
{
    const QString texto = xml.join(QLatin1Char('\n'));
    if (texto.trimmed().isEmpty())
        return;
    executarBloco(
        kConexaoCTe,
        QStringLiteral("BEGIN UPDATE /*PRG#5121*/ MERVA_FIS.CTE SET ARQUIVO_CTE = :ARQUIVO WHERE ID_CTE = :ID_CTE; "
                       "COMMIT; END;"),
        [&](db::Query& q) {
            q.paramByName(QStringLiteral("ARQUIVO")).setAsMemo(texto);
            vincularIdCTe(q, id_cte);
        },
        QStringLiteral("Problemas ao setar o XML no CTe!\r"));
}

void aplicarSituacaoCTe(const TRetornoManager& retorno, bool permitirDigitacao)
{
    const QString& letra = retorno.situacao;
    if (letra == QLatin1String("A"))
        setarSituacaoCTeAutorizada(retorno);
    else if (letra == QLatin1String("G"))
        setarSituacaoCTeDenegado(retorno.id_documento);
    else if (letra == QLatin1String("C"))
        setarSituacaoCTeCancelado(retorno.id_documento, retorno.chaveAcesso, QStringLiteral("R"), retorno.XML,
                                  retorno.dataCancelamento);
    else if (letra == QLatin1String("P"))
        setarSituacaoCTeProcessamento(retorno.id_documento);
    else if (letra == QLatin1String("D") && permitirDigitacao)
        setarSituacaoCTeDigitacao(retorno.id_documento);
}

void setarSituacaoCTeAutorizada(const TRetornoManager& retorno)
{
    if (retorno.situacao != QLatin1String("A"))
        return;
    executarBloco(
        kConexaoCTe,
        QStringLiteral("BEGIN UPDATE /*PRG#5122*/ MERVA_FIS.CTE SET SITUACAO = 'A', "
                       "DATA_AUTORIZACAO = TO_DATE(:DATA_AUTORIZACAO, 'dd/MM/YYYY HH24:MI:ss'), "
                       "NUMERO_PROTOCOLO = :PROTOCOLO WHERE ID_CTE = :ID_CTE; COMMIT; END;"),
        [&](db::Query& q) {
            q.paramByName(QStringLiteral("DATA_AUTORIZACAO")).setAsString(retorno.dataAutorizacao);
            q.paramByName(QStringLiteral("PROTOCOLO")).setAsString(retorno.protocolo);
            vincularIdCTe(q, retorno.id_documento);
        },
        QStringLiteral("Problemas ao setar a CTe para Autorizada\r"));
}

void setarSituacaoCTeDenegado(double id_cte)
{
    executarBlocoReplicando(
        kConexaoCTe,
        QStringLiteral("UPDATE /*PRG#5123*/ MERVA_FIS.CTE SET SITUACAO = 'G' WHERE ID_CTE = :ID_CTE;"),
        [&](db::Query& q) { vincularIdCTe(q, id_cte); }, QString());
    executarBloco(
        kConexaoCTe, QStringLiteral("BEGIN MERVA_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, SYSDATE, 'G'); COMMIT; END;"),
        [&](db::Query& q) { vincularIdCTe(q, id_cte); }, QString());
}

void setarSituacaoCTeDigitacao(double id_cte)
{
    executarBloco(
        kConexaoCTe,
        QStringLiteral("BEGIN UPDATE /*PRG#5124*/ MERVA_FIS.CTE SET SITUACAO = 'D', FORMA_EMISSAO = 1 "
                       "WHERE ID_CTE = :ID_CTE; COMMIT; END;"),
        [&](db::Query& q) { vincularIdCTe(q, id_cte); }, QStringLiteral("Problemas ao setar a CTe em digitação\r"));
}

void setarSituacaoCTeCancelado(double id_cte, const QString&, const QString& tipo,
                               const QStringList& pXmlCancelamento, const QString& pDataCancelamento)
{
    const QString xml = pXmlCancelamento.join(QLatin1Char('\n'));
    const QString prefixo = QStringLiteral("Problemas ao setar a CTe Cancelado\r");
    executarBlocoReplicando(
        kConexaoCTe,
        QStringLiteral("UPDATE /*PRG#5125*/ MERVA_FIS.CTE SET SITUACAO = 'C', "
                       "XML_CANCELAMENTO = NVL(:XML_CANCELAMENTO, XML_CANCELAMENTO), "
                       "DATA_CANCELAMENTO = TO_DATE(:DATA_CANCELAMENTO, 'dd/MM/YYYY HH24:MI:ss') WHERE ID_CTE = :ID_CTE;"),
        [&](db::Query& q) {
            q.paramByName(QStringLiteral("XML_CANCELAMENTO")).setAsMemo(xml.trimmed().isEmpty() ? QString() : xml);
            q.paramByName(QStringLiteral("DATA_CANCELAMENTO")).setAsString(pDataCancelamento);
            vincularIdCTe(q, id_cte);
        },
        prefixo);
    if (tipo == QLatin1String("R"))
        executarBloco(
            kConexaoCTe, QStringLiteral("BEGIN MERVA_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, SYSDATE, 'C'); COMMIT; END;"),
            [&](db::Query& q) { vincularIdCTe(q, id_cte); }, prefixo);
}

QString validaRetornoCancelamentoCTe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                     const QString& p_mensagem_cancelamento,
                                     const QString& p_justificativa_cancelamento, double id_cte,
                                     const QString& pDataCancelamento, IExibirLog& log)
{
    const QString codigo = p_codigo_retorno_sefaz.trimmed();
    if (codigo != QLatin1String("101") && codigo != QLatin1String("135"))
        throw platform::Error(p_mensagem_cancelamento);
    // Inside the caller's transaction: no commit here.
    db::Query query;
    query.setSqlText(QStringLiteral(
        "BEGIN UPDATE /*PRG#5126*/ MERVA_FIS.CTE SET NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO, "
        "JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER), "
        "DATA_CANCELAMENTO = TO_DATE(:DATA_CANCELAMENTO, 'dd/MM/YYYY HH24:MI:ss'), SITUACAO = 'C' "
        "WHERE ID_CTE = :ID_CTE; END;"));
    query.paramByName(QStringLiteral("PROTOCOLO")).setAsString(p_numero_protocolo);
    query.paramByName(QStringLiteral("JUSTIFICATIVA")).setAsString(p_justificativa_cancelamento);
    query.paramByName(QStringLiteral("DATA_CANCELAMENTO")).setAsString(pDataCancelamento);
    vincularIdCTe(query, id_cte);
    query.execSql();
    // The answer names the CT-e and the authority's code, as the send's lines do.
    db::Query numero;
    numero.setSqlText(QStringLiteral("SELECT NUMERO_DOCUMENTO FROM MERVA_FIS.CTE WHERE ID_CTE = :ID_CTE"));
    vincularIdCTe(numero, id_cte);
    numero.open();
    log.exibirLog(QString(), edoc::cor::sucesso());
    log.exibirLog(QStringLiteral("CTe: %1 : Resultado: %2  %3")
                      .arg(numero.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString(), codigo,
                           p_mensagem_cancelamento),
                  edoc::cor::sucesso());
    return p_codigo_retorno_sefaz;
}

LinhaRetornoCTe linhaRetornoCTe(const TRetornoManager& retorno)
{
    const QString& s = retorno.situacao;
    const QString inicio = QStringLiteral("CTe: ") + retorno.numero_documento + QStringLiteral(" : Resultado: ");
    const QString completa = inicio + retorno.codigoRetorno.trimmed() + QStringLiteral("  ") + retorno.descricaoRetorno;
    if (s == QLatin1String("C") ||
        (s == QLatin1String("P") && retorno.descricaoFormaEmissao == QLatin1String("FS-DA")))
        return {inicio + retorno.descricaoRetorno, edoc::cor::sucesso()};
    if (s == QLatin1String("P") || s == QLatin1String("D") || s == QLatin1String("G"))
        return {completa, edoc::cor::falha()};
    if (s != QLatin1String("A"))
        return {completa, edoc::cor::progresso()};
    return {completa, edoc::cor::sucesso()};
}

void exibirRetornoCTe(IExibirLog& log, const TRetornoManager& retorno)
{
    const LinhaRetornoCTe linha = linhaRetornoCTe(retorno);
    log.exibirLog(linha.texto, linha.cor);
}
