#include "integrations/safetrace/WSIntegracaoSafeTrace.h"

#include <QXmlStreamWriter>

namespace safetrace {
namespace {

class Escritor
{
public:
    explicit Escritor(QXmlStreamWriter& w) : m_w(w) {}

    void campo(const char* nome, const QString& valor) { m_w.writeTextElement(QLatin1String(nome), valor); }
    void campo(const char* nome, qint64 valor) { campo(nome, QString::number(valor)); }
    void campo(const char* nome, int valor) { campo(nome, QString::number(valor)); }

    template <typename T> void lista(const char* nome, const std::optional<QList<T>>& itens)
    {
        m_w.writeStartElement(QLatin1String(nome));
        if (itens)
            for (const T& item : *itens)
                escrever(item);
        m_w.writeEndElement();
    }

    void escrever(const entrada& e)
    {
        m_w.writeStartElement(QStringLiteral("entrada"));
        campo("codigoArquivo", e.codigoArquivo);
        campo("numeroPedido", e.numeroPedido);
        campo("dataAbate", e.dataAbate);
        campo("loteAbate", e.loteAbate);
        campo("sequencialAbateLote", e.sequencialAbateLote);
        campo("sexo", e.sexo);
        campo("idBanda", e.idBanda);
        campo("qtdeDentes", e.qtdeDentes);
        campo("acabamento", e.acabamento);
        campo("pesoCarcacaQuente", e.pesoCarcacaQuente);
        campo("dataDesossa", e.dataDesossa);
        campo("loteDesossa", e.loteDesossa);
        campo("nomeQuarto", e.nomeQuarto);
        campo("sifFrigorifico", e.sifFrigorifico);
        campo("razaosocialFrigorifico", e.razaosocialFrigorifico);
        campo("cnpjFrigorifico", e.cnpjFrigorifico);
        campo("ufFrigorifico", e.ufFrigorifico);
        campo("municipioFrigorifico", e.municipioFrigorifico);
        campo("nomePropriedade", e.nomePropriedade);
        campo("razaoSocialPropriedade", e.razaoSocialPropriedade);
        campo("cnpjPropriedade", e.cnpjPropriedade);
        campo("ufPropriedade", e.ufPropriedade);
        campo("nirfPropriedade", e.nirfPropriedade);
        campo("municipioPropriedade", e.municipioPropriedade);
        campo("latitudePropriedade", e.latitudePropriedade);
        campo("longitudePropriedade", e.longitudePropriedade);
        campo("CAR", e.CAR);
        campo("codPropriedade", e.codPropriedade);
        campo("nfPropriedade", e.nfPropriedade);
        campo("GTA", e.GTA);
        campo("sifDesossa", e.sifDesossa);
        m_w.writeEndElement();
    }

    void escrever(const caixa& c)
    {
        m_w.writeStartElement(QStringLiteral("caixa"));
        campo("codigoArquivo", c.codigoArquivo);
        campo("numeroPedido", c.numeroPedido);
        campo("codigoProduto", c.codigoProduto);
        campo("nomeProduto", c.nomeProduto);
        campo("pesoLiquidoProduto", c.pesoLiquidoProduto);
        campo("idCaixa", c.idCaixa);
        campo("dataDesossa", c.dataDesossa);
        m_w.writeStartElement(QStringLiteral("loteDesossa"));
        campo("inter", c.loteDesossa.inter);
        m_w.writeEndElement();
        campo("sifFrigorifico", c.sifFrigorifico);
        campo("numeroNota", c.numeroNota);
        campo("palete", c.palete);
        campo("cnpjDestino", c.cnpjDestino);
        m_w.writeEndElement();
    }

    void escrever(const pedido& p)
    {
        m_w.writeStartElement(QStringLiteral("pedido"));
        campo("tipoProteina", p.tipoProteina);
        campo("numeroPedido", p.numeroPedido);
        campo("emailRetorno", p.emailRetorno);
        campo("sifFrigorifico", p.sifFrigorifico);
        campo("siglaWebService", p.siglaWebService);
        lista("entradas", p.entradas);
        lista("caixas", p.caixas);
        m_w.writeEndElement();
    }

private:
    QXmlStreamWriter& m_w;
};

// The declaration line, then the document on one line.
template <typename Corpo> QString textoDocumento(Corpo corpo)
{
    QString texto = QStringLiteral("<?xml version=\"1.0\"?>\r\n");
    QXmlStreamWriter w(&texto);
    Escritor e(w);
    corpo(e);
    return texto;
}

} // namespace

QString textoXml(const romaneio& documento)
{
    return textoDocumento([&](Escritor& e) { e.lista("pedidos", documento.pedidos); });
}

QString textoXml(const pedido& documento)
{
    return textoDocumento([&](Escritor& e) { e.escrever(documento); });
}

} // namespace safetrace
