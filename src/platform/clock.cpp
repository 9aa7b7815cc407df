#include "platform/clock.h"

namespace bm {

QDateTime Clock::now() const
{
    if (!m_fixed)
        return QDateTime::currentDateTimeUtc().toTimeZone(localZone());
    // A time given without a zone is a wall-clock time of this clock's zone, not of the machine's:
    // a test that sets the zone and then "10:00" means 10:00 there.
    if (m_fixed->timeSpec() == Qt::LocalTime)
        return QDateTime(m_fixed->date(), m_fixed->time(), localZone());
    return m_fixed->toTimeZone(localZone());
}

QTimeZone Clock::localZone() const
{
    return m_zone ? *m_zone : QTimeZone::systemTimeZone();
}

void Clock::setNow(const QDateTime& when)
{
    m_fixed = when;
}

void Clock::advance(qint64 seconds)
{
    m_fixed = now().addSecs(seconds);
}

void Clock::setLocalZone(const QTimeZone& zone)
{
    m_zone = zone;
}

void Clock::reset()
{
    m_fixed.reset();
    m_zone.reset();
}

Clock& clock()
{
    static Clock instance;
    return instance;
}

} // namespace bm
