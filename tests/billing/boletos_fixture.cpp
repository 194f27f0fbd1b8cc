#include "boletos_fixture.h"

#include "billing/geracao_boleto.h"
#include "billing/visualizacao_boleto_janela.h"
#include "frame/U_MERVA.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "standin/erp/erp_database.h"
#include "support/fixture_helpers.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const kLinhas[] = {
    "BEGIN MERVA.SET_NLS_PARAMETERS; END;",
    "INSERT INTO MERVA.CONFIG_MERVA (CODIGO_PAIS_EMPRESA) VALUES (1058)",
    "INSERT INTO MERVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('MERVA', 1)",
    "INSERT INTO MERVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, ID_ENTIDADE, NOME, USERNAME) "
    "VALUES (1, 1, 'Operador', 'MERVA')",
    "INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, TIPO_PESSOA, CGC, ENDERECO, NUMERO, "
    "BAIRRO, CEP, "
    "CIDADE, UF) VALUES (1, 'Transportes Teste Ltda', 'J', '47.382.915/0001-72', 'Rua das Palmeiras', '100', "
    "'Centro', '80010-000', 'Curitiba', 'PR')",
    "INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, DESCONTO_ABATIMENTO_BOLETO) VALUES (1, 1)",
    "INSERT INTO MERVA_FIN.PARAMETROS (CODIGO_EMPRESA, ENVIAR_EMAIL_BOLETO, ID_AUTO_TEXTO) VALUES (1, 1, 2)",
    "INSERT INTO MERVA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
    "VALUES (1, 'Financeiro', 'financeiro@teste.com.br')",
    "INSERT INTO MERVA.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO) VALUES (2, "
    "'Boleto da NF <TITULO_NUMERO_NOTA>', 'Prezado <cliente_razao_social>, vence em "
    "<TITULO_DATA_VENCIMENTO>. "
    "Anexo: <LISTA_ANEXO>', 1)",
    "INSERT INTO MERVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (3, 'PARANAGUÁ', 'PR')",
    "INSERT INTO MERVA_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (4, 'CURITIBA', 'PR')",
    "INSERT INTO MERVA_FIN.CEP (CEP, CODIGO_CIDADE) VALUES ('83203-000', 3)",
    "INSERT INTO MERVA_FIN.CEP (CEP, CODIGO_CIDADE) VALUES ('80010-000', 4)",
    "INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, CPF_CNPJ, ATIVA, "
    "ENDERECO, "
    "NUMERO, BAIRRO, CEP) VALUES (31, 531, 'Terminal Pagador S.A.', 'J', '61.234.567/0001-17', 1, "
    "'Avenida Portuária', '2000', 'Porto', '83203-000')",
    "INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
    "VALUES (5, 31, 'financeiro@pagador.com.br', 'FI')",
    "INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
    "VALUES (6, 31, 'contas@pagador.com.br', 'FI')",
    "INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
    "VALUES (7, 31, 'compras@pagador.com.br', 'CO')",
    "INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE) VALUES (531, 31)",
    "INSERT INTO MERVA_FIN.BANCO (CODIGO_BANCO, NOME, NUMERO_DOCUMENTO_BOLETO, TIPO_NUMERACAO_BOLETO, "
    "SEQUENCIAL_CONTA_CORRENTE, OBSERVACAO_BOLETO) VALUES (1, 'Banco do Brasil S.A.', 'N', 'C', 1, "
    "'Primeira frase. Segunda frase. Terceira frase.')",
    "INSERT INTO MERVA_FIN.BANCO (CODIGO_BANCO, NOME, NUMERO_DOCUMENTO_BOLETO, TIPO_NUMERACAO_BOLETO, "
    "SEQUENCIAL_CONTA_CORRENTE) VALUES (104, 'Caixa Econômica Federal', 'N', 'C', 2)",
    "INSERT INTO MERVA_FIN.BANCO (CODIGO_BANCO, NOME, NUMERO_DOCUMENTO_BOLETO, TIPO_NUMERACAO_BOLETO, "
    "NUMERO_BOLETO, CODIGO_CEDENTE, DIGITO_CEDENTE, SEQUENCIAL_CONTA_CORRENTE) "
    "VALUES (237, 'Banco Bradesco S.A.', 'N', 'B', 1000, '7654321', '0', 3)",
    "INSERT INTO MERVA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA) "
    "VALUES (1, 1, '1234', '5')",
    "INSERT INTO MERVA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA) VALUES (2, 104, "
    "'1234')",
    "INSERT INTO MERVA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, DIGITO_AGENCIA) "
    "VALUES (3, 237, '1234', '5')",
    "INSERT INTO MERVA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_BANCO, "
    "CODIGO_EMPRESA, NUMERO_CONTA, DIGITO_CONTA, NOME_CONTA, CODIGO_CEDENTE, DIGITO_CEDENTE, "
    "CODIGO_EMPRESA_BANCO, "
    "NOSSO_NUMERO_INI, NOSSO_NUMERO_FIM, NUMERO_BOLETO, PREFIXO_BOLETO, QUANTIDADE_RESTA_MSG, FLAG_MENSAGEM) "
    "VALUES (1, 1, 1, 1, '12345', '6', 'Cobrança BB', '1234567', '0', '1234567', 1, 9999999999, 122, "
    "'1234567', "
    "10, 0)",
    "INSERT INTO MERVA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_BANCO, "
    "CODIGO_EMPRESA, NUMERO_CONTA, DIGITO_CONTA, NOME_CONTA, CODIGO_CEDENTE, DIGITO_CEDENTE, "
    "NOSSO_NUMERO_INI, "
    "NOSSO_NUMERO_FIM, NUMERO_BOLETO, PREFIXO_BOLETO, FLAG_MENSAGEM) VALUES (2, 2, 104, 1, '3000', '1', "
    "'Cobrança Caixa', '123456', '7', 1, 999999999999999, 500, '14', 0)",
    "INSERT INTO MERVA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_BANCO, "
    "CODIGO_EMPRESA, NUMERO_CONTA, DIGITO_CONTA, NOME_CONTA, CODIGO_CEDENTE, DIGITO_CEDENTE, FLAG_MENSAGEM) "
    "VALUES (3, 3, 237, 1, '1234567', '0', 'Cobrança Bradesco', '7654321', '0', 0)",
    "INSERT INTO MERVA_FIN.CARTEIRA (CODIGO_BANCO, CODIGO_CARTEIRA, ESPECIE_BOLETO, DIAS_PROTESTO) "
    "VALUES (1, '17', 'DM', 0)",
    "INSERT INTO MERVA_FIN.CARTEIRA (CODIGO_BANCO, CODIGO_CARTEIRA, ESPECIE_BOLETO, DIAS_PROTESTO) "
    "VALUES (104, 'RG', 'DM', 10)",
    "INSERT INTO MERVA_FIN.CARTEIRA (CODIGO_BANCO, CODIGO_CARTEIRA, ESPECIE_BOLETO, DIAS_PROTESTO) "
    "VALUES (237, '09', 'DM', 0)",
    "INSERT INTO MERVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, MULTA, "
    "PERCENTUAL_MORA_DIARIA) VALUES (1, 'Boleto BB', 'CO', '17', 2, 0.033)",
    "INSERT INTO MERVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, MULTA, "
    "PERCENTUAL_MORA_DIARIA) VALUES (2, 'Boleto Caixa', 'CO', 'RG', 2, 0.033)",
    "INSERT INTO MERVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CODIGO_CARTEIRA, MULTA, "
    "PERCENTUAL_MORA_DIARIA) VALUES (3, 'Boleto Bradesco', 'CO', '09', 2, 0.033)",
    "INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, SITUACAO, SERIE, NUMERO_DOCUMENTO) VALUES (603, 'A', "
    "1, 1236)",
    "INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, NOTA_SAIDA, CODIGO_EMPRESA, "
    "VALOR_TOTAL, SITUACAO) VALUES (3, 603, 1236, 1, 6000.5, 'I')",
    "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, EMPRESA_LOCAL, "
    "NUMERO_TITULO, "
    "CODIGO_CLIENTE, CODIGO_REPRESENTANTE, DATA_EMISSAO, DATA_VENCIMENTO, ID_ESPECIE_COBRANCA, CODIGO_BANCO, "
    "VALOR, "
    "VALOR_RECEBIDO, DESCONTO, DATA_DESCONTO, MORA_DIARIA, MULTA) VALUES (9001, 1, 1, '1236/1', 531, 12, "
    "DATE '2026-12-14', DATE '2027-01-15', 1, 1, 1000, 0, 5, DATE '2027-01-10', 0.33, 2)",
    "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, EMPRESA_LOCAL, "
    "NUMERO_TITULO, "
    "CODIGO_CLIENTE, CODIGO_REPRESENTANTE, DATA_EMISSAO, DATA_VENCIMENTO, ID_ESPECIE_COBRANCA, CODIGO_BANCO, "
    "VALOR, "
    "VALOR_RECEBIDO, MORA_DIARIA, MULTA) VALUES (9002, 1, 1, '1236/2', 531, 12, DATE '2026-12-14', "
    "DATE '2027-02-15', 2, 104, 2000.5, 0, 0.66, 2)",
    "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, EMPRESA_LOCAL, "
    "NUMERO_TITULO, "
    "CODIGO_CLIENTE, CODIGO_REPRESENTANTE, DATA_EMISSAO, DATA_VENCIMENTO, ID_ESPECIE_COBRANCA, CODIGO_BANCO, "
    "VALOR, "
    "VALOR_RECEBIDO, MORA_DIARIA, MULTA) VALUES (9003, 1, 1, '1236/3', 531, 12, DATE '2026-12-14', "
    "DATE '2027-03-15', 3, 237, 3000, 0, 1, 2)",
    "INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) "
    "VALUES (9001, 3)",
    "INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) "
    "VALUES (9002, 3)",
    "INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA) "
    "VALUES (9003, 3)",
};

} // namespace

