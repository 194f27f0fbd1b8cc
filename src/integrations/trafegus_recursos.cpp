// The Trafegus resources: vehicle, driver, assistant and carrier looked up and, when missing,
// registered at the service; the trip's activation and cancellation.

#include "integrations/monitoramento_viagens.h"

#include "integrations/cores_monitoramento.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace integracoes {
namespace {

// A member that must be a list ("error", "mensagem") as JSON text; empty when absent. Another
// kind of value raises, as the reply is then not what the service promises.
QString textoDaLista(const net::OrderedJson& resposta, const QString& nome)
{
    const net::OrderedJson* v = resposta.member(nome);
    if (!v)
        return {};
    if (!v->isArray())
        throw platform::Error(QStringLiteral("O membro \"%1\" da resposta não é uma lista.").arg(nome));
    return v->toJson();
}

// A member's text whatever its kind, for the lines of a failure.
QString textoDoMembro(const net::OrderedJson& resposta, const QString& nome)
{
    const net::OrderedJson* v = resposta.member(nome);
    return v ? v->text() : QString();
}

net::OrderedJson listaComUm(const QString& nome, const net::OrderedJson& item)
{
    net::OrderedJson corpo = net::OrderedJson::object();
    corpo.add(nome, net::OrderedJson::array()).append(item);
    return corpo;
}

net::OrderedJson objetoDeTextos(std::initializer_list<std::pair<const char*, QString>> membros)
{
    net::OrderedJson objeto = net::OrderedJson::object();
    for (const auto& [nome, texto] : membros)
        objeto.add(QLatin1String(nome), net::OrderedJson::string(texto));
    return objeto;
}

// ` {"status_viagem":{"id_novo_status":n}}`, with the blank before it that the service has always got.
QString corpoStatusViagem(int status)
{
    net::OrderedJson novo = net::OrderedJson::object();
    novo.add(QStringLiteral("status_viagem"), net::OrderedJson::object())
        .add(QStringLiteral("id_novo_status"), net::OrderedJson::number(status));
    return QLatin1Char(' ') + novo.toJson();
}

const QString kSqlCodigoVeiculo = QStringLiteral(
    "UPDATE MERVA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_TRAFEGUS = :CODIGO WHERE CODIGO_EQUIPAMENTO = :CODIGO_VEICULO");
const QString kSqlCodigoPessoa = QStringLiteral(
    "UPDATE MERVA_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :CODIGO WHERE ID_ENTIDADE = :ID_ENTIDADE");

} // namespace

void MonitoramentoViagens::registrarFalhaTrafegus(const FalhaTrafegus& falha, const std::exception& causa)
{
    const RespostaRest& resposta = m_rest.resposta();
    vStatusCode = resposta.status;
    vRecurso = falha.recurso;
    if (!falha.identificador.isNull())
        vIdentificador = falha.identificador;
    if (!falha.envio.isNull())
        vJsonEnvio = falha.envio;
    if (falha.marcarFalha)
        vMsgRetorno = QStringLiteral("Falha");
    QString detalhe = falha.membros.isEmpty() ? resposta.texto : QString();
    for (const QString& membro : falha.membros) {
        if (resposta.objeto.member(membro)) {
            detalhe = textoDoMembro(resposta.objeto, membro);
            break;
        }
    }
    if (detalhe.isEmpty())
        detalhe = platform::messageOf(causa);
    exibirLog(falha.linha + detalhe + falha.complemento, edoc::cor::falha());
}

