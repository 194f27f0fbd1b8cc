/*
 * Runs manifests through the server: claim and build, send as one lot, consult by key, then store
 * and log each result. The access key ties the steps together: it is saved on the row before the
 * request, matches reply lines to manifests and filters later consults. Sending and resolving both
 * end in aplicarSituacaoMDFe, whose flag decides what a "D" result does. Resolving hands its steps
 * as callbacks to a shared routine. Before the request a failure undoes the claims; after it,
 * manifests keep the state they reached.
 */
#include "edoc_core/mdfe/ciclo_mdfe_servidor.h"

#include "edoc_core/mdfe/contingencia_mdfe.h"

#include "edoc_core/certificado_manager.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/consulta_campos_manager.h"
#include "edoc_core/horario_servidor.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/interpretacao_retorno.h"
#include "edoc_core/log_retorno.h"
#include "edoc_core/tx2/nota_tecnica.h"
#include "edoc_core/resolve_servidor.h"
#include "edoc_core/mdfe/situacao_mdfe.h"
#include "edoc_core/tx2/tx2_armazenamento.h"
#include "edoc_core/tx2/tx2_mdfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QHash>
#include <QSet>

namespace {

const QString kCaminho = QStringLiteral("/ManagerAPIWeb/mdfe/");
const QString kForm = QStringLiteral("F_eDoc");
const QString kAcao = QStringLiteral("insert");

// Removes trailing CR and LF characters in whatever mix, so "a|b\r\n" becomes "a|b" and the last
// field read from a reply carries no line break.
QString semQuebraFinal(QString texto)
{
    while (texto.endsWith(QLatin1Char('\n')) || texto.endsWith(QLatin1Char('\r')))
        texto.chop(1);
    return texto;
}

// Accepts both LF and CRLF endings and drops blank lines, so "a|b\r\n\r\nc|d" gives "a|b" and
// "c|d". Blanks inside a kept line stay, since fields are told apart by position.
QStringList linhasDe(const QString& texto)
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

// The cut at 1800 characters applies to the reply alone; prefix and number are added to that
// length.
QString observacao(const QString& prefixo, const QString& numero, const QString& resposta)
{
    return (prefixo + numero + QStringLiteral(" - ") + resposta.left(1800)).trimmed();
}

} // namespace

// The authority's code too: the line of each manifest names it, as the kit's do.
const QString CicloMDFeServidor::kCamposAposEnvio =
    QStringLiteral("nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,"
                   "nprotcanc,dtEncerramento,nprotenc,nlote");
// Each list serves twice, as the fields requested and as the names by which the reply's positions
// are read, so the same constant must go to both calls.
const QString CicloMDFeServidor::kCamposConsulta =
    QStringLiteral("nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,"
                   "nprotcanc,dtencerramento,nprotenc");

CicloMDFeServidor::CicloMDFeServidor(ClienteManagerEdoc& cliente, IExibirLog& log) : m_cliente(cliente), m_log(log) {}

// The key is written to the row while the lot is still being built, so a manifest left in process
// after the send can be consulted by it.
void CicloMDFeServidor::gerarTX2MDFe(TMDFe& mdfe, qint64 lote, const OpcoesEnvioMDFe& opcoes)
{
    montarTX2MDFe(mdfe, lote, opcoes.ambiente, opcoes.formaEmissao.codigo);
    gravarChaveAcessoMDFe(mdfe.id_mdfe, mdfe.chave_acesso);
}

// The leading :: in the call selects the free function of the same name; without it the member
// would call itself.
void CicloMDFeServidor::gravarTX2MDFe(const TMDFe& mdfe)
{
    ::gravarTX2MDFe(mdfe);
}

// Each manifest has its own try, so one that cannot be given back does not hold up the rest. It
// also keeps those errors from replacing the one being rethrown by the sender, which calls this
// inside its catch block.
void CicloMDFeServidor::devolverReservados(const QList<int>& reservados)
{
    for (const int id : reservados) {
        try {
            devolverMDFeParaDigitacao(id);
        } catch (const std::exception& e) {
            m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
        }
    }
}

