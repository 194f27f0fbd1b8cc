// The Ravex orders: the customer's type as a reference group, the customer as a reference point,
// the products, the order and its items, each keeping the id the service answers on its row.

#include "integrations/chamada_ravex.h"
#include "integrations/cores_monitoramento.h"
#include "integrations/ravex_valores.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace integracoes {
namespace {

using Chamada = ChamadaRavex;

Chamada falhaDoPedido(const char* recurso, const char* identificador, const QString& linha,
                      const QString& chave)
{
    Chamada c;
    c.recurso = QLatin1String(recurso);
    c.identificadorFalha = QString::fromUtf8(identificador);
    c.linhaFalha = linha;
    c.chavePendencia = chave;
    return c;
}

// Sends that answer false end "Envia Pedidos" with their red line and pending row.
Chamada falsoDoPedido(const char* recurso, const char* identificador, const char* linha, const QString& chave)
{
    Chamada c = falhaDoPedido(recurso, identificador, QString::fromUtf8(linha), chave);
    c.falha = Chamada::Falha::Falso;
    return c;
}

const QString kSqlPontoReferencia =
    QStringLiteral("UPDATE MERVA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = :ID WHERE CODIGO_CLIENTE = :CHAVE");

} // namespace

bool MonitoramentoViagens::enviarGrupoReferencia(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Enviando Tipo de Cliente..."));
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("enviarGrupoReferencia"), FimVerificacao::Abortar);
    const QString corpo =
        ravex::Corpo()
            .texto(QStringLiteral("nome"), valor(Q_ValidaClienteRavex, "DESCRICAO_TIPO_CLIENTE"))
            .json();
    Chamada c = falhaDoPedido("enviarGrupoReferencia", "Envio de Grupo de Referência Pendente",
                              QStringLiteral("Atenção! Falha no Envio do Grupo de Referência - "),
                              textoNumero(vSequencialPedido));
    c.guardaDado(QStringLiteral("UPDATE MERVA_FIN.TIPO_CLIENTE SET ID_INTEGRACAO_RAVEX = :ID "
                                "WHERE SEQUENCIAL_TIPO_CLIENTE = :CHAVE"),
                 vSequencialTipoCliente);
    c.sucesso(QStringLiteral("Tipo de Cliente enviado com sucesso..."),
              QStringLiteral("Confirmação de Envio do Grupo de Referência Concluído"),
              valor(Q_ValidaClienteRavex, "TIPO_CLIENTE_INTEGRACAO_RAVEX"));
    return chamarRavex(c, ARecurso, AIdAPI, "POST", recurso.url, corpo);
}

// The point's fields; the update sends them without the city.
QString MonitoramentoViagens::corpoPontoReferencia(bool comCidade) const
{
    const auto texto = [this](const char* coluna) { return valor(Q_Pedido, coluna); };
    ravex::Corpo corpo;
    corpo.texto(QStringLiteral("codigo"), texto("CODIGO_CLIENTE"))
        .texto(QStringLiteral("tipoPessoa"), QStringLiteral("F"))
        .texto(QStringLiteral("cnPjCpf"), texto("CGC"))
        .texto(QStringLiteral("numeroIdentificacao"), texto("INSCRICAO_ESTADUAL"))
        .texto(QStringLiteral("nome"), texto("RAZAO_SOCIAL"))
        .texto(QStringLiteral("telefone"), texto("TELEFONE"))
        .texto(QStringLiteral("email"), texto("E_MAIL"))
        .texto(QStringLiteral("contato"), texto("CONTATO"))
        .texto(QStringLiteral("endereco"), texto("ENDERECO"))
        .texto(QStringLiteral("complemento"), QString())
        .texto(QStringLiteral("bairro"), texto("BAIRRO"))
        .texto(QStringLiteral("cep"), texto("CEP"))
        .texto(QStringLiteral("latitude"), texto("LATITUDE"))
        .texto(QStringLiteral("longitude"), texto("LONGITUDE"))
        .texto(QStringLiteral("grupoReferenciaId"), texto("GRUPOREFERENCIAID"));
    if (comCidade)
        corpo.texto(QStringLiteral("cidadeId"), texto("ID_CIDADE_RAVEX"));
    return corpo.json();
}

