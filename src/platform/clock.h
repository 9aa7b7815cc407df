#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace bm {

// The program's one source of "now". Tests fix the time (and the local zone) here; nothing else
// reads the system clock.
class Clock
{
public:
    QDateTime now() const;              // local time in localZone()
    QDate today() const { return now().date(); }
    QTimeZone localZone() const;

    // Fixed until reset(); moves only with advance(). A `when` without a time zone is a wall-clock
    // time in localZone().
    void setNow(const QDateTime& when);
    void advance(qint64 seconds);
    void setLocalZone(const QTimeZone& zone);
    void reset();

private:
    std::optional<QDateTime> m_fixed;
    std::optional<QTimeZone> m_zone;
};

Clock& clock();

} // namespace bm
