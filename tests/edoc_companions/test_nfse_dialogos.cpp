#include "edoc_companions/U_eDocSetaChaveNFSe.h"
#include "edoc_companions/U_eDoc_Impressao_Comprovantes.h"

#include "frame/host_settings.h"
#include "platform/kit/base_local_nfse.h"
#include "platform/ui/scripted_ui.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QStringList textos(const ui::ScriptedDialogs& dialogos)
{
    QStringList lista;
    for (const auto& r : dialogos.records())
        lista << r.text;
    return lista;
}

class ChaveNFSeTest : public ::testing::Test
{
protected:
    ChaveNFSeTest() { frame::setHostFolder(pasta.path()); }
    ~ChaveNFSeTest() override { frame::setHostFolder(QString()); }

    // Types the key for RPS `rps` and presses "&OK".
    void aplicar(const QString& rps, const QString& chave)
    {
        TF_eDocSetaChaveNFSe dialogo;
        dialogo.edNFSe->setText(rps);
        dialogo.edChave->setText(chave);
        dialogos.answer(ui::Button::Ok);
        dialogo.B_OK->click();
    }

    QTemporaryDir pasta;
    ui::ScriptedDialogs dialogos;
};

TEST_F(ChaveNFSeTest, TheKeyMarksOnlyTheRejectedRpsAsSent)
{
    {
        kit::BaseLocalNFSe base(TF_eDocSetaChaveNFSe::arquivoBaseLocal());
        base.registrarRps(QStringLiteral("501"), QStringLiteral("REJEITADA"));
        base.registrarRps(QStringLiteral("502"), QStringLiteral("AUTORIZADA"));
    }
    aplicar(QStringLiteral("501"), QStringLiteral("AB'D-XYZW"));
    const kit::BaseLocalNFSe base(TF_eDocSetaChaveNFSe::arquivoBaseLocal());
    const kit::BaseLocalNFSe::Rps rps = base.rps(QStringLiteral("501"));
    EXPECT_EQ(rps.situacao, QStringLiteral("ENVIADA"));
    EXPECT_EQ(rps.nprotocolo, QStringLiteral("AB'D-XYZW_%1 00:00:00_1_2705101")
                                  .arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
    EXPECT_EQ(rps.nnota, QStringLiteral("501"));
    EXPECT_EQ(rps.dtautorizacao, QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(textos(dialogos), QStringList{QStringLiteral("Ok, chave aplicada!")});

    // Again for the same RPS, and for one that is not rejected: nothing changes, and the user is told.
    aplicar(QStringLiteral("501"), QStringLiteral("ZZZZ-ZZZZ"));
    aplicar(QStringLiteral("502"), QStringLiteral("ZZZZ-ZZZZ"));
    EXPECT_TRUE(base.rps(QStringLiteral("501")).nprotocolo.startsWith(QLatin1String("AB'D-XYZW_")));
    EXPECT_EQ(base.rps(QStringLiteral("502")).situacao, QStringLiteral("AUTORIZADA"));
    EXPECT_EQ(textos(dialogos).mid(1),
              (QStringList{"Nenhum RPS rejeitado com o número 501 foi encontrado: a chave não foi aplicada.",
                           "Nenhum RPS rejeitado com o número 502 foi encontrado: a chave não foi aplicada."}));
}

TEST_F(ChaveNFSeTest, AKeyShorterThanEightCharactersOrNoRpsIsRefused)
{
    aplicar(QStringLiteral("501"), QStringLiteral("ABC-XYZ"));
    aplicar(QString(), QStringLiteral("ABCD-XYZW"));
    EXPECT_EQ(textos(dialogos), (QStringList{"Informe a chave!", "Informe a chave!"}));
    EXPECT_FALSE(QFile::exists(TF_eDocSetaChaveNFSe::arquivoBaseLocal()));
}

TEST(ImpressaoComprovantes, AChoiceIsNeededAndTheButtonTellsPreviewFromPrint)
{
    ui::ScriptedDialogs dialogos;
    TF_eDoc_Impressao_Comprovantes dialogo;
    dialogo.show();
    EXPECT_EQ(dialogo.result(), QDialog::Rejected);
    dialogo.cbxComprovanteEntrega->setChecked(false);
    dialogo.cbxRelacaoCanhotos->setChecked(false);
    dialogos.answer(ui::Button::Ok);
    dialogo.B_Imprime->click();
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_EQ(textos(dialogos), QStringList{QStringLiteral("Não foi selecionado uma opção para impressão!")});

    dialogo.cbxRelacaoCanhotos->setChecked(true);
    dialogo.B_Visualiza->click();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogo.vVisualiza);

    TF_eDoc_Impressao_Comprovantes outro;
    outro.show();
    outro.B_Imprime->click();
    EXPECT_EQ(outro.result(), QDialog::Accepted);
    EXPECT_FALSE(outro.vVisualiza);
    TF_eDoc_Impressao_Comprovantes sair;
    sair.show();
    sair.B_Sair->click();
    EXPECT_EQ(sair.result(), QDialog::Rejected);
}

} // namespace
