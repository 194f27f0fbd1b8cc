// The demo database's slips: the five demo titles, one on each demo bank, go through the run as
// the host's receivables screen starts it.

#include "billing/geracao_boleto.h"
#include "boletos_fixture.h"
#include "frame/U_MERVA.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"

#include <QTemporaryDir>

namespace {

TEST(BoletosDemoTest, EveryDemoTitleGivesAStoredSlipAMailAndAPageOfTheMergedFile)
{
    QTemporaryDir pasta;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(pasta.path()));
    erp::registerRoutines();
    const QString arquivo = pasta.filePath(QStringLiteral("demo.db"));
    erp::createDatabaseFile(arquivo);
    {
        erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("demo_boletos")), arquivo);
        db::Database base(db::kSharedDatabaseName);
        base.attachHandle(sql.name());
        base.connection().execute(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"), {});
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

        const auto valor = [&](const QString& s) {
            const db::Connection::Result r = base.connection().select(s, {});
            return r.rows.empty() ? QVariant() : r.rows.front().front();
        };
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIN.TITULO_RECEBER_BOLETO")).toInt(), 5);
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.NOTIFICACAO WHERE DESTINATARIO = "
                                       "'financeiro@terminaldemo.com.br;contasareceber@terminaldemo.com.br'"))
                      .toInt(),
                  5);
        ASSERT_EQ(janelas.size(), 1);
        EXPECT_TRUE(janelas.front().contains(QStringLiteral("está acabando!!")));
        ASSERT_EQ(shell.calls().size(), 1u);
        EXPECT_EQ(shell.calls().front().kind, desktop::RecordingShell::Kind::Open);
        const QString texto = textoPdf(shell.calls().front().file);
        const db::Connection::Result linhas = base.connection().select(
            QStringLiteral("SELECT LINHA_DIGITAVEL_BOLETO FROM MERVA_FIN.TITULO_RECEBER "
                           "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 9001 AND 9005"),
            {});
        ASSERT_EQ(linhas.rows.size(), 5u);
        for (const auto& linha : linhas.rows)
            EXPECT_TRUE(texto.contains(linha.front().toString())) << linha.front().toString().toStdString();
        EXPECT_TRUE(dialogs.records().empty());
        base.close();
    }
    qputenv("TMPDIR", tmpdir);
}

} // namespace
