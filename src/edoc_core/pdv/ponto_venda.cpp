// Sending, resolving and resending a point-of-sale coupon.

#include "edoc_core/pdv/ponto_venda.h"

#include "edoc_core/reserva_documento.h"

#include "edoc_core/pdv/U_SAT.h"
#include "edoc_core/avisos_usuario.h"
#include "edoc_core/certificado_manager.h"
#include "edoc_core/pdv/cfe_sat.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/horario_servidor.h"
#include "edoc_core/pdv/status_pdv.h"
#include "edoc_core/tx2/tx2_pdv.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/net/http_client.h"

#include <QCoreApplication>
#include <functional>

namespace {

const QString kTraco = QString(40, QLatin1Char('-'));
// The order matters: enviarLote takes the key from position 1 of the split reply, which is `chave`
// because `nprotenvio` stands at position 0. A field put in front of these two would make it read
// another value as the key.
const QString kCamposPDV = QStringLiteral(
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario");

// Wraps one statement as "BEGIN ... COMMIT; END;", so `atualizacao` must end in its own semicolon
// and contain :ID_CUPOM, which is bound here; `vincular` binds whatever other parameters it has.
// Since the commit is part of the block, a later failure in the caller does not undo it. An update
// whose WHERE matches no row ends without an error, and the guarded updates below rely on that.
void executarCupom(const QString& atualizacao, double id_cupom, const std::function<void(db::Query&)>& vincular,
                   const QString& prefixo)
{
    try {
        db::Query q(nullptr, aliasConexaoPDV());
        q.setSqlText(QStringLiteral("BEGIN ") + atualizacao + QStringLiteral(" COMMIT; END;"));
        q.paramByName(QStringLiteral("ID_CUPOM")).setAsFloat(id_cupom);
        // An empty function ({}) means the statement has no parameter besides :ID_CUPOM; calling
        // it unchecked would throw std::bad_function_call.
        if (vincular)
            vincular(q);
        q.execSql();
    } catch (const std::exception& e) {
        throw platform::Error(prefixo + platform::messageOf(e));
    }
}

struct Cupom
{
    QString situacao, chave, ignorado;
    int tipoEmissao = 0;
    bool existe = false;
};

// Q_NFCe of the coupon.
Cupom lerCupom(double id)
{
    db::Query q(nullptr, aliasConexaoPDV());
    q.setSqlText(QStringLiteral("SELECT /*PRG#5162*/ SITUACAO, CHAVE_ACESSO, NUMERO_CUPOM, CRIACAO_USER, "
                                "TIPO_EMISSAO_NFCE, SITUACAO_CUPOM_IGNORADO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM"));
    q.paramByName(QStringLiteral("P_ID_CUPOM")).setAsFloat(id);
    q.open();
    Cupom c;
    if (q.isEmpty())
        return c;
    c.existe = true;
    c.situacao = q.fieldByName(QStringLiteral("SITUACAO")).asString();
    c.chave = q.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
    c.ignorado = q.fieldByName(QStringLiteral("SITUACAO_CUPOM_IGNORADO")).asString();
    c.tipoEmissao = q.fieldByName(QStringLiteral("TIPO_EMISSAO_NFCE")).asInteger();
    return c;
}

// Case is ignored but accents are not: "emissao" matches "EMISSAO", while "EMISSÃO" does not.
bool contemMaiusculo(const QString& texto, const char* parte)
{
    return texto.contains(QLatin1String(parte), Qt::CaseInsensitive);
}

// A consult reply that is neither empty (the server does not know the key) nor fields between the
// delimiter is no reply of the server's (a proxy's error page, a cut connection): read as fields it
// would say nothing and put the coupon back in typing, so it is refused by name.
void exigirRetornoLegivel(const QString& resposta, const QString& delimitador)
{
    const QString texto = resposta.trimmed();
    // The empty delimiter is tested separately because contains() with an empty text is true for
    // every reply. The message quotes at most the first 300 characters, enough to recognise an
    // error page without flooding the tape.
    if (!texto.isEmpty() && (delimitador.isEmpty() || !texto.contains(delimitador)))
        throw platform::Error(QStringLiteral("Atenção! O retorno do Manager eDoc não pôde ser lido: ") + texto.left(300));
}

} // namespace

// Every kind other than TeNFE falls to "nfce", TeCFE included, which is why EnviarNFCe turns TeCFE
// away before a path is built.
QString caminhoPDV(TTipoEnvioNFCe tipo)
{
    return tipo == TTipoEnvioNFCe::TeNFE ? QStringLiteral("nfe") : QStringLiteral("nfce");
}

QString nomePDV(TTipoEnvioNFCe tipo)
{
    return tipo == TTipoEnvioNFCe::TeNFE ? QStringLiteral("NFe") : QStringLiteral("NFCe");
}

// Counts the closings of the coupon's own till dated at or after its creation: for a coupon made
// at 10:00, a closing at 18:00 the same day counts and one from the evening before does not.
// COUNT(*) returns a row even when nothing matches, so the first field can be read without testing
// for an empty result; an unknown coupon gives 0 and so false.
bool caixaFechado(double id_cupom)
{
    db::Query q(nullptr, aliasConexaoPDV());
    q.setSqlText(QStringLiteral("SELECT /*PRG#5184*/ COUNT(*) FROM MERVA_PDV.FECHAMENTO F "
                                "JOIN MERVA_PDV.CUPOM C ON C.SEQUENCIAL_PDV = F.SEQUENCIAL_PDV "
                                "WHERE C.ID_CUPOM = :ID_CUPOM AND F.DATA_FECHAMENTO >= C.CRIACAO_DATA"));
    q.paramByName(QStringLiteral("ID_CUPOM")).setAsFloat(id_cupom);
    q.open();
    return q.fields(0).asInteger() > 0;
}

QString limparCDATA(const QString& texto)
{
    QString t = texto;
    // The marker searched for includes the "<" that starts the XML, but only the 9 characters of
    // "<![CDATA[" are removed, so "<![CDATA[<nfe/>]]>" becomes "<nfe/>" in the end.
    if (t.toUpper().contains(QLatin1String("<![CDATA[<")))
        t.remove(0, 9);
    const qsizetype quebra = t.indexOf(QStringLiteral("\r\n]]>"));
    // The ending preceded by a line break is looked for first, so that its 5 characters (CR, LF
    // and "]]>") go together; the plain 3-character search below would leave the line break
    // behind.
    if (quebra >= 0)
        t.remove(quebra, 5);
    const qsizetype fim = t.indexOf(QStringLiteral("]]>"));
    if (fim >= 0)
        t.remove(fim, 3);
    return t;
}

// The coupon is the one in `r.id_documento`, so the result must carry the id before it gets here.
// An empty date reaches Oracle as NULL and NVL puts the database's current time in its place; a
// date in another format makes the block fail and is raised with the prefix. The key on the row is
// replaced by the one in the result, and there is no guard on the current letter.
void setarSituacaoCupomAutorizado(const TRetornoManager& r)
{
    executarCupom(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'A', NUMERO_PROTOCOLO = :PROTOCOLO, "
                                 "DATA_AUTORIZACAO = NVL(TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), SYSDATE), "
                                 "CHAVE_ACESSO = :CHAVE WHERE ID_CUPOM = :ID_CUPOM;"),
                  r.id_documento,
                  [&](db::Query& q) {
                      q.paramByName(QStringLiteral("PROTOCOLO")).setAsString(r.protocolo);
                      q.paramByName(QStringLiteral("DATA")).setAsString(r.dataAutorizacao.trimmed());
                      q.paramByName(QStringLiteral("CHAVE")).setAsString(r.chaveAcesso);
                  },
                  QStringLiteral("Ocorreu o seguinte erro ao atualizar a NFCe com autorizada: "));
}

