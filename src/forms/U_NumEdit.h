#pragma once

#include <QLineEdit>

// The numeric input field. With the focus it holds the plain number with `Decimals` decimals;
// without it, it paints the value formatted (thousands separators when `ShowSeparator`) and
// aligned. Only keys that keep a well-formed number are taken, and leaving it checks the range.
// Separators follow the process-wide format settings.
class TNumEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(bool ShowSeparator READ ShowSeparator WRITE SetShowSeparator)
    Q_PROPERTY(double Value READ GetValue WRITE SetValue)

public:
    explicit TNumEdit(QWidget* parent = nullptr);

    // Qt::AlignLeft, Qt::AlignRight (the default) or Qt::AlignHCenter.
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);
    int Decimals() const { return m_decimals; }
    void SetDecimals(int decimals); // 0 to 255
    // Both 0: no range.
    double MaxValue() const { return m_maxValue; }
    void SetMaxValue(double value) { m_maxValue = value; }
    double MinValue() const { return m_minValue; }
    void SetMinValue(double value) { m_minValue = value; }
    bool ShowSeparator() const { return m_showSeparator; }
    void SetShowSeparator(bool show);

    double GetValue() const;
    void SetValue(double value);

    // The text painted while the control does not have the focus.
    QString formattedText() const;

Q_SIGNALS:
    // Leaving with a value outside the range: the focus stays. Without a receiver, a beep.
    void OnOutOfRange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A refused key or a value out of range.
    virtual void beep();

private:
    QString fixedText(double value) const;
    bool inRange() const;
    bool wholeTextSelected() const;
    void refuse(QKeyEvent* event);

    Qt::Alignment m_alignment = Qt::AlignRight;
    int m_decimals = 2;
    double m_maxValue = 0;
    double m_minValue = 0;
    bool m_showSeparator = true;
    bool m_selectOnClick = false;
};