bool MonitoramentoViagens::BuscarVeiculoTrafegus(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Buscando veículo"));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("BuscarVeiculo"), FimVerificacao::Abortar);
    const QString placa = valor(Q_Romaneio, "PLACA_VEICULO");
    const QString url = comSegmento(recurso.url, placa);
    try {
        vMsgRetorno.clear();
        const RespostaRest& r = chamarRest("GET", url, QStringLiteral("{}"));
        validarStatusCode(r.status);
        const QString codigo = getCamposJsonString(r.texto, QStringLiteral("codigo"));
        if (!codigo.isEmpty()) {
            exibirLog(QStringLiteral("Veículo encontrado, iniciando atualização do veículo"), edoc::cor::sucesso());
            vMsgRetorno = QStringLiteral("Sucesso");
            gravarLogIntegracao(ARecurso, OperacaoLog::Consulta, QStringLiteral("BuscarVeiculo Placa: ") + placa, r.texto,
                                url, numeroRomaneio(), r.status, AIdAPI);
            executarSql(kSqlCodigoVeiculo, {{QStringLiteral("CODIGO"), codigo},
                                            {QStringLiteral("CODIGO_VEICULO"), valor(Q_Romaneio, "CODIGO_VEICULO")}});
            return true;
        }
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = QStringLiteral("BuscarVeiculo"),
                                .linha = QStringLiteral("Atenção! Falha na Busca de Veículo - "),
                                .identificador = QStringLiteral("BuscarVeiculo Placa: ") + placa},
                               e);
        throw;
    }
    exibirLog(QStringLiteral("Veículo não encontrado, iniciando inclusão do veículo"));
    return EnviarVeiculoTrafegus(QStringLiteral("EnviarVeiculo"), AIdAPI);
}

bool MonitoramentoViagens::EnviarVeiculoTrafegus(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Enviando veículo"));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("EnviarVeiculo"), FimVerificacao::Abortar);
    const QString placa = valor(Q_Romaneio, "PLACA_VEICULO");
    const QString corpo =
        listaComUm(QStringLiteral("veiculo"), objetoDeTextos({{"placa", placa}, {"tipo_veiculo", valor(Q_Romaneio, "TIPO_RODADO")}}))
            .toJson();
    const QString identificador = QStringLiteral("EnviarVeiculo Placa: ") + placa;
    try {
        vMsgRetorno.clear();
        const RespostaRest& r = chamarRest("POST", recurso.url, corpo);
        const QString codigo = getCamposJsonString(r.texto, QStringLiteral("codigo_veiculo"));
        if (!codigo.isEmpty()) {
            executarSql(kSqlCodigoVeiculo, {{QStringLiteral("CODIGO"), codigo},
                                            {QStringLiteral("CODIGO_VEICULO"), valor(Q_Romaneio, "CODIGO_VEICULO")}});
            vMsgRetorno = QStringLiteral("Sucesso");
            gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, identificador, r.texto, corpo, numeroRomaneio(), r.status,
                                AIdAPI);
            exibirLog(QStringLiteral("Veículo enviado com sucesso!"), edoc::cor::sucesso());
            return true;
        }
        exibirLog(QStringLiteral("Falha! ") + textoDaLista(r.objeto, QStringLiteral("error")), edoc::cor::falha());
        vErro = true;
        vMsgRetorno = QStringLiteral("Falha");
        gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, identificador, r.texto, corpo,
                            QStringLiteral("Romaneio: ") + numeroRomaneio(), 999, AIdAPI);
        return true;
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = QStringLiteral("EnviarVeiculo"),
                                .linha = QStringLiteral("Atenção! Falha no Envio de Veículo - "),
                                .identificador = identificador,
                                .envio = corpo,
                                .membros = {QStringLiteral("error")}},
                               e);
        throw;
    }
}

bool MonitoramentoViagens::AtualizarVeiculo(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Atualizando veículo"));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, ARecurso, FimVerificacao::Abortar);
    const QString placa = valor(Q_Romaneio, "PLACA_VEICULO");
    const QString corpo = objetoDeTextos({{"placa", placa}, {"tipo_veiculo", valor(Q_Romaneio, "TIPO_RODADO")}}).toJson();
    try {
        const RespostaRest& r = chamarRest("PUT", comSegmento(recurso.url, placa), corpo);
        if (r.status == 200) {
            exibirLog(QStringLiteral("Atualizando veículo"));
            executarSql(kSqlCodigoVeiculo, {{QStringLiteral("CODIGO"), getCamposJsonString(r.texto, QStringLiteral("codigo"))},
                                            {QStringLiteral("CODIGO_VEICULO"), valor(Q_Romaneio, "CODIGO_VEICULO")}});
            gravarLogIntegracao(ARecurso, OperacaoLog::Alteracao, placa, r.texto, corpo, numeroRomaneio(), 200, AIdAPI);
        }
        return true;
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = ARecurso,
                                .linha = QStringLiteral("Atenção! Falha na Busca de Veículo - "),
                                .identificador = numeroRomaneio(),
                                .envio = corpo,
                                .marcarFalha = false},
                               e);
        throw;
    }
}