// Only the letter changes. aplicarSituacaoCupom relies on this to keep the protocol, date and key
// written just before.
void setarSituacaoCupomDenegado(double id_cupom)
{
    executarCupom(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'G' WHERE ID_CUPOM = :ID_CUPOM;"), id_cupom, {},
                  QStringLiteral("Problemas ao setar a situação da NFCe para Denegada!\r"));
}

// A NULL letter counts as 'D' here; without the NVL, NOT IN would yield NULL and such a coupon
// would never be put in process. When the guard holds the row back, nothing changes and no error
// is raised, so the caller cannot tell from this call whether the letter was written.
void setarSituacaoCupomProcessamento(double id_cupom)
{
    // An answer that leaves a coupon in process never takes back what another answer settled.
    executarCupom(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = :ID_CUPOM "
                                 "AND NVL(SITUACAO, 'D') NOT IN ('A', 'C', 'G');"),
                  id_cupom, {},
                  QStringLiteral("Problemas ao setar a situação da NFCe para Em Processamento!\r"));
}

// Only a reference to the client is kept, so the client has to outlive this object.
PontoVendaEdoc::PontoVendaEdoc(ClienteManagerEdoc& cliente) : m_cliente(cliente) {}

// The line joins `m_fita` even when there is no tape, because RegistrarLogNFCe later stores that
// list joined. `sucesso` matters only together with `destaque`: (false, true) still shows in the
// progress colour, (true, true) in the success colour and (true, false) in the failure colour.
void PontoVendaEdoc::linha(IExibirLog* fita, const QString& texto, bool destaque, bool sucesso)
{
    m_fita << texto;
    if (fita)
        fita->exibirLog(texto, !destaque ? edoc::cor::progresso() : sucesso ? edoc::cor::sucesso() : edoc::cor::falha());
}