// Works in four passes: claim and build each manifest, post the lot, consult the keys named in the
// reply, then apply the consulted lines. Manifests without a consulted line are reported at the
// end. A failure in the first pass undoes the claims, while one in the last pass concerns a single
// manifest.
TRetornoManager CicloMDFeServidor::enviarLoteMDFe(db::DataSet& selecao, const QList<int>& ordemExibicao,
                                                  const OpcoesEnvioMDFe& opcoes)
{
    // A reply the numbering query cannot give refuses the send too: the server might number the
    // manifests itself.
    if (buscarNumeracaoAutomatica(m_cliente, QStringLiteral("MDFE")) == QLatin1String("1"))
        throw platform::Error(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento MDF-e está com "
                                             "numeração\r      automática ativa no ManagerEdoc."));
    m_log.exibirLog(QStringLiteral("Montando lote de envio MDFe..."));
    // One number is drawn for the whole lot and goes into the TX2 of each manifest in it.
    const qint64 lote = GeraSequencial(QStringLiteral("merva_fis.sq_mdfe_numero_lote"));

    // The format line heads the request body, and the TX2 of each manifest follows it.
    QStringList texto{QStringLiteral("Formato=tx2")};
    QHash<QString, QPair<int, QString>> porChave; // the key each manifest is sent under
    // Kept apart from porChave because a manifest is claimed before its key is known: one whose
    // build fails is listed here but not there, and must still be given back.
    QList<int> reservados;
    QString ultimoNumero;
    try {
        for (const int id : ordemEnvioMDFe(selecao, ordemExibicao)) {
            // Besides skipping ids absent from the selection, locate places the cursor on the row
            // whose number is read next.
            if (!selecao.locate(QStringLiteral("ID_MDFE"), id))
                continue;
            const QString numero = selecao.fieldByName(QStringLiteral("NUMERO_MDFE")).asString();
            atualizarUFChaveMDFe(id);
            // Only a manifest still in typing is this send's: another desktop may have claimed it.
            if (!reservarMDFeParaEnvio(id)) {
                m_log.exibirLog(QStringLiteral("MDFe ") + numero +
                                    QStringLiteral(" não foi enviado: ele não está mais em digitação (outro usuário "
                                                   "pode estar transmitindo-o)."),
                                edoc::cor::falha());
                continue;
            }
            // Recorded right after the claim, so a failure in the steps below finds the manifest
            // in the list.
            reservados << id;
            TMDFe mdfe;
            mdfe.id_mdfe = id;
            mdfe.descricaoFormaEmissao = opcoes.formaEmissao.descricao;
            gravarFormaEmissaoMDFe(mdfe, opcoes.formaEmissao.codigo, opcoes.motivoContingencia);
            gerarTX2MDFe(mdfe, lote, opcoes);
            texto << mdfe.MDFe;
            porChave.insert(mdfe.chave_acesso, {id, numero});
            ultimoNumero = numero;
            m_log.exibirLog(QStringLiteral("MDFe ") + numero + QStringLiteral(" adicionado ao lote."));
        }
    } catch (...) {
        // Nothing was sent: the manifests claimed for this lot are in typing again.
        devolverReservados(reservados);
        throw;
    }
    // With each manifest skipped there is nothing to send, and the caller gets a default record.
    if (reservados.isEmpty())
        return {};

    m_log.exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"));
    // The request lies outside the try above. From here on the server may hold the lot, so an
    // exception no longer puts the manifests back in typing; they stay claimed and can be resolved
    // by key.
    const QString resposta = m_cliente.postDocumento(kCaminho + QStringLiteral("envia"), texto);
    // Logged before the reply is checked, so an error reply is recorded too. The row names only
    // the last manifest added to the lot.
    Registra_Log_Retorno(kForm, kAcao, observacao(QStringLiteral("Retorno MDFE - "), ultimoNumero, resposta));
    m_cliente.validaException(resposta);

    const QString d = m_cliente.delimitador();
    QString resultados;
    for (const QString& linha : linhasDe(resposta)) {
        QStringList campos = separarCampos(linha, d);
        // A contingency line starts with the key ("key|999|..."); the others with the lot.
        const bool contingencia = (campos.size() > 1 && campos.at(1).trimmed() == QLatin1String("999")) ||
                                  linha.toUpper().contains(QStringLiteral("CONTINGÊNCIA"));
        // With "|" as delimiter, "77|KEY|..." loses its 77 and KEY becomes the first field, while
        // "KEY|999|..." is left alone. A line with a single field is taken whole as the key.
        if (!contingencia && campos.size() > 1)
            campos.removeFirst();
        const QString chave = campos.value(0).trimmed();
        if (chave.isEmpty())
            continue;
        resultados += m_cliente.get(kCaminho + QStringLiteral("consulta"),
                                    {{QStringLiteral("Campos"), kCamposAposEnvio},
                                     {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave}});
        // Replies are gathered in one text and split into lines later, so a reply without a final
        // break would run into the next one.
        if (!resultados.endsWith(QLatin1Char('\n')))
            resultados += QStringLiteral("\r\n");
        Registra_Log_Retorno(kForm, kAcao,
                             observacao(QStringLiteral("Consulta MDFE - "), porChave.value(chave).second, resultados));
    }

    TRetornoManager resultado;
    QSet<QString> respondidas;
    for (const QString& linha : linhasDe(resultados)) {
        // The key is the second name in kCamposAposEnvio, hence index 1. Reordering that list
        // requires changing this index.
        const QString chave = separarCampos(linha, d).value(1).trimmed();
        const auto manifesto = porChave.constFind(chave);
        // Lines of other text, such as an error message, find no manifest here and are dropped;
        // the manifest concerned is then reported as unanswered below.
        if (manifesto == porChave.cend())
            continue;
        // Marked before the line is processed, so a manifest whose result fails to be stored gets
        // its own error and not the "no result" message as well.
        respondidas.insert(chave);
        try {
            TRetornoManager r;
            lerRetornoPorCampos(linha, kCamposAposEnvio, d, r, manifesto->first, edoc::TipoPagina::MDFe);
            marcarContingencia(r, opcoes.formaEmissao.descricao,
                               contingenciaConfirmada(opcoes.formaEmissao.descricao, linha), QStringLiteral("\r"));
            r.id_documento = manifesto->first;
            // When the server sends no number, the one from the selection keeps the log line
            // recognisable.
            if (r.numero_documento.isEmpty())
                r.numero_documento = manifesto->second;
            aplicarSituacaoMDFe(r, false);
            exibirRetornoMDFe(m_log, r);
            // Assigned only after the result was stored and shown, so a failing line leaves the
            // previous good result as the return value.
            resultado = r;
        } catch (const std::exception& e) {
            // The page's issue mode is written again after the failure. This has its own try so
            // that a second error cannot hide the first or end the loop.
            try {
                TMDFe mdfe;
                mdfe.id_mdfe = manifesto->first;
                gravarFormaEmissaoMDFe(mdfe, opcoes.formaEmissao.codigo, opcoes.motivoContingencia);
            } catch (const std::exception&) {
                // The line's own failure is the one to report.
            }
            m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
        }
    }
    // A reply that names none of the lot's keys (not the server's, or cut short) decides nothing:
    // the manifest stays in process under its key, and the clerk is told so.
    for (auto it = porChave.cbegin(); it != porChave.cend(); ++it) {
        if (respondidas.contains(it.key()))
            continue;
        m_log.exibirLog(QStringLiteral("MDFe ") + it->second +
                            QStringLiteral(": o servidor não informou o resultado do envio (resposta recebida: \"%1\"). "
                                           "Utilize o Resolve para conferir a situação.")
                                .arg(resposta.trimmed().left(300)),
                        edoc::cor::falha());
    }
    return resultado;
}

