/*
 * Stores what happened to a manifest on its MERVA_FIS.MDFE row, found by ID_MDFE, and reads back
 * whether it was ever transmitted. A completed reply enters through aplicarSituacaoMDFe, whose
 * status letter picks the writer; claims, returns to typing and the in-process state go to the
 * routines shared with other documents, told by documento::mdfe() which one is meant. Nothing is
 * kept in memory between calls, so the row is the shared state. Status, access key, issue mode and
 * XML are committed separately, and a failure in one leaves the earlier ones stored.
 */
#include "edoc_core/mdfe/situacao_mdfe.h"

#include "edoc_core/bloco_documento.h"
#include "edoc_core/reserva_documento.h"

#include "platform/core/error.h"
#include "platform/db/query.h"

#include <functional>

namespace {

// Carries its own quotes because it is spliced into the SQL as a literal, while the dates
// themselves are bound. A date must come as "25/03/2024 14:05:09", whatever the session's date
// format; minutes are MI, since MM is the month.
const QString kFormatoData = QStringLiteral("'DD/MM/YYYY HH24:MI:SS'");

// The id is bound as a float because replies carry it as a double. The statement must already
// contain :ID_MDFE.
void vincularId(db::Query& query, double id_mdfe)
{
    query.paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
}

} // namespace

