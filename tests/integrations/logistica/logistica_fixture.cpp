#include "logistica_fixture.h"

#include "platform/core/windows1252.h"
#include "platform/db/connection.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QString copiarEsquema(const QTemporaryDir& pasta)
{
    const QString modelo = emptySchemaDatabase();
    const QString caminho = pasta.filePath(QStringLiteral("erp.db"));
    QFile::copy(modelo, caminho);
    QFile::copy(modelo + QStringLiteral(".seq"), caminho + QStringLiteral(".seq"));
    return caminho;
}

#define DATA(texto) "TO_DATE('" texto "', 'DD/MM/YYYY HH24:MI:SS')"

const char* const kDados[] = {
    "INSERT INTO MERVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, CODIGO_MUNICIPIO_IBGE, UF, LATITUDE, LONGITUDE) "
    "VALUES (1, 'Curitiba', 4106902, 'PR', '-25.4284', '-49.2733')",
    "INSERT INTO MERVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, CODIGO_MUNICIPIO_IBGE, UF, LATITUDE, LONGITUDE) "
    "VALUES (2, 'Ponta Grossa', 4119905, 'PR', '-25.095004', '-50.161880')",
    "INSERT INTO MERVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, CODIGO_MUNICIPIO_IBGE, UF) VALUES (3, 'Paranaguá', 4118204, 'PR')",
    "INSERT INTO MERVA_FIN.CEP (CEP, LOGRADOURO, CODIGO_CIDADE) VALUES ('80060-000', 'Rua Marechal Deodoro', 1)",
    "INSERT INTO MERVA_FIN.CEP (CEP, LOGRADOURO, CODIGO_CIDADE) VALUES ('84010-000', 'Rua Coronel Dulcídio', 2)",
    "INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, CEP, CIDADE, UF, SIF) VALUES (5, "
    "'Frigorífico Teste Ltda', '52.837.461/0001-17', '80060-000', 'Curitiba', 'PR', '4512')",
    "INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO, "
    "WEB_SERVICE_USUARIO, WEB_SERVICE_SENHA, CODIGO_CANCELAMENTO, TEMPERATURA_MINIMA, TEMPERATURA_MAXIMA, "
    "TIPO_MONITORAMENTO, INTEGRA_SAFE_TRACE, URL_SAFE_TRACE, USUARIO_SAFE_TRACE, SENHA_SAFE_TRACE, "
    "DESTINATARIO_SAFE_TRACE) VALUES (5, 1, 'R', 'frigo', 'segredo-ravex', '99', -2, 4, 'RESFRIADO', 1, "
    "'https://rastreabilidade.example/ws', ' frigo-st ', 'segredo-st', 'qualidade@frigoteste.com.br')",
    "INSERT INTO MERVA_FIN.REGIAO_VENDA (SEQUENCIAL_REGIAO_VENDA, DESCRICAO) VALUES (3, 'Litoral')",
    "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, FONE) "
    "VALUES (23, 523, 'Sérgio Moreira Lima', '460.127.853-80', '(41) 99999-0001')",
    "INSERT INTO MERVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, ID_ENTIDADE, NOME) VALUES (104, 23, 'SÉRGIO MOREIRA LIMA')",
    "INSERT INTO MERVA_PEC.PESAGEM (ID_PESAGEM, PESO_BRUTO) VALUES (9605, 18450.5)",
    "INSERT INTO MERVA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, RAZAO_SOCIAL, FONE, EMAIL) "
    "VALUES (71, 'Representações Paraná', '(41) 3222-7100', 'vendas@rep.com.br')",
    "INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, ENDERECO, NUMERO, BAIRRO, ID_CIDADE, UF, "
    "LATITUDE, LONGITUDE, ATIVO_SAFE_TRACE) VALUES (551, 'Carnes Litoral & Cia', '01.234.567/0001-95', "
    "'Rua da Praia', '80', 'Centro', 3, 'PR', '-25.516100', NULL, 1)",
    "INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, ENDERECO, NUMERO, BAIRRO, ID_CIDADE, UF) "
    "VALUES (552, 'Casa de Carnes Campos Gerais', '02.345.678/0001-31', 'Rua Balduíno Taques', '410', 'Centro', 2, 'PR')",
    "INSERT INTO MERVA_FIN.LOCAL_ENTREGA (SEQUENCIAL_LOCAL_ENTREGA, CODIGO_CLIENTE, ENDERECO, NUMERO, BAIRRO, "
    "ID_CIDADE, UF, LATITUDE, LONGITUDE) VALUES (5, 552, 'Avenida Visconde de Taunay', '1900', 'Ronda', 2, 'PR', "
    "'-25.1064', '-50.1487')",
    "INSERT INTO MERVA_MAT.UNIDADE_MEDIDA (SEQUENCIAL_UNIDADE_MEDIDA, DESCRICAO) VALUES (1, 'KG')",
    "INSERT INTO MERVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_BARRA) VALUES (52, 'Acém', '17891234551020')",
    "INSERT INTO MERVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_UNIDADE_MEDIDA) "
    "VALUES (51, '5101', 'CONTRAFILÉ BOVINO RESFRIADO A VÁCUO', 1)",
    "INSERT INTO MERVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_UNIDADE_MEDIDA, "
    "CODIGO_MATERIAL) VALUES (52, '5102', 'ACÉM BOVINO RESFRIADO', 1, 52)",
    "INSERT INTO MERVA_VEN.PRODUTO_EAN (CODIGO_EMPRESA, CODIGO_PRODUTO, CODIGO_EAN, PADRAO, NATUREZA) "
    "VALUES (5, 5101, '7891234551012', '13', 'P')",
    "INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, DATA_SAIDA, PLACA_VEICULO, "
    "CODIGO_MOTORISTA, SEQUENCIAL_TRANSPORTADORA, SEQUENCIAL_REGIAO_VENDA, ID_PESAGEM, POSSUI_ROMANEIO_TRANSBORDO, "
    "STATUS_MONITORAMENTO) VALUES (605, 5, " DATA("07/03/2025 06:00:00") ", " DATA("07/03/2025 14:20:00")
    ", 'MNO5P67', 104, 500, 3, 9605, 0, 'P')",
    "INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, "
    "ORDEM_CARREGAMENTO, CODIGO_REPRESENTANTE, DATA_ENTREGA) VALUES (6051, 5, 551, 605, 1, 71, "
    DATA("08/03/2025 08:00:00") ")",
    "INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, "
    "ORDEM_CARREGAMENTO, CODIGO_REPRESENTANTE, SEQUENCIAL_LOCAL_ENTREGA) VALUES (6052, 5, 552, 605, 2, 71, 5)",
    "INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO, SITUACAO, "
    "NOTA_SAIDA, SERIE, DATA_SAIDA, VALOR_TOTAL, PESO_BRUTO, PESO_LIQUIDO, OBSERVACOES_CORPO, OBSERVACOES_ADICIONAIS) "
    "VALUES (60511, 605, 6051, 'I', 88101, 1, " DATA("07/03/2025 14:20:00") ", 10.04, 25.35, 24.6, 'Resfriado', 'SIF 4512')",
    "INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO, SITUACAO, "
    "NOTA_SAIDA, SERIE, DATA_SAIDA, VALOR_TOTAL, PESO_BRUTO, PESO_LIQUIDO) "
    "VALUES (60512, 605, 6051, 'I', 88102, 1, " DATA("07/03/2025 14:20:00") ", 10.04, 25.0, 24.3)",
    "INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO, SITUACAO, "
    "NOTA_SAIDA, SERIE, DATA_SAIDA, VALOR_TOTAL, PESO_BRUTO, PESO_LIQUIDO) "
    "VALUES (6052, 605, 6052, 'I', 88103, 1, " DATA("07/03/2025 14:20:00") ", 5.5, 61.2, 60.0)",
    "INSERT INTO MERVA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, "
    "QUANTIDADE, VALOR_UNITARIO, PESO) VALUES (1, 60511, 51, 24.6, 0.408130081, 24.6)",
    "INSERT INTO MERVA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, "
    "QUANTIDADE, VALOR_UNITARIO, PESO) VALUES (2, 60512, 52, 24.3, 0.41316, 24.3)",
    "INSERT INTO MERVA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, "
    "QUANTIDADE, VALOR_UNITARIO, PESO) VALUES (3, 6052, 52, 60, 0.09166, 60)",
    "INSERT INTO MERVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, "
    "MODO_EMBARQUE, QUANTIDADE_PESO, QUANTIDADE_FATURAR) VALUES (60511, 6051, 51, 1, 'L', 24.6, 1)",
    "INSERT INTO MERVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, "
    "MODO_EMBARQUE, QUANTIDADE_PESO, QUANTIDADE_FATURAR) VALUES (60512, 6051, 52, 1, 'L', 24.3, 1)",
    "INSERT INTO MERVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO, "
    "QUANTIDADE, ID_LOTE) VALUES (1, 60511, '000000605100001', 24.6, 1, 96051)",
    "INSERT INTO MERVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO, "
    "QUANTIDADE, ID_LOTE) VALUES (2, 60512, '000000605100002', 24.3, 1, 96052)",
    // The deboning here.
    "INSERT INTO MERVA_PCP.FAMILIA (ID_FAMILIA, DESCRICAO) VALUES (1, 'TRASEIRO BOVINO')",
    "INSERT INTO MERVA_PCP.FAMILIA (ID_FAMILIA, DESCRICAO) VALUES (2, 'DIANTEIRO BOVINO')",
    "INSERT INTO MERVA_PCP.TABELA_PCP (ID_TABELA_PCP, ID_FAMILIA) VALUES (701, 1)",
    "INSERT INTO MERVA_PCP.TABELA_PCP (ID_TABELA_PCP, ID_FAMILIA) VALUES (702, 2)",
    "INSERT INTO MERVA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, DATA_ABATE, CODIGO_SIF) VALUES (7011, 701, "
    DATA("03/03/2025 00:00:00") ", '1111')",
    "INSERT INTO MERVA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, DATA_ABATE, CODIGO_SIF) VALUES (7021, 702, "
    DATA("02/03/2025 00:00:00") ", '2222')",
    "INSERT INTO MERVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF) VALUES (95001, '4512')",
    "INSERT INTO MERVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, ID_ITEM_RECEPCAO_PRODUTO) VALUES (95002, '3318', 9201)",
    "INSERT INTO MERVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, CODIGO_SIF, ID_TABELA_PCP, DATA_PRODUCAO, "
    "DATA_ABATE, ID_PALETE_EXPEDICAO) VALUES (96051, '000000605100001', '4512', 701, " DATA("05/03/2025 06:30:00") ", "
    DATA("04/03/2025 00:00:00") ", 'PL1')",
    "INSERT INTO MERVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, CODIGO_SIF, ID_TABELA_PCP, DATA_PRODUCAO, "
    "ID_PALETE_EXPEDICAO) VALUES (96052, '000000605100002', '4513', 702, " DATA("05/03/2025 07:00:00") ", 'PL1')",
    "INSERT INTO MERVA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, ID_LOTE_ENTRADA, DATA_MOVIMENTO) "
    "VALUES (8011, 7011, 95001, " DATA("05/03/2025 05:00:00") ")",
    "INSERT INTO MERVA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, ID_LOTE_ENTRADA, DATA_MOVIMENTO) "
    "VALUES (8021, 7021, 95002, " DATA("05/03/2025 05:30:00") ")",
    "INSERT INTO MERVA_PCP.QUARTEIO (ID_QUARTEIO, ID_LOTE_ENTRADA, ID_REGISTRO_ABATE, LADO) VALUES (1, 95001, 3001, 1)",
    "INSERT INTO MERVA_PCP.QUARTEIO (ID_QUARTEIO, ID_LOTE_ENTRADA, ID_REGISTRO_ABATE, LADO) VALUES (2, 95002, 4001, 2)",
    // The quarter received from unit 6, whose database is reached through FRIGORIFICO2.
    "INSERT INTO MERVA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, SEQUENCIAL_PRODUTO, "
    "DATA_ABATE, SIF) VALUES (9201, 920, 52, " DATA("01/03/2025 00:00:00") ", '3318')",
    "INSERT INTO MERVA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, ID_ITEM_RECEPCAO_PRODUTO, "
    "CODIGO_EMPRESA_ORIGEM) VALUES (9201, 9201, 6)",
    "INSERT INTO MERVA.UNIDADE (CODIGO_EMPRESA, DBLINK) VALUES (6, 'FRIGORIFICO2')",
    // The slaughter here: a steer of a farm without CNPJ of its own.
    "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, CPF_CNPJ) VALUES (60, 'João Batista Moreira', '482.015.736-17')",
    "INSERT INTO MERVA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, ID_ENTIDADE, NIRF, NUMERO_CAR, CEP) "
    "VALUES (51, 'Fazenda Santa Rita', 60, '7.123.456-0', 'PR-CAR-51', '84010-000')",
    "INSERT INTO MERVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL, ID_ENTIDADE) VALUES (41, 51, 60)",
    "INSERT INTO MERVA_PEC.GRUPO_ESPECIE (ID_GRUPO_ESPECIE, DESCRICAO) VALUES (1, 'BOVINOS')",
    "INSERT INTO MERVA_PEC.ESPECIE (ID_ESPECIE, DESCRICAO, ID_GRUPO_ESPECIE) VALUES (1, 'BOVINO MACHO', 1)",
    "INSERT INTO MERVA_PEC.RECEPCAO_GADO (ID_RECEPCAO_GADO, ID_ORDEM_COMPRA_GADO, ID_ESPECIE) VALUES (61, 41, 1)",
    "INSERT INTO MERVA_PEC.NOTA_PRODUTOR (ID_NOTA_PRODUTOR, ID_RECEPCAO_GADO, NUMERO_NOTA) VALUES (61, 61, 4512)",
    "INSERT INTO MERVA_PEC.GTA (ID_GTA, ID_RECEPCAO_GADO, NUMERO_GTA) VALUES (61, 61, 'PR-0123456')",
    "INSERT INTO MERVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, DATA_ABATE, SEQUENCIA, ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA) "
    "VALUES (31, " DATA("04/03/2025 00:00:00") ", 7, 41, 5)",
    "INSERT INTO MERVA_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (1, 'MEDIANA')",
    "INSERT INTO MERVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIA_ABATE, SEXO, QUANTIDADE_DENTES) "
    "VALUES (3001, 31, 12, 'M', 4)",
    "INSERT INTO MERVA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_REGISTRO_ABATE, PESO_1, PESO_2, ID_QUALIDADE_CARCACA) "
    "VALUES (3001, 3001, 132.4, 130.85, 1)",
    // The insured CT-e.
    "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (540, 'Seguradora Teste S.A.')",
    "INSERT INTO MERVA_FIS.SEGURADORA (ID_SEGURADORA, ID_ENTIDADE, NOME_SEGURADORA, UTILIZA_WEB_SERVICE, CODIGO_ATM, "
    "USUARIO_WEB_SERVICE, SENHA_WEB_SERVICE) VALUES (1, 540, 'SEGURADORA TESTE', 1, 'ATM-7', 'transteste', 'segredo-atm')",
    "INSERT INTO MERVA_FIS.SEGURADORA (ID_SEGURADORA, ID_ENTIDADE, NOME_SEGURADORA, UTILIZA_WEB_SERVICE) "
    "VALUES (2, 540, 'SEGURADORA SEM WEB SERVICE', 0)",
    "INSERT INTO MERVA_FIS.CTE (ID_CTE, SERIE, NUMERO_DOCUMENTO, SITUACAO, TIPO_CTE, ARQUIVO_CTE) VALUES (305, 1, 1205, "
    "'A', 0, '<cteProc><CTe><infCte Id=\"CTe41250347382915000172570010000012051143391160\"><ide><xObs>Carga &amp; "
    "descarga, seção frigorífica: 5 €</xObs></ide></infCte></CTe><protCTe><infProt>"
    "<chCTe>41250347382915000172570010000012051143391160</chCTe></infProt></protCTe></cteProc>')",
    "INSERT INTO MERVA_FIS.CTE (ID_CTE, SERIE, NUMERO_DOCUMENTO, SITUACAO, TIPO_CTE) VALUES (306, 1, 1206, 'A', 0)",
    "INSERT INTO MERVA_FIS.CTE (ID_CTE, SERIE, NUMERO_DOCUMENTO, SITUACAO, TIPO_CTE) VALUES (307, 1, 1207, 'A', 0)",
    "INSERT INTO MERVA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, ID_SEGURADORA, RESPONSAVEL_SEGURO) VALUES (1, 305, 1, 4)",
    "INSERT INTO MERVA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, ID_SEGURADORA, RESPONSAVEL_SEGURO, SITUACAO_AVERBACAO) "
    "VALUES (2, 306, 1, 4, 'C')",
    "INSERT INTO MERVA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, ID_SEGURADORA, RESPONSAVEL_SEGURO) VALUES (3, 307, 2, 4)",
};

