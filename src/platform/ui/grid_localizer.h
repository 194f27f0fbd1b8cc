#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace ui {

// Replaces the built-in captions and messages of the grids and editors with texts read from a
// translation file. The file is an INI text in UTF-8: each section is a language, in file order
// (the index counts from 0), and holds "key=text" lines, one per caption. Lines starting with ';'
// or '#' are comments. Only one localizer is active in the process at a time.
class GridLocalizer : public QObject
{
    Q_OBJECT
public:
    explicit GridLocalizer(QObject* parent = nullptr);
    ~GridLocalizer() override;

    // Throws platform::Error when the file cannot be read.
    void loadFromFile(const QString& fileName);
    QString fileName() const { return m_fileName; }

    QStringList languages() const;
    int languageCount() const { return int(m_languages.size()); }
    // An index past the file's languages selects the last one.
    void setLanguageIndex(int index);
    int languageIndex() const { return m_languageIndex; }

    void setActive(bool active);
    bool active() const;

    // The selected language's text for `key`; empty when it has none.
    QString text(const QString& key) const;

    // What grids and editors show: the active localizer's text for `key`, else their own.
    static QString caption(const QString& key, const QString& builtIn);

private:
    struct Language
    {
        QString name;
        QHash<QString, QString> texts;
    };
    QString m_fileName;
    std::vector<Language> m_languages;
    int m_languageIndex = 0;
};

} // namespace ui
