#include "platform/kit/kit.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/componente_base.h"
#include "platform/kit/cte_xml.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/layout_xml.h"
#include "platform/kit/mdfe_xml.h"
#include "platform/kit/nfe_xml.h"
#include "platform/kit/mensagens_sefaz.h"
#include "platform/kit/nfce_qrcode.h"
#include "platform/kit/trechos_xml.h"
#include "platform/kit/tx2_texto.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QXmlStreamReader>
#include <utility>

namespace kit {

namespace {

QString barras(QString caminho)
{
    return caminho.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString campo(const QString& xml, const char* nome)
{
    return textoDoElemento(xml, QString::fromLatin1(nome));
}

QString chaveDoDocumento(const QString& xml, const char* prefixo)
{
    return chaveDoId(xml, QString::fromLatin1(prefixo));
}

// A date-time written without its offset takes the separate time zone.
QString comFuso(const QString& dhEvento, const QString& fuso)
{
    static const QRegularExpression semFuso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$"));
    const QString dh = dhEvento.trimmed();
    return dh + (semFuso.match(dh).hasMatch() ? fuso.trimmed() : QString());
}

// A reply of the kit itself, in the authority's shape, for a manifest that does not go to the
// authority: registered in offline contingency, or refused because its issue mode is not the
// component's.
QString respostaLocalMDFe(int tpAmb, const QString& uf, const QString& chave, const QString& cStat,
                          const QString& xMotivo)
{
    const std::optional<int> fuso = fusoDaUF(codigoUF(uf));
    const QDateTime agora = QDateTime::currentDateTimeUtc().toOffsetFromUtc(fuso.value_or(-3 * 3600));
    const QString protocolo =
        chaveBemFormada(chave)
            ? QStringLiteral("<protMDFe versao=\"3.00\"><infProt><tpAmb>%1</tpAmb><verAplic>KIT</verAplic>"
                             "<chMDFe>%2</chMDFe><dhRecbto>%3</dhRecbto><cStat>%4</cStat><xMotivo>%5</xMotivo></infProt>"
                             "</protMDFe>")
                  .arg(tpAmb)
                  .arg(chave, agora.toString(Qt::ISODate), cStat, xMotivo.toHtmlEscaped())
            : QString();
    return QStringLiteral("<retMDFe versao=\"3.00\" xmlns=\"%1\"><tpAmb>%2</tpAmb><cUF>%3</cUF><verAplic>KIT</verAplic>"
                          "<cStat>%4</cStat><xMotivo>%5</xMotivo>%6</retMDFe>")
        .arg(kNamespaceMDFe)
        .arg(tpAmb)
        .arg(codigoUF(uf), 2, 10, QLatin1Char('0'))
        .arg(cStat, xMotivo.toHtmlEscaped(), protocolo);
}

// What the caller hands over to be sent must at least be XML: a text that is not is a fault of the
// caller, never a message for the authority.
void exigirXml(const QString& xml, const char* documento)
{
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd())
        leitor.readNext();
    if (leitor.hasError() || xml.trimmed().isEmpty())
        throw ErroKit(QStringLiteral("XML do %1 ilegível: %2")
                          .arg(QLatin1String(documento),
                               xml.trimmed().isEmpty() ? QStringLiteral("texto vazio") : leitor.errorString()));
}

// A request checked before it is signed: only the missing signature is allowed.
void exigirEsquemaSemAssinatura(const QString& mensagem, const QString& arquivoEsquema)
{
    QList<FalhaEsquema> falhas;
    for (const FalhaEsquema& falha : validarEsquema(mensagem, arquivoEsquema))
        if (!falha.motivo.contains(QLatin1String("Signature")))
            falhas.append(falha);
    if (!falhas.isEmpty())
        throw ErroKit(descreverFalhas(falhas));
}

QString lerArquivoKit(const QString& caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
}

bool excecao(const QString& resposta)
{
    return resposta.startsWith(QLatin1String("EXCEPTION"));
}

// A registered cancellation (135 in the event's answer) is left in the XML folder as the signed
// event with its answer; it marks the printed document.
void registrarCancelamento(const ArquivosKit& arquivos, const PedidoCancelamento& pedido, const QString& evento,
                           const QString& resposta)
{
    if (excecao(resposta))
        return;
    const QString grupo = pedido.tipo == TipoDocumento::CTe ? QStringLiteral("retEventoCTe") : QStringLiteral("retEvento");
    const QString retorno = trechosDoElemento(resposta, grupo).value(0);
    if (campo(retorno, "cStat") == QLatin1String("135"))
        arquivos.gravarEvento(arquivoCancelamento(pedido.tipo, pedido.chave, pedido.nSeqEvento),
                              procEventoCancelamento(pedido.tipo, evento, retorno));
}

class KitMDFe final : public ComponenteBase, public IKitMDFe
{
public:
    KitMDFe() : ComponenteBase(TipoDocumento::MDFe) {}

