// The Ravex fleet: a vehicle's fleet type, its owner looked up as a carrier, the vehicle itself
// and its update, each keeping the id the service answers in the fleet tables.

#include "integrations/chamada_ravex.h"
#include "integrations/ravex_valores.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace integracoes {
namespace {

using Chamada = ChamadaRavex;

Chamada falhaDaFrota(const char* recurso, const char* identificador, const char* linha)
{
    Chamada c;
    c.recurso = QLatin1String(recurso);
    c.identificadorFalha = QString::fromUtf8(identificador);
    c.linhaFalha = QString::fromUtf8(linha);
    return c;
}

} // namespace

bool MonitoramentoViagens::enviarTipoVeiculo(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Enviando Tipo Veículo..."));
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("enviarTipoVeiculo"), FimVerificacao::Abortar);
    const QString corpo = ravex::Corpo()
                              .texto(QStringLiteral("nome"), valor(Q_TipoVeiculo, "NOME"))
                              .texto(QStringLiteral("peso"), valor(Q_TipoVeiculo, "PESO"))
                              .texto(QStringLiteral("cubagem"), valor(Q_TipoVeiculo, "CUBAGEM"))
                              .texto(QStringLiteral("tara"), valor(Q_TipoVeiculo, "TARA"))
                              .texto(QStringLiteral("descricao"), QString())
                              .booleano(QStringLiteral("ehCavalo"), false)
                              .json();
    const QString tipo = valor(Q_TipoVeiculo, "CODIGO_TIPO");
    Chamada c = falhaDaFrota("enviarTipoVeiculo", "Envio de Tipo Veículo Pendente",
                             "Atenção! Falha no Envio do Tipo Veículo - ");
    c.guardaDado(QStringLiteral(
                     "UPDATE MERVA_FRO.TIPO_FROTA SET ID_INTEGRACAO_RAVEX = :ID WHERE CODIGO_TIPO = :CHAVE"),
                 tipo)
        .sucesso(QStringLiteral("Tipo Veículo enviado com sucesso..."),
                 QStringLiteral("Envio de Tipo Veículo Concluído"), tipo);
    return chamarRavex(c, ARecurso, AIdAPI, "POST", recurso.url, corpo);
}

bool MonitoramentoViagens::localizarTransportadora(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Localizando Transportadora..."));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("localizarTransportadora"),
                                              FimVerificacao::Abortar);
    const QString proprietario = valor(Q_Veiculo, "CODIGO_PROPRIETARIO");
    Chamada c = falhaDaFrota("localizarTransportadora", "Consulta de Transportadora Pendente",
                             "Atenção! Falha na Consulta da Transportadora - ");
    // Any reply but a success is a carrier the service does not know.
    c.recusa = Chamada::Recusa::NaoEncontrado;
    c.guardaDado(QStringLiteral("UPDATE MERVA_FRO.PROPRIETARIO SET ID_INTEGRACAO_RAVEX = :ID WHERE "
                                "CODIGO_PROPRIETARIO = :CHAVE"),
                 proprietario)
        .sucesso(QStringLiteral("Atualização Transportadora enviado com sucesso..."), std::nullopt,
                 proprietario);
    c.chaveId = QStringLiteral("id");
    c.gravar = [this](const QString&) { vExisteTransportadora = true; };
    vExisteTransportadora = false;
    return chamarRavex(c, ARecurso, AIdAPI, "GET", comSegmento(recurso.url, valor(Q_TipoVeiculo, "CNPJ_CPF")),
                       QStringLiteral("{}"));
}

bool MonitoramentoViagens::enviarVeiculoRavex(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Enviando Veículo"));
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("enviarVeiculo"), FimVerificacao::Abortar);
    const QString corpo = ravex::Corpo()
                              .texto(QStringLiteral("transportadoraId"), valor(Q_Veiculo, "TRANSPORTADORID"))
                              .texto(QStringLiteral("tipoVeiculoId"), valor(Q_Veiculo, "TIPOVEICULOID"))
                              .texto(QStringLiteral("frota"), valor(Q_Veiculo, "FROTA"))
                              .texto(QStringLiteral("placa"), valor(Q_Veiculo, "PLACA"))
                              .decimal(QStringLiteral("peso"), valor(Q_Veiculo, "PESO"))
                              .texto(QStringLiteral("cubagem"), valor(Q_Veiculo, "CUBAGEM"))
                              .decimal(QStringLiteral("tara"), valor(Q_Veiculo, "TARA"))
                              .texto(QStringLiteral("eixos"), valor(Q_Veiculo, "TIPO_RODADO"))
                              .booleano(QStringLiteral("spot"), false)
                              .booleano(QStringLiteral("estrangeiro"), false)
                              .json();
    Chamada c =
        falhaDaFrota("enviarVeiculo", "Envio de Veículo Pendente", "Atenção! Falha no Envio do Veículo - ");
    return chamarRavex(veiculoGravado(c), ARecurso, AIdAPI, "POST", recurso.url, corpo);
}

// The update addresses the vehicle by its own id and names its own type.
bool MonitoramentoViagens::alterarVeiculoRavex(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Enviando Atualização Veículo..."));
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("alterarVeiculo"), FimVerificacao::Abortar);
    const QString corpo = ravex::Corpo()
                              .texto(QStringLiteral("tipoVeiculoId"), valor(Q_Veiculo, "TIPOVEICULOID"))
                              .texto(QStringLiteral("frota"), valor(Q_Veiculo, "FROTA"))
                              .texto(QStringLiteral("peso"), valor(Q_Veiculo, "PESO"))
                              .texto(QStringLiteral("cubagem"), valor(Q_Veiculo, "CUBAGEM"))
                              .texto(QStringLiteral("tara"), valor(Q_Veiculo, "TARA"))
                              .booleano(QStringLiteral("spot"), true)
                              .json();
    Chamada c = falhaDaFrota("alterarVeiculo", "Atualização de Veículo Pendente",
                             "Atenção! Falha na Atualização do Veículo - ");
    return chamarRavex(veiculoGravado(c), ARecurso, AIdAPI, "PUT",
                       comSegmento(recurso.url, valor(Q_Veiculo, "EQUIPAMENTOID")), corpo);
}

ChamadaRavex& MonitoramentoViagens::veiculoGravado(ChamadaRavex& c)
{
    const QString veiculo = valor(Q_Veiculo, "CODIGO_EQUIPAMENTO");
    return c
        .guardaDado(QStringLiteral("UPDATE MERVA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_RAVEX = :ID WHERE "
                                   "CODIGO_EQUIPAMENTO = :CHAVE"),
                    veiculo)
        .sucesso(QStringLiteral("Veículo enviado com sucesso..."), std::nullopt, veiculo);
}

} // namespace integracoes
