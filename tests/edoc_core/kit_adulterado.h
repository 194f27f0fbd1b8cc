#pragma once

#include "platform/kit/componentes.h"

#include <functional>

// The real MDF-e component with a hand in between: what is about to be signed, and what is about
// to be sent, can be changed first, as a faulty transmitter or a tampered file would. Everything
// else goes through unchanged.
class KitMDFeAdulterado : public kit::IKitMDFe
{
public:
    explicit KitMDFeAdulterado(kit::IKitMDFe& real) : m_real(real) {}

    std::function<QString(const QString&)> antesDeAssinar;
    std::function<QString(const QString&)> antesDeEnviar;
    // After the authority answered the send, before the caller sees the answer.
    std::function<void(const QString&)> depoisDeEnviar;

    QString AssinarMDFe(const QString& xml) override
    {
        return m_real.AssinarMDFe(antesDeAssinar ? antesDeAssinar(xml) : xml);
    }
    QString EnviarMDFeSincrono(const QString& xml) override
    {
        const QString resposta = m_real.EnviarMDFeSincrono(antesDeEnviar ? antesDeEnviar(xml) : xml);
        if (depoisDeEnviar)
            depoisDeEnviar(resposta);
        return resposta;
    }

    void LoadConfig(const QString& c) override { m_real.LoadConfig(c); }
    void setAtualizarArquivoServidores(bool a) override { m_real.setAtualizarArquivoServidores(a); }
    bool AtualizarArquivoServidores() const override { return m_real.AtualizarArquivoServidores(); }
    void setCNPJ(const QString& v) override { m_real.setCNPJ(v); }
    QString CNPJ() const override { return m_real.CNPJ(); }
    void setUF(const QString& v) override { m_real.setUF(v); }
    QString UF() const override { return m_real.UF(); }
    void setCaminhoCertificado(const QString& v) override { m_real.setCaminhoCertificado(v); }
    QString CaminhoCertificado() const override { return m_real.CaminhoCertificado(); }
    void setSenhaCertificado(const QString& v) override { m_real.setSenhaCertificado(v); }
    void setLogotipoEmitente(const QString& v) override { m_real.setLogotipoEmitente(v); }
    QString LogotipoEmitente() const override { return m_real.LogotipoEmitente(); }
    kit::Ambiente ambiente() const override { return m_real.ambiente(); }
    bool configurado() const override { return m_real.configurado(); }
    QDateTime GetVencimentoCertificado() override { return m_real.GetVencimentoCertificado(); }
    QString StatusServico() override { return m_real.StatusServico(); }
    void setServidorSmtp(const QString& v) override { m_real.setServidorSmtp(v); }
    void setPorta(int v) override { m_real.setPorta(v); }
    void setEmailRemetente(const QString& v) override { m_real.setEmailRemetente(v); }
    void setUsuario(const QString& v) override { m_real.setUsuario(v); }
    void setSenha(const QString& v) override { m_real.setSenha(v); }
    void setEmailDestinatario(const QString& v) override { m_real.setEmailDestinatario(v); }
    void setCC(const QString& v) override { m_real.setCC(v); }
    void setCCo(const QString& v) override { m_real.setCCo(v); }
    void setAssunto(const QString& v) override { m_real.setAssunto(v); }
    void setMensagem(const QString& v) override { m_real.setMensagem(v); }

    kit::ModoMDFe ModoOperacao() const override { return m_real.ModoOperacao(); }
    void setModoOperacao(kit::ModoMDFe m) override { m_real.setModoOperacao(m); }
    QString DiretorioXmlDestinatario() const override { return m_real.DiretorioXmlDestinatario(); }
    QString ConverterTx2ParaXml(const QString& tx2) override { return m_real.ConverterTx2ParaXml(tx2); }
    QString ConsultarMDFe(const QString& chave) override { return m_real.ConsultarMDFe(chave); }
    QString ConsultarMDFeNaoEncerrados() override { return m_real.ConsultarMDFeNaoEncerrados(); }
    QString CancelarMDFe(const QString& chave, const QString& protocolo, const QString& justificativa,
                         const QString& dhEvento, const QString& sequencia, const QString& fuso) override
    {
        return m_real.CancelarMDFe(chave, protocolo, justificativa, dhEvento, sequencia, fuso);
    }
    QString EncerrarMDFe(const QString& chave, const QString& protocolo, const QString& dhEvento,
                         const QString& sequencia, const QString& dataEncerramento, const QString& cUF,
                         const QString& cMun, const QString& fuso, const QString& encerradoPorTerceiro) override
    {
        return m_real.EncerrarMDFe(chave, protocolo, dhEvento, sequencia, dataEncerramento, cUF, cMun, fuso,
                                   encerradoPorTerceiro);
    }
    void ExportarMDFe(const QString& xml, const QString& layout, const QString& arquivoPdf, int formato) override
    {
        m_real.ExportarMDFe(xml, layout, arquivoPdf, formato);
    }
    void EnviaEmailXMLMDFe(const QString& arquivoXml, const QString& arquivoPdf, const QString& endereco,
                           const QStringList& outrosAnexos) override
    {
        m_real.EnviaEmailXMLMDFe(arquivoXml, arquivoPdf, endereco, outrosAnexos);
    }
    void ImprimirMDFe(const QString& xml, const QString& layout, const QString& impressora) override
    {
        m_real.ImprimirMDFe(xml, layout, impressora);
    }

private:
    kit::IKitMDFe& m_real;
};
