#pragma once

#include "slip_engine_export.h"

#include <QDate>

namespace slip {

// Today's date for the rules that depend on the clock.
SLIP_ENGINE_EXPORT QDate dataAtual();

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

} // namespace slip
