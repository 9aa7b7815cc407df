#include "platform/clock.h"

namespace bm {

QDateTime Clock::now() const
{
    const QDateTime utc = m_fixed ? m_fixed->toUTC() : QDateTime::currentDateTimeUtc();
    return utc.toTimeZone(localZone());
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
