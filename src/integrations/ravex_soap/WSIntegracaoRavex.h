#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace net {
class HttpClient;
}

// The client side of the Ravex trip-monitoring SOAP service "SiviraFullWebService" (layout R):
// the records of a trip and the proxy of its two operations the module calls, ImportarViagem and
// CancelarViagem (SOAP 1.1, document/literal, every element in the service's namespace).
//
// Each record lists its fields once, in wire order, through `visitar`; the SOAP request and the
// log texts the romaneio keeps are both written from that list. Field kinds and how they travel:
// - optional text (std::optional<QString>): written only when set; set to "" it is written empty;
// - Integer, SmallInt, Byte, Boolean: plain values, always written;
// - decimal and date-time (std::optional): the "owned objects" of the service's description; when
//   absent a nillable one travels as nil and any other is left out;
// - arrays (std::optional<QList>): a wrapper named after the field holding one element per item,
//   named after the item's record ("Entrega", "NotaFiscal", "Item"); left out when not set.
namespace ravex_soap {

// The service's namespace: the provider's host and the fixed path of the service. Also its address
// when the company gives none.
inline const QString kNamespace = QStringLiteral("http://sivirafull.example/sivirafull/Service.asmx");

// An xs:decimal in its lexical form, "." as the separator ("20.1", "-25.4283").
using Decimal = QString;
// An xs:dateTime taken from the database as UTC, with no conversion.
using DataHora = QDateTime;

// The lexical form of a number as the service reads it: "." as the separator, up to 15
// significant digits, never an exponent.
Decimal decimal(double valor);
// A number rounded to one decimal place, as text ("20.1", "0.0").
Decimal decimalUmaCasa(double valor);

enum class Anulavel { Nao, Sim };

// One invoice line; Sequencia is an unsigned byte on the wire.
struct Item
{
    quint8 Sequencia = 0;
    std::optional<QString> Codigo;
    std::optional<QString> Descricao;
    std::optional<QString> Unidade;
    std::optional<Decimal> Quantidade;
    std::optional<Decimal> ValorUnitario;
    std::optional<Decimal> PesoUnitario;
    std::optional<Decimal> PesoTotalBruto;
    std::optional<Decimal> PesoTotalLiquido;
    std::optional<Decimal> PesoLiquidoUnitario;
    std::optional<Decimal> CubagemUnitaria;
    std::optional<QString> Lote;
    std::optional<DataHora> ValidoAte;
    std::optional<DataHora> FabricadoEm;
    int DiasValidade = 0;

    template <typename V> void visitar(V& v) const
    {
        v.unsignedByte("Sequencia", Sequencia);
        v.texto("Codigo", Codigo);
        v.texto("Descricao", Descricao);
        v.texto("Unidade", Unidade);
        v.decimal("Quantidade", Quantidade, Anulavel::Nao);
        v.decimal("ValorUnitario", ValorUnitario, Anulavel::Nao);
        v.decimal("PesoUnitario", PesoUnitario, Anulavel::Nao);
        v.decimal("PesoTotalBruto", PesoTotalBruto, Anulavel::Nao);
        v.decimal("PesoTotalLiquido", PesoTotalLiquido, Anulavel::Nao);
        v.decimal("PesoLiquidoUnitario", PesoLiquidoUnitario, Anulavel::Nao);
        v.decimal("CubagemUnitaria", CubagemUnitaria, Anulavel::Nao);
        v.texto("Lote", Lote);
        v.dataHora("ValidoAte", ValidoAte, Anulavel::Sim);
        v.dataHora("FabricadoEm", FabricadoEm, Anulavel::Sim);
        v.inteiro("DiasValidade", DiasValidade);
    }
};

// One invoice delivered at a place.
struct NotaFiscal
{
    qint16 Sequencia = 0;
    std::optional<QString> Numero;
    int Serie = 0;
    std::optional<QString> TipoOperacao;
    std::optional<QString> Referencia;
    std::optional<DataHora> EstimativaInicio;
    std::optional<DataHora> EstimativaFim;
    std::optional<Decimal> Peso;
    std::optional<Decimal> PesoLiquido;
    std::optional<Decimal> Cubagem;
    std::optional<Decimal> Valor;
    std::optional<QString> Observacoes;
    std::optional<QString> CodigoVendedor;
    std::optional<QString> CodigoPromotor;
    std::optional<QString> CodigoSupervisor;
    std::optional<QString> CodigoGerente;
    std::optional<QString> IdVendedor;
    std::optional<QString> NomeVendedor;
    std::optional<QString> FoneVendedor;
    std::optional<QString> EmailVendedor;
    std::optional<QString> NomeSupervisor;
    std::optional<QString> FoneSupervisor;
    std::optional<QString> EmailSupervisor;
    std::optional<QString> IdPromotor;
    std::optional<QString> NomePromotor;
    std::optional<QString> FonePromotor;
    std::optional<QString> EmailPromotor;
    std::optional<QString> IdGerente;
    std::optional<QString> NomeGerente;
    std::optional<QString> FoneGerente;
    std::optional<QString> EmailGerente;
    std::optional<QList<Item>> Itens;
    int DivisaoEmpresarial = 0;
    std::optional<QString> NumeroOrdem;
    int QtdCaixas = 0;
    bool OrdemEspecial = false;
    int NumeroPedido = 0;

