/*
 * Lets the user edit one observation text and writes it to each document selected in the calling
 * manager. Saving asks the manager for its current selection, picks table, column and key by the
 * observation kind, and passes them to one shared writer. The writer asks for confirmation when
 * several documents are selected and updates them in a single transaction. The setters have to run
 * before the dialog is shown, since showing it reads the status and saving needs both the manager
 * and the database.
 */
#include "edoc_companions/U_eDocObservacao.h"

#include "edoc_core/U_ControleTipoDocumento.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/message_dialogs.h"

#include <QLabel>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

// Where one kind of document keeps its observation, and how the user is asked before one text
// goes to several of them.
struct TF_eDocObservacao::Destino
{
    // Table, column and key are pasted into the SQL text, so they must be fixed names from this
    // code, not user input.
    const char* tabela;
    const char* coluna;
    // Used three ways: as the key column of the table, as the parameter name and as the field read
    // from the selection. The selection must therefore expose its key under exactly this name.
    const char* chave;
    QString pergunta;
};

namespace {

// Both %1 marks are filled by the single arg call, so "CTe" yields "CTe" and "CTe´s".
QString pergunta(const char* documento)
{
    return QStringLiteral("Atenção! Existe mais de uma %1 selecionada. Esta observação será aplicada em todas %1´s "
                          "selecionadas.\rCofirma a operação?")
        .arg(QLatin1String(documento));
}

} // namespace

TF_eDocObservacao::TF_eDocObservacao(QWidget* parent) : TF_DetailGrid5(parent)
{
    setObjectName(QStringLiteral("F_eDocObservacao"));
    setWindowTitle(QStringLiteral("Observações"));
    auto* layout = new QVBoxLayout(clientArea());
    Label1 = new QLabel(QStringLiteral("Observações"), clientArea());
    Label1->setObjectName(QStringLiteral("Label1"));
    DBMemo1 = new ui::DBMemo(clientArea());
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    // Only the field name is fixed here; the memo shows nothing from the database until
    // prc_set_dsObservacoes supplies the source.
    DBMemo1->setDataField(QStringLiteral("OBSERVACOES"));
    Label1->setBuddy(DBMemo1);
    layout->addWidget(Label1);
    layout->addWidget(DBMemo1, 1);
    // Nothing to insert here: the button and its key are gone.
    setToolButtonVisible(B_Novo, false);
    Novo1->setEnabled(false);
    resize(560, 360);
    FirstTabField = DBMemo1;
}

TF_eDocObservacao::~TF_eDocObservacao() = default;

void TF_eDocObservacao::prc_set_situacaoDocumento(const QString& situacao)
{
    _situacao = situacao;
}

void TF_eDocObservacao::prc_set_tipoObservacao(const QString& tipo)
{
    _tipoObservacao = tipo;
}

void TF_eDocObservacao::prc_set_database(db::Database* database)
{
    _database = database;
}

void TF_eDocObservacao::prc_set_dsObservacoes(ui::DataSource* dataSource)
{
    _dataSource = dataSource;
    DBMemo1->setDataSource(dataSource);
}

void TF_eDocObservacao::prc_set_telaEdoc(IImplementsEdoc* telaEdoc)
{
    // A plain pointer, unlike the guarded database and data source: the manager must outlive the
    // dialog, since saving calls it.
    _telaEdoc = telaEdoc;
}

void TF_eDocObservacao::FormShow()
{
    TF_DetailGrid5::FormShow();
    // Evaluated on showing, so the status has to be set beforehand; a later change would not alter
    // the memo until the next showing.
    DBMemo1->setReadOnly(_situacao == QLatin1String("C"));
    DBMemo1->moveCursor(QTextCursor::End);
}

void TF_eDocObservacao::B_GravaClick()
{
    // The dialog closes whether the text was written, declined or refused by the database.
    gravaObservacoes();
    close();
}

