/*
 * Tests the printing of notes on a paper form, from the stored layout to the captured document and
 * the situation left in the database. The fixture writes a layout, two categories, three notes and
 * the items of note 1, then gives the printing code callbacks that record what it asks. The
 * fixture's tests drive imprimirNotasFormulario and compare its count, the warnings in m_avisos,
 * the captured documents and each note's SITUACAO. The last test needs no database and checks that
 * a layout survives being written and read back.
 */
#include "edoc_core/avisos_usuario.h"
#include "edoc_core/relatorios/impressao_nota_formulario.h"
#include "edoc_core/relatorios/layout_nota.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/output.h"
#include "support/test_database.h"
#include "support/avisos_gravados.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A field with the format "valor" is also aligned to the right; with another format the alignment
// stays at the struct's own default. A test that wants another alignment has to set it after this
// call.
CampoLayoutNota campo(const char* origem, const char* nome, const QRectF& retangulo, const char* formato = "")
{
    CampoLayoutNota c;
    c.origem = QString::fromLatin1(origem);
    c.campo = QString::fromLatin1(nome);
    c.retangulo = retangulo;
    c.formato = QString::fromLatin1(formato);
    if (c.formato == QLatin1String("valor"))
        c.alinhamento = QStringLiteral("direita");
    return c;
}

// Returns standard output only. A program that can't start, or takes over 60000 ms, fails the
// expectation, but the test goes on with whatever was read.
QString saidaDe(const QString& programa, const QStringList& argumentos)
{
    QProcess processo;
    processo.start(programa, argumentos);
    EXPECT_TRUE(processo.waitForFinished(60000));
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// Notes 1 to 3 of category 7, whose layout prints the number, the customer and the items; note 3 is
// of category 8, which has no layout.
class NotaFormularioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LayoutNota layout;
        layout.alturaLinhaItem = 6;
        // Two item lines a form against the three items of note 1 force a second page: Costela and
        // Picanha on the first, Alcatra on the second.
        layout.linhasItem = 2;
        layout.campos = {
            campo("texto", "NOTA No.", QRectF(10, 10, 30, 6)),
            campo("nota", "NUMERO_DOCUMENTO", QRectF(45, 10, 30, 6)),
            campo("nota", "NOME_DEST", QRectF(10, 20, 120, 6)),
            campo("item", "DESCRICAO", QRectF(10, 60, 80, 6)),
            campo("item", "VALOR_UNITARIO", QRectF(100, 60, 40, 6), "valor"),
        };
        db::Params valores;
        valores.add(QStringLiteral("LAYOUT")).setAsString(QString::fromUtf8(gravarLayoutNota(layout)));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) "
                                    "VALUES (5, 'FORMULARIO PADRAO', :LAYOUT)"),
                     valores);
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                                    "ID_LAYOUT_NOTA_FISCAL) VALUES (7, 'VENDA', 5)"));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO) "
                                    "VALUES (8, 'REMESSA')"));
        // The numbers 701 to 703 differ from the IDs, so a test can tell which of the two reached
        // a callback. Note 3 alone gets category 8.
        for (int id = 1; id <= 3; ++id)
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, SITUACAO, NUMERO_DOCUMENTO, "
                                        "NOME_DEST, CATEGORIA) VALUES (%1, 'D', %2, 'Cliente %1', %3)")
                             .arg(id)
                             .arg(700 + id)
                             .arg(id == 3 ? 8 : 7));
        const char* produtos[] = {"Costela", "Picanha", "Alcatra"};
        // The three items belong to note 1, priced 1234.5, 1235.5 and 1236.5. Notes 2 and 3 have
        // none, and note 2 must print all the same.
        for (int i = 0; i < 3; ++i)
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, "
                                        "VALOR_UNITARIO) VALUES (%1, 1, '%2', %3)")
                             .arg(i + 1)
                             .arg(QLatin1String(produtos[i]))
                             .arg(1234.5 + i));
        m_formulario.confirmarNumero = [this](double numero) {
            m_confirmacoes << numero;
            return m_confirma;
        };
        m_formulario.remarcarSelecao = [this] { ++m_remarcacoes; };
    }

    QString situacao(int id)
    {
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = %1").arg(id));
        q.open();
        return q.fieldByName(QStringLiteral("SITUACAO")).asString();
    }

    TestDatabase m_banco;
    AvisosGravados m_avisos;
    FormularioNotaImpressa m_formulario;
    QList<double> m_confirmacoes;
    bool m_confirma = true;
    int m_remarcacoes = 0;
};

