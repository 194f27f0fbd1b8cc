#include "standin/services/monitoramento/ravex.h"

#include "standin/services/monitoramento/rest_comum.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QUuid>

namespace standin {
namespace {

// The keys of each document the service takes, in the order it documents them.
const QStringList kTipoVeiculo{"nome", "peso", "cubagem", "tara", "descricao", "ehCavalo"};
const QStringList kVeiculo{"transportadoraId", "tipoVeiculoId", "frota", "placa", "peso",
                           "cubagem",          "tara",          "eixos", "spot",  "estrangeiro"};
const QStringList kAlteracaoVeiculo{"tipoVeiculoId", "frota", "peso", "cubagem", "tara", "spot"};
const QStringList kGrupoReferencia{"nome"};
const QStringList kAlteracaoPonto{
    "codigo",   "tipoPessoa", "cnPjCpf",          "numeroIdentificacao", "nome",   "telefone",
    "email",    "contato",    "endereco",         "complemento",         "bairro", "cep",
    "latitude", "longitude",  "grupoReferenciaId"};
const QStringList kPonto = kAlteracaoPonto + QStringList{"cidadeId"};
const QStringList kProduto{"codigo", "descricao", "unidade", "pesoLiquido", "pesoBruto"};
const QStringList kPedido{"numero",      "estimativaEntrega", "dataPedido", "pesoBruto",        "pesoLiquido",
                          "valorPedido", "observacoes",       "unidadeId",  "pontoReferenciaId"};
const QStringList kItemPedido{"quantidade", "valorUnitario", "produtoId"};
const QStringList kViagem{"identificador",
                          "estimativaInicio",
                          "estimativaFim",
                          "temperaturaMinima",
                          "temperaturaMaxima",
                          "produto",
                          "observacoes",
                          "tipo",
                          "pesoBrutoTotal",
                          "pesoLiquidoTotal",
                          "valor",
                          "numeroOrdemCarregamento",
                          "kmEstimado",
                          "quantidadeCaixas",
                          "possuiOrdemEspecial",
                          "divisaoEmpresarial",
                          "computarIndicador",
                          "origemId",
                          "destinoId",
                          "tabelaFreteId",
                          "motoristaId",
                          "embarcadorId",
                          "unidadeId",
                          "cooperativaId",
                          "transportadoraId",
                          "veiculoId",
                          "viagemPlanejadaId",
                          "projetoId"};
const QStringList kEntrega{"sequencia",
                           "quantidadeEstimadaNotasFiscais",
                           "latitude",
                           "longitude",
                           "dataEstimadaInicioEntrega",
                           "dataEstimadaFimEntrega",
                           "pesoBruto",
                           "pesoLiquido",
                           "cubagem",
                           "tipoCliente",
                           "cidade",
                           "bairro",
                           "pontoReferenciaId",
                           "agendamentoDataHora"};
const QStringList kNotaAntesDoCte{
    "sequencia",        "numero",      "serie",       "tipoOperacao", "estimativaInicio",
    "estimativaFim",    "pesoBruto",   "pesoLiquido", "cubagem",      "valor",
    "quantidadeCaixas", "observacoes", "numeroOrdem", "ordemEspecial"};
const QStringList kCte{"numeroCte", "dataEmissaoCte", "valorCte"};
const QStringList kNotaDepoisDoCte{
    "remetenteId", "quantidadeEstimadaItens", "gerenteId", "supervisorId", "vendedorId", "numeroPedido"};
const QStringList kItemNota{"sequencia",     "referenciaItem", "descricaoItem",  "unidade",
                            "valorUnitario", "quantidade",     "pesoBruto",      "pesoLiquido",
                            "prioridade",    "validoAte",      "dataFabricacao", "produtoId"};

RespostaHttp recusa(const QString& mensagem, int status)
{
    net::OrderedJson corpo = net::OrderedJson::object();
    corpo.add(QStringLiteral("success"), net::OrderedJson::boolean(false));
    corpo.add(QStringLiteral("message"), net::OrderedJson::string(mensagem));
    return rest::json(corpo, status);
}

RespostaHttp sucesso(const char* chave, const net::OrderedJson& valor)
{
    net::OrderedJson corpo = net::OrderedJson::object();
    corpo.add(QStringLiteral("success"), net::OrderedJson::boolean(true));
    corpo.add(QLatin1String(chave), valor);
    return rest::json(corpo);
}

RespostaHttp novoId(qint64 id)
{
    return sucesso("data", net::OrderedJson::number(id));
}

// The keys the body lacks or should not have; empty when it has exactly `esperadas`.
QString chavesErradas(const net::OrderedJson& corpo, const QStringList& esperadas)
{
    QStringList recebidas;
    for (const auto& [chave, valor] : corpo.members())
        recebidas << chave;
    QStringList faltam;
    QStringList sobram;
    for (const QString& c : esperadas)
        if (!recebidas.contains(c))
            faltam << c;
    for (const QString& c : recebidas)
        if (!esperadas.contains(c))
            sobram << c;
    QString erro;
    if (!faltam.isEmpty())
        erro += QStringLiteral("faltam: ") + faltam.join(QStringLiteral(", "));
    if (!sobram.isEmpty())
        erro += (erro.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("desconhecidas: ") +
                sobram.join(QStringLiteral(", "));
    return erro;
}

QString texto(const net::OrderedJson& corpo, const char* chave)
{
    const net::OrderedJson* v = corpo.member(QLatin1String(chave));
    return v ? v->text() : QString();
}

// An id named in a body or an address; 0 when it is none.
qint64 idDe(const QString& valor)
{
    bool ok = false;
    const qint64 id = valor.toLongLong(&ok);
    return ok ? id : 0;
}

QDateTime instanteDaJanela(const QString& valor)
{
    QString local = valor;
    if (local.endsWith(QLatin1Char('Z')))
        local.chop(1);
    return QDateTime::fromString(local, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

struct NotaRavex
{
    QSet<qint64> itens;
};

struct EntregaRavex
{
    QString pontoReferencia;
    QMap<qint64, NotaRavex> notas;
};

struct ViagemRavex
{
    QString identificador;
    QMap<qint64, EntregaRavex> entregas;
};

} // namespace

struct RavexStandin::Estado
{
    mutable QMutex mutex;
    QString usuario;
    QString senha;
    QSet<QString> tokens;
    qint64 ultimoId = 5000;

    QMap<QString, qint64> estados;                // sigla
    QMap<QPair<qint64, QString>, qint64> cidades; // state, name in lower case
    QMap<QString, qint64> transportadoras;        // CNPJ/CPF as written
    QSet<qint64> tiposVeiculo;
    QSet<qint64> veiculos;
    QSet<qint64> gruposReferencia;
    QSet<qint64> pontosReferencia;
    QSet<qint64> produtos;
    QSet<qint64> pedidos;
    QSet<qint64> itensPedido;
    QMap<qint64, RotaPlanejada> rotas;
    QString placaPlanejamento;
    qint64 distanciaPlanejamento = 0;
    qint64 rotaAberta = 0;
    QMap<qint64, ViagemRavex> viagens;

    qint64 proximoId() { return ++ultimoId; }

    RespostaHttp tratar(const RequisicaoGravada& r)
    {
        const QStringList partes = rest::segmentos(r, QStringLiteral("api"));
        QMutexLocker lock(&mutex);
        if (partes == QStringList{QStringLiteral("token")} && r.metodo == "POST")
            return login(r);
        const QByteArray autorizacao = r.cabecalho("Authorization");
        if (!autorizacao.startsWith("Bearer ") || !tokens.contains(QString::fromLatin1(autorizacao.mid(7))))
            return recusa(QStringLiteral("Token inválido ou ausente."), 401);
        const std::optional<net::OrderedJson> corpo = rest::corpoJson(r);
        if (!corpo || !corpo->isObject())
            return recusa(QStringLiteral("Corpo JSON (objeto) esperado."), 400);
        if (partes.isEmpty())
            return recusa(QStringLiteral("Recurso inexistente."), 404);
        const QString recurso = partes.at(0).toLower();
        if (recurso == QLatin1String("rotas"))
            return tratarRotas(r, partes);
        if (recurso == QLatin1String("viagensfaturadas"))
            return tratarViagens(r.metodo, partes, *corpo);
        if (r.metodo == "GET")
            return consultar(partes);
        return cadastrar(r.metodo, partes, *corpo);
    }

    RespostaHttp login(const RequisicaoGravada& r)
    {
        if (!r.cabecalho("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
            return rest::json(QStringLiteral("{\"error\":\"unsupported_media_type\"}"), 415);
        if (usuario.isEmpty() || r.valorCorpo(QStringLiteral("grant_type")) != QLatin1String("password") ||
            r.valorCorpo(QStringLiteral("username")) != usuario ||
            r.valorCorpo(QStringLiteral("password")) != senha)
            return rest::json(QStringLiteral("{\"error\":\"invalid_grant\"}"), 400);
        const QString token = QUuid::createUuid().toString(QUuid::Id128);
        tokens.insert(token);
        return rest::json(
            QStringLiteral("{\"access_token\":\"%1\",\"token_type\":\"bearer\",\"expires_in\":7199}")
                .arg(token));
    }

    RespostaHttp consultar(const QStringList& partes)
    {
        const QString recurso = partes.at(0).toLower();
        qint64 id = 0;
        if (recurso == QLatin1String("estados") && partes.size() == 3 &&
            partes.at(1) == QLatin1String("Brasil"))
            id = estados.value(partes.at(2).toUpper());
        else if (recurso == QLatin1String("estados") && partes.size() == 4 &&
                 partes.at(2).toLower() == QLatin1String("cidades"))
            id = cidades.value({idDe(partes.at(1)), partes.at(3).toLower()});
        else if (recurso == QLatin1String("transportadoras") && partes.size() == 2)
            id = transportadoras.value(partes.at(1));
        else
            return recusa(QStringLiteral("Recurso inexistente."), 404);
        if (id == 0)
            return recusa(QStringLiteral("Registro não encontrado."), 404);
        return sucesso("id", net::OrderedJson::number(id));
    }

    RespostaHttp cadastrar(const QByteArray& metodo, const QStringList& partes, const net::OrderedJson& corpo)
    {
        const QString recurso = partes.at(0).toLower();
        const auto documento = [&](const QStringList& chaves) { return chavesErradas(corpo, chaves); };
        QString erro;
        if (metodo == "POST" && partes.size() == 1) {
            if (recurso == QLatin1String("tiposveiculo") && (erro = documento(kTipoVeiculo)).isEmpty())
                return criar(tiposVeiculo);
            if (recurso == QLatin1String("veiculos") && (erro = documento(kVeiculo)).isEmpty()) {
                const QString transportadora = texto(corpo, "transportadoraId");
                if (!tiposVeiculo.contains(idDe(texto(corpo, "tipoVeiculoId"))) ||
                    (!transportadora.isEmpty() && !transportadoras.values().contains(idDe(transportadora))))
                    return recusa(QStringLiteral("Tipo de veículo ou transportadora desconhecido."), 404);
                return criar(veiculos);
            }
            if (recurso == QLatin1String("gruposreferencia") &&
                (erro = documento(kGrupoReferencia)).isEmpty()) {
                if (texto(corpo, "nome").isEmpty())
                    return recusa(QStringLiteral("Nome do grupo de referência obrigatório."), 400);
                return criar(gruposReferencia);
            }
            if (recurso == QLatin1String("pontosreferencia") && (erro = documento(kPonto)).isEmpty()) {
                const QString grupo = texto(corpo, "grupoReferenciaId");
                if (!cidades.values().contains(idDe(texto(corpo, "cidadeId"))) ||
                    (!grupo.isEmpty() && !gruposReferencia.contains(idDe(grupo))))
                    return recusa(QStringLiteral("Cidade ou grupo de referência desconhecido."), 404);
                return criar(pontosReferencia);
            }
            if (recurso == QLatin1String("produtos") && (erro = documento(kProduto)).isEmpty())
                return criar(produtos);
            if (recurso == QLatin1String("pedidos") && (erro = documento(kPedido)).isEmpty()) {
                const qint64 numero = idDe(texto(corpo, "numero"));
                if (numero == 0 || !pontosReferencia.contains(idDe(texto(corpo, "pontoReferenciaId"))))
                    return recusa(QStringLiteral("Número do pedido ou ponto de referência inválido."), 404);
                planejar(numero);
                return criar(pedidos);
            }
        }
        if (metodo == "POST" && partes.size() == 3 && recurso == QLatin1String("pedidos") &&
            partes.at(2).toLower() == QLatin1String("itens") && (erro = documento(kItemPedido)).isEmpty()) {
            if (!pedidos.contains(idDe(partes.at(1))) || !produtos.contains(idDe(texto(corpo, "produtoId"))))
                return recusa(QStringLiteral("Pedido ou produto desconhecido."), 404);
            return criar(itensPedido);
        }
        if (metodo == "PUT" && partes.size() == 2) {
            const qint64 id = idDe(partes.at(1));
            if (recurso == QLatin1String("veiculos") && (erro = documento(kAlteracaoVeiculo)).isEmpty()) {
                if (!veiculos.contains(id) || !tiposVeiculo.contains(idDe(texto(corpo, "tipoVeiculoId"))))
                    return recusa(QStringLiteral("Veículo ou tipo de veículo desconhecido."), 404);
                return novoId(id);
            }
            if (recurso == QLatin1String("pontosreferencia") &&
                (erro = documento(kAlteracaoPonto)).isEmpty()) {
                if (!pontosReferencia.contains(id))
                    return recusa(QStringLiteral("Ponto de referência desconhecido."), 404);
                return sucesso("id", net::OrderedJson::number(id));
            }
        }
        if (!erro.isEmpty())
            return recusa(QStringLiteral("Documento inválido (%1).").arg(erro), 400);
        return recusa(QStringLiteral("Recurso inexistente."), 404);
    }

    RespostaHttp criar(QSet<qint64>& cadastro)
    {
        const qint64 id = proximoId();
        cadastro.insert(id);
        return novoId(id);
    }

    // The order joins the open route of the plate planned for, or a new one planned now.
    void planejar(qint64 numero)
    {
        if (placaPlanejamento.isEmpty())
            return;
        if (!rotas.contains(rotaAberta)) {
            rotaAberta = proximoId();
            rotas.insert(rotaAberta, {rotaAberta,
                                      placaPlanejamento,
                                      distanciaPlanejamento,
                                      QDateTime::currentDateTime(),
                                      {},
                                      false,
                                      false});
        }
        RotaPlanejada& rota = rotas[rotaAberta];
        rota.pedidos.append({numero, int(rota.pedidos.size()) + 1});
    }

    RespostaHttp tratarRotas(const RequisicaoGravada& r, const QStringList& partes)
    {
        if (r.metodo == "GET" && partes.size() == 1)
            return listarRotas(r);
        if (partes.size() < 3 || !rotas.contains(idDe(partes.at(1))))
            return recusa(QStringLiteral("Rota não encontrada."), 404);
        RotaPlanejada& rota = rotas[idDe(partes.at(1))];
        const QString acao = partes.mid(2).join(QLatin1Char('/')).toLower();
        if (r.metodo == "GET" && acao == QLatin1String("itens")) {
            net::OrderedJson itens = net::OrderedJson::array();
            for (const PedidoPlanejado& p : rota.pedidos) {
                net::OrderedJson pedido = net::OrderedJson::object();
                pedido.add(QStringLiteral("numero"), net::OrderedJson::number(p.numero));
                if (p.ordemCarregamento)
                    pedido.add(QStringLiteral("ordemCarregamento"),
                               net::OrderedJson::number(*p.ordemCarregamento));
                net::OrderedJson item = net::OrderedJson::object();
                item.add(QStringLiteral("pedido"), pedido);
                itens.append(item);
            }
            return lista(itens);
        }
        if (r.metodo == "PUT" && acao == QLatin1String("cancelar")) {
            if (rota.cancelada)
                return recusa(QStringLiteral("Rota já cancelada."), 409);
            rota.cancelada = true;
            return sucesso("data",
                           net::OrderedJson::string(QStringLiteral("Rota %1 cancelada").arg(rota.id)));
        }
        if (r.metodo == "PUT" && acao == QLatin1String("pedidos/cancelar")) {
            if (!rota.cancelada || rota.pedidosCancelados)
                return recusa(QStringLiteral("Rota não cancelada ou pedidos já liberados."), 409);
            rota.pedidosCancelados = true;
            return sucesso("data", net::OrderedJson::string(
                                       QStringLiteral("%1 pedidos liberados").arg(rota.pedidos.size())));
        }
        return recusa(QStringLiteral("Recurso inexistente."), 404);
    }

    RespostaHttp listarRotas(const RequisicaoGravada& r)
    {
        const QDateTime inicio = instanteDaJanela(r.valorConsulta(QStringLiteral("pDataInicial")));
        const QDateTime fim = instanteDaJanela(r.valorConsulta(QStringLiteral("pDataFinal")));
        if (!inicio.isValid() || !fim.isValid())
            return recusa(QStringLiteral("pDataInicial e pDataFinal obrigatórios."), 400);
        net::OrderedJson lidas = net::OrderedJson::array();
        for (const RotaPlanejada& rota : rotas) {
            if (rota.cancelada || rota.planejadaEm < inicio || rota.planejadaEm >= fim)
                continue;
            if (rota.id == rotaAberta)
                rotaAberta = 0;
            net::OrderedJson veiculo = net::OrderedJson::object();
            veiculo.add(QStringLiteral("Placa"), net::OrderedJson::string(rota.placa));
            net::OrderedJson item = net::OrderedJson::object();
            item.add(QStringLiteral("id"), net::OrderedJson::number(rota.id));
            item.add(QStringLiteral("veiculo"), veiculo);
            item.add(QStringLiteral("distanciaAjustadaemMetros"),
                     net::OrderedJson::number(rota.distanciaMetros));
            lidas.append(item);
        }
        return lista(lidas);
    }

    // {"success":true,"id":<the answer's>,"data":[...]}
    RespostaHttp lista(const net::OrderedJson& itens)
    {
        net::OrderedJson corpo = net::OrderedJson::object();
        corpo.add(QStringLiteral("success"), net::OrderedJson::boolean(true));
        corpo.add(QStringLiteral("id"), net::OrderedJson::number(proximoId()));
        corpo.add(QStringLiteral("data"), itens);
        return rest::json(corpo);
    }

    RespostaHttp tratarViagens(const QByteArray& metodo, const QStringList& partes,
                               const net::OrderedJson& corpo)
    {
        const int n = int(partes.size());
        const auto parte = [&](int i) { return i < n ? partes.at(i).toLower() : QString(); };
        if (metodo == "POST" && n == 1)
            return novaViagem(corpo);
        if (metodo == "GET" && n == 3 && parte(1) == QLatin1String("identificador")) {
            for (auto v = viagens.cbegin(); v != viagens.cend(); ++v)
                if (v->identificador == partes.at(2))
                    return novoId(v.key());
            return recusa(QStringLiteral("Viagem faturada não encontrada."), 404);
        }
        const qint64 idViagem = idDe(partes.value(1));
        if (!viagens.contains(idViagem))
            return recusa(QStringLiteral("Viagem faturada não encontrada."), 404);
        ViagemRavex& viagem = viagens[idViagem];
        if (metodo == "PUT" && n == 3 && parte(2) == QLatin1String("cancelar")) {
            const net::OrderedJson* motivo = corpo.member(QStringLiteral("motivoId"));
            if (!chavesErradas(corpo, {QStringLiteral("motivoId")}).isEmpty() ||
                motivo->kind() != net::OrderedJson::Kind::Number)
                return recusa(QStringLiteral("motivoId numérico obrigatório."), 400);
            viagens.remove(idViagem);
            return sucesso("data",
                           net::OrderedJson::string(QStringLiteral("Viagem %1 cancelada").arg(idViagem)));
        }
        if (n < 3 || parte(2) != QLatin1String("entregas"))
            return recusa(QStringLiteral("Recurso inexistente."), 404);
        if (metodo == "GET" && n == 5 && parte(3) == QLatin1String("pontoreferencia")) {
            for (auto e = viagem.entregas.cbegin(); e != viagem.entregas.cend(); ++e)
                if (!partes.at(4).isEmpty() && e->pontoReferencia == partes.at(4))
                    return novoId(e.key());
            return recusa(QStringLiteral("Entrega não encontrada."), 404);
        }
        if (metodo == "POST" && n == 3)
            return documentoValido(corpo, kEntrega, [&] {
                const qint64 id = proximoId();
                viagem.entregas.insert(id, {texto(corpo, "pontoReferenciaId"), {}});
                return novoId(id);
            });
        if (n < 5 || parte(4) != QLatin1String("notasfiscais") ||
            !viagem.entregas.contains(idDe(partes.at(3))))
            return recusa(QStringLiteral("Entrega não encontrada nesta viagem."), 404);
        EntregaRavex& entrega = viagem.entregas[idDe(partes.at(3))];
        if (metodo == "POST" && n == 5) {
            const bool comCte = corpo.member(QStringLiteral("numeroCte")) != nullptr;
            return documentoValido(corpo,
                                   kNotaAntesDoCte + (comCte ? kCte : QStringList()) + kNotaDepoisDoCte, [&] {
                                       const qint64 id = proximoId();
                                       entrega.notas.insert(id, {});
                                       return novoId(id);
                                   });
        }
        if (metodo == "POST" && n == 7 && parte(6) == QLatin1String("itens")) {
            if (!entrega.notas.contains(idDe(partes.at(5))))
                return recusa(QStringLiteral("Nota fiscal não encontrada nesta entrega."), 404);
            return documentoValido(corpo, kItemNota, [&] {
                const qint64 id = proximoId();
                entrega.notas[idDe(partes.at(5))].itens.insert(id);
                return novoId(id);
            });
        }
        return recusa(QStringLiteral("Recurso inexistente."), 404);
    }

    RespostaHttp novaViagem(const net::OrderedJson& corpo)
    {
        return documentoValido(corpo, kViagem, [&] {
            const QString identificador = texto(corpo, "identificador");
            for (const ViagemRavex& v : viagens)
                if (v.identificador == identificador)
                    return recusa(QStringLiteral("Viagem %1 já cadastrada.").arg(identificador), 409);
            if (identificador.isEmpty())
                return recusa(QStringLiteral("Identificador obrigatório."), 400);
            const qint64 id = proximoId();
            viagens.insert(id, {identificador, {}});
            return novoId(id);
        });
    }

    template <typename Criar>
    RespostaHttp documentoValido(const net::OrderedJson& corpo, const QStringList& chaves, Criar criar)
    {
        const QString erro = chavesErradas(corpo, chaves);
        if (!erro.isEmpty())
            return recusa(QStringLiteral("Documento inválido (%1).").arg(erro), 400);
        return criar();
    }
};

RavexStandin::RavexStandin() : m_estado(std::make_shared<Estado>())
{
    std::shared_ptr<Estado> estado = m_estado;
    m_http = std::make_unique<ServidorHttpGravado>(
        QStringLiteral("Ravex"), [estado](const RequisicaoGravada& r) { return estado->tratar(r); });
}

RavexStandin::~RavexStandin()
{
    m_http->parar();
}

quint16 RavexStandin::iniciar(quint16 porta)
{
    return m_http->iniciar(porta);
}

void RavexStandin::parar()
{
    m_http->parar();
}

quint16 RavexStandin::porta() const
{
    return m_http->porta();
}

QString RavexStandin::urlBase() const
{
    return m_http->urlBase() + QStringLiteral("/api/");
}

ServidorHttpGravado& RavexStandin::http()
{
    return *m_http;
}

void RavexStandin::setConta(const QString& usuario, const QString& senha)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->usuario = usuario;
    m_estado->senha = senha;
}

bool RavexStandin::tokenEmitido(const QString& token) const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->tokens.contains(token);
}

void RavexStandin::adicionarEstado(const QString& sigla, qint64 id)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->estados.insert(sigla.toUpper(), id);
}

void RavexStandin::adicionarCidade(qint64 estadoId, const QString& nome, qint64 id)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->cidades.insert({estadoId, nome.toLower()}, id);
}

void RavexStandin::adicionarTransportadora(const QString& cnpjCpf, qint64 id)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->transportadoras.insert(cnpjCpf, id);
}

qint64 RavexStandin::planejarRota(const QString& placa, qint64 distanciaMetros,
                                  const QList<PedidoPlanejado>& pedidos, const QDateTime& quando)
{
    QMutexLocker lock(&m_estado->mutex);
    const qint64 id = m_estado->proximoId();
    m_estado->rotas.insert(id, {id, placa, distanciaMetros, quando, pedidos, false, false});
    return id;
}

void RavexStandin::setPlanejamento(const QString& placa, qint64 distanciaMetros)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->placaPlanejamento = placa;
    m_estado->distanciaPlanejamento = distanciaMetros;
    m_estado->rotaAberta = 0;
}

