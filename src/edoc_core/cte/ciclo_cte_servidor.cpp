/*
 * Runs the CT-e cycle against the fiscal-document server: sending, resolving, cancelling,
 * exporting the XML and resending e-mails. A send validates and reserves each CT-e, builds its TX2
 * text, posts it, and then learns the outcome from a separate consult, by lot number or by access
 * key. Outcomes from a send or a resolve meet in aplicarRetornoCTe, which stores the XML before
 * changing the ERP status. Cancelling instead returns the server's answer to its caller and stores
 * nothing here. The free functions at the end check selections and read the server's replies as
 * text.
 */
#include "edoc_core/cte/ciclo_cte_servidor.h"

#include "edoc_core/horario_servidor.h"

#include "edoc_core/certificado_manager.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/cte/documentos_cte.h"
#include "edoc_core/email_documento_servidor.h"
#include "edoc_core/interpretacao_retorno.h"
#include "edoc_core/rotinas_documentos.h"
#include "edoc_core/cte/situacao_cte.h"
#include "edoc_core/tx2/tx2_armazenamento.h"
#include "edoc_core/tx2/tx2_cte.h"
#include "edoc_core/cte/validacao_tags_cte.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSaveFile>

namespace {

// Ends in a slash because each request appends its action name directly, as in "envia",
// "consulta", "xml", "descarta" or "cancela".
const QString kCaminhoCTe = QStringLiteral("/ManagerAPIWeb/cte/");

// Splits a reply into its non-blank lines, accepting both "\n" and "\r\n": "a\r\n\r\nb" gives "a"
// and "b". Spaces inside a kept line are left alone, since the line is later split into fields.
QStringList linhasResposta(const QString& texto)
{
    QStringList linhas;
    for (QString linha : texto.split(QLatin1Char('\n'))) {
        if (linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
        if (!linha.trimmed().isEmpty())
            linhas << linha;
    }
    return linhas;
}

// Only breaks at the very end are dropped, so "x\r\n\n" gives "x" while breaks inside the text
// survive. Without it the last field of a reply would carry the line break.
QString semQuebraFinalCTe(QString texto)
{
    while (texto.endsWith(QLatin1Char('\n')) || texto.endsWith(QLatin1Char('\r')))
        texto.chop(1);
    return texto;
}

// Q_EnvEmail: the payer (taker) of the CT-e with its billing addresses, one row per address, or
// one row without an address when it has none.
const QString kSqlEmailTomador = QStringLiteral(
    "SELECT /*PRG#5160*/ DECODE(C.TOMADOR_PAPEL, 0, 'Remetente', 1, 'Expedidor', 2, 'Recebedor', "
    "3, 'Destinatário', 'Tomador') ENTIDADE, C.TOMADOR_ID_ENTIDADE ID_ENTIDADE, "
    "NVL(E.NOME, C.TOMADOR_RAZAO_SOCIAL) NOME, EE.EMAIL "
    "FROM MERVA_FIS.CTE C "
    "LEFT JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.TOMADOR_ID_ENTIDADE "
    "LEFT JOIN MERVA_VEN.ENTIDADE_EMAIL EE ON EE.ID_ENTIDADE = C.TOMADOR_ID_ENTIDADE AND EE.TIPO_MAIL = 'FA' "
    "WHERE C.ID_CTE = :ID_CTE ORDER BY EE.ID_ENTIDADE_EMAIL");

} // namespace

// The order matters: enviarLoteCTe takes field 1, counting from zero, as the access key that ties
// a line to its CT-e. Moving "chave" means changing that index too.
const QString CicloCTeServidor::kCamposLote =
    QStringLiteral("nprotenvio,chave,cstat,xmotivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,nct,"
                   "serie,nprotcanc,xmlcteautorizado");
// Used by the consult by key. Some names differ from the lot's list ("motivo" for "xmotivo",
// "numero" for "nct"), and neither the cancellation protocol nor the XML is requested here.
const QString CicloCTeServidor::kCamposConsulta =
    QStringLiteral("nprotenvio,chave,cstat,motivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,numero,"
                   "serie");

CicloCTeServidor::CicloCTeServidor(ClienteManagerEdoc& cliente, IExibirLog& log) : m_cliente(cliente), m_log(log) {}

// Takes the next lot number from the database sequence and writes the header that carries it. The
// number is returned because enviarLoteCTe needs it again to filter its consult: lot 57 is sent as
// "idLote=57" and looked up as "lote=57".
qint64 CicloCTeServidor::gerarCabecalhoLoteCTe(QStringList& tx2, const QString& versao)
{
    const qint64 lote = GeraSequencial(QStringLiteral("merva_fis.sq_cte_numero_lote"));
    tx2 << QStringLiteral("incluirenviCTe") << QStringLiteral("idLote=") + QString::number(lote)
        << QStringLiteral("versao=") + versao << QStringLiteral("salvarenviCTe");
    return lote;
}

// Builds the TX2 lines into cte.CTe, adds the payer's billing addresses and stores the result. A
// missing address is only logged and does not stop the send; the recipients line is then appended
// with an empty value.
void CicloCTeServidor::gerarTX2CTe(TCTe& cte, IExibirLog& log)
{
    montarTX2CTe(cte);
    db::Query email;
    email.setObjectName(QStringLiteral("Q_EnvEmail"));
    email.setSqlText(kSqlEmailTomador);
    email.paramByName(QStringLiteral("ID_CTE")).setAsInteger(cte.id_cte);
    email.open();
    QString lista;
    for (email.first(); !email.eof(); email.next()) {
        const QString endereco = email.fieldByName(QStringLiteral("EMAIL")).asString().trimmed();
        if (!endereco.isEmpty()) {
            // Addresses are joined by commas in row order, so rows A and B end as
            // "emaildestinatario=A,B".
            lista = lista.isEmpty() ? endereco : lista.trimmed() + QLatin1Char(',') + endereco;
            continue;
        }
        const QString entidade = email.fieldByName(QStringLiteral("ENTIDADE")).asString();
        log.exibirLog(QStringLiteral("Email não enviado ao ") + entidade, edoc::cor::falha());
        log.exibirLog(QStringLiteral("Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\""),
                      edoc::cor::falha());
        log.exibirLog(entidade + QStringLiteral(": ") + email.fieldByName(QStringLiteral("ID_ENTIDADE")).asString() +
                          QStringLiteral(" - ") + email.fieldByName(QStringLiteral("NOME")).asString(),
                      edoc::cor::falha());
    }
    // Must come before gravarTX2CTe, so that the stored TX2 has the same recipients line as the
    // one that is posted.
    cte.CTe.append(QStringLiteral("emaildestinatario=") + lista);
    gravarTX2CTe(cte);
}

// Gets one CT-e ready to post. False means it must be left out of the send, while an exception is
// passed on after the CT-e has been returned to typing. On true it is reserved and cte.CTe holds
// its TX2 lines.
bool CicloCTeServidor::prepararCTe(TCTe& cte, const QString& rotulo, const OpcoesEnvioCTe& opcoes)
{
    // Checked before the reservation, so a CT-e that fails here has no status to undo.
    if (!validarTagsCTe(rotulo, cte.id_cte, m_log))
        return false;
    // Only a CT-e still in typing is this send's: another desktop may have claimed it.
    if (!reservarCTeParaEnvio(cte.id_cte)) {
        m_log.exibirLog(QStringLiteral("CTe ") + rotulo +
                            QStringLiteral(" não foi enviado: ele não está mais em digitação (outro usuário pode "
                                           "estar transmitindo-o)."),
                        edoc::cor::falha());
        return false;
    }
    // From here on the CT-e is reserved, so any standard exception has to release it before
    // leaving; otherwise it would stay reserved without having been sent.
    try {
        setarFormaEmissaoCTe(cte, opcoes.formaEmissao, opcoes.motivoContingencia);
        gerarTX2CTe(cte, m_log);
    } catch (const std::exception&) {
        // Nothing went out for it.
        devolverCTeParaDigitacao(cte.id_cte);
        throw;
    }
    return true;
}

// Turns one line of the lot's consult into a stored and displayed result. Failures are not caught
// here: enviarLoteCTe handles them line by line, so one bad line does not stop the others.
TRetornoManager CicloCTeServidor::aplicarLinha(const QString& linha, int id, const QString& numero,
                                               const OpcoesEnvioCTe& opcoes)
{
    TRetornoManager r = m_cliente.montarRetornoManager(id, QString(), linha, opcoes.formaEmissao.descricao, false,
                                                       edoc::TipoPagina::CTe);
    // The selection's number stands in when the server's line gives none, so the log can still
    // name the document.
    if (r.numero_documento.isEmpty())
        r.numero_documento = numero;
    r.descricaoFormaEmissao = opcoes.formaEmissao.descricao;
    aplicarRetornoCTe(r, false);
    exibirRetornoCTe(m_log, r);
    return r;
}

// Version "4.00" posts each CT-e by itself; any other version posts one lot and reads its results
// together. The returned value is the last result obtained, or a default one when nothing was sent
// or answered. ordemExibicao matters only to the one-by-one path.
TRetornoManager CicloCTeServidor::enviarLoteCTe(db::DataSet& selecao, const QList<int>& ordemExibicao,
                                                const OpcoesEnvioCTe& opcoes, const QString& versao)
{
    // Refused before any CT-e is reserved, so this error leaves the selection as it was.
    if (buscarNumeracaoAutomatica(m_cliente, QStringLiteral("CTE")) == QLatin1String("1"))
        throw platform::Error(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento CT-e está com "
                                             "numeração\r      automática ativa no ManagerEdoc."));
    const QString d = m_cliente.delimitador();
    TRetornoManager resultado;

