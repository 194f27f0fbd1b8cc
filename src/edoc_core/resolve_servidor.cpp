/*
 * Brings documents whose outcome is unclear back in line with the server, one at a time. The kind
 * of document is given as a set of callbacks, so this code holds only the order of steps: consult,
 * post the resolve if needed, consult again, apply. Errors are caught per document and logged,
 * which lets the loop over a selection go on to the next row.
 */
#include "edoc_core/resolve_servidor.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/exibir_log.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

namespace {

// The comparison ignores ASCII case. Any status outside this list, such as 'A', counts as settled.
bool aindaEmProcesso(const QString& situacao)
{
    const QString letra = maiusculasAscii(situacao);
    return letra.isEmpty() || letra == QLatin1String("P") || letra == QLatin1String("REGISTRADA") ||
           letra == QLatin1String("ENVIADA") || letra == QLatin1String("REJEITADA");
}

} // namespace

TRetornoManager resolverDocumentoServidor(ClienteManagerEdoc& cliente, IExibirLog& log, const ResolveServidor& tipo,
                                          int id, const QString& chave, const QString& numero)
{
    // Declared outside the try because it is returned after a failure too: blank if the first
    // consult threw, or holding that consult's answer if the post failed.
    TRetornoManager resultado;
    try {
        log.exibirLog(QStringLiteral("Consultando ") + tipo.documento + QStringLiteral(" ..."));
        resultado = tipo.consultar(chave, id);
        if (aindaEmProcesso(resultado.situacao)) {
            log.exibirLog(QStringLiteral("Setando parâmetros ..."));
            log.exibirLog(QStringLiteral("Resolvendo ") + tipo.documento + QStringLiteral("..."));
            try {
                const QString resposta =
                    cliente.postCampos(tipo.caminho + QStringLiteral("resolve"), {{QStringLiteral("chaveNota"), chave}});
                // The check is needed because calling an empty std::function throws, which here
                // would count as a failed post.
                if (tipo.examinarResposta)
                    tipo.examinarResposta(resposta, numero);
                // Kept inside the inner try so that an error reported in the reply is undone just
                // like a failed request.
                cliente.validaException(resposta);
            } catch (const std::exception& e) {
                // A document the server never held has nothing to discard.
                tipo.desfazer(id, chave,
                              !platform::messageOf(e).contains(QLatin1String("EspdManCTeHandleNotFoundException")));
                // Passes the error to the outer catch, which logs it; the second consult and
                // `aplicar` are skipped.
                throw;
            }
            resultado = tipo.consultar(chave, id);
        } else if (resultado.descricaoRetorno.isEmpty()) {
            resultado.descricaoRetorno =
                tipo.documento + QStringLiteral(" Resolvido, faça as correções e transmita novamente");
        }
        if (resultado.numero_documento.isEmpty())
            resultado.numero_documento = numero;
        log.exibirLog(QStringLiteral("Processando retorno..."));
        tipo.aplicar(resultado);
    } catch (const std::exception& e) {
        log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
    return resultado;
}

void resolverDocumentosServidor(ClienteManagerEdoc& cliente, IExibirLog& log, const ResolveServidor& tipo,
                                db::DataSet& selecao)
{
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        resolverDocumentoServidor(cliente, log, tipo, int(selecao.fieldByName(tipo.colunaId).asInteger()),
                                  selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(),
                                  selecao.fieldByName(tipo.colunaNumero).asString());
        log.exibirLog(QString());
    }
}
