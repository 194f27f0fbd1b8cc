#include "edoc_core/nfe/ciclo_nfe_servidor.h"

#include "edoc_core/chave_forma_emissao.h"
#include "edoc_core/horario_servidor.h"

#include "edoc_core/nfe/cancelamento_nfe_banco.h"
#include "edoc_core/certificado_manager.h"
#include "edoc_core/nfse/ciclo_nfse.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/nfe/contingencia_nfe.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/log_retorno.h"
#include "edoc_core/nfe/situacao_nfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

namespace {

const QString kCaminhoNFe = QStringLiteral("/ManagerAPIWeb/nfe/");
const QString kIdNota = QStringLiteral("ID_NOTA_FISCAL");

struct NotaLote
{
    int id = 0;
    QString numero;
};

QString numeroDocumentoNota(int id_nota)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT /*PRG#5310*/ NUMERO_DOCUMENTO FROM MERVA_NFE.NOTA_FISCAL "
                                "WHERE ID_NOTA_FISCAL = :ID_NOTA"));
    q.paramByName(QStringLiteral("ID_NOTA")).setAsInteger(id_nota);
    q.open();
    return q.isEmpty() ? QString() : q.fields(0).asString();
}

} // namespace

bool verificaSelecaoEnvioNFe(db::DataSet& selecao, const QString& operacao, const TFormaEmissao& forma,
                             const QString& motivo, const QString& quebraLinha,
                             const std::function<void(const QString&)>& avisar)
{
    const auto aviso = [&avisar](const QString& texto) {
        if (avisar)
            avisar(texto);
    };
    // Nothing selected: nothing else to check, and the operation stops here.
    if (selecao.isEmpty()) {
        aviso(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "));
        return false;
    }
    const bool envio = operacao == QLatin1String("E");
    if (envio && selecao.recordCount() > 50) {
        aviso(QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 NFe´s"));
        return false;
    }
    bool resultado = true;
    const QString esperada = envio ? QStringLiteral("D") : QStringLiteral("P");
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        if (selecao.fieldByName(QStringLiteral("SITUACAO")).asString() == esperada)
            continue;
        aviso(envio ? QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!") + quebraLinha +
                          QStringLiteral("Utilize o botão resolver caso tenha NFe em Processamento.")
                    : QStringLiteral("Atenção! Somente é permitido resolver NFe em Processamento!") + quebraLinha +
                          QStringLiteral("Utilize o botão enviar caso tenha NFe em Digitação."));
        resultado = false;
        break;
    }
    if (envio && forma.codigo != 1 && motivo.trimmed().isEmpty()) {
        aviso(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
        resultado = false;
    }
    selecao.first();
    return resultado;
}

const QString CicloNFeServidor::kCamposLote =
    QStringLiteral("nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,"
                   "nprotcanc,xmldestinatario");

CicloNFeServidor::CicloNFeServidor(ClienteManagerEdoc& cliente, IExibirLog& log, OpcoesCicloNFeServidor opcoes)
    : m_cliente(cliente), m_log(log), m_opcoes(std::move(opcoes))
{
}

void CicloNFeServidor::enviarNFe(db::DataSet& selecao, const EtapasEnvioNFe& etapas)
{
    if (!verificaSelecaoEnvioNFe(selecao, QStringLiteral("E"), m_opcoes.forma, m_opcoes.motivoContingencia,
                                 QStringLiteral("\r"), m_opcoes.avisar))
        return;
    executarEnvioNFe(m_log, selecao, etapas, [this, &selecao] { enviarLoteNFe(selecao); });
}

TRetornoManager CicloNFeServidor::lerConsultaLote(qint64 lote, int id, const QString& chave)
{
    const QString resposta = m_cliente.get(kCaminhoNFe + QStringLiteral("consulta"),
                                           {{QStringLiteral("Campos"), kCamposLote},
                                            {QStringLiteral("Visao"), QStringLiteral("TspdNFe")},
                                            {QStringLiteral("Filtro"), QStringLiteral("lote=") + QString::number(lote)}});
    m_cliente.validaException(resposta);
    const auto linhas = m_cliente.separarLinhasLote(resposta, 2, QStringLiteral("consulta do lote"));
    if (linhas.isEmpty())
        return {};
    return m_cliente.montarRetornoManager(id, chave.isEmpty() ? linhas.first().first : chave, linhas.first().second,
                                          m_opcoes.forma.descricao, false, m_opcoes.pagina);
}

TRetornoManager CicloNFeServidor::enviarLoteNFe(db::DataSet& selecao)
{
    if (buscarNumeracaoAutomatica(m_cliente, QStringLiteral("NFE")) == QLatin1String("1"))
        throw platform::Error(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento NF-e está com "
                                             "numeração\r      automática ativa no ManagerEdoc."));
    TRetornoManager resultado;
    if (m_opcoes.pagina == edoc::TipoPagina::OrdemCompra) {
        if (notasEntradaESaidaMisturadas(selecao)) {
            const QString aviso =
                QStringLiteral("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!");
            if (m_opcoes.mostrarErro)
                m_opcoes.mostrarErro(aviso);
            else
                m_log.exibirLog(aviso, edoc::cor::falha());
            return resultado;
        }
    }

    m_log.exibirLog(QStringLiteral("Montando lote de envio NFe..."));
    const qint64 lote = GeraSequencial(QStringLiteral("MERVA_NFE.SQ_NUMERO_LOTE"));
    QStringList texto{QStringLiteral("NumLote=") + QString::number(lote), QStringLiteral("Formato=tx2")};
    QHash<QString, NotaLote> porChave;
    QList<int> reservadas;
    try {
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            TNFe nota;
            nota.id_nota = int(selecao.fieldByName(kIdNota).asInteger());
            // Only a note still in typing is this send's: another desktop may have claimed it.
            if (!reservarNFeParaEnvio(nota.id_nota)) {
                m_log.exibirLog(QStringLiteral("NFe ") + numeroDocumentoNota(nota.id_nota) +
                                    QStringLiteral(" não foi enviada: ela não está mais em digitação (outro usuário "
                                                   "pode estar transmitindo-a)."),
                                edoc::cor::falha());
                continue;
            }
            reservadas << nota.id_nota;
            if (selecao.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger() == 1) {
                nota.descricaoFormaEmissao = m_opcoes.forma.descricao;
                setarFormaEmissaoNFe(nota.id_nota, m_opcoes.forma.codigo, m_opcoes.motivoContingencia);
            }
            validarRegraTransportadora(nota.id_nota);
            // A note issued in contingency carries its issue mode in its key as well.
            chavearNFeParaFormaEmissao(nota.id_nota);
            if (m_opcoes.atualizarNumeracao)
                m_opcoes.atualizarNumeracao(nota.id_nota);
            gerarTX2NFe(nota, m_opcoes.opcoesTX2);
            texto += nota.NFe;
            const QString numero = numeroDocumentoNota(nota.id_nota);
            porChave.insert(nota.chave_acesso, {nota.id_nota, numero});
            m_log.exibirLog(QStringLiteral("NFe ") + numero + QStringLiteral(" adicionado ao lote."));
        }
    } catch (const std::exception&) {
        // Nothing went out: a note left in process would only be found unknown by a resolve.
        for (const int id : reservadas) {
            try {
                devolverNFeParaDigitacao(id);
            } catch (const std::exception& e) {
                m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
            }
        }
        throw;
    }
    // An empty lot would only be refused by the server.
    if (reservadas.isEmpty())
        return resultado;

    m_log.exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"));
    m_cliente.validaException(m_cliente.postDocumento(kCaminhoNFe + QStringLiteral("envia"), texto));
    m_log.exibirLog(QStringLiteral("Processando retorno..."));
    const QString resposta = m_cliente.get(kCaminhoNFe + QStringLiteral("consulta"),
                                           {{QStringLiteral("Campos"), kCamposLote},
                                            {QStringLiteral("Visao"), QStringLiteral("TspdNFe")},
                                            {QStringLiteral("Filtro"), QStringLiteral("lote=") + QString::number(lote)}});
    m_cliente.validaException(resposta);
    QSet<QString> respondidas;
    for (const auto& [chave, linha] : m_cliente.separarLinhasLote(resposta, 2, QStringLiteral("consulta do lote"))) {
        const auto nota = porChave.constFind(chave);
        if (nota == porChave.cend())
            continue;
        respondidas.insert(chave);
        resultado = m_cliente.montarRetornoManager(nota->id, chave, linha, m_opcoes.forma.descricao, false,
                                                   m_opcoes.pagina);
        aplicarRetornoNFe(resultado, true);
        exibirRetornoDocumento(m_log, resultado, QStringLiteral("NFe"));
    }
    // A consult that names none of the lot's keys decides nothing: the note stays in process.
    for (auto it = porChave.cbegin(); it != porChave.cend(); ++it)
        if (!respondidas.contains(it.key()))
            m_log.exibirLog(QStringLiteral("NFe ") + it->numero +
                                QStringLiteral(": o servidor não informou o resultado do envio (resposta recebida: \"%1\"). "
                                               "Utilize o Resolve para conferir a situação.")
                                    .arg(resposta.trimmed().left(300)),
                            edoc::cor::falha());
    return resultado;
}

