/*
 * Runs the lookups of the manifest screens and puts their results into data-aware controls. A
 * search or a code-to-description query yields a value, and escreveNoCampo stores it through the
 * control's field link, so the record goes into edit first. F3 takes its own path: the key handler
 * set by ligaF3 passes it to ApertaF3, which emits the button's click. Nothing is kept between
 * calls.
 */
#include "mdfe/mdfe_rotinas.h"

#include "forms/C_PesquisaGlobal5.h"
#include "forms/exit_handler.h"
#include "forms/key_down_handler.h"
#include "frame/U_MERVA.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/message_dialogs.h"

#include <QAbstractButton>
#include <QPointer>

namespace {

// A null control fails all three casts as well and ends in the error, with an empty name in the
// message.
ui::FieldLink& ligacaoDe(QWidget* controle)
{
    if (auto* texto = qobject_cast<ui::DBText*>(controle))
        return texto->link();
    if (auto* edit = qobject_cast<ui::DBEdit*>(controle))
        return edit->link();
    if (auto* memo = qobject_cast<ui::DBMemo*>(controle))
        return memo->link();
    throw platform::Error(QStringLiteral("O controle \"%1\" não está ligado a um campo.")
                              .arg(controle ? controle->objectName() : QString()));
}

// Writes into the control's field, putting its record into edit as typing would.
void escreveNoCampo(ui::FieldLink& ligacao, const QVariant& valor)
{
    // Without a field, or when the record does not go into edit, the control and its field stay as
    // they were.
    db::Field* campo = ligacao.field();
    if (!campo || !ligacao.beginUserEdit())
        return;
    campo->setValue(valor);
    // The control shows the field again, not the text it held before.
    ligacao.setModified(false);
    ligacao.refresh();
}

bool podeTerFoco(const QWidget* controle)
{
    // isVisible is also false while a parent is hidden, as for an edit on a tab page not being
    // shown.
    return controle && controle->isEnabled() && controle->isVisible() &&
           controle->focusPolicy() != Qt::NoFocus;
}

} // namespace

namespace mdfe {

void ApertaF3(int Key, QAbstractButton* botao)
{
    // The click handler runs even on a disabled button; handlers check their own edit.
    if (Key == Qt::Key_F3 && botao)
        Q_EMIT botao->clicked(false);
}

void ligaF3(QWidget* edit, QAbstractButton* botao)
{
    // QPointer turns null when the button is destroyed, so a handler that outlives its button does
    // nothing.
    QPointer<QAbstractButton> alvo(botao);
    forms::setOnKeyDown(edit, [alvo](QObject*, int& Key, Qt::KeyboardModifiers) {
        if (Key != Qt::Key_F3 || !alvo)
            return;
        ApertaF3(Key, alvo);
        // Clearing the key tells the code after this handler that F3 has been dealt with.
        Key = 0;
    });
}

void btnPesquisa(const QString& SQL, ui::DBEdit* edit, bool executaOnExit, const db::Params& parametros)
{
    pesquisaParaEdit(SQL, edit, 3, executaOnExit, parametros);
}

void pesquisaParaEdit(const QString& sql, ui::DBEdit* edit, int operadorPadrao, bool executaSaida,
                      const db::Params& parametros)
{
    const QVariant valor = pesquisaGlobal5().Open(sql, 1, 2, operadorPadrao, pgWordSearch, QString(), parametros);
    // The focus returns to the edit even when the search gives null; the field then keeps its
    // value.
    if (podeTerFoco(edit))
        edit->setFocus();
    if (valor.isNull() || !edit)
        return;
    escreveNoCampo(edit->link(), valor);
    // Runs after the write, so a handler that reads the field finds the chosen code.
    if (executaSaida)
        if (const forms::ExitHandler saida = forms::onExit(edit))
            saida(nullptr);
}

void DBEditOnExit(const QString& tabela, const QString& coluna, const QString& SQL, QWidget* controle,
                  const QVariant& valor, const QString& condicao, const QString& campoChave)
{
    ui::FieldLink& ligacao = ligacaoDe(controle);
    if (valor.isNull() || platform::FormatSettings::instance().toText(valor).isEmpty()) {
        escreveNoCampo(ligacao, QVariant());
        return;
    }
    // When the query finds no row this stays null, and writing it below removes the previous
    // description.
    QVariant descricao;
    if (!SQL.isEmpty()) {
        db::Query query;
        query.setSqlText(SQL);
        query.paramByName(campoChave).setValue(valor);
        query.open();
        if (!query.isEmpty())
            descricao = query.fieldByName(coluna).value();
    } else {
        descricao = BuscaValorCampo(tabela, coluna, campoChave, condicao, valor);
    }
    escreveNoCampo(ligacao, descricao);
}

QString BuscaGTINProduto(int codigoEmpresa, int codigoProduto)
{
    db::Query query;
    query.setSqlText(sql::gtinProduto());
    query.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresa);
    query.paramByName(QStringLiteral("codigo_produto")).setAsInteger(codigoProduto);
    query.open();
    // The query selects from DUAL and so returns a row even for a product without a code; only the
    // null needs handling.
    const db::Field& ean = query.fieldByName(QStringLiteral("EAN"));
    return ean.isNull() ? QString() : ean.asString();
}

bool vazio(const db::Field& campo)
{
    return campo.isNull() || campo.asString().trimmed().isEmpty();
}

void recusa(const QString& texto)
{
    ui::error(texto);
    // The exception unwinds the calling action, so callers need no return after a refusal.
    throw platform::Abort();
}

} // namespace mdfe
