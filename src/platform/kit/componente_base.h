#pragma once

// Inside the kit: what the three components share.

#include "platform/kit/arquivos_kit.h"
#include "platform/kit/cliente_sefaz.h"
#include "platform/kit/contingencia_kit.h"
#include "platform/kit/componentes.h"
#include "platform/kit/diario_kit.h"
#include "platform/kit/servicos_sefaz.h"

#include <QStringList>
#include <functional>

namespace kit {

// Every request leaves only when its official schema accepts it (the authority would refuse it
// with 215): otherwise an ErroKit whose message names the failing field, and nothing is sent.
void exigirEsquema(const QString& mensagem, const QString& arquivoEsquema);

class ComponenteBase : public virtual IComponenteKit
{
public:
    explicit ComponenteBase(TipoDocumento tipo);

    void LoadConfig(const QString& caminhoIni) override;
    void setAtualizarArquivoServidores(bool atualizar) override { m_atualizarServidores = atualizar; }
    bool AtualizarArquivoServidores() const override { return m_atualizarServidores; }
    void setCNPJ(const QString& cnpj) override { m_cnpj = cnpj; }
    QString CNPJ() const override { return m_cnpj; }
    void setUF(const QString& uf) override { m_uf = uf; }
    QString UF() const override { return m_uf; }
    void setCaminhoCertificado(const QString& caminho) override { m_certificado = caminho; }
    QString CaminhoCertificado() const override { return m_certificado; }
    void setSenhaCertificado(const QString& senha) override { m_senhaCertificado = senha; }
    void setLogotipoEmitente(const QString& arquivo) override { m_logotipo = arquivo; }
    QString LogotipoEmitente() const override { return m_logotipo; }
    Ambiente ambiente() const override { return m_ambiente; }
    bool configurado() const override { return m_configurado; }
    QDateTime GetVencimentoCertificado() override;
    QString StatusServico() override;

    void setServidorSmtp(const QString& servidor) override { m_smtp = servidor; }
    void setPorta(int porta) override { m_porta = porta; }
    void setEmailRemetente(const QString& email) override { m_remetente = email; }
    void setUsuario(const QString& usuario) override { m_usuario = usuario; }
    void setSenha(const QString& senha) override { m_senhaEmail = senha; }
    void setEmailDestinatario(const QString& email) override { m_destinatario = email; }
    void setCC(const QString& cc) override { m_cc = cc; }
    void setCCo(const QString& cco) override { m_cco = cco; }
    void setAssunto(const QString& assunto) override { m_assunto = assunto; }
    void setMensagem(const QString& mensagem) override { m_mensagem = mensagem; }

protected:
    TipoDocumento tipo() const { return m_tipo; }
    virtual int modoAtual() const = 0;
    virtual void definirModoInicial(int modo) = 0;
    // The authority's contingency service the current mode sends to ("SVC-AN", "SVC-RS", "SVC-SP",
    // "EPEC"); empty for the normal one.
    virtual QString servicoDoModo() const { return {}; }
    // The status the kit answers itself for a mode that needs no service (offline contingency);
    // empty when the authority is asked.
    virtual QString statusSemSefaz() const { return {}; }
    // The folder where the kind's authorised XML is left, ending with "/".
    QString diretorioXml() const { return m_diretorioXml; }
    QString diretorioTemplates() const { return m_diretorioTemplates; }
    ArquivosKit arquivos() const { return ArquivosKit(m_tipo, m_diretorioXml); }
    // The environment as the documents write it: 1 production, 2 homologation.
    int tpAmb() const { return m_ambiente == Ambiente::Producao ? 1 : 2; }

    // Raises "Componente <kind> não configurado" when LoadConfig never ran.
    void exigirConfigurado() const;

    // Runs one kit operation: refuses a call made while another is running, records it in the
    // journal (arguments as given, never a password) and its reply or raised message.
    QString executar(const QString& operacao, const QStringList& argumentos, const std::function<QString()>& trabalho);
    void executarSemRetorno(const QString& operacao, const QStringList& argumentos, const std::function<void()>& trabalho);

    // One call of the authority's service of `operacao`: the state's service (or the mode's
    // contingency service, unless `ignorarModo`), the company's certificate on the connection.
    // Returns the reply document, or the EXCEPTION text when the call got no readable answer. A
    // service without an address, or a certificate that cannot be opened, raises.
    QString chamarSefaz(OperacaoSefaz operacao, const QString& mensagem, bool ignorarModo = false);

    QString assinar(const QString& xml, const QString& elemento);
    // The QR code group of a signed manifest, signed with the component's certificate in
    // contingency.
    QString incluirQrCodeMDFe(const QString& mdfeAssinado) const;
    QString incluirQrCodeCTe(const QString& cteAssinado) const;
    void trocarModo(int modo, const std::function<void()>& aplicar);

    // Documents issued in contingency (componente_contingencia.cpp). Each answers the document's
    // outcome in the authority's terms; the document itself is transmitted later, as signed.
    // FS-DA: nothing goes out; the signed document is kept in the XML folder (999).
    ProtocoloLocal registrarFsda(const QString& documento) const;
    // EPEC: the event (NF-e 110140, CT-e 110113), dated when the document entered contingency,
    // signed, checked against its schemas and sent to the mode's EPEC service; once registered
    // (124) the signed document and the event are kept in the XML folder. A call without a
    // readable answer gives back its EXCEPTION text in `excecao`.
    ProtocoloLocal registrarEpec(const QString& documento, QString& excecao);
    // The EPEC event's fields of a signed document; raises when they cannot be read (a document the
    // EPEC cannot register is refused before it is sent).
    DadosEpec exigirDadosEpec(const QString& documento) const;
    // A document whose issue mode is not the one the component registers (570).
    ProtocoloLocal recusarModo(const QString& chave) const;

    // Sends the e-mail settings' message with the attachments, to `endereco` when given, else to
    // EmailDestinatario; CC and CCo as set.
    void enviarEmail(const QString& endereco, const QStringList& anexos);
    // The printed document of an XML: a PDF file (formato 1 only), or a print job.
    void exportarPdf(const QString& xml, const QString& layout, const QString& arquivoPdf, int formato);
    void imprimir(const QString& xml, const QString& layout, const QString& impressora);

private:
    void registrarNoLog(const Chamada& chamada) const;

    TipoDocumento m_tipo;
    bool m_configurado = false;
    bool m_atualizarServidores = false;
    QString m_cnpj;
    QString m_uf;
    QString m_certificado;
    QString m_senhaCertificado;
    QString m_logotipo;
    Ambiente m_ambiente = Ambiente::Homologacao;
    QString m_diretorioXml;
    QString m_diretorioTemplates;
    QString m_diretorioLog;
    int m_copias = 1;
    QString m_delimitadorDamdfe = QStringLiteral("|");
    EnderecosSefaz m_enderecos;
    ConexaoSefaz m_conexao;
    QString m_autoridadesSefaz;
    QString m_arquivoIni;

    QString m_smtp;
    int m_porta = 25;
    QString m_autoridadesEmail;
    QString m_remetente;
    QString m_usuario;
    QString m_senhaEmail;
    QString m_destinatario;
    QString m_cc;
    QString m_cco;
    QString m_assunto;
    QString m_mensagem;
};

} // namespace kit
