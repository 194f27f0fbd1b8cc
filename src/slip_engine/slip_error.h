#pragma once

#include "slip_engine_export.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <utility>

namespace slip {

// Every failure of the engine reaches the caller as one of these, carrying the system's own message.
class SLIP_ENGINE_EXPORT SlipError : public std::exception
{
public:
    explicit SlipError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A character or text that had to be a number was not one.
class SLIP_ENGINE_EXPORT ConversionError : public SlipError
{
public:
    using SlipError::SlipError;
};

// A return file refused as a whole, before anything of it is taken: the line (from 1) and the field
// (or record) where it first breaks its layout.
class SLIP_ENGINE_EXPORT RetornoInvalido : public SlipError
{
public:
    RetornoInvalido(int linha, QString campo, QString message)
        : SlipError(std::move(message)), m_linha(linha), m_campo(std::move(campo))
    {
    }

    int linha() const noexcept { return m_linha; }
    const QString& campo() const noexcept { return m_campo; }

private:
    int m_linha;
    QString m_campo;
};

} // namespace slip