    if (versao.trimmed() == QLatin1String("4.00")) {
        // An empty display order falls back to the order of the dataset. The ids are collected
        // first because the loop below moves the cursor with locate.
        QList<int> ordem = ordemExibicao;
        if (ordem.isEmpty())
            for (selecao.first(); !selecao.eof(); selecao.next())
                ordem << int(selecao.fieldByName(QStringLiteral("ID_CTE")).asInteger());
        for (const int id : ordem) {
            // Besides skipping ids that are not in the selection, this places the cursor on the
            // row from which the number and the key are read next.
            if (!selecao.locate(QStringLiteral("ID_CTE"), id))
                continue;
            const QString numero = selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
            TCTe cte;
            cte.id_cte = id;
            cte.chave_acesso = selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
            // A request with no CT-e in it would only be refused by the server.
            if (!prepararCTe(cte, cte.chave_acesso, opcoes))
                continue;
            QStringList tx2{QStringLiteral("Formato=tx2")};
            tx2 << cte.CTe;
            m_log.exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" enviado a SEFAZ."));
            m_log.exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" aguardando retorno da SEFAZ"));
            // A failure is logged and the loop moves on to the next CT-e. The handler does not
            // return this one to typing: the request may already have reached the server, so its
            // state has to be settled by a resolve.
            try {
                const QString resposta = m_cliente.postDocumento(kCaminhoCTe + QStringLiteral("envia"), tx2);
                m_cliente.validaException(resposta);
                // The reply to the post is checked only for an error; the status, code and message
                // come from this consult by key.
                TRetornoManager r = consultarCTePorChave(cte.chave_acesso, id);
                if (r.numero_documento.isEmpty())
                    r.numero_documento = numero;
                // A CT-e the server registered in contingency is in process, as the lot's replies say.
                const QString& modo = opcoes.formaEmissao.descricao;
                // Has to run before aplicarRetornoCTe, which stores the result as it stands at
                // that moment. The confirmation is looked for in the status, code and description
                // joined by spaces.
                marcarContingencia(r, modo,
                                   contingenciaConfirmada(modo, r.situacao + QLatin1Char(' ') + r.codigoRetorno +
                                                                    QLatin1Char(' ') + r.descricaoRetorno),
                                   QStringLiteral("\r"));
                r.descricaoFormaEmissao = modo;
                // Every result is stored as the lot's are: a denied CT-e never stays in process.
                aplicarRetornoCTe(r, false);
                exibirRetornoCTe(m_log, r);
                m_log.exibirLog(QString());
                resultado = r;
            } catch (const std::exception& e) {
                m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
            }
        }
        return resultado;
    }

    m_log.exibirLog(QStringLiteral("Montando lote de envio CTe..."));
    QStringList tx2;
    const qint64 lote = gerarCabecalhoLoteCTe(tx2, versao);
    tx2 << QStringLiteral("Formato=tx2");
    // Maps each access key to the CT-e's id and number, so that reply lines, which may come in any
    // order, find their row. CT-e refused by prepararCTe never enter it.
    QHash<QString, QPair<int, QString>> porChave;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        TCTe cte;
        cte.id_cte = int(selecao.fieldByName(QStringLiteral("ID_CTE")).asInteger());
        cte.chave_acesso = selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
        const QString numero = selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
        if (!prepararCTe(cte, numero, opcoes))
            continue;
        tx2 << cte.CTe;
        porChave.insert(cte.chave_acesso, {cte.id_cte, numero});
        m_log.exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" adicionado ao lote."));
    }
    // An empty lot would only be refused by the server.
    if (porChave.isEmpty())
        return resultado;
    m_log.exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"));
    const QString resposta = m_cliente.postDocumento(kCaminhoCTe + QStringLiteral("envia"), tx2);
    m_cliente.validaException(resposta);

    // The post's own reply is tested only for an error. The results come from asking for the
    // documents registered under the lot number generated above.
    const QString consulta = m_cliente.get(kCaminhoCTe + QStringLiteral("consulta"),
                                           {{QStringLiteral("Campos"), kCamposLote},
                                            {QStringLiteral("Visao"), QStringLiteral("TspdCTe")},
                                            {QStringLiteral("Filtro"), QStringLiteral("lote=") + QString::number(lote)}});
    m_cliente.validaException(consulta);
    QSet<QString> respondidos;
    for (const QString& linha : linhasResposta(consulta)) {
        // Field 1 is the key, following the order of kCamposLote. A line whose key was not sent in
        // this lot is skipped instead of being applied to the wrong CT-e.
        const QString chave = separarCampos(linha, d).value(1).trimmed();
        const auto cte = porChave.constFind(chave);
        if (cte == porChave.cend())
            continue;
        // Marked before the line is applied, so a CT-e whose processing fails is logged with that
        // failure and not also reported as unanswered by the loop below.
        respondidos.insert(chave);
        try {
            resultado = aplicarLinha(linha, cte->first, cte->second, opcoes);
        } catch (const std::exception& e) {
            // After a failed line the emission form and contingency reason are written again for
            // that CT-e. A failure of this second write is swallowed, so that the first error
            // still reaches the log.
            try {
                TCTe registro;
                registro.id_cte = cte->first;
                setarFormaEmissaoCTe(registro, opcoes.formaEmissao, opcoes.motivoContingencia);
            } catch (const std::exception&) {
                // The line's own failure is the one to report.
            }
            m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
        }
    }
    // A consult that names none of the lot's keys decides nothing: the CT-e stays in process.
    for (auto it = porChave.cbegin(); it != porChave.cend(); ++it)
        if (!respondidos.contains(it.key()))
            m_log.exibirLog(QStringLiteral("CTe ") + it->second +
                                QStringLiteral(": o servidor não informou o resultado do envio (resposta recebida: \"%1\"). "
                                               "Utilize o Resolve para conferir a situação.")
                                    .arg(consulta.trimmed().left(300)),
                            edoc::cor::falha());
    return resultado;
}

