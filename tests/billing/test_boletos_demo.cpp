// The demo database's slips: the five demo titles, one on each demo bank, go through the run as
// the host's receivables screen starts it.

#include "billing/U_EdocImpressaoBoleto.h"
#include "billing/cobrebemx.h"
#include "billing/geracao_boleto.h"
#include "forms/U_Preview.h"
#include "platform/core/error.h"
#include "platform/report/preview.h"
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
        erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("demo_homologacao")), arquivo);
        db::Database base(db::kSharedDatabaseName);
        base.attachHandle(sql.name());
        base.connection().execute(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"), {});
        const auto valor = [&](const QString& s) {
            const db::Connection::Result r = base.connection().select(s, {});
            return r.rows.empty() ? QVariant() : r.rows.front().front();
        };
        desktop::RecordingShell shell;
        ui::ScriptedDialogs dialogs;
        ui::ScriptedModals modals;
        billing::cobrebemx::GravadorCobreBemX componente;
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

        const size_t abertos = shell.calls().size();
        dialogs.answer(ui::Button::Ok); // nothing printed by the recording component: the clerk is told
        EXPECT_TRUE(gera({9008, 9001}));
        ASSERT_EQ(componente.impressoes().size(), 1u);
        EXPECT_TRUE(billing::cobrebemx::GravadorCobreBemX::textos(componente.impressoes()[0])
                        .contains(QStringLiteral("Documento.NumeroDocumento = R-9008")));
        ASSERT_EQ(shell.calls().size(), abertos + 1);
        EXPECT_TRUE(shell.calls().back().file.endsWith(QStringLiteral("Merge.pdf")));
        const QString linha = valor(QStringLiteral("SELECT LINHA_DIGITAVEL_BOLETO FROM MERVA_FIN.TITULO_RECEBER "
                                                   "WHERE SEQUENCIAL_TITULO_RECEBER = 9001"))
                                  .toString();
        ASSERT_FALSE(linha.isEmpty());
        EXPECT_TRUE(textoPdf(shell.calls().back().file).contains(linha));
        base.close();
    }
    qputenv("TMPDIR", tmpdir);
}

} // namespace
