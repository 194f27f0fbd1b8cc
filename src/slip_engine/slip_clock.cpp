#include "slip_clock.h"

#include <atomic>

namespace slip {

namespace {
// Julian day of the pinned date; 0 means the system clock.
std::atomic<qint64> g_diaFixo{0};
} // namespace

QDate dataAtual()
{
    const qint64 fixo = g_diaFixo.load(std::memory_order_relaxed);
    return fixo != 0 ? QDate::fromJulianDay(fixo) : QDate::currentDate();
}

ScopedDataAtual::ScopedDataAtual(QDate data) : m_anterior(g_diaFixo.exchange(data.toJulianDay())) {}

ScopedDataAtual::~ScopedDataAtual()
{
    g_diaFixo.store(m_anterior);
}

} // namespace slip
