#pragma once

#include "slip_engine_export.h"

#include <QDate>
#include <QDateTime>

namespace slip {

// Today's date for the rules that depend on the clock.
SLIP_ENGINE_EXPORT QDate dataAtual();

// The current date and time, for the names of the files the engine writes.
SLIP_ENGINE_EXPORT QDateTime dataHoraAtual();

// Pins dataAtual() to a fixed date while it lives, so that clock-dependent rules can be checked.
class SLIP_ENGINE_EXPORT ScopedDataAtual
{
public:
    explicit ScopedDataAtual(QDate data);
    ~ScopedDataAtual();
    ScopedDataAtual(const ScopedDataAtual&) = delete;
    ScopedDataAtual& operator=(const ScopedDataAtual&) = delete;

private:
    qint64 m_anterior;
};

// Pins dataHoraAtual() (and dataAtual(), to its date) while it lives.
class SLIP_ENGINE_EXPORT ScopedDataHoraAtual
{
public:
    explicit ScopedDataHoraAtual(const QDateTime& momento);
    ~ScopedDataHoraAtual();
    ScopedDataHoraAtual(const ScopedDataHoraAtual&) = delete;
    ScopedDataHoraAtual& operator=(const ScopedDataHoraAtual&) = delete;

private:
    ScopedDataAtual m_data;
    qint64 m_anterior;
};

} // namespace slip
