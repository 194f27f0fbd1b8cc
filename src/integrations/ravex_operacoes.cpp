// The Ravex (layout "X") operations of the trip-monitoring form: the billed trip of "Envia", the
// fleet of "Envia Carga", the orders of "Envia Pedidos", the route import of "Processa Retorno"
// and the route cancellation of "Cancelar Rotas". Each stops at the first step that fails.

#include "integrations/cores_monitoramento.h"
#include "integrations/monitoramento_viagens.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QSet>

namespace integracoes {

void MonitoramentoViagens::enviaRavex(double AIdAPI)
{
    reabrirRavex(Q_ViagemFaturada);
    if (Q_ViagemFaturada->isEmpty()) {
        exibirLog(
            QStringLiteral("Romaneio ") + numeroRomaneio() +
                QStringLiteral(
                    " não pode ser integrado com Ravex: cancelado, com transbordo ou com nota devolvida."),
            edoc::cor::falha());
        vErro = true;
        return;
    }
    if (!localizarViagemFaturadaIdentificador(QStringLiteral("localizarViagemFaturadaIdentificador"), AIdAPI))
        return;
    // The trip row as read before the send.
    const bool integrada = valor(Q_ViagemFaturada, "ID_MONITORAMENTO") != QLatin1String("0");
    if (!integrada && !enviarViagemFaturada(QStringLiteral("enviarViagemFaturada"), AIdAPI))
        return;
    if (integrada)
        exibirLog(QStringLiteral("Viagem já está integrado com Ravex"), cor::destaque());
    if (vErro)
        return;

    openQuerys(QStringLiteral("MonitoramentoRavex"));
    for (Q_Entregas->first(); !Q_Entregas->eof() && !vErro; Q_Entregas->next()) {
        vSequencialPedido = Q_Entregas->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asFloat();
        const QString pedido = textoNumero(vSequencialPedido);
        exibirLog(QStringLiteral("Localizando Entrega: ") + pedido);
        if (!localizarEntrega(QStringLiteral("localizarEntrega"), AIdAPI))
            return;
        exibirLog(QStringLiteral("Enviando Entrega"));
        if (!valor(Q_Entregas, "ID_ENTREGA_MONITORAMENTO").isEmpty()) {
            exibirLog(vSequencialPedido == 0 ? QStringLiteral("Entrega já está integrado com Ravex")
                                             : QStringLiteral("Entrega do pedido: ") + pedido +
                                                   QStringLiteral(" já está integrado com Ravex"),
                      cor::destaque());
            continue;
        }
        exibirLog(QStringLiteral("Entrega do pedido: ") + pedido);
        if (!enviarEntrega(QStringLiteral("enviarEntregas"), AIdAPI))
            return;
    }
    if (vErro)
        return;

    openQuerys(QStringLiteral("MonitoramentoRavex"));
    exibirLog(QStringLiteral("Enviando Notas Fiscais"));
    // The note sends read the notes again: walk them by id.
    QList<double> notas;
    for (Q_NotasFiscais->first(); !Q_NotasFiscais->eof(); Q_NotasFiscais->next())
        notas << Q_NotasFiscais->fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
    for (const double nota : notas) {
        reabrirRavex(Q_NotasFiscais);
        Q_NotasFiscais->locate(QStringLiteral("ID_NOTA_FISCAL"), nota);
        vSequencialNota = nota;
        const QString documento = QStringLiteral("Nota Fiscal Documento: ") +
                                  valor(Q_NotasFiscais, "NUMERO") + QStringLiteral(" Série: ") +
                                  valor(Q_NotasFiscais, "SERIE");
        if (valor(Q_NotasFiscais, "ID_MONITORAMENTO_NOTA").isEmpty()) {
            exibirLog(documento);
            if (!enviarNotasFiscais(QStringLiteral("enviarNotasFiscais"), AIdAPI))
                return;
            continue;
        }
        exibirLog(documento + QStringLiteral(" já está integrado com Ravex"), cor::destaque());
        reabrirRavex(Q_ItensNotasFiscais);
        exibirLog(QStringLiteral("Verificando Itens Pendentes de Nota Fiscal Integrada"));
        if (!enviarItensPendentesRavex())
            return;
    }
    exibirLog(QStringLiteral("Notas Fiscal Concluída"), edoc::cor::sucesso());
}

bool MonitoramentoViagens::somenteRavex(const QString& AIntegracao)
{
    if (AIntegracao == QLatin1String("X"))
        return true;
    exibirLog(QStringLiteral("Operação disponível somente na integração com a Ravex."), edoc::cor::falha());
    vErro = true;
    return false;
}

void MonitoramentoViagens::OperacaoEnviaCarga(const QString& AIntegracao, double AIdAPI)
{
    if (!somenteRavex(AIntegracao) || !ValidaParametrizacao(AIntegracao, AIdAPI) ||
        !Autenticacao(QStringLiteral("Authenticate"), AIdAPI))
        return;
    if (vCodigoVeiculoRoteirizacao == 0) {
        exibirLog(QStringLiteral("Nenhum veículo selecionado na roteirização."), edoc::cor::falha());
        vErro = true;
        return;
    }
    reabrirRavex(Q_TipoVeiculo);
    if (Q_TipoVeiculo->isEmpty()) {
        exibirLog(QStringLiteral("Veículo ") + textoNumero(vCodigoVeiculoRoteirizacao) +
                      QStringLiteral(" não encontrado com tipo de frota e proprietário."),
                  edoc::cor::falha());
        vErro = true;
        return;
    }
    if (valor(Q_TipoVeiculo, "ID_INTEGRACAO_RAVEX").isEmpty() &&
        !enviarTipoVeiculo(QStringLiteral("enviarTipoVeiculo"), AIdAPI))
        return;
    reabrirRavex(Q_Veiculo);
    vExisteTransportadora = false;
    if (!valor(Q_Veiculo, "CNPJ_CPF").isEmpty()) {
        if (!localizarTransportadora(QStringLiteral("localizarTransportadora"), AIdAPI))
            return;
        if (!vExisteTransportadora)
            exibirLog(QStringLiteral("Transportadora não localizada"), cor::destaque());
    }
    // A carrier's own vehicles are the carrier's to register.
    if (vExisteTransportadora)
        return;
    if (valor(Q_Veiculo, "EQUIPAMENTOID").isEmpty())
        enviarVeiculoRavex(QStringLiteral("enviarVeiculo"), AIdAPI);
    else
        exibirLog(QStringLiteral("Veículo já está integrado com Ravex"), cor::destaque());
}

void MonitoramentoViagens::OperacaoEnviaPedido(const QString& AIntegracao, double AIdAPI)
{
    if (!somenteRavex(AIntegracao) || !ValidaParametrizacao(AIntegracao, AIdAPI) ||
        !Autenticacao(QStringLiteral("Authenticate"), AIdAPI))
        return;
    // The orders the host's route-planning screen put in key list 1.
    db::Query selecionados;
    selecionados.setSqlText(
        QStringLiteral("SELECT /*PRG#6145*/ P.SEQUENCIAL_PEDIDO FROM MERVA_VEN.PEDIDO P "
                       "WHERE P.SEQUENCIAL_PEDIDO IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C "
                       "WHERE C.CHAVE = 1) ORDER BY P.SEQUENCIAL_PEDIDO"));
    selecionados.open();
    QList<double> pedidos;
    for (; !selecionados.eof(); selecionados.next())
        pedidos << selecionados.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asFloat();
    // A product two items share goes once.
    QSet<QString> produtosEnviados;
    for (const double pedido : pedidos) {
        vSequencialPedido = pedido;
        const QString numero = textoNumero(pedido);
        exibirLog(QStringLiteral("Integrando Pedido ") + numero + QStringLiteral("..."));
        openQuerys(QStringLiteral("EnviaPedidoRavex"));
        if (Q_Pedido->isEmpty()) {
            exibirLog(QStringLiteral("Pedido ") + numero + QStringLiteral(" não é da empresa corrente."),
                      edoc::cor::falha());
            vErro = true;
            return;
        }
        if (valor(Q_ValidaClienteRavex, "TIPO_CLIENTE_INTEGRACAO_RAVEX").isEmpty() &&
            !valor(Q_ValidaClienteRavex, "SEQUENCIAL_TIPO_CLIENTE").isEmpty() &&
            !enviarGrupoReferencia(QStringLiteral("enviarGrupoReferencia"), AIdAPI))
            return;

        openQuerys(QStringLiteral("EnviaPedidoRavex"));
        if (valor(Q_Pedido, "ID_CIDADE_RAVEX").isEmpty()) {
            if (valor(Q_Pedido, "ID_UF_RAVEX").isEmpty()) {
                if (!ObterEstado(QStringLiteral("obterEstado"), AIdAPI))
                    return;
                // The city is looked up in the state just found.
                openQuerys(QStringLiteral("EnviaPedidoRavex"));
            }
            if (valor(Q_Pedido, "ID_CIDADE_RAVEX").isEmpty() &&
                !ObterCidade(QStringLiteral("obterCidade"), AIdAPI))
                return;
        } else {
            exibirLog(QStringLiteral("Cidade e Estado já parametrizados..."));
        }

        if (valor(Q_ValidaClienteRavex, "CLIENTE_INTEGRACAO_RAVEX").isEmpty()) {
            openQuerys(QStringLiteral("EnviaPedidoRavex"));
            if (!enviarPontoReferencia(QStringLiteral("enviarPontoReferencia"), AIdAPI))
                return;
        }

        reabrirRavex(Q_ItemPedido);
        for (; !Q_ItemPedido->eof(); Q_ItemPedido->next()) {
            vSequencialProduto = Q_ItemPedido->fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).asFloat();
            const QString produto = valor(Q_ItemPedido, "SEQUENCIAL_PRODUTO");
            if (!valor(Q_ItemPedido, "PROD_INTEGRACAO_RAVEX").isEmpty() || produtosEnviados.contains(produto))
                continue;
            if (!enviarProdutos(QStringLiteral("enviarProdutos"), AIdAPI))
                return;
            produtosEnviados.insert(produto);
        }

        openQuerys(QStringLiteral("EnviaPedidoRavex"));
        if (valor(Q_Pedido, "PED_INTEGRACAO_RAVEX").isEmpty() &&
            !enviarPedido(QStringLiteral("enviarPedido"), AIdAPI))
            return;

        reabrirRavex(Q_ItemPedido);
        const int total = Q_ItemPedido->isEmpty()
                              ? 0
                              : int(Q_ItemPedido->fieldByName(QStringLiteral("TOTAL_REGISTRO")).asInteger());
        int contados = 0;
        for (; !Q_ItemPedido->eof(); Q_ItemPedido->next()) {
            vSequencialItemPedido =
                Q_ItemPedido->fieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).asFloat();
            if (valor(Q_ItemPedido, "ITEM_INTEGRACAO_RAVEX").isEmpty() &&
                !enviarItensPedido(QStringLiteral("enviarItensPedido"), AIdAPI))
                return;
            ++contados;
        }
        if (contados == total) {
            marcarPedidoIntegrado();
            exibirLog(QStringLiteral("Pedido ") + numero + QStringLiteral(" integrado com sucesso..."),
                      edoc::cor::sucesso());
        }
        exibirLog(QStringLiteral("...................................."));
    }
}