// Asks for at most one record of this key and reads it into a result. Sending, resolving and
// cancelling all rely on it for the server's current view of a CT-e.
TRetornoManager CicloCTeServidor::consultarCTePorChave(const QString& chave, double id)
{
    const QString resposta = m_cliente.get(kCaminhoCTe + QStringLiteral("consulta"),
                                           {{QStringLiteral("limite"), QStringLiteral("1")},
                                            {QStringLiteral("Campos"), kCamposConsulta},
                                            {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave}});
    m_cliente.validaException(resposta);
    TRetornoManager r;
    // The trailing break is removed first, since it would otherwise stick to the last requested
    // field, "serie".
    m_cliente.lerRetornoConsultaManager(semQuebraFinalCTe(resposta), r, id, edoc::TipoPagina::CTe);
    // Set after parsing, so the result carries the caller's id whatever the reply contained.
    // cancelarCTeServidor passes 0 because it uses only the date.
    r.id_documento = id;
    return r;
}

// Stores the XML and then acts on the status letter: "C" registers the cancellation, "D" goes back
// to typing only during a resolve, and anything else goes to aplicarSituacaoCTe. A "D" received
// while sending changes no status here.
void CicloCTeServidor::aplicarRetornoCTe(const TRetornoManager& doServidor, bool resolvendo)
{
    const TRetornoManager retorno = noRelogioDoEstado(doServidor);
    gravarXmlCTe(retorno);
    const QString& letra = retorno.situacao;
    if (letra == QLatin1String("C")) {
        // The cancellation date is taken from a fresh consult, not from the result being applied,
        // and goes through noRelogioDoEstado like the result itself.
        const TRetornoManager consulta = consultarCTePorChave(retorno.chaveAcesso, retorno.id_documento);
        // An empty XML does not block the cancellation: it is registered with an empty list in
        // place of the event.
        const QString xml = buscarXmlCancelamentoCTe(retorno.chaveAcesso);
        setarSituacaoCTeCancelado(retorno.id_documento, retorno.chaveAcesso, QStringLiteral("R"),
                                  xml.isEmpty() ? QStringList() : QStringList{xml},
                                  noRelogioDoEstado(consulta).dataCancelamento);
    } else if (letra == QLatin1String("D")) {
        if (resolvendo) {
            // The order matters: descartarCTe throws when the server refuses, and the CT-e then
            // does not return to typing while the server still holds its copy.
            descartarCTe(retorno.chaveAcesso);
            setarSituacaoCTeDigitacao(retorno.id_documento);
        }
    } else {
        aplicarSituacaoCTe(retorno, false);
    }
}

