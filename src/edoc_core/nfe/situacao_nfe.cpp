#include "edoc_core/nfe/situacao_nfe.h"

#include "edoc_core/bloco_documento.h"
#include "edoc_core/reserva_documento.h"
#include "platform/db/query.h"

namespace {

const QString kFormatoDataNFe = QStringLiteral("'DD/MM/YYYY HH24:MI:SS'");

void vincularNota(db::Query& query, double id_nota)
{
    query.paramByName(QStringLiteral("ID_NOTA")).setAsFloat(id_nota);
}

} // namespace

void setarSituacaoNFeProcessamento(double id_nota, const QString& conexao)
{
    manterEmProcessamento(documento::nfe(), id_nota, conexao);
}

bool reservarNFeParaEnvio(double id_nota, const QString& conexao)
{
    return reservarParaEnvio(documento::nfe(), id_nota, conexao);
}

QString avisoNFeAlteradaAntesDoCancelamento()
{
    return QStringLiteral("Atenção! A NFe foi alterada por outro usuário desde que foi listada e não está mais "
                          "\"Autorizada\": o cancelamento não foi enviado. Atualize a lista e verifique.");
}

bool reservarNFeParaCancelamento(double id_nota, const QString& conexao)
{
    return reservarParaCancelamento(documento::nfe(), id_nota, conexao);
}

void devolverNFeParaDigitacao(double id_nota, const QString& conexao)
{
    devolverParaDigitacao(documento::nfe(), id_nota, conexao);
}

void marcarNFeEmProcessamento(double id_nota, const QString& conexao)
{
    executarBloco(conexao,
                  QStringLiteral("BEGIN UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P', "
                                 "USUARIO_TRANSMISSAO = TRIM(USER) WHERE ID_NOTA_FISCAL = :ID_NOTA; COMMIT; END;"),
                  [&](db::Query& q) { vincularNota(q, id_nota); },
                  QStringLiteral("Problemas ao setar a NFe em processamento\r"));
}

void setarSituacaoNFeAutorizada(double id_nota, const QString& protocolo, const QString& dataAutorizacao,
                                const QString& situacao, const QString& conexao)
{
    if (situacao != QLatin1String("A"))
        return;
    executarBloco(conexao,
                  QStringLiteral("BEGIN UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', "
                                 "DATA_AUTORIZACAO = TO_DATE(:DATA_AUTORIZACAO, %1), NUMERO_PROTOCOLO = :PROTOCOLO "
                                 "WHERE ID_NOTA_FISCAL = :ID_NOTA; COMMIT; END;")
                      .arg(kFormatoDataNFe),
                  [&](db::Query& q) {
                      q.paramByName(QStringLiteral("DATA_AUTORIZACAO")).setAsString(dataAutorizacao);
                      q.paramByName(QStringLiteral("PROTOCOLO")).setAsString(protocolo);
                      vincularNota(q, id_nota);
                  },
                  QStringLiteral("Problemas ao setar a NFe para Autorizada\r"));
}

void setarSituacaoNFeDigitacao(double id_nota, const QString& conexao)
{
    executarBloco(conexao,
                  QStringLiteral("BEGIN UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' "
                                 "WHERE ID_NOTA_FISCAL = :ID_NOTA; COMMIT; END;"),
                  [&](db::Query& q) { vincularNota(q, id_nota); },
                  QStringLiteral("Problemas ao setar a NFe em digitação\r"));
}

void setarSituacaoNFeDenegada(double id_nota, const QString& conexao)
{
    executarBloco(conexao,
                  QStringLiteral("BEGIN MERVA_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE(:ID_NOTA); COMMIT; END;"),
                  [&](db::Query& q) { vincularNota(q, id_nota); },
                  QStringLiteral("Problemas ao setar a situação da NFe para Denegada!\r"));
}

void setarSituacaoNFeCancelada(double id_nota, const QString& protocoloCancelamento, const QString& dataCancelamento,
                               const QString& xmlDestinatario, const QString& conexao)
{
    executarBlocoReplicando(
        conexao,
        QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET XML_CANCELAMENTO = :XML_CANCELAMENTO, "
                       "NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO, SITUACAO = 'C', "
                       "DATA_CANCELAMENTO = TO_DATE(:DATA_CANCELAMENTO, %1) WHERE ID_NOTA_FISCAL = :ID_NOTA;")
            .arg(kFormatoDataNFe),
        [&](db::Query& q) {
            q.paramByName(QStringLiteral("XML_CANCELAMENTO")).setAsMemo(xmlDestinatario);
            q.paramByName(QStringLiteral("PROTOCOLO")).setAsString(protocoloCancelamento);
            q.paramByName(QStringLiteral("DATA_CANCELAMENTO")).setAsString(dataCancelamento);
            vincularNota(q, id_nota);
        },
        QString());
}

void gravarXmlNFe(double id_nota, const QStringList& xml, const QString& conexao)
{
    const QString texto = xml.join(QStringLiteral("\r\n"));
    if (texto.isEmpty())
        return;
    executarBloco(conexao,
                  QStringLiteral("BEGIN UPDATE MERVA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :ARQUIVO_NFE "
                                 "WHERE ID_NOTA_FISCAL = :ID_NOTA; COMMIT; END;"),
                  [&](db::Query& q) {
                      q.paramByName(QStringLiteral("ARQUIVO_NFE")).setAsMemo(texto);
                      vincularNota(q, id_nota);
                  },
                  QStringLiteral("Problemas ao setar o XML na NFe!\r"));
}

void gravarReciboNFe(double id_nota, const QString& recibo, const QString& conexao)
{
    executarBlocoReplicando(conexao,
                            QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET NUMERO_RECIBO = :RECIBO "
                                           "WHERE ID_NOTA_FISCAL = :ID_NOTA;"),
                            [&](db::Query& q) {
                                q.paramByName(QStringLiteral("RECIBO")).setAsString(recibo);
                                vincularNota(q, id_nota);
                            },
                            QStringLiteral("Problemas ao setar o recibo na NFe! \r"));
}

void validarRegraTransportadora(double id_nota, const QString& conexao)
{
    executarBloco(conexao,
                  QStringLiteral("BEGIN MERVA_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA(:ID_NOTA); END;"),
                  [&](db::Query& q) { vincularNota(q, id_nota); }, QStringLiteral("Problemas na Validação\r"));
}

void aplicarSituacaoNFe(const TRetornoManager& resultado, bool reenviarEPEC, const AcoesSituacaoNFe& acoes)
{
    const QString& letra = resultado.situacao;
    const double id = resultado.id_documento;
    if (letra == QLatin1String("A")) {
        setarSituacaoNFeAutorizada(id, resultado.protocolo, resultado.dataAutorizacao, letra);
    } else if (letra == QLatin1String("G")) {
        setarSituacaoNFeDenegada(id);
    } else if (letra == QLatin1String("C")) {
        setarSituacaoNFeCancelada(id, resultado.protocoloCancelamento, resultado.dataCancelamento,
                                  resultado.xmlDestinatario);
    } else if (letra == QLatin1String("P")) {
        setarSituacaoNFeProcessamento(id);
        validarRegraTransportadora(id);
        if (resultado.EPEC && reenviarEPEC && acoes.reenviarEpec)
            acoes.reenviarEpec(id);
    } else if (letra == QLatin1String("D")) {
        setarSituacaoNFeDigitacao(id);
        if (acoes.voltarModoNormal)
            acoes.voltarModoNormal(id);
    }
}
