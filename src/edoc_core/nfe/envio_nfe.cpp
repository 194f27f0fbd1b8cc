#include "edoc_core/nfe/envio_nfe.h"

#include "edoc_core/chave_forma_emissao.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/interpretacao_retorno.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/log_retorno.h"
#include "edoc_core/nfe/situacao_nfe.h"
#include "edoc_core/tx2/tx2_armazenamento.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/kit/componentes.h"
#include "platform/kit/operacao_kit.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <exception>

namespace {

struct NotaDoLote
{
    double id = 0;
    QString numero;
    QString chave;
};

// Any failure of a step, raised again as a plain error with the same message.
[[noreturn]] void relancarSimples(const std::exception& e)
{
    throw platform::Error(platform::messageOf(e));
}

} // namespace

void esperarProcessandoEventos(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

EnvioNFe::EnvioNFe(kit::IKitNFe& spdNFe, IExibirLog& log, ConfiguracaoEnvioNFe configuracao)
    : m_spdNFe(spdNFe), m_log(log), m_configuracao(std::move(configuracao))
{
}

bool notasEntradaESaidaMisturadas(db::DataSet& selecao)
{
    bool entrada = false;
    bool saida = false;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const int tipo = int(selecao.fieldByName(QStringLiteral("TIPO_DOCUMENTO")).asInteger());
        entrada = entrada || tipo == 0;
        saida = saida || tipo == 1;
    }
    return entrada && saida;
}

