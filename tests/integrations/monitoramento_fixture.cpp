#include "monitoramento_fixture.h"

#include "romaneio_teste.h"

#include "platform/db/connection.h"

#include <QStringList>

namespace {

// The data the four layouts read. Carrier 500 (entity 10), driver 102 (entity 21), assistant 103
// (entity 22), truck 704; customers 531 (Paranaguá, PR) and 533 (Santos, SP, delivered at place 1).
const char* const kDados[] = {
    "INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, ENDERECO, NUMERO, BAIRRO, CEP, "
    "CIDADE, UF) VALUES (1, 'Transportes Teste Ltda', 'Transteste', '47.382.915/0001-72', 'Rua das Palmeiras', '100', "
    "'Centro', '80010-000', 'Curitiba', 'PR')",
    "INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (2, 'Filial 2', '47.382.915/0002-53')",
    "INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (3, 'Filial 3', '47.382.915/0003-34')",
    "INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (4, 'Filial 4', '47.382.915/0004-15')",
    "INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO, "
    "ID_API_CARGA_TRAFEGUS, CODIGO_PGR_PADRAO) VALUES (1, 1, 'T', 1, '321')",
    "INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO, ID_API_APISUL) "
    "VALUES (2, 1, 'A', 2)",
    "INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO, "
    "ID_API_CARGA_PATHFIND) VALUES (3, 1, 'P', 3)",
    "INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO, ID_API_RAVEX) "
    "VALUES (4, 1, 'X', 4)",
    "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, CPF_CNPJ) "
    "VALUES (10, 500, 'Transportes Teste Ltda', 'J', '47.382.915/0001-72')",
    "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, CPF_CNPJ) "
    "VALUES (21, 521, 'Marcos Antônio Ribeiro', 'F', '731.904.268-13')",
    "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, CPF_CNPJ) "
    "VALUES (22, 522, 'Luiz Fernando Almeida', 'F', '460.127.853-80')",
    "INSERT INTO MERVA_VEN.TRANSPORTADORA (ID_ENTIDADE) VALUES (10)",
    "INSERT INTO MERVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, ID_ENTIDADE, NOME) VALUES (102, 21, 'MARCOS ANTÔNIO RIBEIRO')",
    "INSERT INTO MERVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, ID_ENTIDADE, NOME) VALUES (103, 22, 'LUIZ FERNANDO ALMEIDA')",
    "INSERT INTO MERVA_FRO.TIPO_FROTA (CODIGO_TIPO, DESCRICAO) VALUES (3, 'TRUCK')",
    "INSERT INTO MERVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, NUMERO_PLACA, TIPO_RODADO, UF, CODIGO_TIPO) "
    "VALUES (704, 'VOLVO VM 270', 'JKL4M56', '01', 'PR', 3)",
    "INSERT INTO MERVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, CODIGO_MUNICIPIO_IBGE, UF) VALUES (3, 'Paranaguá', 4118204, 'PR')",
    "INSERT INTO MERVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, CODIGO_MUNICIPIO_IBGE, UF) VALUES (6, 'Santos', 3548500, 'SP')",
    "INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, NOME_FANTASIA, CGC, LATITUDE, LONGITUDE) "
    "VALUES (500, 'Transteste', '47.382.915/0001-72', '-25.428356', '-49.273251')",
    "INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, NOME_FANTASIA, CGC, ENDERECO, NUMERO, BAIRRO, CEP, ID_CIDADE, UF, "
    "LATITUDE, LONGITUDE) VALUES (531, 'TERMINAL PORTUÁRIO AÇÃO', '61.234.567/0001-17', 'Avenida Portuária', '2000', "
    "'Porto', '83203-000', 3, 'PR', '-25.5008301234', '-48.522500')",
    "INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, NOME_FANTASIA, CGC, ENDERECO, NUMERO, BAIRRO, CEP, ID_CIDADE, UF) "
    "VALUES (533, 'Grãos Paulista', '33.456.789/0001-49', 'Rua Frei Gaspar', '90', 'Centro', '11010-000', 6, 'SP')",
    "INSERT INTO MERVA_FIN.LOCAL_ENTREGA (SEQUENCIAL_LOCAL_ENTREGA, CODIGO_CLIENTE, ENDERECO, NUMERO, BAIRRO, CEP, "
    "ID_CIDADE, UF) VALUES (1, 533, 'Avenida Governador Mário Covas Júnior', 's/n', 'Alemoa', '11095-000', 6, 'SP')",
};

void recurso(TestDatabase& db, int id, int api, const QString& nome, const QString& caminho)
{
    db.exec(QStringLiteral("INSERT INTO MERVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, "
                           "NOME_RECURSO, STORED_PROCEDURE) VALUES (%1, %2, '%3', '%4')")
                .arg(id)
                .arg(api)
                .arg(nome, caminho));
}

} // namespace

QStringList LogGravado::textos() const
{
    QStringList saida;
    for (const auto& l : linhas)
        saida << l.first;
    return saida;
}

bool LogGravado::contem(const QString& texto, const QColor& cor) const
{
    for (const auto& l : linhas)
        if (l.first == texto && l.second == cor)
            return true;
    return false;
}