TRetornoManager CicloNFeServidor::reenviarNFeIgnorandoModo(int id_nota, const QString& chave)
{
    m_log.exibirLog(QStringLiteral("Envio NFe..."));
    const qint64 lote = GeraSequencial(QStringLiteral("MERVA_NFE.SQ_NUMERO_LOTE"));
    TNFe nota;
    nota.id_nota = id_nota;
    setarSituacaoNFeProcessamento(id_nota);
    gerarTX2NFe(nota, m_opcoes.opcoesTX2);
    QStringList texto{QStringLiteral("NumLote=") + QString::number(lote), QStringLiteral("Formato=tx2")};
    texto += nota.NFe;
    texto << QStringLiteral("ignorarmodo=true");
    m_log.exibirLog(QStringLiteral("Enviando NFe...aguardando retorno da SEFAZ"));
    m_cliente.validaException(m_cliente.postDocumento(kCaminhoNFe + QStringLiteral("envia"), texto));
    m_log.exibirLog(QStringLiteral("Processando retorno..."));
    const TRetornoManager resultado = lerConsultaLote(lote, id_nota, nota.chave_acesso.isEmpty() ? chave : nota.chave_acesso);
    // Sent alone once: whatever came back is stored, never sent again.
    aplicarRetornoNFe(resultado, false);
    exibirRetornoDocumento(m_log, resultado, QStringLiteral("NFe"));
    return resultado;
}