    ModoMDFe ModoOperacao() const override { return m_modo; }
    void setModoOperacao(ModoMDFe modo) override
    {
        trocarModo(int(modo), [this, modo] { m_modo = modo; });
    }
    QString DiretorioXmlDestinatario() const override { return diretorioXml(); }

    // The manifest is checked against the official schemas here, before it is signed: a document
    // the authority would refuse with 215 is never sent.
    QString ConverterTx2ParaXml(const QString& tx2) override
    {
        return executar(QStringLiteral("ConverterTx2ParaXml"), {tx2}, [&] {
            exigirConfigurado();
            const QString xml = converterMDFe(lerTx2(tx2));
            exigirValido(mdfe::validarMDFe(xml, false));
            return xml;
        });
    }
    QString AssinarMDFe(const QString& xml) override
    {
        return executar(QStringLiteral("AssinarMDFe"), {xml}, [&] {
            const QString assinado = incluirQrCodeMDFe(assinar(xml, QStringLiteral("infMDFe")));
            exigirValido(mdfe::validarMDFe(assinado));
            return assinado;
        });
    }
    // In offline contingency the manifest does not go to the authority: the kit registers it
    // (signed, in its XML folder) and answers itself. A manifest whose issue mode is not the
    // component's is refused before it leaves.
    QString EnviarMDFeSincrono(const QString& xmlAssinado) override
    {
        return executar(QStringLiteral("EnviarMDFeSincrono"), {xmlAssinado}, [&] {
            exigirConfigurado();
            const QString documento = semDeclaracao(xmlAssinado).trimmed();
            exigirXml(documento, "MDF-e");
            const QString chave = chaveDoDocumento(documento, "MDFe");
            const bool contingencia = m_modo == ModoMDFe::moContingencia;
            const QString tpEmis = campo(documento, "tpEmis");
            // Back in normal mode, a manifest this kit registered in offline contingency goes to the
            // authority as it was printed (same key, tpEmis 2, its signature).
            const bool registradoEmContingencia =
                !contingencia && tpEmis == QLatin1String("2") && chaveBemFormada(chave) &&
                semDeclaracao(lerArquivoKit(arquivos().arquivoDocumento(chave))).trimmed() == documento;
            if (!tpEmis.isEmpty() && !registradoEmContingencia &&
                tpEmis != (contingencia ? QLatin1String("2") : QLatin1String("1")))
                return respostaLocalMDFe(tpAmb(), UF(), chave, QStringLiteral("570"),
                                         QStringLiteral("Rejeicao: tpEmis incompativel com o modo de operacao do componente"));
            if (contingencia) {
                arquivos().gravarContingencia(chave, documento);
                return respostaLocalMDFe(tpAmb(), UF(), chave, QStringLiteral("999"),
                                         QStringLiteral("MDF-e REGISTRADA em contingencia (999)"));
            }
            // Kept before it leaves: an authorisation whose reply is lost still gets its file when a
            // query reports it.
            arquivos().guardarAssinados(documento);
            const QString resposta = chamarSefaz(OperacaoSefaz::Autorizacao, documento);
            if (!excecao(resposta))
                arquivos().registrarResposta(resposta);
            return resposta;
        });
    }
    QString ConsultarMDFe(const QString& chave) override
    {
        return executar(QStringLiteral("ConsultarMDFe"), {chave}, [&] {
            exigirConfigurado();
            const QString mensagem = mensagemConsulta(TipoDocumento::MDFe, tpAmb(), chave.trimmed());
            exigirValido(validarEsquema(mensagem, esquema::kConsSitMDFe));
            const QString resposta = chamarSefaz(OperacaoSefaz::Consulta, mensagem, true);
            if (!excecao(resposta))
                arquivos().registrarResposta(resposta);
            return resposta;
        });
    }
    QString ConsultarMDFeNaoEncerrados() override
    {
        return executar(QStringLiteral("ConsultarMDFeNaoEncerrados"), {}, [&] {
            exigirConfigurado();
            const QString mensagem = mensagemNaoEncerrados(tpAmb(), CNPJ());
            exigirValido(validarEsquema(mensagem, esquema::kConsMDFeNaoEnc));
            return chamarSefaz(OperacaoSefaz::NaoEncerrados, mensagem, true);
        });
    }
    QString CancelarMDFe(const QString& chave, const QString& protocolo, const QString& justificativa,
                         const QString& dhEvento, const QString& sequencia, const QString& fuso) override
    {
        return executar(QStringLiteral("CancelarMDFe"), {chave, protocolo, justificativa, dhEvento, sequencia, fuso},
                        [&] {
                            mdfe::PedidoEvento pedido = pedidoEvento(mdfe::kCancelamento, chave, dhEvento, fuso,
                                                                     sequencia);
                            pedido.nProt = protocolo.trimmed();
                            // The layout's text allows no line break: lines become blanks.
                            pedido.xJust = justificativa.simplified();
                            return enviarEvento(pedido);
                        });
    }
    QString EncerrarMDFe(const QString& chave, const QString& protocolo, const QString& dhEvento,
                         const QString& sequencia, const QString& dataEncerramento, const QString& cUF,
                         const QString& cMun, const QString& fuso, const QString& encerradoPorTerceiro) override
    {
        return executar(QStringLiteral("EncerrarMDFe"),
                        {chave, protocolo, dhEvento, sequencia, dataEncerramento, cUF, cMun, fuso, encerradoPorTerceiro},
                        [&] {
                            mdfe::PedidoEvento pedido = pedidoEvento(mdfe::kEncerramento, chave, dhEvento, fuso,
                                                                     sequencia);
                            pedido.nProt = protocolo.trimmed();
                            pedido.dtEnc = dataEncerramento.trimmed();
                            pedido.cUF = cUF.trimmed().rightJustified(2, QLatin1Char('0'));
                            pedido.cMun = somenteDigitos(cMun).rightJustified(7, QLatin1Char('0'));
                            return enviarEvento(pedido);
                        });
    }
    void ExportarMDFe(const QString& xml, const QString& layout, const QString& arquivoPdf, int formato) override
    {
        executarSemRetorno(QStringLiteral("ExportarMDFe"), {xml, layout, arquivoPdf, QString::number(formato)},
                           [&] { exportarPdf(xml, barras(layout), arquivoPdf, formato); });
    }
    void EnviaEmailXMLMDFe(const QString& arquivoXml, const QString& arquivoPdf, const QString& endereco,
                           const QStringList& outrosAnexos) override
    {
        executarSemRetorno(QStringLiteral("EnviaEmailXMLMDFe"), QStringList{arquivoXml, arquivoPdf, endereco} + outrosAnexos,
                           [&] { enviarEmail(endereco, QStringList{arquivoXml, arquivoPdf} + outrosAnexos); });
    }
    void ImprimirMDFe(const QString& xml, const QString& layout, const QString& impressora) override
    {
        executarSemRetorno(QStringLiteral("ImprimirMDFe"), {xml, layout, impressora},
                           [&] { imprimir(xml, barras(layout), impressora); });
    }

protected:
    int modoAtual() const override { return int(m_modo); }
    void definirModoInicial(int modo) override { m_modo = modo == 1 ? ModoMDFe::moContingencia : ModoMDFe::moNormal; }
    // An MDF-e in contingency is issued off-line: there is no service to ask, and the issue is
    // always possible.
    QString statusSemSefaz() const override
    {
        if (m_modo != ModoMDFe::moContingencia)
            return {};
        const int cUF = codigoUF(UF());
        const QDateTime agora = QDateTime::currentDateTimeUtc().toOffsetFromUtc(fusoDaUF(cUF).value_or(-3 * 3600));
        return QStringLiteral("<retConsStatServMDFe versao=\"3.00\" xmlns=\"%1\"><tpAmb>%2</tpAmb><verAplic>KIT</verAplic>"
                              "<cStat>107</cStat><xMotivo>Servico em Operacao (contingencia off-line)</xMotivo>"
                              "<cUF>%3</cUF><dhRecbto>%4</dhRecbto></retConsStatServMDFe>")
            .arg(kNamespaceMDFe)
            .arg(tpAmb())
            .arg(cUF, 2, 10, QLatin1Char('0'))
            .arg(agora.toString(Qt::ISODate));
    }

private:
    static void exigirValido(const QList<FalhaEsquema>& falhas)
    {
        if (!falhas.isEmpty())
            throw ErroKit(descreverFalhas(falhas));
    }

