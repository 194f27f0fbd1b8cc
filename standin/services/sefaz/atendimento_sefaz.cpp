#include "standin/services/sefaz/atendimento_sefaz.h"

#include "platform/kit/envelope_sefaz.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/servicos_sefaz.h"
#include "platform/kit/validacao_esquema.h"
#include "standin/services/sefaz/autoridade.h"
#include "standin/services/sefaz/autoridade_interna.h"

#include <QDomDocument>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTextStream>

namespace standin::sefaz {

namespace {

// The message in the body (a lot, a document compressed or not, an event) is at most 500 KB: a
// larger one the authority reads and answers with 214. Only a body past what its web server takes
// at all (kLimiteCorpo) is refused before anything is read. A compressed document opens to at most
// ten times that limit.
constexpr qint64 kLimiteMensagem = 500 * 1024;
constexpr qint64 kLimiteDescompactado = 10 * kLimiteMensagem;
constexpr int kProfundidadeMensagem = 64;

using kit::OperacaoSefaz;

Componente componenteDo(kit::TipoDocumento tipo)
{
    switch (tipo) {
    case kit::TipoDocumento::MDFe:
        return Componente::MDFe;
    case kit::TipoDocumento::CTe:
        return Componente::CTe;
    case kit::TipoDocumento::NFe:
        break;
    }
    return Componente::NFe;
}

QString campo(const QString& xml, const char* nome)
{
    const QRegularExpression padrao(QStringLiteral("<%1(?:\\s[^>]*)?>([^<]*)</%1>").arg(QLatin1String(nome)));
    return padrao.match(xml).captured(1).trimmed();
}

RespostaHttp textoHttp(int status, const QString& texto)
{
    return RespostaHttp::texto(texto, status);
}

RespostaHttp falhaSoap(int status, const QString& codigo, const QString& motivo)
{
    return RespostaHttp::binario(kit::montarFalhaSoap(codigo, motivo), "application/soap+xml; charset=utf-8", status);
}

// The media type and the action parameter of a Content-Type ("application/soap+xml; charset=utf-8;
// action=\"...\"").
struct TipoConteudo
{
    QByteArray midia;
    QByteArray acao;
};

TipoConteudo lerTipoConteudo(const QByteArray& valor)
{
    TipoConteudo tipo;
    const QList<QByteArray> partes = valor.split(';');
    tipo.midia = partes.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < partes.size(); ++i) {
        const QByteArray parte = partes.at(i).trimmed();
        const qsizetype igual = parte.indexOf('=');
        if (igual > 0 && parte.left(igual).trimmed().toLower() == "action") {
            QByteArray acao = parte.mid(igual + 1).trimmed();
            if (acao.size() >= 2 && acao.startsWith('"') && acao.endsWith('"'))
                acao = acao.mid(1, acao.size() - 2);
            tipo.acao = acao;
        }
    }
    return tipo;
}

// The state an authorizer answers for: a state's own authority its state; the virtual authorizers
// (SVRS, SVC-RS and the others of the stand-in) as SVRS does, from Rio Grande do Sul.
QString ufDoAutorizador(const QString& autorizador)
{
    return kit::codigoUF(autorizador) > 0 ? autorizador : QStringLiteral("RS");
}

QString servicoDoAutorizador(const QString& autorizador)
{
    static const QStringList contingencia = {QStringLiteral("SVC-AN"), QStringLiteral("SVC-RS"),
                                             QStringLiteral("SVC-SP"), QStringLiteral("EPEC")};
    return contingencia.contains(autorizador) ? autorizador : QStringLiteral("normal");
}

// The issue mode a contingency service stands for, as the kind's mode ordinal; at the normal
// service, what the document's own tpEmis says (an NF-e or CT-e issued in FS-DA is registered
// there; an EPEC note comes back there to be authorised).
void definirModo(Contexto& contexto, const QString& mensagem)
{
    const QString tpEmis = campo(mensagem, "tpEmis");
    switch (contexto.componente) {
    case Componente::MDFe:
        // The authority takes a manifest whatever its issue mode: one issued in contingency comes
        // later, as it was signed.
        contexto.ignorarModo = true;
        return;
    case Componente::CTe:
        if (contexto.servico == QLatin1String("SVC-RS"))
            contexto.modo = 2;
        else if (contexto.servico == QLatin1String("SVC-SP"))
            contexto.modo = 3;
        else if (contexto.servico == QLatin1String("EPEC"))
            contexto.modo = 4;
        else
            contexto.modo = tpEmis == QLatin1String("5") ? 1 : tpEmis == QLatin1String("3") ? 5 : 0;
        // A CT-e issued in EPEC comes to the state's authority to be authorised, as the NF-e does.
        contexto.ignorarModo = contexto.servico == QLatin1String("normal") && tpEmis == QLatin1String("4");
        return;
    case Componente::NFe:
        if (contexto.servico == QLatin1String("SVC-AN"))
            contexto.modo = 1;
        else if (contexto.servico == QLatin1String("SVC-RS"))
            contexto.modo = 2;
        else if (contexto.servico == QLatin1String("EPEC"))
            contexto.modo = 3;
        // An NFC-e issued offline (9) comes to the normal service later, as it was signed.
        contexto.ignorarModo = contexto.servico == QLatin1String("normal") &&
                               (mensagem.contains(QLatin1String("<tpEmis>4</tpEmis>")) ||
                                (mensagem.contains(QLatin1String("<mod>65</mod>")) &&
                                 mensagem.contains(QLatin1String("<tpEmis>9</tpEmis>"))));
        return;
    }
}

// The state a message speaks for when no header names it (NF-e 4.00 has none).
QString ufDaMensagem(const kit::ServicoSefaz& servico, const QString& mensagem)
{
    QString cUF = campo(mensagem, "cUF");
    if (cUF.isEmpty()) {
        const QString chave = campo(mensagem, servico.tipo == kit::TipoDocumento::NFe ? "chNFe" : "chCTe");
        cUF = chave.isEmpty() ? campo(mensagem, "nRec").left(2) : chave.left(2);
    }
    if (cUF.isEmpty())
        cUF = campo(mensagem, "cOrgao");
    return kit::siglaUF(cUF.toInt());
}

// The refusal of a message that fails its schema (215 with the first failure; 225 for an NF-e
// batch), then of a query for another environment than the service's.
std::optional<QString> esquemaDoPedido(SefazSimulada& sefaz, const Contexto& contexto, const kit::ServicoSefaz& servico,
                                       const QString& mensagem)
{
    if (const auto recusa = interno::verificarEsquemaPedido(servico, mensagem))
        return respostaRecusada(sefaz, contexto, servico.operacao, recusa->cStat, recusa->xMotivo, mensagem);
    const QString tpAmb = campo(mensagem, "tpAmb");
    if (contexto.configuracao.validarAmbiente && !tpAmb.isEmpty() &&
        (servico.operacao == OperacaoSefaz::Consulta || servico.operacao == OperacaoSefaz::Status ||
         servico.operacao == OperacaoSefaz::NaoEncerrados || servico.operacao == OperacaoSefaz::RetornoAutorizacao) &&
        tpAmb != QString::number(contexto.ambiente + 1))
        return respostaRecusada(sefaz, contexto, servico.operacao, QStringLiteral("252"),
                                QStringLiteral("Rejeicao: Ambiente informado diverge do Ambiente de recebimento"), mensagem);
    return std::nullopt;
}

QString despachar(SefazSimulada& sefaz, Contexto& contexto, const kit::ServicoSefaz& servico, const QString& mensagem)
{
    switch (servico.operacao) {
    case OperacaoSefaz::Autorizacao:
        return servico.tipo == kit::TipoDocumento::NFe ? enviarLote(sefaz, contexto, mensagem)
                                                        : enviarSincrono(sefaz, contexto, mensagem);
    case OperacaoSefaz::RetornoAutorizacao:
        return consultarRecibo(sefaz, contexto, campo(mensagem, "nRec"));
    case OperacaoSefaz::Consulta:
        return consultarDocumento(sefaz, contexto,
                                  campo(mensagem, servico.tipo == kit::TipoDocumento::MDFe ? "chMDFe"
                                                  : servico.tipo == kit::TipoDocumento::CTe ? "chCTe"
                                                                                            : "chNFe"));
    case OperacaoSefaz::Status:
        return statusServico(sefaz, contexto);
    case OperacaoSefaz::Evento:
        if (servico.tipo == kit::TipoDocumento::MDFe)
            return receberEventoMDFe(sefaz, contexto, mensagem);
        if (interno::eventoEpec(mensagem))
            return receberEpec(sefaz, contexto, mensagem);
        return receberCancelamento(sefaz, contexto, mensagem);
    case OperacaoSefaz::Inutilizacao:
        return inutilizar(sefaz, contexto, mensagem);
    case OperacaoSefaz::NaoEncerrados:
        return consultarNaoEncerrados(sefaz, contexto,
                                      campo(mensagem, "CNPJ").isEmpty() ? campo(mensagem, "CPF") : campo(mensagem, "CNPJ"));
    }
    return {};
}

RespostaHttp soap(const kit::ServicoSefaz& servico, const QString& documento)
{
    return RespostaHttp::binario(kit::montarEnvelopeResposta(servico, documento), "application/soap+xml; charset=utf-8");
}

} // namespace

