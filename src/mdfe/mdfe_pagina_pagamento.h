#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

enum class AcaoRegistro;

class QToolButton;
class QWidget;
namespace db {
class DataSet;
class Query;
} // namespace db
namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

namespace mdfe {

class EditorDocumentos;

// The sub-page "Pagamento de Frete" of the manifest editor's page "Transporte": the freight
// payments, edited one at a time in the freight-payment editor and checked before each post. A
// payment goes either to a bank account or through a payment institution with a PIX key.
class PaginaPagamento : public QObject
{
    Q_OBJECT
public:
    PaginaPagamento(EditorDocumentos& editor, db::Query& pagamento, ui::DataSource* dsPagamento,
                    QWidget* pagina, QObject* parent = nullptr);
    ~PaginaPagamento() override;

    QWidget* PNL_PagFreteBotoes;
    QToolButton* B_AddPagFrete;
    QToolButton* B_ModPagFrete;
    QToolButton* B_ExcluiPagFrete;
    ui::DBGrid* CXG_PagamentoFrete;

    void setMascaraCnpj(const QString& cnpj) { m_mascaraCnpj = cnpj; }

    void B_AddPagFreteClick();
    void B_ModPagFreteClick();
    void B_ExcluiPagFreteClick();
    void Q_PagamentoFreteAfterOpen(db::DataSet& DataSet);
    void Q_PagamentoFreteAfterInsert(db::DataSet& DataSet);
    void Q_PagamentoFreteBeforePost(db::DataSet& DataSet);
    void Q_PagamentoFreteBeforeDelete(db::DataSet& DataSet);

private:
    void editaPagamento(AcaoRegistro acao);
    void excluiDetalhesPagamentoFrete(const QVariant& idPagamento);

    EditorDocumentos& m_editor;
    db::Query& m_pagamento;
    ui::DataSource* m_dsPagamento;
    QString m_mascaraCnpj;
};

} // namespace mdfe