// Stores first and shows afterwards. With a tape, what is stored is the list gathered so far, so
// the text of this call enters the list only after the write and reaches the column with the next
// one. "Gravar" is a command rather than a text: it stores the list, last line included, and adds
// no line of its own.
void PontoVendaEdoc::RegistrarLogNFCe(const QString& Ocorrencia, IExibirLog* mmFita, double idCupom)
{
    const TOrigemEnvio_Log origem = m_cliente.origemEnvioNota();
    const bool gravar = Ocorrencia == QLatin1String("Gravar");
    // Calls coming from the manager store nothing unless the text is "Gravar"; other origins store
    // on each call. An id of zero or less has no row to write to, so the text then goes to the
    // tape alone.
    if ((origem != TOrigemEnvio_Log::oeGerenciadoreDOC || gravar) && idCupom > 0) {
        try {
            db::Query q(nullptr, aliasConexaoPDV());
            if (mmFita) {
                // "Gravar" from the manager adds its tape to the sale's stored log.
                const bool acrescentar = origem == TOrigemEnvio_Log::oeGerenciadoreDOC && gravar;
                // Outside the manager the column is replaced, since `m_fita` already holds the
                // earlier lines and appending on each call would repeat them. From the manager,
                // what the column holds was written by the sale and has to be kept.
                q.setSqlText(acrescentar ? QStringLiteral("BEGIN UPDATE MERVA_PDV.CUPOM SET LOG_OPERACAO_VENDA = "
                                                          "LOG_OPERACAO_VENDA || :LOG WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;")
                                         : QStringLiteral("BEGIN UPDATE MERVA_PDV.CUPOM SET LOG_OPERACAO_VENDA = :LOG "
                                                          "WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;"));
                // The closing line break keeps a tape appended later from starting on the last
                // line of this one.
                q.paramByName(QStringLiteral("LOG")).setAsString(m_fita.join(QLatin1Char('\n')) + QLatin1Char('\n'));
            } else {
                // Without a tape the text itself is stored, in the other column, replacing what
                // was there; the sale's log is left alone.
                q.setSqlText(QStringLiteral("BEGIN UPDATE MERVA_PDV.CUPOM SET LOG_OPERACAO_ENVIO = :LOG "
                                            "WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;"));
                q.paramByName(QStringLiteral("LOG")).setAsString(Ocorrencia);
            }
            q.paramByName(QStringLiteral("ID_CUPOM")).setAsFloat(idCupom);
            q.execSql();
        } catch (const std::exception& e) {
            throw platform::Error(QStringLiteral("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ") +
                                  platform::messageOf(e));
        }
    }
    if (mmFita && !gravar)
        linha(mmFita, QStringLiteral("   ") + Ocorrencia);
}

// The XML loses its CDATA wrapping before it is stored, while the reply is kept exactly as
// received. The inner prefix is left empty because the catch below adds the one that names this
// operation.
void PontoVendaEdoc::GravarXMLRetornoSefaz(const QString& xml, const QString& retorno, double id_cupom)
{
    try {
        executarCupom(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET XML_SEFAZ = :XML, RETORNO_SEFAZ = :RETORNO "
                                     "WHERE ID_CUPOM = :ID_CUPOM;"),
                      id_cupom,
                      [&](db::Query& q) {
                          q.paramByName(QStringLiteral("XML")).setAsString(limparCDATA(xml));
                          q.paramByName(QStringLiteral("RETORNO")).setAsString(retorno);
                      },
                      QString());
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Ocorreu o seguinte erro ao gravar o XML de retorno: ") +
                              platform::messageOf(e));
    }
}

// Takes the coupon off the offline-contingency queue flag only for the two server messages tested
// here; any other text, an empty one included, changes nothing. The WHERE touches the flag only
// when it is 1, so a NULL or another value stays as it is.
void PontoVendaEdoc::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom)
{
    if (!contemMaiusculo(retorno, "DATA-HORA DE EMISSAO ATRASADA") &&
        !contemMaiusculo(retorno, "EspdManNFCeStandByException"))
        return;
    executarCupom(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET RESOLVER_CONTINGENCIA_OFFLINE = 0 "
                                 "WHERE ID_CUPOM = :ID_CUPOM AND RESOLVER_CONTINGENCIA_OFFLINE = 1;"),
                  idCupom, {}, QString());
}

// A sequence value is not given back when a send fails, so gaps in the batch numbers are normal.
// Kinds other than TeNFCE draw from the NF-e sequence.
double PontoVendaEdoc::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio)
{
    // Each batch a number of its own: both kinds draw the next value of their sequence.
    db::Query q(nullptr, aliasConexaoPDV());
    q.setSqlText(TipoEnvio == TTipoEnvioNFCe::TeNFCE
                     ? QStringLiteral("SELECT MERVA_PDV.SQ_NUMERO_LOTE_NFCE.NEXTVAL FROM DUAL")
                     : QStringLiteral("SELECT MERVA_PDV.SQ_NUMERO_LOTE_NFE.NEXTVAL FROM DUAL"));
    q.open();
    return q.fields(0).asFloat();
}

