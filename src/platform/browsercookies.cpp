// The browser engine's cookie store and the transfer layer's jar kept holding the same cookies: what
// either stores or removes the other does too.
#include "platform/browserdetail.h"

#include "platform/transfer.h"

#include <QHash>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <optional>

namespace bm {

namespace browser_detail {

QString bareDomain(const QString& domain)
{
    return domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
}

// One cookie as both sides see it: a host-only cookie carries its host as its domain in the jar and
// in the engine's store alike; a domain cookie carries the leading dot in the jar.
bool sameCookie(const QNetworkCookie& a, const QNetworkCookie& b)
{
    return a.name() == b.name() && a.value() == b.value() && a.path() == b.path()
           && bareDomain(a.domain()) == bareDomain(b.domain());
}

// The name, domain and path that make a cookie one cookie on both sides.
QString cookieKey(const QNetworkCookie& cookie)
{
    return QString::fromLatin1(cookie.name().toPercentEncoding()) + QLatin1Char(' ') + bareDomain(cookie.domain())
           + QLatin1Char(' ') + cookie.path();
}

// The engine's store works asynchronously and reports every change it makes, ours included, in the
// order it makes them. What the jar asked of it and the store has not reported yet is kept per
// cookie, so a report is told apart: the echo of a request of ours (or a change the store made before
// a request of ours that overrides it) leaves the jar alone; any other is the page's own and reaches
// the jar. Without this an old echo arriving late would overwrite the jar's newer value, or remove a
// cookie the jar got again after a sign-out.
struct StoreRequest
{
    bool set = false;       // false: a deletion (of the cookie, or of all of them)
    QByteArray value;       // the value set
};

struct StoreMirror
{
    // What the store holds once it has done what it was asked (the jar's view of it).
    QHash<QString, QNetworkCookie> held;
    // Requests the store has not reported yet, oldest first.
    QHash<QString, QList<StoreRequest>> pending;
};

StoreMirror& mirror()
{
    static StoreMirror m;
    return m;
}

QUrl originOf(const QNetworkCookie& cookie)
{
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(bareDomain(cookie.domain()));
    origin.setPath(QStringLiteral("/"));
    return origin;
}

// A cookie as the engine is to store it: a host-only cookie goes to its host alone (the engine reads
// a domain as "and every subdomain").
QNetworkCookie forStore(const QNetworkCookie& cookie)
{
    QNetworkCookie copy = cookie;
    if (!cookie.domain().startsWith(QLatin1Char('.')))
        copy.setDomain(QString());
    return copy;
}

void giveToStore(QWebEngineCookieStore* store, const QNetworkCookie& cookie)
{
    StoreMirror& m = mirror();
    const QString key = cookieKey(cookie);
    if (const auto it = m.held.constFind(key); it != m.held.cend() && sameCookie(*it, cookie))
        return;
    m.held.insert(key, cookie);
    m.pending[key].append(StoreRequest{true, cookie.value()});
    store->setCookie(forStore(cookie), originOf(cookie));
}

void removeFromStore(QWebEngineCookieStore* store, const QNetworkCookie& cookie)
{
    StoreMirror& m = mirror();
    const QString key = cookieKey(cookie);
    if (!m.held.remove(key))
        return;
    m.pending[key].append(StoreRequest{false, QByteArray()});
    store->deleteCookie(forStore(cookie), originOf(cookie));
}

void clearStore(QWebEngineCookieStore* store)
{
    StoreMirror& m = mirror();
    for (auto it = m.held.cbegin(); it != m.held.cend(); ++it)
        m.pending[it.key()].append(StoreRequest{false, QByteArray()});
    m.held.clear();
    store->deleteAllCookies();
}

// The store added a cookie. True when it is the page's own, to be copied into the jar.
bool pageAdded(const QNetworkCookie& cookie)
{
    StoreMirror& m = mirror();
    const QString key = cookieKey(cookie);
    const auto it = m.pending.find(key);
    if (it != m.pending.end()) {
        QList<StoreRequest>& requests = *it;
        for (qsizetype i = 0; i < requests.size(); ++i) {
            if (requests[i].set && requests[i].value == cookie.value()) {
                // Our request; the ones before it are done too (the store reports in order).
                requests.remove(0, i + 1);
                if (requests.isEmpty())
                    m.pending.erase(it);
                return false;
            }
        }
        // Stored before a request of ours that is still to come and replaces or removes it.
        if (!requests.isEmpty())
            return false;
        m.pending.erase(it);
    }
    m.held.insert(key, cookie);
    return true;
}

// The store removed a cookie. True when the page removed it, to be removed from the jar too.
bool pageRemoved(const QNetworkCookie& cookie)
{
    StoreMirror& m = mirror();
    const QString key = cookieKey(cookie);
    const auto it = m.pending.find(key);
    if (it != m.pending.end() && !it->isEmpty()) {
        // A deletion of ours is done by it; a replacement of ours reports its new value next, and a
        // removal the page made before a request of ours is overridden by that request.
        if (!it->front().set)
            it->removeFirst();
        if (it->isEmpty())
            m.pending.erase(it);
        return false;
    }
    if (it != m.pending.end())
        m.pending.erase(it);
    const auto held = m.held.constFind(key);
    if (held == m.held.cend() || !sameCookie(*held, cookie))
        return false;
    m.held.remove(key);
    return true;
}

// The engine's cookie store and the transfer layer's jar hold the same cookies: what one stores or
// removes the other does too, and neither is told back what it told the other.
void shareCookies(QWebEngineProfile* profile)
{
    QWebEngineCookieStore* store = profile->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, profile, [](const QNetworkCookie& cookie) {
        if (!pageAdded(cookie))
            return;
        TransferCookieJar& jar = transferCookieJar();
        const std::optional<QNetworkCookie> held = jar.stored(cookie);
        if (!held || !sameCookie(*held, cookie))
            jar.insertCookie(cookie);
    });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, profile, [](const QNetworkCookie& cookie) {
        if (!pageRemoved(cookie))
            return;
        TransferCookieJar& jar = transferCookieJar();
        if (const std::optional<QNetworkCookie> held = jar.stored(cookie); held && sameCookie(*held, cookie))
            jar.deleteCookie(*held);
    });
    TransferCookieJar& jar = transferCookieJar();
    QObject::connect(&jar, &TransferCookieJar::cookieStored, profile,
                     [store](const QNetworkCookie& cookie) { giveToStore(store, cookie); });
    QObject::connect(&jar, &TransferCookieJar::cookieRemoved, profile,
                     [store](const QNetworkCookie& cookie) { removeFromStore(store, cookie); });
    QObject::connect(&jar, &TransferCookieJar::cleared, profile, [store] { clearStore(store); });
    for (const QNetworkCookie& cookie : jar.cookies())
        giveToStore(store, cookie);
}

} // namespace browser_detail

} // namespace bm
