#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <vector>

namespace report {
class Document;
}

// The print layouts of notes on pre-printed forms: fields placed on the paper, kept as JSON in
// MERVA_FIS.LAYOUT_NOTA_FISCAL.LAYOUT (the format is described in docs/notas_formulario.md).

// One field on the paper. `origem` "nota" reads the note's column `campo`, "item" the item's (one
// line per item, the first at the field's place), "retencao" the VAT-withholding receipt's, "texto"
// prints `campo` itself.
struct CampoLayoutNota
{
    QString origem = QStringLiteral("nota");
    QString campo;
    QRectF retangulo; // millimetres from the paper's top-left corner
    double tamanho = 8; // points
    bool negrito = false;
    QString alinhamento = QStringLiteral("esquerda"); // "esquerda", "centro", "direita"
    QString formato; // "valor": two decimals with thousands; else the column's text
};

// The forms in the printer: 18 x 18 cm, whatever the layout.
inline const QSizeF kPapelNotaFormulario{180, 180}; // millimetres

struct LayoutNota
{
    double alturaLinhaItem = 5;
    int linhasItem = 16; // item lines a form holds; more items continue on further forms
    std::vector<CampoLayoutNota> campos;
};

// Reads a stored layout; an empty text is an empty layout. A text that is not
// a layout fails with an error saying so.
LayoutNota lerLayoutNota(const QByteArray& json);
QByteArray gravarLayoutNota(const LayoutNota& layout);

// The forms' paper as the printer takes it: a custom size named "Custom", without margins.
QPageLayout paginaLayoutNota();

bool origemLayoutNotaValida(const QString& origem);

// The note laid out on its forms: every "nota", "retencao" and "texto" field on each form, the
// items in turn. A note's print has no receipt: its "retencao" fields stay empty.
report::Document desenharNota(const LayoutNota& layout, const QVariantMap& nota,
                              const std::vector<QVariantMap>& itens, const QVariantMap& retencao = {});

// Rows with a few values of every kind, for the designer's preview.
QVariantMap notaDemonstracao();
std::vector<QVariantMap> itensDemonstracao();