bool MonitoramentoViagens::BuscarMotorista(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Buscando motorista"));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("BuscarMotorista"), FimVerificacao::Lancar);
    const QString url = comSegmento(recurso.url, valor(Q_Romaneio, "CPF_CNPJ_MOTORISTA"));
    const QString identificador = QStringLiteral("BuscarMotorista Romaneio: ") + numeroRomaneio();
    try {
        vMsgRetorno.clear();
        const RespostaRest& r = chamarRest("GET", url, QStringLiteral("{}"));
        validarStatusCode(r.status);
        const QString codigo = getCamposJsonString(r.texto, QStringLiteral("codigo"));
        if (!codigo.isEmpty()) {
            exibirLog(QStringLiteral("Motorista encontrado, iniciando atualização do motorista"), edoc::cor::sucesso());
            vMsgRetorno = QStringLiteral("Sucesso");
            gravarLogIntegracao(ARecurso, OperacaoLog::Consulta, identificador, r.texto, url,
                                valor(Q_Romaneio, "ID_ENTIDADE_MOTORISTA"), r.status, AIdAPI);
            executarSql(kSqlCodigoPessoa, {{QStringLiteral("CODIGO"), codigo},
                                           {QStringLiteral("ID_ENTIDADE"), valor(Q_Romaneio, "ID_ENTIDADE_MOTORISTA")}});
            return true;
        }
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = QStringLiteral("BuscarMotorista"),
                                .linha = QStringLiteral("Atenção! Falha na Busca de Motorista - "),
                                .identificador = identificador},
                               e);
        throw;
    }
    exibirLog(QStringLiteral("Motorista não encontrado, iniciando inclusão do motorista"));
    EnviarMotorista(QStringLiteral("EnviarMotorista"), AIdAPI);
    return true;
}

bool MonitoramentoViagens::EnviarMotorista(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Enviando Motorista"));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("EnviarMotorista"), FimVerificacao::Abortar);
    const QString idEntidade = valor(Q_Romaneio, "ID_ENTIDADE_MOTORISTA");
    const QString corpo =
        listaComUm(QStringLiteral("motorista"),
                   objetoDeTextos({{"cpf_motorista", valor(Q_Romaneio, "CPF_CNPJ_MOTORISTA")}, {"nome", valor(Q_Romaneio, "NOME")}}))
            .toJson();
    const QString identificador = QStringLiteral("EnviarMotorista Romaneio: ") + numeroRomaneio();
    try {
        vMsgRetorno.clear();
        const RespostaRest& r = chamarRest("POST", recurso.url, corpo);
        const QString codigo = getCamposJsonString(r.texto, QStringLiteral("codigo_motorista"));
        if (!codigo.isEmpty()) {
            executarSql(kSqlCodigoPessoa, {{QStringLiteral("CODIGO"), codigo}, {QStringLiteral("ID_ENTIDADE"), idEntidade}});
            exibirLog(QStringLiteral("Motorista enviado com sucesso!"), edoc::cor::sucesso());
            vMsgRetorno = QStringLiteral("Sucesso");
            gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, identificador, r.texto, corpo, idEntidade, r.status, AIdAPI);
            return true;
        }
        exibirLog(QStringLiteral("Falha! ") + textoDaLista(r.objeto, QStringLiteral("error")), edoc::cor::falha());
        vErro = true;
        vMsgRetorno = QStringLiteral("Falha");
        gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, identificador, r.texto, corpo, idEntidade, 999, AIdAPI);
        return true;
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = QStringLiteral("EnviarMotorista"),
                                .linha = QStringLiteral("Atenção! Falha no Envio do Motorista - "),
                                .identificador = identificador,
                                .envio = corpo,
                                .membros = {QStringLiteral("error")}},
                               e);
        throw;
    }
}

