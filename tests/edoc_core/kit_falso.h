#pragma once

#include "platform/kit/componentes.h"
#include "platform/kit/erro_kit.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <optional>

// The kit's components as the status, mode and certificate routines use them: a state, a mode,
// the status reply of each mode (a failure where none is given) and a certificate expiry (a
// failure when none is given). Every call of StatusServico records the mode it ran in.
template <typename Interface, typename Modo>
class ComponenteFalso : public Interface
{
public:
    QString uf;
    Modo modo{};
    QHash<int, QString> statusPorModo; // by mode: cStat|xMotivo
    std::optional<QDateTime> vencimento;
    QList<Modo> consultas;

    // IComponenteKit
    void LoadConfig(const QString&) override {}
    void setAtualizarArquivoServidores(bool) override {}
    bool AtualizarArquivoServidores() const override { return false; }
    void setCNPJ(const QString&) override {}
    QString CNPJ() const override { return {}; }
    void setUF(const QString& valor) override { uf = valor; }
    QString UF() const override { return uf; }
    void setCaminhoCertificado(const QString&) override {}
    QString CaminhoCertificado() const override { return {}; }
    void setSenhaCertificado(const QString&) override {}
    void setLogotipoEmitente(const QString&) override {}
    QString LogotipoEmitente() const override { return {}; }
    kit::Ambiente ambiente() const override { return kit::Ambiente::Homologacao; }
    bool configurado() const override { return true; }
    QDateTime GetVencimentoCertificado() override
    {
        if (!vencimento)
            throw kit::ErroKit(QStringLiteral("Certificado digital não encontrado: a1.pfx"));
        return *vencimento;
    }
    QString StatusServico() override
    {
        consultas.append(modo);
        const QString s = statusPorModo.value(int(modo));
        if (s.isEmpty())
            throw kit::ErroKit(QStringLiteral("Falha de comunicação com a SEFAZ"));
        return QStringLiteral("<retConsStatServ><cStat>%1</cStat><xMotivo>%2</xMotivo></retConsStatServ>")
            .arg(s.section(QLatin1Char('|'), 0, 0), s.section(QLatin1Char('|'), 1));
    }
    void setServidorSmtp(const QString&) override {}
    void setPorta(int) override {}
    void setEmailRemetente(const QString&) override {}
    void setUsuario(const QString&) override {}
    void setSenha(const QString&) override {}
    void setEmailDestinatario(const QString&) override {}
    void setCC(const QString&) override {}
    void setCCo(const QString&) override {}
    void setAssunto(const QString&) override {}
    void setMensagem(const QString&) override {}

    Modo ModoOperacao() const override { return modo; }
    void setModoOperacao(Modo valor) override { modo = valor; }
};

class CTeFalso final : public ComponenteFalso<kit::IKitCTe, kit::ModoCTe>
{
public:
    QString DiretorioXmlTomadorServico() const override { return {}; }
    QString GerarXMLporTX2(const QString&) override { return {}; }
    QString AssinarCT(const QString&) override { return {}; }
    QString EnviarCTSincrono(const QString&) override { return {}; }
    QString ConsultarCT(const QString&) override { return {}; }
    QString CancelarCTEvento(const QString&, const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    void ExportarDACTEParaPDF(const QString&, const QString&, const QString&, int) override {}
    bool EnviarConhecimentoTomadorAnexos(const QString&, const QString&, const QStringList&) override { return true; }
    void ImprimirDACTE(const QString&, const QString&, const QString&) override {}
    QString InutilizarCT(const QString&, const QString&, const QString&, const QString&, const QString&,
                         const QString&, const QString&) override
    {
        return {};
    }
};

class NFeFalso final : public ComponenteFalso<kit::IKitNFe, kit::ModoNFe>
{
public:
    QString DiretorioXmlDestinatario() const override { return {}; }
    QString DiretorioTemplates() const override { return {}; }
    void setIdCSC(const QString&) override {}
    void setCSC(const QString&) override {}
    QString ConverterLoteParaXml(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString AssinarNota(const QString&) override { return {}; }
    QString EnviarNF(const QString&, const QString&, bool) override { return {}; }
    QString ConsultarRecibo(const QString&) override { return {}; }
    QString ConsultarNF(const QString&) override { return {}; }
    QString CancelarNFeEvento(const QString&, const QString&, const QString&, const QString&, int, const QString&,
                              const QString&) override
    {
        return {};
    }
    void ExportarDanfe(const QString&, const QString&, const QString&, int, const QString&, bool) override {}
    void ImprimirDanfe(const QString&, const QString&, const QString&, const QString&) override {}
    void EnviarNotaDestinatarioAnexos(const QString&, const QString&, const QStringList&) override {}
    QString InutilizarNF(const QString&, const QString&, const QString&, const QString&, const QString&,
                         const QString&, const QString&, const QString&) override
    {
        return {};
    }
};

class MDFeFalso final : public ComponenteFalso<kit::IKitMDFe, kit::ModoMDFe>
{
public:
    QString DiretorioXmlDestinatario() const override { return {}; }
    QString ConverterTx2ParaXml(const QString&) override { return {}; }
    QString AssinarMDFe(const QString&) override { return {}; }
    QString ConsultarMDFeNaoEncerrados() override { return {}; }
    QString EnviarMDFeSincrono(const QString&) override { return {}; }
    QString ConsultarMDFe(const QString&) override { return {}; }
    QString CancelarMDFe(const QString&, const QString&, const QString&, const QString&, const QString&,
                         const QString&) override
    {
        return {};
    }
    QString EncerrarMDFe(const QString&, const QString&, const QString&, const QString&, const QString&,
                         const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    void ExportarMDFe(const QString&, const QString&, const QString&, int) override {}
    void EnviaEmailXMLMDFe(const QString&, const QString&, const QString&, const QStringList&) override {}
    void ImprimirMDFe(const QString&, const QString&, const QString&) override {}
};
