#include "platform/db/session_context.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <atomic>

namespace db {

QString desktopSessionKey()
{
    return QSysInfo::machineHostName() + QLatin1Char(':') + QString::number(QCoreApplication::applicationPid());
}

namespace {

std::atomic<qint64> g_offsetSeconds{0};

} // namespace

QDateTime ServerClock::now()
{
    // Whole seconds, as an Oracle DATE holds them.
    QDateTime now = QDateTime::currentDateTime().addSecs(g_offsetSeconds.load(std::memory_order_relaxed));
    const QTime time = now.time();
    now.setTime(QTime(time.hour(), time.minute(), time.second()));
    return now;
}

void ServerClock::setOffsetSeconds(qint64 seconds)
{
    g_offsetSeconds.store(seconds, std::memory_order_relaxed);
}

qint64 ServerClock::offsetSeconds()
{
    return g_offsetSeconds.load(std::memory_order_relaxed);
}

} // namespace db