// Uses the XML that came with the result, or fetches it by key when there is none. A failed fetch,
// an error reply or a blank text ends the method quietly, so a missing XML does not prevent the
// status from being applied afterwards.
void CicloCTeServidor::gravarXmlCTe(const TRetornoManager& retorno)
{
    QString xml = retorno.xmlDestinatario;
    if (xml.isEmpty()) {
        try {
            xml = m_cliente.get(kCaminhoCTe + QStringLiteral("xml"), {{QStringLiteral("ChaveNota"), retorno.chaveAcesso}});
        } catch (const std::exception&) {
            xml.clear();
        }
        // An error reply is no XML: what the row holds stays.
        if (m_cliente.validaExceptionSemRetornarExcecao(xml) || xml.trimmed().isEmpty())
            return;
    }
    gravarXMLCTe({xml}, retorno.id_documento);
}

// Removes the server's copy of a CT-e. An answer saying it was not found counts as success,
// because nothing is left to discard; other failures are raised again with a prefix.
void CicloCTeServidor::descartarCTe(const QString& chave)
{
    try {
        const QString resposta =
            m_cliente.postCampos(kCaminhoCTe + QStringLiteral("descarta"), {{QStringLiteral("chaveNota"), chave}});
        m_cliente.validaException(resposta);
    } catch (const std::exception& e) {
        const QString mensagem = platform::messageOf(e);
        // The word is cut short so that both "encontrado" and "encontrada" match.
        if (mensagem.contains(QStringLiteral("não foi encontrad")))
            return;
        throw platform::Error(QStringLiteral("Problemas ao descartar CTe do Manager e-Doc!") + mensagem);
    }
}

