// The demo database's slips: the five demo titles, one on each demo bank, go through the run as
// the host's receivables screen starts it.

#include "billing/geracao_boleto.h"
#include "boletos_fixture.h"
#include "frame/U_MERVA.h"
#include "platform/db/connection.h"

namespace {

TEST(BoletosDemoTest, EveryDemoTitleGivesAStoredSlipAMailAndAPageOfTheMergedFile)
{
    BancoDemonstracao demo;
    desktop::RecordingShell shell;
    ui::ScriptedDialogs dialogs;

    LimpaClausulaIn(10);
    for (int titulo = 9001; titulo <= 9005; ++titulo)
        InsereClausulaIn(10, titulo);
    billing::GeracaoBoleto geracao;
    QStringList janelas;
    geracao.exibeMensagemNossoNumero = [&](const QString& m, const QVariant&) { janelas << m; };
    geracao.ImpressaoBoletoPelaTelaTituloReceber = true;
    ASSERT_TRUE(geracao.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(),
                                    QString(), false, true, false));

    EXPECT_EQ(demo.valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIN.TITULO_RECEBER_BOLETO")).toInt(), 5);
    EXPECT_EQ(
        demo.valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.NOTIFICACAO WHERE DESTINATARIO = "
                                  "'financeiro@terminaldemo.com.br;contasareceber@terminaldemo.com.br'"))
            .toInt(),
        5);
    ASSERT_EQ(janelas.size(), 1);
    EXPECT_TRUE(janelas.front().contains(QStringLiteral("está acabando!!")));
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls().front().kind, desktop::RecordingShell::Kind::Open);
    const QString texto = textoPdf(shell.calls().front().file);
    const db::Connection::Result linhas =
        demo.conexao().select(QStringLiteral("SELECT LINHA_DIGITAVEL_BOLETO FROM MERVA_FIN.TITULO_RECEBER "
                                             "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 9001 AND 9005"),
                              {});
    ASSERT_EQ(linhas.rows.size(), 5u);
    for (const auto& linha : linhas.rows)
        EXPECT_TRUE(texto.contains(linha.front().toString())) << linha.front().toString().toStdString();
    EXPECT_TRUE(dialogs.records().empty());
}

} // namespace