// Asks the server for one document by key and returns it read, without touching the coupon's row;
// callers pass the result to aplicarSituacaoCupom or decide for themselves. The checks come before
// the reading, so a reply that is refused raises instead of passing for an empty situation, which
// ReenviarNFCe takes as "no such document" and answers by sending again.
TRetornoManager PontoVendaEdoc::consultarDocumentoPDV(const QString& chave, TTipoEnvioNFCe tipo, double id)
{
    const bool nfe = tipo == TTipoEnvioNFCe::TeNFE;
    const QString resposta = m_cliente.get(QStringLiteral("/ManagerAPIWeb/%1/consulta").arg(caminhoPDV(tipo)),
                                           {{QStringLiteral("limite"), QStringLiteral("1")},
                                            {QStringLiteral("Campos"), kCamposPDV},
                                            {QStringLiteral("Visao"), nfe ? QStringLiteral("TspdNFe") : QStringLiteral("TspdNFCe")},
                                            {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave}});
    m_cliente.validaException(resposta);
    exigirRetornoLegivel(resposta, m_cliente.delimitador());
    TRetornoManager r;
    m_cliente.interpretarRetornoPDV(resposta.trimmed(), r, id);
    // The server answers on its machine's clock; the coupon keeps the state's, as the authority's.
    r = noRelogioDoEstado(r, aliasConexaoPDV());
    // The code may arrive in the description field, hence the first test. Code 150 gets the "Fora
    // Do Prazo" wording for an NFC-e only: an NF-e with 150 receives the same text as one with
    // 100.
    if (r.descricaoRetorno == QLatin1String("100") || r.codigoRetorno == QLatin1String("100") ||
        r.codigoRetorno == QLatin1String("150")) {
        r.descricaoRetorno = nfe ? QStringLiteral("Autorizado o uso da NFe")
                             : r.codigoRetorno == QLatin1String("150")
                                 ? QStringLiteral("Autorizado o uso da NFCe, Autorização Fora Do Prazo")
                                 : QStringLiteral("Autorizado o uso da NFCe");
    }
    return r;
}

// Turns the situation read from the server into the coupon's letter, on the row given by
// `r.id_documento`. A situation not listed, such as "C" or "REJEITADA", leaves the row as it is;
// ReenviarNFCe handles "C" itself.
void PontoVendaEdoc::aplicarSituacaoCupom(const TRetornoManager& r, IExibirLog* mmFita, TTipoEnvioNFCe tipo)
{
    const QString& s = r.situacao;
    if (s == QLatin1String("A")) {
        setarSituacaoCupomAutorizado(r);
    } else if (s == QLatin1String("G")) {
        // The authorised write comes first because it is the one that stores protocol, date and
        // key; the second call then replaces only the letter. In the opposite order the coupon
        // would end as 'A'. Each call commits, so for a moment the row does read 'A'.
        setarSituacaoCupomAutorizado(r);
        setarSituacaoCupomDenegado(r.id_documento);
    } else if (s == QLatin1String("P")) {
        setarSituacaoCupomProcessamento(r.id_documento);
    } else if (s == QLatin1String("D")) {
        // The discard at the server goes first: if it raises, the coupon is not released to typing
        // while the server may still hold the document.
        DescartarNFCe(r.id_documento, r.chaveAcesso, mmFita, tipo);
        setarSituacaoCupomDigitacao(r.id_documento);
    } else if (s.isEmpty() || s == QLatin1String("R") || s == QLatin1String("ENVIADA") ||
               s == QLatin1String("RECEBIDA") || s == QLatin1String("REGISTRADA")) {
        // These situations return the coupon to typing, including the "R" that
        // interpretarRetornoEnvioPDV sets for a confirmed "OFFLINE" send. A contingency coupon can
        // therefore read 'D' after a good send, which is why EnviarNFCe does not judge contingency
        // by the letter.
        setarSituacaoCupomDigitacao(r.id_documento);
    }
}

// Reads the consult reply made after a send and, when the contingency mode in `modo` is confirmed,
// overwrites parts of the result. With "DPEC", a reply containing "DPEC", "124" and "recebido"
// gets code 124 and the description "NFCe emitida em Contingência DPEC". A mode not listed, or one
// not confirmed, returns the reply as it was read. The modes are compared exactly, so
// `forma.descricao` must match these spellings.
TRetornoManager PontoVendaEdoc::interpretarRetornoEnvioPDV(const QString& chave, const QString& retorno,
                                                           const QString& modo, TTipoEnvioNFCe tipo, double idCupom)
{
    Q_UNUSED(chave);
    try {
        const QString m = retorno.toUpper();
        bool confirmado = false;
        if (modo == QLatin1String("FS-DA"))
            confirmado = m.contains(QLatin1String("REGISTRADA")) && m.contains(QLatin1String("999"));
        else if (modo == QLatin1String("DPEC"))
            confirmado = m.contains(QLatin1String("DPEC")) && m.contains(QLatin1String("124")) &&
                         m.contains(QLatin1String("RECEBIDO"));
        else if (modo == QLatin1String("OFFLINE"))
            confirmado = m.contains(QLatin1String("REGISTRADA"));
        else if (modo == QLatin1String("FSDA") || modo == QLatin1String("Contingencia Offline"))
            confirmado = true;
        // The reply is read before the overrides below, since reading it afterwards would fill the
        // same result again.
        TRetornoManager r;
        m_cliente.interpretarRetornoPDV(retorno.trimmed(), r, idCupom);
        r = noRelogioDoEstado(r, aliasConexaoPDV());
        if (confirmado) {
            if (modo == QLatin1String("FS-DA"))
                r.codigoRetorno = QStringLiteral("999");
            else if (modo == QLatin1String("DPEC"))
                r.codigoRetorno = QStringLiteral("124");
            else if (modo == QLatin1String("OFFLINE")) {
                r.situacao = QStringLiteral("R");
                r.descricaoSituacao = QStringLiteral("Em Digitação");
            } else if (r.situacao != QLatin1String("REGISTRADA")) {
                r.situacao = QStringLiteral("P");
                r.descricaoSituacao = QStringLiteral("Processamento");
            }
            r.descricaoRetorno = (tipo == TTipoEnvioNFCe::TeNFE ? QStringLiteral("NFe emitida em Contingência ")
                                                                : QStringLiteral("NFCe emitida em Contingência ")) +
                                 modo;
            r.descricaoFormaEmissao = modo;
        }
        return r;
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com esta NFCe! Verifique! \r") +
                              platform::messageOf(e));
    }
}