// Returns false only when podeResolverCTe refuses the selection; true means the resolve ran, not
// that each CT-e was settled. atualizarStatus is optional and is called once, before the first
// request, when there are rows.
bool CicloCTeServidor::resolverSelecao(db::DataSet& selecao, const OpcoesEnvioCTe& opcoes,
                                       const std::function<void(const QString&)>& avisar,
                                       const std::function<void()>& atualizarStatus)
{
    m_log.limparLog();
    if (!podeResolverCTe(selecao, opcoes, avisar))
        return false;
    if (!selecao.isEmpty() && atualizarStatus)
        atualizarStatus();
    resolverDocumentosServidor(m_cliente, m_log, resolveCTe(), selecao);
    return true;
}

// Resolves one CT-e with the same rules as resolverSelecao, but neither clears the log nor calls
// podeResolverCTe.
TRetornoManager CicloCTeServidor::resolverCTe(int id, const QString& chave, const QString& numero)
{
    return resolverDocumentoServidor(m_cliente, m_log, resolveCTe(), id, chave, numero);
}

// Supplies the CT-e's side of the shared resolve routine: its path, column names and actions. The
// lambdas capture this object, so the returned structure must not outlive it.
ResolveServidor CicloCTeServidor::resolveCTe()
{
    ResolveServidor tipo;
    tipo.documento = QStringLiteral("CTe");
    tipo.caminho = kCaminhoCTe;
    tipo.colunaId = QStringLiteral("ID_CTE");
    tipo.colunaNumero = QStringLiteral("NUMERO_DOCUMENTO");
    tipo.consultar = [this](const QString& chave, int id) { return consultarCTePorChave(chave, id); };
    // Throwing here keeps a reply about a stopped service from being treated as the outcome of a
    // CT-e.
    tipo.examinarResposta = [this](const QString& resposta, const QString&) {
        if (verificaServicoParalisado(resposta, m_log))
            throw platform::Error(QStringLiteral("SEFAZ: Serviço paralisado"));
    };
    // Discarded first: a CT-e whose copy the server still holds stays in 'P' for the next resolve.
    tipo.desfazer = [this](int id, const QString& chave, bool descartar) {
        if (descartar)
            descartarCTe(chave);
        setarSituacaoCTeDigitacao(id);
    };
    // The true marks a resolve, which is what lets a "D" result be discarded on the server and
    // returned to typing.
    tipo.aplicar = [this](const TRetornoManager& resultado) {
        aplicarRetornoCTe(resultado, true);
        exibirRetornoCTe(m_log, resultado);
    };
    return tipo;
}

