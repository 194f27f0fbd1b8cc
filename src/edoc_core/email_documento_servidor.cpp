/*
 * Mails one fiscal document through the server, with one request for each billing address of the
 * addressee. The kind of document first selects the path and wording; the addresses are then read
 * from the database and posted to in order. One try block spans the query and all the posts, so if
 * the second of three addresses fails, the first has been sent and the third is not tried. The
 * caller gets no result: the outcome is told only in the log.
 */
#include "edoc_core/email_documento_servidor.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/exibir_log.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace {

// Everything worded by kind, so the sending routine needs to branch only for the request's fields.
struct TextosEmail
{
    QString caminho;
    QString assunto;
    QString texto;
    // A complete log line, unlike `sucesso`, which is a fragment placed between the server's
    // answer and the document number.
    QString semEndereco;
    QString sucesso;
};

TextosEmail textosEmail(TipoEmailDocumento tipo, const DocumentoEmail& d)
{
    switch (tipo) {
    case TipoEmailDocumento::NFe:
        return {QStringLiteral("/ManagerAPIWeb/nfe/email"), QStringLiteral("NOTA FISCAL ELETRÔNICA : ") + d.numero,
                QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica"),
                QStringLiteral("Não  existe email cadastrado para destinatário: ") + d.nome + QStringLiteral(", nota :") +
                    d.numero,
                QStringLiteral("! Nota: ")};
    case TipoEmailDocumento::CTe:
        return {QStringLiteral("/ManagerAPIWeb/cte/email"),
                QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: ") + d.numero,
                QStringLiteral("Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico"),
                QStringLiteral("Não existe email cadastrado para destinatário: ") + d.nome + QStringLiteral(", cte :") +
                    d.numero,
                QStringLiteral("! CTe: ")};
    // Leaves the switch for the return below it, which also gives the function a result on every
    // path. A new kind without its own case would therefore get the NFS-e path and texts.
    case TipoEmailDocumento::NFSe:
        break;
    }
    return {QStringLiteral("/ManagerAPIWeb/nfse/email"),
            QStringLiteral("Envio de Nota de Serviço Eletronica - ") + d.numero,
            QStringLiteral("Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: ") + d.numero,
            QStringLiteral("Não existe email cadastrado para destinatário: ") + d.nome + QStringLiteral(", nota :") +
                d.numero,
            QStringLiteral("! Nota: ")};
}

} // namespace

void enviarEmailDocumento(TipoEmailDocumento tipo, ClienteManagerEdoc& cliente, IExibirLog& log,
                          const DocumentoEmail& documento)
{
    const TextosEmail textos = textosEmail(tipo, documento);
    try {
        log.exibirLog(QStringLiteral("Configurando envio de email..."));
        log.exibirLog(QStringLiteral("Carregando parâmetros..."));
        db::Query enderecos;
        enderecos.setSqlText(QStringLiteral("SELECT /*PRG#5320*/ E.EMAIL FROM MERVA_VEN.ENTIDADE_EMAIL E "
                                            "WHERE E.ID_ENTIDADE = :ID_ENTIDADE AND E.TIPO_MAIL = 'FA' "
                                            "ORDER BY E.ID_ENTIDADE_EMAIL"));
        enderecos.paramByName(QStringLiteral("ID_ENTIDADE")).setAsFloat(documento.entidade);
        enderecos.open();
        // No return is needed here: with no rows the loop below runs zero times.
        if (enderecos.isEmpty())
            log.exibirLog(textos.semEndereco, edoc::cor::falha());
        for (enderecos.first(); !enderecos.eof(); enderecos.next()) {
            const QString email = enderecos.fieldByName(QStringLiteral("EMAIL")).asString();
            QStringList campos;
            // The server takes a different set of fields by kind: NFS-e is identified by `Handle`
            // plus CNPJ and city, the other two by `ChaveNota`, which carries the CT-e's key as
            // well.
            if (tipo == TipoEmailDocumento::NFSe)
                campos << QStringLiteral("EmailTomador=") + email << QStringLiteral("Handle=") + documento.chave
                       << QStringLiteral("CNPJ=") + documento.cnpj << QStringLiteral("NomeCidade=") + documento.cidade;
            else
                campos << QStringLiteral("EmailDestinatario=") + email << QStringLiteral("ChaveNota=") + documento.chave;
            // The copy fields are sent with nothing after the equals sign, so the block names them
            // while giving no address.
            campos << QStringLiteral("EmailCCo=") << QStringLiteral("EmailCC=") << QStringLiteral("Assunto=") + textos.assunto
                   << QStringLiteral("Texto=") + textos.texto;
            if (tipo != TipoEmailDocumento::NFSe)
                campos << QStringLiteral("AnexaPDF=1");
            log.exibirLog(QStringLiteral("Enviando email..."));
            const QString resposta = cliente.postBlocoCodificado(textos.caminho, campos);
            log.exibirLog(QStringLiteral("Recuperando retorno..."));
            // Must come before the success line: an answer that reports an exception raises here
            // and goes to the red line instead of the green one.
            cliente.validaException(resposta);
            // For an NF-e numbered 123 the line is the server's text followed by "! Nota: 123 !
            // Destinatário :" and the name.
            log.exibirLog(textoResposta(resposta) + textos.sucesso + documento.numero + QStringLiteral(" ! Destinatário :") +
                              documento.nome,
                          edoc::cor::sucesso());
        }
    } catch (const std::exception& e) {
        log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}
