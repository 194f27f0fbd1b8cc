#pragma once

#include "slip_engine_export.h"

#include <QtGlobal>
#include <compare>

namespace slip {

// An amount with four decimal places held in 64 bits: cents never pass through binary floating point.
class SLIP_ENGINE_EXPORT Currency
{
public:
    static constexpr qint64 UnitsPerCent = 100;
    static constexpr qint64 UnitsPerWhole = 10000;

    constexpr Currency() = default;

    // Ten-thousandths of the currency unit.
    static constexpr Currency fromUnits(qint64 units) { return Currency(units); }
    static constexpr Currency fromCents(qint64 cents) { return Currency(cents * UnitsPerCent); }

    constexpr qint64 units() const { return m_units; }

    // To the nearest whole cent, halves away from zero; never overflows, even at the extremes.
    constexpr qint64 roundedCents() const
    {
        const qint64 cents = m_units / UnitsPerCent;
        const qint64 rest = m_units % UnitsPerCent;
        if (rest >= UnitsPerCent / 2)
            return cents + 1;
        if (rest <= -UnitsPerCent / 2)
            return cents - 1;
        return cents;
    }

    constexpr auto operator<=>(const Currency&) const = default;

private:
    constexpr explicit Currency(qint64 units) : m_units(units) {}

    qint64 m_units = 0;
};

} // namespace slip
