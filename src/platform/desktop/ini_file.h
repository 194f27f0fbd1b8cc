#pragma once

#include <QString>

namespace desktop {

// A Windows-style configuration file ("[Section]" lines and "Key=Value" lines), read and written
// as the configuration files beside the host executable are: sections and keys compared without
// regard to case, values taken as written (no quoting, escaping or lists), lines starting with ";"
// or "#" kept as comments. Writing changes only the key's own line (or adds it at the end of its
// section, or a new section at the end of the file), keeps every other line as it was, and
// replaces the file in one step; a failed write raises and leaves the old file.
class IniFile
{
public:
    explicit IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString& fileName() const { return m_fileName; }
    // The value, trimmed; `defaultValue` when the file, the section or the key is missing.
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    void writeString(const QString& section, const QString& key, const QString& value) const;

private:
    QString m_fileName;
};

} // namespace desktop
