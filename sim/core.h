#pragma once

#include "sim/site.h"
#include "sim/world.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace bm::sim {

// How the simulator answers a route, for the failures the program must survive.
enum class PageMode {
    Normal,
    Missing,       // 404
    Garbage,       // 200 with bytes that are no page at all
    Short,         // 200 with only the first bytes of the page
    Slow,          // the page after the slow delay
    NeverAnswers,  // no answer until the simulator stops
    Maintenance,   // 200 with the site's maintenance notice instead of the page
    Down,          // 503 on every request
    Cut,           // 200 with the page cut off half way, as a connection that drops mid-page leaves it
    SignedOut,     // the session has run out: a redirect to the site's sign-in page, whoever asks
};

// "normal", "missing", "garbage", "truncated", "slow", "never", "maintenance", "down", "cut",
// "signedout".
QString pageModeName(PageMode mode);
std::optional<PageMode> pageModeFromName(const QString& name);
QStringList pageModeNames();

// One request as the simulator received it.
struct LoggedRequest {
    QString method;
    QString path;      // with the query
    QString cookie;    // the Cookie header
    QByteArray body;   // at most RequestLog::kMaxBody bytes
    QString site;      // "vendor", "ebay", ...
    PageMode answered = PageMode::Normal;  // the failure switch the request met
};

// The newest requests, oldest first; the oldest go when it is full.
class RequestLog
{
public:
    static constexpr size_t kMaxEntries = 2000;
    static constexpr qsizetype kMaxBody = 256 * 1024;

    void add(LoggedRequest entry);
    void clear() { m_entries.clear(); }
    std::vector<LoggedRequest> entries() const { return {m_entries.begin(), m_entries.end()}; }
    size_t size() const { return m_entries.size(); }

private:
    std::deque<LoggedRequest> m_entries;
};

// The part of a route a switch may hold for besides one item's pages ("item=" of the address, by the
// item's number): one page of a list, "page=N" ("page=" of the address).
QString listPagePart(int page);

// The failure switches: a mode per route of a site, per item's page or list page of a route, or for
// a whole site ("*").
class Switches
{
public:
    // `times` > 0: the switch answers that many requests, then the route answers normally again
    // (a page that fails once and then comes through, as a retry meets it); 0: until switched back.
    void set(Site site, const QString& path, PageMode mode, const QString& item = QString(), int times = 0);
    // The item's switch of the route, else the route's own, else the site's.
    PageMode mode(Site site, const QString& path, const QString& item = QString()) const;
    // As mode(), for a request being answered: a counted switch spends one of its answers.
    PageMode take(Site site, const QString& path, const QString& item = QString());
    void clear() { m_modes.clear(); }

private:
    struct Setting {
        PageMode mode = PageMode::Normal;
        int left = 0;  // answers still to give; 0 = no count
    };
    // The key of the switch that holds for a request ("" for none).
    QString keyFor(Site site, const QString& path, const QString& item) const;
    QHash<QString, Setting> m_modes;  // "<site> <path>" or "<site> <path> <item>"
};

// The signed-in sessions of one site: cookie value to user ID. Bounded: the oldest go first.
class SessionStore
{
public:
    static constexpr size_t kMaxSessions = 500;
    static constexpr const char* kCookie = "session";

    QString open(const QString& userid);
    void close(const QString& token);
    QString user(const QString& token) const { return m_users.value(token); }
    void clear();
    size_t size() const { return m_order.size(); }

private:
    QHash<QString, QString> m_users;
    std::deque<QString> m_order;
};

// Everything the pages read and change, guarded by the server's one mutex.
struct Core {
    World world;
    Switches switches;
    RequestLog log;
    std::array<SessionStore, kSiteCount> sessions;
    int slowMs = 2000;
    // Requests to eBay made signed in since the last sign-in there: the session ends at the world's
    // sessionEndsAfter.
    int signedInRequests = 0;
    // The same for PayPal's session, which ends at the world's paypalSessionEndsAfter.
    int paypalSignedInRequests = 0;

    static constexpr int kMaxSlowMs = 120000;
};

} // namespace bm::sim
