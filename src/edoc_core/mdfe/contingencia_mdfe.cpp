/*
 * Finishes manifests issued in offline contingency and keeps the state code of unsent keys
 * current. A stored document is first checked to be the one printed, then that exact text goes to
 * the authority and the answer is turned into a result that is stored, logged and returned. The
 * two steps are joined by ContingenciaPendenteMDFe, whose key and document come from the same row.
 * The key update is independent of them and touches only manifests with no recorded transmission
 * user.
 */
#include "edoc_core/mdfe/contingencia_mdfe.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/mdfe/envio_mdfe.h"
#include "edoc_core/mdfe/evento_mdfe.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/interpretacao_retorno.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/mdfe/resolucao_mdfe.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "platform/kit/mdfe_xml.h"

#include <QRegularExpression>

namespace {

// Returns the content of the first element with this name. The pattern accepts only a tag without
// attributes and without child elements; when nothing matches, the capture is empty, so callers
// see a missing field as an empty text.
QString campoXml(const QString& xml, const char* nome)
{
    const QRegularExpression padrao(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(nome)));
    return padrao.match(xml).captured(1);
}

} // namespace

std::optional<ContingenciaPendenteMDFe> contingenciaPendenteMDFe(double id_mdfe, const QString& conexao)
{
    db::Query manifesto(nullptr, conexao);
    manifesto.setSqlText(QStringLiteral("SELECT /*PRG#5055*/ M.SITUACAO_MDFE, M.FORMA_EMISSAO, M.CHAVE_ACESSO, "
                                        "M.ARQUIVO_MDFE FROM MERVA_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE"));
    manifesto.paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
    manifesto.open();
    if (manifesto.isEmpty() || manifesto.fieldByName(QStringLiteral("SITUACAO_MDFE")).asString() != QLatin1String("P") ||
        manifesto.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger() != 2)
        return std::nullopt;
    ContingenciaPendenteMDFe pendente;
    pendente.chave = manifesto.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed();
    QString documento = manifesto.fieldByName(QStringLiteral("ARQUIVO_MDFE")).asString().trimmed();
    // Removes the XML declaration so that the test below can look at the root element. If "?>" is
    // missing, indexOf gives -1 and the cut starts at position 1, which drops the '<' and makes
    // the "<MDFe" test refuse the text.
    if (documento.startsWith(QLatin1String("<?xml")))
        documento = documento.mid(documento.indexOf(QLatin1String("?>")) + 2).trimmed();
    // Only the printed document itself: signed, of this key, issued in contingency, not yet
    // joined to a protocol.
    if (!documento.startsWith(QLatin1String("<MDFe")) || !documento.contains(QLatin1String("<Signature")) ||
        !documento.contains(QStringLiteral("Id=\"MDFe%1\"").arg(pendente.chave)) ||
        campoXml(documento, "tpEmis") != QLatin1String("2"))
        return std::nullopt;
    pendente.documento = documento;
    return pendente;
}

TRetornoManager transmitirContingenciaMDFe(kit::IKitMDFe& spdMDFe, IExibirLog& log, double id_mdfe,
                                           const ContingenciaPendenteMDFe& pendente, const QString& numeroDocumento,
                                           const QString& delimitador, const QString& conexao)
{
    log.exibirLog(QStringLiteral("MDFe ") + numeroDocumento +
                  QStringLiteral(": transmitindo o documento emitido em contingência...aguardando retorno da SEFAZ"));
    const QString resposta = spdMDFe.EnviarMDFeSincrono(pendente.documento);
    validaException(resposta, delimitador);
    TRetornoManager retorno = lerRetornoEnvio(resposta);
    // A rejection may come back without a key; the printed key then identifies the manifest in the
    // result.
    if (retorno.chaveAcesso.isEmpty())
        retorno.chaveAcesso = pendente.chave;
    TRetornoManager resultado;
    // Code 204 means the authority already holds this document, so the answer to this transmission
    // has no authorisation to store and the query supplies it.
    if (retorno.situacao.trimmed() == QLatin1String("204"))
        // Another desktop transmitted it first: the authority's query gives that authorisation.
        resultado = consultarMDFe(spdMDFe, pendente.chave, id_mdfe, delimitador);
    else
        interpretarRetornoManager(id_mdfe, retorno, resultado, QStringLiteral("NORMAL"));
    // Set after both branches, because each of them fills the result anew.
    resultado.numero_documento = numeroDocumento;
    // Other situations are only logged and returned, without applying them to the manifest. The
    // authorised XML is fetched for "A" alone, after the situation has been applied.
    if (resultado.situacao == QLatin1String("A") || resultado.situacao == QLatin1String("G")) {
        aplicarSituacaoMDFe(resultado, false, conexao);
        if (resultado.situacao == QLatin1String("A"))
            gravarXMLAutorizadoMDFe(spdMDFe, int(id_mdfe), pendente.chave, conexao);
    }
    exibirRetornoMDFe(log, resultado);
    return resultado;
}

void atualizarUFChaveMDFe(double id_mdfe, const QString& conexao)
{
    db::Query manifesto(nullptr, conexao);
    manifesto.setSqlText(QStringLiteral(
        "SELECT /*PRG#5056*/ M.CHAVE_ACESSO, M.USUARIO_TRANSMISSAO, ES.CODIGO_ORGAO_SEFAZ "
        "FROM MERVA_FIS.V_MDFE M LEFT JOIN MERVA_MAT.ESTADO ES ON ES.UF = M.EMITENTE_UF WHERE M.ID_MDFE = :ID_MDFE"));
    manifesto.paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
    manifesto.open();
    // A filled transmission user means the key may already be known to the authority, so it must
    // not change.
    if (manifesto.isEmpty() || !manifesto.fieldByName(QStringLiteral("USUARIO_TRANSMISSAO")).asString().trimmed().isEmpty())
        return;
    const QString chave = manifesto.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed();
    const int cUF = int(manifesto.fieldByName(QStringLiteral("CODIGO_ORGAO_SEFAZ")).asInteger());
    static const QRegularExpression formato(QStringLiteral("^[0-9]{44}$"));
    // The cuts below rely on exactly 44 digits. The range spans the IBGE state codes, 11 to 53,
    // and keeps an unusable code out of the key.
    if (!formato.match(chave).hasMatch() || cUF < 11 || cUF > 53)
        return;
    const QString uf = QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0'));
    if (chave.left(2) == uf)
        return;
    // The new base is 2 state digits plus the 41 digits that follow the old state, 43 in all. The
    // old check digit is dropped and computed again, because it covers the state digits as well,
    // which brings the key back to 44.
    const QString base = uf + chave.mid(2, 41);
    gravarChaveAcessoMDFe(id_mdfe, base + QString::number(kit::mdfe::digitoChave(base)), conexao);
}
