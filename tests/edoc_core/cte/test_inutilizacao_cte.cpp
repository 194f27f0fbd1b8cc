#include "edoc_companions/U_Inutilizacao_CTe.h"
#include "edoc_companions/U_Inutilizacao_eDoc.h"
#include "edoc_core/cte/inutilizacao_cte.h"
#include "manager_fixture.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/net/form_encoding.h"
#include "edoc_frame/avisos_janela.h"
#include "platform/ui/scripted_ui.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The demo's company 2 works through the server (messenger "M"); its own transporter is entity 11
// (code 501, same CNPJ); company 1 works through the kit.
class InutilizacaoCTeTest : public ManagerTest
{
protected:
    InutilizacaoCTeTest()
    {
        exec(QStringLiteral("UPDATE MERVA_VEN.TRANSPORTADORA SET GERAR_CONHECIMENTO_TRANSPORTE = 1"));
    }

    // The dialog shown on `empresa`, with a range typed.
    void preparar(TF_Inutilizacao_CTe& dialogo, int empresa)
    {
        dialogo.show();
        // Company 1's own transporter is proposed first; an emptied code takes the new company's.
        EXPECT_EQ(dialogo.edtEmitente->text(), QStringLiteral("500"));
        dialogo.edtEmitente->clear();
        dialogo.DBLookupComboBox1->setCurrentIndex(dialogo.DBLookupComboBox1->findData(empresa));
        dialogo.DBLookupComboBox1CloseUp();
        dialogo.DBEdit1->setText(QStringLiteral("1"));
        dialogo.DBEdit2->setText(QStringLiteral("10"));
        dialogo.DBEdit3->setText(QStringLiteral("12"));
        dialogo.DBEdit4->setText(QStringLiteral("Numeração pulada por falha"));
    }

    QList<RequisicaoGravada> pedidos() { return servidor().http().requisicoes(QStringLiteral("/cte/inutiliza")); }

    int faixasGravadas() { return valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.CTE_INUTILIZACAO")).toInt(); }
};

TEST_F(InutilizacaoCTeTest, TheRangeGoesToTheServerUnderTheEmitterAndIsStoredWithItsCompany)
{
    TF_Inutilizacao_CTe dialogo;
    preparar(dialogo, 2);
    EXPECT_EQ(dialogo.edtEmitente->text(), QStringLiteral("501"));
    EXPECT_EQ(dialogo.lblEmitente->text(), QStringLiteral("Transportes Demonstração Ltda - Filial Santos"));
    dialogs.answer(ui::Button::Yes);
    dialogs.answer(ui::Button::Ok);
    dialogo.B_GravaClick();

    ASSERT_EQ(pedidos().size(), 1) << mensagens().join(QLatin1Char('\n')).toStdString();
    const RequisicaoGravada pedido = pedidos().first();
    EXPECT_EQ(pedido.metodo, QByteArray("POST"));
    // Each field encoded once by the client; "arquivo" carries the six lines as one encoded text.
    const net::FormFields campos = net::formDecodeFields(pedido.corpo);
    ASSERT_EQ(campos.size(), 7);
    const QString ano = QString::number(QDate::currentDate().year() % 100);
    const net::FormFields esperados{{QStringLiteral("Ano"), ano},
                                    {QStringLiteral("cnpj"), QStringLiteral("47382915000253")},
                                    {QStringLiteral("Serie"), QStringLiteral("1")},
                                    {QStringLiteral("CTIni"), QStringLiteral("10")},
                                    {QStringLiteral("CTFin"), QStringLiteral("12")},
                                    {QStringLiteral("Justificativa"), QStringLiteral("Numeração pulada por falha")}};
    EXPECT_EQ(campos.mid(0, 6), esperados);
    EXPECT_EQ(campos[6].first, QStringLiteral("arquivo"));
    EXPECT_EQ(net::formDecode(campos[6].second.toLatin1()),
              QStringLiteral("Ano=%1\r\ncnpj=47382915000253\r\nSerie=1\r\nCTIni=10\r\nCTFin=12\r\n"
                             "Justificativa=Numeração pulada por falha\r\n")
                  .arg(ano));
    bool cookieDoEmitente = false;
    for (const auto& c : pedido.cabecalhos)
        if (c.first.toLower() == "cookie" && c.second.contains("cnpj=47382915000253"))
            cookieDoEmitente = true;
    EXPECT_TRUE(cookieDoEmitente);

    EXPECT_EQ(faixasGravadas(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT CODIGO_EMPRESA FROM MERVA_FIS.CTE_INUTILIZACAO")).toInt(), 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_ENTIDADE_EMIT FROM MERVA_FIS.CTE_INUTILIZACAO")).toInt(), 11);
    EXPECT_FALSE(valor(QStringLiteral("SELECT NUMERO_PROTOCOLO FROM MERVA_FIS.CTE_INUTILIZACAO")).toString().isEmpty());
    // Ready for the next range of the same emitter, whose history shows this one.
    EXPECT_TRUE(dialogo.DBEdit1->text().isEmpty());
    EXPECT_TRUE(dialogo.DBEdit4->text().isEmpty());
    EXPECT_EQ(dialogo.edtEmitente->text(), QStringLiteral("501"));
    EXPECT_EQ(dialogo.Q_Inutilizacoes->recordCount(), 1);

