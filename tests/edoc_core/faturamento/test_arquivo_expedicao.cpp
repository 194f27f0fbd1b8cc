/*
 * Checks the expedition file in two stages: the bytes written for a layout, then the notifications
 * that carry the file to a customer. The helpers insert a layout and its reading rows; escrever
 * builds the data query from the layout's field list, writes the file and reads it back. The
 * sending tests reuse those helpers, add customers, addresses and a message template, and run
 * EnvioArquivoExpedicao over a one-row note query. Outcomes are read from the notification tables,
 * the temporary folder and a log that accumulates over the sends of one test.
 */
#include "edoc_core/faturamento/arquivo_expedicao.h"
#include "edoc_core/faturamento/envio_arquivo_expedicao.h"
#include "edoc_core/exibir_log.h"
#include "platform/db/query.h"
#include "standin/erp/erp_database.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Text and colour share an index and keep the order of logging, so a test can look at the last
// line, count repeats or compare a whole run. Nothing empties the lists between two sends.
struct LogExpedicao final : IExibirLog
{
    QStringList linhas;
    QList<QColor> cores;
    void exibirLog(const QString& texto, const QColor& cor) override
    {
        linhas << texto;
        cores << cor;
    }
};

struct CampoLayout
{
    const char* campo;
    // A mask for a field read from the table, such as 990,00 or yyyymmdd. For TEXTO_FIXO_1 and
    // TEXTO_FIXO_2 it is the literal text to write, and for ZEROS_1 the zeros themselves, which is
    // why the cases give those fields no column in the reading rows.
    const char* formato;
};

struct CasoArquivo
{
    // Becomes part of the test's name, so it must be unique and hold only ASCII letters, digits
    // and underscores.
    const char* nome;
    const char* tipo;
    std::vector<CampoLayout> campos;
    // The expedition rows of note 500: column list and value lists, in Oracle SQL.
    const char* colunas;
    // One value list per reading row, matching colunas in order. An empty list leaves the note
    // without rows, and the fixed-width case for that expects a file of zero bytes.
    std::vector<const char*> linhas;
    // Compared byte for byte, line ends included. In the first fixed-width case ABC is padded to
    // ten characters, the null weight masked 99999 becomes one blank and the null quantity masked
    // 00000 becomes 00000: 16 bytes before the line end. The second row has 17, because weight 12
    // is written as two digits and not padded to its five-digit mask.
    QByteArray esperado;
};