// An error reply raises before the fields are read, so the reader does not take its text for a
// result. Nothing is stored or logged here; that is left to the caller.
TRetornoManager CicloMDFeServidor::consultarMDFePorChave(const QString& chave, double id)
{
    const QString resposta = m_cliente.get(kCaminho + QStringLiteral("consulta"),
                                           {{QStringLiteral("limite"), QStringLiteral("1")},
                                            {QStringLiteral("Campos"), kCamposConsulta},
                                            {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave}});
    m_cliente.validaException(resposta);
    TRetornoManager r;
    lerRetornoPorCampos(semQuebraFinal(resposta), kCamposConsulta, m_cliente.delimitador(), r, id,
                        edoc::TipoPagina::MDFe);
    return r;
}

// The XML is written for whichever letter came, before the branches. "C" and "D" are handled here
// and the other letters by the free function. The dates used are those of the copy returned by
// noRelogioDoEstado, and the caller's record is unchanged.
void CicloMDFeServidor::aplicarSituacaoMDFe(const TRetornoManager& doServidor, bool resolvendo)
{
    const TRetornoManager retorno = noRelogioDoEstado(doServidor);
    gravarXmlMDFe(retorno);
    const QString& letra = retorno.situacao;
    if (letra == QLatin1String("C")) {
        // The cancellation date stored is the one from this new consult, passed through the same
        // clock conversion, not the one in the record received.
        const TRetornoManager consulta = consultarMDFePorChave(retorno.chaveAcesso, retorno.id_documento);
        const QString xml = buscarXmlCancelamentoMDFe(retorno.chaveAcesso);
        // A missing event XML does not prevent the cancellation from being recorded: an empty list
        // is passed in its place.
        setarSituacaoMDFeCancelado(retorno.id_documento, retorno.chaveAcesso, xml.isEmpty() ? QStringList() : QStringList{xml},
                                   noRelogioDoEstado(consulta).dataCancelamento);
    } else if (letra == QLatin1String("D")) {
        // After a send, a "D" result changes nothing beyond the XML. When resolving, the row
        // returns to typing before the discard, so it is already there if the discard raises.
        if (resolvendo) {
            setarSituacaoMDFeDigitacao(retorno.id_documento);
            descartarMDFe(retorno.chaveAcesso);
        }
    } else {
        ::aplicarSituacaoMDFe(retorno, false);
    }
}