void gravarFormaEmissaoMDFe(const TMDFe& mdfe, int forma_emissao, const QString& justificativa,
                            const QString& conexao)
{
    // A manifest issued in contingency keeps when and why; the normal mode clears both.
    executarBloco(
        conexao,
        QStringLiteral("BEGIN UPDATE MERVA_FIS.MDFE SET FORMA_EMISSAO = :FORMA_EMISSAO, "
                       "CONTINGENCIA_DATA = DECODE(:CONTINGENCIA, 1, SYSDATE, NULL), "
                       "CONTINGENCIA_JUSTIFICATIVA = DECODE(:CONTINGENCIA, 1, :JUSTIFICATIVA, NULL) "
                       "WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
        [&](db::Query& q) {
            q.paramByName(QStringLiteral("FORMA_EMISSAO")).setAsInteger(forma_emissao);
            // The flag is bound once but used by both DECODEs: mode 2 gives 1, so the date and
            // reason are written; mode 1, or another value, gives 0 and both become NULL. Storing
            // mode 2 again stamps a new date.
            q.paramByName(QStringLiteral("CONTINGENCIA")).setAsInteger(forma_emissao == 2 ? 1 : 0);
            q.paramByName(QStringLiteral("JUSTIFICATIVA")).setAsString(justificativa);
            vincularId(q, mdfe.id_mdfe);
        },
        QStringLiteral("Problemas ao setar a forma de Emissão do MDFe! "));
}

void gravarChaveAcessoMDFe(double id_mdfe, const QString& chave, const QString& conexao)
{
    executarBloco(conexao,
             QStringLiteral("BEGIN UPDATE MERVA_FIS.MDFE SET CHAVE_ACESSO = :CHAVE_ACESSO, "
                            "CHAVE_ACESSO_DIGITO = :CHAVE_ACESSO_DIGITO WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
             [&](db::Query& q) {
                 q.paramByName(QStringLiteral("CHAVE_ACESSO")).setAsString(chave);
                 // The check digit is the key's last character: a key ending in "0017" stores 7.
                 // An empty key gives 0, because toInt answers 0 for a text without a number.
                 q.paramByName(QStringLiteral("CHAVE_ACESSO_DIGITO")).setAsInteger(chave.right(1).toInt());
                 vincularId(q, id_mdfe);
             },
             QStringLiteral("Problemas ao gravar a chave de acesso do MDFe!\r"));
}

void aplicarSituacaoMDFe(const TRetornoManager& retorno, bool aplicarDigitacao, const QString& conexao)
{
    // An empty letter matches no branch and leaves the row as it was. ResolucaoMDFe handles empty
    // and "P" replies before calling here, and passes aplicarDigitacao as true so that a rejection
    // reopens the manifest. The A and E writers get the whole reply because they need its date and
    // protocol.
    const QString letra = retorno.situacao;
    if (letra == QLatin1String("E"))
        setarSituacaoMDFeEncerrado(retorno, conexao);
    else if (letra == QLatin1String("A"))
        setarSituacaoMDFeAutorizado(retorno, conexao);
    else if (letra == QLatin1String("G"))
        setarSituacaoMDFeDenegado(retorno.id_documento, conexao);
    else if (letra == QLatin1String("C"))
        setarSituacaoMDFeCancelado(retorno.id_documento, retorno.chaveAcesso, retorno.XML, retorno.dataCancelamento,
                                   conexao);
    else if (letra == QLatin1String("P"))
        setarSituacaoMDFeProcessamento(retorno.id_documento, conexao);
    else if (letra == QLatin1String("D") && aplicarDigitacao)
        setarSituacaoMDFeDigitacao(retorno.id_documento, conexao);
}

void setarSituacaoMDFeProcessamento(double id_mdfe, const QString& conexao)
{
    manterEmProcessamento(documento::mdfe(), id_mdfe, conexao);
}

bool reservarMDFeParaEnvio(double id_mdfe, const QString& conexao)
{
    // The answer must reach the caller unchanged: it is the one sign of which desktop got the
    // manifest.
    return reservarParaEnvio(documento::mdfe(), id_mdfe, conexao);
}

bool reservarMDFeParaCancelamento(double id_mdfe, const QString& conexao)
{
    return reservarParaCancelamento(documento::mdfe(), id_mdfe, conexao);
}

void devolverMDFeParaDigitacao(double id_mdfe, const QString& conexao)
{
    devolverParaDigitacao(documento::mdfe(), id_mdfe, conexao);
}

bool mdfeJaTransmitido(double id_mdfe, const QString& conexao)
{
    db::Query query(nullptr, conexao);
    query.setSqlText(QStringLiteral("SELECT /*PRG#5054*/ USUARIO_TRANSMISSAO FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID_MDFE"));
    vincularId(query, id_mdfe);
    query.open();
    // A row that is not found and a blank user both answer false. The test looks at the
    // transmitting user, not at the status: setarSituacaoMDFeDigitacao leaves that column alone,
    // so a manifest rejected after a send still counts as transmitted.
    return !query.isEmpty() && !query.fieldByName(QStringLiteral("USUARIO_TRANSMISSAO")).asString().trimmed().isEmpty();
}

void setarSituacaoMDFeAutorizado(const TRetornoManager& retorno, const QString& conexao)
{
    // Guards direct callers: another letter would otherwise mark the manifest authorised with a
    // date and protocol that do not belong to an authorisation.
    if (retorno.situacao != QLatin1String("A"))
        return;
    executarBloco(conexao,
             QStringLiteral("BEGIN UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'A', "
                            "DATA_AUTORIZACAO = TO_DATE(:DATA_AUTORIZACAO, %1), NUMERO_PROTOCOLO = :NUMERO_PROTOCOLO "
                            "WHERE ID_MDFE = :ID_MDFE; COMMIT; END;")
                 .arg(kFormatoData),
             [&](db::Query& q) {
                 q.paramByName(QStringLiteral("DATA_AUTORIZACAO")).setAsString(retorno.dataAutorizacao);
                 q.paramByName(QStringLiteral("NUMERO_PROTOCOLO")).setAsString(retorno.protocolo);
                 vincularId(q, retorno.id_documento);
             },
             QStringLiteral("Problemas ao setar a MDFe para Autorizada\r"));
}

void setarSituacaoMDFeDenegado(double id_mdfe, const QString& conexao)
{
    // The text is a bare UPDATE without BEGIN, COMMIT or END, unlike the ones given to
    // executarBloco. The empty prefix means an error shows the database's message alone.
    executarBlocoReplicando(conexao, QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'G' WHERE ID_MDFE = :ID_MDFE;"),
                       [&](db::Query& q) { vincularId(q, id_mdfe); }, QString());
}

void setarSituacaoMDFeCancelado(double id_mdfe, const QString& /*chave_acesso*/, const QStringList& pXmlCancelamento,
                                const QString& pDataCancelamento, const QString& conexao)
{
    // The row is found by id alone; the access key plays no part. The status has no condition on
    // the previous one, so the caller decides when a cancellation applies.
    executarBlocoReplicando(
        conexao,
        QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'C', USUARIO_CANCELAMENTO = USER, "
                       "XML_CANCELAMENTO = NVL(:XML_CANCELAMENTO, XML_CANCELAMENTO), "
                       "DATA_CANCELAMENTO = TO_DATE(:DATA_CANCELAMENTO, %1) WHERE ID_MDFE = :ID_MDFE;")
            .arg(kFormatoData),
        [&](db::Query& q) {
            // The lines are joined with CR LF into one text. An empty list joins to an empty text,
            // which Oracle treats as NULL, so NVL falls back to the stored XML. The date has no
            // such fallback and is overwritten.
            q.paramByName(QStringLiteral("XML_CANCELAMENTO")).setAsMemo(pXmlCancelamento.join(QStringLiteral("\r\n")));
            q.paramByName(QStringLiteral("DATA_CANCELAMENTO")).setAsString(pDataCancelamento);
            vincularId(q, id_mdfe);
        },
        QStringLiteral("Problemas ao setar a MDFe Cancelado\r"));
}

void setarSituacaoMDFeDigitacao(double id_mdfe, const QString& conexao)
{
    // The contingency date and reason are not touched here; gravarFormaEmissaoMDFe clears them
    // when the normal mode is next stored.
    executarBloco(conexao,
             QStringLiteral("BEGIN UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D', FORMA_EMISSAO = 1 "
                            "WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
             [&](db::Query& q) { vincularId(q, id_mdfe); }, QStringLiteral("Problemas ao setar a MDFe em digitação\r"));
}

void setarSituacaoMDFeEncerrado(const TRetornoManager& retorno, const QString& conexao)
{
    if (retorno.situacao != QLatin1String("E"))
        return;
    // The closing protocol has its own column, so the authorisation's NUMERO_PROTOCOLO survives
    // the closing.
    executarBloco(conexao,
             QStringLiteral("BEGIN UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'E', "
                            "DATA_ENCERRAMENTO = TO_DATE(:DATA_ENCERRAMENTO, %1), "
                            "NUMERO_PROTOCOLO_ENCERRAMENTO = :NUMERO_PROTOCOLO_ENCERRAMENTO, "
                            "USUARIO_ENCERRAMENTO = USER WHERE ID_MDFE = :ID_MDFE; COMMIT; END;")
                 .arg(kFormatoData),
             [&](db::Query& q) {
                 q.paramByName(QStringLiteral("DATA_ENCERRAMENTO")).setAsString(retorno.dataEncerramento);
                 q.paramByName(QStringLiteral("NUMERO_PROTOCOLO_ENCERRAMENTO")).setAsString(retorno.protocoloEncerramento);
                 vincularId(q, retorno.id_documento);
             },
             QStringLiteral("Problemas ao setar a MDFe para Encerrada\r"));
}

void gravarXMLMDFe(int id_mdfe, const QStringList& xml, const QString& conexao)
{
    const QString texto = xml.join(QStringLiteral("\r\n"));
    // Leaving before the update keeps an XML already stored from being replaced by nothing.
    if (texto.isEmpty())
        return;
    executarBloco(conexao,
             QStringLiteral("BEGIN UPDATE MERVA_FIS.MDFE SET ARQUIVO_MDFE = :ARQUIVO_MDFE WHERE ID_MDFE = :ID_MDFE; "
                            "COMMIT; END;"),
             [&](db::Query& q) {
                 q.paramByName(QStringLiteral("ARQUIVO_MDFE")).setAsMemo(texto);
                 q.paramByName(QStringLiteral("ID_MDFE")).setAsInteger(id_mdfe);
             },
             QStringLiteral("Problemas ao setar o XML no MDFe!\r"));
}

void gravarXMLEncerramentoMDFe(double id_mdfe, const QString& xml, const QString& conexao)
{
    // As in gravarXMLMDFe, an empty text must not wipe an event stored earlier.
    if (xml.isEmpty())
        return;
    executarBloco(conexao,
             QStringLiteral("BEGIN UPDATE MERVA_FIS.MDFE SET XML_ENCERRAMENTO = :XML_ENCERRAMENTO "
                            "WHERE ID_MDFE = :ID_MDFE; COMMIT; END;"),
             [&](db::Query& q) {
                 q.paramByName(QStringLiteral("XML_ENCERRAMENTO")).setAsMemo(xml);
                 vincularId(q, id_mdfe);
             },
             QStringLiteral("Problemas ao setar o XML do encerramento no MDFe!\r"));
}
