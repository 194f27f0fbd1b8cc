#include "platform/ui/db_controls.h"

#include "platform/db/dataset.h"
#include "platform/db/edit_mask.h"
#include "platform/ui/calendar_popup.h"
#include "platform/ui/data_source.h"
#include "platform/ui/focus_frame.h"
#include "platform/ui/guarded.h"
#include "platform/ui/masked_typing.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStyleOptionComboBox>

namespace ui {

namespace {

bool sameKey(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA), db = b.toDouble(&okB);
    if (okA && okB)
        return da == db;
    return a.toString() == b.toString();
}

} // namespace

QString captionOf(const QWidget* control)
{
    if (!control)
        return {};
    const auto labels = control->window()->findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        if (label->buddy() != control)
            continue;
        QString text = label->text();
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        return text.trimmed().remove(QRegularExpression(QStringLiteral(":$")));
    }
    // A control alone in a group box (a memo) is known by the box's title.
    if (const auto* box = qobject_cast<const QGroupBox*>(control->parentWidget()))
        return box->title();
    return {};
}

// ------------------------------------------------------------------------------------------------

FieldLink::FieldLink(QObject* parent, std::function<void()> refresh, std::function<void()> write)
    : QObject(parent), m_refresh(std::move(refresh)), m_write(std::move(write))
{}

void FieldLink::setDataSource(DataSource* dataSource)
{
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = dataSource;
    if (dataSource) {
        connect(dataSource, &DataSource::dataChange, this, [this](db::Field* changed) {
            if (m_inEdit)
                return;
            if (!changed) {
                m_modified = false; // another row: nothing typed belongs to it
                refresh();
            } else if (changed->fieldName().compare(m_dataField, Qt::CaseInsensitive) == 0) {
                refresh();
            }
        });
        connect(dataSource, &DataSource::stateChange, this, [this] {
            if (m_inEdit)
                return;
            if (!editing())
                m_modified = false; // posted or cancelled
            refresh();
        });
        connect(dataSource, &DataSource::aboutToPost, this, &FieldLink::writePending);
        connect(dataSource, &DataSource::dataSetChanged, this, [this] {
            m_modified = false;
            refresh();
        });
    }
    refresh();
}

void FieldLink::setDataField(const QString& name)
{
    m_dataField = name;
    m_modified = false;
    refresh();
}

db::DataSet* FieldLink::dataSet() const
{
    return m_dataSource ? m_dataSource->dataSet() : nullptr;
}

db::Field* FieldLink::field() const
{
    db::DataSet* ds = dataSet();
    return ds && ds->active() && !m_dataField.isEmpty() ? ds->findField(m_dataField) : nullptr;
}

bool FieldLink::editing() const
{
    const db::DataSet* ds = dataSet();
    return ds && ds->inEditOrInsert();
}

bool FieldLink::beginUserEdit()
{
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active() || !field())
        return false;
    if (!ds->inEditOrInsert()) {
        if (!m_dataSource->autoEdit())
            return false;
        m_inEdit = true;
        try {
            ds->edit();
        } catch (...) {
            m_inEdit = false;
            throw;
        }
        m_inEdit = false;
    }
    m_modified = true;
    return ds->inEditOrInsert();
}

void FieldLink::writePending()
{
    if (!m_modified || !field() || !editing())
        return;
    // A value refused while it is written is reported under the caption the user typed it at.
    const QString caption = captionOf(qobject_cast<const QWidget*>(parent()));
    if (!caption.isEmpty())
        field()->setDisplayLabel(caption);
    m_write();
    m_modified = false;
}

void FieldLink::refresh()
{
    if (m_refresh)
        m_refresh();
}

// ------------------------------------------------------------------------------------------------

DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent), m_link(new FieldLink(
                             this, [this] { refresh(); }, [this] { write(); }))
{
    fillFromFirstBlank(*this);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (m_settingText)
            return;
        runGuarded([&] {
            if (!m_link->beginUserEdit()) {
                refresh();
                return;
            }
            QString text = typed;
            if (m_charCase == CharCase::Upper)
                text = text.toUpper();
            else if (m_charCase == CharCase::Lower)
                text = text.toLower();
            if (text != this->text()) {
                const int cursor = cursorPosition();
                m_settingText = true;
                setText(text);
                setCursorPosition(cursor);
                m_settingText = false;
            }
        });
    });
}