BoletosFixture::BoletosFixture() : m_tmpdirAnterior(qgetenv("TMPDIR"))
{
    qputenv("TMPDIR", QFile::encodeName(m_pasta.path()));
    for (const char* linha : kLinhas)
        m_db.exec(QString::fromUtf8(linha));
    // The module installs its slip preview at start-up; the runs under test preview through it too.
    billing::instalarVisualizacaoBoleto();
}

BoletosFixture::~BoletosFixture()
{
    billing::removerVisualizacaoBoleto();
    qputenv("TMPDIR", m_tmpdirAnterior);
}

void BoletosFixture::notasNaChave(int chave, const QList<int>& sequenciais)
{
    LimpaClausulaIn(chave);
    for (int s : sequenciais)
        InsereClausulaIn(chave, s);
}

QList<QVariantList> BoletosFixture::linhas(const QString& sql)
{
    const db::Connection::Result r = m_db.connection().select(sql, {});
    QList<QVariantList> todas;
    for (int i = 0; i < r.rows.size(); ++i) {
        QVariantList linha;
        for (int c = 0; c < r.rows.columnCount(); ++c)
            linha << r.rows.value(i, c);
        todas << linha;
    }
    return todas;
}

QStringList BoletosFixture::dialogos() const
{
    QStringList textos;
    for (const auto& r : dialogs.records())
        textos << tipoDialogo(r.kind) + QStringLiteral(": ") + r.text;
    return textos;
}