QString caminhoServico(const QString& autorizador, kit::Ambiente ambiente, const QString& servico)
{
    return QStringLiteral("/%1/%2/%3")
        .arg(autorizador, ambiente == kit::Ambiente::Homologacao ? QStringLiteral("homologacao") : QStringLiteral("producao"),
             servico);
}

RespostaHttp atender(SefazSimulada& sefaz, const RequisicaoSefaz& requisicao)
{
    QMutexLocker trava(&sefaz.dados().trava);
    const QStringList partes = requisicao.caminho.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const kit::ServicoSefaz* servico = partes.size() == 3 ? kit::servicoSefazPorNome(partes.at(2)) : nullptr;
    const bool homologacao = partes.value(1) == QLatin1String("homologacao");
    if (!servico || (!homologacao && partes.value(1) != QLatin1String("producao")))
        return textoHttp(404, QStringLiteral("Serviço não encontrado: %1").arg(requisicao.caminho));
    // The real services ask for the company's certificate in the TLS handshake and refuse a
    // connection without one before reading anything.
    if (requisicao.certificado.isNull())
        return textoHttp(403, QStringLiteral("Acesso negado: o serviço exige o certificado digital do cliente."));

    Atendimento registro;
    registro.quando = sefaz.agora();
    registro.servico = servico->nome;
    registro.autorizador = partes.at(0).toUpper();
    registro.tpAmb = homologacao ? 2 : 1;
    registro.cnpjCertificado = interno::cnpjDoCertificado(requisicao.certificado);
    const auto responder = [&](RespostaHttp resposta, const QString& documento = {}) {
        registro.status = resposta.status;
        registro.resposta = documento;
        registro.semResposta = resposta.falha == Falha::NuncaResponder;
        sefaz.dados().atendimentos.append(registro);
        return resposta;
    };

    // SOAP 1.2, and the operation the action names is the one of the address: a message meant for
    // another service is never read as this one's.
    const TipoConteudo tipo = lerTipoConteudo(requisicao.tipoConteudo);
    if (tipo.midia != "application/soap+xml")
        return responder(falhaSoap(415, QStringLiteral("soap12:Sender"),
                                   QStringLiteral("O serviço %1 aceita somente SOAP 1.2 (application/soap+xml).")
                                       .arg(servico->nome)));
    if (QString::fromLatin1(tipo.acao) != servico->acao())
        return responder(falhaSoap(400, QStringLiteral("soap12:Sender"),
                                   QStringLiteral("A ação SOAP \"%1\" não é a do serviço %2 (%3).")
                                       .arg(QString::fromLatin1(tipo.acao), servico->nome, servico->acao())));

    kit::ConteudoEnvelope envelope;
    try {
        envelope = kit::lerEnvelope(requisicao.corpo, kLimiteCorpo, kProfundidadeMensagem, requisicao.tipoConteudo);
    } catch (const platform::Error& erro) {
        return responder(falhaSoap(400, QStringLiteral("soap12:Sender"),
                                   QStringLiteral("Mensagem SOAP inválida: %1").arg(erro.message())));
    }
    if (envelope.falha || envelope.elemento != servico->elementoDados() || envelope.espacoNomes != servico->espacoNomes())
        return responder(falhaSoap(400, QStringLiteral("soap12:Sender"),
                                   QStringLiteral("O corpo da mensagem não é o elemento %1 do serviço %2.")
                                       .arg(servico->elementoDados(), servico->nome)));

    Contexto contexto;
    contexto.componente = componenteDo(servico->tipo);
    contexto.ambiente = homologacao ? 1 : 0;
    contexto.cnpj = registro.cnpjCertificado;
    contexto.servico = servicoDoAutorizador(registro.autorizador);
    contexto.autorizador = registro.autorizador;
    contexto.configuracao = sefaz.configuracao();

    const bool grandeDemais = envelope.documento.toUtf8().size() > kLimiteMensagem;
    QString mensagem = envelope.documento;
    std::optional<QString> recusa;
    if (grandeDemais) {
        mensagem.clear();
    } else if (servico->compactado) {
        try {
            mensagem = kit::descompactarBase64(envelope.documento, kLimiteDescompactado);
        } catch (const platform::Error& erro) {
            mensagem.clear();
            recusa = QStringLiteral("Rejeicao: Falha na descompactacao da area de dados (%1)").arg(erro.message());
        }
    } else if (envelope.documentoEmTexto) {
        mensagem.clear();
    }
    registro.mensagem = mensagem;
    contexto.uf = envelope.cUF.isEmpty() ? ufDaMensagem(*servico, mensagem) : kit::siglaUF(envelope.cUF.toInt());
    // A message that names no state it speaks for is answered by the authorizer's own.
    if (contexto.uf.isEmpty())
        contexto.uf = ufDoAutorizador(registro.autorizador);
    definirModo(contexto, mensagem);

    try {
        QString documento;
        const StatusServico status = statusDoServico(sefaz, contexto.componente, contexto.uf, contexto.servico);
        if (const auto transmissor = interno::verificarTransmissor(contexto, requisicao.certificado))
            documento = respostaRecusada(sefaz, contexto, servico->operacao, transmissor->cStat, transmissor->xMotivo,
                                         mensagem);
        else if (grandeDemais)
            documento = respostaRecusada(sefaz, contexto, servico->operacao, QStringLiteral("214"),
                                         QStringLiteral("Rejeicao: Tamanho da mensagem excedeu o limite estabelecido"));
        else if (recusa)
            documento = respostaRecusada(sefaz, contexto, servico->operacao, QStringLiteral("244"), *recusa, mensagem);
        else if (status.indisponivel && servico->operacao != OperacaoSefaz::Status)
            documento = respostaRecusada(sefaz, contexto, servico->operacao, status.cStat, status.xMotivo, mensagem);
        else if (mensagem.isEmpty())
            documento = respostaRecusada(sefaz, contexto, servico->operacao, QStringLiteral("215"),
                                         QStringLiteral("Rejeicao: Falha no schema XML (mensagem vazia)"));
        else if (const auto refugo = esquemaDoPedido(sefaz, contexto, *servico, mensagem))
            documento = *refugo;
        else
            documento = despachar(sefaz, contexto, *servico, mensagem);
        if (sefaz.dados().respostaPerdida) {
            sefaz.dados().respostaPerdida = false;
            RespostaHttp perdida;
            perdida.falha = Falha::NuncaResponder;
            return responder(perdida, documento);
        }
        return responder(soap(*servico, documento), documento);
    } catch (const FalhaDeRede& falha) {
        sefaz.dados().respostaPerdida = false;
        RespostaHttp resposta;
        if (falha.tipo == Resultado::TempoEsgotado)
            resposta.falha = Falha::NuncaResponder;
        else if (falha.tipo == Resultado::Http500)
            resposta = textoHttp(500, falha.mensagem.isEmpty() ? QStringLiteral("Internal Server Error") : falha.mensagem);
        else
            resposta = falhaSoap(500, QStringLiteral("soap12:Receiver"),
                                 falha.mensagem.isEmpty() ? QStringLiteral("Falha interna do serviço") : falha.mensagem);
        return responder(resposta);
    } catch (const ErroEstado& erro) {
        sefaz.dados().respostaPerdida = false;
        QTextStream(stderr) << QStringLiteral("SEFAZ simulada: %1\n").arg(erro.message()) << Qt::flush;
        return responder(falhaSoap(500, QStringLiteral("soap12:Receiver"), erro.message()));
    }
}

} // namespace standin::sefaz