void DBEdit::refresh()
{
    if (m_link->modified())
        return;
    const db::Field* f = m_link->field();
    // The field's mask types the value, literals put in as the user goes.
    const QString mask = f ? db::inputMaskOf(f->editMask()) : QString();
    if (mask != inputMask()) {
        m_settingText = true;
        setInputMask(mask);
        m_settingText = false;
    }
    const bool typing = hasFocus() || m_link->editing() || !mask.isEmpty();
    showText(!f ? QString() : (typing ? f->editText() : f->displayText()));
}

void DBEdit::showText(const QString& text)
{
    m_settingText = true;
    setText(text);
    m_settingText = false;
}

void DBEdit::write()
{
    if (db::Field* f = m_link->field())
        f->setEditText(inputMask().isEmpty() ? text() : db::unmaskText(f->editMask(), displayText()));
}

void DBEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    refresh();
    // Showing the value again put the cursor at the end; arrived from the keyboard, typing starts
    // at the first blank of a mask, as it would in any masked edit.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason &&
        event->reason() != Qt::ActiveWindowFocusReason)
        placeCursorForTyping(*this);
}

void DBEdit::keyPressEvent(QKeyEvent* event)
{
    if (opensCalendar(*event)) {
        const db::Field* f = m_link->field();
        if (f && (f->dataType() == db::FieldType::Date || f->dataType() == db::FieldType::DateTime)) {
            runGuarded([this] { showCalendar(); });
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::showCalendar()
{
    const db::Field* f = m_link->field();
    if (!f || isReadOnly() || !isEnabled() ||
        (f->dataType() != db::FieldType::Date && f->dataType() != db::FieldType::DateTime))
        return;
    showCalendarPopup(*this, f->isNull() ? QDate() : f->asDateTime().date(), true, [this](const QDate& dia) {
        db::Field* campo = m_link->field();
        if (!campo || !m_link->beginUserEdit())
            return;
        if (dia.isValid())
            campo->setValue(QDateTime(dia, campo->isNull() ? QTime(0, 0) : campo->asDateTime().time()));
        else
            campo->clear();
        m_link->setModified(false);
        refresh();
    });
}

void DBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    runGuarded([this] {
        try {
            m_link->writePending();
        } catch (...) {
            // Refused on the way out (a date that does not exist, a number with letters): the edit
            // shows again what the field holds, never a text that was not stored.
            m_link->setModified(false);
            throw;
        }
    });
    refresh();
}

// ------------------------------------------------------------------------------------------------

DBCheckBox::DBCheckBox(QWidget* parent)
    : QCheckBox(parent), m_link(new FieldLink(
                             this,
                             [this] {
                                 const db::Field* f = m_link->field();
                                 m_settingState = true;
                                 setChecked(f && f->asString() == valueChecked);
                                 m_settingState = false;
                             },
                             [] {}))
{
    connect(this, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_settingState)
            return;
        runGuarded([&] {
            if (!m_link->beginUserEdit()) {
                m_link->refresh();
                return;
            }
            m_link->field()->setValue(checked ? valueChecked : valueUnchecked);
            m_link->setModified(false);
        });
    });
}

// ------------------------------------------------------------------------------------------------

DBText::DBText(QWidget* parent)
    : QLabel(parent), m_link(new FieldLink(
                          this,
                          [this] {
                              const db::Field* f = m_link->field();
                              setText(f ? f->displayText() : QString());
                          },
                          [] {}))
{}

// ------------------------------------------------------------------------------------------------

DBMemo::DBMemo(QWidget* parent)
    : QPlainTextEdit(parent), m_link(new FieldLink(
                                  this,
                                  [this] {
                                      if (m_link->modified())
                                          return;
                                      const db::Field* f = m_link->field();
                                      m_settingText = true;
                                      setPlainText(f ? f->asString() : QString());
                                      m_settingText = false;
                                  },
                                  [this] {
                                      if (db::Field* f = m_link->field())
                                          f->setAsString(toPlainText());
                                  }))
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_settingText || isReadOnly())
            return;
        runGuarded([this] {
            if (!m_link->beginUserEdit())
                m_link->refresh();
        });
    });
}

void DBMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    runGuarded([this] { m_link->writePending(); });
}

// ------------------------------------------------------------------------------------------------

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : QComboBox(parent), m_link(new FieldLink(
                             this,
                             [this] {
                                 if (const db::Field* f = m_link->field())
                                     showKey(f->value());
                                 else if (m_link->dataSource())
                                     showKey({});
                             },
                             [] {}))
{
    showFocusFrame(*this);
    connect(this, &QComboBox::activated, this, [this](int index) { runGuarded([&] { chosen(index); }); });
}

void DBLookupComboBox::setListSource(DataSource* source)
{
    if (m_listSource)
        disconnect(m_listSource, nullptr, this, nullptr);
    m_listSource = source;
    if (source)
        connect(source, &DataSource::dataSetChanged, this, &DBLookupComboBox::reload);
    reload();
}

void DBLookupComboBox::reload()
{
    db::DataSet* list = m_listSource ? m_listSource->dataSet() : nullptr;
    m_filling = true;
    clear();
    if (list && list->active()) {
        const db::Field* key = list->findField(m_keyField);
        const db::Field* shown = list->findField(m_listField);
        if (key && shown) {
            for (int row = 0; row < list->recordCount(); ++row)
                addItem(shown->displayTextOf(list->rowValueAt(row, shown->index())),
                        key->valueOf(list->rowValueAt(row, key->index())));
        }
    }
    setCurrentIndex(-1);
    m_filling = false;
    showKey(keyValue());
    updateGeometry(); // its longest item may have changed
}

QSize DBLookupComboBox::minimumSizeHint() const
{
    // Never narrower than its longest item, whenever the list was read.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize fits = style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                 QSize(widest + 4, fontMetrics().height()), this);
    return QComboBox::minimumSizeHint().expandedTo(QSize(fits.width(), 0));
}

QSize DBLookupComboBox::sizeHint() const
{
    return QComboBox::sizeHint().expandedTo(minimumSizeHint());
}

QVariant DBLookupComboBox::keyValue() const
{
    if (m_link->dataSource())
        return m_link->field() ? m_link->field()->value() : QVariant();
    return m_unboundKey;
}

void DBLookupComboBox::setKeyValue(const QVariant& key)
{
    if (m_link->dataSource() && m_link->field()) {
        if (!m_link->beginUserEdit()) {
            // The row cannot change: the combo keeps showing what is stored.
            m_link->refresh();
            return;
        }
        m_link->field()->setValue(key);
        m_link->setModified(false);
    } else {
        m_unboundKey = key;
    }
    showKey(key);
}

void DBLookupComboBox::showKey(const QVariant& key)
{
    if (m_filling)
        return;
    int found = -1;
    for (int i = 0; i < count() && found < 0; ++i)
        if (sameKey(itemData(i), key))
            found = i;
    m_filling = true;
    setCurrentIndex(found);
    m_filling = false;
    db::DataSet* list = m_listSource ? m_listSource->dataSet() : nullptr;
    if (found >= 0 && list && list->active() && list->findField(m_keyField))
        list->locate(m_keyField, key);
}

void DBLookupComboBox::chosen(int index)
{
    if (m_filling || index < 0)
        return;
    setKeyValue(itemData(index));
    Q_EMIT closeUp();
}

// ------------------------------------------------------------------------------------------------

DBComboBox::DBComboBox(QWidget* parent)
    : QComboBox(parent), m_link(new FieldLink(
                             this,
                             [this] {
                                 const db::Field* f = m_link->field();
                                 m_filling = true;
                                 setCurrentIndex(f ? indexOfValue(f->asString()) : -1);
                                 m_filling = false;
                             },
                             [] {}))
{
    showFocusFrame(*this);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_filling)
            return;
        runGuarded([&] {
            if (!m_link->beginUserEdit()) {
                m_link->refresh();
                return;
            }
            m_link->field()->setValue(valueAt(index));
            m_link->setModified(false);
        });
    });
}

QString DBComboBox::valueAt(int index) const
{
    const QVariant value = itemData(index);
    return value.isValid() ? value.toString() : itemText(index);
}

int DBComboBox::indexOfValue(const QString& value) const
{
    const int byValue = findData(value);
    return byValue >= 0 ? byValue : findText(value);
}

} // namespace ui
