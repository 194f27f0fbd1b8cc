// The demo database's slips: the five demo titles, one on each demo bank, go through the run as
// the host's receivables screen starts it.

#include "billing/U_EdocImpressaoBoleto.h"
#include "billing/geracao_boleto.h"
#include "boletos_fixture.h"
#include "forms/U_Preview.h"
#include "frame/U_MERVA.h"
#include "frame/host_settings.h"
#include "impressao_apoio.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/report/preview.h"
#include "standin/erp/erp_database.h"
#include "standin/host/cobrebemx_demo.h"

#include <QFileInfo>
#include <QScopeGuard>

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

// The receivables screen on the demo's audited and component accounts: title 9006 (in
// homologation), 9007 (approved, its observation changed since) and 9008 (outside component).
TEST(BoletosDemoTest, TheAuditedAndComponentAccountsTitlesAsTheReceivablesScreenAsksForThem)
{
    QTemporaryDir pasta;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(pasta.path()));
    erp::registerRoutines();
    const QString arquivo = pasta.filePath(QStringLiteral("demo.db"));
    erp::createDatabaseFile(arquivo);
    {
        BaseCompartilhada base(arquivo);
        const auto valor = [&base](const QString& s) { return base.valor(s); };
        desktop::RecordingShell shell;
        ui::ScriptedDialogs dialogs;
        ui::ScriptedModals modals;
        const auto gera = [](const QList<int>& titulos) {
            TF_eDocImpressaoBoleto form;
            form.boletos().ImpressaoBoletoPelaTelaTituloReceber = true;
            form.boletos().exibeMensagemNossoNumero = [](const QString&, const QVariant&) {};
            LimpaClausulaIn(10);
            for (int titulo : titulos)
                InsereClausulaIn(10, titulo);
            return form.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(),
                                    false, true, false);
        };

        dialogs.answer(ui::Button::Ok);
        EXPECT_TRUE(gera({9006}));
        ASSERT_EQ(dialogs.records().size(), 1u);
        EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"));
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIN.TITULO_RECEBER_BOLETO "
                                       "WHERE SEQUENCIAL_TITULO_RECEBER = 9006"))
                      .toInt(),
                  1);
        EXPECT_EQ(valor(QStringLiteral("SELECT HOMOLOGADO FROM MERVA_FIN.HOMOLOGACAO_BOLETO "
                                       "WHERE ID_HOMOLOGACAO_BOLETO = 1"))
                      .toInt(),
                  0);

        QStringList relatorio;
        modals.answer([&relatorio](QDialog& janela) {
            const report::Document d = dynamic_cast<TF_Preview&>(janela).ppViewer1->document();
            relatorio = d.page(0).texts();
            return int(QDialog::Accepted);
        });
        try {
            gera({9007});
            ADD_FAILURE() << "no stop";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Chave inválida! Não é possível gerar o boleto porque a "
                                                  "parametrização homologada foi alterada!"));
        }
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) || '|' || MIN(CAMPO_ALTERADO) FROM "
                                       "MERVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 9007"))
                      .toString(),
                  QStringLiteral("1|Observação"));
        for (const char* texto : {"Divergências Homologação Boleto", "Observação", "Não receber após 30 dias do vencimento.",
                                  "Não receber após 30 dias do vencimento. Protestar após 5 dias úteis."})
            EXPECT_TRUE(relatorio.contains(QString::fromUtf8(texto))) << texto;

        // 9008's account prints through the slip component with the demo's licence; this computer
        // has no printer, so its slip is a PDF the desktop opens, before the merged file of 9001.
        QTemporaryDir configuracao;
        frame::setUserConfigFolder(configuracao.path());
        const auto restaura = qScopeGuard([] { frame::setUserConfigFolder(QString()); });
        host::prepararCobreBemXDemonstracao();
        const size_t abertos = shell.calls().size();
        EXPECT_TRUE(gera({9008, 9001}));
        ASSERT_EQ(shell.calls().size(), abertos + 2);
        const QString componente = shell.calls()[abertos].file;
        EXPECT_TRUE(QFileInfo(componente).fileName().startsWith(QStringLiteral("BoletosCobreBemX")));
        EXPECT_TRUE(textoPdf(componente).contains(QStringLiteral("R-9008")));
        if (impressao::ferramentaPresente("zbarimg") && impressao::ferramentaPresente("pdftoppm")) {
            // Bank 001, wallet 18, agreement 7654321: the nosso número drawn for 9008 whole.
            const QString nossoNumero =
                valor(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM MERVA_FIN.TITULO_RECEBER "
                                     "WHERE SEQUENCIAL_TITULO_RECEBER = 9008"))
                    .toString();
            const QDate vencimento =
                valor(QStringLiteral("SELECT DATA_VENCIMENTO FROM MERVA_FIN.TITULO_RECEBER "
                                     "WHERE SEQUENCIAL_TITULO_RECEBER = 9008"))
                    .toDateTime()
                    .date();
            EXPECT_EQ(impressao::codigoLidoNoPdf(componente, 1, pasta.path()),
                      codigoDeBarrasEsperado(QStringLiteral("001"), vencimento, 420000,
                                             QStringLiteral("000000") + nossoNumero.rightJustified(17, u'0') +
                                                 QStringLiteral("18")));
        }
        EXPECT_TRUE(shell.calls().back().file.endsWith(QStringLiteral("Merge.pdf")));
        const QString linha = valor(QStringLiteral("SELECT LINHA_DIGITAVEL_BOLETO FROM MERVA_FIN.TITULO_RECEBER "
                                                   "WHERE SEQUENCIAL_TITULO_RECEBER = 9001"))
                                  .toString();
        ASSERT_FALSE(linha.isEmpty());
        EXPECT_TRUE(textoPdf(shell.calls().back().file).contains(linha));
    }
    qputenv("TMPDIR", tmpdir);
}

} // namespace
