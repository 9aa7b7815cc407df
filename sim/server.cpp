#include "sim/server.h"

#include "platform/grid.h"
#include "platform/tablefile.h"

#include <httplib.h>

#include <QFile>
#include <QStringList>
#include <QTimeZone>

#include <chrono>

#include <sys/socket.h>

namespace bm::sim {

namespace server_detail {

const char* const kHtml = "text/html; charset=windows-1252";
const char* const kText = "text/plain";
const char* const kBinary = "application/octet-stream";

QString dayName(const QDate& date)
{
    static const char* const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return QString::fromLatin1(days[date.dayOfWeek() - 1]);
}

QString monthDayYearTime(const QDateTime& t)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QStringLiteral("%1-%2-%3 %4")
        .arg(QString::fromLatin1(months[t.date().month() - 1]))
        .arg(t.date().day(), 2, 10, QLatin1Char('0'))
        .arg(t.date().year())
        .arg(t.time().toString(QStringLiteral("hh:mm:ss")));
}

// Windows servers end lines with CR LF; the fixtures are kept with plain line feeds.
QByteArray withCrLf(const QByteArray& text)
{
    QByteArray out = text;
    out.replace("\r\n", "\n");
    out.replace("\n", "\r\n");
    return out;
}

} // namespace server_detail

Server::Server(const QString& fixtures)
    : m_fixtures(fixtures)
{
    m_siteOffsets.insert(QStringLiteral("CA"), 3);
    m_siteOffsets.insert(QStringLiteral("UK"), 8);
    m_siteOffsets.insert(QStringLiteral("AU"), 19);
}

Server::~Server()
{
    stop();
}

QByteArray Server::tableFromTsv(const QString& tsv)
{
    QStringList lines = tsv.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    std::vector<QStringList> rows;
    int cols = 0;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        rows.push_back(line.split(QLatin1Char('\t')));
        cols = std::max(cols, static_cast<int>(rows.back().size()));
    }
    // Written by the program's own table-file writer, so that the served table is always in the
    // layout the program loads.
    Grid grid;
    grid.setCols(cols);
    grid.setRows(static_cast<int>(rows.size()));
    for (int r = 0; r < grid.Rows(); ++r) {
        const QStringList& row = rows[static_cast<size_t>(r)];
        for (int c = 0; c < row.size(); ++c)
            grid.setTextMatrix(r, c, row.at(c));
    }
    return serializeTable(grid);
}

