#include "integrations/smp_mensagens.h"

#include "integrations/configuracao_monitoramento.h"
#include "platform/net/http_client.h"
#include "platform/net/soap.h"

#include <QUrl>
#include <QXmlStreamWriter>

namespace smp {
namespace {

// Writes one element of a contract when its property is set.
class Escritor
{
public:
    Escritor(QXmlStreamWriter& w, const QString& ns) : m_w(w), m_ns(ns) {}

    void texto(const char* nome, const std::optional<QString>& v)
    {
        if (v)
            m_w.writeTextElement(m_ns, QLatin1String(nome), *v);
    }
    template <typename Inteiro, typename = std::enable_if_t<std::is_integral_v<Inteiro>>>
    void numero(const char* nome, const std::optional<Inteiro>& v)
    {
        if (v)
            m_w.writeTextElement(m_ns, QLatin1String(nome), QString::number(*v));
    }
    void logico(const char* nome, const std::optional<bool>& v)
    {
        if (v)
            m_w.writeTextElement(m_ns, QLatin1String(nome), *v ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void decimal(const char* nome, const std::optional<double>& v)
    {
        if (!v)
            return;
        // xsd:decimal: a point, no exponent, no trailing zeros.
        QString s = QString::number(*v, 'f', 6);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        m_w.writeTextElement(m_ns, QLatin1String(nome), s);
    }
    template <typename Item, typename F>
    void lista(const char* nome, const std::optional<QList<Item>>& v, const char* nomeItem, F escreverItem)
    {
        if (!v)
            return;
        m_w.writeStartElement(m_ns, QLatin1String(nome));
        for (const Item& item : *v) {
            m_w.writeStartElement(kNamespaceModelo, QLatin1String(nomeItem));
            escreverItem(m_w, item);
            m_w.writeEndElement();
        }
        m_w.writeEndElement();
    }

private:
    QXmlStreamWriter& m_w;
    QString m_ns;
};

void escreverRastreador(QXmlStreamWriter& w, const RastreadorModeloIntegracao& r)
{
    Escritor e(w, kNamespaceModelo);
    e.texto("EmitenteCNPJ", r.EmitenteCNPJ);
    e.logico("EquipamentoMovel", r.EquipamentoMovel);
    e.numero("IdFabricante", r.IdFabricante);
    e.numero("IdRastreador", r.IdRastreador);
    e.numero("IdTipoComunicacao", r.IdTipoComunicacao);
    e.texto("Numero", r.Numero);
}

void escreverVeiculo(QXmlStreamWriter& w, const VeiculoModeloIntegracao& v)
{
    Escritor e(w, kNamespaceModelo);
    e.texto("ANTT", v.ANTT);
    e.numero("Altura", v.Altura);
    e.numero("AnoFabricacao", v.AnoFabricacao);
    e.numero("AnoModelo", v.AnoModelo);
    e.logico("Autonomo", v.Autonomo);
    e.numero("Capacidade", v.Capacidade);
    e.texto("Chassi", v.Chassi);
    e.logico("Emblemado", v.Emblemado);
    e.texto("EmitenteCNPJ", v.EmitenteCNPJ);
    e.texto("Frota", v.Frota);
    e.numero("IdCor", v.IdCor);
    e.numero("IdPerfil", v.IdPerfil);
    e.numero("IdTipoClassificacao", v.IdTipoClassificacao);
    e.numero("IdTipoCombustivel", v.IdTipoCombustivel);
    e.numero("IdTipoFaturamento", v.IdTipoFaturamento);
    e.numero("IdVeiculo", v.IdVeiculo);
    e.numero("Largura", v.Largura);
    e.texto("Marca", v.Marca);
    e.texto("Modelo", v.Modelo);
    e.texto("Observacao", v.Observacao);
    e.texto("Placa", v.Placa);
    e.numero("Profundidade", v.Profundidade);
    e.lista("Rastreadores", v.Rastreadores, "RastreadorModeloIntegracao", escreverRastreador);
    e.texto("Renavam", v.Renavam);
    e.texto("TipoVeiculo", v.TipoVeiculo);
    e.numero("VelocidadeMedia", v.VelocidadeMedia);
}

void escreverMotorista(QXmlStreamWriter& w, const MotoristaModeloIntegracao& m)
{
    Escritor e(w, kNamespaceModelo);
    e.logico("Ativo", m.Ativo);
    e.texto("DataInclusao", m.DataInclusao);
    e.numero("IdMotorista", m.IdMotorista);
    e.numero("IdPais", m.IdPais);
    e.numero("IdTipoDocumento", m.IdTipoDocumento);
    e.numero("IdTipoMotorista", m.IdTipoMotorista);
    e.texto("Nome", m.Nome);
    e.texto("NumeroDocumento", m.NumeroDocumento);
    e.texto("Sobrenome", m.Sobrenome);
}

void escreverCarga(QXmlStreamWriter& w, const SMPPontoCargaModeloIntegracao& c)
{
    Escritor e(w, kNamespaceModelo);
    e.texto("CNPJRemetente", c.CNPJRemetente);
    e.numero("IdEmitente", c.IdEmitente);
    e.numero("IdProjeto", c.IdProjeto);
    e.numero("IdSMPPonto", c.IdSMPPonto);
    e.numero("IdTipoCarga", c.IdTipoCarga);
    e.texto("Projeto", c.Projeto);
    e.texto("TipoCarga", c.TipoCarga);
    e.decimal("ValorCarga", c.ValorCarga);
}

void escreverCoordenada(QXmlStreamWriter& w, const Coordenada& c)
{
    Escritor e(w, kNamespaceModelo);
    e.decimal("Latitude", c.Latitude);
    e.decimal("Longitude", c.Longitude);
}

void escreverDocumento(QXmlStreamWriter& w, const SMPPontoDocumentoSMPModeloIntegracao& d)
{
    Escritor e(w, kNamespaceModelo);
    e.texto("Documento", d.Documento);
    e.numero("IdTipoDocumentoSMP", d.IdTipoDocumentoSMP);
    e.lista("ListDocumentoSMP", d.ListDocumentoSMP, "SMPPontoDocumentoSMPModeloIntegracao", escreverDocumento);
    e.decimal("Valor", d.Valor);
}

void escreverPonto(QXmlStreamWriter& w, const SMPPontoModeloIntegracao& p)
{
    Escritor e(w, kNamespaceModelo);
    e.texto("Apelido", p.Apelido);
    e.texto("ApelidoRota", p.ApelidoRota);
    e.texto("CEP", p.CEP);
    e.texto("CNPJ", p.CNPJ);
    e.lista("Cargas", p.Cargas, "SMPPontoCargaModeloIntegracao", escreverCarga);
    e.texto("Cidade", p.Cidade);
    e.numero("CodigoIBGECidade", p.CodigoIBGECidade);
    e.lista("Coordenadas", p.Coordenadas, "Coordenada", escreverCoordenada);
    e.lista("Documentos", p.Documentos, "SMPPontoDocumentoSMPModeloIntegracao", escreverDocumento);
    e.texto("Endereco", p.Endereco);
    e.texto("Estado", p.Estado);
    e.numero("IdPontoGeografico", p.IdPontoGeografico);
    e.numero("IdSMPPonto", p.IdSMPPonto);
    e.numero("IdTipoPontoSMP", p.IdTipoPontoSMP);
    e.texto("Identificador", p.Identificador);
    e.texto("JanelaFinal", p.JanelaFinal);
    e.texto("JanelaInicial", p.JanelaInicial);
    e.texto("NomeRota", p.NomeRota);
    e.texto("Pais", p.Pais);
    e.texto("PrevisaoChegada", p.PrevisaoChegada);
    e.numero("Raio", p.Raio);
    e.texto("Telefone", p.Telefone);
    e.numero("TempoPermanencia", p.TempoPermanencia);
}

void escreverSmp(QXmlStreamWriter& w, const SMPModeloIntegracao& s)
{
    Escritor e(w, kNamespaceModelo);
    e.numero("AnoSMP", s.AnoSMP);
    e.texto("CNPJEmbarcador", s.CNPJEmbarcador);
    e.texto("CNPJTransportadora", s.CNPJTransportadora);
    e.texto("DataInicioViagem", s.DataInicioViagem);
    e.texto("DocumentoControle", s.DocumentoControle);
    e.numero("IdEmitenteEmbarcador", s.IdEmitenteEmbarcador);
    e.numero("IdEmitenteTransportadora", s.IdEmitenteTransportadora);
    e.numero("IdRota", s.IdRota);
    e.numero("IdSMP", s.IdSMP);
    e.numero("IdTipoOperacao", s.IdTipoOperacao);
    e.texto("Manifesto", s.Manifesto);
    e.lista("Motoristas", s.Motoristas, "MotoristaModeloIntegracao", escreverMotorista);
    e.texto("NomeRota", s.NomeRota);
    e.texto("NomeSolicitante", s.NomeSolicitante);
    e.numero("NumeroSMP", s.NumeroSMP);
    e.texto("Observacao", s.Observacao);
    e.lista("Pontos", s.Pontos, "SMPPontoModeloIntegracao", escreverPonto);
    e.lista("Rastreadores", s.Rastreadores, "RastreadorModeloIntegracao", escreverRastreador);
    e.texto("Status", s.Status);
    e.lista("Veiculos", s.Veiculos, "VeiculoModeloIntegracao", escreverVeiculo);
}

// <operacao><token/><parametro>...</parametro></operacao> in the service's and the contract's
// namespaces.
QByteArray envelopeOperacao(const QString& operacao, int token, const QString& parametro, const QString& ns,
                            const std::function<void(QXmlStreamWriter&)>& conteudo)
{
    return net::soap::envelope(net::soap::Version::Soap11, [&](QXmlStreamWriter& w) {
        w.writeNamespace(kNamespaceServico, QStringLiteral("tem"));
        w.writeNamespace(kNamespaceModelo, QStringLiteral("api"));
        w.writeNamespace(kNamespaceChamada, QStringLiteral("cha"));
        w.writeStartElement(kNamespaceServico, operacao);
        w.writeTextElement(kNamespaceServico, QStringLiteral("token"), QString::number(token));
        w.writeStartElement(ns, parametro);
        conteudo(w);
        w.writeEndElement();
        w.writeEndElement();
    });
}

int inteiro(const net::XmlElement& e, QStringView nome)
{
    return e.childText(nome).trimmed().toInt();
}

QList<RetornoMensagem> mensagens(const net::XmlElement& retorno, QStringView lista)
{
    QList<RetornoMensagem> saida;
    if (const net::XmlElement* l = retorno.child(lista))
        for (const net::XmlElement* m : l->childrenNamed(u"RetornoMensagem"))
            saida.append({inteiro(*m, u"Codigo"), m->childText(u"Mensagem")});
    return saida;
}

void lerBase(const net::XmlElement& resultado, RetornoModelo& r)
{
    r.MensagensErro = mensagens(resultado, u"MensagensErro");
    r.TransacaoOk = resultado.childText(u"TransacaoOk").trimmed() == QLatin1String("true");
}

// The result element inside the operation's response.
const net::XmlElement& resultado(const net::XmlElement& resposta, const QString& operacao)
{
    const net::XmlElement* r = resposta.child(QString(operacao + QStringLiteral("Result")));
    if (resposta.name != operacao + QStringLiteral("Response") || !r)
        throw platform::Error(QStringLiteral("Resposta inesperada do serviço SMP à operação %1.").arg(operacao));
    return *r;
}

class ProxySMP : public ISMP
{
public:
    ProxySMP(const QString& endereco, net::HttpClient* transporte, int tempoLimiteMs, AntesDeExecutar antes)
        : m_endereco(endereco), m_transporte(transporte), m_antes(std::move(antes))
    {
        if (!m_transporte) {
            m_proprio = std::make_unique<net::HttpClient>();
            m_proprio->setTimeoutMs(tempoLimiteMs);
            m_transporte = m_proprio.get();
        }
    }

    RetornoInsereSMP InsereSMP(int token, const SMPModeloIntegracao& smp) override
    {
        const net::XmlElement resposta = chamar(QStringLiteral("InsereSMP"), envelopeInsereSMP(token, smp));
        const net::XmlElement& r = resultado(resposta, QStringLiteral("InsereSMP"));
        RetornoInsereSMP saida;
        lerBase(r, saida);
        saida.MensagensAviso = mensagens(r, u"MensagensAviso");
        saida.MensagensSucesso = mensagens(r, u"MensagensSucesso");
        saida.AnoSMP = inteiro(r, u"AnoSMP");
        saida.IdSMP = r.childText(u"IdSMP").trimmed().toLongLong();
        saida.NumeroSMP = inteiro(r, u"NumeroSMP");
        return saida;
    }

    RetornoBuscaSMP BuscaSMP(int token, const BuscaSMPModeloIntegracao& busca) override
    {
        const net::XmlElement resposta = chamar(QStringLiteral("BuscaSMP"), envelopeBuscaSMP(token, busca));
        const net::XmlElement& r = resultado(resposta, QStringLiteral("BuscaSMP"));
        RetornoBuscaSMP saida;
        lerBase(r, saida);
        if (const net::XmlElement* s = r.child(u"SMP"); s && !s->isNil()) {
            SMPModeloIntegracao lido;
            const auto texto = [&](QStringView nome) -> std::optional<QString> {
                const net::XmlElement* e = s->child(nome);
                return e ? std::optional<QString>(e->text) : std::nullopt;
            };
            lido.CNPJEmbarcador = texto(u"CNPJEmbarcador");
            lido.CNPJTransportadora = texto(u"CNPJTransportadora");
            lido.DataInicioViagem = texto(u"DataInicioViagem");
            lido.Observacao = texto(u"Observacao");
            lido.Status = texto(u"Status");
            if (texto(u"AnoSMP"))
                lido.AnoSMP = inteiro(*s, u"AnoSMP");
            if (texto(u"NumeroSMP"))
                lido.NumeroSMP = inteiro(*s, u"NumeroSMP");
            if (texto(u"IdSMP"))
                lido.IdSMP = s->childText(u"IdSMP").trimmed().toLongLong();
            saida.SMP = lido;
        }
        return saida;
    }

    RetornoCancelaSMP CancelaSMP(int token, const CancelaSMPModeloIntegracao& cancela) override
    {
        const net::XmlElement resposta = chamar(QStringLiteral("CancelaSMP"), envelopeCancelaSMP(token, cancela));
        const net::XmlElement& r = resultado(resposta, QStringLiteral("CancelaSMP"));
        RetornoCancelaSMP saida;
        lerBase(r, saida);
        saida.SMPCancelada = r.childText(u"SMPCancelada").trimmed() == QLatin1String("true");
        return saida;
    }

private:
    net::XmlElement chamar(const QString& operacao, const QByteArray& envelope)
    {
        if (m_antes)
            m_antes(operacao, envelope);
        return net::soap::call(*m_transporte, QUrl(m_endereco), net::soap::Version::Soap11,
                               kNamespaceServico + QStringLiteral("ISMP/") + operacao, envelope);
    }

    QString m_endereco;
    net::HttpClient* m_transporte;
    std::unique_ptr<net::HttpClient> m_proprio;
    AntesDeExecutar m_antes;
};

} // namespace

QByteArray envelopeInsereSMP(int token, const SMPModeloIntegracao& smp)
{
    return envelopeOperacao(QStringLiteral("InsereSMP"), token, QStringLiteral("smp"), kNamespaceModelo,
                            [&](QXmlStreamWriter& w) { escreverSmp(w, smp); });
}

QByteArray envelopeBuscaSMP(int token, const BuscaSMPModeloIntegracao& busca)
{
    return envelopeOperacao(QStringLiteral("BuscaSMP"), token, QStringLiteral("buscaSMPModeloIntegracao"),
                            kNamespaceChamada, [&](QXmlStreamWriter& w) {
                                Escritor e(w, kNamespaceChamada);
                                e.numero("AnoSMP", busca.AnoSMP);
                                e.numero("IdSMP", busca.IdSMP);
                                e.numero("NumeroSMP", busca.NumeroSMP);
                            });
}

QByteArray envelopeCancelaSMP(int token, const CancelaSMPModeloIntegracao& cancela)
{
    return envelopeOperacao(QStringLiteral("CancelaSMP"), token, QStringLiteral("cancelaSMPModeloIntegracao"),
                            kNamespaceChamada, [&](QXmlStreamWriter& w) {
                                Escritor e(w, kNamespaceChamada);
                                e.numero("AnoSMP", cancela.AnoSMP);
                                e.numero("NumeroSMP", cancela.NumeroSMP);
                            });
}

std::unique_ptr<ISMP> GetISMP(bool /*usarWsdl*/, const QString& endereco, net::HttpClient* transporte,
                              int tempoLimiteMs, AntesDeExecutar antes)
{
    const QString servico =
        endereco.isEmpty() ? integracoes::ConfiguracaoMonitoramento::ler().enderecoSMP : endereco;
    return std::make_unique<ProxySMP>(servico, transporte, tempoLimiteMs, std::move(antes));
}

} // namespace smp