bool MonitoramentoViagens::AtualizarMotorista(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Atualizando motorista"));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, ARecurso, FimVerificacao::Abortar);
    const QString idEntidade = valor(Q_Romaneio, "ID_ENTIDADE_MOTORISTA");
    const QString corpo =
        objetoDeTextos({{"cpf_motorista", valor(Q_Romaneio, "CPF_CNPJ_MOTORISTA")}, {"nome", valor(Q_Romaneio, "NOME")}}).toJson();
    try {
        const RespostaRest& r =
            chamarRest("PUT", comSegmento(recurso.url, valor(Q_Romaneio, "ID_MOTORISTA_TRAFEGUS")), corpo);
        if (r.status == 200) {
            exibirLog(QStringLiteral("Atualizando motorista"));
            executarSql(kSqlCodigoPessoa, {{QStringLiteral("CODIGO"), getCamposJsonString(r.texto, QStringLiteral("codigo"))},
                                           {QStringLiteral("ID_ENTIDADE"), idEntidade}});
            gravarLogIntegracao(ARecurso, OperacaoLog::Alteracao, numeroRomaneio(), r.texto, corpo, idEntidade, 200, AIdAPI);
        }
        return true;
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = ARecurso,
                                .linha = QStringLiteral("Atenção! Falha na Atualização do Motorista - "),
                                .identificador = numeroRomaneio(),
                                .envio = corpo,
                                .marcarFalha = false},
                               e);
        throw;
    }
}

bool MonitoramentoViagens::BuscarAjudante(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Buscando Ajudante"));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("BuscarAjudante"), FimVerificacao::Abortar);
    const QString url = comSegmento(recurso.url, valor(Q_BuscaAjudanteRomaneio, "CPF_CNPJ_ENTREGADOR"));
    const QString idEntidade = valor(Q_BuscaAjudanteRomaneio, "ID_ENTIDADE_ENTREGADOR");
    const QString identificador = QStringLiteral("BuscarAjudante Romaneio:") + numeroRomaneio();
    try {
        const RespostaRest& r = chamarRest("GET", url, QStringLiteral("{}"));
        validarStatusCode(r.status);
        gravarLogIntegracao(ARecurso, OperacaoLog::Consulta, identificador, r.texto, url, idEntidade, r.status, AIdAPI);
        const QString codigo = getCamposJsonString(r.texto, QStringLiteral("codigo"));
        if (!codigo.isEmpty()) {
            exibirLog(QStringLiteral("Ajudante encontrado, iniciando atualização do ajudante"));
            executarSql(kSqlCodigoPessoa, {{QStringLiteral("CODIGO"), codigo}, {QStringLiteral("ID_ENTIDADE"), idEntidade}});
            return true;
        }
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = QStringLiteral("BuscarAjudante"),
                                .linha = QStringLiteral("Atenção! Falha na Busca do Ajudante - "),
                                .identificador = identificador,
                                .envio = QStringLiteral("{}"),
                                .marcarFalha = false},
                               e);
        throw;
    }
    exibirLog(QStringLiteral("Ajudante não encontrado, iniciando inclusão do ajudante"), edoc::cor::sucesso());
    EnviarAjudante(QStringLiteral("EnviarAjudante"), AIdAPI);
    return true;
}

bool MonitoramentoViagens::EnviarAjudante(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Enviando ajudante"));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("EnviarAjudante"), FimVerificacao::Abortar);
    const QString idEntidade = valor(Q_BuscaAjudanteRomaneio, "ID_ENTIDADE_ENTREGADOR");
    const QString corpo = listaComUm(QStringLiteral("ajudante"),
                                     objetoDeTextos({{"cpf_ajudante", valor(Q_BuscaAjudanteRomaneio, "CPF_CNPJ_ENTREGADOR")},
                                                     {"nome", valor(Q_BuscaAjudanteRomaneio, "ENTREGADOR_NOME")}}))
                              .toJson();
    const QString identificador = QStringLiteral("EnviarAjudante Romaneio: ") + numeroRomaneio();
    try {
        const RespostaRest& r = chamarRest("POST", recurso.url, corpo);
        gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, identificador, r.texto, corpo, idEntidade, r.status, AIdAPI);
        const QString codigo = getCamposJsonString(r.texto, QStringLiteral("codigo_embarcador"));
        if (!codigo.isEmpty()) {
            executarSql(kSqlCodigoPessoa, {{QStringLiteral("CODIGO"), codigo}, {QStringLiteral("ID_ENTIDADE"), idEntidade}});
            exibirLog(QStringLiteral("Ajudante enviado com sucesso!"), edoc::cor::sucesso());
            return true;
        }
        // An assistant the service refuses does not stop the trip.
        exibirLog(QStringLiteral("Falha! ") + textoDoMembro(r.objeto, QStringLiteral("error")), edoc::cor::falha());
        gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, identificador, r.texto, corpo, idEntidade, 999, AIdAPI);
        return true;
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = QStringLiteral("EnviarAjudante"),
                                .linha = QStringLiteral("Atenção! Falha no Envio do Ajudante - "),
                                .identificador = identificador,
                                .envio = corpo,
                                .membros = {QStringLiteral("error")},
                                .marcarFalha = false},
                               e);
        throw;
    }
}