// The selection is fetched at the moment of saving and not when the dialog opens. "ns" has no
// branch of its own and reaches the outbound note through the final else.
void TF_eDocObservacao::gravaObservacoes()
{
    if (!_telaEdoc)
        return;
    if (_tipoObservacao == QLatin1String("ne"))
        gravarObservacaoEntrada(_telaEdoc->selecionarNFe());
    else if (_tipoObservacao == QLatin1String("ct"))
        gravarObservacaoCTe(_telaEdoc->selecionarCTe());
    else if (_tipoObservacao == QLatin1String("mdf"))
        // A manifest keeps its observation as its complementary information, never on a note.
        gravarObservacaoMDFe(_telaEdoc->selecionarMDFe());
    else
        gravarObservacaoSaida(_telaEdoc->selecionarNFe());
}

void TF_eDocObservacao::gravarObservacaoSaida(db::Query* selecao)
{
    gravarObservacao(selecao, {"MERVA_MAT.NOTA_SAIDA", "OBSERVACOES_CORPO", "ID_NOTA_FISCAL", pergunta("NFe")});
}

void TF_eDocObservacao::gravarObservacaoEntrada(db::Query* selecao)
{
    gravarObservacao(selecao,
                     {"MERVA_MAT.NOTA_ENTRADA", "OBSERVACOES_ADICIONAIS", "ID_NOTA_FISCAL", pergunta("NFe")});
}

void TF_eDocObservacao::gravarObservacaoCTe(db::Query* selecao)
{
    gravarObservacao(selecao, {"MERVA_FIS.CTE", "OBSERVACOES_GERAIS", "ID_CTE", pergunta("CTe")});
}

void TF_eDocObservacao::gravarObservacaoMDFe(db::Query* selecao)
{
    gravarObservacao(selecao, {"MERVA_FIS.MDFE", "INFORMACAO_COMPLEMENTAR", "ID_MDFE",
                               QStringLiteral("Atenção! Existe mais de um MDFe selecionado. Esta observação será "
                                              "aplicada em todos os MDFe´s selecionados.\rConfirma a operação?")});
}

// Replaces the stored observation of each selected document with the memo's text. It does nothing
// without a selection or once the database object is gone, and an empty selection passes through
// without a question or an update.
void TF_eDocObservacao::gravarObservacao(db::Query* selecao, const Destino& destino)
{
    if (!selecao || !_database)
        return;
    if (!selecao->active())
        selecao->open();
    // Going to the last row before counting makes a query that fetches in steps reach its end, so
    // that recordCount can tell one document from several.
    selecao->last();
    selecao->first();
    if (selecao->recordCount() > 1 &&
        ui::messageDlg(ui::DialogKind::Warning, QStringLiteral("Atenção"), destino.pergunta,
                       ui::Buttons(ui::Button::Yes) | ui::Button::No) != ui::Button::Yes)
        return;

    const QString chave = QLatin1String(destino.chave);
    db::Query query(nullptr, _database->databaseName());
    // For a CT-e the text becomes "BEGIN UPDATE MERVA_FIS.CTE SET OBSERVACOES_GERAIS =
    // :observacoes WHERE ID_CTE = :ID_CTE; END;". The observation travels as a parameter, so
    // quotes in it cannot break the statement.
    query.setSqlText(QStringLiteral("BEGIN UPDATE %1 SET %2 = :observacoes WHERE %3 = :%3; END;")
                         .arg(QLatin1String(destino.tabela), QLatin1String(destino.coluna), chave));
    const QString texto = DBMemo1->toPlainText();
    try {
        // The commit comes only after the last row, so an exception on any row skips it. The
        // transaction object is destroyed before the catch block runs, so the error message does
        // not appear while it is still alive.
        db::Transaction transacao(*_database, db::Transaction::Nesting::Adopt);
        for (selecao->first(); !selecao->eof(); selecao->next()) {
            query.paramByName(chave).setAsFloat(selecao->fieldByName(chave).asFloat());
            query.paramByName(QStringLiteral("observacoes")).setAsString(texto);
            query.execSql();
        }
        transacao.commit();
    } catch (const std::exception& e) {
        ui::error(QStringLiteral("Problemas ao gravar Observações!\r") + platform::messageOf(e));
    }
}
