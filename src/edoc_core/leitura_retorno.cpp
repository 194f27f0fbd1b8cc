/*
 * Turns the authority's XML replies into TRetornoManager or TRetornoRecibo values. Each reader
 * loads the text through carregar, which raises on unacceptable input, then walks the children of
 * the document element with visitarFilhos and copies the texts it recognises by tag name. Elements
 * that are absent leave their fields untouched, so an incomplete reply is not an error here. The
 * reply's lines are kept beside the parsed fields. The functions at the end convert status codes,
 * dates and tagged text without a DOM.
 */
#include "edoc_core/leitura_retorno.h"

#include "platform/core/error.h"
#include "platform/kit/cliente_sefaz.h"
#include "platform/net/xml_tree.h"

#include <QDomDocument>
#include <QDomElement>
#include <functional>

namespace {

// The reply's document element. A text that is not XML, or that declares a DOCTYPE (replies never
// do, and entities must not be expanded), raises naming the operation; so does one larger or more
// deeply nested than the authority's replies ever are, checked in one linear pass before the DOM
// (whose cost grows far faster with the nesting) reads it.
QDomElement carregar(QDomDocument& documento, const QString& xml, const char* operacao)
{
    // Turns the parser's own exception into platform::Error, so callers get one error type with
    // the operation's name in it.
    try {
        net::checkXmlShape(xml, kit::kLimiteResposta, kit::kProfundidadeMaximaResposta);
    } catch (const net::XmlError& erro) {
        throw platform::Error(QStringLiteral("Retorno inválido na %1: %2").arg(QString::fromUtf8(operacao), erro.message()));
    }
    QString erro;
    int linha = 0;
    int coluna = 0;
    // The position goes into the message so that a truncated reply can be told from one broken in
    // the middle.
    if (!documento.setContent(xml, &erro, &linha, &coluna))
        throw platform::Error(QStringLiteral("Retorno inválido na %1: o texto recebido não é um XML válido (%2, "
                                             "linha %3, coluna %4).")
                                  .arg(QString::fromUtf8(operacao), erro)
                                  .arg(linha)
                                  .arg(coluna));
    // A document without a DOCTYPE has an empty doctype name, so a non-empty one proves a
    // declaration was present.
    if (!documento.doctype().name().isEmpty())
        throw platform::Error(QStringLiteral("Retorno inválido na %1: declarações DOCTYPE não são aceitas.")
                                  .arg(QString::fromUtf8(operacao)));
    return documento.documentElement();
}

// Visits the direct child elements in document order: a later element of a name overwrites what
// an earlier one gave.
void visitarFilhos(const QDomElement& grupo, const std::function<void(const QDomElement&)>& visitar)
{
    // Text and comments between elements are skipped. A null group has no children and is simply
    // not visited, which lets callers pass the result of primeiroFilho without testing it.
    for (QDomElement filho = grupo.firstChildElement(); !filho.isNull(); filho = filho.nextSiblingElement())
        visitar(filho);
}

// Compares the full tag name, so an element written with a prefix, such as "ns:cStat", does not
// match "cStat".
bool eh(const QDomElement& elemento, const char* nome)
{
    return elemento.tagName() == QLatin1String(nome);
}

// Line ends are unified first, or each line of a CRLF reply would keep a trailing carriage return.
// Joining the list with "\n" gives the reply back with plain line feeds.
QStringList linhas(const QString& xml)
{
    QString texto = xml;
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return texto.split(QLatin1Char('\n'));
}

// prot*, retEvento* and infInut groups hold their information in their first child element.
QDomElement primeiroFilho(const QDomElement& grupo)
{
    return grupo.firstChildElement();
}

// Takes a prot* group and reads the fields of its information block. The block's own cStat and
// xMotivo are passed over, so situacao and descricaoSituacao keep what the outer reply gave.
void lerProtocolo(const QDomElement& grupo, TRetornoManager& retorno)
{
    visitarFilhos(primeiroFilho(grupo), [&retorno](const QDomElement& campo) {
        if (eh(campo, "chNFe") || eh(campo, "chCTe") || eh(campo, "chMDFe"))
            retorno.chaveAcesso = campo.text();
        else if (eh(campo, "nProt"))
            retorno.protocolo = campo.text();
        else if (eh(campo, "dhRecbto"))
            retorno.dataAutorizacao = converterDataXML(campo.text());
    });
}

// One event group of a document query: read only for the wanted event types; a group without
// tpEvento is skipped.
void lerEventoDaConsulta(const QDomElement& info, const char* campoChave, TRetornoManager& retorno,
                         bool aceitaEncerramento)
{
    // The type is looked up before the walk because it decides which pair of fields the protocol
    // and date belong to, wherever tpEvento stands among its siblings. A missing tpEvento reads as
    // empty text and matches neither type.
    const QString tipo = info.firstChildElement(QStringLiteral("tpEvento")).text();
    const bool cancelamento = tipo == QLatin1String("110111");
    // Code 110112 counts as a closing just where the caller allows it, which is the MDF-e query;
    // in the other queries such an event is ignored.
    const bool encerramento = aceitaEncerramento && tipo == QLatin1String("110112");
    if (!cancelamento && !encerramento)
        return;
    visitarFilhos(info, [&](const QDomElement& campo) {
        // The conditional picks the target field itself: a cancellation fills
        // protocoloCancelamento and dataCancelamento, a closing the two Encerramento fields. A
        // document with both events therefore keeps both protocols.
        if (eh(campo, campoChave))
            retorno.chaveAcesso = campo.text();
        else if (eh(campo, "nProt"))
            (cancelamento ? retorno.protocoloCancelamento : retorno.protocoloEncerramento) = campo.text();
        else if (eh(campo, "dhRegEvento"))
            (cancelamento ? retorno.dataCancelamento : retorno.dataEncerramento) = converterDataXML(campo.text());
    });
}

// Hands the information block of each grupoRetorno group to lerEventoDaConsulta, which filters by
// type; the tag names are parameters because NF-e, CT-e and MDF-e name the same structure
// differently.
void lerEventosDaConsulta(const QDomElement& procEvento, const char* grupoRetorno, const char* campoChave,
                          TRetornoManager& retorno, bool aceitaEncerramento)
{
    // The MDF-e's query wraps each whole procEventoMDFe in a group of the same name.
    visitarFilhos(procEvento, [&](const QDomElement& grupo) {
        if (eh(grupo, grupoRetorno))
            lerEventoDaConsulta(primeiroFilho(grupo), campoChave, retorno, aceitaEncerramento);
        else if (grupo.localName() == procEvento.localName() || grupo.tagName() == procEvento.tagName())
            lerEventosDaConsulta(grupo, grupoRetorno, campoChave, retorno, aceitaEncerramento);
    });
}

// The result of an event (retEnvEvento/retEvento/infEvento): the accepted or refused event.
void lerResultadoEvento(const QDomElement& info, TRetornoManager& retorno)
{
    // The event type is not tested here, so the protocol and date of any event land in the
    // cancellation fields; callers handling other events must read them from there.
    visitarFilhos(info, [&retorno](const QDomElement& campo) {
        if (eh(campo, "chNFe") || eh(campo, "chCTe") || eh(campo, "chMDFe"))
            retorno.chaveAcesso = campo.text();
        else if (eh(campo, "cStat"))
            retorno.situacao = campo.text();
        else if (eh(campo, "nProt"))
            retorno.protocoloCancelamento = campo.text();
        else if (eh(campo, "dhRegEvento"))
            retorno.dataCancelamento = converterDataXML(campo.text());
        else if (eh(campo, "xMotivo"))
            retorno.descricaoSituacao = campo.text();
    });
}

} // namespace