// Also the base of the sending fixture below. Tests declared there with TEST_F have no parameter,
// so neither they nor these helpers may call GetParam.
class ArquivoExpedicaoTeste : public ::testing::TestWithParam<CasoArquivo>
{
protected:
    // The defaults describe a usable layout, active and meant for expedition. Names and masks are
    // pasted between single quotes, so they must not contain an apostrophe; double quotes, as in
    // the JSON case, are fine.
    void criarLayout(int id, const char* tipo, const std::vector<CampoLayout>& campos, int ativo = 1, int expedicao = 1)
    {
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, FORMATO, ATIVO, "
                                    "EXPEDICAO) VALUES (%1, '%2', %3, %4)")
                         .arg(id)
                         .arg(QLatin1String(tipo))
                         .arg(ativo)
                         .arg(expedicao));
        int ordem = 0;
        for (const CampoLayout& c : campos) {
            ++ordem;
            // Field ids are the layout id times 100 plus the position, so layout 1 gets 101, 102
            // and so on, and layouts of up to 100 fields cannot collide. ORDEM follows the vector,
            // and escrever sorts by it, so the vector's order is the column order in the file.
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, "
                                        "ID_LAYOUT_ARQUIVO_EXP_REC, CAMPO, FORMATO, ORDEM) VALUES (%1, %2, '%3', '%4', %5)")
                             .arg(id * 100 + ordem)
                             .arg(id)
                             .arg(QString::fromUtf8(c.campo), QString::fromUtf8(c.formato))
                             .arg(ordem));
        }
    }
    // Both colunas and the value lists go into the statement as raw SQL, which lets a case pass
    // NULL, DATE literals or TO_DATE calls.
    void inserirLinhas(int nota, const char* colunas, const std::vector<const char*>& linhas)
    {
        // Ids start just after ten times the note, so note 500 uses 5001 onwards and note 501 uses
        // 5011 onwards. More than ten rows for one note would run into the next note's ids.
        int id = nota * 10;
        for (const char* valores : linhas)
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.EXPEDICAO_LEITORA (ID_EXPEDICAO_LEITORA, ID_NOTA_FISCAL, %1) "
                                        "VALUES (%2, %3, %4)")
                             .arg(QString::fromUtf8(colunas))
                             .arg(++id)
                             .arg(nota)
                             .arg(QString::fromUtf8(valores)));
    }
    // The type is an argument because this helper does not read FORMATO back from the layout row;
    // the caller passes the same letter it stored.
    QByteArray escrever(int layout, int nota, const QString& tipo)
    {
        db::Query campos;
        // CAMPO and DESCRICAO are what the query builder needs: the column to select and its
        // title, which later shows up as the CSV heading and the JSON key. Being an inner join, it
        // drops a layout field that has no row in the view of available fields.
        campos.setSqlText(QStringLiteral("SELECT V.CAMPO, C.DESCRICAO, V.FORMATO FROM MERVA_VEN.V_ARQUIVO_EXPEDICAO V JOIN "
                                         "MERVA_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP C ON C.CAMPO = V.CAMPO WHERE "
                                         "V.ID_LAYOUT_ARQUIVO_EXP_REC = :L ORDER BY V.ORDEM"));
        campos.paramByName(QStringLiteral("L")).setAsInteger(layout);
        campos.open();
        db::Query dados;
        // The field query must be open at this point, since its rows are turned into the select
        // list. The resulting SQL still carries the note as a parameter, bound on the next line.
        dados.setSqlText(EnvioArquivoExpedicao::sqlDadosExpedicao(campos));
        dados.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsInteger(nota);
        dados.open();
        const QString caminho = m_pasta.filePath(QStringLiteral("arquivo"));
        gravarArquivoExpedicao(dados, tipo, formatosCamposLayout(layout), caminho);
        QFile f(caminho);
        // Opened without text mode so that line ends and Windows-1252 bytes arrive unchanged.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    TestDatabase m_banco;
    QTemporaryDir m_pasta;
};

TEST_P(ArquivoExpedicaoTeste, EscreveOsCamposComoOLayoutPede)
{
    const CasoArquivo& caso = GetParam();
    // The layout has to be stored before escrever runs, because both the field list and the
    // formats are looked up by its id.
    criarLayout(1, caso.tipo, caso.campos);
    inserirLinhas(500, caso.colunas, caso.linhas);
    EXPECT_EQ(escrever(1, 500, QString::fromLatin1(caso.tipo)), caso.esperado);
}

const char* const kDesc = "DESCRICAO_PRODUTO";