// Runs one send from the batch number to the printing. Apart from Abort, a failure is not raised:
// it goes to the tape and comes back in `descricaoRetorno`, so the caller has to inspect that
// text. The coupon must already be reserved by EnviarNFCe, because nothing here checks that it was
// still in typing.
TRetornoManager PontoVendaEdoc::enviarLote(double idCupom, IExibirLog* fita, const TFormaEmissaoPDV& forma,
                                           TTipoEnvioNFCe tipo)
{
    const bool nfe = tipo == TTipoEnvioNFCe::TeNFE;
    const QString nome = nomePDV(tipo);
    TRetornoManager r;
    r.id_documento = idCupom;
    // A point-of-sale NF-e starts on an empty manager's log, as the manager's own NF-e sends do.
    if (nfe && m_logGerenciador)
        m_logGerenciador->limparLog();
    linha(fita, QString());
    linha(fita, kTraco);
    linha(fita, QStringLiteral("Início do Envio da %1 a SEFAZ").arg(nome));
    linha(fita, QStringLiteral(" "));
    try {
        // Refused before a batch number is drawn and before anything is sent.
        if (buscarNumeracaoAutomatica(m_cliente, nfe ? QStringLiteral("NFE") : QStringLiteral("NFCE")) ==
            QLatin1String("1"))
            throw platform::Error(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento %1 está com "
                                                 "numeração\r      automática ativa no ManagerEdoc.")
                                      .arg(nfe ? QStringLiteral("NF-e") : QStringLiteral("NFC-e")));
        // The number goes through qint64 because QString::number on a double keeps six significant
        // digits: 1234567 would be written as "1.23457e+06".
        QStringList lote{QStringLiteral("Formato=tx2"),
                         QStringLiteral("NumLote=") + QString::number(qint64(GerarNFCeNumeroLote(tipo)))};
        // The coupon is marked before the document is built and sent, and the catch below does not
        // put the letter back. A failure before aplicarSituacaoCupom thus leaves it in process, to
        // be resolved, rather than free to be sent twice.
        setarSituacaoCupomProcessamento(idCupom);

        db::Query p(nullptr, aliasConexaoPDV());
        // The XML versions come from the company's parameters, while the print form and printer
        // come from the till that made the coupon.
        p.setSqlText(QStringLiteral("SELECT /*PRG#5162*/ P.VERSAO_XML_NFCE, P.VERSAO_XML, PDV.FORMA_IMPRESSAO, "
                                    "PDV.NFCE_IMPRESSORA FROM MERVA_PDV.CUPOM C "
                                    "JOIN MERVA_PDV.PDV PDV ON PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV "
                                    "JOIN MERVA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                                    "WHERE C.ID_CUPOM = :ID_CUPOM"));
        p.paramByName(QStringLiteral("ID_CUPOM")).setAsFloat(idCupom);
        p.open();
        OpcoesTx2PDV opcoes;
        opcoes.tipoEnvio = tipo;
        opcoes.versaoNFCe = p.fieldByName(QStringLiteral("VERSAO_XML_NFCE")).asString();
        opcoes.versaoNFe = p.fieldByName(QStringLiteral("VERSAO_XML")).asString();
        opcoes.formaImpressao = p.fieldByName(QStringLiteral("FORMA_IMPRESSAO")).asString();
        opcoes.impressora = p.fieldByName(QStringLiteral("NFCE_IMPRESSORA")).asString();
        // The environment is the first character of the one reported by the server's status, asked
        // on the "nfce" path for both kinds.
        opcoes.ambiente = ValidarStatusNFCe(m_cliente.get(QStringLiteral("/ManagerAPIWeb/nfce/status"))).Ambiente.left(1);
        TNFCe nfce;
        nfce.id_NFCe = idCupom;
        nfce.TipoEnvio = tipo;
        gerarNFCe(nfce, opcoes, fita);
        lote << nfce.NFCe;
        // Read after gerarNFCe, so the key tested here and used in the consult below is the one on
        // the row at that point.
        const Cupom cupom = lerCupom(idCupom);
        // Index 34 is the 35th digit of the 44-digit access key, where the layout keeps the
        // emission type; 9 is the NFC-e's offline contingency. The line is added when the key was
        // made offline but the coupon is now sent in another form. A key that is too short gives
        // an empty text and adds nothing.
        if (!nfe && cupom.chave.mid(34, 1) == QLatin1String("9") && forma.codigo != 9)
            lote << QStringLiteral("ignorarmodo=true");
        try {
            executarCupom(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET TXT2 = :TXT2 WHERE ID_CUPOM = :ID_CUPOM;"), idCupom,
                          [&](db::Query& q) { q.paramByName(QStringLiteral("TXT2")).setAsString(lote.join(QStringLiteral("\r\n"))); },
                          QString());
        } catch (const std::exception&) {
            // The stored copy is for reference only: the send goes on.
        }
        linha(fita, QStringLiteral("   Enviando arquivo..."));
        linha(fita, QStringLiteral("   Aguardando retorno da SEFAZ..."));
        // The answer to the send is kept only for the error check further down. The outcome is
        // taken from the consult that follows, sorted by descending handle so that the newest
        // record of the key comes first.
        const QString envio = m_cliente.postDocumento(QStringLiteral("/ManagerAPIWeb/%1/envia").arg(caminhoPDV(tipo)), lote);
        const QString consulta =
            m_cliente.get(QStringLiteral("/ManagerAPIWeb/%1/consulta").arg(caminhoPDV(tipo)),
                          {{QStringLiteral("Campos"), kCamposPDV},
                           {QStringLiteral("Visao"), nfe ? QStringLiteral("TspdNFe") : QStringLiteral("TspdNFCe")},
                           {QStringLiteral("Filtro"), QStringLiteral("chave=") + cupom.chave},
                           {QStringLiteral("Ordem"), QStringLiteral("handle desc")}});
        // The send went out: a consult that cannot be read leaves the coupon in process, to be resolved.
        m_cliente.validaException(consulta);
        exigirRetornoLegivel(consulta, m_cliente.delimitador());
        const QString chave = separarCampos(consulta, m_cliente.delimitador()).value(1);
        linha(fita, QStringLiteral("   Processando retorno da SEFAZ..."));
        r = interpretarRetornoEnvioPDV(chave, consulta, forma.descricao, tipo, idCupom);
        // Stored before the letter is applied: if this write fails, the coupon stays in process
        // and can still be resolved.
        GravarXMLRetornoSefaz(r.xmlDestinatario, consulta, idCupom);
        aplicarSituacaoCupom(r, fita, tipo);
        // Checked only after the letter has been written, so a refusal reported by the server
        // reaches the tape through the catch without holding back the row. For an NF-e the text
        // from the consult is checked together with the answer to the send.
        if (r.situacao != QLatin1String("A"))
            m_cliente.validaException(nfe ? r.descricaoRetorno + envio : envio);
        // Form 1 is the normal emission and never counts as contingency. With another form, a
        // document registered or sent but not yet authorised is shown as a success and printed.
        const bool contingencia = forma.codigo != 1 && (r.situacao == QLatin1String("R") ||
                                                       r.situacao == QLatin1String("ENVIADA") ||
                                                       r.situacao == QLatin1String("REGISTRADA"));
        if (r.situacao == QLatin1String("A")) {
            linha(fita, QStringLiteral("   Autorizado o uso da %1").arg(nome), true, true);
            // By now the letter is committed. If the printing raises, the catch replaces
            // `descricaoRetorno` with its message, but the coupon remains authorised.
            ImprimirNFe_NFCeManagerEdoc(QString::number(qint64(idCupom)), r.chaveAcesso, tipo, QStringLiteral("I"));
        } else if (contingencia) {
            linha(fita, QStringLiteral("   ") + r.descricaoRetorno, true, true);
            ImprimirNFe_NFCeManagerEdoc(QString::number(qint64(idCupom)), chave, tipo, QStringLiteral("I"));
        } else {
            linha(fita, QStringLiteral("   ") + r.descricaoRetorno, true, false);
        }
    } catch (const platform::Abort&) {
        // Caught ahead of the general handler so that a silent abort is neither written on the
        // tape nor turned into a returned message; the closing lines are skipped as well.
        throw;
    } catch (const std::exception& e) {
        const QString mensagem = platform::messageOf(e);
        linha(fita, QStringLiteral("   ") + mensagem, true, false);
        r.descricaoRetorno = mensagem;
        if (!nfe)
            exceptionStandBy = contemMaiusculo(mensagem, "EspdManNFCeStandByException");
    }
    linha(fita, QStringLiteral(" "));
    linha(fita, QStringLiteral("Término do Envio da %1 a SEFAZ").arg(nome));
    linha(fita, kTraco);
    return r;
}

// Prepares, checks and reserves the coupon, then hands it to enviarLote. The checks that can
// refuse it come before the reservation, so a refused coupon is not left claimed. True means
// authorised, denied or sent in contingency; denied counts because the authority has settled the
// document.
bool PontoVendaEdoc::EnviarNFCe(double idCupom, IExibirLog* mmFita, const TFormaEmissaoPDV& forma, TTipoEnvioNFCe TipoEnvio)
{
    Cupom cupom = lerCupom(idCupom);
    // The emission type follows the chosen form only while the coupon has no transmission id; NVL
    // makes a NULL id count as none.
    if (cupom.tipoEmissao != forma.codigo)
        executarCupom(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET TIPO_EMISSAO_NFCE = :TIPO WHERE ID_CUPOM = :ID_CUPOM "
                                     "AND NVL(ID_TRANSMITIDO, 0) = 0;"),
                      idCupom, [&](db::Query& q) { q.paramByName(QStringLiteral("TIPO")).setAsInteger(forma.codigo); },
                      QString());
    // The emission date moves to now only within the same month and before authorisation: issued
    // on the 3rd and sent on the 20th, it becomes the 20th, while one from last month keeps its
    // date.
    executarCupom(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET DATA_EMISSAO = SYSDATE WHERE ID_CUPOM = :ID_CUPOM "
                                 "AND TO_CHAR(DATA_EMISSAO, 'MM/YYYY') = TO_CHAR(SYSDATE, 'MM/YYYY') "
                                 "AND DATA_AUTORIZACAO IS NULL;"),
                  idCupom, {}, QString());
    // A coupon that does not exist has an empty letter and is refused here too.
    if (cupom.situacao != QLatin1String("D")) {
        avisosUsuario().aviso(QStringLiteral("Atenção! Somente é permitido enviar NFCe em Digitação!\rUtilize o botão "
                                             "resolver caso tenha NFCe em Processamento."));
        return false;
    }
    if (forma.codigo != 1 && forma.MotivoContingencia.trimmed().isEmpty()) {
        avisosUsuario().aviso(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
        return false;
    }
    // Leaves without a warning, and before the reservation, which would otherwise claim a coupon
    // that nothing here goes on to send.
    if (TipoEnvio == TTipoEnvioNFCe::TeCFE)
        return false;
    // The coupon is this send's only if it is still in typing now: another desktop may have claimed
    // it since it was read. The loser sends nothing.
    if (!reservarParaEnvio(documento::nfce(), idCupom, aliasConexaoPDV())) {
        avisosUsuario().aviso(QStringLiteral("Atenção! A NFCe não está mais em Digitação (outro usuário pode estar "
                                             "transmitindo-a): ela não foi enviada."));
        return false;
    }
    const TRetornoManager r = enviarLote(idCupom, mmFita, forma, TipoEnvio);
    // enviarLote returns its failures as text, so they are recognised by this word, with exact
    // case. A failure without it is judged by the letter read below.
    if (r.descricaoRetorno.contains(QLatin1String("Exception")))
        return false;
    const QString situacao = lerCupom(idCupom).situacao;
    // The letter is read again because the send may have changed it. Contingency is accepted
    // whatever the letter, since its coupon may be back in typing.
    return situacao == QLatin1String("A") || situacao == QLatin1String("G") || forma.codigo != 1;
}

