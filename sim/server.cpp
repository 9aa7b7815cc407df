#include "sim/server.h"

#include <httplib.h>

#include <QUrl>

#include <chrono>
#include <cstdio>
#include <deque>

#include <sys/socket.h>

namespace bm::sim {

namespace server_detail {

// httplib matches routes as regular expressions; an exact path must match only itself.
std::string routePattern(const Page& page)
{
    const std::string path = page.path.toStdString();
    if (page.isPattern())
        return path;
    std::string out;
    for (char c : path) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos)
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

bool isLoopback(const std::string& address)
{
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

QString targetOf(const httplib::Request& req)
{
    return req.target.empty() ? QString::fromStdString(req.path) : QString::fromStdString(req.target);
}

QString maintenancePage(Site site)
{
    QString title = siteTitle(site);
    if (title.startsWith(QLatin1String("the ")))
        title[0] = QLatin1Char('T');
    return QStringLiteral("<html><head><title>%1: Scheduled Maintenance</title></head><body>\r\n"
                          "<h2>%1 is temporarily unavailable</h2>\r\n"
                          "<p>We are performing scheduled maintenance. Please try again later.</p>\r\n"
                          "</body></html>\r\n")
        .arg(title);
}

// The workers of one site. A request held back by a failure switch (slow, never answering) keeps
// its worker until it answers, and a client that gives up does not free it; so while every worker
// is busy the site starts another, up to kMaxWorkers, rather than leave its other pages and the
// control route queued behind the held ones.
class SiteWorkers : public httplib::TaskQueue
{
public:
    static constexpr size_t kFirstWorkers = 6;
    static constexpr size_t kMaxWorkers = 64;

    SiteWorkers()
    {
        for (size_t i = 0; i < kFirstWorkers; ++i)
            m_threads.emplace_back([this] { work(); });
    }

    void enqueue(std::function<void()> job) override
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_shutdown && m_jobs.size() > m_idle && m_threads.size() < kMaxWorkers)
            m_threads.emplace_back([this] { work(); });
        m_ready.notify_one();
    }

    // Runs what is queued, then ends every worker.
    void shutdown() override
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m_mutex);
            m_shutdown = true;
            threads.swap(m_threads);
        }
        m_ready.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_ready.wait(lock, [this] { return !m_jobs.empty() || m_shutdown; });
                --m_idle;
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;
    bool m_shutdown = false;
};

// The fields of a form body as parameters of the request, decoded as the library decodes them ("+"
// a blank, then %XX).
void addFormParams(httplib::Request& req)
{
    const QByteArray body = QByteArray::fromStdString(req.body);
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const auto decoded = [](QByteArray text) { return QByteArray::fromPercentEncoding(text.replace('+', ' ')).toStdString(); };
        req.params.emplace(decoded(eq < 0 ? pair : pair.left(eq)), decoded(eq < 0 ? QByteArray() : pair.mid(eq + 1)));
    }
}

} // namespace server_detail

Server::Server() = default;

Server::~Server()
{
    stop();
}

QString Server::siteUrl(Site site) const
{
    return m_addresses.of(site);
}