TEST_F(NotaFormularioTest, NotaImpressaDoLayoutGravadoEm18Por18)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    report::PrintCapture impressos;
    m_formulario.impressora = QStringLiteral(" Matricial ");

    EXPECT_EQ(imprimirNotasFormulario({1, 2}, m_formulario, m_avisos), 2);

    EXPECT_TRUE(m_avisos.textos.isEmpty()) << m_avisos.textos.join('|').toStdString();
    // Confirmation is asked once per call, with the number of the first note and not its ID; the
    // list is likewise refreshed once, not once per note.
    EXPECT_EQ(m_confirmacoes, QList<double>{701});
    EXPECT_EQ(m_remarcacoes, 1);
    EXPECT_EQ(situacao(1), "A");
    EXPECT_EQ(situacao(2), "A");
    ASSERT_EQ(impressos.documents().size(), 2u);
    const report::Document& nota = impressos.documents().front();
    EXPECT_EQ(nota.printerName, "Matricial");
    EXPECT_EQ(nota.pageCount(), 2); // three items, two lines a form

    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("nota.pdf"));
    report::writePdf(nota, pdf);
    const QString info = saidaDe(QStringLiteral("pdfinfo"), {pdf});
    // 180 mm = 510.2 pt
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+510(\\.\\d+)? x 510(\\.\\d+)? pts")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));
    const QString texto = saidaDe(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // pdftotext closes each page with a form feed, so two pages split into three parts, the last
    // one empty; hence at least two and not exactly two.
    const QStringList formularios = texto.split(QLatin1Char('\f'));
    ASSERT_GE(formularios.size(), 2);
    for (const char* esperado : {"NOTA No.", "701", "Cliente 1", "Costela", "1.234,50", "Picanha", "1.235,50"})
        EXPECT_TRUE(formularios[0].contains(QString::fromUtf8(esperado))) << esperado;
    EXPECT_FALSE(formularios[0].contains(QStringLiteral("Alcatra")));
    EXPECT_TRUE(formularios[1].contains(QStringLiteral("Cliente 1")));
    EXPECT_TRUE(formularios[1].contains(QStringLiteral("Alcatra")));
    EXPECT_TRUE(formularios[1].contains(QStringLiteral("1.236,50")));
}

TEST_F(NotaFormularioTest, SelecoesRecusadasNadaImprimem)
{
    // One note out of 'D' is enough to refuse the whole selection {1, 2}, although note 1 is still
    // 'D'.
    m_banco.exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 2"));
    QList<double> cinquentaEUma;
    for (int i = 0; i < 51; ++i)
        cinquentaEUma << 1;
    const struct
    {
        QList<double> notas;
        const char* aviso;
    } casos[] = {
        {{}, "Atenção! Selecione uma nota para prosseguir! "},
        {cinquentaEUma, "Atenção! Envio não permitido, selecione no máximo 50 Notas"},
        {{1, 2}, "Atenção! Somente é permitido imprimir Notas em Digitação!"},
    };
    for (const auto& caso : casos) {
        report::PrintCapture impressos;
        m_avisos.textos.clear();
        EXPECT_EQ(imprimirNotasFormulario(caso.notas, m_formulario, m_avisos), 0);
        EXPECT_EQ(m_avisos.textos, QStringList{QString::fromUtf8(caso.aviso)});
        EXPECT_TRUE(impressos.documents().empty());
    }
    EXPECT_TRUE(m_confirmacoes.isEmpty());
    EXPECT_EQ(situacao(1), "D");
    EXPECT_EQ(m_remarcacoes, 3); // the list is refreshed whatever happened

    // Fifty notes pass the checks.
    QList<double> cinquenta = cinquentaEUma.mid(1);
    // Dropping one of the 51 entries leaves 50, the largest selection accepted. The limit counts
    // entries, and the repeated ID isn't refused.
    EXPECT_TRUE(validarSelecaoImpressao(cinquenta, m_avisos));
}