// Returns an empty text on any standard exception, as well as when the reply has no complete
// event. Callers treat the event XML as optional and go on without it.
QString CicloCTeServidor::buscarXmlCancelamentoCTe(const QString& chave)
{
    try {
        const QString resposta = m_cliente.get(kCaminhoCTe + QStringLiteral("consulta"),
                                               {{QStringLiteral("limite"), QStringLiteral("1")},
                                                {QStringLiteral("Campos"), QStringLiteral("xmlctecancelamento")},
                                                {QStringLiteral("Visao"), QStringLiteral("TspdCTe")},
                                                {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave}});
        m_cliente.validaException(resposta);
        return extrairXmlEventoCTe(resposta);
    } catch (const std::exception&) {
        return {};
    }
}

// Asks the server to cancel and splits its reply into protocol, code and message. A refusal comes
// back as an ordinary answer with its code, while an error reply is raised by validaException. The
// ERP is not touched here; that is left to the caller.
RespostaCancelamentoCTe CicloCTeServidor::cancelarCTeServidor(const QString& chave, const QString& justificativa,
                                                              const QString& fuso, const QString& cnpj,
                                                              const QString& grupo)
{
    m_log.exibirLog(QStringLiteral("Carregando dados Cancelamento..."));
    m_log.exibirLog(QStringLiteral("Recebendo Retorno..."));
    // Every value an encoded field of its own: a "&" in the justification cannot add a field.
    const QString resposta = m_cliente.postCampos(kCaminhoCTe + QStringLiteral("cancela"),
                                                  {{QStringLiteral("ChaveNota"), chave},
                                                   {QStringLiteral("Justificativa"), justificativa},
                                                   {QStringLiteral("fuso"), fuso},
                                                   {QStringLiteral("CNPJ"), cnpj},
                                                   {QStringLiteral("Grupo"), grupo}});
    m_cliente.validaException(resposta);
    const QStringList campos = separarCampos(semQuebraFinalCTe(resposta), m_cliente.delimitador());
    RespostaCancelamentoCTe r;
    r.protocolo = campos.value(0).trimmed();
    r.codigo = campos.value(1).trimmed();
    // The message may contain the delimiter, so everything from the third field on is joined
    // again: with "|" as delimiter, "9|135|Evento|ok" gives the message "Evento|ok".
    r.mensagem = campos.mid(2).join(m_cliente.delimitador());
    // Only these two codes mean the cancellation was accepted, so only then are its date and event
    // XML looked up; otherwise both stay empty.
    if (r.codigo == QLatin1String("101") || r.codigo == QLatin1String("135")) {
        r.dataCancelamento = noRelogioDoEstado(consultarCTePorChave(chave, 0)).dataCancelamento;
        r.xml = buscarXmlCancelamentoCTe(chave);
    }
    return r;
}