void CicloNFeServidor::aplicarRetornoNFe(const TRetornoManager& doServidor, bool reenviarEPEC)
{
    const TRetornoManager retorno = noRelogioDoEstado(doServidor);
    const QString& letra = retorno.situacao;
    const int id = int(retorno.id_documento);
    if (letra == QLatin1String("A")) {
        setarSituacaoNFeAutorizada(id, retorno.protocolo, retorno.dataAutorizacao, letra);
        try {
            gravarXmlNFe(retorno);
        } catch (const std::exception& e) {
            // The note is authorised whatever happened to its copy.
            m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
        }
    } else if (letra == QLatin1String("G")) {
        setarSituacaoNFeDenegada(id);
    } else if (letra == QLatin1String("C")) {
        // Cancelled at the server outside this manager: the ERP's cancellation runs once, here.
        TDadosCancelamento dados;
        cancelarNFeBanco(id, BuscaDataHoraServidor(), dados);
        setarSituacaoNFeCancelada(retorno.chaveAcesso, retorno.protocoloCancelamento, retorno.dataCancelamento, id);
    } else if (letra == QLatin1String("P")) {
        setarSituacaoNFeProcessamento(id);
        validarRegraTransportadora(id);
        if (retorno.EPEC && reenviarEPEC) {
            descartarNFe(retorno.chaveAcesso);
            reenviarNFeIgnorandoModo(id, retorno.chaveAcesso);
        }
    } else if (letra == QLatin1String("D")) {
        descartarNFe(retorno.chaveAcesso);
        setarSituacaoNFeDigitacao(id);
        setarFormaEmissaoNFe(id, 1, m_opcoes.motivoContingencia);
    }
}