    // The common part of an event of this component: its environment, the emitter, the date-time
    // with its offset (the separate time zone is added to a date-time written without one).
    mdfe::PedidoEvento pedidoEvento(const QString& tpEvento, const QString& chave, const QString& dhEvento,
                                    const QString& fuso, const QString& sequencia) const
    {
        exigirConfigurado();
        mdfe::PedidoEvento pedido;
        pedido.tpEvento = tpEvento;
        pedido.chave = chave.trimmed();
        pedido.tpAmb = int(ambiente()) + 1;
        pedido.cnpj = somenteDigitos(CNPJ());
        pedido.dhEvento = comFuso(dhEvento, fuso);
        pedido.nSeqEvento = qMax(1, sequencia.toInt());
        return pedido;
    }

    // Signs the event, checks it against its schemas (nothing is sent otherwise), sends it, and
    // for a registered event leaves its procEventoMDFe in the XML folder.
    QString enviarEvento(const mdfe::PedidoEvento& pedido)
    {
        const QString assinado = assinar(mdfe::montarEvento(pedido), QStringLiteral("infEvento"));
        exigirValido(mdfe::validarEvento(assinado));
        const QString resposta = chamarSefaz(OperacaoSefaz::Evento, assinado, true);
        if (!excecao(resposta) && campo(resposta, "cStat") == QLatin1String("135"))
            arquivos().gravarEvento(mdfe::arquivoProcEvento(pedido.tpEvento, pedido.chave, pedido.nSeqEvento),
                                    mdfe::procEvento(assinado, resposta));
        return resposta;
    }

