#include "forms/C_PesquisaGlobal5.h"
#include "forms/exit_handler.h"
#include "mdfe_fixture.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"

#include <QComboBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kCategoria = QStringLiteral("DESC_CATEGORIA_PEDIDO");

class RotinasTest : public MDFeTest
{
protected:
    QVariant campo(const char* nome) { return lista().MainTable->fieldByName(QLatin1String(nome)).value(); }
};

} // namespace

TEST_F(RotinasTest, GtinComesFromTheMaterialThenAnApprovedRangeThenTheManufacturer)
{
    exec(QStringLiteral(
        "INSERT INTO MERVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, TIPO_MATERIAL, CODIGO_BARRA, "
        "PADRAO_CODIGO_BARRA) VALUES (4, 'INTERNO', 'M', '7890000000011', 'UI')"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
                        "CODIGO_MATERIAL) VALUES (4, '4004', 'CÓDIGOS INTERNOS', 4)"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) "
                        "VALUES (5, '5005', 'FORA DA FAIXA')"));
    const auto ean = [this](int produto, const char* codigo, const char* padrao, const char* natureza) {
        exec(QStringLiteral(
                 "INSERT INTO MERVA_VEN.PRODUTO_EAN (CODIGO_EMPRESA, CODIGO_PRODUTO, CODIGO_EAN, PADRAO, "
                 "NATUREZA) VALUES (1, :p, :c, :pd, :n)"),
             {{"p", produto},
              {"c", QString::fromLatin1(codigo)},
              {"pd", QString::fromLatin1(padrao)},
              {"n", QString::fromLatin1(natureza)}});
    };
    ean(1001, "7899999999999", "EAN13", "M"); // the material's code still wins
    ean(4004, "7891234100023", "UI", "P");
    ean(4004, "7891234100030", "UI", "M");
    ean(5005, "7891234200001", "EAN13", "P");  // past the range's end, and no manufacturer's code
    ean(2002, " 7891234100009", "EAN13", "P"); // trimmed, and below the demo's code

    TF_MDFe tela;
    const struct
    {
        int empresa, produto;
        const char* gtin;
    } casos[] = {
        {1, 1001, "7891234567895"},
        {1, 2002, "7891234100009"},
        {1, 3003, "7896543210982"},
        {1, 4004, ""},
        {1, 5005, ""},
        {2, 2002, ""},
        {1, 9999, ""},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(tela.BuscaGTINProduto(caso.empresa, caso.produto), QString::fromLatin1(caso.gtin))
            << caso.empresa << "/" << caso.produto;
}

TEST_F(RotinasTest, EmitterOfANewManifestMustBelongToTheSelectedCompany)
{
    exec(QStringLiteral("INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) "
                        "VALUES (8, 'Duplicada', '11.111.111/0001-11')"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) "
                        "VALUES (9, 'Duplicada 2', '11.111.111/0001-11')"));
    TF_MDFe& tela = abreLista();
    const struct
    {
        const char* cnpj;
        bool permitido;
    } casos[] = {
        {"47.382.915/0002-53", false}, // company 2
        {"47.382.915/0001-72", true},  // company 1, the selected one
        {"99.999.999/0001-99", true},  // no company
        {"11.111.111/0001-11", true},  // two companies
        {nullptr, true},
    };
    modals.answer([&](QDialog&) {
        for (const auto& caso : casos) {
            const size_t antes = dialogs.records().size();
            if (!caso.permitido)
                dialogs.answer(ui::Button::Ok);
            tela.MainTable->fieldByName(QStringLiteral("EMITENTE_CNPJ"))
                .setValue(caso.cnpj ? QVariant(QString::fromLatin1(caso.cnpj)) : QVariant());
            EXPECT_EQ(tela.validaEmpresaEmitente(), caso.permitido) << (caso.cnpj ? caso.cnpj : "nulo");
            EXPECT_EQ(dialogs.records().size(), antes + (caso.permitido ? 0 : 1));
        }
        return int(QDialog::Rejected);
    });
    tela.B_Novo->click();
    ASSERT_EQ(modals.records().size(), 1u);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Operação não permitida! Empresa relacionada ao "
                                                      "Emitente diferente da empresa selecionada!")});

    // A manifest being altered always passes.
    vaiPara(9);
    modals.answer([&](QDialog&) {
        tela.MainTable->fieldByName(QStringLiteral("EMITENTE_CNPJ"))
            .setAsString(QStringLiteral("47.382.915/0002-53"));
        EXPECT_TRUE(tela.validaEmpresaEmitente());
        return int(QDialog::Rejected);
    });
    tela.B_Altera->click();
    EXPECT_EQ(dialogs.records().size(), 1u);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RotinasTest, F3RunsTheButtonsClickHandlerEvenWhenTheButtonIsDisabled)
{
    TF_MDFe tela;
    QToolButton botao;
    int cliques = 0;
    QObject::connect(&botao, &QToolButton::clicked, [&cliques] { ++cliques; });
    botao.setEnabled(false);
    tela.ApertaF3(Qt::Key_F3, &botao);
    tela.ApertaF3(Qt::Key_F2, &botao);
    tela.ApertaF3(Qt::Key_Return, &botao);
    EXPECT_EQ(cliques, 1);
}