INSTANTIATE_TEST_SUITE_P(
    Tipos, ArquivoExpedicaoTeste,
    ::testing::Values(
        CasoArquivo{"largura_fixa_texto_e_numeros_nulos",
                    "F",
                    {{kDesc, "XXXXXXXXXX"}, {"PESO_LIQUIDO", "99999"}, {"QUANTIDADE_CAIXAS", "00000"}},
                    "DESCRICAO_PRODUTO, PESO_LIQUIDO, QUANTIDADE_CAIXAS",
                    {"'ABC', NULL, NULL", "NULL, 12, 7", "'ABCDEFGHIJKL', NULL, 3"},
                    "ABC        00000\r\n          1200007\r\nABCDEFGHIJ 00003\r\n"},
        CasoArquivo{"ponto_e_virgula_texto_fixo_com_separador",
                    "P",
                    {{"TEXTO_FIXO_1", "A;B"}, {kDesc, "XXXX"}, {"TEXTO_FIXO_2", "C;D"}, {"PESO_LIQUIDO", "999"}},
                    "DESCRICAO_PRODUTO, PESO_LIQUIDO",
                    {"'ABC', NULL"},
                    "A;B;ABC;C D;\r\n"},
        CasoArquivo{"virgula_decimal_vira_ponto_depois_do_primeiro",
                    "T",
                    {{"PESO_LIQUIDO", "990,00"}, {"PESO_BRUTO", "990,00"}, {"LOTE", "XXXXXXX"}},
                    "PESO_LIQUIDO, PESO_BRUTO, LOTE",
                    {"12.5, 13.25, 'L1,5'"},
                    "12,50,13.25,L1.5\r\n"},
        CasoArquivo{"virgula_decimal_mantida_nos_demais_tipos",
                    "I",
                    {{"PESO_LIQUIDO", "990,00"}, {"PESO_BRUTO", "990,00"}, {"QUANTIDADE_CAIXAS", "999"}},
                    "PESO_LIQUIDO, PESO_BRUTO, QUANTIDADE_CAIXAS",
                    {"12.5, 13.25, NULL"},
                    "12,50|13,25|\r\n"},
        CasoArquivo{"natal_em_todos_os_tipos_primeiro_de_virgula",
                    "T",
                    {{"DATA_PRODUCAO", "yyyymmdd"}, {kDesc, "XXXXXX"}},
                    "DATA_PRODUCAO, DESCRICAO_PRODUTO",
                    {"DATE '2024-12-25', 'ABC'"},
                    "20241225,ABC\r\n"},
        CasoArquivo{"natal_largura_fixa_e_hora",
                    "F",
                    {{"DATA_PRODUCAO", "yyyymmdd"}, {"HORA_LEITURA", "HH24:MI"}, {"ZEROS_1", "0000"}},
                    "DATA_PRODUCAO, HORA_LEITURA",
                    {"DATE '2024-12-25', TO_DATE('2024-12-25 14:35:00', 'YYYY-MM-DD HH24:MI:SS')"},
                    "2024122514:350000\r\n"},
        CasoArquivo{"csv_cabecalho_e_branco_de_nulo",
                    "E",
                    {{kDesc, "XXXXXX"}, {"PESO_LIQUIDO", "999"}, {"DATA_VALIDADE", "dd/mm/yy"}},
                    "DESCRICAO_PRODUTO, PESO_LIQUIDO, DATA_VALIDADE",
                    {"'ABC', NULL, DATE '2024-12-25'"},
                    "Descricao Produto;Peso Liquido;Data Validade\r\nABC; ;25/12/24\r\n"},
        CasoArquivo{"json_numero_como_numero",
                    "J",
                    {{kDesc, "X"}, {"PESO_LIQUIDO", "990,00"}, {"TEXTO_FIXO_1", "LOJA \"1\""}, {"QUANTIDADE_CAIXAS", "9"}},
                    "DESCRICAO_PRODUTO, PESO_LIQUIDO, QUANTIDADE_CAIXAS",
                    {"'ABC', 12.5, NULL"},
                    "[{\"Descricao Produto\":\"ABC\",\"Peso Liquido\":12.5,\"Texto Fixo 1\":\"LOJA \\\"1\\\"\","
                    "\"Quantidade Caixas\":0}]\r\n"},
        CasoArquivo{"windows_1252", "P", {{kDesc, "XXXXXXXX"}}, "DESCRICAO_PRODUTO", {"'AÇÃO €'"},
                    QByteArray("A\xC7\xC3O \x80\r\n")},
        CasoArquivo{"consulta_vazia_arquivo_vazio", "F", {{kDesc, "XXXX"}}, "DESCRICAO_PRODUTO", {}, QByteArray()}),
    [](const ::testing::TestParamInfo<CasoArquivo>& info) { return std::string(info.param.nome); });