// Consults, asks the server to resolve, and consults again: the second consult, not the answer to
// the resolve, decides the letter. Failures go to the tape instead of being raised. The text
// returned is the server's answer, empty when the document could not be resolved or no answer
// came.
QString PontoVendaEdoc::ResolverNFCe(double id_cupom, const QString& chave_Acesso, IExibirLog* mmFita,
                                     TTipoEnvioNFCe TipoEnvio)
{
    QString resultado;
    linha(mmFita, kTraco);
    linha(mmFita, QStringLiteral("Consultando a %1...").arg(nomePDV(TipoEnvio)));
    try {
        TRetornoManager r = consultarDocumentoPDV(chave_Acesso, TipoEnvio, id_cupom);
        static const QStringList resolviveis{QStringLiteral("P"), QStringLiteral("REGISTRADA"), QStringLiteral("ENVIADA"),
                                             QStringLiteral("RECEBIDA"), QStringLiteral("REJEITADA")};
        if (!resolviveis.contains(r.situacao)) {
            linha(mmFita, QStringLiteral("Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou "
                                         "Recebido podem ser resolvidos!"));
            linha(mmFita, kTraco);
            return resultado;
        }
        linha(mmFita, QStringLiteral("Resolvendo..."));
        // Lets pending interface events run before the blocking request, so the tape can repaint.
        // Handlers of other events may run here too, so no state should be left half-changed
        // across this call.
        QCoreApplication::processEvents();
        const QString resposta = m_cliente.postCampos(QStringLiteral("/ManagerAPIWeb/%1/resolve").arg(caminhoPDV(TipoEnvio)),
                                                      {{QStringLiteral("chaveNota"), chave_Acesso}});
        QCoreApplication::processEvents();
        // Assigned before the check that may raise, so that ReenviarNFCe still receives the error
        // text and can pass it to TratarRejeicaoManagerNFCe.
        resultado = TF_SAT::ReplaceCaracteres(resposta);
        m_cliente.validaException(resposta);
        r = consultarDocumentoPDV(chave_Acesso, TipoEnvio, id_cupom);
        aplicarSituacaoCupom(r, mmFita, TipoEnvio);
        linha(mmFita, r.descricaoRetorno);
    } catch (const std::exception& e) {
        // A resolve that did not get through says nothing of the document: the coupon stays as it
        // was, and nothing is discarded at the server.
        const QString mensagem = platform::messageOf(e);
        linha(mmFita, QStringLiteral("   ") + mensagem);
        // Set here for both kinds, whereas enviarLote sets it only for an NFC-e.
        exceptionStandBy = contemMaiusculo(mensagem, "EspdManNFCeStandByException");
    }
    linha(mmFita, kTraco);
    return resultado;
}

