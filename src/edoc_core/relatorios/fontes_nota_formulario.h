#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace db {
class Query;
}

// The data a layout of notes on pre-printed forms can place: the note's header row (`Q_NotaFiscal`,
// pipeline "RBpp_NotaFiscal"), its items (`Q_ItemNota`, "RBpp_ItemNota") and the VAT-withholding
// receipt (`Q_Imprime_Comprovante_Retencao`, "RBpp_Imprime_Comprovante_Retencao"). Both managers'
// printing and the layout designer take the queries from here, so the designer offers exactly what
// the printing fills.

struct FonteLayoutNota
{
    QString origem;   // the layout's `origem` that reads this source
    QString pipeline; // the pipeline's name
    QString parametro; // the query's one parameter
    QString sql;
};

// The three sources, in the designer's order.
const std::vector<FonteLayoutNota>& fontesLayoutNota();
const FonteLayoutNota* fonteLayoutNota(const QString& origem);

// The columns a source gives, in the query's order (read from the database's answer, so that a
// column added to the query is offered at once).
QStringList camposFonteLayoutNota(const QString& origem);

// The current row of a data set by column name (upper case); a name repeated in the row keeps its
// first column, as the report pipelines read it.
QVariantMap linhaFonteLayoutNota(const db::Query& dados);

// The note and item queries of one print: opening the note reopens its items
// (`Q_NotaFiscalAfterScroll`).
class FontesDadosNota : public QObject
{
public:
    explicit FontesDadosNota(QObject* parent = nullptr);
    ~FontesDadosNota() override;

    // `prepararFontesDadosNota`: opens both queries for the note.
    void prepararFontesDadosNota(double id_nota_fiscal);
    void Q_NotaFiscalAfterScroll();

    QVariantMap nota() const;
    std::vector<QVariantMap> itens() const;

    db::Query& Q_NotaFiscal;
    db::Query& Q_ItemNota;
};
