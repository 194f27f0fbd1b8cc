/*
 * Disables a range of fiscal document numbers for a company and records the accepted range. The
 * caller runs verificarFaixaInutilizacao first, because inutilizarFaixa does not repeat its
 * checks; inutilizarFaixa then reads the company's settings and picks a route. The server route
 * posts the range, tests the text reply, parses it and inserts the row. The kit route calls the
 * object held in g_kit, inserts the row on code 102 and then adds the XML to it. Protocol and
 * message stay in the InutilizacaoEdoc object for reading after the call.
 */
#include "edoc_core/inutilizacao_edoc.h"

#include "edoc_core/horario_mdfe.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/kit/mensagens_sefaz.h"
#include "platform/kit/validacao_esquema.h"

#include <QDateTime>

namespace {

// Borrowed pointer, not deleted here: whoever registers a kit must register nullptr before
// destroying it, or inutilizarKit would call a dead object.
IInutilizacaoKitNFe* g_kit = nullptr;

// Drops everything up to and including the first comma; a text without a comma comes back whole.
// Applied twice, "a,b,c,d" becomes "c,d", so commas inside the message itself survive.
QString textoAposVirgula(QString texto)
{
    const qsizetype virgula = texto.indexOf(QLatin1Char(','));
    if (virgula >= 0)
        texto.remove(0, virgula + 1);
    return texto;
}

} // namespace

void registrarInutilizacaoKitNFe(IInutilizacaoKitNFe* kit)
{
    // There is one slot, so a new registration replaces the previous one and nullptr empties it.
    g_kit = kit;
}

IInutilizacaoKitNFe* inutilizacaoKitNFe()
{
    return g_kit;
}

// Stops at the first failed check, so the user sees one message at a time. The empty-field checks
// come before the conversion so that a blank number gets its own message instead of the one about
// integers.
std::optional<RecusaInutilizacao> verificarFaixaInutilizacao(const FaixaInutilizacao& faixa)
{
    if (faixa.numeroInicial.trimmed().isEmpty())
        return RecusaInutilizacao{QStringLiteral("O Campo faixa inicial deve ser preenchido!")};
    if (faixa.numeroFinal.trimmed().isEmpty())
        return RecusaInutilizacao{QStringLiteral("O Campo faixa final deve ser preenchido!")};
    if (faixa.serie.trimmed().isEmpty())
        return RecusaInutilizacao{QStringLiteral("O Campo Série deve ser preenchido!")};
    bool inicialOk = false;
    bool finalOk = false;
    // toLongLong clears the flag for letters, decimals and values beyond 64 bits, so "12a" or
    // "1.5" is refused below. The upper number needs no test of its own against zero, since it may
    // not be below a lower number that is already at least 1.
    const qint64 inicial = faixa.numeroInicial.trimmed().toLongLong(&inicialOk);
    const qint64 final_ = faixa.numeroFinal.trimmed().toLongLong(&finalOk);
    if (!inicialOk || !finalOk || inicial <= 0)
        return RecusaInutilizacao{QStringLiteral("As faixas devem ser números inteiros maiores que zero!")};
    // Equal ends pass: 10 to 10 disables a single number.
    if (final_ < inicial)
        return RecusaInutilizacao{QStringLiteral("O campo faixa inicial não pode ser maior que o campo faixa final!"),
                                  true};
    if (faixa.motivo.size() < 15)
        return RecusaInutilizacao{QStringLiteral("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!")};
    // The schema check comes last because it builds a whole request out of values that must
    // already be filled in and numeric.
    const QString esquema =
        recusaDoEsquemaInutilizacao(faixa.serie, faixa.numeroInicial, faixa.numeroFinal, faixa.motivo);
    if (!esquema.isEmpty())
        return RecusaInutilizacao{esquema, true};
    return std::nullopt;
}

