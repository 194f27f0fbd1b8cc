#include "platform/kit/kit.h"

#include "platform/kit/componente_base.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/layout_xml.h"
#include "platform/kit/mdfe_xml.h"
#include "platform/kit/tx2_texto.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace kit {

namespace {

QString barras(QString caminho)
{
    return caminho.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

class KitMDFe final : public ComponenteBase, public IKitMDFe
{
public:
    KitMDFe() : ComponenteBase(sim::Componente::MDFe) {}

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
    QString EnviarMDFeSincrono(const QString& xmlAssinado) override
    {
        return executar(QStringLiteral("EnviarMDFeSincrono"), {xmlAssinado}, [&] {
            exigirConfigurado();
            return sim::enviarSincrono(sefaz(), contexto(), xmlAssinado);
        });
    }
    QString ConsultarMDFe(const QString& chave) override
    {
        return executar(QStringLiteral("ConsultarMDFe"), {chave}, [&] {
            exigirConfigurado();
            return sim::consultarDocumento(sefaz(), contexto(), chave.trimmed());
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
                            pedido.cMun = sim::somenteDigitos(cMun).rightJustified(7, QLatin1Char('0'));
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
        static const QRegularExpression semFuso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$"));
        mdfe::PedidoEvento pedido;
        pedido.tpEvento = tpEvento;
        pedido.chave = chave.trimmed();
        pedido.tpAmb = int(ambiente()) + 1;
        pedido.cnpj = sim::somenteDigitos(CNPJ());
        pedido.dhEvento = dhEvento.trimmed() + (semFuso.match(dhEvento.trimmed()).hasMatch() ? fuso.trimmed() : QString());
        pedido.nSeqEvento = qMax(1, sequencia.toInt());
        return pedido;
    }

    // Signs the event, checks it against its schemas (nothing is sent otherwise), sends it, and
    // for a registered event leaves its procEventoMDFe in the XML folder.
    QString enviarEvento(const mdfe::PedidoEvento& pedido)
    {
        const QString assinado = assinar(mdfe::montarEvento(pedido), QStringLiteral("infEvento"));
        exigirValido(mdfe::validarEvento(assinado));
        const QString resposta = sim::receberEventoMDFe(sefaz(), contexto(), assinado);
        static const QRegularExpression registrado(QStringLiteral("<cStat>135</cStat>"));
        if (registrado.match(resposta).hasMatch() && !diretorioXml().isEmpty()) {
            QDir().mkpath(diretorioXml());
            QSaveFile arquivo(diretorioXml() + mdfe::arquivoProcEvento(pedido.tpEvento, pedido.chave, pedido.nSeqEvento));
            if (!arquivo.open(QIODevice::WriteOnly) ||
                arquivo.write(mdfe::procEvento(assinado, resposta).toUtf8()) < 0 || !arquivo.commit())
                throw ErroKit(QStringLiteral("Não foi possível gravar o XML do evento em %1").arg(arquivo.fileName()));
        }
        return resposta;
    }

    ModoMDFe m_modo = ModoMDFe::moNormal;
};

class KitNFe final : public ComponenteBase, public IKitNFe
{
public:
    KitNFe() : ComponenteBase(sim::Componente::NFe) {}

    void LoadConfig(const QString& caminhoIni) override
    {
        ComponenteBase::LoadConfig(caminhoIni);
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
                            return converterLoteNFe(documento, lote.isEmpty() ? QStringLiteral("1") : lote);
                        });
    }
    QString AssinarNota(const QString& xml) override
    {
        return executar(QStringLiteral("AssinarNota"), {xml}, [&] { return assinar(xml, QStringLiteral("infNFe")); });
    }
    QString EnviarNF(const QString& lote, const QString& xmlAssinado, bool compactado) override
    {
        return executar(QStringLiteral("EnviarNF"),
                        {lote, xmlAssinado, compactado ? QStringLiteral("true") : QStringLiteral("false")}, [&] {
                            exigirConfigurado();
                            const bool ignorar = m_ignorarModo;
                            m_ignorarModo = false;
                            return sim::enviarLote(sefaz(), contexto(ignorar), xmlAssinado);
                        });
    }
    QString ConsultarRecibo(const QString& recibo) override
    {
        return executar(QStringLiteral("ConsultarRecibo"), {recibo}, [&] {
            exigirConfigurado();
            return sim::consultarRecibo(sefaz(), contexto(), recibo.trimmed());
        });
    }
    QString ConsultarNF(const QString& chave) override
    {
        return executar(QStringLiteral("ConsultarNF"), {chave}, [&] {
            exigirConfigurado();
            return sim::consultarDocumento(sefaz(), contexto(), chave.trimmed());
        });
    }
    QString CancelarNFeEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                              const QString& dhEvento, int sequencia, const QString& fuso,
                              const QString& idLote) override
    {
        return executar(QStringLiteral("CancelarNFeEvento"),
                        {chave, protocolo, justificativa, dhEvento, QString::number(sequencia), fuso, idLote}, [&] {
                            exigirConfigurado();
                            return sim::cancelar(sefaz(), contexto(), chave, protocolo, justificativa, dhEvento, fuso,
                                                 qMax(1, sequencia));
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
                            return sim::inutilizar(sefaz(), contexto(), ano, cnpj, modelo, serie, numeroInicial,
                                                   numeroFinal, justificativa);
                        });
    }

protected:
    int modoAtual() const override { return int(m_modo); }
    void definirModoInicial(int modo) override { m_modo = modo >= 0 && modo <= 3 ? ModoNFe(modo) : ModoNFe::moNormal; }

private:
    ModoNFe m_modo = ModoNFe::moNormal;
    bool m_ignorarModo = false;
};

class KitCTe final : public ComponenteBase, public IKitCTe
{
public:
    KitCTe() : ComponenteBase(sim::Componente::CTe) {}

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
            return converterCTe(lerTx2(tx2));
        });
    }
    QString AssinarCT(const QString& xml) override
    {
        return executar(QStringLiteral("AssinarCT"), {xml}, [&] { return assinar(xml, QStringLiteral("infCte")); });
    }
    QString EnviarCTSincrono(const QString& xmlAssinado) override
    {
        return executar(QStringLiteral("EnviarCTSincrono"), {xmlAssinado}, [&] {
            exigirConfigurado();
            return sim::enviarSincrono(sefaz(), contexto(), xmlAssinado);
        });
    }
    QString ConsultarCT(const QString& chave) override
    {
        return executar(QStringLiteral("ConsultarCT"), {chave}, [&] {
            exigirConfigurado();
            return sim::consultarDocumento(sefaz(), contexto(), chave.trimmed());
        });
    }
    QString CancelarCTEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                             const QString& dhEvento, const QString& sequencia) override
    {
        return executar(QStringLiteral("CancelarCTEvento"), {chave, protocolo, justificativa, dhEvento, sequencia}, [&] {
            exigirConfigurado();
            return sim::cancelar(sefaz(), contexto(), chave, protocolo, justificativa, dhEvento, QString(),
                                 qMax(1, sequencia.toInt()));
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
                        {ano, cnpj, modelo, serie, numeroInicial, numeroFinal, justificativa}, [&] {
                            exigirConfigurado();
                            return sim::inutilizar(sefaz(), contexto(), ano, cnpj, modelo, serie, numeroInicial,
                                                   numeroFinal, justificativa);
                        });
    }

protected:
    int modoAtual() const override { return int(m_modo); }
    void definirModoInicial(int modo) override { m_modo = modo >= 0 && modo <= 5 ? ModoCTe(modo) : ModoCTe::moNormal; }

private:
    ModoCTe m_modo = ModoCTe::moNormal;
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
