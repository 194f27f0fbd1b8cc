#pragma once

#include "forms/C_DetailGrid5.h"

#include <QPointer>
#include <QString>

class IImplementsEdoc;
class QLabel;

namespace db {
class Database;
class Query;
} // namespace db

namespace ui {
class DataSource;
class DBMemo;
} // namespace ui

// The observation dialog of the document managers: edits the free observation of the documents
// selected in the calling manager and, on "Grava", writes it to every one of them in one
// transaction. The caller fills it through the setters, in this order, shows it modally and
// releases it.
class TF_eDocObservacao : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_eDocObservacao(QWidget* parent = nullptr);
    ~TF_eDocObservacao() override;

    QLabel* Label1;
    // Bound to OBSERVACOES of the caller's observation query.
    ui::DBMemo* DBMemo1;

    // The status letter of the first selected document: "C" makes the text read-only.
    void prc_set_situacaoDocumento(const QString& situacao);
    // The kind of the observation row: "ne" inbound note, "ns" outbound note, "ct" CT-e, "mdf"
    // manifest; anything else is taken as an outbound note.
    void prc_set_tipoObservacao(const QString& tipo);
    // The connection whose transaction the writers use.
    void prc_set_database(db::Database* database);
    void prc_set_dsObservacoes(ui::DataSource* dataSource);
    // The calling manager, asked again for its current selection when saving.
    void prc_set_telaEdoc(IImplementsEdoc* telaEdoc);

    void B_GravaClick() override;
    // Writes the memo's text through the writer of the observation's kind.
    void gravaObservacoes();

    // The writers, each over the selection the caller's interface returned (nothing for none).
    void gravarObservacaoSaida(db::Query* selecao);
    void gravarObservacaoEntrada(db::Query* selecao);
    void gravarObservacaoCTe(db::Query* selecao);
    void gravarObservacaoMDFe(db::Query* selecao);

protected:
    void FormShow() override;

private:
    struct Destino;
    void gravarObservacao(db::Query* selecao, const Destino& destino);

    QString _situacao;
    QString _tipoObservacao;
    QPointer<db::Database> _database;
    QPointer<ui::DataSource> _dataSource;
    IImplementsEdoc* _telaEdoc = nullptr;
};
