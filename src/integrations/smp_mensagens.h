#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace net {
class HttpClient;
}

// The client side of the SMP risk-management service's interface ISMP (SOAP 1.1, document/literal
// wrapped, WCF data contracts): the data contracts of InsereSMP, BuscaSMP and CancelaSMP and the
// proxy that calls them. An element is written only when its property is set, in the contract's
// order, in the namespace of the contract that declares it.
namespace smp {

inline const QString kNamespaceServico = QStringLiteral("http://tempuri.org/");
inline const QString kNamespaceModelo =
    QStringLiteral("http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo");
inline const QString kNamespaceChamada =
    QStringLiteral("http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Chamada");

// Values that travel in their XML Schema lexical form: dateTime as written
// ("2025-03-07T00:00:00.000-03:00"), decimal with a point.
using DataHora = QString;

struct RastreadorModeloIntegracao
{
    std::optional<QString> EmitenteCNPJ;
    std::optional<bool> EquipamentoMovel;
    std::optional<int> IdFabricante;
    std::optional<int> IdRastreador;
    std::optional<int> IdTipoComunicacao;
    std::optional<QString> Numero;
};

struct VeiculoModeloIntegracao
{
    std::optional<QString> ANTT;
    std::optional<int> Altura;
    std::optional<int> AnoFabricacao;
    std::optional<int> AnoModelo;
    std::optional<bool> Autonomo;
    std::optional<int> Capacidade;
    std::optional<QString> Chassi;
    std::optional<bool> Emblemado;
    std::optional<QString> EmitenteCNPJ;
    std::optional<QString> Frota;
    std::optional<int> IdCor;
    std::optional<int> IdPerfil;
    std::optional<int> IdTipoClassificacao;
    std::optional<int> IdTipoCombustivel;
    std::optional<int> IdTipoFaturamento;
    std::optional<int> IdVeiculo;
    std::optional<int> Largura;
    std::optional<QString> Marca;
    std::optional<QString> Modelo;
    std::optional<QString> Observacao;
    std::optional<QString> Placa;
    std::optional<int> Profundidade;
    std::optional<QList<RastreadorModeloIntegracao>> Rastreadores;
    std::optional<QString> Renavam;
    std::optional<QString> TipoVeiculo;
    std::optional<int> VelocidadeMedia;
};

struct MotoristaModeloIntegracao
{
    std::optional<bool> Ativo;
    std::optional<DataHora> DataInclusao;
    std::optional<int> IdMotorista;
    std::optional<int> IdPais;
    std::optional<int> IdTipoDocumento;
    std::optional<int> IdTipoMotorista;
    std::optional<QString> Nome;
    std::optional<QString> NumeroDocumento;
    std::optional<QString> Sobrenome;
};

struct SMPPontoCargaModeloIntegracao
{
    std::optional<QString> CNPJRemetente;
    std::optional<int> IdEmitente;
    std::optional<int> IdProjeto;
    std::optional<qint64> IdSMPPonto;
    std::optional<int> IdTipoCarga;
    std::optional<QString> Projeto;
    std::optional<QString> TipoCarga;
    std::optional<double> ValorCarga;
};

struct Coordenada
{
    std::optional<double> Latitude;
    std::optional<double> Longitude;
};

struct SMPPontoDocumentoSMPModeloIntegracao
{
    std::optional<QString> Documento;
    std::optional<int> IdTipoDocumentoSMP;
    std::optional<QList<SMPPontoDocumentoSMPModeloIntegracao>> ListDocumentoSMP;
    std::optional<double> Valor;
};

struct SMPPontoModeloIntegracao
{
    std::optional<QString> Apelido;
    std::optional<QString> ApelidoRota;
    std::optional<QString> CEP;
    std::optional<QString> CNPJ;
    std::optional<QList<SMPPontoCargaModeloIntegracao>> Cargas;
    std::optional<QString> Cidade;
    std::optional<int> CodigoIBGECidade;
    std::optional<QList<Coordenada>> Coordenadas;
    std::optional<QList<SMPPontoDocumentoSMPModeloIntegracao>> Documentos;
    std::optional<QString> Endereco;
    std::optional<QString> Estado;
    std::optional<int> IdPontoGeografico;
    std::optional<qint64> IdSMPPonto;
    std::optional<int> IdTipoPontoSMP;
    std::optional<QString> Identificador;
    std::optional<DataHora> JanelaFinal;
    std::optional<DataHora> JanelaInicial;
    std::optional<QString> NomeRota;
    std::optional<QString> Pais;
    std::optional<DataHora> PrevisaoChegada;
    std::optional<int> Raio;
    std::optional<QString> Telefone;
    std::optional<int> TempoPermanencia;
};

struct SMPModeloIntegracao
{
    std::optional<int> AnoSMP;
    std::optional<QString> CNPJEmbarcador;
    std::optional<QString> CNPJTransportadora;
    std::optional<DataHora> DataInicioViagem;
    std::optional<QString> DocumentoControle;
    std::optional<int> IdEmitenteEmbarcador;
    std::optional<int> IdEmitenteTransportadora;
    std::optional<int> IdRota;
    std::optional<qint64> IdSMP;
    std::optional<int> IdTipoOperacao;
    std::optional<QString> Manifesto;
    std::optional<QList<MotoristaModeloIntegracao>> Motoristas;
    std::optional<QString> NomeRota;
    std::optional<QString> NomeSolicitante;
    std::optional<int> NumeroSMP;
    std::optional<QString> Observacao;
    std::optional<QList<SMPPontoModeloIntegracao>> Pontos;
    std::optional<QList<RastreadorModeloIntegracao>> Rastreadores;
    std::optional<QString> Status;
    std::optional<QList<VeiculoModeloIntegracao>> Veiculos;
};

struct BuscaSMPModeloIntegracao
{
    std::optional<int> AnoSMP;
    std::optional<qint64> IdSMP;
    std::optional<int> NumeroSMP;
};

struct CancelaSMPModeloIntegracao
{
    std::optional<int> AnoSMP;
    std::optional<int> NumeroSMP;
};

struct RetornoMensagem
{
    int Codigo = 0;
    QString Mensagem;
};

// RetornoModelo: what every reply carries. Elements absent from a reply stay unset.
struct RetornoModelo
{
    QList<RetornoMensagem> MensagensErro;
    bool TransacaoOk = false;
};

struct RetornoInsereSMP : RetornoModelo
{
    QList<RetornoMensagem> MensagensAviso;
    QList<RetornoMensagem> MensagensSucesso;
    int AnoSMP = 0;
    qint64 IdSMP = 0;
    int NumeroSMP = 0;
};

struct RetornoBuscaSMP : RetornoModelo
{
    std::optional<SMPModeloIntegracao> SMP; // its scalar elements
};

struct RetornoCancelaSMP : RetornoModelo
{
    bool SMPCancelada = false;
};

// The request envelopes, as the proxy sends them.
QByteArray envelopeInsereSMP(int token, const SMPModeloIntegracao& smp);
QByteArray envelopeBuscaSMP(int token, const BuscaSMPModeloIntegracao& busca);
QByteArray envelopeCancelaSMP(int token, const CancelaSMPModeloIntegracao& cancela);

// The operations of ISMP the module calls. A transport failure, an HTTP error or a SOAP fault
// raises platform::Error with the transport's or the fault's text; a refusal by the service is a
// reply with TransacaoOk false.
class ISMP
{
public:
    virtual ~ISMP() = default;
    virtual RetornoInsereSMP InsereSMP(int token, const SMPModeloIntegracao& smp) = 0;
    virtual RetornoBuscaSMP BuscaSMP(int token, const BuscaSMPModeloIntegracao& busca) = 0;
    virtual RetornoCancelaSMP CancelaSMP(int token, const CancelaSMPModeloIntegracao& cancela) = 0;
};

// Called with the operation's name and the request before each call (the form keeps the last one).
using AntesDeExecutar = std::function<void(const QString& operacao, const QByteArray& requisicao)>;

// The proxy at `endereco` (the service's address; the service description is not read, so
// `usarWsdl` only chooses the address a description would give). With a transport the proxy uses
// it and the caller keeps it; without one it makes its own, configured by `tempoLimiteMs`.
std::unique_ptr<ISMP> GetISMP(bool usarWsdl, const QString& endereco, net::HttpClient* transporte,
                              int tempoLimiteMs, AntesDeExecutar antes = {});

} // namespace smp
