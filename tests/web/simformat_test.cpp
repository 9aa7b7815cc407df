// The simulator writes its table file, its pages' encoding, its dates and reads its amounts with code
// of its own. Here the program's readers read what the simulator writes (and the simulator what the
// program writes), so the two sides are shown to agree on each format without sharing a line of it.

#include "support/testenv.h"

#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "platform/transfer.h"
#include "sim/format.h"
#include "sim/scenario.h"
#include "sim/server.h"
#include "sim/tablewriter.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace bm::simformat_test {

TEST(SimFormat, TheProgramReadsTheSimulatorsTableFileCellForCell)
{
    const std::vector<QStringList> rows = {
        {QStringLiteral("key"), QStringLiteral("column 1"), QStringLiteral("column 2")},
        {QStringLiteral("tab\tand\nline\r\nends"), QStringLiteral("back\\slash"), QStringLiteral("ends in \\")},
        {QStringLiteral("written escapes \\t \\n \\\\"), QString(), QStringLiteral("caf\u00E9 \u20AC \U0001D11E")},
        {QStringLiteral("short row")},
        {},
        {QString(), QString(), QStringLiteral("last cell only")},
    };
    const QString path = test::dataHome() + QStringLiteral("/simtable.dat");
    writeFileAtomically(path, sim::tableFileBytes(rows));
    Grid grid;
    ASSERT_NO_THROW(grid.LoadGrid(path));
    ASSERT_EQ(grid.Rows(), static_cast<int>(rows.size()));
    ASSERT_EQ(grid.Cols(), 3);
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c)
            EXPECT_EQ(grid.TextMatrix(r, c), rows[static_cast<size_t>(r)].value(c)) << "row " << r << " column " << c;
    // Nothing at all is a table too: its title line and its end.
    EXPECT_EQ(parseTable(sim::tableFileBytes({})).rows, 0);
}

// Every character Windows-1252 has beyond ASCII goes out as its one byte, so the program's decoding
// gives the text back; one it lacks goes out as an HTML numeric reference, as the real sites send it.
TEST(SimFormat, PagesInWindows1252ReadBackAsTheTextTheyWereMadeFrom)
{
    QString text;
    for (char16_t c = 0xA0; c <= 0xFF; ++c)
        text += QChar(c);
    const QString beyondLatin1 = QStringLiteral("\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039"
                                                "\u0152\u017D\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122"
                                                "\u0161\u203A\u0153\u017E\u0178");
    text += beyondLatin1 + QStringLiteral("plain ASCII <b>&amp;</b>");
    const QByteArray bytes = sim::windows1252Page(text);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(decodeWindows1252(bytes), text);

    const struct {
        const char* name;
        QString text;
        const char* bytes;
    } lacking[] = {
        {"an arrow", QStringLiteral("\u2191"), "&#8593;"},
        {"a character beyond 16 bits", QStringLiteral("\U0001D11E"), "&#119070;"},
        {"a control code Windows-1252 puts no character on", QStringLiteral("\u0081"), "&#129;"},
    };
    for (const auto& c : lacking) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sim::windows1252Page(QStringLiteral("a") + c.text + QStringLiteral("b")),
                  QByteArray("a") + c.bytes + QByteArray("b"));
    }
}