// The slaughter unit's own database: a heifer of a farm with its own CNPJ.
const char* const kDadosUnidadeAbate[] = {
    "INSERT INTO MERVA_FIS.EMPRESA@FRIGORIFICO2 (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, CIDADE, UF, SIF) "
    "VALUES (6, 'Frigorífico Teste - Unidade Abate', '52.837.461/0002-06', 'Ponta Grossa', 'PR', '3318')",
    "INSERT INTO MERVA_FIN.CIDADE@FRIGORIFICO2 (ID_CIDADE, DESCRICAO, UF, LATITUDE, LONGITUDE) "
    "VALUES (14, 'Castro', 'PR', '-24.7891', '-50.0119')",
    "INSERT INTO MERVA_FIN.CEP@FRIGORIFICO2 (CEP, CODIGO_CIDADE) VALUES ('84165-000', 14)",
    "INSERT INTO MERVA_VEN.ENTIDADE@FRIGORIFICO2 (ID_ENTIDADE, NOME, CPF_CNPJ) VALUES (61, 'Boa Vista Agropecuária', "
    "'73.159.248/0001-73')",
    "INSERT INTO MERVA_PEC.PROPRIEDADE_RURAL@FRIGORIFICO2 (ID_PROPRIEDADE_RURAL, DESCRICAO, CNPJ, ID_ENTIDADE, CEP) "
    "VALUES (62, 'Fazenda Boa Vista', '73.159.248/0001-73', 61, '84165-000')",
    "INSERT INTO MERVA_PEC.ORDEM_COMPRA_GADO@FRIGORIFICO2 (ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL, ID_ENTIDADE) "
    "VALUES (52, 62, 61)",
    "INSERT INTO MERVA_PEC.GRUPO_ESPECIE@FRIGORIFICO2 (ID_GRUPO_ESPECIE, DESCRICAO) VALUES (1, 'BOVINOS DE CORTE')",
    "INSERT INTO MERVA_PEC.ESPECIE@FRIGORIFICO2 (ID_ESPECIE, DESCRICAO, ID_GRUPO_ESPECIE) VALUES (2, 'BOVINO FÊMEA', 1)",
    "INSERT INTO MERVA_PEC.RECEPCAO_GADO@FRIGORIFICO2 (ID_RECEPCAO_GADO, ID_ORDEM_COMPRA_GADO, ID_ESPECIE) VALUES (72, 52, 2)",
    "INSERT INTO MERVA_PEC.LOTE_ABATE@FRIGORIFICO2 (ID_LOTE_ABATE, DATA_ABATE, SEQUENCIA, ID_ORDEM_COMPRA_GADO, "
    "CODIGO_EMPRESA) VALUES (42, " DATA("01/03/2025 09:15:00") ", 3, 52, 6)",
    "INSERT INTO MERVA_PEC.REGISTRO_ABATE@FRIGORIFICO2 (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIA_ABATE, SEXO, "
    "QUANTIDADE_DENTES) VALUES (4001, 42, 27, 'F', 2)",
    "INSERT INTO MERVA_PEC.CARCACA_PESAGEM@FRIGORIFICO2 (ID_CARCACA_PESAGEM, ID_REGISTRO_ABATE, PESO_1, PESO_2) "
    "VALUES (4001, 4001, 118.2, 1117.35)",
};

