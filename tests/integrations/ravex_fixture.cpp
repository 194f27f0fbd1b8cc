#include "ravex_fixture.h"

#include "platform/db/connection.h"

namespace {

// The stand-in's paths of each resource of the register.
const struct
{
    int id;
    const char* nome;
    const char* caminho;
} kRecursosRavex[] = {
    {41, "obterEstado", "estados/:pais/:sigla"},
    {42, "obterCidade", "estados/:estadoId/cidades/:nome"},
    {43, "enviarTipoVeiculo", "tiposveiculo"},
    {44, "localizarTransportadora", "transportadoras/"},
    {45, "enviarVeiculo", "veiculos"},
    {46, "alterarVeiculo", "veiculos/"},
    {47, "obterRotas", "rotas"},
    {48, "obterItensRota", "rotas/:id_rota/itens"},
    {49, "cancelarRota", "rotas/:roteiro_integracao_ravex/cancelar"},
    {50, "cancelarPedido", "rotas/:roteiro_integracao_ravex/pedidos/cancelar"},
    {51, "localizarViagemFaturadaIdentificador", "viagensfaturadas/identificador/"},
    {52, "enviarViagemFaturada", "viagensfaturadas"},
    {53, "localizarEntrega",
     "viagensfaturadas/:id_viagem_monitoramento/entregas/pontoreferencia/:id_integracao_ravex_pedido"},
    {54, "enviarEntregas", "viagensfaturadas/:id_viagem_monitoramento/entregas"},
    {55, "enviarNotasFiscais",
     "viagensfaturadas/:id_viagem_monitoramento/entregas/:id_entrega_monitoramento/notasfiscais"},
    {56, "enviarItensNotasFiscais",
     "viagensfaturadas/:id_viagem_monitoramento/entregas/:id_entrega_monitoramento/notasfiscais/"
     ":id_integracao_monitoramento_nota/itens"},
    {57, "cancelarViagemFaturada", "viagensfaturadas/:id_viagem_monitoramento/cancelar"},
    {58, "enviarGrupoReferencia", "gruposreferencia"},
    {59, "enviarPontoReferencia", "pontosreferencia"},
    {60, "AlterarPontoReferencia", "pontosreferencia/"},
    {61, "enviarProdutos", "produtos"},
    {62, "enviarPedido", "pedidos"},
    {63, "enviarItensPedido", "pedidos/:id_pedido/itens"},
};

const char* const kDadosRavex[] = {
    "UPDATE MERVA_VEN.PARAMETROS SET ID_EMPRESA_RAVEX = 77, ID_EMBARCADOR_RAVEX = 88, FRETE_PADRAO = 'C' "
    "WHERE CODIGO_EMPRESA = 4",
    "UPDATE MERVA_VEN.ROMANEIO SET KM_FINAL = 182 WHERE SEQUENCIAL_ROMANEIO = 604",
    "UPDATE MERVA_MAT.NOTA_SAIDA SET PESO_BRUTO = 1000.25, PESO_LIQUIDO = 950, VOLUMES = 10 "
    "WHERE SEQUENCIAL_NOTA_SAIDA = 604001",
    "UPDATE MERVA_MAT.NOTA_SAIDA SET PESO_BRUTO = 234.25, PESO_LIQUIDO = 200, VOLUMES = 4 "
    "WHERE SEQUENCIAL_NOTA_SAIDA = 604002",
    "UPDATE MERVA_NFE.NOTA_FISCAL SET SERIE = 1, PESO_BRUTO = 1000.25, PESO_LIQUIDO = 950, "
    "QUANTIDADE_VOLUMES = 10 "
    "WHERE ID_NOTA_FISCAL = 604001",
    "UPDATE MERVA_NFE.NOTA_FISCAL SET SERIE = 1, PESO_BRUTO = 234.25, PESO_LIQUIDO = 200, QUANTIDADE_VOLUMES "
    "= 4 "
    "WHERE ID_NOTA_FISCAL = 604002",
    "INSERT INTO MERVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO, "
    "DESCRICAO, "
    "UNIDADE, QUANTIDADE, VALOR_UNITARIO, VOLUMES) VALUES (71, 604001, 604001, '100', 'SOJA EM GRÃOS', 'KG', "
    "1000.25, "
    "31.99, 10)",
    "INSERT INTO MERVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO, "
    "DESCRICAO, "
    "UNIDADE, QUANTIDADE, VALOR_UNITARIO, VOLUMES) VALUES (72, 604002, 604002, '200', 'ADUBO 50 KG', 'SC', "
    "4, 4625.125, 4)",
    "INSERT INTO MERVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, UNIDADE_MEDIDA_INDEA, "
    "PESO_BRUTO, "
    "PESO_LIQUIDO) VALUES (1, '100', 'SOJA EM GRÃOS', 'KG', 1, 1)",
    "INSERT INTO MERVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, UNIDADE_MEDIDA_INDEA, "
    "PESO_BRUTO, "
    "PESO_LIQUIDO) VALUES (2, '200', 'ADUBO 50 KG', 'SC', 50.5, 50)",
    "INSERT INTO MERVA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM) VALUES (1)",
    "INSERT INTO MERVA_FIS.CTE (ID_CTE, NUMERO_DOCUMENTO, DATA_EMISSAO, SITUACAO, VALOR_TOTAL_CARGA) "
    "VALUES (1, 555, TO_DATE('06/03/2025 16:45:10', 'DD/MM/YYYY HH24:MI:SS'), 'A', 32000.5)",
    "INSERT INTO MERVA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
    "SEQUENCIAL_NOTA_SAIDA) "
    "VALUES (1, 1, 1, 604001)",
    "INSERT INTO MERVA_FIN.TIPO_CLIENTE (SEQUENCIAL_TIPO_CLIENTE, DESCRICAO_TIPO_CLIENTE) VALUES (1, "
    "'TERMINAL PORTUÁRIO')",
    "INSERT INTO MERVA_FIN.TIPO_CLIENTE (SEQUENCIAL_TIPO_CLIENTE, DESCRICAO_TIPO_CLIENTE) VALUES (2, "
    "'ATACADISTA')",
    "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, CPF_CNPJ, FONE) "
    "VALUES (31, 531, 'Terminal Portuário Ação S.A.', 'J', '61.234.567/0001-17', '(41) 3422-1000')",
    "UPDATE MERVA_FIN.CLIENTE SET SEQUENCIAL_TIPO_CLIENTE = 1, ID_ENTIDADE = 31, RAZAO_SOCIAL = 'Terminal "
    "Portuário Ação S.A.', "
    "INSCRICAO_ESTADUAL = '9012345678', E_MAIL = 'logistica@terminal.com.br', CONTATO = 'Ana' WHERE "
    "CODIGO_CLIENTE = 531",
    "UPDATE MERVA_FIN.CLIENTE SET SEQUENCIAL_TIPO_CLIENTE = 2, RAZAO_SOCIAL = 'Grãos Paulista Ltda' WHERE "
    "CODIGO_CLIENTE = 533",
    "UPDATE MERVA_FIN.LOCAL_ENTREGA SET LATITUDE = '-15,6', LONGITUDE = '-46,3' WHERE "
    "SEQUENCIAL_LOCAL_ENTREGA = 1",
    "INSERT INTO MERVA_FIS.BEM (ID_BEM, NUMERO_PATRIMONIO) VALUES (1, 'PAT-704')",
    "INSERT INTO MERVA_FRO.PROPRIETARIO (CODIGO_PROPRIETARIO, DESCRICAO, CNPJ_CPF) "
    "VALUES (1, 'TRANSPORTES TESTE LTDA', '47.382.915/0001-72')",
    "UPDATE MERVA_FRO.TIPO_FROTA SET CAPACIDADE_M3 = 27.5, CAPACIDADE_KG = 14000 WHERE CODIGO_TIPO = 3",
    "UPDATE MERVA_FRO.EQUIPAMENTO SET ATIVO_INATIVO = 'A', CODIGO_PROPRIETARIO = 1, TARA_KG = 8300.5, ID_BEM "
    "= 1 "
    "WHERE CODIGO_EQUIPAMENTO = 704",
    "INSERT INTO MERVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, ATIVO_INATIVO, NUMERO_PLACA, "
    "TIPO_RODADO, TARA_KG, "
    "CODIGO_TIPO, CODIGO_PROPRIETARIO) VALUES (710, 'TRUCK 2', 'A', 'ABC-1234', '05', 7000, 3, 1)",
    "INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_EMISSAO, "
    "DATA_ENTREGA, SITUACAO, "
    "VALOR, OBSERVACAO) VALUES (9001, 4, 531, TO_DATE('05/03/2025 09:15:00', 'DD/MM/YYYY HH24:MI:SS'), "
    "TO_DATE('10/03/2025', 'DD/MM/YYYY'), 'A', 1500.75, 'Entregar \"pela manhã\"')",
    "INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
    "SEQUENCIAL_LOCAL_ENTREGA, SITUACAO, "
    "VALOR) VALUES (9002, 4, 533, 1, 'A', 800)",
    "INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO) VALUES "
    "(9003, 4, 531, 'C')",
    "INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO) VALUES "
    "(9004, 1, 531, 'A')",
    "INSERT INTO MERVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
    "QUANTIDADE, "
    "VALOR_UNITARIO) VALUES (90011, 9001, 2, 10, 12.5)",
    "INSERT INTO MERVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
    "QUANTIDADE, "
    "VALOR_UNITARIO) VALUES (90012, 9001, 1, 5, 2)",
    "INSERT INTO MERVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
    "QUANTIDADE, "
    "VALOR_UNITARIO) VALUES (90021, 9002, 1, 3, 2)",
};

void conhecerLocais(standin::RavexStandin& ravex)
{
    ravex.adicionarEstado(QStringLiteral("PR"), 41);
    ravex.adicionarEstado(QStringLiteral("SP"), 35);
    ravex.adicionarCidade(41, QStringLiteral("Paranaguá"), 4118204);
    ravex.adicionarCidade(35, QStringLiteral("Santos"), 3548500);
}

} // namespace