// The step over a romaneio's notes: customer 77 wants the file of layout 1 at two billing
// addresses; customer 78 has none.
class EnvioExpedicaoTeste : public ArquivoExpedicaoTeste
{
protected:
    void SetUp() override
    {
        // Both customers point at this one layout, so a later UPDATE of the layout table without a
        // WHERE clause changes it for both.
        criarLayout(1, "P", {{kDesc, "XXXXXX"}, {"PESO_LIQUIDO", "990,00"}});
        inserirLinhas(500, "DESCRICAO_PRODUTO, PESO_LIQUIDO", {"'ABC', 1.5", "'DEF', 2"});
        inserirLinhas(501, "DESCRICAO_PRODUTO, PESO_LIQUIDO", {"'GHI', 3"});
        for (int entidade : {77, 78, 79})
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (%1, %1, "
                                        "'Cliente %1')")
                             .arg(entidade));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, "
                                    "ID_LAYOUT_ARQUIVO_EXP_REC) VALUES (77, 77, 1, 1)"));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, "
                                    "ID_LAYOUT_ARQUIVO_EXP_REC) VALUES (78, 78, 1, 1)"));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                                    "VALUES (1, 77, 'compras@cliente.com.br', 'FA')"));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                                    "VALUES (2, 77, 'fiscal@cliente.com.br', 'FA')"));
        // Typed CO where the other two are FA. A lookup that ignored TIPO_MAIL would produce three
        // notifications instead of the expected two.
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                                    "VALUES (3, 77, 'outro@cliente.com.br', 'CO')"));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, REMETENTE_DEFAULT) "
                                    "VALUES (7, 'expedicao@empresa.com.br')"));
        // The marker is lower case in the message and upper case in the subject; both must be
        // replaced by the order number, so the match cannot depend on case.
        m_banco.exec(QStringLiteral("INSERT INTO MERVA.AUTO_TEXTO (ID_AUTO_TEXTO, MENSAGEM, ASSUNTO, ID_PROCESSO_NOTIFICACAO) "
                                    "VALUES (70, 'Segue o arquivo do pedido <numero_pedido>.', 'Expedição <NUMERO_PEDIDO>', 7)"));
        // Closes the chain a send follows: the note's company 1 leads to text 70, which leads to
        // process 7 and its default sender. Setting this column to null breaks the chain, as one
        // test does.
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, ID_AUTO_TEXTO_EXPED_FAT_EMAIL) VALUES (1, 70)"));
    }
    // Builds a fresh sender for each call but shares m_log and m_pasta, so successive sends in one
    // test add to the same log. The order number is set before sending because the template
    // markers are filled from it.
    void enviar(const QString& notasSql)
    {
        db::Query notas;
        notas.setSqlText(notasSql);
        notas.open();
        EnvioArquivoExpedicao envio(m_log, m_pasta.path() + QLatin1Char('/'));
        envio.numeroPedido = QStringLiteral("9001");
        envio.enviarArquivoExpedicao(notas);
    }
    // Produces a one-row note query from DUAL, so a send needs no stored invoice. The reading rows
    // are found by id and the file is named after the number, which is why the two differ.
    static QString nota(int id, int entidade, const char* numero)
    {
        return QStringLiteral("SELECT %1 ID_NOTA_FISCAL, %2 ID_ENTIDADE_DEST, '%3' NUMERO_DOCUMENTO, 1 CODIGO_EMPRESA FROM DUAL")
            .arg(id)
            .arg(entidade)
            .arg(QLatin1String(numero));
    }
    // Reads the first column of the first row, so it suits counts and lookups that are known to
    // return a row.
    QVariant valor(const QString& sql)
    {
        db::Query q;
        q.setSqlText(sql);
        q.open();
        return q.fields(0).value();
    }

    LogExpedicao m_log;
};

