/*
 * Connects the simulator's pages with HTTP: it finds a site's names and address, matches request
 * paths to routes and gives renderers a Call to work through. A Call reads parameters and the
 * session cookie from the request, and keeps sessions in the store of its own site within the
 * shared Core. On the way out, html() fills the table's markers into the text, encodes it and
 * fixes the line ends. The markers come from the same rows that the pages declare for the table.
 */
#include "sim/site.h"

#include "sim/catalog.h"
#include "sim/core.h"
#include "sim/format.h"

#include <httplib.h>

#include <QFile>
#include <QRegularExpression>
#include <QUrlQuery>

#include <stdexcept>

namespace bm::sim {

namespace site_detail {

// The rows must stand in the order of enum Site, because siteName, siteTitle and siteHost use
// siteIndex() as the position here. A row out of place would give one site another's name or
// address.
const struct {
    Site site;
    const char* name;
    const char* title;
    const char* host;
} kSiteNames[] = {
    {Site::Vendor, "vendor", "the vendor's site", "127.0.0.1"},
    {Site::Ebay, "ebay", "eBay", "127.0.0.2"},
    {Site::PayPal, "paypal", "PayPal", "127.0.0.3"},
    {Site::Postal, "postal", "the postal service", "127.0.0.4"},
    {Site::Ups, "ups", "UPS", "127.0.0.5"},
    {Site::FedEx, "fedex", "FedEx", "127.0.0.6"},
};

// Only the start is compared, so a type followed by "; charset=UTF-8" still counts as a form. A
// request without the header gives an empty value and false.
bool isFormBody(const httplib::Request& req)
{
    return QByteArray::fromStdString(req.get_header_value("Content-Type")).startsWith("application/x-www-form-urlencoded");
}

// Form-encoded text ("a=1&b=2", "+" a blank) as a server reads it: a value runs from the first "="
// to the next "&", further "=" and all.
QUrlQuery formText(const QByteArray& encoded)
{
    QString text = QString::fromUtf8(encoded);
    // This must come before parsing, since QUrlQuery leaves "+" alone. A real plus arrives as %2B
    // and survives: "a+b%2Bc" becomes "a%20b%2Bc", which decodes to "a b+c".
    text.replace(QLatin1Char('+'), QStringLiteral("%20"));
    return QUrlQuery(text);
}

QUrlQuery formQuery(const httplib::Request& req)
{
    return formText(QByteArray::fromStdString(req.body));
}

// The query of the request's address; empty without one.
QUrlQuery addressQuery(const httplib::Request& req)
{
    const auto mark = req.target.find('?');
    return mark == std::string::npos ? QUrlQuery() : formText(QByteArray::fromStdString(req.target.substr(mark + 1)));
}

QString cookieValue(const httplib::Request& req, const QString& name)
{
    const QString header = QString::fromStdString(req.get_header_value("Cookie"));
    for (const QString& part : header.split(QLatin1Char(';'))) {
        const QString item = part.trimmed();
        // The "=" belongs to the comparison, so that a cookie whose name merely begins with this
        // name does not match. The first match wins, and a missing cookie looks the same as an
        // empty one.
        if (item.startsWith(name + QLatin1Char('=')))
            return item.mid(name.size() + 1);
    }
    return QString();
}

} // namespace site_detail

QString siteName(Site site)
{
    return QString::fromLatin1(site_detail::kSiteNames[siteIndex(site)].name);
}

// Searches by exact, case-sensitive name; an unknown name gives nullopt, which the caller has to
// handle.
std::optional<Site> siteFromName(const QString& name)
{
    for (const auto& s : site_detail::kSiteNames) {
        if (name == QLatin1String(s.name))
            return s.site;
    }
    return std::nullopt;
}

QString siteTitle(Site site)
{
    return QString::fromLatin1(site_detail::kSiteNames[siteIndex(site)].title);
}

std::string siteHost(Site site)
{
    return site_detail::kSiteNames[siteIndex(site)].host;
}

// Works on its own copy of the text and leaves unknown placeholders as they are. A new site needs
// a line here as well as a row in kSiteNames.
QString SiteAddresses::fill(QString text) const
{
    text.replace(QStringLiteral("{SIM}"), of(Site::Vendor));
    text.replace(QStringLiteral("{VENDOR}"), of(Site::Vendor));
    text.replace(QStringLiteral("{EBAY}"), of(Site::Ebay));
    text.replace(QStringLiteral("{PAYPAL}"), of(Site::PayPal));
    text.replace(QStringLiteral("{POSTAL}"), of(Site::Postal));
    text.replace(QStringLiteral("{UPS}"), of(Site::Ups));
    text.replace(QStringLiteral("{FEDEX}"), of(Site::FedEx));
    return text;
}

VarsRow VarsRow::markerGroup(const QString& key, const QString& m1, const QString& m2, const QString& m3,
                             const QString& m4)
{
    VarsRow row;
    row.key = key;
    row.cols = {m1, m2, m3, m4};
    row.markers = true;
    return row;
}

// The columns hold the texts, while `addresses` says which of them lead to the page; markers stays
// false.
VarsRow VarsRow::address(const QString& key, const QStringList& cols, std::vector<Address> addresses)
{
    VarsRow row;
    row.key = key;
    row.cols = cols;
    row.addresses = std::move(addresses);
    return row;
}

VarsRow VarsRow::value(const QString& key, const QStringList& cols)
{
    VarsRow row;
    row.key = key;
    row.cols = cols;
    return row;
}

QString VarsRow::col(int n) const
{
    // Columns count from 1 and the list from 0, so col(1) reads cols.at(0). The range check comes
    // first because at() must not be given an index outside the list.
    return n >= 1 && n <= cols.size() ? cols.at(n - 1) : QString();
}

bool Page::isPattern() const
{
    // A dot is left out on purpose of the rule: a path such as /needvars.cfg stays an exact path,
    // and its dot matches only a dot.
    static const QRegularExpression special(QStringLiteral("[()\\[\\]*+?\\\\|]"));
    return path.contains(special);
}

bool Page::matches(const QString& requestPath) const
{
    if (!isPattern())
        return requestPath == path;
    // Anchoring makes the pattern cover the whole path: "/(Help/[A-Za-z]+\.htm)" takes
    // /Help/Fees.htm but not /Help/Fees.html.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(path));
    return pattern.match(requestPath).hasMatch();
}

// Keeps references rather than copies, so the request, response, core, catalog, addresses and page
// must outlive the Call. `world` is the core's own world, and changes through it last beyond the
// request.
Call::Call(const httplib::Request& request, httplib::Response& response, Core& c, const Catalog& cat,
           const SiteAddresses& addresses, Site s, const Page& p)
    : req(request)
    , res(response)
    , core(c)
    , world(c.world)
    , catalog(cat)
    , sites(addresses)
    , site(s)
    , page(p)
{
}

QString Call::param(const char* name) const
{
    // httplib cuts a value at its second "=" ("pass=a=b" reads "b"); the query is read here.
    const QUrlQuery query = site_detail::addressQuery(req);
    // The address comes before the form body, and a name that is present wins even with an empty
    // value. With ru in both, the body's ru is ignored.
    if (query.hasQueryItem(QString::fromLatin1(name)))
        return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    if (site_detail::isFormBody(req) && site_detail::formQuery(req).hasQueryItem(QString::fromLatin1(name)))
        return site_detail::formQuery(req).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    if (req.has_param(name))
        return QString::fromStdString(req.get_param_value(name));
    return QString();
}

// Tells a parameter sent empty from one not sent, which param() returns alike.
bool Call::hasParam(const char* name) const
{
    return req.has_param(name)
           || (site_detail::isFormBody(req) && site_detail::formQuery(req).hasQueryItem(QString::fromLatin1(name)));
}

QStringList Call::paramNames() const
{
    QStringList names;
    for (const auto& p : req.params)
        names.append(QString::fromStdString(p.first));
    // Names are not made unique: one found both in httplib's list and in the body appears twice.
    if (site_detail::isFormBody(req)) {
        for (const auto& item : site_detail::formQuery(req).queryItems())
            names.append(item.first);
    }
    return names;
}

QString Call::user() const
{
    // The token is looked up only in this site's store, so a session on one site does not sign the
    // user in on another.
    const QString token = site_detail::cookieValue(req, QString::fromLatin1(SessionStore::kCookie));
    return token.isEmpty() ? QString() : core.sessions[static_cast<size_t>(siteIndex(site))].user(token);
}

void Call::signIn(const QString& userid)
{
    SessionStore& store = core.sessions[static_cast<size_t>(siteIndex(site))];
    const QString old = site_detail::cookieValue(req, QString::fromLatin1(SessionStore::kCookie));
    // The session named by the request's cookie is closed first, so that a repeated sign-in does
    // not leave it open beside the new one.
    if (!old.isEmpty())
        store.close(old);
    const QString token = store.open(userid);
    // A session lasts the scenario's number of requests from its sign-in on.
    if (site == Site::Ebay)
        core.signedInRequests = 0;
    else if (site == Site::PayPal)
        core.paypalSignedInRequests = 0;
    res.set_header("Set-Cookie", (QString::fromLatin1(SessionStore::kCookie) + QLatin1Char('=') + token
                                  + QStringLiteral("; Path=/; HttpOnly"))
                                     .toStdString());
}

void Call::signOut()
{
    const QString token = site_detail::cookieValue(req, QString::fromLatin1(SessionStore::kCookie));
    if (!token.isEmpty())
        core.sessions[static_cast<size_t>(siteIndex(site))].close(token);
    // Max-Age=0 makes the browser drop the cookie. The path has to equal the one signIn() set, or
    // the browser would treat it as a different cookie.
    res.set_header("Set-Cookie", std::string(SessionStore::kCookie) + "=; Path=/; Max-Age=0");
}

QString Call::markers(QString text) const
{
    // Only a key, a colon and a digit from 1 to 5 count, so {EBAY} or a style's {color:red} passes
    // through untouched.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_ ]+):([1-5])\\}"));
    QString out;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString key = m.captured(1);
        // This page's row first, then the first of the site's other pages: one conversation's pages
        // (a sign-in page, its answers) carry the markers of one row.
        const VarsRow* found = nullptr;
        for (const VarsRow& row : page.rows) {
            if (row.key == key) {
                found = &row;
                break;
            }
        }
        // `found` is set only while still null, so the row of this page, or else the first one
        // met, is kept although the loops run on.
        for (const Page& other : catalog.pages(site)) {
            for (const VarsRow& row : other.rows) {
                if (!found && row.key == key)
                    found = &row;
            }
        }
        // A key without a row is an error, so a page cannot go out with the raw placeholder in it.
        // A row that merely lacks the column inserts nothing.
        if (!found)
            throw std::runtime_error("the page " + page.path.toStdString() + " has no table row \"" + key.toStdString() + "\"");
        out += text.mid(from, m.capturedStart() - from);
        // Column text goes straight to the output and is not scanned again, so braces inside a
        // marker are not taken for placeholders.
        out += found->col(m.captured(2).toInt());
        from = m.capturedEnd();
    }
    out += text.mid(from);
    return out;
}

