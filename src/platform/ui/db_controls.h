#pragma once

#include "platform/ui/data_source.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>

namespace db {
class DataSet;
class Field;
} // namespace db

namespace ui {

// The caption a control is known by on its form: the text of the label whose buddy it is, or the
// title of the group box it sits in alone; empty when it has none.
QString captionOf(const QWidget* control);

// The tie between one control and one field of a data source: it refreshes the control when the
// row or the field changes, puts the data set into edit when the user types, and writes the
// control's pending value into the field before a post or when the control is left.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    FieldLink(QObject* parent, std::function<void()> refresh, std::function<void()> write);

    DataSource* dataSource() const { return m_dataSource; }
    void setDataSource(DataSource* dataSource);
    const QString& dataField() const { return m_dataField; }
    void setDataField(const QString& name);

    db::DataSet* dataSet() const;
    db::Field* field() const; // nullptr while closed or when the field is missing
    bool editing() const;     // data set in edit or insert

    // The user changed the control: edit the data set (inserting on an empty one) and remember
    // that the control holds a value to write. Returns false when the data set cannot edit.
    bool beginUserEdit();
    bool modified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }
    // Writes a pending value now (leaving the control, before a post).
    void writePending();
    void refresh();

private:
    QPointer<DataSource> m_dataSource;
    QString m_dataField;
    std::function<void()> m_refresh;
    std::function<void()> m_write;
    bool m_modified = false;
    bool m_inEdit = false;
};

// Data-aware line edit: shows the field's display text, its text while it has the focus; writes
// the text when it loses the focus or the row is posted.
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    enum class CharCase { Normal, Upper, Lower };
    explicit DBEdit(QWidget* parent = nullptr);

    FieldLink& link() { return *m_link; }
    const FieldLink& link() const { return *m_link; }
    void setDataSource(DataSource* source) { m_link->setDataSource(source); }
    void setDataField(const QString& field) { m_link->setDataField(field); }
    void setCharCase(CharCase c) { m_charCase = c; }
    bool modified() const { return m_link->modified(); }
    // On a date field: a calendar under the edit (Alt+Down or F4 open it too) whose pick, today or
    // clearing goes into the field at once; a date and time keeps its time. Elsewhere nothing.
    virtual void showCalendar();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Shows the field (unless the user's text is still pending) and writes the text into it.
    virtual void refresh();
    virtual void write();
    // Sets the shown text without it counting as typed.
    void showText(const QString& text);

private:
    FieldLink* m_link;
    CharCase m_charCase = CharCase::Normal;
    bool m_settingText = false;
};

// Data-aware check box: checked and unchecked values ("1"/"0" by default).
class DBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    FieldLink& link() { return *m_link; }
    void setDataSource(DataSource* source) { m_link->setDataSource(source); }
    void setDataField(const QString& field) { m_link->setDataField(field); }
    QString valueChecked = QStringLiteral("1");
    QString valueUnchecked = QStringLiteral("0");

private:
    FieldLink* m_link;
    bool m_settingState = false;
};

// Display-only text of a field.
class DBText : public QLabel
{
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);
    FieldLink& link() { return *m_link; }
    void setDataSource(DataSource* source) { m_link->setDataSource(source); }
    void setDataField(const QString& field) { m_link->setDataField(field); }

private:
    FieldLink* m_link;
};

// Data-aware memo; the text is written when the memo is left or the row is posted.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    FieldLink& link() { return *m_link; }
    void setDataSource(DataSource* source) { m_link->setDataSource(source); }
    void setDataField(const QString& field) { m_link->setDataField(field); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    FieldLink* m_link;
    bool m_settingText = false;
};

// Lookup combo: shows `listField` of the rows of `listSource` and stores `keyField`. Bound to a
// field, or unbound with keyValue set in code. Choosing or showing a value moves the list data
// set's cursor to that row.
class DBLookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    FieldLink& link() { return *m_link; }
    void setDataSource(DataSource* source) { m_link->setDataSource(source); }
    void setDataField(const QString& field) { m_link->setDataField(field); }
    void setListSource(DataSource* source);
    void setKeyField(const QString& field)
    {
        m_keyField = field;
        reload();
    }
    void setListField(const QString& field)
    {
        m_listField = field;
        reload();
    }

    QVariant keyValue() const;
    void setKeyValue(const QVariant& key);
    // Fills the items again from the list data set (after it was reopened).
    void reload();
    // Wide enough for the longest item of the list as last read.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void closeUp();

private:
    void showKey(const QVariant& key);
    void chosen(int index);

    FieldLink* m_link;
    QPointer<DataSource> m_listSource;
    QString m_keyField;
    QString m_listField;
    QVariant m_unboundKey;
    bool m_filling = false;
};

// Combo box with fixed items whose value goes into the field: the item's data when it has some (the
// text then only shows it), otherwise its text.
class DBComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);
    FieldLink& link() { return *m_link; }
    void setDataSource(DataSource* source) { m_link->setDataSource(source); }
    void setDataField(const QString& field) { m_link->setDataField(field); }
    QString valueAt(int index) const;
    // The item holding a value, -1 when none does.
    int indexOfValue(const QString& value) const;

private:
    FieldLink* m_link;
    bool m_filling = false;
};

} // namespace ui
