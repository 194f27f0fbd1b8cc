#pragma once

#include "edoc_core/gerenciador_servidor.h"
#include "platform/desktop/shell.h"
#include "platform/ui/scripted_ui.h"
#include "standin/erp/sql_connection.h"
#include "support/test_queries.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/types.h>
#include <utility>
#include <vector>

// A company that e-mails its slips, a customer with two finance addresses, note 1236 (sequence 3)
// with three titles on banks 001 (9001), 104 (9002) and 237 (9003), each bank with its agency,
// account and portfolio, and the slip e-mail's text. Slips and merged files go to a folder of the
// test's own (TMPDIR); the desktop is a recording shell and every dialog is scripted.
class BoletosFixture : public ::testing::Test
{
protected:
    BoletosFixture();
    ~BoletosFixture() override;

    void exec(const QString& sql, const db::Params& params = {}) { m_db.exec(sql, params); }
    QVariant valor(const QString& sql, const db::Params& params = {}) { return scalar(m_db, sql, params); }
    int contagem(const QString& tabela)
    {
        return valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).toInt();
    }
    // Every row of a query, each a list of its values.
    QList<QVariantList> linhas(const QString& sql);

    // Key lists as the managers and the receivables screen fill them.
    void notasNaChave(int chave, const QList<int>& sequenciais);
    // The texts the dialogs showed, "kind: text".
    QStringList dialogos() const;
    QString pasta() const { return m_pasta.path(); }

    TestDatabase m_db;
    desktop::RecordingShell shell;
    ui::ScriptedDialogs dialogs;

private:
    QTemporaryDir m_pasta;
    QByteArray m_tmpdirAnterior;
};

// The server-mode manager as the slip routines see it: what its log received.
class GerenciadorServidorGravado : public IGerenciadorServidor
{
public:
    GerenciadorServidorGravado() { registrarGerenciadorServidor(this); }
    ~GerenciadorServidorGravado() { registrarGerenciadorServidor(nullptr); }
    bool isShowing() const override { return mostrando; }
    bool paginaNFeVisivel() const override { return nfe; }
    bool paginaNFSeVisivel() const override { return nfse; }
    void exibirLog(const QString& texto, const QColor& cor) override { linhas.emplace_back(texto, cor); }

    bool mostrando = true;
    bool nfe = false;
    bool nfse = false;
    std::vector<std::pair<QString, QColor>> linhas;
};

// A database file opened as the shared connection while it lives, with the session's NLS set: a
// desktop's view of the ERP's database (a process of its own opens one too).
class BaseCompartilhada
{
public:
    explicit BaseCompartilhada(const QString& arquivo);
    ~BaseCompartilhada();
    BaseCompartilhada(const BaseCompartilhada&) = delete;
    BaseCompartilhada& operator=(const BaseCompartilhada&) = delete;

    db::Connection& conexao();
    // The first column of the first row; null without rows.
    QVariant valor(const QString& sql);

private:
    std::unique_ptr<erp::SqlConnection> m_sql;
    std::unique_ptr<db::Database> m_base;
};

// The demo database, made fresh in a folder of the test's own (TMPDIR points there while it
// lives), as the shared connection with the session's NLS set.
class BancoDemonstracao
{
public:
    BancoDemonstracao();
    ~BancoDemonstracao();
    BancoDemonstracao(const BancoDemonstracao&) = delete;
    BancoDemonstracao& operator=(const BancoDemonstracao&) = delete;

    QString pasta() const { return m_pasta.path(); }
    db::Connection& conexao() { return m_base->conexao(); }
    QVariant valor(const QString& sql) { return m_base->valor(sql); }

private:
    QTemporaryDir m_pasta;
    QByteArray m_tmpdirAnterior;
    std::unique_ptr<BaseCompartilhada> m_base;
};

// A desktop of its own: a process that opens the database file, puts the titles in key list 10 and
// runs the receivables screen's slip run on them (operation "I", e-mails on), with a recording shell
// and scripted dialogs. `antes` runs in that process first (a trace, a wait for a start signal). The
// process ends with 0 when the run returned and 1 when it raised.
pid_t iniciaEstacao(const QString& arquivo, const QList<int>& titulos,
                    const std::function<void(BaseCompartilhada&)>& antes = {});
// The process's exit code; -1 when it did not end by itself within two minutes (it is killed).
int aguardaProcesso(pid_t processo);

// The 44 digits of the bar code of a slip of `banco` falling due on `vencimento` for `centavos`
// with the bank's free field, its factor and general check digit worked out here, apart from the
// slip engine.
QString codigoDeBarrasEsperado(const QString& banco, const QDate& vencimento, qint64 centavos,
                               const QString& campoLivre);

// The text of a PDF as pdftotext reads it, runs of blanks as one.
QString textoPdf(const QString& pdf);
