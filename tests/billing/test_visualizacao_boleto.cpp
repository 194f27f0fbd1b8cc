// The slip preview of the screens, reached through the engine's Visualizar.

#include "billing/visualizacao_boleto_janela.h"
#include "boleto_exemplo.h"
#include "platform/report/preview.h"
#include "platform/ui/scripted_ui.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Installed for the test, removed after it, as the module does at load and exit.
class Instalada
{
public:
    Instalada() { billing::instalarVisualizacaoBoleto(); }
    ~Instalada() { billing::removerVisualizacaoBoleto(); }
};

TEST(VisualizacaoBoletoJanela, JanelaDe500PorPaginaInteiraQueSalvaEmPdf)
{
    const Instalada instalada;
    ASSERT_NE(slip::visualizacaoBoleto(), nullptr);
    slip::TBolTitulo titulo;
    exemplo::preencherBoleto(titulo, 5); // bank 104, with its own layout
    QTemporaryDir pasta;
    const QString destino = pasta.filePath(QStringLiteral("salvo.pdf"));
    ui::ScriptedModals modais;
    modais.answer([&](QDialog& janela) {
        auto* previa = qobject_cast<report::PreviewWindow*>(&janela);
        EXPECT_NE(previa, nullptr);
        if (!previa)
            return int(QDialog::Rejected);
        EXPECT_EQ(janela.size(), QSize(500, 500));
        EXPECT_EQ(janela.windowTitle(),
                  QStringLiteral(" Cobrança - 100005  Caixa Econ. Federal - Sacado: Cliente Pagador S.A."));
        EXPECT_EQ(previa->view()->zoomMode(), report::PageView::ZoomMode::WholePage);
        EXPECT_TRUE(previa->view()->document().page(0).texts().contains(QStringLiteral("xValor")));
        auto* salvar = janela.findChild<QToolButton*>(QStringLiteral("btnSalva"));
        EXPECT_TRUE(salvar && !salvar->isHidden());
        if (salvar)
            salvar->click();
        return int(QDialog::Accepted);
    });
    modais.answer([&](QDialog& dialogo) {
        auto* arquivo = qobject_cast<QFileDialog*>(&dialogo);
        EXPECT_NE(arquivo, nullptr);
        if (!arquivo)
            return int(QDialog::Rejected);
        EXPECT_EQ(arquivo->nameFilters(), QStringList{QStringLiteral("Arquivo PDF (*.pdf)")});
        arquivo->selectFile(destino);
        return int(QDialog::Accepted);
    });
    titulo.Visualizar();
    EXPECT_EQ(modais.pending(), 0);
    EXPECT_TRUE(QFileInfo::exists(destino));
}

TEST(VisualizacaoBoletoJanela, RemoverSoTiraAPropria)
{
    struct Outra : slip::VisualizacaoBoleto
    {
        void visualizar(const report::Document&) override {}
    } outra;
    slip::definirVisualizacaoBoleto(&outra);
    billing::removerVisualizacaoBoleto();
    EXPECT_EQ(slip::visualizacaoBoleto(), &outra);
    billing::instalarVisualizacaoBoleto();
    billing::removerVisualizacaoBoleto();
    EXPECT_EQ(slip::visualizacaoBoleto(), nullptr);
}

} // namespace