// Lets the server's situation decide what is done: authorised or cancelled is copied to the row,
// pending is resolved, anything else known is only reported, and a document the server does not
// have is sent again. An error in a consult made here is raised to the caller, so an unreachable
// server never leads to a second send.
bool PontoVendaEdoc::ReenviarNFCe(double idCupom, IExibirLog* mmFita, const TFormaEmissaoPDV& forma,
                                  const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente)
{
    const Cupom cupom = lerCupom(idCupom);
    // Without a key there is nothing to ask the server about, and the coupon is not sent either.
    if (cupom.chave.trimmed().isEmpty())
        return false;
    const TRetornoManager r = consultarDocumentoPDV(cupom.chave, TipoEnvio, idCupom);
    const QString& s = r.situacao;
    if (s == QLatin1String("A")) {
        if (cupom.situacao != QLatin1String("A")) {
            RegistrarLogNFCe(QStringLiteral("O Cupom está AUTORIZADO na SEFAZ e no sistema não. Será feita a "
                                            "atualização da situação no sistema."),
                             mmFita, idCupom);
            setarSituacaoCupomAutorizado(r);
            RegistrarLogNFCe(QStringLiteral("Atualização realizada!"), mmFita, idCupom);
            RegistrarLogNFCe(r.descricaoRetorno, mmFita, idCupom);
        }
        return true;
    }
    if (s == QLatin1String("C")) {
        RegistrarLogNFCe(QStringLiteral("O Cupom está CANCELADO na SEFAZ e no sistema não. Será feita a atualização "
                                        "da situação no sistema."),
                         mmFita, idCupom);
        if (cupom.situacao != QLatin1String("C")) {
            db::Query q(nullptr, aliasConexaoPDV());
            // When the server gives no cancellation date, the empty text is NULL to Oracle and the
            // database's current time is used.
            q.setSqlText(QStringLiteral("BEGIN UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'C', "
                                        "CANCELAMENTO_DATA = NVL(TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), SYSDATE), "
                                        "CANCELAMENTO_MOTIVO = 'Cancelamento da NFCe', CANCELAMENTO_USER = :USUARIO, "
                                        "SITUACAO_WS_OFFLINE = 'P' WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;"));
            q.paramByName(QStringLiteral("DATA")).setAsString(r.dataCancelamento.trimmed());
            q.paramByName(QStringLiteral("USUARIO")).setAsString(UserName);
            q.paramByName(QStringLiteral("ID_CUPOM")).setAsFloat(idCupom);
            q.execSql();
            RegistrarLogNFCe(QStringLiteral("Atualização realizada!"), mmFita, idCupom);
            RegistrarLogNFCe(r.descricaoRetorno, mmFita, idCupom);
        }
        return false;
    }
    if (s == QLatin1String("RECEBIDA") || s == QLatin1String("ENVIADA") || s == QLatin1String("REGISTRADA") ||
        s == QLatin1String("P")) {
        const QString resolucao = ResolverNFCe(idCupom, cupom.chave, mmFita, TipoEnvio);
        // The text is examined only for a pending document; it may be empty, which matches neither
        // message.
        if (docPendente == 1)
            TratarRejeicaoManagerNFCe(resolucao, idCupom);
        // ResolverNFCe returns only text and hides its failures, so the situation has to be asked
        // for again before answering.
        const TRetornoManager depois = consultarDocumentoPDV(cupom.chave, TipoEnvio, idCupom);
        aplicarSituacaoCupom(depois, mmFita, TipoEnvio);
        return depois.situacao == QLatin1String("A");
    }
    // Situations not handled above are written to the tape but not to the row. True here means
    // only that the text names no exception, not that the coupon is authorised.
    if (!s.isEmpty()) {
        const TRetornoManager depois = consultarDocumentoPDV(cupom.chave, TipoEnvio, idCupom);
        RegistrarLogNFCe(depois.descricaoRetorno, mmFita, idCupom);
        return !contemMaiusculo(depois.descricaoRetorno, "EXCEPTION");
    }
    // The server has no such document.
    if (cupom.situacao == QLatin1String("P"))
        setarSituacaoCupomDigitacao(idCupom);
    // Such a coupon is closed as not transmitted instead of being sent. `cupom` is still the copy
    // read at the start, so the change to typing just above does not affect this test.
    if (cupom.ignorado == QLatin1String("N") && cupom.situacao == QLatin1String("I")) {
        setarCupomNaoTransmitido(idCupom);
        RegistrarLogNFCe(QStringLiteral("Documento Não encontrado. Cupom foi ANULADA"), mmFita, idCupom);
        return false;
    }
    return EnviarNFCe(idCupom, mmFita, forma, TipoEnvio);
}
