// The lookup and check routines that the manifest editor and its sub-forms call on the list.

#include "forms/C_PesquisaGlobal5.h"
#include "forms/exit_handler.h"
#include "frame/U_MERVA.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/mdfe_rotinas_lista.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/message_dialogs.h"

#include <QAbstractButton>

namespace {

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
    return controle && controle->isEnabled() && controle->isVisible() &&
           controle->focusPolicy() != Qt::NoFocus;
}

} // namespace

void TF_MDFe::ApertaF3(int Key, QAbstractButton* botao)
{
    // The click handler runs even on a disabled button; handlers check their own edit.
    if (Key == Qt::Key_F3 && botao)
        Q_EMIT botao->clicked(false);
}

void TF_MDFe::btnPesquisa(const QString& SQL, ui::DBEdit* edit, bool executaOnExit)
{
    mdfe::pesquisaParaEdit(SQL, edit, 3, executaOnExit);
}

void mdfe::pesquisaParaEdit(const QString& sql, ui::DBEdit* edit, int operadorPadrao, bool executaSaida)
{
    if (!F_PesquisaGlobal5)
        throw platform::Error(QStringLiteral("A pesquisa do módulo não está disponível."));
    const QVariant valor = F_PesquisaGlobal5->Open(sql, 1, 2, operadorPadrao, pgWordSearch);
    if (podeTerFoco(edit))
        edit->setFocus();
    if (valor.isNull() || !edit)
        return;
    escreveNoCampo(edit->link(), valor);
    if (executaSaida)
        if (const forms::ExitHandler saida = forms::onExit(edit))
            saida(nullptr);
}

void TF_MDFe::DBEditOnExit(const QString& tabela, const QString& coluna, const QString& SQL,
                           QWidget* controle, const QVariant& valor, const QString& condicao,
                           const QString& campoChave)
{
    ui::FieldLink& ligacao = ligacaoDe(controle);
    if (valor.isNull() || platform::FormatSettings::instance().toText(valor).isEmpty()) {
        escreveNoCampo(ligacao, QVariant());
        return;
    }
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

QString TF_MDFe::BuscaGTINProduto(int codigoEmpresa, int codigoProduto)
{
    db::Query query;
    query.setSqlText(mdfe::sql::gtinProduto());
    query.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresa);
    query.paramByName(QStringLiteral("codigo_produto")).setAsInteger(codigoProduto);
    query.open();
    const db::Field& ean = query.fieldByName(QStringLiteral("EAN"));
    return ean.isNull() ? QString() : ean.asString();
}

bool TF_MDFe::validaEmpresaEmitente()
{
    if (MainTable->state() != db::DataSetState::Insert)
        return true;
    db::Query query;
    query.setSqlText(QStringLiteral("SELECT CODIGO_EMPRESA FROM MERVA_FIS.EMPRESA WHERE CGC = :cnpj"));
    query.paramByName(QStringLiteral("cnpj"))
        .setValue(MainTable->fieldByName(QStringLiteral("EMITENTE_CNPJ")).value());
    query.open();
    if (query.recordCount() != 1)
        return true;
    const QVariant selecionada = empresaSelecionada();
    if (!selecionada.isNull() &&
        query.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat() == selecionada.toDouble())
        return true;
    ui::warning(QStringLiteral(
        "Operação não permitida! Empresa relacionada ao Emitente diferente da empresa selecionada!"));
    return false;
}