bool Server::start(int port, const std::string& host)
{
    using namespace server_detail;
    if (m_http[0])
        return true;
    m_startError.clear();
    for (Site site : kSites) {
        const auto i = static_cast<size_t>(siteIndex(site));
        auto http = std::make_unique<httplib::Server>();
        // One request per connection ("Connection: close" on every answer). A kept-alive connection
        // that the server closes when idle races the client's next request on it, which the client
        // then sends a second time; a fresh loopback connection per request costs next to nothing,
        // and no idle connection holds a worker, so stop() is quick.
        http->set_keep_alive_max_count(1);
        http->set_keep_alive_timeout(1);
        http->set_payload_max_length(8 * 1024 * 1024);
        http->new_task_queue = [] { return new SiteWorkers; };
        // Address reuse lets the simulator restart at once on its port, but not share it: the
        // library's default also allows port sharing, with which a second simulator would "start" on
        // a busy port and the kernel would split the requests between the two.
        http->set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        });
        for (const Page& page : m_catalog.pages(site)) {
            const std::string pattern = routePattern(page);
            auto handler = [this, site, &page](const httplib::Request& req, httplib::Response& res) {
                handle(site, page, req, res);
            };
            if (std::string_view(page.method) == "POST")
                http->Post(pattern, [handler](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& content) {
                    // The body read here, not by the library, which refuses a form body beyond 8 KB
                    // before any page sees it: eBay's sell form takes descriptions of up to 500,000
                    // characters and names what is too long itself.
                    httplib::Request whole = req;
                    content([&whole](const char* data, size_t length) {
                        whole.body.append(data, length);
                        return true;
                    });
                    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
                        server_detail::addFormParams(whole);
                    handler(whole, res);
                });
            else if (std::string_view(page.method) == "DELETE")
                http->Delete(pattern, handler);
            else
                http->Get(pattern, handler);
        }
        const std::string address = site == Site::Vendor ? host : siteHost(site);
        const int bound = port == 0 ? http->bind_to_any_port(address) : (http->bind_to_port(address, port) ? port : -1);
        if (bound <= 0) {
            m_startError = port == 0 ? QStringLiteral("no free port on %1").arg(QString::fromStdString(address))
                                     : QStringLiteral("port %1 on %2 is not free").arg(port).arg(QString::fromStdString(address));
            closeAll();
            return false;
        }
        m_ports[i] = bound;
        m_addresses.base[i] = QStringLiteral("http://%1:%2").arg(QString::fromStdString(address)).arg(bound);
        m_http[i] = std::move(http);
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    for (size_t i = 0; i < m_http.size(); ++i)
        m_threads[i] = std::thread([http = m_http[i].get()] { http->listen_after_bind(); });
    // stop() only reaches a server that is already listening; wait for each so that a quick
    // start/stop pair cannot leave a thread running forever.
    for (const auto& http : m_http) {
        while (!http->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Server::closeAll()
{
    // A bound socket is closed only by stopping a server that listens on it.
    for (size_t i = 0; i < m_http.size(); ++i) {
        if (m_http[i] && !m_threads[i].joinable())
            m_threads[i] = std::thread([http = m_http[i].get()] { http->listen_after_bind(); });
    }
    for (size_t i = 0; i < m_http.size(); ++i) {
        if (!m_http[i])
            continue;
        while (!m_http[i]->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_http[i]->stop();
        m_threads[i].join();
        m_http[i].reset();
        m_ports[i] = 0;
    }
}

void Server::stop()
{
    if (!m_http[0])
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    closeAll();
}

bool Server::waitUnlessStopping(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds ms)
{
    return !m_wake.wait_for(lock, ms, [this] { return m_stopping; });
}

void Server::handle(Site site, const Page& page, const httplib::Request& req, httplib::Response& res)
{
    using namespace server_detail;
    try {
        if (page.control) {
            if (!isLoopback(req.remote_addr)) {
                res.status = 403;
                res.set_content("The control route answers loopback callers only.\n", "text/plain");
                return;
            }
            std::lock_guard lock(m_mutex);
            m_kept.clear();   // whatever the control route changes, the kept pages are of before
            Call call(req, res, m_core, m_catalog, m_addresses, site, page);
            page.render(call);
            return;
        }
        PageMode mode = PageMode::Normal;
        {
            // Logged before the answer is made, so that a test that has its reply also sees its
            // request with its body.
            std::unique_lock lock(m_mutex);
            // A switch of one item's pages holds for the address that names the item, one of a list's
            // pages for the address of that page. PayPal's pages name a payment by its transaction ID.
            const char* const named = req.has_param("item") || site != Site::PayPal ? "item" : "id";
            QString item = req.has_param(named) ? QString::fromStdString(req.get_param_value(named)).trimmed() : QString();
            if (item.isEmpty() && req.has_param("page")) {
                const int number = QString::fromStdString(req.get_param_value("page")).trimmed().toInt();
                if (number > 0)
                    item = listPagePart(number);
            }
            // The account status pages count their pages by the entries skipped, 500 a page.
            if (item.isEmpty() && req.has_param("skip"))
                item = listPagePart(std::max(0, QString::fromStdString(req.get_param_value("skip")).trimmed().toInt()) / 500 + 1);
            mode = m_core.switches.take(site, QString::fromStdString(req.path), item);
            m_core.log.add({QString::fromStdString(req.method), targetOf(req),
                            QString::fromStdString(req.get_header_value("Cookie")), QByteArray::fromStdString(req.body),
                            siteName(site), mode});
            switch (mode) {
            case PageMode::Missing:
                res.status = 404;
                res.set_content("<html><body>404 Not Found</body></html>", "text/html");
                return;
            case PageMode::Down:
                res.status = 503;
                res.set_content("<html><body>503 Service Unavailable</body></html>", "text/html");
                return;
            case PageMode::Maintenance:
                res.set_content(maintenancePage(site).toStdString(), "text/html; charset=windows-1252");
                return;
            case PageMode::Slow:
                if (!waitUnlessStopping(lock, std::chrono::milliseconds(m_core.slowMs))) {
                    res.status = 503;
                    return;
                }
                break;
            case PageMode::NeverAnswers:
                waitUnlessStopping(lock, std::chrono::minutes(5));
                res.status = 503;
                return;
            case PageMode::SignedOut: {
                // As a page that needs a session answers when the session has run out.
                Call call(req, res, m_core, m_catalog, m_addresses, site, page);
                call.redirect(QStringLiteral("/signin?ru=")
                              + QString::fromLatin1(QUrl::toPercentEncoding(targetOf(req))));
                return;
            }
            case PageMode::Normal:
            case PageMode::Garbage:
            case PageMode::Short:
            case PageMode::Cut:
                break;
            }
            Call call(req, res, m_core, m_catalog, m_addresses, site, page);
            if (page.signIn && call.user().isEmpty()) {
                call.redirect(QStringLiteral("/signin?ru=") + QString::fromLatin1(QUrl::toPercentEncoding(targetOf(req))));
                return;
            }
            const bool keep = m_prerendered && mode == PageMode::Normal && req.method == "GET";
            const std::string key = keep ? siteName(site).toStdString() + ' ' + targetOf(req).toStdString() + ' '
                                               + call.user().toStdString()
                                         : std::string();
            if (keep) {
                if (const auto kept = m_kept.find(key); kept != m_kept.end()) {
                    res.status = kept->second.status;
                    for (const auto& [name, value] : kept->second.headers)
                        res.headers.emplace(name, value);
                    res.body = kept->second.body;
                    return;
                }
            }
            const bool signedIn = (site == Site::Ebay || site == Site::PayPal) && !call.user().isEmpty();
            page.render(call);
            if (keep && (res.status == -1 || res.status == 200) && !res.has_header("Set-Cookie"))
                m_kept[key] = KeptPage{200, {res.headers.begin(), res.headers.end()}, res.body};
            // The session runs out once, after the request the scenario says: every later page that
            // needs it goes to the sign-in page until the seller signs in again.
            if (signedIn) {
                const bool paypal = site == Site::PayPal;
                const int endsAfter = paypal ? m_core.world.paypalSessionEndsAfter : m_core.world.sessionEndsAfter;
                int& made = paypal ? m_core.paypalSignedInRequests : m_core.signedInRequests;
                if (endsAfter > 0 && ++made == endsAfter)
                    m_core.sessions[static_cast<size_t>(siteIndex(site))].clear();
            }
        }
        if (mode == PageMode::Garbage || mode == PageMode::Short || mode == PageMode::Cut) {
            // Both are answers of 200: a page that would have sent the client on elsewhere does not.
            res.status = 200;
            res.headers.erase("Location");
        }
        if (mode == PageMode::Garbage) {
            res.headers.erase("Set-Cookie");
            std::string bytes;
            for (size_t i = 0; i < std::max<size_t>(res.body.size(), 64); ++i)
                bytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
            res.set_content(bytes, "application/octet-stream");
        } else if (mode == PageMode::Short) {
            res.body = res.body.substr(0, std::min<size_t>(10, res.body.size() / 2));
        } else if (mode == PageMode::Cut) {
            res.body = res.body.substr(0, res.body.size() / 2);
        }
    } catch (const std::exception& e) {
        // A page that cannot be made is a fault of the simulator: loud on its console and in the reply.
        std::fprintf(stderr, "brindlemark-sim: %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
        res.status = 500;
        res.set_content(std::string("The simulator failed: ") + e.what() + "\n", "text/plain");
    }
}

void Server::loadScenario(const QString& nameOrPath)
{
    const Scenario scenario = readScenario(scenarioText(nameOrPath), nameOrPath, m_catalog);
    std::lock_guard lock(m_mutex);
    m_kept.clear();
    applyScenario(m_core, scenario);
}

void Server::loadScenarioJson(const QByteArray& json, const QString& name)
{
    const Scenario scenario = readScenario(json, name, m_catalog);
    std::lock_guard lock(m_mutex);
    m_kept.clear();
    applyScenario(m_core, scenario);
}

SimState Server::state() const
{
    std::lock_guard lock(m_mutex);
    return m_core.world;
}

void Server::updateState(const std::function<void(SimState&)>& change)
{
    std::lock_guard lock(m_mutex);
    m_kept.clear();
    change(m_core.world);
}

void Server::advanceClock(qint64 seconds)
{
    std::lock_guard lock(m_mutex);
    m_kept.clear();
    m_core.world.clock.advance(seconds);
}

void Server::setFailure(Site site, const QString& path, PageMode mode, const QString& item, int times)
{
    std::lock_guard lock(m_mutex);
    m_core.switches.set(site, path, mode, item, times);
}

void Server::clearFailures()
{
    std::lock_guard lock(m_mutex);
    m_core.switches.clear();
    m_core.world.sessionEndsAfter = 0;
    m_core.world.paypalSessionEndsAfter = 0;
}

void Server::setPageMode(const QString& path, PageMode mode)
{
    std::lock_guard lock(m_mutex);
    for (Site site : kSites)
        m_core.switches.set(site, path, mode);
}

void Server::setSlowDelayMs(int ms)
{
    std::lock_guard lock(m_mutex);
    m_core.slowMs = std::clamp(ms, 0, Core::kMaxSlowMs);
}

void Server::setStamp(const QString& stamp)
{
    std::lock_guard lock(m_mutex);
    m_core.world.vendor.stamp = stamp;
    m_core.world.vendor.needvarsBody.clear();
}

void Server::setNeedvarsBody(const QByteArray& body)
{
    std::lock_guard lock(m_mutex);
    m_core.world.vendor.needvarsBody = body;
}

void Server::setServesPrerendered(bool on)
{
    std::lock_guard lock(m_mutex);
    m_prerendered = on;
    m_kept.clear();
}

void Server::setEbayTime(const QDateTime& pacific)
{
    std::lock_guard lock(m_mutex);
    m_kept.clear();
    if (pacific.isValid())
        m_core.world.clock.fixed = QDateTime(pacific.date(), pacific.time(), Qt::UTC);
    else
        m_core.world.clock = SimClock();
}

void Server::setSiteOffset(const QString& site, int hours)
{
    std::lock_guard lock(m_mutex);
    m_core.world.siteOffsets.insert(site, hours);
}

void Server::setUpdateVersion(const QString& version)
{
    std::lock_guard lock(m_mutex);
    m_core.world.vendor.version = version;
}

void Server::setEbayvarsBytes(const QByteArray& bytes)
{
    std::lock_guard lock(m_mutex);
    m_core.world.vendor.ebayvars = bytes;
}

QByteArray Server::ebayvarsBytes() const
{
    return m_catalog.tableBytes(m_addresses);
}

std::vector<PageInfo> Server::pages() const
{
    std::vector<PageInfo> out;
    for (Site site : kSites) {
        for (const Page& page : m_catalog.pages(site)) {
            if (!page.control)
                out.push_back({site, page.path, page.sample, page.signIn, page.rows});
        }
    }
    return out;
}

std::vector<LoggedRequest> Server::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_core.log.entries();
}

void Server::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_core.log.clear();
}

} // namespace bm::sim
