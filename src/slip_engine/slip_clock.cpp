#include "slip_clock.h"

#include <atomic>
#include <limits>

namespace slip {

namespace {
// Julian day of the pinned date; 0 means the system clock.
std::atomic<qint64> g_diaFixo{0};
// Milliseconds since the epoch of the pinned moment; the lowest value means the system clock.
constexpr qint64 SemMomentoFixo = std::numeric_limits<qint64>::min();
std::atomic<qint64> g_momentoFixo{SemMomentoFixo};
} // namespace

QDate dataAtual()
{
    const qint64 fixo = g_diaFixo.load(std::memory_order_relaxed);
    return fixo != 0 ? QDate::fromJulianDay(fixo) : QDate::currentDate();
}

QDateTime dataHoraAtual()
{
    const qint64 fixo = g_momentoFixo.load(std::memory_order_relaxed);
    return fixo != SemMomentoFixo ? QDateTime::fromMSecsSinceEpoch(fixo) : QDateTime::currentDateTime();
}

ScopedDataAtual::ScopedDataAtual(QDate data) : m_anterior(g_diaFixo.exchange(data.toJulianDay())) {}

ScopedDataAtual::~ScopedDataAtual()
{
    g_diaFixo.store(m_anterior);
}

ScopedDataHoraAtual::ScopedDataHoraAtual(const QDateTime& momento)
    : m_data(momento.date()), m_anterior(g_momentoFixo.exchange(momento.toMSecsSinceEpoch()))
{
}

ScopedDataHoraAtual::~ScopedDataHoraAtual()
{
    g_momentoFixo.store(m_anterior);
}

} // namespace slip
