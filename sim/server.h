#pragma once

#include "sim/simstate.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace bm::sim {

// One request as the simulator received it.
struct LoggedRequest {
    QString method;
    QString path;      // with the query
    QString cookie;    // the Cookie header
    QByteArray body;
};

// A loopback HTTP server playing the vendor's site and eBay's fixed pages from the fixture files
// and a small state. Runs on its own thread; every knob and the state are guarded by one mutex.
class Server
{
public:
    explicit Server(const QString& fixtures = QStringLiteral(BM_SIM_FIXTURES));
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Port 0 takes a free port. False when the port cannot be had.
    bool start(int port = 0, const std::string& host = "127.0.0.1");
    void stop();
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>", without a trailing slash.
    QString baseUrl() const;

    // ---- knobs for tests ----
    // How a path (without its query) is answered.
    void setPageMode(const QString& path, PageMode mode);
    void setSlowDelayMs(int ms);
    // The first line of /needvars.cfg; setNeedvarsBody replaces the whole reply.
    void setStamp(const QString& stamp);
    void setNeedvarsBody(const QByteArray& body);
    // eBay's official time on the time page (US Pacific wall clock); by default the real time.
    void setEbayTime(const QDateTime& pacific);
    // Hours from eBay time to the local time of a site ("CA", "UK", "AU").
    void setSiteOffset(const QString& site, int hours);
    void setUpdateVersion(const QString& version);
    // Replaces the served table (the bytes of /ebayvars3.dat).
    void setEbayvarsBytes(const QByteArray& bytes);

    // The table as the simulator serves it by default, built from fixtures/ebayvars.tsv.
    QByteArray ebayvarsBytes() const;

    SimState state() const;
    void updateState(const std::function<void(SimState&)>& change);

    std::vector<LoggedRequest> requests() const;
    void clearRequests();

    // The table-file bytes of a TSV text (first line titles; cells copied as they are).
    static QByteArray tableFromTsv(const QString& tsv);

private:
    // Every knob is read by the server's thread: set under the lock.
    template <typename T>
    void setLocked(T& member, const T& value)
    {
        std::lock_guard lock(m_mutex);
        member = value;
    }
    void routes();
    // Answers with the page, or as the path's mode says.
    void answer(const httplib::Request& req, httplib::Response& res, const QByteArray& page, const char* type);
    QByteArray fixture(const QString& relative) const;
    QString fill(QString text) const;

    QString m_fixtures;
    std::unique_ptr<httplib::Server> m_http;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    SimState m_state;
    QHash<QString, PageMode> m_modes;
    int m_slowMs = 2000;
    QString m_stamp = QStringLiteral("Jan-01-2024 00:00:00");
    QByteArray m_needvarsBody;
    QDateTime m_ebayTime;
    QHash<QString, int> m_siteOffsets;
    QString m_version = QStringLiteral("5.61");
    QByteArray m_ebayvars;
    std::vector<LoggedRequest> m_requests;
};

} // namespace bm::sim