QByteArray Server::fixture(const QString& relative) const
{
    QFile file(m_fixtures + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString Server::fill(QString text) const
{
    return text.replace(QStringLiteral("{SIM}"), baseUrl());
}

QString Server::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QByteArray Server::ebayvarsBytes() const
{
    return tableFromTsv(fill(QString::fromUtf8(fixture(QStringLiteral("ebayvars.tsv")))));
}

bool Server::start(int port, const std::string& host)
{
    if (m_http)
        return true;
    m_http = std::make_unique<httplib::Server>();
    // A client's idle connection holds a worker until this runs out; short, so that stop() is quick.
    m_http->set_keep_alive_timeout(1);
    // Address reuse lets the simulator restart at once on its port, but not share it: the library's
    // default also allows port sharing, with which a second simulator would "start" on a busy port
    // and the kernel would split the requests between the two.
    m_http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    routes();
    if (port == 0) {
        m_port = m_http->bind_to_any_port(host);
        if (m_port <= 0) {
            m_http.reset();
            return false;
        }
    } else {
        if (!m_http->bind_to_port(host, port)) {
            m_http.reset();
            return false;
        }
        m_port = port;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
        if (m_ebayvars.isEmpty())
            m_ebayvars = ebayvarsBytes();
    }
    m_thread = std::thread([this] { m_http->listen_after_bind(); });
    // stop() only reaches a server that is already listening; wait for it so that a quick
    // start/stop pair cannot leave the thread running forever.
    while (!m_http->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void Server::stop()
{
    if (!m_http)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_http->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_http.reset();
}

void Server::setPageMode(const QString& path, PageMode mode)
{
    std::lock_guard lock(m_mutex);
    m_modes.insert(path, mode);
}

void Server::setSiteOffset(const QString& site, int hours)
{
    std::lock_guard lock(m_mutex);
    m_siteOffsets.insert(site, hours);
}

void Server::setSlowDelayMs(int ms)
{
    setLocked(m_slowMs, ms);
}

void Server::setStamp(const QString& stamp)
{
    std::lock_guard lock(m_mutex);
    m_stamp = stamp;
    m_needvarsBody.clear();
}

void Server::setNeedvarsBody(const QByteArray& body)
{
    setLocked(m_needvarsBody, body);
}

void Server::setEbayTime(const QDateTime& pacific)
{
    setLocked(m_ebayTime, pacific);
}

void Server::setUpdateVersion(const QString& version)
{
    setLocked(m_version, version);
}

void Server::setEbayvarsBytes(const QByteArray& bytes)
{
    setLocked(m_ebayvars, bytes);
}

SimState Server::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

void Server::updateState(const std::function<void(SimState&)>& change)
{
    std::lock_guard lock(m_mutex);
    change(m_state);
}

std::vector<LoggedRequest> Server::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void Server::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void Server::answer(const httplib::Request& req, httplib::Response& res, const QByteArray& page, const char* type)
{
    PageMode mode = PageMode::Normal;
    int slowMs = 0;
    {
        std::lock_guard lock(m_mutex);
        mode = m_modes.value(QString::fromStdString(req.path), PageMode::Normal);
        slowMs = m_slowMs;
    }
    switch (mode) {
    case PageMode::Normal:
        break;
    case PageMode::Missing:
        res.status = 404;
        res.set_content("<html><body>404 Not Found</body></html>", "text/html");
        return;
    case PageMode::Garbage: {
        std::string bytes;
        for (int i = 0; i < std::max<qsizetype>(page.size(), 64); ++i)
            bytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
        res.set_content(bytes, server_detail::kBinary);
        return;
    }
    case PageMode::Short:
        res.set_content(page.left(std::min<qsizetype>(10, page.size() / 2)).toStdString(), type);
        return;
    case PageMode::Slow: {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(slowMs), [this] { return m_stopping; });
        break;
    }
    case PageMode::NeverAnswers: {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::minutes(5), [this] { return m_stopping; });
        res.status = 503;
        return;
    }
    }
    res.set_content(page.toStdString(), type);
}

void Server::routes()
{
    using namespace server_detail;
    // Each request is logged in its handler, before its answer is made, so that a test that has its
    // reply also sees its request with its body (the library's logger runs only after the answer).
    const auto logged = [this](httplib::Server::Handler handler) {
        return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            LoggedRequest entry;
            entry.method = QString::fromStdString(req.method);
            const QString target = QString::fromStdString(req.target);
            entry.path = target.isEmpty() ? QString::fromStdString(req.path) : target;
            entry.cookie = QString::fromStdString(req.get_header_value("Cookie"));
            entry.body = QByteArray::fromStdString(req.body);
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(std::move(entry));
            }
            handler(req, res);
        };
    };

    m_http->Get("/needvars.cfg", logged([this](const httplib::Request& req, httplib::Response& res) {
        QByteArray body;
        {
            std::lock_guard lock(m_mutex);
            body = m_needvarsBody.isEmpty() ? m_stamp.toUtf8() + "\r\n" : m_needvarsBody;
        }
        answer(req, res, body, kText);
    }));
    m_http->Get("/ebayvars3.dat", logged([this](const httplib::Request& req, httplib::Response& res) {
        QByteArray body;
        {
            std::lock_guard lock(m_mutex);
            body = m_ebayvars;
        }
        answer(req, res, body, kBinary);
    }));
    m_http->Get("/update.htm", logged([this](const httplib::Request& req, httplib::Response& res) {
        QString version;
        {
            std::lock_guard lock(m_mutex);
            version = m_version;
        }
        QString page = fill(QString::fromUtf8(fixture(QStringLiteral("update.htm"))));
        page.replace(QStringLiteral("{VERSION}"), version);
        answer(req, res, withCrLf(page.toLatin1()), kHtml);
    }));
    m_http->Get("/aw-cgi/eBayISAPI.dll", logged([this](const httplib::Request& req, httplib::Response& res) {
        if (!req.has_param("TimeShow")) {
            res.status = 404;
            return;
        }
        QDateTime ebay;
        QHash<QString, int> offsets;
        {
            std::lock_guard lock(m_mutex);
            ebay = m_ebayTime;
            offsets = m_siteOffsets;
        }
        if (!ebay.isValid()) {
            const QDateTime pacific =
                QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(QByteArrayLiteral("America/Los_Angeles")));
            ebay = QDateTime(pacific.date(), pacific.time(), Qt::UTC);
        }
        QString page = QString::fromUtf8(fixture(QStringLiteral("ebaytime.htm")));
        page.replace(QStringLiteral("{EBAYDAY}"), dayName(ebay.date()));
        page.replace(QStringLiteral("{EBAYTIME}"), monthDayYearTime(ebay));
        const char* const sites[][2] = {{"CA", "CA"}, {"UK", "UK"}, {"AU", "AU"}};
        for (const auto& site : sites) {
            const QDateTime local = ebay.addSecs(qint64(offsets.value(QString::fromLatin1(site[0]))) * 3600);
            page.replace(QStringLiteral("{%1DAY}").arg(QString::fromLatin1(site[1])), dayName(local.date()));
            page.replace(QStringLiteral("{%1TIME}").arg(QString::fromLatin1(site[1])), monthDayYearTime(local));
        }
        answer(req, res, withCrLf(page.toLatin1()), kHtml);
    }));
    // The vendor's help and tip pages.
    m_http->Get(R"(/((?:Help/|Tips/)?[A-Za-z0-9_]+\.htm))", logged([this](const httplib::Request& req, httplib::Response& res) {
        const QByteArray page = fixture(QStringLiteral("vendor/") + QString::fromStdString(req.matches[1]));
        if (page.isEmpty()) {
            res.status = 404;
            return;
        }
        answer(req, res, withCrLf(fill(QString::fromUtf8(page)).toLatin1()), kHtml);
    }));

    // Test pages for the transfer layer: a cookie set by one request is sent back with the next,
    // and an echo of what was sent.
    m_http->Get("/sim/setcookie", logged([](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.get_param_value("name");
        const std::string value = req.get_param_value("value");
        res.set_header("Set-Cookie", name + "=" + value + "; Path=/");
        res.set_content("cookie set", kText);
    }));
    auto echo = [this](const httplib::Request& req, httplib::Response& res) {
        QByteArray page = "method=" + QByteArray::fromStdString(req.method) + "\ncookie="
                          + QByteArray::fromStdString(req.get_header_value("Cookie")) + "\ncontent-type="
                          + QByteArray::fromStdString(req.get_header_value("Content-Type")) + "\nbody="
                          + QByteArray::fromStdString(req.body);
        if (req.has_param("repeat"))
            page = page.repeated(std::stoi(req.get_param_value("repeat")));
        answer(req, res, page, kText);
    };
    m_http->Get("/sim/echo", logged(echo));
    m_http->Post("/sim/echo", logged(echo));
    // Sends the request on to `to` with the status `code` (302 unless given; 307 keeps a POST's body).
    auto redirect = [](const httplib::Request& req, httplib::Response& res) {
        res.status = req.has_param("code") ? std::stoi(req.get_param_value("code")) : 302;
        res.set_header("Location", req.get_param_value("to"));
    };
    m_http->Get("/sim/redirect", logged(redirect));
    m_http->Post("/sim/redirect", logged(redirect));
    // A page in a given charset: raw bytes (hex) with the declared charset, or none.
    m_http->Get("/sim/bytes", logged([](const httplib::Request& req, httplib::Response& res) {
        const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(req.get_param_value("hex")));
        const std::string charset = req.get_param_value("charset");
        res.set_content(bytes.toStdString(), charset.empty() ? "text/html" : ("text/html; charset=" + charset).c_str());
    }));
}

} // namespace bm::sim