// The status text goes to descricaoRetorno, whereas the sending and query readers put xMotivo in
// descricaoSituacao.
TRetornoManager lerRetornoStatusServico(const QString& xml)
{
    QDomDocument documento;
    TRetornoManager retorno;
    visitarFilhos(carregar(documento, xml, "consulta do status do serviço"), [&retorno](const QDomElement& campo) {
        if (eh(campo, "cStat"))
            retorno.situacao = campo.text();
        else if (eh(campo, "xMotivo"))
            retorno.descricaoRetorno = campo.text();
    });
    retorno.XML = linhas(xml);
    return retorno;
}

// A reply may carry a receipt number to query later (infRec) or, for MDF-e and CT-e, the protocol
// itself; recibo or protocolo stays empty accordingly.
TRetornoManager lerRetornoEnvio(const QString& xml)
{
    QDomDocument documento;
    TRetornoManager retorno;
    visitarFilhos(carregar(documento, xml, "leitura do retorno do envio"), [&retorno](const QDomElement& grupo) {
        if (eh(grupo, "cStat"))
            retorno.situacao = grupo.text();
        else if (eh(grupo, "xMotivo"))
            retorno.descricaoSituacao = grupo.text();
        else if (eh(grupo, "infRec"))
            retorno.recibo = grupo.firstChildElement(QStringLiteral("nRec")).text();
        else if (eh(grupo, "protMDFe") || eh(grupo, "protCTe"))
            lerProtocolo(grupo, retorno);
    });
    retorno.XML = linhas(xml);
    return retorno;
}