    // The same range again is rejected by the authority and stored nowhere.
    dialogo.DBEdit1->setText(QStringLiteral("1"));
    dialogo.DBEdit2->setText(QStringLiteral("11"));
    dialogo.DBEdit3->setText(QStringLiteral("11"));
    dialogo.DBEdit4->setText(QStringLiteral("Numeração pulada por falha"));
    dialogs.answer(ui::Button::Yes);
    dialogs.answer(ui::Button::Ok);
    dialogo.B_GravaClick();
    EXPECT_TRUE(mensagens().last().contains(QStringLiteral("Problemas ao inutilizar faixa de numeração!")));
    EXPECT_EQ(faixasGravadas(), 1);
}

TEST_F(InutilizacaoCTeTest, AKitCompanyOrAMissingEmitterSendsNothing)
{
    TF_Inutilizacao_CTe dialogo;
    preparar(dialogo, 1);
    dialogs.answer(ui::Button::Yes);
    dialogs.answer(ui::Button::Ok);
    dialogo.B_GravaClick();
    EXPECT_EQ(mensagens().last(),
              QStringLiteral("aviso: A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes "
                             "de produção o serviço de Inutilização de CT-e será desativado pela SEFAZ conforme Norma "
                             "Técnica 2023.001"));

    // A code that is not a transporter empties the emitter.
    dialogo.DBLookupComboBox1->setCurrentIndex(dialogo.DBLookupComboBox1->findData(2));
    dialogo.edtEmitente->setText(QStringLiteral("520"));
    dialogo.edtEmitenteExit();
    EXPECT_TRUE(dialogo.lblEmitente->text().isEmpty());
    EXPECT_EQ(dialogo.idEntidadeEmit(), 0);
    // Refused before anyone is asked to confirm.
    dialogs.answer(ui::Button::Ok);
    dialogo.B_GravaClick();
    EXPECT_EQ(mensagens().last(), QStringLiteral("erro: O Emitente deve ser preenchido!"));
    EXPECT_TRUE(pedidos().isEmpty());
    EXPECT_EQ(faixasGravadas(), 0);
}