BaseCompartilhada::BaseCompartilhada(const QString& arquivo)
    : m_sql(std::make_unique<erp::SqlConnection>(erp::SqlConnection::uniqueName(QStringLiteral("boletos")),
                                                 arquivo)),
      m_base(std::make_unique<db::Database>(db::kSharedDatabaseName))
{
    m_base->attachHandle(m_sql->name());
    m_base->connection().execute(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"), {});
}

BaseCompartilhada::~BaseCompartilhada()
{
    m_base->close();
    m_base.reset();
    m_sql.reset();
}

db::Connection& BaseCompartilhada::conexao()
{
    return m_base->connection();
}

QVariant BaseCompartilhada::valor(const QString& sql)
{
    const db::Connection::Result r = conexao().select(sql, {});
    return r.rows.empty() ? QVariant() : r.rows.front().front();
}

BancoDemonstracao::BancoDemonstracao() : m_tmpdirAnterior(qgetenv("TMPDIR"))
{
    qputenv("TMPDIR", QFile::encodeName(m_pasta.path()));
    erp::registerRoutines();
    const QString arquivo = m_pasta.filePath(QStringLiteral("demo.db"));
    erp::createDatabaseFile(arquivo);
    m_base = std::make_unique<BaseCompartilhada>(arquivo);
}

BancoDemonstracao::~BancoDemonstracao()
{
    m_base.reset();
    qputenv("TMPDIR", m_tmpdirAnterior);
}

pid_t iniciaEstacao(const QString& arquivo, const QList<int>& titulos,
                    const std::function<void(BaseCompartilhada&)>& antes)
{
    const pid_t filho = fork();
    if (filho != 0)
        return filho;
    BaseCompartilhada base(arquivo);
    desktop::RecordingShell shell;
    ui::ScriptedDialogs dialogs;
    if (antes)
        antes(base);
    LimpaClausulaIn(10);
    for (const int titulo : titulos)
        InsereClausulaIn(10, titulo);
    billing::GeracaoBoleto geracao;
    geracao.ImpressaoBoletoPelaTelaTituloReceber = true;
    geracao.exibeMensagemNossoNumero = [](const QString&, const QVariant&) {};
    try {
        geracao.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(),
                            false, true, false);
    } catch (...) {
        _exit(1);
    }
    _exit(0);
}

int aguardaProcesso(pid_t processo)
{
    int status = 0;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (waitpid(processo, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limite) {
            kill(processo, SIGKILL);
            waitpid(processo, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString codigoDeBarrasEsperado(const QString& banco, const QDate& vencimento, qint64 centavos,
                               const QString& campoLivre)
{
    // Factors restart at 1000 on 22/02/2025, after 9999 days counted from 07/10/1997.
    const QDate recomeco(2025, 2, 22);
    const qint64 fator =
        vencimento >= recomeco ? 1000 + recomeco.daysTo(vencimento) : QDate(1997, 10, 7).daysTo(vencimento);
    const QString semDigito = banco + u'9' + QString::number(fator).rightJustified(4, u'0') +
                              QString::number(centavos).rightJustified(10, u'0') + campoLivre;
    int soma = 0;
    int peso = 2;
    for (qsizetype i = semDigito.size() - 1; i >= 0; --i) {
        soma += semDigito[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int digito = 11 - soma % 11;
    return semDigito.left(4) + QString::number(digito > 9 ? 1 : digito) + semDigito.mid(4);
}

QString textoPdf(const QString& pdf)
{
    QProcess processo;
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    processo.waitForFinished(60000);
    return QString::fromUtf8(processo.readAllStandardOutput()).simplified();
}