// Combines the query's own status with the document's authorisation and its events. Authorisation
// and cancellation have separate protocol and date fields, so a cancelled document still shows
// when it was authorised.
TRetornoManager lerRetornoConsultaDocumento(const QString& xml)
{
    QDomDocument documento;
    TRetornoManager retorno;
    visitarFilhos(carregar(documento, xml, "consulta do documento"), [&retorno](const QDomElement& grupo) {
        if (eh(grupo, "cStat")) {
            retorno.situacao = grupo.text();
        } else if (eh(grupo, "xMotivo")) {
            retorno.descricaoSituacao = grupo.text();
        } else if (eh(grupo, "protNFe") || eh(grupo, "protCTe") || eh(grupo, "protMDFe")) {
            lerProtocolo(grupo, retorno);
        } else if (eh(grupo, "retCancNFe")) {
            // Here nProt and dhRecbto belong to the cancellation, so lerProtocolo cannot be used:
            // it would overwrite the authorisation's protocol and date.
            visitarFilhos(primeiroFilho(grupo), [&retorno](const QDomElement& campo) {
                if (eh(campo, "chNFe"))
                    retorno.chaveAcesso = campo.text();
                else if (eh(campo, "nProt"))
                    retorno.protocoloCancelamento = campo.text();
                else if (eh(campo, "dhRecbto"))
                    retorno.dataCancelamento = converterDataXML(campo.text());
            });
        } else if (eh(grupo, "procEventoNFe")) {
            lerEventosDaConsulta(grupo, "retEvento", "chNFe", retorno, false);
        } else if (eh(grupo, "procEventoCTe")) {
            lerEventosDaConsulta(grupo, "retEventoCTe", "chCTe", retorno, false);
        } else if (eh(grupo, "procEventoMDFe")) {
            lerEventosDaConsulta(grupo, "retEventoMDFe", "chMDFe", retorno, true);
        } else if (eh(grupo, "retEnvEvento")) {
            // Unlike the procEvento groups, these results also set situacao and descricaoSituacao,
            // replacing the query's own status when they come after it.
            visitarFilhos(grupo, [&retorno](const QDomElement& evento) {
                if (eh(evento, "retEvento"))
                    lerResultadoEvento(primeiroFilho(evento), retorno);
            });
        }
    });
    retorno.XML = linhas(xml);
    return retorno;
}

