/*
 * Checks that the shared clock turns a fixed instant or a bare wall time into the local time of
 * its zone, moves it, and goes back to system time. The tests all work on the one object behind
 * bm::clock(), so each sets its own zone and time before reading.
 */
#include "platform/clock.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QTimeZone kTokyo(QByteArrayLiteral("Asia/Tokyo"));
const QTimeZone kNewYork(QByteArrayLiteral("America/New_York"));

TEST(Clock, AFixedTimeIsShownInTheClocksZone)
{
    bm::clock().setLocalZone(kTokyo);
    bm::clock().setNow(QDateTime(QDate(2024, 12, 31), QTime(20, 0), Qt::UTC));
    // 20:00 UTC plus nine hours is 05:00 on the next day, which here also crosses into a new year.
    EXPECT_EQ(bm::clock().now().time(), QTime(5, 0));
    EXPECT_EQ(bm::clock().today(), QDate(2025, 1, 1)) << "today is the local date, not the UTC one";
    EXPECT_EQ(bm::clock().now().offsetFromUtc(), 9 * 3600);
}

TEST(Clock, ATimeWithoutZoneIsTheWallClockOfTheClocksZone)
{
    // Whatever zone the machine running the test is in.
    for (const QTimeZone& zone : {kTokyo, kNewYork}) {
        SCOPED_TRACE(zone.id().toStdString());
        bm::clock().setLocalZone(zone);
        bm::clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(14, 30)));
        EXPECT_EQ(bm::clock().now().date(), QDate(2005, 3, 5));
        EXPECT_EQ(bm::clock().now().time(), QTime(14, 30));
        EXPECT_EQ(bm::clock().now().offsetFromUtc(), zone.offsetFromUtc(bm::clock().now()));
    }
}

TEST(Clock, AdvanceMovesAFixedTimeAcrossAChangeToSummerTime)
{
    bm::clock().setLocalZone(kNewYork);
    // Clocks in New York go from 02:00 to 03:00 on Mar-10-2024.
    bm::clock().setNow(QDateTime(QDate(2024, 3, 10), QTime(1, 30)));
    // 01:30 is still at UTC-5, so it is 06:30 UTC; an hour later, 07:30 UTC reads 03:30 at UTC-4.
    bm::clock().advance(3600);
    EXPECT_EQ(bm::clock().now().time(), QTime(3, 30));
    bm::clock().advance(-3600);
    EXPECT_EQ(bm::clock().now().time(), QTime(1, 30));
}

TEST(Clock, ResetGoesBackToTheSystemClockAndZone)
{
    bm::clock().setLocalZone(kTokyo);
    bm::clock().setNow(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    bm::clock().reset();
    EXPECT_EQ(bm::clock().localZone(), QTimeZone::systemTimeZone());
    // secsTo compares instants, so the differing zones do not matter; the fixed 2001 time would be
    // off by years.
    const qint64 apart = bm::clock().now().secsTo(QDateTime::currentDateTimeUtc());
    EXPECT_LE(std::abs(apart), 60);
}

} // namespace
