#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace platform {

// Base of every failure the module raises: carries the system's own message text.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Ends the current action without any message (the event wrapper swallows it).
class Abort : public Error
{
public:
    Abort() : Error(QStringLiteral("Operation aborted")) {}
};

// Message text of any exception, for handlers that catch std::exception.
inline QString messageOf(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const Error*>(&e))
        return error->message();
    return QString::fromUtf8(e.what());
}

} // namespace platform