RavexFixture::RavexFixture()
{
    for (const auto& r : kRecursosRavex)
        m_db.exec(QStringLiteral(
                      "INSERT INTO MERVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, "
                      "NOME_RECURSO, STORED_PROCEDURE) VALUES (%1, 4, '%2', '%3')")
                      .arg(r.id)
                      .arg(QLatin1String(r.nome), QLatin1String(r.caminho)));
    for (const char* sql : kDadosRavex)
        m_db.exec(QString::fromUtf8(sql));
    conhecerLocais(m_ravex);
}

void RavexFixture::comRavexNovo(const std::function<void(standin::RavexStandin&)>& caso)
{
    m_db.connection().startTransaction();
    standin::RavexStandin ravex;
    ravex.iniciar();
    ravex.setConta(QStringLiteral("usuario-x"), QStringLiteral("senha-x"));
    conhecerLocais(ravex);
    exec(QStringLiteral(
             "UPDATE MERVA_MAT.INTEGRACAO_API SET URL = '%1', TOKEN = NULL WHERE ID_INTEGRACAO_API = 4")
             .arg(ravex.urlBase()));
    m_log.linhas.clear();
    caso(ravex);
    m_db.connection().rollback();
}

QStringList RavexFixture::chamadas()
{
    QStringList saida;
    for (const standin::RequisicaoGravada& r : m_ravex.http().requisicoes())
        if (!r.caminho().endsWith(QLatin1String("/token")))
            saida << QString::fromLatin1(r.metodo) + QLatin1Char(' ') + r.caminho().mid(5);
    return saida;
}

QStringList RavexFixture::pendencias()
{
    QStringList saida;
    for (const auto& linha :
         m_db.connection()
             .select(QStringLiteral("SELECT IDENTIFICADOR, SITUACAO FROM MERVA_MAT.INTEGRACAO_LOG "
                                    "WHERE RESOLVE_INTEGRACAO = 1 ORDER BY ID_INTEGRACAO_LOG"),
                     {})
             .rows)
        saida << linha.at(0).toString() + QLatin1Char('|') + linha.at(1).toString();
    return saida;
}

void RavexFixture::roteirizar(const QByteArray& metodo, const QString& caminho,
                              const standin::RespostaHttp& resposta)
{
    m_ravex.http().roteirizar(
        {.metodo = metodo, .caminho = QStringLiteral("/api/") + caminho, .resposta = resposta});
}