void RavexStandin::semearDemo()
{
    setConta(QStringLiteral("transdemo"), QStringLiteral("demo-ravex"));
    const struct
    {
        const char* sigla;
        qint64 id;
    } estados[] = {{"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
                   {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
                   {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
                   {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17}};
    for (const auto& e : estados)
        adicionarEstado(QLatin1String(e.sigla), e.id);
    const struct
    {
        qint64 estado;
        const char* nome;
        qint64 id;
    } cidades[] = {{41, "Curitiba", 4106902},
                   {41, "Paranaguá", 4118204},
                   {41, "Ponta Grossa", 4119905},
                   {35, "Santos", 3548500},
                   {52, "Rio Verde", 5218805}};
    for (const auto& c : cidades)
        adicionarCidade(c.estado, QString::fromUtf8(c.nome), c.id);
    setPlanejamento(QStringLiteral("JKL4M56"), 182400);
}

std::optional<RotaPlanejada> RavexStandin::rota(qint64 id) const
{
    QMutexLocker lock(&m_estado->mutex);
    if (!m_estado->rotas.contains(id))
        return std::nullopt;
    return m_estado->rotas.value(id);
}

qint64 RavexStandin::viagemFaturada(const QString& identificador) const
{
    QMutexLocker lock(&m_estado->mutex);
    for (auto v = m_estado->viagens.cbegin(); v != m_estado->viagens.cend(); ++v)
        if (v->identificador == identificador)
            return v.key();
    return 0;
}

RavexStandin::ConteudoViagem RavexStandin::conteudoViagem(const QString& identificador) const
{
    QMutexLocker lock(&m_estado->mutex);
    ConteudoViagem conteudo;
    for (const ViagemRavex& v : m_estado->viagens) {
        if (v.identificador != identificador)
            continue;
        conteudo.entregas = int(v.entregas.size());
        for (const EntregaRavex& e : v.entregas) {
            conteudo.notas += int(e.notas.size());
            for (const NotaRavex& n : e.notas)
                conteudo.itens += int(n.itens.size());
        }
    }
    return conteudo;
}

} // namespace standin