TEST_F(EnvioExpedicaoTeste, DuasEnderecosDeCobrancaDuasNotificacoesCadaUmaComOArquivo)
{
    enviar(nota(500, 77, "1234"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.NOTIFICACAO")).toInt(), 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.NOTIFICACAO_ANEXO")).toInt(), 2);
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT N.DESTINATARIO, N.ASSUNTO, N.MENSAGEM, N.REMETENTE, N.CHAVE, A.NOME_ARQUIVO, A.ANEXO "
                                "FROM MERVA.NOTIFICACAO N JOIN MERVA.NOTIFICACAO_ANEXO A ON A.ID_NOTIFICACAO = "
                                "N.ID_NOTIFICACAO ORDER BY N.DESTINATARIO"));
    q.open();
    QStringList destinos;
    for (; !q.eof(); q.next()) {
        destinos << q.fieldByName(QStringLiteral("DESTINATARIO")).asString();
        EXPECT_EQ(q.fieldByName(QStringLiteral("ASSUNTO")).asString(), QStringLiteral("Expedição 9001"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("MENSAGEM")).asString(), QStringLiteral("Segue o arquivo do pedido 9001."));
        EXPECT_EQ(q.fieldByName(QStringLiteral("REMETENTE")).asString(), QStringLiteral("expedicao@empresa.com.br"));
        // The key is the note's id, 500, while the attachment name on the next line uses the
        // document number, 1234.
        EXPECT_EQ(q.fieldByName(QStringLiteral("CHAVE")).asString(), QStringLiteral("500"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString(), QStringLiteral("EXPEDICAO_NF1234.txt"));
        // Weights 1.5 and 2 under mask 990,00 give 1,50 and 2,00. The decimal comma survives
        // because this layout separates with semicolons.
        EXPECT_EQ(q.fieldByName(QStringLiteral("ANEXO")).asBytes(), QByteArray("ABC;1,50\r\nDEF;2,00\r\n"));
    }
    EXPECT_EQ(destinos, (QStringList{QStringLiteral("compras@cliente.com.br"), QStringLiteral("fiscal@cliente.com.br")}));
    // The file on disk is temporary: once its bytes are stored as attachments it must be gone.
    EXPECT_FALSE(QFile::exists(m_pasta.filePath(QStringLiteral("EXPEDICAO_NF1234.txt"))));
    EXPECT_EQ(m_log.linhas.last(), QStringLiteral("Envio de email com o Layout da Expedição finalizado."));
}