// quantidade is the number of documents the caller expects, and it fixes the size of protNFe
// whatever the reply holds.
TRetornoRecibo lerRetornoConsultaRecibo(const QString& xml, int quantidade)
{
    QDomDocument documento;
    TRetornoRecibo recibo;
    const QStringList completo = linhas(xml);
    // A negative count becomes zero slots. With 3 expected and 2 protocols received, the third
    // slot stays blank; with 4 received, the fourth is ignored.
    recibo.protNFe.resize(qMax(0, quantidade));
    int proximo = 0;
    visitarFilhos(carregar(documento, xml, "consulta do recibo"), [&](const QDomElement& grupo) {
        if (eh(grupo, "nRec")) {
            recibo.nRec = grupo.text();
        } else if (eh(grupo, "cStat")) {
            recibo.cStat = grupo.text();
        } else if (eh(grupo, "xMotivo")) {
            recibo.xMotivo = grupo.text();
        } else if (eh(grupo, "dhRecbto")) {
            recibo.dhRecbto = converterDataXML(grupo.text());
        } else if (eh(grupo, "protNFe") && proximo < recibo.protNFe.size()) {
            // Slots are filled in the order of the reply, not matched by key, so callers should
            // identify a document by chaveAcesso rather than by index.
            TRetornoManager& nota = recibo.protNFe[proximo++];
            // The cStat inside the group is this document's own result and goes to nota.situacao;
            // recibo.cStat holds the one for the batch, and the two may differ.
            visitarFilhos(primeiroFilho(grupo), [&nota](const QDomElement& campo) {
                if (eh(campo, "chNFe"))
                    nota.chaveAcesso = campo.text();
                else if (eh(campo, "cStat"))
                    nota.situacao = campo.text();
                else if (eh(campo, "nProt"))
                    nota.protocolo = campo.text();
                else if (eh(campo, "dhRecbto"))
                    nota.dataAutorizacao = converterDataXML(campo.text());
                else if (eh(campo, "xMotivo"))
                    nota.descricaoSituacao = campo.text();
            });
            // Each document receives the complete batch reply, not just its own group.
            nota.XML = completo;
        }
    });
    return recibo;
}

// Accepts the event's result at different depths: infEvento directly below the document element,
// retEvento below it, or retEvento inside a retEnvEvento. A cStat standing directly below the
// document element is not read, so situacao comes from the event itself.
TRetornoManager lerRetornoEvento(const QString& xml)
{
    QDomDocument documento;
    TRetornoManager retorno;
    visitarFilhos(carregar(documento, xml, "leitura do retorno do evento"), [&retorno](const QDomElement& grupo) {
        if (eh(grupo, "retEnvEvento") || eh(grupo, "retEvento")) {
            // retEvento groups directly below a retEnvEvento document element, or one level
            // further down.
            const auto lerRetEvento = [&retorno](const QDomElement& retEvento) {
                const QDomElement info = primeiroFilho(retEvento);
                lerResultadoEvento(info, retorno);
                // The event's name is appended after the reason has been read: "Evento registrado"
                // with xEvento "Cancelamento" becomes "Evento registrado. Cancelamento". Doing it
                // before lerResultadoEvento would lose it, since xMotivo is assigned and not
                // appended.
                const QDomElement xEvento = info.firstChildElement(QStringLiteral("xEvento"));
                if (!xEvento.isNull())
                    retorno.descricaoSituacao += QStringLiteral(". ") + xEvento.text();
            };
            if (eh(grupo, "retEvento"))
                lerRetEvento(grupo);
            else
                visitarFilhos(grupo, [&lerRetEvento](const QDomElement& evento) {
                    if (eh(evento, "retEvento"))
                        lerRetEvento(evento);
                });
        } else if (eh(grupo, "infEvento")) {
            // The group already is the information block, so it is passed as it stands, without
            // primeiroFilho.
            lerResultadoEvento(grupo, retorno);
        }
    });
    retorno.XML = linhas(xml);
    return retorno;
}