    ModoMDFe m_modo = ModoMDFe::moNormal;
};

class KitNFe final : public ComponenteBase, public IKitNFe
{
public:
    KitNFe() : ComponenteBase(TipoDocumento::NFe) {}

    void LoadConfig(const QString& caminhoIni) override
    {
        ComponenteBase::LoadConfig(caminhoIni);
        QSettings configuracao(caminhoIni, QSettings::IniFormat);
        m_enderecosNFCe.ler(configuracao);
        // The DANFE layout the managers name; the kit draws its own page, the file only has to exist.
        const QString layout = diretorioTemplates() + QStringLiteral("Danfe/retrato.rtm");
        if (!QFile::exists(layout) && QDir().mkpath(diretorioTemplates() + QStringLiteral("Danfe"))) {
            QFile arquivo(layout);
            if (arquivo.open(QIODevice::WriteOnly))
                arquivo.write("DANFE retrato (layout padrao do kit)\n");
        }
    }

    ModoNFe ModoOperacao() const override { return m_modo; }
    void setModoOperacao(ModoNFe modo) override
    {
        trocarModo(int(modo), [this, modo] { m_modo = modo; });
    }
    QString DiretorioXmlDestinatario() const override { return diretorioXml(); }
    QString DiretorioTemplates() const override { return diretorioTemplates(); }