bool MonitoramentoViagens::enviarPontoReferencia(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Enviando Ponto de Referencia..."));
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("enviarPontoReferencia"), FimVerificacao::Abortar);
    const QString corpo = corpoPontoReferencia(true);
    if (valor(Q_Pedido, "ID_CIDADE_RAVEX").isEmpty()) {
        vStatusCode = 999;
        vRecurso = QStringLiteral("enviarPontoReferencia");
        vJsonEnvio = corpo;
        vIdentificador = QStringLiteral("Envio de Ponto de Referência Pendente");
        exibirLog(
            QStringLiteral(
                "cidadeId não encontrada, verifique se a cidade informada do cliente possui cadastro na "
                "plataforma Ravex e envie novamente."),
            edoc::cor::falha());
        throw platform::Abort();
    }
    Chamada c = falhaDoPedido("enviarPontoReferencia", "Envio de Ponto de Referência Pendente",
                              QStringLiteral("Atenção! Falha no Envio do Ponto de Referência - "),
                              textoNumero(vSequencialPedido));
    c.guardaDado(kSqlPontoReferencia, vCodigoCliente)
        .sucesso(QStringLiteral("Ponto de Referência enviado com sucesso..."),
                 QStringLiteral("Envio de Ponto de Referência Concluído"), std::nullopt);
    return chamarRavex(c, ARecurso, AIdAPI, "POST", recurso.url, corpo);
}

bool MonitoramentoViagens::alterarPontoReferencia(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Alterando Ponto de Referência..."));
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("AlterarPontoReferencia"),
                                              FimVerificacao::Abortar);
    Chamada c = falhaDoPedido("AlterarPontoReferencia", "",
                              QStringLiteral("Atenção! Falha na Alteração do Ponto de Referência - "),
                              textoNumero(vSequencialPedido));
    c.identificadorFalha = numeroRomaneio();
    c.sufixoFalha.clear();
    c.guardaDado(kSqlPontoReferencia, vCodigoCliente)
        .sucesso(QStringLiteral("Ponto de Referência alterado com sucesso..."),
                 QStringLiteral("Update de Ponto de Referência Concluído"), std::nullopt);
    // The update answers the point's id under "id".
    c.chaveId = QStringLiteral("id");
    return chamarRavex(c, ARecurso, AIdAPI, "PUT",
                       comSegmento(recurso.url, valor(Q_Pedido, "PONTOREFERENCIAID")),
                       corpoPontoReferencia(false));
}

bool MonitoramentoViagens::enviarProdutos(const QString& ARecurso, double AIdAPI)
{
    const QString produto = textoNumero(vSequencialProduto);
    exibirLog(QStringLiteral("Enviando Produto: ") + produto);
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("enviarProdutos"), FimVerificacao::Abortar);
    const auto texto = [this](const char* coluna) { return valor(Q_ItemPedido, coluna); };
    const QString corpo = ravex::Corpo()
                              .texto(QStringLiteral("codigo"), texto("CODIGO_PRODUTO"))
                              .texto(QStringLiteral("descricao"), texto("DESCRICAO"))
                              .texto(QStringLiteral("unidade"), texto("UNIDADE_MEDIDA_INDEA"))
                              .texto(QStringLiteral("pesoLiquido"), texto("PESO_LIQUIDO"))
                              .texto(QStringLiteral("pesoBruto"), texto("PESO_BRUTO"))
                              .json();
    Chamada c = falsoDoPedido("enviarProdutos", "Envio de Produto Pendente",
                              "Atenção! Falha no Envio do Produto - ", produto);
    c.guardaDado(
        QStringLiteral(
            "UPDATE MERVA_VEN.PRODUTO SET ID_INTEGRACAO_RAVEX = :ID WHERE SEQUENCIAL_PRODUTO = :CHAVE"),
        vSequencialProduto);
    c.sucesso(QStringLiteral("Produto: ") + produto + QStringLiteral(" enviado com sucesso!"),
              QStringLiteral("Envio de Produto Concluído"), produto);
    return chamarRavex(c, ARecurso, AIdAPI, "POST", recurso.url, corpo);
}