TEST_F(RotinasTest, SearchWritesTheChosenCodeIntoTheEditsFieldAndRunsItsExitHandler)
{
    TF_MDFe& tela = abreLista();
    vaiPara(9);
    auto* edit = new ui::DBEdit(tela.clientArea());
    edit->setObjectName(QStringLiteral("edtCodigoCategoria"));
    edit->setDataSource(tela.DS_MainTable);
    edit->setDataField(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"));
    tela.clientArea()->layout()->addWidget(edit);
    QList<QObject*> saidas;
    forms::setOnExit(edit, [&saidas](QObject* sender) { saidas << sender; });
    const QString sql =
        QStringLiteral("SELECT SEQUENCIAL_CATEGORIA_PEDIDO \"Código\", DESCRICAO \"Descrição\" "
                       "FROM MERVA_VEN.CATEGORIA_PEDIDO WHERE MANIFESTO_ELETRONICO IN (0, 1)");

    modals.answer([](QDialog& dialogo) {
        auto& pesquisa = dynamic_cast<TF_PesquisaGlobal5&>(dialogo);
        EXPECT_EQ(pesquisa.ComboBox1->currentText(), QStringLiteral("Descrição"));
        EXPECT_EQ(pesquisa.ComboBox2->currentText(), QStringLiteral("Contendo"));
        EXPECT_TRUE(pesquisa.Query->locate(QStringLiteral("Código"), 2));
        return int(QDialog::Accepted);
    });
    tela.btnPesquisa(sql, edit, true);
    EXPECT_EQ(tela.MainTable->state(), db::DataSetState::Edit);
    EXPECT_EQ(tela.MainTable->fieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")).asInteger(), 2);
    EXPECT_EQ(edit->text(), QStringLiteral("2"));
    EXPECT_EQ(saidas, QList<QObject*>{nullptr});

    modals.answer(int(QDialog::Rejected));
    tela.btnPesquisa(sql, edit, true);
    modals.answer([](QDialog& dialogo) {
        dynamic_cast<TF_PesquisaGlobal5&>(dialogo).Query->locate(QStringLiteral("Código"), 1);
        return int(QDialog::Accepted);
    });
    tela.btnPesquisa(sql, edit, false);
    EXPECT_EQ(tela.MainTable->fieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")).asInteger(), 1);
    EXPECT_EQ(saidas.size(), 1);
    tela.MainTable->cancel();
}

TEST_F(RotinasTest, DescriptionLookupWritesIntoTheTextsFieldAndClearsItForNothing)
{
    exec(QStringLiteral("INSERT INTO MERVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO) "
                        "VALUES (0, 'CATEGORIA ZERO')"));
    TF_MDFe& tela = abreLista();
    vaiPara(9);
    auto* texto = new ui::DBText(tela.clientArea());
    texto->setDataSource(tela.DS_MainTable);
    texto->setDataField(kCategoria);
    const QString tabela = QStringLiteral("MERVA_VEN.CATEGORIA_PEDIDO");
    const QString chave = QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO");
    const QString coluna = QStringLiteral("DESCRICAO");
    const QString sql = QStringLiteral("SELECT DESCRICAO FROM MERVA_VEN.CATEGORIA_PEDIDO "
                                       "WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :codigo");
    const struct
    {
        const char* nome;
        QString sql;
        QVariant valor;
        QString condicao;
        QString chave;
        QVariant esperado;
    } casos[] = {
        {"pela_tabela", {}, 2, {}, chave, QStringLiteral("CONHECIMENTO DE TRANSPORTE - CTE")},
        {"desconhecido_limpa", {}, 99, {}, chave, QVariant()},
        {"zero_e_procurado", {}, 0, {}, chave, QStringLiteral("CATEGORIA ZERO")},
        {"nulo_limpa", {}, QVariant(), {}, chave, QVariant()},
        {"vazio_limpa", {}, QString(), {}, chave, QVariant()},
        {"condicao_extra", {}, 2, QStringLiteral("MANIFESTO_ELETRONICO = 1"), chave, QVariant()},
        {"pelo_sql", sql, 1, {}, QStringLiteral("codigo"), QStringLiteral("MANIFESTO ELETRÔNICO - MDFE")},
        {"pelo_sql_desconhecido", sql, 7, {}, QStringLiteral("codigo"), QVariant()},
    };
    for (const auto& caso : casos) {
        tela.MainTable->edit();
        tela.MainTable->fieldByName(kCategoria).setAsString(QStringLiteral("anterior"));
        tela.DBEditOnExit(tabela, coluna, caso.sql, texto, caso.valor, caso.condicao, caso.chave);
        EXPECT_EQ(tela.MainTable->fieldByName(kCategoria).value(), caso.esperado) << caso.nome;
        if (caso.esperado.isValid()) {
            EXPECT_EQ(texto->text(), caso.esperado.toString()) << caso.nome;
        }
    }
    tela.MainTable->cancel();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}