    QString ConverterLoteParaXml(const QString& tx2, const QString& tipoLayout, const QString& pacote,
                                 bool exportar) override
    {
        return executar(QStringLiteral("ConverterLoteParaXml"),
                        {tx2, tipoLayout, pacote, exportar ? QStringLiteral("true") : QStringLiteral("false")}, [&] {
                            exigirConfigurado();
                            const DocumentoTx2 documento = lerTx2(tx2);
                            // "ignorarmodo=true" after the note: the next send ignores the mode.
                            m_ignorarModo = documento.valor(QStringLiteral("ignorarmodo")).compare(
                                                QLatin1String("true"), Qt::CaseInsensitive) == 0;
                            const QString lote = documento.valor(QStringLiteral("NumLote"));
                            const QString xml = converterLoteNFe(documento, lote.isEmpty() ? QStringLiteral("1") : lote);
                            // A note the schema refuses never leaves: the failure names its element.
                            const QList<FalhaEsquema> falhas = nfe::validarLoteNFe(xml, false);
                            if (!falhas.isEmpty())
                                throw ErroKit(descreverFalhas(falhas));
                            // The notes issued now: the send that follows registers those issued in
                            // contingency instead of transmitting them.
                            m_emitidas.clear();
                            for (const QString& nota : trechosDoElemento(xml, QStringLiteral("NFe")))
                                m_emitidas.insert(chaveDoDocumento(nota, "NFe"));
                            return xml;
                        });
    }
    QString AssinarNota(const QString& xml) override
    {
        return executar(QStringLiteral("AssinarNota"), {xml}, [&] {
            // An NFC-e carries its QR code beside the signed part.
            const QString assinado = nfce::incluirQrCode(assinar(xml, QStringLiteral("infNFe")), m_csc, m_enderecosNFCe);
            const QList<FalhaEsquema> falhas = nfe::validarLoteNFe(assinado);
            if (!falhas.isEmpty())
                throw ErroKit(descreverFalhas(falhas));
            // A note the EPEC cannot register is refused here, before anything is sent.
            if (m_modo == ModoNFe::moEPEC && !m_ignorarModo)
                for (const QString& nota : trechosDoElemento(assinado, QStringLiteral("NFe")))
                    if (campo(nota, "tpEmis") == QLatin1String("4"))
                        exigirDadosEpec(nota);
            return assinado;
        });
    }
    QString EnviarNF(const QString& lote, const QString& xmlAssinado, bool compactado) override
    {
        return executar(QStringLiteral("EnviarNF"),
                        {lote, xmlAssinado, compactado ? QStringLiteral("true") : QStringLiteral("false")}, [&] {
                            exigirConfigurado();
                            const bool ignorar = std::exchange(m_ignorarModo, false);
                            const QSet<QString> emitidas = std::exchange(m_emitidas, {});
                            const QString mensagem = mensagemLoteNFe(lote, xmlAssinado);
                            const QList<FalhaEsquema> falhas = nfe::validarLoteNFe(mensagem);
                            if (!falhas.isEmpty())
                                throw ErroKit(descreverFalhas(falhas));
                            const QStringList notas = trechosDoElemento(mensagem, QStringLiteral("NFe"));
                            bool registrar = !ignorar && !notas.isEmpty();
                            bool fsda = false;
                            bool aoNormal = false;
                            for (const QString& nota : notas) {
                                registrar = registrar && emitidas.contains(chaveDoDocumento(nota, "NFe"));
                                const QString tpEmis = campo(nota, "tpEmis");
                                fsda = fsda || tpEmis == QLatin1String("5");
                                aoNormal = aoNormal || tpEmis == QLatin1String("4") || tpEmis == QLatin1String("5");
                            }
                            // Issued now in EPEC or FS-DA: registered, not transmitted.
                            if (registrar && (m_modo == ModoNFe::moEPEC || fsda))
                                return registrarLote(notas);
                            arquivos().guardarAssinados(xmlAssinado);
                            // A note issued in EPEC or FS-DA is authorised by the state's own
                            // authority, whatever service the component's mode names.
                            return chamarSefaz(OperacaoSefaz::Autorizacao, mensagem, ignorar || aoNormal);
                        });
    }
    QString ConsultarRecibo(const QString& recibo) override
    {
        return executar(QStringLiteral("ConsultarRecibo"), {recibo}, [&] {
            exigirConfigurado();
            // The receipt of a batch this kit registered itself is answered once, by the kit.
            if (m_recibosLocais.contains(recibo.trimmed()))
                return m_recibosLocais.take(recibo.trimmed());
            const QString mensagem = mensagemRecibo(tpAmb(), recibo.trimmed());
            exigirEsquema(mensagem, esquema::kConsReciNFe);
            const QString resposta = chamarSefaz(OperacaoSefaz::RetornoAutorizacao, mensagem);
            if (!excecao(resposta))
                arquivos().registrarResposta(resposta);
            return resposta;
        });
    }
    QString ConsultarNF(const QString& chave) override
    {
        return executar(QStringLiteral("ConsultarNF"), {chave}, [&] {
            exigirConfigurado();
            const QString mensagem = mensagemConsulta(TipoDocumento::NFe, tpAmb(), chave.trimmed());
            exigirEsquema(mensagem, esquema::kConsSitNFe);
            const QString resposta = chamarSefaz(OperacaoSefaz::Consulta, mensagem);
            if (!excecao(resposta))
                arquivos().registrarResposta(resposta);
            return resposta;
        });
    }
    QString CancelarNFeEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                              const QString& dhEvento, int sequencia, const QString& fuso,
                              const QString& idLote) override
    {
        return executar(QStringLiteral("CancelarNFeEvento"),
                        {chave, protocolo, justificativa, dhEvento, QString::number(sequencia), fuso, idLote}, [&] {
                            exigirConfigurado();
                            PedidoCancelamento pedido;
                            pedido.tipo = TipoDocumento::NFe;
                            pedido.tpAmb = tpAmb();
                            pedido.cnpj = CNPJ();
                            pedido.chave = chave.trimmed();
                            pedido.dhEvento = comFuso(dhEvento, fuso);
                            pedido.nSeqEvento = qMax(1, sequencia);
                            pedido.nProt = protocolo.trimmed();
                            pedido.xJust = justificativa.simplified();
                            const QString evento = assinar(mensagemCancelamento(pedido), QStringLiteral("infEvento"));
                            const QString lote = mensagemLoteEventoNFe(idLote, evento);
                            // The authority would refuse it with 215: nothing leaves that its schema refuses.
                            exigirEsquema(lote, esquema::kEnvEventoCancNFe);
                            const QString resposta = chamarSefaz(OperacaoSefaz::Evento, lote);
                            registrarCancelamento(arquivos(), pedido, evento, resposta);
                            return resposta;
                        });
    }
    void ExportarDanfe(const QString& lote, const QString& xml, const QString& layout, int formato,
                       const QString& arquivoPdf, bool cnpjOutroEmitente) override
    {
        executarSemRetorno(QStringLiteral("ExportarDanfe"),
                           {lote, xml, layout, QString::number(formato), arquivoPdf,
                            cnpjOutroEmitente ? QStringLiteral("true") : QStringLiteral("false")},
                           [&] { exportarPdf(xml, barras(layout), arquivoPdf, formato); });
    }
    void ImprimirDanfe(const QString& lote, const QString& xml, const QString& layout,
                       const QString& impressora) override
    {
        executarSemRetorno(QStringLiteral("ImprimirDanfe"), {lote, xml, layout, impressora},
                           [&] { imprimir(xml, barras(layout), impressora); });
    }
    void EnviarNotaDestinatarioAnexos(const QString& arquivoPdf, const QString& arquivoXml,
                                      const QStringList& outrosAnexos) override
    {
        executarSemRetorno(QStringLiteral("EnviarNotaDestinatarioAnexos"),
                           QStringList{arquivoPdf, arquivoXml} + outrosAnexos,
                           [&] { enviarEmail(QString(), QStringList{arquivoPdf, arquivoXml} + outrosAnexos); });
    }
    QString InutilizarNF(const QString& idNota, const QString& ano, const QString& cnpj, const QString& modelo,
                         const QString& serie, const QString& numeroInicial, const QString& numeroFinal,
                         const QString& justificativa) override
    {
        return executar(QStringLiteral("InutilizarNF"),
                        {idNota, ano, cnpj, modelo, serie, numeroInicial, numeroFinal, justificativa}, [&] {
                            exigirConfigurado();
                            const QString mensagem =
                                mensagemInutilizacaoNFe(tpAmb(), codigoUF(UF()), ano, cnpj, modelo, serie, numeroInicial,
                                                        numeroFinal, justificativa);
                            // Checked before it is signed and again signed: a series "abc" never leaves.
                            exigirEsquemaSemAssinatura(mensagem, esquema::kInutNFe);
                            const QString assinada = assinar(mensagem, QStringLiteral("infInut"));
                            exigirEsquema(assinada, esquema::kInutNFe);
                            return chamarSefaz(OperacaoSefaz::Inutilizacao, assinada);
                        });
    }

protected:
    int modoAtual() const override { return int(m_modo); }
    void definirModoInicial(int modo) override { m_modo = modo >= 0 && modo <= 3 ? ModoNFe(modo) : ModoNFe::moNormal; }
    QString servicoDoModo() const override
    {
        switch (m_modo) {
        case ModoNFe::moSVCAN:
            return QStringLiteral("SVC-AN");
        case ModoNFe::moSVCRS:
            return QStringLiteral("SVC-RS");
        case ModoNFe::moEPEC:
            return QStringLiteral("EPEC");
        case ModoNFe::moNormal:
            break;
        }
        return {};
    }

public:
    void setIdCSC(const QString& id) override { m_csc.id = id; }
    void setCSC(const QString& csc) override { m_csc.codigo = csc; }

private:
    // The batch's notes issued in contingency: FS-DA ones kept here, EPEC ones registered by their
    // event, every other one refused (570). Answered as a batch received, its receipt kept for the
    // query that follows; a failure to reach the EPEC service ends the registration there (the
    // notes not reached are left out of the receipt), or is the answer when none was reached.
    QString registrarLote(const QStringList& notas)
    {
        const bool epec = m_modo == ModoNFe::moEPEC;
        QList<ProtocoloLocal> protocolos;
        for (const QString& nota : notas) {
            const QString tpEmis = campo(nota, "tpEmis");
            if (tpEmis != (epec ? QLatin1String("4") : QLatin1String("5"))) {
                protocolos.append(recusarModo(chaveDoDocumento(nota, "NFe")));
                continue;
            }
            if (!epec) {
                protocolos.append(registrarFsda(nota));
                continue;
            }
            QString excecao;
            const ProtocoloLocal protocolo = registrarEpec(nota, excecao);
            if (!excecao.isEmpty()) {
                if (protocolos.isEmpty())
                    return excecao;
                break;
            }
            protocolos.append(protocolo);
        }
        const int cUF = codigoUF(UF());
        const QString agora = agoraNoEstado(cUF);
        // cUF + "9" (received by the kit, not the authority) + year + a sequence of this process.
        static qint64 sequencia = QDateTime::currentMSecsSinceEpoch() % 10000000000LL;
        sequencia = (sequencia + 1) % 10000000000LL;
        const QString nRec = QStringLiteral("%1").arg(cUF, 2, 10, QLatin1Char('0')) + QLatin1Char('9') + agora.mid(2, 2) +
                             QStringLiteral("%1").arg(sequencia, 10, 10, QLatin1Char('0'));
        m_recibosLocais.insert(nRec, respostaReciboLocalNFe(tpAmb(), cUF, nRec, agora, protocolos));
        return respostaLoteLocalNFe(tpAmb(), cUF, nRec, agora);
    }