void executarEnvioNFe(IExibirLog& log, db::DataSet& selecao, const EtapasEnvioNFe& etapas,
                      const std::function<void()>& lote)
{
    const auto etapa = [&selecao](const std::function<void(db::DataSet&)>& passo) {
        if (passo)
            passo(selecao);
    };
    try {
        log.limparLog();
        if (etapas.paginaRomaneio)
            etapa(etapas.antesDoLote);
        lote();
        if (etapas.paginaRomaneio)
            etapa(etapas.depoisDoLote);
        log.exibirLog(QString(), edoc::cor::progresso());
        etapa(etapas.boletosAposFaturamento);
        try {
            etapa(etapas.valePallet);
        } catch (const std::exception&) {
            // The voucher is a courtesy print: the notes are already sent.
        }
        etapa(etapas.remarcarSelecao);
        etapa(etapas.monitoramento);
    } catch (const std::exception& e) {
        etapa(etapas.remarcarSelecao);
        log.exibirLog(QString());
        log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}

void EnvioNFe::enviarNFeFacade(db::DataSet& selecao, const EtapasEnvioNFe& etapas)
{
    executarEnvioNFe(m_log, selecao, etapas, [&] { enviarLoteNFe(selecao, etapas); });
}

QStringList EnvioNFe::arquivoAutorizado(const QString& chave) const
{
    if (chave.isEmpty())
        return {};
    QFile arquivo(QDir(m_spdNFe.DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-nfe.xml")));
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(arquivo.readAll()).split(QStringLiteral("\n")).replaceInStrings(QStringLiteral("\r"), QString());
}

void EnvioNFe::consultarRecibo(const QString& numero, int quantidade, TRetornoRecibo& recibo)
{
    try {
        recibo = lerRetornoConsultaRecibo(m_spdNFe.ConsultarRecibo(numero), quantidade);
    } catch (const std::exception&) {
        // A failed query is one attempt: the receipt keeps what it had and the next one follows.
    }
}

TRetornoManager EnvioNFe::enviarLoteNFe(db::DataSet& selecao, const EtapasEnvioNFe& etapas)
{
    // The company's certificate is read once for the whole batch and one connection carries it.
    const kit::OperacaoKit operacaoKit;
    TRetornoManager resultado;
    if (m_configuracao.paginaOrdemCompra) {
        if (notasEntradaESaidaMisturadas(selecao)) {
            const QString aviso = QStringLiteral("Por favor, selecione e envie primeiro a Nota de Entrada e depois a "
                                                 "Nota de Devolução!");
            if (m_configuracao.mostrarErro)
                m_configuracao.mostrarErro(aviso);
            else
                m_log.exibirLog(aviso, edoc::cor::falha());
            return resultado;
        }
    }

    try {
        m_log.exibirLog(QStringLiteral("Montando lote de envio NFe..."));
        QList<NotaDoLote> notas;
        QString lote;
        QString assinado;
        try {
            for (selecao.first(); !selecao.eof(); selecao.next()) {
                TNFe nota;
                nota.id_nota = int(selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asInteger());
                const QString numero = selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
                // The note is this send's only if it is still in typing now: another desktop may
                // have claimed it since the selection was read. The loser sends nothing.
                if (!reservarNFeParaEnvio(nota.id_nota)) {
                    m_log.exibirLog(QStringLiteral("NFe: ") + numero +
                                        QStringLiteral(" : não foi enviada: ela não está mais em digitação (outro "
                                                       "usuário pode estar transmitindo-a)."),
                                    edoc::cor::falha());
                    continue;
                }
                notas.append({double(nota.id_nota), numero, QString()});
                if (selecao.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger() == 1 &&
                    m_configuracao.aplicarFormaEmissao)
                    m_configuracao.aplicarFormaEmissao(nota);
                validarRegraTransportadora(nota.id_nota);
                // A note issued in contingency carries its issue mode in its key as well.
                chavearNFeParaFormaEmissao(nota.id_nota);
                if (m_configuracao.atualizarNumeroNota)
                    m_configuracao.atualizarNumeroNota(selecao);
                // The key is the one the builder read from the note now: the database may have set it.
                gerarTX2NFe(nota, m_configuracao.opcoesTX2);
                lote += textoTX2(nota.NFe) + QStringLiteral("\r\n");
                // The number too: the database may have given it when the note was claimed.
                notas.last().numero = selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
                m_log.exibirLog(QStringLiteral("NFe ") + notas.last().numero + QStringLiteral(" adicionado ao lote."));
                notas.last().chave = nota.chave_acesso;
            }
            if (notas.isEmpty())
                return resultado;

            m_log.exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"));
            // Converted, checked against the official schemas and signed before anything goes out: a
            // batch the kit refuses leaves its notes in typing.
            const QString xml =
                m_spdNFe.ConverterLoteParaXml(lote, QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false);
            assinado = m_spdNFe.AssinarNota(xml);
        } catch (const std::exception&) {
            for (const NotaDoLote& nota : notas)
                devolverNFeParaDigitacao(nota.id);
            throw;
        }
        const QString resposta = m_spdNFe.EnviarNF(QStringLiteral("1"), assinado, false);
        validaException(resposta, QStringLiteral("|"));
        const TRetornoManager envio = lerRetornoEnvio(resposta);
        m_log.exibirLog(QStringLiteral("Processando retorno..."));

        // One query after the pause, then at most `numeroTentativas` more until the batch is processed.
        TRetornoRecibo recibo;
        m_configuracao.esperar(m_configuracao.intervaloConsulta);
        consultarRecibo(envio.recibo, int(notas.size()), recibo);
        for (int tentativa = 0; recibo.cStat != QLatin1String("104") && tentativa < m_configuracao.numeroTentativas;
             ++tentativa) {
            m_configuracao.esperar(m_configuracao.intervaloConsulta);
            consultarRecibo(envio.recibo, int(notas.size()), recibo);
        }

        for (const NotaDoLote& nota : notas) {
            if (!envio.recibo.isEmpty())
                gravarReciboNFe(nota.id, envio.recibo);
            gravarXmlNFe(nota.id, arquivoAutorizado(nota.chave));
        }

        if (recibo.cStat == QLatin1String("104")) {
            for (const TRetornoManager& protocolo : recibo.protNFe) {
                const auto nota = std::find_if(notas.cbegin(), notas.cend(), [&](const NotaDoLote& n) {
                    return !n.chave.isEmpty() && n.chave == protocolo.chaveAcesso;
                });
                if (nota == notas.cend())
                    continue;
                TRetornoManager interpretado;
                interpretarRetornoManager(int(nota->id), protocolo, interpretado, m_configuracao.descricaoFormaEmissao);
                interpretado.numero_documento = nota->numero;
                aplicarSituacaoNFe(interpretado, true);
                exibirRetornoDocumento(m_log, interpretado, QStringLiteral("NFe"));
                resultado = interpretado;
            }
        } else {
            m_log.exibirLog(recibo.xMotivo, edoc::cor::progresso());
        }
    } catch (const std::exception& e) {
        relancarSimples(e);
    }

    if (etapas.emailAposAutorizacao)
        etapas.emailAposAutorizacao(selecao);
    return resultado;
}

TRetornoManager EnvioNFe::enviarNFeUnitaria(double id_nota)
{
    TRetornoManager resultado;
    try {
        m_log.exibirLog(QStringLiteral("Envio NFe..."));
        setarSituacaoNFeProcessamento(id_nota);
        TNFe nota;
        nota.id_nota = int(id_nota);
        gerarTX2NFe(nota, m_configuracao.opcoesTX2);
        QStringList linhas = nota.NFe;
        const qsizetype salvar = linhas.lastIndexOf(QStringLiteral("SALVAR"));
        linhas.insert(salvar < 0 ? linhas.size() : salvar + 1, QStringLiteral("ignorarmodo=true"));

        m_log.exibirLog(QStringLiteral("Enviando NFe...aguardando retorno da SEFAZ"));
        const QString xml = m_spdNFe.ConverterLoteParaXml(textoTX2(linhas), QStringLiteral("lkTXTDataSet"),
                                                          QStringLiteral("pl_009"), false);
        const QString resposta = m_spdNFe.EnviarNF(QStringLiteral("1"), m_spdNFe.AssinarNota(xml), false);
        validaException(resposta, QStringLiteral("|"));
        const TRetornoManager envio = lerRetornoEnvio(resposta);
        m_log.exibirLog(QStringLiteral("Processando retorno..."));
        if (envio.situacao != QLatin1String("103")) {
            exibirRetornoDocumento(m_log, envio, QStringLiteral("NFe"));
            return resultado;
        }
        const TRetornoRecibo recibo = lerRetornoConsultaRecibo(m_spdNFe.ConsultarRecibo(envio.recibo), 1);
        for (TRetornoManager protocolo : recibo.protNFe) {
            if (!envio.recibo.isEmpty())
                gravarReciboNFe(id_nota, envio.recibo);
            const QStringList arquivo = arquivoAutorizado(protocolo.chaveAcesso);
            if (!arquivo.isEmpty()) {
                gravarXmlNFe(id_nota, arquivo);
                protocolo.XML = arquivo;
            }
            interpretarRetornoManager(int(id_nota), protocolo, resultado, m_configuracao.descricaoFormaEmissao);
            aplicarSituacaoNFe(resultado, true);
            exibirRetornoDocumento(m_log, resultado, QStringLiteral("NFe"));
        }
    } catch (const std::exception& e) {
        relancarSimples(e);
    }
    return resultado;
}

void EnvioNFe::enviar_nfeEpec_completo(db::DataSet& q_notas)
{
    try {
        QString lote;
        QList<NotaDoLote> notas;
        QStringList arquivos;
        for (; !q_notas.eof(); q_notas.next()) {
            const QString arquivo = q_notas.fieldByName(QStringLiteral("ARQUIVO_NFE")).asString();
            lote += arquivo + QStringLiteral("\r\n");
            notas.append({q_notas.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat(), QString(),
                          q_notas.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed()});
            arquivos.append(arquivo);
        }
        const QString resposta = m_spdNFe.EnviarNF(QStringLiteral("1"), lote, false);
        validaException(resposta, QStringLiteral("|"));
        const TRetornoManager envio = lerRetornoEnvio(resposta);
        m_log.exibirLog(QStringLiteral("Processando retorno..."));
        if (envio.situacao != QLatin1String("103"))
            return;
        const TRetornoRecibo recibo =
            lerRetornoConsultaRecibo(m_spdNFe.ConsultarRecibo(envio.recibo), int(notas.size()));
        for (TRetornoManager protocolo : recibo.protNFe) {
            const qsizetype indice = std::distance(
                notas.cbegin(), std::find_if(notas.cbegin(), notas.cend(), [&](const NotaDoLote& n) {
                    return !n.chave.isEmpty() && n.chave == protocolo.chaveAcesso;
                }));
            if (indice >= notas.size())
                continue;
            const NotaDoLote& nota = notas.at(indice);
            if (!envio.recibo.isEmpty())
                gravarReciboNFe(nota.id, envio.recibo);
            // The authorised nfeProc replaces the signed note once the kit has it, as after a send.
            gravarXmlNFe(nota.id, arquivoAutorizado(nota.chave));
            protocolo.XML = arquivos.at(indice).split(QStringLiteral("\r\n"));
            TRetornoManager interpretado;
            interpretarRetornoManager(int(nota.id), protocolo, interpretado, m_configuracao.descricaoFormaEmissao);
            aplicarSituacaoNFe(interpretado, true);
            exibirRetornoDocumento(m_log, interpretado, QStringLiteral("NFe"));
        }
    } catch (const std::exception& e) {
        relancarSimples(e);
    }
}

void EnvioNFe::aplicarSituacaoNFe(const TRetornoManager& resultado, bool reenviarEPEC)
{
    AcoesSituacaoNFe acoes;
    acoes.reenviarEpec = [this](double id) { enviarNFeUnitaria(id); };
    acoes.voltarModoNormal = m_configuracao.voltarModoNormal;
    ::aplicarSituacaoNFe(resultado, reenviarEPEC, acoes);
}