// Both disabling dialogs: each field as wide as what it takes (a series is no 660-pixel bar), the
// emitter's search the magnifier, and "Inutilizar" with its icon.
TEST_F(InutilizacaoCTeTest, BothDialogsSizeTheirFieldsByWhatTheyTake)
{
    TF_Inutilizacao_CTe cte;
    TF_Inutilizacao_eDoc notas;
    for (QWidget* dialogo : std::initializer_list<QWidget*>{&cte, &notas}) {
        SCOPED_TRACE(dialogo->objectName().toStdString());
        dialogo->show();
        const auto campo = [dialogo](const char* nome) { return dialogo->findChild<QLineEdit*>(QLatin1String(nome)); };
        const int digito = campo("DBEdit1")->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        EXPECT_GE(campo("DBEdit1")->width(), 3 * digito);
        EXPECT_LT(campo("DBEdit1")->width(), 10 * digito);
        EXPECT_GE(campo("DBEdit2")->width(), 9 * digito);
        EXPECT_LT(campo("DBEdit2")->width(), campo("DBEdit4")->width());
        auto* inutilizar = dialogo->findChild<QToolButton*>(QStringLiteral("B_Grava"));
        ASSERT_NE(inutilizar, nullptr);
        EXPECT_EQ(inutilizar->text(), QStringLiteral("&Inutilizar"));
        EXPECT_FALSE(inutilizar->icon().isNull());
        dialogo->close();
    }
    EXPECT_TRUE(cte.sbEmitente->text().isEmpty());
    EXPECT_FALSE(cte.sbEmitente->icon().isNull());
}

TEST(InutilizacaoCTeVerificacao, TheRangeChecksInTheirOrder)
{
    struct Caso
    {
        FaixaInutilizacaoCTe faixa;
        QString mensagem; // empty: accepted
    };
    const QString motivo = QStringLiteral("Quinze letras!!"); // exactly 15
    const QList<Caso> casos{
        {{QStringLiteral("1"), QString(), QStringLiteral("5"), motivo, 2, 11},
         QStringLiteral("O Campo faixa inicial deve ser preenchido!")},
        {{QStringLiteral("1"), QStringLiteral("5"), QString(), motivo, 2, 11},
         QStringLiteral("O Campo faixa final deve ser preenchido!")},
        {{QString(), QStringLiteral("5"), QStringLiteral("5"), motivo, 2, 11},
         QStringLiteral("O Campo Série deve ser preenchido!")},
        {{QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("5"), motivo, 2, 0},
         QStringLiteral("O Emitente deve ser preenchido!")},
        {{QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("99"), motivo, 2, 11},
         QStringLiteral("O campo faixa inicial não pode ser maior que o campo faixa final!")},
        {{QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("100"), motivo.left(14), 2, 11},
         QStringLiteral("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!")},
        {{QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("100"), motivo, 2, 11}, QString()},
    };
    ui::ScriptedDialogs dialogos;
    edoc::instalarAvisosJanela();
    for (const Caso& caso : casos) {
        if (caso.mensagem.isEmpty()) {
            EXPECT_NO_THROW(verificarFaixaInutilizacaoCTe(caso.faixa));
            continue;
        }
        dialogos.answer(ui::Button::Ok);
        EXPECT_THROW(verificarFaixaInutilizacaoCTe(caso.faixa), platform::Abort) << caso.mensagem.toStdString();
        EXPECT_EQ(dialogos.records().back().text, caso.mensagem);
    }
    edoc::retirarAvisosJanela();
}

TEST(InutilizacaoCTeRetorno, AcceptedRepliesGiveProtocolAndMessageOthersRaise)
{
    const RetornoInutilizacaoCTe lido = lerRetornoInutilizacaoCTe(
        QStringLiteral("141260000012345|102|102,Inutilizacao de numero homologado\r\n"));
    EXPECT_EQ(lido.protocolo, QStringLiteral("141260000012345"));
    EXPECT_EQ(lido.mensagem, QStringLiteral("102,Inutilizacao de numero homologado"));
    for (const QString& erro : {QStringLiteral("EXCEPTION|Login,falhou,senha invalida"),
                                QStringLiteral("1|102|Rejeicao,a,faixa ja usada"),
                                QStringLiteral("1|241|241,Um numero,da faixa ja foi utilizado")}) {
        try {
            lerRetornoInutilizacaoCTe(erro);
            ADD_FAILURE() << erro.toStdString();
        } catch (const platform::Error& e) {
            // The text after the second comma is the message.
            EXPECT_EQ(e.message(), erro.section(QLatin1Char(','), 2));
        }
    }
}

} // namespace