    ModoNFe m_modo = ModoNFe::moNormal;
    bool m_ignorarModo = false;
    nfce::Csc m_csc;
    nfce::EnderecosNFCe m_enderecosNFCe;
    QSet<QString> m_emitidas;
    QHash<QString, QString> m_recibosLocais;
};

class KitCTe final : public ComponenteBase, public IKitCTe
{
public:
    KitCTe() : ComponenteBase(TipoDocumento::CTe) {}

    ModoCTe ModoOperacao() const override { return m_modo; }
    void setModoOperacao(ModoCTe modo) override
    {
        trocarModo(int(modo), [this, modo] { m_modo = modo; });
    }
    QString DiretorioXmlTomadorServico() const override { return diretorioXml(); }

    QString GerarXMLporTX2(const QString& tx2) override
    {
        return executar(QStringLiteral("GerarXMLporTX2"), {tx2}, [&] {
            exigirConfigurado();
            const QString xml = converterCTe(lerTx2(tx2));
            exigirValidoCTe(cte::validarCTe(xml, false));
            // The CT-e issued now: the send that follows registers it when it is issued in contingency.
            m_emitido = chaveDoDocumento(xml, "CTe");
            return xml;
        });
    }
    // The QR code goes in after the signature, outside the signed part; a CT-e the authority would
    // refuse by its schemas is never handed back.
    QString AssinarCT(const QString& xml) override
    {
        return executar(QStringLiteral("AssinarCT"), {xml}, [&] {
            const QString assinado = incluirQrCodeCTe(assinar(xml, QStringLiteral("infCte")));
            exigirValidoCTe(cte::validarCTe(assinado));
            // A CT-e the EPEC cannot register is refused here, before anything is sent.
            if (m_modo == ModoCTe::moEPEC && campo(assinado, "tpEmis") == QLatin1String("4"))
                exigirDadosEpec(semDeclaracao(assinado));
            return assinado;
        });
    }
    QString EnviarCTSincrono(const QString& xmlAssinado) override
    {
        return executar(QStringLiteral("EnviarCTSincrono"), {xmlAssinado}, [&] {
            exigirConfigurado();
            const QString documento = semDeclaracao(xmlAssinado).trimmed();
            exigirXml(documento, "CT-e");
            const QString chave = chaveDoDocumento(documento, "CTe");
            const bool emitido = chaveBemFormada(chave) && chave == std::exchange(m_emitido, {});
            const QString tpEmis = campo(documento, "tpEmis");
            // Issued now in FS-DA or EPEC: registered, not transmitted.
            const bool fsda = m_modo == ModoCTe::moFSDA;
            if (emitido && (fsda || m_modo == ModoCTe::moEPEC)) {
                ProtocoloLocal protocolo;
                if (tpEmis != (fsda ? QLatin1String("5") : QLatin1String("4"))) {
                    protocolo = recusarModo(chave);
                } else if (fsda) {
                    protocolo = registrarFsda(documento);
                } else {
                    QString falha;
                    protocolo = registrarEpec(documento, falha);
                    if (!falha.isEmpty())
                        return falha;
                }
                return respostaLocalCTe(tpAmb(), codigoUF(UF()), protocolo);
            }
            arquivos().guardarAssinados(xmlAssinado);
            // A CT-e issued in EPEC or FS-DA is authorised by the state's own authority, whatever
            // service the component's mode names.
            const bool aoNormal = tpEmis == QLatin1String("4") || tpEmis == QLatin1String("5");
            const QString resposta = chamarSefaz(OperacaoSefaz::Autorizacao, documento, aoNormal);
            if (!excecao(resposta))
                arquivos().registrarResposta(resposta);
            return resposta;
        });
    }
    QString ConsultarCT(const QString& chave) override
    {
        return executar(QStringLiteral("ConsultarCT"), {chave}, [&] {
            exigirConfigurado();
            const QString mensagem = mensagemConsulta(TipoDocumento::CTe, tpAmb(), chave.trimmed());
            exigirEsquema(mensagem, esquema::kConsSitCTe);
            const QString resposta = chamarSefaz(OperacaoSefaz::Consulta, mensagem);
            if (!excecao(resposta))
                arquivos().registrarResposta(resposta);
            return resposta;
        });
    }
    QString CancelarCTEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                             const QString& dhEvento, const QString& sequencia) override
    {
        return executar(QStringLiteral("CancelarCTEvento"), {chave, protocolo, justificativa, dhEvento, sequencia}, [&] {
            exigirConfigurado();
            PedidoCancelamento pedido;
            pedido.tipo = TipoDocumento::CTe;
            pedido.tpAmb = tpAmb();
            pedido.cnpj = CNPJ();
            pedido.chave = chave.trimmed();
            pedido.dhEvento = dhEvento.trimmed();
            pedido.nSeqEvento = qMax(1, sequencia.toInt());
            pedido.nProt = protocolo.trimmed();
            pedido.xJust = justificativa.simplified();
            const QString evento = assinar(mensagemCancelamento(pedido), QStringLiteral("infEvento"));
            // The event and its own group, each by its schema, as the authority checks them.
            exigirEsquema(evento, esquema::kEventoCTe);
            const QList<FalhaEsquema> grupo = validarParte(evento, QStringLiteral("evCancCTe"), esquema::kEvCancCTe);
            if (!grupo.isEmpty())
                throw ErroKit(descreverFalhas(grupo));
            const QString resposta = chamarSefaz(OperacaoSefaz::Evento, evento);
            registrarCancelamento(arquivos(), pedido, evento, resposta);
            return resposta;
        });
    }
    void ExportarDACTEParaPDF(const QString& xml, const QString& layout, const QString& arquivo, int formato) override
    {
        executarSemRetorno(QStringLiteral("ExportarDACTEParaPDF"), {xml, layout, arquivo, QString::number(formato)},
                           [&] { exportarPdf(xml, barras(layout), arquivo, formato); });
    }
    bool EnviarConhecimentoTomadorAnexos(const QString& arquivoXml, const QString& arquivoPdf,
                                         const QStringList& outrosAnexos) override
    {
        executarSemRetorno(QStringLiteral("EnviarConhecimentoTomadorAnexos"),
                           QStringList{arquivoXml, arquivoPdf} + outrosAnexos,
                           [&] { enviarEmail(QString(), QStringList{arquivoXml, arquivoPdf} + outrosAnexos); });
        return true;
    }
    void ImprimirDACTE(const QString& xml, const QString& layout, const QString& impressora) override
    {
        executarSemRetorno(QStringLiteral("ImprimirDACTE"), {xml, layout, impressora},
                           [&] { imprimir(xml, barras(layout), impressora); });
    }
    QString InutilizarCT(const QString& ano, const QString& cnpj, const QString& modelo, const QString& serie,
                         const QString& numeroInicial, const QString& numeroFinal,
                         const QString& justificativa) override
    {
        return executar(QStringLiteral("InutilizarCT"),
                        {ano, cnpj, modelo, serie, numeroInicial, numeroFinal, justificativa}, [&]() -> QString {
                            // The CT-e 4.00 layout has no number disabling: the authority offers no such service.
                            throw ErroKit(QStringLiteral("A SEFAZ não oferece inutilização de numeração para o CT-e 4.00"));
                        });
    }

protected:
    int modoAtual() const override { return int(m_modo); }
    void definirModoInicial(int modo) override { m_modo = modo >= 0 && modo <= 5 ? ModoCTe(modo) : ModoCTe::moNormal; }
    QString servicoDoModo() const override
    {
        switch (m_modo) {
        case ModoCTe::moSVCRS:
            return QStringLiteral("SVC-RS");
        case ModoCTe::moSVCSP:
            return QStringLiteral("SVC-SP");
        case ModoCTe::moEPEC:
            return QStringLiteral("EPEC");
        default:
            break;
        }
        return {};
    }

private:
    static void exigirValidoCTe(const QList<FalhaEsquema>& falhas)
    {
        if (!falhas.isEmpty())
            throw ErroKit(descreverFalhas(falhas));
    }

    ModoCTe m_modo = ModoCTe::moNormal;
    QString m_emitido;
};

} // namespace

std::unique_ptr<IKitNFe> criarKitNFe()
{
    return std::make_unique<KitNFe>();
}

std::unique_ptr<IKitCTe> criarKitCTe()
{
    return std::make_unique<KitCTe>();
}

std::unique_ptr<IKitMDFe> criarKitMDFe()
{
    return std::make_unique<KitMDFe>();
}

} // namespace kit
