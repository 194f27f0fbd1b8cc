// The folder dialog of "Exporta": its details in Portuguese and Brazilian dates, no title cut.
#include "edoc_frame/pasta_exportacao.h"
#include "platform/ui/scripted_ui.h"

#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

TEST(PastaExportacao, DetailsShowPastaBrazilianDatesAndWholeTitles)
{
    QTemporaryDir raiz;
    ASSERT_TRUE(QDir(raiz.path()).mkdir(QStringLiteral("xml_notas")));
    ui::ScriptedModals modais;
    QStringList tipos, datas, titulos;
    bool tituloCortado = false;
    modais.answer([&](QDialog& d) {
        auto& dialogo = dynamic_cast<QFileDialog&>(d);
        dialogo.setDirectory(raiz.path());
        dialogo.show();
        auto* detalhes = dialogo.findChild<QTreeView*>(QStringLiteral("treeView"));
        EXPECT_NE(detalhes, nullptr);
        if (!detalhes)
            return int(QDialog::Rejected);
        QAbstractItemModel* modelo = detalhes->model();
        const bool carregou = QTest::qWaitFor([&] { return modelo->rowCount(detalhes->rootIndex()) > 0; }, 5000);
        EXPECT_TRUE(carregou);
        QHeaderView* cabecalho = detalhes->header();
        for (int coluna = 0; coluna < modelo->columnCount(detalhes->rootIndex()); ++coluna) {
            const QString titulo = modelo->headerData(coluna, Qt::Horizontal).toString();
            titulos << titulo;
            if (coluna > 0 && cabecalho->sectionSize(coluna) < cabecalho->fontMetrics().horizontalAdvance(titulo))
                tituloCortado = true;
        }
        for (int linha = 0; linha < modelo->rowCount(detalhes->rootIndex()); ++linha) {
            tipos << modelo->index(linha, 2, detalhes->rootIndex()).data().toString();
            datas << modelo->index(linha, 3, detalhes->rootIndex()).data().toString();
        }
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(edoc::escolherPasta(nullptr), QString());
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Nome"), QStringLiteral("Tamanho"), QStringLiteral("Tipo"),
                                    QStringLiteral("Data de modificação")}));
    EXPECT_FALSE(tituloCortado);
    EXPECT_EQ(tipos, QStringList{QStringLiteral("Pasta")});
    ASSERT_EQ(datas.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$")).match(datas.first()).hasMatch())
        << datas.first().toStdString();
}

} // namespace