TEST_F(EnvioExpedicaoTeste, ClienteSemEnderecoTemALinhaVermelhaEOArquivoNaoFica)
{
    enviar(nota(501, 78, "1235"));
    EXPECT_TRUE(m_log.linhas.contains(QStringLiteral(
        "Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento do documento 1235!")));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.NOTIFICACAO")).toInt(), 0);
    // Lists whatever files remain rather than testing one name, so a leftover under any name
    // fails.
    EXPECT_TRUE(QDir(m_pasta.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(EnvioExpedicaoTeste, LayoutInativoOuDeRecepcaoAvisaMesmoSemPedidoDoCliente)
{
    // Each send trips one check alone: first inactive but of the expedition kind, then active but
    // not of that kind. The customer's own flag is off for both, which shows the layout warnings
    // do not wait for it.
    m_banco.exec(QStringLiteral("UPDATE MERVA_VEN.LAYOUT_ARQUIVO_EXP_REC SET ATIVO = 0"));
    m_banco.exec(QStringLiteral("UPDATE MERVA_FIN.CLIENTE SET ENVIAR_ARQUIVO_EXPEDICAO_EMAIL = 0"));
    enviar(nota(500, 77, "1234"));
    m_banco.exec(QStringLiteral("UPDATE MERVA_VEN.LAYOUT_ARQUIVO_EXP_REC SET ATIVO = 1, EXPEDICAO = 0"));
    enviar(nota(500, 77, "1234"));
    // Comparing the entire log also proves that these two sends write nothing more, not even the
    // closing line of a completed send.
    EXPECT_EQ(m_log.linhas,
              (QStringList{QStringLiteral("Arquivo Expedição não enviado porque o Layout 1 parametrizado nas Preferências do "
                                          "Cliente 77 não está Ativo."),
                           QStringLiteral("Arquivo Expedição não enviado porque o Layout 1 parametrizado nas Preferências do "
                                          "Cliente 77 não é do tipo Expedição.")}));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.NOTIFICACAO")).toInt(), 0);
}

TEST_F(EnvioExpedicaoTeste, SemDadosDeLeituraOuTipoDesconhecidoNadaEEnviado)
{
    // Note 502 has no reading rows in SetUp, so there is nothing to write although customer 77 has
    // addresses.
    enviar(nota(502, 77, "1236"));
    EXPECT_TRUE(m_log.linhas.contains(QStringLiteral("Arquivo Layout Da Expedição não foi gerado, pois não existe dados de "
                                                     "Expedição por Leitora para envio do Arquivo por E-mail!")));
    // With an unknown type, customer 77 gets no notification despite having rows and addresses.
    // Customer 78 must still end with the missing-address line, so the type does not suppress that
    // message. The count below covers all three sends.
    m_banco.exec(QStringLiteral("UPDATE MERVA_VEN.LAYOUT_ARQUIVO_EXP_REC SET FORMATO = 'X'"));
    enviar(nota(500, 77, "1234"));
    enviar(nota(501, 78, "1235"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.NOTIFICACAO")).toInt(), 0);
    EXPECT_TRUE(m_log.linhas.last().endsWith(QStringLiteral("recebimento do documento 1235!")));
}

TEST_F(EnvioExpedicaoTeste, SemAutoTextoNenhumaNotificacao)
{
    m_banco.exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = NULL"));
    enviar(nota(500, 77, "1234"));
    // Twice because customer 77 has two FA addresses and the missing text is reported for each.
    EXPECT_EQ(m_log.linhas.count(QStringLiteral(
                  "Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não foi configurado! Por "
                  "favor, verifique os Parâmetros Comerciais, aba Faturamento / Arquivo Expedição!")),
              2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.NOTIFICACAO")).toInt(), 0);
}

TEST(ConsultaExpedicao, SoNomesDeColunaEntramNaConsultaEOsTitulosVaoEntreAspas)
{
    TestDatabase banco;
    db::Query campos;
    // The title contains double quotes, which must be doubled inside a quoted alias: Peso "L"
    // becomes "Peso ""L""". Unescaped, the inner quote would end the alias early.
    campos.setSqlText(QStringLiteral("SELECT 'PESO_LIQUIDO' CAMPO, 'Peso \"L\"' DESCRICAO FROM DUAL"));
    campos.open();
    EXPECT_TRUE(EnvioArquivoExpedicao::sqlDadosExpedicao(campos).contains(QStringLiteral("TMP.PESO_LIQUIDO AS \"Peso \"\"L\"\"\"")));
    db::Query injetado;
    // A column name cannot be bound as a parameter and goes into the SQL text itself, so a value
    // that is more than a plain identifier must raise an exception instead of yielding a query.
    injetado.setSqlText(QStringLiteral("SELECT 'X FROM DUAL --' CAMPO, 'A' DESCRICAO FROM DUAL"));
    injetado.open();
    EXPECT_ANY_THROW(EnvioArquivoExpedicao::sqlDadosExpedicao(injetado));
}

TEST(ExpedicaoDemonstracao, RomaneioDaEmpresa2EnviaOArquivoAsDuasEnderecosDoCliente)
{
    TestDatabase banco;
    erp::loadDemoData(banco.connection());
    LogExpedicao log;
    QTemporaryDir pasta;
    db::Query notas;
    notas.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, ID_ENTIDADE_DEST, NUMERO_DOCUMENTO, CODIGO_EMPRESA FROM "
                                    "MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 821"));
    notas.open();
    EnvioArquivoExpedicao envio(log, pasta.path() + QLatin1Char('/'));
    envio.enviarArquivoExpedicao(notas);
    db::Query anexos;
    anexos.setSqlText(QStringLiteral("SELECT A.NOME_ARQUIVO, A.ANEXO FROM MERVA.NOTIFICACAO_ANEXO A JOIN MERVA.NOTIFICACAO N "
                                     "ON N.ID_NOTIFICACAO = A.ID_NOTIFICACAO WHERE N.ID_PROCESSO_NOTIFICACAO = 7"));
    anexos.open();
    // Stops the test here on a wrong count, because the reads below need a current row. The log is
    // printed since it holds the reason a send was refused.
    ASSERT_EQ(anexos.recordCount(), 2) << log.linhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(anexos.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString(), QStringLiteral("EXPEDICAO_NF2101.txt"));
    const QByteArray arquivo = anexos.fieldByName(QStringLiteral("ANEXO")).asBytes();
    // E3 is ã in Windows-1252. Only the start of the file is compared, and a failure prints hex
    // because the raw bytes are not valid UTF-8.
    EXPECT_TRUE(arquivo.startsWith("GRAOS;2101;Soja em gr\xE3os. saca 60 kg;00040;2400,000;")) << arquivo.toHex().toStdString();
}

} // namespace