    template <typename V> void visitar(V& v) const
    {
        v.smallInt("Sequencia", Sequencia);
        v.texto("Numero", Numero);
        v.inteiro("Serie", Serie);
        v.texto("TipoOperacao", TipoOperacao);
        v.texto("Referencia", Referencia);
        v.dataHora("EstimativaInicio", EstimativaInicio, Anulavel::Nao);
        v.dataHora("EstimativaFim", EstimativaFim, Anulavel::Nao);
        v.decimal("Peso", Peso, Anulavel::Sim);
        v.decimal("PesoLiquido", PesoLiquido, Anulavel::Sim);
        v.decimal("Cubagem", Cubagem, Anulavel::Sim);
        v.decimal("Valor", Valor, Anulavel::Sim);
        v.texto("Observacoes", Observacoes);
        v.texto("CodigoVendedor", CodigoVendedor);
        v.texto("CodigoPromotor", CodigoPromotor);
        v.texto("CodigoSupervisor", CodigoSupervisor);
        v.texto("CodigoGerente", CodigoGerente);
        v.texto("IdVendedor", IdVendedor);
        v.texto("NomeVendedor", NomeVendedor);
        v.texto("FoneVendedor", FoneVendedor);
        v.texto("EmailVendedor", EmailVendedor);
        v.texto("NomeSupervisor", NomeSupervisor);
        v.texto("FoneSupervisor", FoneSupervisor);
        v.texto("EmailSupervisor", EmailSupervisor);
        v.texto("IdPromotor", IdPromotor);
        v.texto("NomePromotor", NomePromotor);
        v.texto("FonePromotor", FonePromotor);
        v.texto("EmailPromotor", EmailPromotor);
        v.texto("IdGerente", IdGerente);
        v.texto("NomeGerente", NomeGerente);
        v.texto("FoneGerente", FoneGerente);
        v.texto("EmailGerente", EmailGerente);
        v.lista("Itens", Itens, "Item");
        v.inteiro("DivisaoEmpresarial", DivisaoEmpresarial);
        v.texto("NumeroOrdem", NumeroOrdem);
        v.inteiro("QtdCaixas", QtdCaixas);
        v.logico("OrdemEspecial", OrdemEspecial);
        v.inteiro("NumeroPedido", NumeroPedido);
    }
};

// One delivery place of the trip.
struct Entrega
{
    qint16 Sequencia = 0;
    std::optional<QString> Codigo;
    std::optional<QString> Referencia;
    std::optional<Decimal> Latitude;
    std::optional<Decimal> Longitude;
    std::optional<DataHora> EstimativaInicio;
    std::optional<DataHora> EstimativaFim;
    std::optional<Decimal> Peso;
    std::optional<Decimal> Cubagem;
    std::optional<Decimal> Valor;
    std::optional<QString> Endereco;
    std::optional<QString> Bairro;
    std::optional<QString> Cidade;
    std::optional<QString> TipoCliente;
    std::optional<QList<NotaFiscal>> NotasFiscais;
    int QtdCaixas = 0;
    int TempoEntrega = 0;
    std::optional<QString> IniRecebManha;
    std::optional<QString> FimRecebManha;
    std::optional<QString> IniRecebTarde;
    std::optional<QString> FimRecebTarde;

    template <typename V> void visitar(V& v) const
    {
        v.smallInt("Sequencia", Sequencia);
        v.texto("Codigo", Codigo);
        v.texto("Referencia", Referencia);
        v.decimal("Latitude", Latitude, Anulavel::Sim);
        v.decimal("Longitude", Longitude, Anulavel::Sim);
        v.dataHora("EstimativaInicio", EstimativaInicio, Anulavel::Nao);
        v.dataHora("EstimativaFim", EstimativaFim, Anulavel::Nao);
        v.decimal("Peso", Peso, Anulavel::Sim);
        v.decimal("Cubagem", Cubagem, Anulavel::Sim);
        v.decimal("Valor", Valor, Anulavel::Sim);
        v.texto("Endereco", Endereco);
        v.texto("Bairro", Bairro);
        v.texto("Cidade", Cidade);
        v.texto("TipoCliente", TipoCliente);
        v.lista("NotasFiscais", NotasFiscais, "NotaFiscal");
        v.inteiro("QtdCaixas", QtdCaixas);
        v.inteiro("TempoEntrega", TempoEntrega);
        v.texto("IniRecebManha", IniRecebManha);
        v.texto("FimRecebManha", FimRecebManha);
        v.texto("IniRecebTarde", IniRecebTarde);
        v.texto("FimRecebTarde", FimRecebTarde);
    }
};

// The trip.
struct Viagem
{
    std::optional<QString> Identificador;
    std::optional<DataHora> EstimativaInicio;
    std::optional<DataHora> EstimativaFim;
    int IdCliente = 0;
    int IdEmbarcador = 0;
    int IdUnidade = 0;
    std::optional<QString> CNPJUnidade;
    int IdCooperativa = 0;
    int IdTransportadora = 0;
    std::optional<QString> CodigoOrigem;
    std::optional<QString> Origem;
    std::optional<QString> CodigoDestino;
    std::optional<QString> Destino;
    int TemperaturaMinima = 0;
    int TemperaturaMaxima = 0;
    std::optional<QString> Produto;
    std::optional<QString> Observacoes;
    std::optional<QString> Motorista;
    std::optional<QString> Placa;
    std::optional<QString> FoneMotorista;
    std::optional<QString> Tipo;
    std::optional<Decimal> Peso;
    std::optional<Decimal> Valor;
    std::optional<Decimal> Cubagem;
    int ViagemPrioritaria = 0;
    std::optional<QList<Entrega>> Entregas;
    std::optional<QString> NumeroOrdemCarregamento;
    int QtdCaixas = 0;
    bool PossuiOrdemEspecial = false;
    std::optional<DataHora> InicioCarregamento;
    std::optional<DataHora> FimCarregamento;
    std::optional<DataHora> InicioPreFrio;