void CicloNFeServidor::gravarXmlNFe(const TRetornoManager& retorno)
{
    QString xml = retorno.xmlDestinatario;
    if (xml.isEmpty()) {
        QString resposta;
        try {
            resposta = m_cliente.get(kCaminhoNFe + QStringLiteral("xml"), {{QStringLiteral("ChaveNota"), retorno.chaveAcesso}});
        } catch (const std::exception& e) {
            throw platform::Error(QStringLiteral(" Falha ao obter o XML da NFe!\r") + platform::messageOf(e));
        }
        // An error reply is no XML: what the note holds stays.
        if (m_cliente.validaExceptionSemRetornarExcecao(resposta))
            return;
        xml = resposta;
    }
    if (xml.trimmed().isEmpty())
        return;
    try {
        ::gravarXmlNFe(retorno.id_documento, QStringList{xml});
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Problemas ao setar o XML na NFe!\r") + platform::messageOf(e));
    }
}

void CicloNFeServidor::descartarNFe(const QString& chave)
{
    try {
        m_cliente.validaException(
            m_cliente.postCampos(kCaminhoNFe + QStringLiteral("descarta"), {{QStringLiteral("chaveNota"), chave}}));
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Problemas ao descartar NFe do Manager e-Doc!") + platform::messageOf(e));
    }
}