MonitoramentoFixture::MonitoramentoFixture()
{
    m_trafegus.iniciar();
    m_trafegus.setConta(QStringLiteral("transteste"), QStringLiteral("segredo-trafegus"), "101");
    m_pathfind.iniciar();
    m_pathfind.adicionarConta({QStringLiteral("OPT"), QStringLiteral("usuario-p"), QStringLiteral("uuid-secreto")});
    m_smp.iniciar();
    m_smp.adicionarToken(4521);
    m_ravex.iniciar();
    m_ravex.setConta(QStringLiteral("usuario-x"), QStringLiteral("senha-x"));

    for (const char* sql : kDados)
        m_db.exec(QString::fromUtf8(sql));
    for (int empresa = 1; empresa <= 4; ++empresa)
        for (const QString& sql : romaneioMonitorado(600 + empresa, empresa))
            m_db.exec(sql);

    m_db.exec(QStringLiteral("INSERT INTO MERVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
                             "VALUES (1, 'Trafegus', '%1', 'transteste', 'segredo-trafegus')")
                  .arg(m_trafegus.urlBase()));
    m_db.exec(QStringLiteral("INSERT INTO MERVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, TOKEN) "
                             "VALUES (2, 'SMP', 'http://nao.usado/', 'u', 's', '4521')"));
    m_db.exec(QStringLiteral("INSERT INTO MERVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, DOMINIO) "
                             "VALUES (3, 'Pathfind', '%1', 'usuario-p', 'uuid-secreto', 'OPT')")
                  .arg(m_pathfind.urlBase()));
    m_db.exec(QStringLiteral("INSERT INTO MERVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
                             "VALUES (4, 'Ravex', '%1', 'usuario-x', 'senha-x')")
                  .arg(m_ravex.urlBase()));
    const struct
    {
        int id;
        int api;
        const char* nome;
        const char* caminho;
    } recursos[] = {
        {1, 1, "Authenticate", ""},
        {2, 1, "BuscarVeiculo", "veiculo/"},
        {3, 1, "EnviarVeiculo", "veiculo"},
        {4, 1, "BuscarMotorista", "motorista/"},
        {5, 1, "EnviarMotorista", "motorista"},
        {6, 1, "BuscarAjudante", "ajudante/"},
        {7, 1, "EnviarAjudante", "ajudante"},
        {8, 1, "BuscarTransportador", "transportador/"},
        {9, 1, "EnviarTransportador", "transportador"},
        {10, 1, "InserirViagem", "viagem"},
        {11, 1, "AtualizarViagem", "viagem/:id_viagem/status"},
        {12, 1, "cancelarViagem", "viagem/:id_viagem/status"},
        {20, 2, "SMP", ""},
        {30, 3, "Authenticate", "auth/login"},
        {31, 3, "confirmarCarregamento", "carregamento/confirmar"},
        {32, 3, "consultarliberacaoViagem", "rota/:idRoute/liberacao"},
        {33, 3, "liberarViagem", "rota/:idRoute/liberacao"},
        {34, 3, "consultaliberacaoViagem", "rota/:idRoute/liberacao/situacao"},
        {35, 3, "reverterliberacaoViagem", "rota/:idRoute/liberacao/reversao"},
        {40, 4, "Authenticate", "token"},
    };
    for (const auto& r : recursos)
        recurso(m_db, r.id, r.api, QLatin1String(r.nome), QLatin1String(r.caminho));
}

MonitoramentoFixture::~MonitoramentoFixture() = default;

std::unique_ptr<integracoes::MonitoramentoViagens> MonitoramentoFixture::abrir(int empresa, double romaneio)
{
    auto m = std::make_unique<integracoes::MonitoramentoViagens>(&m_log);
    m->configuracao.aplicacaoTrafegus = "101";
    m->configuracao.enderecoSMP = m_smp.urlServico();
    m->configuracao.tempoLimiteMs = 5000;
    m->relogio = [this] { return agora; };
    m->vCodigoEmpresa = empresa;
    m->vSequencialRomaneio = romaneio;
    m->FormShow();
    return m;
}

QVariant MonitoramentoFixture::valor(const QString& sql)
{
    const db::RowSet linhas = m_db.connection().select(sql, {});
    return linhas.rows.empty() ? QVariant() : linhas.rows.front().front();
}

QStringList MonitoramentoFixture::linhasDoLog()
{
    QStringList saida;
    const db::RowSet linhas = m_db.connection().select(
        QStringLiteral("SELECT L.IDENTIFICADOR, L.SITUACAO, R.NOME_RECURSO FROM MERVA_MAT.INTEGRACAO_LOG L "
                       "JOIN MERVA_MAT.INTEGRACAO_RECURSO R ON R.ID_INTEGRACAO_RECURSO = L.ID_INTEGRACAO_RECURSO "
                       "ORDER BY L.ID_INTEGRACAO_LOG"),
        {});
    for (const auto& linha : linhas.rows)
        saida << linha.at(0).toString() + QLatin1Char('|') + linha.at(1).toString() + QLatin1Char('|') +
                     linha.at(2).toString();
    return saida;
}