bool MonitoramentoViagens::AtualizarAjudante(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Atualizando judante"));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, ARecurso, FimVerificacao::Abortar);
    const QString cpf = valor(Q_BuscaAjudanteRomaneio, "CPF_CNPJ_ENTREGADOR");
    const QString idEntidade = valor(Q_BuscaAjudanteRomaneio, "ID_ENTIDADE_ENTREGADOR");
    const QString corpo =
        objetoDeTextos({{"cpf_ajudante", cpf}, {"nome", valor(Q_BuscaAjudanteRomaneio, "ENTREGADOR_NOME")}}).toJson();
    try {
        const RespostaRest& r = chamarRest("PUT", comSegmento(recurso.url, cpf), corpo);
        if (r.status == 200) {
            executarSql(kSqlCodigoPessoa,
                        {{QStringLiteral("CODIGO"), getCamposJsonString(r.texto, QStringLiteral("codigo_embarcador"))},
                         {QStringLiteral("ID_ENTIDADE"), idEntidade}});
            gravarLogIntegracao(ARecurso, OperacaoLog::Alteracao, numeroRomaneio(), r.texto, corpo, idEntidade, 200, AIdAPI);
        }
        return true;
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = ARecurso,
                                .linha = QStringLiteral("Atenção! Falha na Atualização do Ajudante - "),
                                .envio = corpo,
                                .marcarFalha = false},
                               e);
        throw;
    }
}

bool MonitoramentoViagens::BuscarTransportador(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Buscando Transportador"));
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("BuscarTransportador"), FimVerificacao::Abortar);
    reabrir(Q_InserirViagemTrafegus);
    const QString documento = valor(Q_InserirViagemTrafegus, "DOCUMENTO_TRANSPORTADOR");
    const QString url = comSegmento(recurso.url, documento);
    const QString identificador = QStringLiteral("BuscarTransportador Romaneio: ") + numeroRomaneio();
    try {
        vMsgRetorno.clear();
        const RespostaRest& r = chamarRest("GET", url, QStringLiteral("{}"));
        validarStatusCode(r.status);
        if (!getCamposJsonString(r.texto, QStringLiteral("codigo")).isEmpty()) {
            exibirLog(QStringLiteral("Transportador encontrado"), edoc::cor::sucesso());
            vMsgRetorno = QStringLiteral("Sucesso");
            gravarLogIntegracao(ARecurso, OperacaoLog::Consulta, identificador, r.texto, url, documento, r.status, AIdAPI);
            return true;
        }
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = QStringLiteral("BuscarTransportador"),
                                .linha = QStringLiteral("Atenção! Falha na Busca do Transportador - "),
                                .identificador = identificador,
                                .envio = QStringLiteral("{}")},
                               e);
        throw;
    }
    exibirLog(QStringLiteral("Transportador não encontrado, iniciando inclusão do transportador"), edoc::cor::sucesso());
    EnviarTransportador(QStringLiteral("EnviarTransportador"), AIdAPI);
    return true;
}

