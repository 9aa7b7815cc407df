/*
 * Sends commands to the simulator's control route over HTTP and checks what they change, in the
 * pages served afterwards and in the world read straight from `sim`. Commands and page requests go
 * through the same simRequest, one after the other, so a page asked for after a command shows its
 * effect. Refused commands are checked against a copy of the world taken before them. Requests
 * that must stay unanswered go over raw sockets, and the last test fills the request log and the
 * session store directly, with no server.
 */
#include "simclient.h"
#include "webtestenv.h"

#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <memory>
#include <vector>

using namespace bm;
using namespace bm::webtest;
using sim::Site;

namespace {

class SimControl : public WebTest
{
protected:
    // `route` brings its own leading slash and any query: "/clock?advance=10800" is added after
    // "/sim/control". With an empty body simRequest sets no content type, so `type` counts only
    // together with a body. A request without an answer in ten seconds comes back with status 0,
    // which no status check here accepts.
    SimReply control(const QByteArray& verb, const QString& route, const QByteArray& body = QByteArray(),
                     const QByteArray& type = "application/x-www-form-urlencoded")
    {
        return simRequest(verb, sim->baseUrl() + QStringLiteral("/sim/control") + route, body, type);
    }
    // Looks the number up in the world as it is at the call, so it has to follow the loading of
    // the scenario that holds the item. The first item whose title begins with `title` wins, and
    // letter case counts.
    QString itemnumber(const char* title) const
    {
        for (const sim::SimItem& it : sim->state().items) {
            if (it.title.startsWith(QLatin1String(title)))
                return it.itemnumber;
        }
        // No match is not reported here: the caller goes on with an address that names no item.
        return QString();
    }
};

TEST_F(SimControl, LoadsAScenarioMovesTheClockSwitchesFailuresAndReadsTheLog)
{
    SimReply r = control("POST", QStringLiteral("/scenario?name=demo"));
    EXPECT_EQ(r.status, 200);
    // The whole answer is compared, so a change of the demo scenario's seller or number of items
    // has to be made here too.
    EXPECT_EQ(r.body, QStringLiteral("loaded scenario demo: seller harborlight_finds, 37 items\n"));

    // The locomotive's auction: four bids now, a fifth due in two hours, the end in nine.
    const QString item = sim->siteUrl(Site::Ebay) + QStringLiteral("/itm?item=") + itemnumber("Lionel 2046");
    r = simRequest("GET", item);
    // The tags that mark values for the program are taken out first, so the match does not depend
    // on where the page puts them.
    EXPECT_TRUE(withoutMarkers(r.body).contains(QStringLiteral(">4 bids</a>")));
    EXPECT_TRUE(withoutMarkers(r.body).contains(QStringLiteral("High bidder:</td><td>ridge_runner_88 (5)")));
    // 10800 seconds are three hours: past the fifth bid, due in two, and short of the end in nine.
    EXPECT_EQ(control("POST", QStringLiteral("/clock?advance=10800")).status, 200);
    r = simRequest("GET", item);
    EXPECT_TRUE(withoutMarkers(r.body).contains(QStringLiteral(">5 bids</a>")));
    EXPECT_TRUE(withoutMarkers(r.body).contains(QStringLiteral("High bidder:</td><td>mid_century_max (460)")));
    // The same through a form body, as the program would post it.
    EXPECT_EQ(control("POST", QStringLiteral("/clock"), "advance=28800").status, 200);
    // The steps add up: three hours and 28800 seconds (eight hours) make eleven, past the end in
    // nine, so the page now names a winner instead of a high bidder.
    EXPECT_TRUE(simRequest("GET", item).body.contains(QStringLiteral("Winning bidder: mid_century_max (460)")));

    EXPECT_EQ(control("POST", QStringLiteral("/failure?site=ebay&path=/itm&mode=missing")).body,
              QStringLiteral("ebay /itm: missing\n"));
    EXPECT_EQ(simRequest("GET", item).status, 404);
    // The switch stays on until it is set back, and the checks below need the item page to answer
    // again.
    control("POST", QStringLiteral("/failure?site=ebay&path=/itm&mode=normal"));
    EXPECT_EQ(simRequest("GET", item).status, 200);

    // A newer program version on the vendor's update page.
    EXPECT_EQ(control("POST", QStringLiteral("/vendor?version=5.62")).status, 200);
    EXPECT_TRUE(simRequest("GET", sim->baseUrl() + QStringLiteral("/update.htm")).body.contains(QStringLiteral("Version is 5.62")));

    // The log holds the site requests, never the control route's own.
    r = control("GET", QStringLiteral("/requests?last=2"));
    // Each entry ends its line, so two line ends mean two entries.
    EXPECT_EQ(r.body.count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(r.body.startsWith(QStringLiteral("ebay GET /itm?item=")));
    EXPECT_TRUE(r.body.contains(QStringLiteral("vendor GET /update.htm cookie= body=0 bytes\n")));
    EXPECT_FALSE(r.body.contains(QStringLiteral("/sim/control")));
    EXPECT_EQ(control("DELETE", QStringLiteral("/requests")).status, 200);
    EXPECT_EQ(control("GET", QStringLiteral("/requests")).body, QString());

    // A scenario posted whole.
    r = control("POST", QStringLiteral("/scenario"), R"({"seller": {"userid": "posted_seller", "password": "pw"}})",
                "application/json");
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(sim->state().sellerid, QStringLiteral("posted_seller"));
    // The posted scenario lists no items and none of the demo's 37 is left: it replaces the world,
    // it does not add to it.
    EXPECT_TRUE(sim->state().items.empty());
}

TEST_F(SimControl, RefusesWhatItDoesNotKnowAndCountsOutOfBounds)
{
    // The demo gives the world items to lose, and the item page asked for at the end needs a first
    // one.
    sim->loadScenario(QStringLiteral("demo"));
    const sim::World before = sim->state();
    // A null `json` stands for a request without a body, whose parameters are all in the route.
    // `message` need only be part of the answer, so some cases give just its telling words.
    const struct {
        const char* verb;
        const char* route;
        const char* json;
        const char* message;
    } cases[] = {
        {"POST", "/scenario?name=nope", nullptr, "no built-in scenario \"nope\" (built in: demo, varied; generated:SEED)"},
        {"POST", "/scenario?name=../scenarios/demo", nullptr, "no built-in scenario"},
        {"POST", "/scenario?file=demo.json", nullptr, "unknown parameter \"file\" (this route takes: name)"},
        {"POST", "/scenario", nullptr, "give a built-in scenario's name"},
        {"POST", "/scenario", R"({"itemz": []})", "unknown field \"itemz\""},
        {"POST", "/clock?advance=soon", nullptr, "advance takes whole seconds"},
        {"POST", "/clock?advance=999999999999", nullptr, "advance takes whole seconds"},
        {"POST", "/clock?advance=60&set=real", nullptr, "give either advance=SECONDS or set=TIME"},
        {"POST", "/clock?set=tomorrow", nullptr, "set takes"},
        {"POST", "/failure?site=bank&path=*&mode=down", nullptr, "no site \"bank\""},
        {"POST", "/failure?site=ebay&path=/nothing&mode=down", nullptr, "eBay has no page \"/nothing\""},
        {"POST", "/failure?site=vendor&path=/sim/control/clock&mode=down", nullptr, "has no page"},
        {"POST", "/failure?site=ebay&path=/itm&mode=flaky", nullptr, "no failure \"flaky\""},
        {"POST", "/failure?site=ebay&path=/itm&mode=slow&slowms=9999999", nullptr, "slowms takes 0 to 120000"},
        {"POST", "/vendor?version=newest", nullptr, "a version is a number"},
        {"POST", "/vendor?stamp=yesterday", nullptr, "stamp takes"},
        {"GET", "/requests?last=0", nullptr, "last takes 1 to 2000"},
        {"GET", "/requests?last=2001", nullptr, "last takes 1 to 2000"},
        {"GET", "/requests?last=5&all=1", nullptr, "unknown parameter \"all\""},
    };
    for (const auto& c : cases) {
        // All cases share the same check lines, so the trace names the request that failed. The
        // std::string comes first because two char pointers cannot be added.
        SCOPED_TRACE(std::string(c.verb) + " " + c.route);
        const SimReply r = c.json ? control(c.verb, QLatin1String(c.route), c.json, "application/json")
                                  : control(c.verb, QLatin1String(c.route));
        EXPECT_EQ(r.status, 400);
        EXPECT_TRUE(r.body.contains(QLatin1String(c.message))) << r.body.toStdString();
    }
    const sim::World after = sim->state();
    EXPECT_EQ(after.items.size(), before.items.size());
    // One refused command carried a usable "advance=60" beside "set=real"; the offset shows that
    // this half was not carried out before the refusal.
    EXPECT_EQ(after.clock.offsetSeconds, before.clock.offsetSeconds);
    EXPECT_EQ(after.vendor.version, before.vendor.version);
    // Two of the refused failure commands named this very page, so an answer of 200 shows that
    // neither left a switch on.
    EXPECT_EQ(simRequest("GET", sim->siteUrl(Site::Ebay) + QStringLiteral("/itm?item=") + before.items.front().itemnumber).status, 200);

    // The echo test page takes a bounded count.
    EXPECT_EQ(simRequest("GET", sim->baseUrl() + QStringLiteral("/sim/echo?repeat=3")).body.count(QStringLiteral("method=GET")), 3);
    // The last count is past what a signed 64-bit integer holds, so a number that overflows has to
    // be refused like one that is merely too large.
    for (const char* repeat : {"10001", "-1", "many", "99999999999999999999"})
        EXPECT_EQ(simRequest("GET", sim->baseUrl() + QStringLiteral("/sim/echo?repeat=") + QLatin1String(repeat)).status, 400) << repeat;
}

// Requests held back by a failure switch each keep a worker of their site until they answer, and a
// client that gives up does not free it. More of them than a site had workers left its other pages
// and the control route queued for minutes, with no way to switch the failure off.
TEST_F(SimControl, PagesHeldBackBySlowOrNeverSwitchesLeaveTheSitesOtherPagesAndTheControlRouteAnswering)
{
    EXPECT_EQ(control("POST", QStringLiteral("/failure?site=vendor&path=/needvars.cfg&mode=never")).status, 200);
    // 120000 milliseconds, the longest wait the route takes, are two minutes, far longer than the
    // waits in this test.
    EXPECT_EQ(control("POST", QStringLiteral("/failure?site=vendor&path=/ebayvars3.dat&mode=slow&slowms=120000")).status,
              200);
    // The sockets are kept to the end of the test, because destroying one would close its
    // connection. They cannot be copied or moved, hence the pointers.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 16; ++i) {
        // Raw sockets can all wait at once, where simRequest would stay with each request until it
        // was answered or ten seconds had passed.
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), static_cast<quint16>(sim->port()));
        ASSERT_TRUE(socket->waitForConnected(5000));
        // Odd turns ask for the page that never answers and even turns for the slow one, eight of
        // each. The empty line ends the request's headers.
        socket->write(i % 2 ? "GET /needvars.cfg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                            : "GET /ebayvars3.dat HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // write() only fills a buffer, and no event loop runs here to send it, so the wait does
        // the sending.
        ASSERT_TRUE(socket->waitForBytesWritten(5000));
        held.push_back(std::move(socket));
    }
    // Every held request has reached its page before the others are asked.
    for (int i = 0; i < 100 && sim->requests().size() < held.size(); ++i)
        QThread::msleep(20);
    // The loop above gives up after 100 turns of 20 ms, about two seconds, and this check then
    // fails. It also needs a log without any other site request, and the two commands above do not
    // count as such.
    EXPECT_EQ(sim->requests().size(), held.size());