// A recipient XML already in the record saves the request. Otherwise a failed request, an error
// reply and a blank reply end alike, returning before the write, so that an XML stored earlier is
// not replaced by nothing.
void CicloMDFeServidor::gravarXmlMDFe(const TRetornoManager& retorno)
{
    QString xml = retorno.xmlDestinatario;
    if (xml.isEmpty()) {
        try {
            xml = m_cliente.get(kCaminho + QStringLiteral("consulta"),
                                {{QStringLiteral("limite"), QStringLiteral("1")},
                                 {QStringLiteral("Campos"), QStringLiteral("xml")},
                                 {QStringLiteral("Visao"), QStringLiteral("TspdMDFe")},
                                 {QStringLiteral("Filtro"), QStringLiteral("chave=") + retorno.chaveAcesso}});
        } catch (const std::exception&) {
            xml.clear();
        }
        // An error reply is no XML: what the row holds stays.
        if (m_cliente.validaExceptionSemRetornarExcecao(xml) || xml.trimmed().isEmpty())
            return;
    }
    gravarXMLMDFe(int(retorno.id_documento), {xml});
}

// Failures become an empty text because the caller treats this XML as optional; raising here would
// stop the cancellation from being stored.
QString CicloMDFeServidor::buscarXmlCancelamentoMDFe(const QString& chave)
{
    try {
        const QString resposta = m_cliente.get(kCaminho + QStringLiteral("consulta"),
                                               {{QStringLiteral("limite"), QStringLiteral("1")},
                                                {QStringLiteral("Campos"), QStringLiteral("xmlcancdestinatario")},
                                                {QStringLiteral("Visao"), QStringLiteral("TspdMDFe")},
                                                {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave}});
        m_cliente.validaException(resposta);
        return extrairXmlProc(resposta, QStringLiteral("</procCancMDFe>"));
    } catch (const std::exception&) {
        return {};
    }
}