bool MonitoramentoViagens::EnviarTransportador(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Enviando Transportador"));
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("EnviarTransportador"), FimVerificacao::Abortar);
    const QString documento = valor(Q_InserirViagemTrafegus, "DOCUMENTO_TRANSPORTADOR");
    const QString razao = valor(Q_InserirViagemTrafegus, "RAZAO_SOCIAL");
    const QString corpo = listaComUm(QStringLiteral("transportador"),
                                     objetoDeTextos({{"documento_transportador", documento},
                                                     {"tipo_pessoa", QStringLiteral("pjur")},
                                                     {"nome", razao},
                                                     {"razao_social", razao}}))
                              .toJson();
    const QString identificador = QStringLiteral("EnviarTransportador Romaneio: ") + numeroRomaneio();
    try {
        vMsgRetorno.clear();
        const RespostaRest& r = chamarRest("POST", recurso.url, corpo);
        if (!getCamposJsonString(r.texto, QStringLiteral("codigo_transportador")).isEmpty()) {
            exibirLog(QStringLiteral("Transportador enviado com sucesso!"), edoc::cor::sucesso());
            vMsgRetorno = QStringLiteral("Sucesso");
            gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, identificador, r.texto, corpo, documento, r.status, AIdAPI);
            return true;
        }
        exibirLog(QStringLiteral("Falha! ") + textoDoMembro(r.objeto, QStringLiteral("error")), edoc::cor::falha());
        vErro = true;
        vMsgRetorno = QStringLiteral("Falha");
        gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, identificador, r.texto, corpo, documento, 999, AIdAPI);
        return true;
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = QStringLiteral("EnviarTransportador"),
                                .linha = QStringLiteral("Atenção! Falha no Envio do Transportador - "),
                                .identificador = identificador,
                                .envio = corpo,
                                .membros = {QStringLiteral("error")}},
                               e);
        throw;
    }
}

bool MonitoramentoViagens::AtualizarViagem(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Efetivando Viagem"));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("AtualizarViagem"), FimVerificacao::Abortar);
    reabrir(Q_Romaneio);
    const QString url = comMarcador(recurso.url, QStringLiteral(":id_viagem"), valor(Q_Romaneio, "ID_VIAGEM_TRAFEGUS"));
    const QString corpo = corpoStatusViagem(1);
    try {
        vMsgRetorno.clear();
        const RespostaRest& r = chamarRest("PUT", url, corpo);
        if (r.status == 201) {
            vStatusCode = 201;
            gravarStatusMonitoramento(QStringLiteral("2"));
            exibirLog(QStringLiteral("Viagem Efetivada com sucesso!"), edoc::cor::sucesso());
            vMsgRetorno = QStringLiteral("Sucesso");
            gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, QStringLiteral("Efetivando viagem"), r.texto, corpo,
                                numeroRomaneio(), 201, AIdAPI);
            return true;
        }
        // Not activated: the trip stays scheduled and the row stays pending.
        exibirLog(r.texto, edoc::cor::falha());
        vMsgRetorno = QStringLiteral("Falha");
        gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, QStringLiteral("Efetivando viagem"), r.texto, corpo,
                            numeroRomaneio(), 999, AIdAPI);
        return true;
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = QStringLiteral("AtualizarViagem"),
                                .linha = QStringLiteral("Atenção! Falha na efetivação da viagem - "),
                                .identificador = QStringLiteral("Efetivando viagem Pendente"),
                                .envio = corpo},
                               e);
        throw;
    }
}

bool MonitoramentoViagens::CancelarViagem(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("CancelarViagem"));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("cancelarViagem"), FimVerificacao::Abortar);
    reabrir(Q_Romaneio);
    const QString url = comMarcador(recurso.url, QStringLiteral(":id_viagem"), valor(Q_Romaneio, "ID_VIAGEM_TRAFEGUS"));
    const QString corpo = corpoStatusViagem(2);
    try {
        const RespostaRest& r = chamarRest("PUT", url, corpo);
        if (r.status == 201) {
            vStatusCode = 201;
            gravarStatusMonitoramento(QStringLiteral("3"));
            exibirLog(QStringLiteral("Viagem Cancelada com sucesso!"), edoc::cor::sucesso());
            gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, QStringLiteral("Cancelamento viagem"), r.texto, corpo,
                                numeroRomaneio(), 201, AIdAPI);
            return true;
        }
        exibirLog(r.texto, edoc::cor::falha());
        gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, QStringLiteral("Cancelamento viagem"), r.texto, corpo,
                            numeroRomaneio(), 999, AIdAPI);
        return true;
    } catch (const std::exception& e) {
        registrarFalhaTrafegus({.recurso = QStringLiteral("cancelarViagem"),
                                .linha = QStringLiteral("Atenção! Falha no cancelamento da viagem - "),
                                .identificador = QStringLiteral("Cancelamento viagem Pendente"),
                                .envio = corpo,
                                .marcarFalha = false,
                                .complemento = QStringLiteral(", verique no console de integração")},
                               e);
        return false;
    }
}

} // namespace integracoes