QString recusaDoEsquemaInutilizacao(const QString& serie, const QString& numeroInicial, const QString& numeroFinal,
                                    const QString& motivo)
{
    // The emitter's part of the request is the company's own: a valid stand-in keeps the check on
    // what was typed.
    const QString pedido = kit::mensagemInutilizacaoNFe(2, 41, QStringLiteral("24"), QStringLiteral("00000000000191"),
                                                        QStringLiteral("55"), serie, numeroInicial, numeroFinal, motivo);
    // Returns at the first failure that concerns the typed data, so later failures show up only
    // after that one is corrected.
    for (const kit::FalhaEsquema& falha : kit::validarEsquema(pedido, kit::esquema::kInutNFe)) {
        // Failures about the signature say nothing about what the user typed, so they must not
        // block the range.
        if (falha.motivo.contains(QLatin1String("Signature")))
            continue;
        // The last step of the element's path is the field's tag: "a/b/xJust" gives "xJust", which
        // nomeDoCampo turns into a readable name. When it knows none, the message shows the full
        // path.
        const QString nome = kit::nomeDoCampo(falha.elemento.section(QLatin1Char('/'), -1));
        return QStringLiteral("O Campo %1 não é aceito pela SEFAZ: %2").arg(nome.isEmpty() ? falha.elemento : nome,
                                                                           falha.motivo);
    }
    return {};
}

// Returns quietly on acceptance and raises otherwise, so it has to run before
// lerRetornoInutilizacaoServidor, which does not look at the status code.
void validaExceptionInutilizacao(const QString& retorno)
{
    // The upper-cased copy serves the "REJEICAO" test alone; "EXCEPTION" and "|102|" are searched
    // in the reply as received. All three conditions must hold, so a reply with "|102|" that also
    // mentions a rejection still raises.
    const QString maiusculas = maiusculasAscii(retorno);
    if (!retorno.contains(QLatin1String("EXCEPTION")) && !maiusculas.contains(QLatin1String("REJEICAO")) &&
        retorno.contains(QLatin1String("|102|")))
        return;
    // "EXCEPTION,7,Serie invalida" raises "Serie invalida". With fewer than two commas the text
    // after the last one is kept, and an empty reply raises an empty message.
    throw platform::Error(textoAposVirgula(textoAposVirgula(retorno)).trimmed());
}

// Splits by position: "123|102|ok, Faixa inutilizada" gives the protocol "123" and the message
// "Faixa inutilizada".
RetornoInutilizacao lerRetornoInutilizacaoServidor(const QString& retorno)
{
    QString texto = retorno.trimmed();
    // Both separators become blanks so that one search for a blank finds the end of the first
    // field, whichever separator the reply uses.
    texto.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    const qsizetype branco = texto.indexOf(QLatin1Char(' '));
    RetornoInutilizacao r;
    r.protocolo = branco < 0 ? texto : texto.left(branco);
    // The reply's first field must hold the protocol: a range stored without one could never be
    // shown to the authority.
    if (r.protocolo.isEmpty() || retorno.trimmed().startsWith(QLatin1Char('|')))
        throw platform::Error(QStringLiteral("O Manager e-Doc não devolveu o protocolo da inutilização: ") +
                              retorno.trimmed());
    // Without a comma in the rest of the reply the message is that whole rest; a reply of a single
    // field leaves it empty.
    r.mensagem = branco < 0 ? QString() : textoAposVirgula(texto.mid(branco + 1)).trimmed();
    return r;
}

// The caller must bind CODIGO_EMPRESA. The LEFT JOIN keeps the rows of a company that has no
// parameters record, with a null MENSAGEIRO.
QString sqlHistoricoInutilizacoes(TipoInutilizacao tipo)
{
    if (tipo == TipoInutilizacao::NFe)
        return QStringLiteral(
            "SELECT /*PRG#5190*/ I.*, SUBSTR(I.MOTIVO, 1, 250) MOTIVO_FORMATADO, P.MENSAGEIRO, ") +
            colunasDoEstadoDaEmpresa(QStringLiteral("I.CODIGO_EMPRESA")) +
            QStringLiteral(" FROM MERVA_MAT.INUTILIZACAO_NFE I "
            "LEFT JOIN MERVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = I.CODIGO_EMPRESA "
            "WHERE I.CODIGO_EMPRESA = :CODIGO_EMPRESA AND I.NUMERO_PROTOCOLO IS NOT NULL "
            "ORDER BY I.DATA_CRIACAO DESC, I.ID_INUTILIZACAO_NFE DESC");
    // MENSAGEIRO is the constant 'M' because inutilizarFaixa sends NFS-e through the server
    // whatever the company's setting. The inner join on SERIE_NFSE keeps just the rows of that
    // series, so a company without the setting gets an empty history.
    return QStringLiteral(
        "SELECT /*PRG#5190*/ I.*, SUBSTR(I.MOTIVO, 1, 250) MOTIVO_FORMATADO, 'M' MENSAGEIRO, ") +
        colunasDoEstadoDaEmpresa(QStringLiteral("I.CODIGO_EMPRESA")) +
        QStringLiteral(" FROM MERVA_MAT.INUTILIZACAO_NFE I "
        "JOIN MERVA_VEN.PARAMETROS V ON V.CODIGO_EMPRESA = I.CODIGO_EMPRESA AND V.SERIE_NFSE = I.SERIE "
        "WHERE I.CODIGO_EMPRESA = :CODIGO_EMPRESA AND I.NUMERO_PROTOCOLO IS NOT NULL "
        "ORDER BY I.DATA_CRIACAO DESC, I.ID_INUTILIZACAO_NFE DESC");
}