void CicloNFeServidor::resolverNFeFacade(db::DataSet& notas, const std::function<void(db::DataSet&)>& aposResolver)
{
    m_log.limparLog();
    if (m_opcoes.forma.codigo != 1) {
        if (m_opcoes.avisar)
            m_opcoes.avisar(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return;
    }
    if (!verificaSelecaoEnvioNFe(notas, QStringLiteral("R"), m_opcoes.forma, m_opcoes.motivoContingencia,
                                 QStringLiteral("\r"), m_opcoes.avisar))
        return;
    try {
        for (notas.first(); !notas.eof(); notas.next()) {
            const int id = int(notas.fieldByName(kIdNota).asInteger());
            const QString chave = notas.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed();
            if (!chave.isEmpty()) {
                resolverNFe(id, chave);
            } else {
                m_log.exibirLog(QStringLiteral("Resolvendo NFe..."));
                setarSituacaoNFeDigitacao(id);
                m_log.exibirLog(QStringLiteral("NFe Resolvida!!"));
            }
            m_log.exibirLog(QString());
        }
        if (aposResolver)
            aposResolver(notas);
    } catch (const std::exception& e) {
        m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}

TRetornoManager CicloNFeServidor::resolverNFe(int id_nota, const QString& chave)
{
    TRetornoManager resultado;
    try {
        m_log.exibirLog(QStringLiteral("Consultando NFe ..."));
        m_cliente.consultarNFePorChave(chave, resultado, id_nota, m_opcoes.pagina);
        static const QStringList pendentes{QStringLiteral("P"), QStringLiteral("REGISTRADA"), QStringLiteral("ENVIADA"),
                                           QStringLiteral("RECEBIDA")};
        if (resultado.situacao.isEmpty() || pendentes.contains(maiusculasAscii(resultado.situacao))) {
            m_log.exibirLog(QStringLiteral("Setando parâmetros ..."));
            m_log.exibirLog(QStringLiteral("Resolvendo NFe..."));
            try {
                m_cliente.validaException(
                    m_cliente.postCampos(kCaminhoNFe + QStringLiteral("resolve"), {{QStringLiteral("chaveNota"), chave}}));
            } catch (const std::exception& e) {
                const QString mensagem = platform::messageOf(e);
                // A note the server does not know, or whose certificate expired, has nothing to discard.
                if (!mensagem.contains(QLatin1String("EspdManNFeHandleNotFoundException")) &&
                    !maiusculasAscii(mensagem).contains(QLatin1String("CERTIFICADO VENCIDO"))) {
                    descartarNFe(chave);
                    setarFormaEmissaoNFe(id_nota, 1, m_opcoes.motivoContingencia);
                }
                setarSituacaoNFeDigitacao(id_nota);
                throw;
            }
            resultado = m_cliente.montarRetornoManager(id_nota, chave, QString(), m_opcoes.forma.descricao, true,
                                                       m_opcoes.pagina);
        }
        m_log.exibirLog(QStringLiteral("Processando retorno..."));
        aplicarRetornoNFe(resultado, true);
        exibirRetornoDocumento(m_log, resultado, QStringLiteral("NFe"));
    } catch (const std::exception& e) {
        m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
    return resultado;
}

void CicloNFeServidor::exportarXmlDocumento(const QString& chave, const QString& pasta, int /*id_nota*/)
{
    try {
        m_log.exibirLog(QStringLiteral("Recuperando XML"));
        const QString xml =
            m_cliente.get(kCaminhoNFe + QStringLiteral("xml"), {{QStringLiteral("ChaveNota"), chave}});
        m_cliente.validaException(xml);
        QFile arquivo(QDir(pasta).filePath(chave + QStringLiteral(".xml")));
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(xml.toUtf8()) < 0)
            throw platform::Error(QStringLiteral("Não foi possível gravar ") + arquivo.fileName());
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Problemas ao exportar XML!\r") + platform::messageOf(e);
        if (m_opcoes.mostrarErro)
            m_opcoes.mostrarErro(texto);
        throw platform::Error(texto);
    }
}

QString CicloNFeServidor::buscarXmlCancelamentoNFe(const QString& chave)
{
    try {
        const QString resposta = m_cliente.get(kCaminhoNFe + QStringLiteral("consulta"),
                                               {{QStringLiteral("limite"), QStringLiteral("1")},
                                                {QStringLiteral("Campos"), QStringLiteral("xmlcancdestinatario")},
                                                {QStringLiteral("Visao"), QStringLiteral("TspdNFe")},
                                                {QStringLiteral("Filtro"), QStringLiteral("chave=") + chave}});
        m_cliente.validaException(resposta);
        return extrairXmlProc(resposta, QStringLiteral("</procCancNFe>"));
    } catch (const std::exception&) {
        return {};
    }
}

void CicloNFeServidor::setarSituacaoNFeCancelada(const QString& chave, const QString& protocolo, const QString& data,
                                                 double id_nota)
{
    ::setarSituacaoNFeCancelada(id_nota, protocolo, data, buscarXmlCancelamentoNFe(chave));
}

bool CicloNFeServidor::cancelarNFe(double id_nota, const TDadosCancelamento& dados, db::Database& banco)
{
    const auto avisar = [this](const QString& texto) {
        if (m_opcoes.avisar)
            m_opcoes.avisar(texto);
    };
    db::Query nota;
    nota.setSqlText(QStringLiteral("SELECT /*PRG#5310*/ N.CHAVE_ACESSO, N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, "
                                   "N.SITUACAO, NVL(N.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_NFE, E.CIDADE "
                                   "FROM MERVA_NFE.NOTA_FISCAL N "
                                   "LEFT JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                                   "WHERE N.ID_NOTA_FISCAL = :ID_NOTA"));
    nota.paramByName(QStringLiteral("ID_NOTA")).setAsFloat(id_nota);
    nota.open();
    if (!verificarNotaCancelavel(nota.isEmpty() ? QString() : nota.fieldByName(QStringLiteral("SITUACAO")).asString(),
                                 m_opcoes.manifestoAtivo ? m_opcoes.manifestoAtivo(id_nota) : QString(), avisar))
        return false;
    if (!dados.cancelar)
        return false;
    const QString chave = nota.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed();
    const QDateTime dataCancelamento = nota.fieldByName(QStringLiteral("DATA_CANCELAMENTO_NFE")).asDateTime();
    // In process before the server hears of it: a lost answer is settled by a resolve. Only an
    // authorised note is claimed: another desktop may have cancelled it since it was selected.
    if (!reservarNFeParaCancelamento(id_nota)) {
        avisar(avisoNFeAlteradaAntesDoCancelamento());
        return false;
    }
    try {
        m_log.exibirLog(QStringLiteral("Configurando Cancelamento..."));
        db::Transaction transacao(banco);
        cancelarNFeBanco(id_nota, dataCancelamento, dados);
        m_log.exibirLog(QStringLiteral("Carregando dados Cancelamento..."));
        m_log.exibirLog(QStringLiteral("Recebendo Retorno..."));
        const bool nfse = m_opcoes.pagina == edoc::TipoPagina::NFSe;
        QString resposta;
        if (nfse) {
            resposta = m_cliente.postCampos(
                QStringLiteral("/ManagerAPIWeb/nfse/cancela"),
                {{QStringLiteral("NomeCidade"), nota.fieldByName(QStringLiteral("CIDADE")).asString()},
                 {QStringLiteral("SerieRPS"), nota.fieldByName(QStringLiteral("SERIE")).asString()},
                 {QStringLiteral("NumRPS"), nota.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString()},
                 {QStringLiteral("IDIntegracao"), QString::number(qint64(id_nota))},
                 {QStringLiteral("CNPJ"), m_cliente.cnpj()},
                 {QStringLiteral("Grupo"), m_cliente.grupo()}});
        } else {
            // The justification travels as a field of its own: a "&" in it cannot add a field.
            resposta = m_cliente.postCampos(
                kCaminhoNFe + QStringLiteral("cancela"),
                {{QStringLiteral("ChaveNota"), chave},
                 {QStringLiteral("Justificativa"), justificativaCancelamento(id_nota, dados.justificativa)},
                 {QStringLiteral("CNPJ"), m_cliente.cnpj()},
                 {QStringLiteral("Grupo"), m_cliente.grupo()}});
        }
        m_cliente.validaException(resposta);
        QString mensagem = separarCampos(resposta.trimmed(), m_cliente.delimitador()).mid(2).join(m_cliente.delimitador());
        TRetornoManager resultado;
        if (nfse) {
            // The NFS-e's cancellation is taken as done once the server accepted it.
            resultado.situacao = QStringLiteral("C");
            resultado.dataCancelamento = BuscaDataHoraServidor().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            mensagem = QStringLiteral("Cancelamento de NFSe feito com sucesso!");
        } else {
            m_cliente.consultarNFePorChave(chave, resultado, id_nota, m_opcoes.pagina);
        }
        const bool cancelada = resultado.situacao == QLatin1String("C");
        if (!cancelada) {
            transacao.rollback();
        } else {
            transacao.commit();
            if (nfse)
                setarSituacaoNFSeCancelada(id_nota, QString(), resultado.dataCancelamento);
            else
                setarSituacaoNFeCancelada(chave, resultado.protocoloCancelamento, resultado.dataCancelamento, id_nota);
            if (m_opcoes.cancelarSupplierPay)
                m_opcoes.cancelarSupplierPay(id_nota);
        }
        m_log.exibirLog(QString(), edoc::cor::sucesso());
        m_log.exibirLog(mensagem, edoc::cor::sucesso());
        return cancelada;
    } catch (const std::exception& e) {
        const QString mensagem = platform::messageOf(e);
        if (m_opcoes.mostrarErro) {
            const bool nfe = !m_opcoes.utilizaNFe || m_opcoes.utilizaNFe();
            m_opcoes.mostrarErro(nfe ? QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\rVerifique a "
                                                      "mensagem destacada em vermelho no campo \"Progresso\" !")
                                     : QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\rSegue abaixo o "
                                                      "erro retornado.\r") +
                                           mensagem);
        }
        throw platform::Error(mensagem);
    }
}