    template <typename V> void visitar(V& v) const
    {
        v.texto("Identificador", Identificador);
        v.dataHora("EstimativaInicio", EstimativaInicio, Anulavel::Nao);
        v.dataHora("EstimativaFim", EstimativaFim, Anulavel::Nao);
        v.inteiro("IdCliente", IdCliente);
        v.inteiro("IdEmbarcador", IdEmbarcador);
        v.inteiro("IdUnidade", IdUnidade);
        v.texto("CNPJUnidade", CNPJUnidade);
        v.inteiro("IdCooperativa", IdCooperativa);
        v.inteiro("IdTransportadora", IdTransportadora);
        v.texto("CodigoOrigem", CodigoOrigem);
        v.texto("Origem", Origem);
        v.texto("CodigoDestino", CodigoDestino);
        v.texto("Destino", Destino);
        v.inteiro("TemperaturaMinima", TemperaturaMinima);
        v.inteiro("TemperaturaMaxima", TemperaturaMaxima);
        v.texto("Produto", Produto);
        v.texto("Observacoes", Observacoes);
        v.texto("Motorista", Motorista);
        v.texto("Placa", Placa);
        v.texto("FoneMotorista", FoneMotorista);
        v.texto("Tipo", Tipo);
        v.decimal("Peso", Peso, Anulavel::Sim);
        v.decimal("Valor", Valor, Anulavel::Sim);
        v.decimal("Cubagem", Cubagem, Anulavel::Sim);
        v.inteiro("ViagemPrioritaria", ViagemPrioritaria);
        v.lista("Entregas", Entregas, "Entrega");
        v.texto("NumeroOrdemCarregamento", NumeroOrdemCarregamento);
        v.inteiro("QtdCaixas", QtdCaixas);
        v.logico("PossuiOrdemEspecial", PossuiOrdemEspecial);
        v.dataHora("InicioCarregamento", InicioCarregamento, Anulavel::Sim);
        v.dataHora("FimCarregamento", FimCarregamento, Anulavel::Sim);
        v.dataHora("InicioPreFrio", InicioPreFrio, Anulavel::Sim);
    }
};

// The reply of both operations (wire type "Retorno"). Id above 0: accepted, the service's
// protocol; 0 or below: refused.
struct Retorno2
{
    int Id = 0;
    std::optional<QString> Mensagem;
    std::optional<QString> Identificador;

    template <typename V> void visitar(V& v) const
    {
        v.inteiro("Id", Id);
        v.texto("Mensagem", Mensagem);
        v.texto("Identificador", Identificador);
    }
};

// The service interface SiviraFullWebServiceSoap, reduced to the operations the module calls. A
// transport failure, an HTTP error or a SOAP fault raises with its text; so does a reply that is
// not the operation's.
class SiviraFullWebServiceSoap
{
public:
    virtual ~SiviraFullWebServiceSoap() = default;
    virtual Retorno2 ImportarViagem(const QString& Login, const QString& Senha, const Viagem& Viagem) = 0;
    virtual Retorno2 CancelarViagem(const QString& Login, const QString& Senha, int IdViagem,
                                    const QString& Identificador, const QString& Cnpj, const QString& Anomalia) = 0;
};

// A proxy bound to `endereco` (kNamespace when empty); the WSDL route is never taken. Without a
// transport the proxy owns one with `tempoLimiteMs` and a reply limit of `limiteRespostaBytes`.
std::unique_ptr<SiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(bool usarWsdl, const QString& endereco,
                                                                      net::HttpClient* transporte, int tempoLimiteMs,
                                                                      qint64 limiteRespostaBytes);

// The request envelopes, as the proxy posts them (UTF-8).
QByteArray envelopeImportarViagem(const QString& Login, const QString& Senha, const Viagem& Viagem);
QByteArray envelopeCancelarViagem(const QString& Login, const QString& Senha, int IdViagem, const QString& Identificador,
                                  const QString& Cnpj, const QString& Anomalia);

} // namespace ravex_soap