qint64 gravarInutilizacao(const FaixaInutilizacao& faixa, double codigoEmpresa, const QString& protocolo)
{
    // The id is drawn before the INSERT so that it can be returned and used by
    // gravarXmlInutilizacao to find the row.
    const qint64 id = GeraSequencial(QStringLiteral("MERVA_MAT.SQ_INUTILIZACAO_NFE"));
    db::Query q;
    q.setSqlText(QStringLiteral(
        "INSERT /*PRG#5190*/ INTO MERVA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, "
        "NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, INDICADOR_OPERACAO) "
        "VALUES (:ID, :SERIE, :INICIAL, :FINAL, SYSDATE, USER, :MOTIVO, :EMPRESA, :PROTOCOLO, :OPERACAO)"));
    q.paramByName(QStringLiteral("ID")).setAsFloat(double(id));
    q.paramByName(QStringLiteral("SERIE")).setAsString(faixa.serie.trimmed());
    q.paramByName(QStringLiteral("INICIAL")).setAsFloat(faixa.numeroInicial.trimmed().toDouble());
    q.paramByName(QStringLiteral("FINAL")).setAsFloat(faixa.numeroFinal.trimmed().toDouble());
    q.paramByName(QStringLiteral("MOTIVO")).setAsString(faixa.motivo);
    q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(codigoEmpresa);
    q.paramByName(QStringLiteral("PROTOCOLO")).setAsString(protocolo);
    q.paramByName(QStringLiteral("OPERACAO")).setAsInteger(faixa.indicadorOperacao);
    q.execSql();
    return id;
}

// Needs the row from gravarInutilizacao to exist, as it updates by id; an unknown id changes no
// row and raises nothing.
void gravarXmlInutilizacao(qint64 id_inutilizacao_nfe, const QString& xml)
{
    try {
        db::Query q;
        q.setSqlText(QStringLiteral("UPDATE MERVA_MAT.INUTILIZACAO_NFE SET XML = :XML "
                                    "WHERE ID_INUTILIZACAO_NFE = :ID"));
        q.paramByName(QStringLiteral("XML")).setAsString(xml);
        q.paramByName(QStringLiteral("ID")).setAsFloat(double(id_inutilizacao_nfe));
        q.execSql();
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Problemas ao setar o XML da inutilizacao!\r") + platform::messageOf(e));
    }
}

InutilizacaoEdoc::InutilizacaoEdoc(TipoInutilizacao tipo) : m_tipo(tipo) {}