// Any standard exception, from the request or from the check of its reply, is raised again with a
// text that names the discard, since callers may already have changed the row by then.
void CicloMDFeServidor::descartarMDFe(const QString& chave)
{
    try {
        const QString resposta =
            m_cliente.postCampos(kCaminho + QStringLiteral("descarta"), {{QStringLiteral("chaveNota"), chave}});
        m_cliente.validaException(resposta);
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Problemas ao descartar MDFe do Manager e-Doc!") + platform::messageOf(e));
    }
}

// The log is cleared even when the run is then refused. The checks go from the issue mode to the
// state of the operation, and only after both is the status refreshed, if a callback was given and
// the selection has rows. A true answer means the run took place, not that each manifest was
// resolved.
bool CicloMDFeServidor::resolverMDFeSelecionados(db::DataSet& selecao, const OpcoesEnvioMDFe& opcoes,
                                                 const std::function<void(const QString&)>& avisar,
                                                 const std::function<void()>& atualizarStatus)
{
    m_log.limparLog();
    if (opcoes.formaEmissao.codigo != 1) {
        avisar(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return false;
    }
    // An empty text means the operation is allowed; otherwise it is the warning to show.
    const QString aviso = verificarOperacaoMDFe(QStringLiteral("R"), opcoes);
    if (!aviso.isEmpty()) {
        avisar(aviso);
        return false;
    }
    if (!selecao.isEmpty() && atualizarStatus)
        atualizarStatus();
    resolverDocumentosServidor(m_cliente, m_log, resolveMDFe(), selecao);
    return true;
}

// Goes straight to the shared routine, without the issue mode and operation checks that the run
// over a selection makes first.
TRetornoManager CicloMDFeServidor::resolverMDFe(int id, const QString& chave, const QString& numero)
{
    return resolverDocumentoServidor(m_cliente, m_log, resolveMDFe(), id, chave, numero);
}

// Describes the manifest to the shared resolve routine: names and path as data, the steps as
// callbacks. Several callbacks capture this object, so the returned value must not outlive it;
// both callers use it up within the call.
ResolveServidor CicloMDFeServidor::resolveMDFe()
{
    ResolveServidor tipo;
    tipo.documento = QStringLiteral("MDFe");
    tipo.caminho = kCaminho;
    tipo.colunaId = QStringLiteral("ID_MDFE");
    tipo.colunaNumero = QStringLiteral("NUMERO_MDFE");
    tipo.consultar = [this](const QString& chave, int id) { return consultarMDFePorChave(chave, id); };
    tipo.examinarResposta = [](const QString& resposta, const QString& numero) {
        Registra_Log_Retorno(kForm, kAcao, observacao(QStringLiteral("Resolve MDFE - "), numero, resposta));
    };
    // Back to typing first: the manifest leaves 'P' even when the discard fails.
    tipo.desfazer = [this](int id, const QString& chave, bool descartar) {
        setarSituacaoMDFeDigitacao(id);
        if (descartar)
            descartarMDFe(chave);
    };
    // Passing true makes a "D" result return the row to typing and discard the server's copy. If
    // storing raises, the log line is not written.
    tipo.aplicar = [this](const TRetornoManager& resultado) {
        aplicarSituacaoMDFe(resultado, true);
        exibirRetornoMDFe(m_log, resultado);
    };
    return tipo;
}