bool MonitoramentoViagens::enviarPedido(const QString& ARecurso, double AIdAPI)
{
    reabrirRavex(Q_Peso);
    exibirLog(QStringLiteral("Enviando Pedido"));
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("enviarPedido"), FimVerificacao::Abortar);
    // The weight of the order's lowest product code stands for the order.
    const QString peso = valor(Q_Peso, "PESO_BRUTO");
    const QString corpo =
        ravex::Corpo()
            .texto(QStringLiteral("numero"), valor(Q_Pedido, "SEQUENCIAL_PEDIDO"))
            .data(QStringLiteral("estimativaEntrega"), dataDe(Q_Pedido, "DATA_ENTREGA"))
            .data(QStringLiteral("dataPedido"), dataDe(Q_Pedido, "DATA_EMISSAO"))
            .decimal(QStringLiteral("pesoBruto"), peso)
            .decimal(QStringLiteral("pesoLiquido"), peso)
            .decimal(QStringLiteral("valorPedido"), valor(Q_Pedido, "VALOR"))
            .texto(QStringLiteral("observacoes"), valor(Q_Pedido, "OBSERVACAO"))
            .texto(QStringLiteral("unidadeId"), valor(Q_Parametros, "ID_EMPRESA_RAVEX"))
            .texto(QStringLiteral("pontoReferenciaId"), valor(Q_Pedido, "PONTOREFERENCIAID"))
            .json();
    Chamada c = falsoDoPedido("enviarPedido", "Envio de Pedido Pendente",
                              "Atenção! Falha no Envio do Pedido - ", textoNumero(vSequencialPedido));
    c.sufixoFalha = QStringLiteral(", verique no console de integração");
    c.guardaDado(
        QStringLiteral(
            "UPDATE MERVA_VEN.PEDIDO SET ID_INTEGRACAO_RAVEX = :ID WHERE SEQUENCIAL_PEDIDO = :CHAVE"),
        vSequencialPedido);
    c.sucesso(QString(), QStringLiteral("Confirmação de Envio do Pedido Concluído"), std::nullopt);
    return chamarRavex(c, ARecurso, AIdAPI, "POST", recurso.url, corpo);
}

bool MonitoramentoViagens::enviarItensPedido(const QString& ARecurso, double AIdAPI)
{
    const QString item = textoNumero(vSequencialItemPedido);
    exibirLog(QStringLiteral("Enviando Item: ") + item);
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("enviarItensPedido"), FimVerificacao::Abortar);
    const QString corpo =
        ravex::Corpo()
            .texto(QStringLiteral("quantidade"), valor(Q_ItemPedido, "QUANTIDADE"))
            .decimal(QStringLiteral("valorUnitario"), valor(Q_ItemPedido, "VALOR_UNITARIO"))
            .texto(QStringLiteral("produtoId"), valor(Q_ItemPedido, "PROD_INTEGRACAO_RAVEX"))
            .json();
    Chamada c = falsoDoPedido("enviarItensPedido", "Envio de Itens do Pedido Pendente",
                              "Atenção! Falha no Envio de Itens do Pedido - ", item);
    // A refused item ends the order's sends: the reply says why.
    c.recusa = Chamada::Recusa::Vermelha;
    c.respostaRecusa = false;
    c.guardaDado(QStringLiteral("UPDATE MERVA_VEN.ITEM_PEDIDO SET ID_INTEGRACAO_RAVEX = :ID "
                                "WHERE SEQUENCIAL_ITEM_PEDIDO = :CHAVE"),
                 vSequencialItemPedido);
    c.sucesso(QStringLiteral("Itens do Pedido: ") + item + QStringLiteral(" enviado com sucesso..."),
              QStringLiteral("Confirmação de Envio de Itens do Pedido Concluído"), item);
    return chamarRavex(
        c, ARecurso, AIdAPI, "POST",
        comMarcador(recurso.url, QStringLiteral(":id_pedido"), valor(Q_ItemPedido, "PED_INTEGRACAO_RAVEX")),
        corpo);
}

} // namespace integracoes