QString InutilizacaoEdoc::inutilizarFaixa(const FaixaInutilizacao& faixa, double codigoEmpresa)
{
    db::Query p;
    p.setSqlText(QStringLiteral(
        "SELECT /*PRG#5190*/ P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, P.MENSAGEIRO, "
        "MERVA.SO_NUMERO(E.CGC) CNPJ FROM MERVA_FIS.EMPRESA E "
        "LEFT JOIN MERVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = E.CODIGO_EMPRESA "
        "WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    p.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    p.open();
    // The query starts from EMPRESA with a LEFT JOIN, so no row means the company itself is
    // unknown; missing parameters still give a row with null columns.
    if (p.isEmpty())
        throw platform::Error(QStringLiteral("Empresa %1 não encontrada.").arg(qint64(codigoEmpresa)));
    // The year goes out as its last two digits: 2025 % 100 gives "25".
    const QString ano = QString::number(BuscaDataHoraServidor().date().year() % 100);
    const QString cnpj = p.fieldByName(QStringLiteral("CNPJ")).asString();
    // An NF-e company without a parameters row has an empty messenger and therefore takes the kit
    // route.
    const QString mensageiro = m_tipo == TipoInutilizacao::NFSe
                                   ? QStringLiteral("M")
                                   : p.fieldByName(QStringLiteral("MENSAGEIRO")).asString().trimmed();
    if (mensageiro != QLatin1String("M"))
        return inutilizarKit(faixa, codigoEmpresa, ano, cnpj);

    ParametrosManagerEdoc parametros;
    parametros.host = p.fieldByName(QStringLiteral("EDOC_HOST")).asString().trimmed();
    parametros.porta = p.fieldByName(QStringLiteral("EDOC_PORTA")).asString().trimmed();
    parametros.grupo = p.fieldByName(QStringLiteral("EDOC_GRUPO")).asString();
    parametros.usuario = p.fieldByName(QStringLiteral("EDOC_USUARIO")).asString();
    parametros.senha = p.fieldByName(QStringLiteral("EDOC_SENHA")).asString();
    parametros.delimitador = QStringLiteral("|");
    parametros.cnpj = cnpj;
    // Checked after the route is chosen, since the kit route needs neither host nor port.
    if (parametros.host.isEmpty())
        throw platform::Error(QStringLiteral("Atenção! Host não configurado!"));
    if (parametros.porta.isEmpty())
        throw platform::Error(QStringLiteral("Atenção! Porta não configurada!"));
    ClienteManagerEdoc cliente;
    cliente.aplicarParametros(parametros);
    return inutilizarServidor(faixa, codigoEmpresa, cliente, ano, cnpj, parametros.grupo);
}

QString InutilizacaoEdoc::inutilizarServidor(const FaixaInutilizacao& faixa, double codigoEmpresa,
                                             ClienteManagerEdoc& cliente, const QString& ano, const QString& cnpj,
                                             const QString& grupo)
{
    const QString caminho = m_tipo == TipoInutilizacao::NFSe ? QStringLiteral("/ManagerAPIWeb/nfse/inutiliza")
                                                             : QStringLiteral("/ManagerAPIWeb/nfe/inutiliza");
    const QString resposta = cliente.postCampos(caminho, {{QStringLiteral("Grupo"), grupo},
                                                          {QStringLiteral("CNPJ"), cnpj},
                                                          {QStringLiteral("Ano"), ano},
                                                          {QStringLiteral("Serie"), faixa.serie.trimmed()},
                                                          {QStringLiteral("NFIni"), faixa.numeroInicial.trimmed()},
                                                          {QStringLiteral("NFFin"), faixa.numeroFinal.trimmed()},
                                                          {QStringLiteral("Justificativa"), faixa.motivo}});
    // The order matters: the parser takes the first word of any text as the protocol, so an
    // untested error reply could be stored as an accepted range.
    validaExceptionInutilizacao(resposta);
    const RetornoInutilizacao r = lerRetornoInutilizacaoServidor(resposta);
    // Set before the INSERT, so if storing raises, protocolo() and retorno() still give what the
    // server granted.
    m_protocolo = r.protocolo;
    m_retorno = r.mensagem;
    gravarInutilizacao(faixa, codigoEmpresa, r.protocolo);
    return r.mensagem;
}

QString InutilizacaoEdoc::inutilizarKit(const FaixaInutilizacao& faixa, double codigoEmpresa, const QString& ano,
                                        const QString& cnpj)
{
    // Checked before anything is sent, so a missing kit leaves no request and no row behind.
    IInutilizacaoKitNFe* kit = inutilizacaoKitNFe();
    if (!kit)
        throw platform::Error(QStringLiteral("O Gerenciador e-Doc (kit) não está aberto: a faixa não pode ser "
                                             "inutilizada por ele."));
    const TRetornoManager r = kit->InutilizarNFe(ano, cnpj, QStringLiteral("55"), faixa.serie.trimmed(),
                                                 faixa.numeroInicial.trimmed(), faixa.numeroFinal.trimmed(),
                                                 faixa.motivo);
    const QString mensagem = r.codigoRetorno + QStringLiteral(" - ") + r.descricaoRetorno;
    // Any other code is not raised: nothing is stored and the caller receives "code - text" as the
    // message.
    if (r.codigoRetorno == QLatin1String("102")) {
        m_protocolo = r.protocolo;
        const qint64 id = gravarInutilizacao(faixa, codigoEmpresa, r.protocolo);
        // The row goes first because the XML is an UPDATE on its id. A failure here raises after
        // the INSERT has already run.
        gravarXmlInutilizacao(id, r.XML.join(QLatin1Char('\n')));
    }
    m_retorno = mensagem;
    return mensagem;
}