void CicloCTeServidor::exportarXmlCTe(const QString& chave, const QString& pasta, const QString& grupo,
                                      const QString& cnpj)
{
    m_log.exibirLog(QStringLiteral("Recuperando XML"));
    const QString resposta =
        m_cliente.get(kCaminhoCTe + QStringLiteral("xml"),
                      {{QStringLiteral("Grupo"), grupo}, {QStringLiteral("CNPJ"), cnpj}, {QStringLiteral("chavenota"), chave}});
    m_cliente.validaException(resposta);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export does not leave a half-written XML or damage an earlier one of the same name.
    QSaveFile arquivo(QDir(pasta).filePath(chave + QStringLiteral(".xml")));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(resposta.toUtf8()) < 0 || !arquivo.commit())
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                  .arg(arquivo.fileName(), arquivo.errorString()));
}

// Sends one e-mail request per row, addressed to the payer read from that row. The status is not
// tested here; avisoReenviarEmailCTe is the check for that.
void CicloCTeServidor::gerenciaReenvioEmailsCte(db::DataSet& selecao)
{
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const TomadorCTe tomador = tomadorCTe(selecao);
        DocumentoEmail documento;
        documento.chave = selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
        documento.numero = selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
        documento.nome = tomador.nome;
        documento.entidade = tomador.id_entidade;
        enviarEmailDocumento(TipoEmailDocumento::CTe, m_cliente, m_log, documento);
    }
}

namespace {

// Returns the warning to show, or an empty text when the selection may proceed. Rows pass when
// their status starts with "A" or "C"; the numbers of the others are joined by commas between
// inicio and fim, as in "12,15". The dataset is left at its end.
QString avisoSelecaoAutorizadaOuCancelada(db::DataSet& selecao, const QString& inicio, const QString& fim)
{
    if (selecao.isEmpty())
        return QStringLiteral("Atenção! Selecione uma CTe para prosseguir! ");
    QStringList numeros;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const QString situacao = selecao.fieldByName(QStringLiteral("SITUACAO")).asString();
        if (!situacao.startsWith(QLatin1Char('A')) && !situacao.startsWith(QLatin1Char('C')))
            numeros << selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
    }
    return numeros.isEmpty() ? QString() : inicio + numeros.join(QLatin1Char(',')) + fim;
}

} // namespace

QString avisoExportaXMLCTe(db::DataSet& selecao)
{
    return avisoSelecaoAutorizadaOuCancelada(
        selecao, QStringLiteral("A(s) CTe(s) "),
        QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de CTes Autorizadas "
                       "ou Canceladas! "));
}

QString avisoReenviarEmailCTe(db::DataSet& selecao)
{
    return avisoSelecaoAutorizadaOuCancelada(
        selecao, QStringLiteral("Para a(s) cte(s) "),
        QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de CTes "
                       "Autorizadas ou Canceladas! "));
}