// Markers are filled in before the encoding and line-end steps, so their text goes through both
// like the rest of the page.
void Call::html(const QString& text)
{
    // eBay's own pages go out in the encoding the world says; the other sites' in Windows-1252.
    if (site == Site::Ebay && world.utf8Pages)
        res.set_content(withCrLf(markers(text).toUtf8()).toStdString(), "text/html; charset=utf-8");
    else
        res.set_content(withCrLf(windows1252Page(markers(text))).toStdString(), "text/html; charset=windows-1252");
}

// Sends the bytes unchanged, without markers or line-end conversion, which raw replies depend on.
void Call::text(const QByteArray& bytes, const char* type)
{
    res.set_content(bytes.toStdString(), type);
}

void Call::redirect(const QString& to)
{
    res.status = 302;
    res.set_header("Location", (to.startsWith(QLatin1Char('/')) ? sites.of(site) + to : to).toStdString());
}

// Does not go through markers(), so a message containing something like {key:1} is shown as text
// and cannot throw.
void Call::fail(int status, const QString& message)
{
    res.status = status;
    res.set_content((QStringLiteral("<html><body><p>") + message.toHtmlEscaped() + QStringLiteral("</p></body></html>\r\n"))
                        .toStdString(),
                    "text/html; charset=utf-8");
}

QByteArray fixture(const QString& relative)
{
    QFile file(QStringLiteral(":/sim/fixtures/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the simulator's fixture \"" + relative.toStdString() + "\" is not built in");
    return file.readAll();
}

bool hasFixture(const QString& relative)
{
    return QFile::exists(QStringLiteral(":/sim/fixtures/") + relative);
}

QByteArray withCrLf(const QByteArray& text)
{
    QByteArray out = text;
    // Existing CR LF pairs are reduced to LF first; otherwise the next step would turn them into
    // CR CR LF. "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n".
    out.replace("\r\n", "\n");
    out.replace("\n", "\r\n");
    return out;
}

} // namespace bm::sim