    // The command has to get through while eight requests still hang on the switch it turns off.
    const SimReply r = control("POST", QStringLiteral("/failure?site=vendor&path=/needvars.cfg&mode=normal"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(simRequest("GET", sim->baseUrl() + QStringLiteral("/needvars.cfg")).status, 200);
    EXPECT_EQ(simRequest("GET", sim->baseUrl() + QStringLiteral("/update.htm")).status, 200);

    // Stopping the simulator ends the held requests: each gets its answer or its connection closed.
    sim->stop();
    for (const auto& socket : held) {
        // The socket notices the close only while Qt handles its events, which this wait does. One
        // that has already noticed needs no wait.
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->waitForDisconnected(5000);
        EXPECT_EQ(socket->state(), QAbstractSocket::UnconnectedState);
        // What arrived before the connection closed can still be read afterwards.
        const QByteArray answer = socket->readAll();
        EXPECT_TRUE(answer.isEmpty() || answer.startsWith("HTTP/1.1 503")) << answer.left(80).toStdString();
    }
}

// Each step of the clock was bounded, but not where the steps lead: two hundred steps back put the
// time page at "Aug-05--079", a time that neither the pages nor the program can write or read.
TEST_F(SimControl, TheClockCannotBeWalkedOutOfTheYearsItsPagesWrite)
{
    const QString timePage = sim->siteUrl(Site::Ebay) + QStringLiteral("/aw-cgi/eBayISAPI.dll?TimeShow");
    // Both steps are small but cross an edge: 23:00 and 7200 seconds lead to 01:00 in the year
    // 10000, and 00:30 less 3600 seconds to the day before the year 1 begins.
    const struct {
        const char* set;
        const char* advance;
    } cases[] = {
        {"Dec-31-9999 23:00:00", "7200"},
        {"Jan-01-0001 00:30:00", "-3600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // The time goes into a form body, so its space and colons are encoded:
        // "Dec-31-9999%2023%3A00%3A00".
        const QByteArray set = "set=" + QUrl::toPercentEncoding(QLatin1String(c.set));
        EXPECT_EQ(control("POST", QStringLiteral("/clock"), set).status, 200);
        const SimReply r = control("POST", QStringLiteral("/clock?advance=") + QLatin1String(c.advance));
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.body, QStringLiteral("the clock would leave the years 0001 to 9999\n"));
        // The refused step must leave the clock at the time set before it, not at the edge of the
        // range.
        EXPECT_TRUE(simRequest("GET", timePage).body.contains(QLatin1String(c.set))) << c.set;
    }
    // A scenario's relative times are held to the same years.
    EXPECT_EQ(control("POST", QStringLiteral("/scenario"),
                      R"({"clock": "Dec-30-9999 00:00:00", "items": [{"itemnumber": "1", "title": "x", "startingbid": "1.00",
                          "starts": "-1d", "ends": "+9d"}]})",
                      "application/json")
                  .body,
              QStringLiteral("scenario (posted) is damaged: items[0].ends: \"+9d\" is outside the years 0001 to 9999\n"));
    // A store item gives no end of its own. Thirty days from Dec 30 lead to Jan 29 of the year
    // 10000, so the message names `starts`, where the auction above was refused for its `ends`.
    EXPECT_EQ(control("POST", QStringLiteral("/scenario"),
                      R"({"clock": "Dec-30-9999 00:00:00", "items": [{"itemnumber": "1", "title": "x", "format": "store",
                          "price": "1.00", "starts": "now"}]})",
                      "application/json")
                  .body,
              QStringLiteral("scenario (posted) is damaged: items[0].starts: its 30 days run past the year 9999\n"));
}