#undef DATA

} // namespace

safetrace::CarregadorBiblioteca BibliotecaGravada::carregador()
{
    return [this]() -> std::unique_ptr<safetrace::IBibliotecaSafeTrace> {
        if (!instalada)
            return nullptr;
        struct Biblioteca : safetrace::IBibliotecaSafeTrace
        {
            BibliotecaGravada& dono;
            explicit Biblioteca(BibliotecaGravada& d) : dono(d) {}
            QByteArray envioXML(const QByteArray& url, const QByteArray& xml, const QByteArray& usuario,
                                const QByteArray& senha) override
            {
                dono.chamadas.append({url, xml, usuario, senha});
                static const QRegularExpression numero(QStringLiteral("<numeroPedido>([0-9]+)</numeroPedido>"));
                const QString pedido = numero.match(platform::deWindows1252(xml)).captured(1);
                return dono.respostas.value(pedido, "OK");
            }
        };
        return std::make_unique<Biblioteca>(*this);
    };
}

LogisticaFixture::LogisticaFixture()
    : m_db(TestDatabase::OnFile{copiarEsquema(m_pasta)}), m_unidadeAbate(m_db, QStringLiteral("FRIGORIFICO2"))
{
    m_seguradora.iniciar();
    m_seguradora.setConta(QStringLiteral("transteste"), QStringLiteral("segredo-atm"), QStringLiteral("ATM-7"));
    m_ravex.iniciar();
    m_ravex.setConta(QStringLiteral("frigo"), QStringLiteral("segredo-ravex"));
    qputenv("MDFE_SEGURADORA_ENDERECO", m_seguradora.urlServico().toUtf8());
    qputenv("MDFE_MONITORAMENTO_TEMPO_LIMITE_MS", "1000");

    m_db.connection().startTransaction();
    for (const char* sql : kDados)
        m_db.exec(QString::fromUtf8(sql));
    for (const char* sql : kDadosUnidadeAbate)
        m_db.exec(QString::fromUtf8(sql));
    m_db.exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET WEB_SERVICE_URL = '%1' WHERE CODIGO_EMPRESA = 5")
                  .arg(m_ravex.urlServico()));
    m_db.connection().commit();
}

