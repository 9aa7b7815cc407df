#pragma once

#include "sim/catalog.h"
#include "sim/core.h"
#include "sim/scenario.h"
#include "sim/site.h"
#include "sim/world.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace bm::sim {

// A page as the contract test walks it: its site, route, sample address and table rows.
struct PageInfo {
    Site site = Site::Vendor;
    QString path;
    QString sample;
    bool signIn = false;
    std::vector<VarsRow> rows;
};

// The seller's sites on loopback: the vendor's site, eBay, PayPal and the postal service, each a
// module of pages on its own address, all rendered from one world. Every site runs its own server
// thread; the world, the failure switches, the sessions and the request log sit behind one mutex.
class Server
{
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Every site on `port` of its own address (the vendor's on `host`); port 0 gives each site a
    // free port. False when an address cannot be had; startError() then says which.
    bool start(int port = 0, const std::string& host = "127.0.0.1");
    void stop();
    QString startError() const { return m_startError; }
    // The vendor's port and address ("http://127.0.0.1:<port>", without a trailing slash).
    int port() const { return m_ports[0]; }
    QString baseUrl() const { return siteUrl(Site::Vendor); }
    QString siteUrl(Site site) const;
    SiteAddresses addresses() const { return m_addresses; }

    // ---- scenarios and the world ----
    // Loads a built-in scenario by name, or a scenario file; throws ScenarioError.
    void loadScenario(const QString& nameOrPath);
    void loadScenarioJson(const QByteArray& json, const QString& name = QStringLiteral("(given)"));
    SimState state() const;
    void updateState(const std::function<void(SimState&)>& change);
    // Moves the world's clock (negative goes back).
    void advanceClock(qint64 seconds);

    // ---- failure switches ----
    // How a route of a site is answered; path "*" switches the whole site, an item number only the
    // pages of the route that name that item; `times` > 0 answers that many requests so, then the
    // route answers normally again.
    void setFailure(Site site, const QString& path, PageMode mode, const QString& item = QString(), int times = 0);
    // Every page answers again, and the seller's session no longer runs out.
    void clearFailures();
    // The same route on every site (the test pages are on all of them).
    void setPageMode(const QString& path, PageMode mode);
    void setSlowDelayMs(int ms);

    // ---- the vendor and eBay's clock ----
    // The first line of /needvars.cfg; setNeedvarsBody replaces the whole reply.
    void setStamp(const QString& stamp);
    void setNeedvarsBody(const QByteArray& body);
    // eBay's official time (US Pacific wall clock): fixes the world's clock there.
    void setEbayTime(const QDateTime& pacific);
    // Hours from eBay time to the local time of a site ("CA", "UK", "AU").
    void setSiteOffset(const QString& site, int hours);
    void setUpdateVersion(const QString& version);
    // Replaces the served table (the bytes of /ebayvars3.dat).
    void setEbayvarsBytes(const QByteArray& bytes);
    // The table as the simulator serves it by default: every row its pages declare, with the sites'
    // current addresses, then the rows of keys whose pages it does not serve yet.
    QByteArray ebayvarsBytes() const;
    // The pages of every site, for walking the table's contract.
    std::vector<PageInfo> pages() const;

    // ---- pages served as first rendered ----
    // On: a page asked for with GET and answered 200 without a cookie is kept (by site, address and
    // the signed-in user), and the same request later gets the kept answer without rendering, so a
    // benchmark times the transfers and the program's side alone. The kept pages are forgotten when
    // the world changes through this class (a scenario, the clock, updateState, eBay's time, a
    // control route) or the option goes off; a conversation that changes the world by posting
    // forms is not one to run with it.
    void setServesPrerendered(bool on);

    std::vector<LoggedRequest> requests() const;
    void clearRequests();

    // The table-file bytes of a TSV text (first line titles; cells copied as they are).
    static QByteArray tableFromTsv(const QString& tsv) { return Catalog::tableFromTsv(tsv); }

private:
    void handle(Site site, const Page& page, const httplib::Request& req, httplib::Response& res);
    // Waits until `ms` have passed or the server stops; false when it stops.
    bool waitUnlessStopping(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds ms);
    void closeAll();

    Catalog m_catalog;
    std::array<std::unique_ptr<httplib::Server>, kSiteCount> m_http;
    std::array<std::thread, kSiteCount> m_threads;
    std::array<int, kSiteCount> m_ports{};
    SiteAddresses m_addresses;
    QString m_startError;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    Core m_core;
    struct KeptPage {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    bool m_prerendered = false;
    std::map<std::string, KeptPage> m_kept;   // by site, address and user; under m_mutex
};

} // namespace bm::sim
