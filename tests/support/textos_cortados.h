#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringList>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTableView>
#include <QRegularExpression>
#include <QTextDocument>

// What a user would see cut off on a window as it is now: labels, edits, every item of a combo
// box, buttons, group titles, tabs, and grid columns narrower than their titles or values or
// beyond the grid's width. Each entry names the control and the text that does not fit.
inline QStringList textosCortados(QWidget& janela)
{
    QStringList cortes;
    const auto corta = [&](const QWidget* w, const QString& texto) {
        cortes << QStringLiteral("%1: %2").arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                         : w->objectName(),
                                               texto);
    };
    const auto semMnemonico = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("&(?!&)"))); };
    const auto widgets = janela.findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(&janela) || !w->window()->isVisible() || w->window() != &janela)
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString t = semMnemonico(label->text());
            if (!t.isEmpty() && !label->wordWrap() && !Qt::mightBeRichText(t) &&
                fm.horizontalAdvance(t) > label->contentsRect().width() - 2 * label->margin())
                corta(w, t);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            QStyleOptionFrame opcao;
            opcao.initFrom(edit);
            opcao.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
            const QRect area = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opcao, edit);
            const QMargins margens = edit->textMargins();
            const int livre = area.width() - margens.left() - margens.right() - 4 - 20 * int(edit->actions().size());
            const QString t = edit->displayText();
            if (!t.isEmpty() && fm.horizontalAdvance(t) > livre)
                corta(w, t);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox opcao;
            opcao.initFrom(combo);
            opcao.editable = combo->isEditable();
            const int livre =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, combo).width() - 4;
            for (int i = 0; i < combo->count(); ++i)
                if (fm.horizontalAdvance(combo->itemText(i)) > livre)
                    corta(w, combo->itemText(i));
        } else if (auto* botao = qobject_cast<QAbstractButton*>(w)) {
            if (!botao->text().isEmpty() && botao->width() < botao->sizeHint().width())
                corta(w, semMnemonico(botao->text()));
        } else if (auto* grupo = qobject_cast<QGroupBox*>(w)) {
            if (fm.horizontalAdvance(grupo->title()) + 16 > grupo->width())
                corta(w, grupo->title());
        } else if (auto* abas = qobject_cast<QTabBar*>(w)) {
            // Narrower than its tabs need: some are elided or scrolled away.
            if (abas->width() < abas->sizeHint().width())
                for (int i = 0; i < abas->count(); ++i)
                    if (abas->isTabVisible(i))
                        corta(w, abas->tabText(i));
        } else if (auto* grade = qobject_cast<QTableView*>(w)) {
            QHeaderView* titulos = grade->horizontalHeader();
            for (int c = 0; c < titulos->count(); ++c) {
                if (grade->isColumnHidden(c))
                    continue;
                const int valores = std::min(static_cast<QAbstractItemView*>(grade)->sizeHintForColumn(c), 420);
                if (grade->columnWidth(c) + 1 < std::max(valores, titulos->sectionSizeHint(c)))
                    corta(w, grade->model()->headerData(c, Qt::Horizontal).toString());
            }
            if (grade->horizontalScrollBar()->maximum() > 0)
                corta(w, QStringLiteral("colunas além da largura da grade"));
        }
    }
    return cortes;
}
