// The notices of the managers' routines: the module's message dialogs once installed, and, in a
// program without screens, the log with every question answered no.
#include "edoc_core/avisos_usuario.h"
#include "edoc_frame/avisos_janela.h"
#include "platform/ui/scripted_ui.h"

#include <gtest/gtest.h>

namespace {

class AvisosInstalados : public ::testing::Test
{
protected:
    AvisosInstalados() { edoc::instalarAvisosJanela(); }
    ~AvisosInstalados() override { edoc::retirarAvisosJanela(); }

    ui::ScriptedDialogs dialogos;
};

TEST_F(AvisosInstalados, CadaAvisoEUmaCaixaDoSeuTipoEAPerguntaDevolveOSim)
{
    dialogos.answer(ui::Button::Ok);
    dialogos.answer(ui::Button::Ok);
    dialogos.answer(ui::Button::Ok);
    dialogos.answer(ui::Button::Yes);
    dialogos.answer(ui::Button::No);
    avisosUsuario().informacao(QStringLiteral("Documentos impressos na impressora padrão!"));
    avisosUsuario().aviso(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
    avisosUsuario().erro(QStringLiteral("Ocorreu um erro durante o Encerramento da MDFe."));
    EXPECT_TRUE(avisosUsuario().pergunta(QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?")));
    EXPECT_FALSE(avisosUsuario().pergunta(QStringLiteral("Deseja reenviar o email da MDFe?")));

    const std::vector<ui::ScriptedDialogs::Record>& caixas = dialogos.records();
    ASSERT_EQ(caixas.size(), 5u);
    const ui::DialogKind tipos[] = {ui::DialogKind::Information, ui::DialogKind::Warning, ui::DialogKind::Error,
                                    ui::DialogKind::Confirmation, ui::DialogKind::Confirmation};
    for (size_t i = 0; i < caixas.size(); ++i)
        EXPECT_EQ(caixas[i].kind, tipos[i]) << i;
    EXPECT_EQ(caixas[1].text, QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
    EXPECT_EQ(caixas[3].buttons, ui::Buttons(ui::Button::Yes) | ui::Button::No);
}

TEST(AvisosSemTela, NenhumaCaixaAbreENenhumaPerguntaEConfirmada)
{
    // A dialog here would reach the script without an answer and fail the test.
    ui::ScriptedDialogs dialogos;
    avisosUsuario().aviso(QStringLiteral("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"));
    EXPECT_FALSE(avisosUsuario().pergunta(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?")));
    EXPECT_TRUE(dialogos.records().empty());

    // Removing the module's notices leaves those another part installed.
    struct Outros final : IAvisosUsuario
    {
        void informacao(const QString&) override {}
        void aviso(const QString&) override {}
        void erro(const QString&) override {}
        bool pergunta(const QString&) override { return true; }
    } outros;
    definirAvisosUsuario(&outros);
    edoc::retirarAvisosJanela();
    EXPECT_TRUE(avisosUsuario().pergunta(QStringLiteral("?")));
    definirAvisosUsuario(nullptr);
}

} // namespace