void MonitoramentoViagens::marcarPedidoIntegrado()
{
    reabrirRavex(Q_PedidoIntegracao);
    if (Q_PedidoIntegracao->isEmpty()) {
        executarSql(
            QStringLiteral(
                "INSERT INTO MERVA_VEN.PEDIDO_INTEGRACAO (ID_PEDIDO_INTEGRACAO, SEQUENCIAL_PEDIDO, "
                "SITUACAO_PEDIDO, SITUACAO_INTEGRACAO, NOME_ARQUIVO) VALUES (:ID, :PEDIDO, 'F', 'E', 'API')"),
            {{QStringLiteral("ID"), Sequence(QStringLiteral("merva_ven.sq_pedido_integracao"))},
             {QStringLiteral("PEDIDO"), vSequencialPedido}});
    } else if (valor(Q_PedidoIntegracao, "SITUACAO_INTEGRACAO") != QLatin1String("E")) {
        executarSql(QStringLiteral("UPDATE MERVA_VEN.PEDIDO_INTEGRACAO SET SITUACAO_INTEGRACAO = 'E' "
                                   "WHERE ID_PEDIDO_INTEGRACAO = :ID"),
                    {{QStringLiteral("ID"),
                      Q_PedidoIntegracao->fieldByName(QStringLiteral("ID_PEDIDO_INTEGRACAO")).value()}});
    }
}

void MonitoramentoViagens::OperacaoRoteirizadorRetorno(const QString& AIntegracao, double AIdAPI)
{
    if (somenteRavex(AIntegracao) && ValidaParametrizacao(AIntegracao, AIdAPI) &&
        Autenticacao(QStringLiteral("Authenticate"), AIdAPI))
        obterRotas(QStringLiteral("obterRotas"), AIdAPI);
}

void MonitoramentoViagens::OperacaoRoteirizadorCancelaRotas(const QString& AIntegracao, double AIdAPI)
{
    if (somenteRavex(AIntegracao) && ValidaParametrizacao(AIntegracao, AIdAPI) &&
        Autenticacao(QStringLiteral("Authenticate"), AIdAPI))
        cancelarRota(QStringLiteral("cancelarRota"), AIdAPI);
}

} // namespace integracoes