LogisticaFixture::~LogisticaFixture()
{
    qunsetenv("MDFE_SEGURADORA_ENDERECO");
    qunsetenv("MDFE_MONITORAMENTO_TEMPO_LIMITE_MS");
}

QVariant LogisticaFixture::valor(const QString& sql)
{
    const auto r = m_db.connection().select(sql, {});
    return r.rows.empty() ? QVariant() : r.rows.front().at(0);
}

QList<FalhaRoteirizada> falhasDeTransporte()
{
    using standin::Falha;
    using standin::RespostaHttp;
    using standin::Roteiro;
    return {
        {"tempo esgotado",
         [](standin::ServidorHttpGravado& s, const QString& c) { s.roteirizar(Roteiro{.caminho = c, .atrasoMs = 2500}); },
         "Tempo esgotado"},
        {"erro 500",
         [](standin::ServidorHttpGravado& s, const QString& c) {
             s.roteirizar(Roteiro{.caminho = c, .resposta = RespostaHttp::texto(QStringLiteral("indisponível"), 500)});
         },
         "respondeu HTTP 500"},
        {"falha SOAP",
         [](standin::ServidorHttpGravado& s, const QString& c) {
             QByteArray corpo = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                "<s:Body><s:Fault><faultcode>s:Server</faultcode><faultstring>Servidor em manutenção"
                                "</faultstring></s:Fault></s:Body></s:Envelope>";
             s.roteirizar(Roteiro{.caminho = c, .resposta = RespostaHttp::binario(corpo, "text/xml; charset=utf-8", 500)});
         },
         "Servidor em manutenção"},
        {"resposta malformada",
         [](standin::ServidorHttpGravado& s, const QString& c) {
             s.roteirizar(Roteiro{.caminho = c, .resposta = RespostaHttp::binario("<s:Envelope><s:Body>", "text/xml")});
         },
         "XML"},
        {"conexão derrubada",
         [](standin::ServidorHttpGravado& s, const QString& c) {
             s.roteirizar(Roteiro{.caminho = c, .falha = Falha::DerrubarAntes, .fixo = true});
         },
         "o servidor encerrou a conexão sem responder"},
        {"resposta cortada",
         [](standin::ServidorHttpGravado& s, const QString& c) {
             s.roteirizar(Roteiro{.caminho = c, .falha = Falha::CorpoParcial, .fixo = true});
         },
         "Falha de comunicação"},
        {"resposta que não é XML",
         [](standin::ServidorHttpGravado& s, const QString& c) {
             s.roteirizar(Roteiro{.caminho = c, .resposta = RespostaHttp::binario("<html>manutenção", "text/html")});
         },
         "XML"},
        {"resposta grande demais",
         [](standin::ServidorHttpGravado& s, const QString& c) {
             s.roteirizar(Roteiro{.caminho = c, .resposta = RespostaHttp::binario(QByteArray(5 * 1024 * 1024, ' '), "text/xml")});
         },
         "excede o limite"},
        // Last: nothing listens after it.
        {"serviço fora do ar", [](standin::ServidorHttpGravado& s, const QString&) { s.parar(); }, "conexão recusada"},
    };
}