// The time page and scenario times in "mmm-dd-yyyy hh:mm:ss", and eBay's short form with its zone
// name, read alike by both sides, from the first year to the last either writes.
TEST(SimFormat, DatesTheSimulatorWritesAreTheDatesTheProgramReads)
{
    webg().dateparsehouroffset = 0;
    const struct {
        const char* name;
        QDateTime when;
        const char* shortForm;
    } cases[] = {
        {"winter", QDateTime(QDate(2026, 3, 4), QTime(9, 0, 0), Qt::UTC), "Mar-04-26 09:00:00 PST"},
        {"summer", QDateTime(QDate(2025, 7, 31), QTime(23, 59, 59), Qt::UTC), "Jul-31-25 23:59:59 PDT"},
        {"a leap day", QDateTime(QDate(2024, 2, 29), QTime(0, 0, 1), Qt::UTC), "Feb-29-24 00:00:01 PST"},
        {"the first year", QDateTime(QDate(1, 1, 1), QTime(0, 0, 0), Qt::UTC), nullptr},
        {"a three-digit year", QDateTime(QDate(999, 12, 31), QTime(12, 30, 0), Qt::UTC), nullptr},
        {"the last year", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = sim::dateTimeText(c.when);
        const std::optional<QDateTime> read = parseDateTimeText(text);
        ASSERT_TRUE(read) << text.toStdString();
        EXPECT_EQ(read->date(), c.when.date());
        EXPECT_EQ(read->time(), c.when.time());
        EXPECT_EQ(text, formatDateTimeText(*read));
        EXPECT_EQ(sim::readDateTimeText(formatDateTimeText(*read)), c.when);
        if (c.shortForm) {
            EXPECT_EQ(sim::ebayDateText(c.when), QLatin1String(c.shortForm));
            EXPECT_EQ(parseebaydate(sim::ebayDateText(c.when)), text);
        }
    }
    EXPECT_EQ(sim::readDateTimeText(u"  mar-04-2026  "), QDateTime(QDate(2026, 3, 4), QTime(0, 0), Qt::UTC));
    for (const char* bad : {"Feb-30-2005 10:00:00", "Mar-4-2026", "Mar-04-26 09:00:00", "Mar-04-2026 24:00:00",
                            "Mar-04-2026 9:00:00", "Xyz-04-2026", "Mar/04/2026", "Mar-04-0000", "Mar-04-2026 09:00",
                            "Mar-\u0661\u0662-2026", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sim::readDateTimeText(QString::fromUtf8(bad)));
    }
}

// The sites abroad write amounts in their currency and times in their own zone, the day first on
// the British and Australian sites: shifted back by the site's hours, each is eBay's own time.
TEST(SimFormat, AmountsAndTimesOfEverySiteReadBackAsTheWorldsOwn)
{
    sim::World w;
    const QDateTime winter(QDate(2026, 1, 4), QTime(23, 30, 0), Qt::UTC);
    const QDateTime summer(QDate(2025, 7, 31), QTime(9, 5, 59), Qt::UTC);
    const struct {
        const char* site;
        int offset;
        const char* winterText;
        const char* price;
    } cases[] = {
        {"US", 0, "Jan-04-26 23:30:00 PST", "US $1,250.05"},
        {"CA", 3, "Jan-05-26 02:30:00 EST", "C $1,250.05"},
        {"UK", 8, "05-Jan-26 07:30:00 GMT", "\u00A31,250.05"},
        {"AU", 19, "05-Jan-26 18:30:00 AEDT", "AU $1,250.05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        w.site = QLatin1String(c.site);
        EXPECT_EQ(w.timeShown(winter), QString::fromUtf8(c.winterText));
        EXPECT_EQ(w.price(125005), QString::fromUtf8(c.price));
        EXPECT_EQ(parsemoney(w.price(125005)), QStringLiteral("1250.05"));
        webg().dateparsehouroffset = -c.offset;
        for (const QDateTime& when : {winter, summer})
            EXPECT_EQ(parseebaydate(w.timeShown(when)), sim::dateTimeText(when)) << w.timeShown(when).toStdString();
    }
    webg().dateparsehouroffset = 0;
}

// A scenario's amounts are whole cents from their digits: no binary fraction, no separators.
TEST(SimFormat, ScenarioAmountsAreReadAsWholeCentsAndAnythingElseIsRefused)
{
    const auto startingBid = [](const char* amount) {
        sim::Server server;
        server.loadScenarioJson(QStringLiteral(R"({"clock": "Mar-04-2026 09:00:00", "items": [{"itemnumber": "1",
            "title": "x", "startingbid": "%1", "starts": "-1d", "ends": "+1d"}]})")
                                    .arg(QLatin1String(amount))
                                    .toUtf8());
        return server.state().items.front().startingbidCents;
    };
    const struct {
        const char* amount;
        std::int64_t cents;
    } good[] = {{"12.50", 1250}, {"12.5", 1250}, {"0.05", 5}, {"7", 700}, {"9999999.99", 999999999}, {"0.29", 29}};
    for (const auto& c : good) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(startingBid(c.amount), c.cents);
    }
    for (const char* bad : {"1,234.00", "12.345", "-1.00", "+1.00", "1e3", ".50", "12.", "10000000.00", "\u0661\u0662"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(startingBid(bad), sim::ScenarioError);
    }
}

} // namespace bm::simformat_test
