// From the manifest list of a company that works through the fiscal-document server: a released
// manifest ticked, "e&Doc", then "Envia" on the server-mode manager the factory hands out.
#include "forms/C_PesquisaGlobal5.h"
#include "mdfe/U_MDFe.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

TEST_F(ServidorTest, UmManifestoLiberadoDaEmpresaDoServidorSaiDaListaEmitido)
{
    exec(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(2); END;"));
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    auto lista = std::make_unique<TF_MDFe>();
    F_MDFe = lista.get();
    lista->show();
    QApplication::setActiveWindow(lista.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lista.get()));

    db::Query& tabela = *lista->MainTable;
    const int colunaId = tabela.fieldByName(QStringLiteral("ID_MDFE")).index();
    const auto linhaDe = [&](int id) {
        for (int linha = 0; linha < lista->grdMDFe->dataModel()->rowCount(); ++linha)
            if (tabela.rowValueAt(linha, colunaId).toInt() == id)
                return linha;
        return -1;
    };
    const int linha = linhaDe(kManifesto);
    ASSERT_GE(linha, 0);
    ui::DataSetModel& modelo = *lista->grdMDFe->dataModel();
    ASSERT_TRUE(modelo.setData(modelo.index(linha, 0), Qt::Checked, Qt::CheckStateRole));

    QStringList log;
    modals.answer([&](QDialog& form) {
        auto& g = dynamic_cast<TF_eDoc&>(form);
        EXPECT_EQ(g.paginaMDFe()->ordemExibicao(), QList<int>{kManifesto});
        QTest::mouseClick(controle<QPushButton>(g, "btnEnvia"), Qt::LeftButton);
        log = linhasLog();
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(lista->B_eDoc, Qt::LeftButton);
    EXPECT_EQ(modals.pending(), 0);

    EXPECT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("A"));
    EXPECT_EQ(log.filter(QStringLiteral("#008000|MDFe: 2 : Resultado: ")).size(), 1)
        << log.join(QLatin1Char('\n')).toStdString();
    const int depois = linhaDe(kManifesto);
    ASSERT_GE(depois, 0);
    EXPECT_EQ(tabela.rowValueAt(depois, tabela.fieldByName(QStringLiteral("SITUACAO_DESCRICAO")).index()).toString(),
              QStringLiteral("Emitido"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    lista.reset();
    delete F_PesquisaGlobal5.data();
}