// Status and reason go to codigoRetorno and descricaoRetorno, the fields
// InutilizacaoEdoc::inutilizarKit reads, and not to situacao as in the other readers.
TRetornoManager lerRetornoInutilizacao(const QString& xml)
{
    QDomDocument documento;
    TRetornoManager retorno;
    visitarFilhos(carregar(documento, xml, "leitura do retorno da inutilização"), [&retorno](const QDomElement& grupo) {
        // A reply without infInut leaves codigoRetorno empty, which inutilizarKit does not take
        // for an acceptance.
        if (!eh(grupo, "infInut"))
            return;
        visitarFilhos(grupo, [&retorno](const QDomElement& campo) {
            if (eh(campo, "cStat"))
                retorno.codigoRetorno = campo.text();
            else if (eh(campo, "xMotivo"))
                retorno.descricaoRetorno = campo.text();
            else if (eh(campo, "nProt"))
                retorno.protocolo = campo.text();
            else if (eh(campo, "dhRecbto"))
                retorno.dataAutorizacao = converterDataXML(campo.text());
        });
    });
    retorno.XML = linhas(xml);
    return retorno;
}

// Codes without a case, zero and negative ones included, give "D", so a new code that needs
// another letter must be added here.
QString retornaSituacaoPorCStat(int cStat)
{
    switch (cStat) {
    case 1:
    case 100:
        return QStringLiteral("A");
    case 3:
    case 101:
    case 135:
    case 151:
        return QStringLiteral("C");
    case 103:
    case 104:
    case 105:
    case 204:
    case 501:
        return QStringLiteral("P");
    case 110:
        return QStringLiteral("G");
    case 132:
        return QStringLiteral("E");
    case 656:
        return QStringLiteral("X");
    default:
        return QStringLiteral("D");
    }
}

QString converterDataXML(const QString& texto)
{
    // The first 19 characters hold date and time; the rest, such as fractions or the zone offset,
    // is dropped without converting the hour. "2024-03-15T10:20:30-03:00" becomes "15/03/2024
    // 10:20:30".
    QString data = texto.left(19);
    data.replace(QLatin1Char('T'), QLatin1Char(' '));
    // An empty or short text keeps only the pieces it has, never bare separators.
    const QString resultado = data.mid(8, 2) + QLatin1Char('/') + data.mid(5, 2) + QLatin1Char('/') +
                              data.left(4) + QLatin1Char(' ') + data.mid(11, 8);
    // The pieces are cut by position, and a date without a time loses the trailing blank:
    // "2024-03-15" gives "15/03/2024".
    return data.trimmed().isEmpty() ? QString() : resultado.trimmed();
}

// fuso is appended as given and the time is not shifted to it, so dataHora must already be local
// to that offset: 10:20:30 with "-03:00" ends in "T10:20:30-03:00".
QString formatarDataHoraEvento(const QString& fuso, const QDateTime& dataHora)
{
    return dataHora.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
           dataHora.toString(QStringLiteral("HH:mm:ss")) + fuso;
}

QString extrairValorTag(const QString& texto, const QString& marcaInicio, const QString& marcaFim)
{
    // For "<nProt>123</nProt>" with the markers "<nProt" and "</nProt>", the start is 0, the value
    // begins at 0 + 6 + 1 = 7, the end marker is at 10, and mid(7, 3) gives "123".
    const qsizetype inicio = texto.indexOf(marcaInicio);
    if (inicio < 0 || marcaInicio.isEmpty())
        return {};
    // The start marker comes without its closing ">", which is skipped.
    const qsizetype primeiro = inicio + marcaInicio.size() + 1;
    // Searched from the beginning of the text, so an end marker standing before the value, like a
    // missing one (-1), gives an empty result. An empty element gives the same, and callers cannot
    // tell these cases apart.
    const qsizetype fim = texto.indexOf(marcaFim);
    if (fim < primeiro)
        return {};
    return texto.mid(primeiro, fim - primeiro);
}