TEST_F(NotaFormularioTest, NumeroNaoConfirmadoOuCategoriaSemLayoutParam)
{
    report::PrintCapture impressos;
    m_confirma = false;
    EXPECT_EQ(imprimirNotasFormulario({1}, m_formulario, m_avisos), 0);
    EXPECT_TRUE(impressos.documents().empty());
    EXPECT_EQ(situacao(1), "D");

    m_confirma = true;
    // Note 3 stands in the middle to tell stopping from skipping: note 2 is printed and marked,
    // note 3 has no layout, and note 1, although printable, is not tried.
    EXPECT_EQ(imprimirNotasFormulario({2, 3, 1}, m_formulario, m_avisos), 1);
    // The warnings were not cleared after the unconfirmed attempt, so a single entry also proves
    // that declining the number adds none.
    EXPECT_EQ(m_avisos.textos, QStringList{QStringLiteral("Layout não cadastrado na Categoria REMESSA! Por favor, verifique!")});
    EXPECT_EQ(impressos.documents().size(), 1u);
    EXPECT_EQ(situacao(2), "A");
    EXPECT_EQ(situacao(3), "D");
    EXPECT_EQ(situacao(1), "D");
}

// Another desktop takes the note out of typing while it prints: the paper is out, the user is told
// it was not marked, and the other desktop's situation stays.
TEST_F(NotaFormularioTest, NotaImpressaMasNaoMarcadaAvisaOUsuario)
{
    // The handler runs in the middle of printing, after the selection was accepted with note 1 in
    // 'D' and before the note is marked, which is the gap this test needs.
    report::setPrintHandler([this](const report::Document&) {
        m_banco.exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 1"));
    });
    // A note printed but not marked isn't counted, and the run ends there, leaving note 2 in 'D'.
    EXPECT_EQ(imprimirNotasFormulario({1, 2}, m_formulario, m_avisos), 0);
    // The handler captures this test object, so it must be removed before the test ends. It is
    // removed ahead of the ASSERT below, which could leave the function early.
    report::setPrintHandler({});
    ASSERT_EQ(m_avisos.textos.size(), 1);
    EXPECT_TRUE(m_avisos.textos[0].startsWith(QStringLiteral("A Nota foi impressa, mas não foi marcada como Impressa")));
    EXPECT_TRUE(m_avisos.textos[0].contains(QStringLiteral("Problemas ao setar a situação da Nota para Impressa!")));
    EXPECT_EQ(situacao(1), "C");
    EXPECT_EQ(situacao(2), "D");
}

TEST(LayoutNota, GravadoELidoDeNovoERecusaTextoQueNaoELayout)
{
    LayoutNota layout;
    layout.linhasItem = 9;
    // campo sets "direita" for this format and the explicit "centro" replaces it, so reading back
    // "centro" shows that a stored alignment isn't derived again from the format.
    CampoLayoutNota c = campo("item", "DESCRICAO", QRectF(1.5, 2, 3, 4), "valor");
    c.negrito = true;
    c.alinhamento = QStringLiteral("centro");
    layout.campos = {c};
    const LayoutNota lido = lerLayoutNota(gravarLayoutNota(layout));
    EXPECT_EQ(lido.linhasItem, 9);
    ASSERT_EQ(lido.campos.size(), 1u);
    EXPECT_EQ(lido.campos[0].retangulo, QRectF(1.5, 2, 3, 4));
    EXPECT_TRUE(lido.campos[0].negrito);
    EXPECT_EQ(lido.campos[0].alinhamento, "centro");
    EXPECT_EQ(lido.campos[0].formato, "valor");
    // In turn: text that isn't JSON, JSON whose top level is an array, a field whose origem isn't
    // accepted, and a versao of 2.
    for (const char* invalido : {"<layout/>", "[1]", R"({"campos": [{"origem": "banco"}]})", R"({"versao": 2})"})
        EXPECT_THROW(lerLayoutNota(invalido), platform::Error) << invalido;
}

} // namespace