TEST(SimBounds, TheRequestLogAndTheSessionsKeepOnlyTheNewest)
{
    sim::RequestLog log;
    // Five entries more than the log holds push out /p0 to /p4, which leaves /p5 as the oldest.
    for (size_t i = 0; i < sim::RequestLog::kMaxEntries + 5; ++i)
        log.add({QStringLiteral("GET"), QStringLiteral("/p%1").arg(i), QString(), QByteArray(), QStringLiteral("vendor")});
    EXPECT_EQ(log.size(), sim::RequestLog::kMaxEntries);
    EXPECT_EQ(log.entries().front().path, QStringLiteral("/p5"));
    // A body ten bytes over the limit is cut to it, and the entry itself is kept.
    log.add({QStringLiteral("POST"), QStringLiteral("/big"), QString(), QByteArray(sim::RequestLog::kMaxBody + 10, 'x'), QStringLiteral("ebay")});
    EXPECT_EQ(log.entries().back().body.size(), sim::RequestLog::kMaxBody);

    sim::SessionStore sessions;
    const QString first = sessions.open(QStringLiteral("seller"));
    QString last;
    // With `first` this opens one session more than the store holds, so `first`, the oldest, has
    // to go. A session that is gone has an empty user.
    for (size_t i = 0; i < sim::SessionStore::kMaxSessions; ++i)
        last = sessions.open(QStringLiteral("seller"));
    EXPECT_EQ(sessions.size(), sim::SessionStore::kMaxSessions);
    EXPECT_EQ(sessions.user(first), QString());
    EXPECT_EQ(sessions.user(last), QStringLiteral("seller"));
    sessions.close(last);
    EXPECT_EQ(sessions.user(last), QString());
    EXPECT_NE(first, last);
}

} // namespace