// Reads the CT-e version set for the company, without surrounding spaces. A company with no
// parameter row gives an empty text, not an error.
QString buscarVersaoCTeModal(double codigoEmpresa)
{
    db::Query query;
    query.setSqlText(QStringLiteral("SELECT /*PRG#5161*/ VERSAO_CTE_MODAL FROM MERVA_NFE.PARAMETROS "
                                    "WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    query.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    query.open();
    return query.isEmpty() ? QString() : query.fields(0).asString().trimmed();
}

// True only when the reply has the word "PARALISADO" together with 108 or 109; the word alone
// gives false. 108 is tested first, so a reply containing both is logged as a momentary stop.
// resolveCTe turns true into an error.
bool verificaServicoParalisado(const QString& resposta, IExibirLog& log)
{
    const QString texto = maiusculasAscii(resposta);
    if (!texto.contains(QLatin1String("PARALISADO")))
        return false;
    if (texto.contains(QLatin1String("108"))) {
        log.exibirLog(QStringLiteral("SEFAZ: Serviço paralizado Momentaneamente"), edoc::cor::falha());
        return true;
    }
    if (texto.contains(QLatin1String("109"))) {
        log.exibirLog(QStringLiteral("SEFAZ: Serviço paralizado sem Previsão"), edoc::cor::falha());
        return true;
    }
    return false;
}

// Drops the first nine characters of the reply and keeps the rest up to and including the closing
// tag. Without that tag the result is empty, so a truncated event is not passed on as XML.
QString extrairXmlEventoCTe(const QString& resposta)
{
    const QString fechamento = QStringLiteral("</procEventoCTe>");
    const QString texto = resposta.mid(9);
    const qsizetype fim = texto.indexOf(fechamento);
    return fim < 0 ? QString() : texto.left(fim + fechamento.size());
}

namespace {

// Returns the text between two markers, skipping salto characters after the first one.
// "AMBIENTE=2;MODOATUAL=" read from "AMBIENTE=" to "MODOATUAL" with salto 0 yields "2;", and then
// "2" once separators become spaces and are trimmed. A missing start gives an empty text; a
// missing end reads to the end.
QString trechoStatus(const QString& texto, const QString& inicio, const QString& fim, int salto)
{
    const qsizetype i = texto.indexOf(inicio);
    if (i < 0)
        return {};
    const qsizetype de = i + inicio.size() + salto;
    const qsizetype ate = texto.indexOf(fim, de);
    QString parte = texto.mid(de, ate < 0 ? -1 : ate - de);
    parte.replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    return parte.trimmed();
}

} // namespace

// Cuts the server's status text into its parts by searching for fixed markers. A part whose marker
// is absent stays empty, and without "MODOATUAL=" the mode fields keep their defaults.
StatusServidor lerStatusCTe(const QString& retorno)
{
    StatusServidor s;
    s.ambiente = trechoStatus(retorno, QStringLiteral("AMBIENTE="), QStringLiteral("MODOATUAL"), 0);
    const qsizetype m = retorno.indexOf(QLatin1String("MODOATUAL="));
    if (m >= 0) {
        // The 10 is the length of "MODOATUAL=". The next ten characters are searched for a known
        // word: "SVCRS;SCAN" contains SVCRS, so modo becomes "SVCRS" and indiceModo 2.
        const QString depois = retorno.mid(m + 10);
        const QString inicio = maiusculasAscii(depois.left(10));
        static const struct
        {
            const char* palavra;
            int tamanho;
        } palavras[] = {{"NORMAL", 6}, {"FSDA", 4}, {"SVCRS", 5}, {"SVCSP", 5}};
        for (const auto& p : palavras)
            if (inicio.contains(QLatin1String(p.palavra))) {
                s.modo = depois.left(p.tamanho).trimmed();
                break;
            }
        static const QStringList entradas{QStringLiteral("Normal"), QStringLiteral("FSDA"), QStringLiteral("SVCRS"),
                                          QStringLiteral("SVCSP")};
        // Compared with the letter case the server used, so "Normal" gives 0; a text that is not
        // in the list gives -1.
        s.indiceModo = int(entradas.indexOf(s.modo));
    }
    const qsizetype scan = retorno.indexOf(QLatin1String("SCAN="));
    s.situacaoScan = trechoStatus(retorno, QStringLiteral("SCAN="), QStringLiteral("NORMAL="), 4);
    // The search starts at "SCAN=" so that an earlier "NORMAL=" is not picked up; without that
    // marker the whole text is searched.
    s.situacaoSefaz = trechoStatus(retorno.mid(scan < 0 ? 0 : scan), QStringLiteral("NORMAL="), QStringLiteral("[Estatística]"), 4);
    return s;
}

// Position of a mode word in the fixed order of the list: "SVCRS" gives 2 and an unknown or empty
// word gives -1, which callers must handle before using it as an index.
int indiceModoCTe(const QString& palavra)
{
    static const QStringList palavras{QStringLiteral("NORMAL"), QStringLiteral("FSDA"), QStringLiteral("SVCRS"),
                                      QStringLiteral("SVCSP")};
    return int(palavras.indexOf(maiusculasAscii(palavra).trimmed()));
}
