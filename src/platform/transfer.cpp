#include "platform/transfer.h"

#include "platform/eventloop.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include <array>
#include <optional>
#include <utility>

namespace bm {

namespace transfer_detail {

// Follows the desktop's proxy settings, as access type 0 asks.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};

int& currentAccessType()
{
    static int type = -1;
    return type;
}

void useAccessType(QNetworkAccessManager& manager, int type)
{
    const int wanted = type == 0 ? 0 : 1;
    if (currentAccessType() == wanted)
        return;
    if (wanted == 0)
        manager.setProxyFactory(new SystemProxyFactory);   // the manager owns it
    else
        manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    currentAccessType() = wanted;
}

QByteArray charsetOf(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (const QByteArray& part : parts) {
        const QByteArray item = part.trimmed();
        if (item.toLower().startsWith("charset=")) {
            QByteArray name = item.mid(8).trimmed();
            if (name.size() >= 2 && (name.front() == '"' || name.front() == '\''))
                name = name.mid(1, name.size() - 2);
            return name.toLower();
        }
    }
    return QByteArray();
}

// As many as Qt follows by itself.
constexpr int kMaxRedirects = 50;

// An answer that sends the request on to the address in its Location header.
bool isRedirect(const QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && reply.hasRawHeader("Location");
}

} // namespace transfer_detail

TransferError::TransferError(int number, const QString& description, const QString& page)
    : std::runtime_error(description.toStdString())
    , m_number(number)
    , m_description(description)
    , m_page(page)
{
}

bool TransferCookieJar::insertCookie(const QNetworkCookie& cookie)
{
    const std::optional<QNetworkCookie> before = stored(cookie);
    // The base class replaces a cookie by deleting the old one through deleteCookie first. That is
    // no removal to tell: a follower would drop the cookie and then hear of a new value, and the
    // two can reach it in either order.
    m_replacing = true;
    const bool changed = QNetworkCookieJar::insertCookie(cookie);
    m_replacing = false;
    // An expired cookie removes the one it names instead of being stored.
    if (const std::optional<QNetworkCookie> now = stored(cookie))
        Q_EMIT cookieStored(*now);
    else if (before)
        Q_EMIT cookieRemoved(*before);
    return changed;
}

bool TransferCookieJar::deleteCookie(const QNetworkCookie& cookie)
{
    const bool removed = QNetworkCookieJar::deleteCookie(cookie);
    if (removed && !m_replacing)
        Q_EMIT cookieRemoved(cookie);
    return removed;
}

std::optional<QNetworkCookie> TransferCookieJar::stored(const QNetworkCookie& cookie) const
{
    for (const QNetworkCookie& c : allCookies()) {
        if (c.hasSameIdentifier(cookie))
            return c;
    }
    return std::nullopt;
}

void TransferCookieJar::clear()
{
    setAllCookies({});
    Q_EMIT cleared();
}

QNetworkAccessManager& transferNetwork()
{
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager;
        m->setCookieJar(new TransferCookieJar(m));
        // Each request follows its redirects itself (Transfer::followRedirect).
        m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        return m;
    }();
    return *manager;
}

TransferCookieJar& transferCookieJar()
{
    return *static_cast<TransferCookieJar*>(transferNetwork().cookieJar());
}

void clearTransferSession()
{
    QNetworkAccessManager& manager = transferNetwork();
    // The same jar stays, so whoever follows it (the browser pane's cookie store) goes on hearing it.
    transferCookieJar().clear();
    manager.clearConnectionCache();
}

QString decodePage(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = transfer_detail::charsetOf(contentType);
    // Pages that declare Latin-1 or ASCII are Windows-1252 in practice; browsers read them so too.
    if (charset.isEmpty() || charset == "windows-1252" || charset == "cp1252" || charset == "iso-8859-1"
        || charset == "latin1" || charset == "us-ascii" || charset == "ascii")
        return decodeWindows1252(body);
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return decodeWindows1252(body);
    return decoder.decode(body);
}

Transfer::Transfer(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_timer(new QTimer(this))
{
    setObjectName(name);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_reply) {
            m_timedOut = true;
            m_reply->abort();
        }
    });
}

Transfer::~Transfer()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void Transfer::setRequestTimeout(int seconds)
{
    m_timeoutMs = seconds > 0 ? seconds * 1000 : 0;
}

void Transfer::emitState(int state)
{
    Q_EMIT StateChanged(state);
}

void Transfer::start(const QUrl& url, const QByteArray& verb, const QByteArray& body, const QString& headers)
{
    if (m_reply)
        throw TransferError(kTransferBusy, QStringLiteral("Still executing last request"));
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw TransferError(kTransferRefused, QStringLiteral("The address \"%1\" is not a web address")
                                                  .arg(url.toDisplayString()));

    m_body.clear();
    m_text.clear();
    m_chunkPos = 0;
    m_lastErrorNumber = 0;
    m_lastErrorText.clear();
    m_errorPage.clear();
    m_timedOut = false;
    m_cancelled = false;
    m_receiving = false;
    m_headers = headers;
    m_redirectsLeft = transfer_detail::kMaxRedirects;

    transfer_detail::useAccessType(transferNetwork(), m_accessType);
    emitState(icConnecting);
    emitState(icConnected);
    emitState(icRequesting);
    send(url, verb, body);
    if (m_timeoutMs > 0)
        m_timer->start(m_timeoutMs);
    emitState(icRequestSent);
}

// One request of the conversation: the first, or the next of the redirects it follows. Each has a
// reply of its own: a reply that Qt sends on itself takes every answer of the chain, and this Qt then
// asked the last address again and handed back bytes of freed memory as the page.
void Transfer::send(const QUrl& url, const QByteArray& verb, const QByteArray& body)
{
    m_verb = verb;
    m_sentBody = body;
    QNetworkAccessManager& manager = transferNetwork();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Pages come uncompressed: this Qt's brotli decoding of a reply followed through redirects can
    // crash the program (seen on the sell form's sign-in, which redirects twice).
    request.setRawHeader("Accept-Encoding", "identity");
    for (const QString& line : m_headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            request.setRawHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toLatin1());
    }

    QNetworkReply* reply = verb == "GET" && body.isEmpty() ? manager.get(request)
                                                         : manager.sendCustomRequest(request, verb, body);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // The few bytes of a redirect's own answer are no part of the page.
        if (!m_receiving && !transfer_detail::isRedirect(*reply)) {
            m_receiving = true;
            emitState(icReceivingResponse);
        }
    });
    connect(reply, &QNetworkReply::finished, this, &Transfer::onFinished);
}

// After an answer that sends the request on: the next request is on its way, or the transfer
// failed (a redirect it may not follow, or one too many).
void Transfer::followRedirect(QNetworkReply& reply)
{
    const QUrl target = reply.url().resolved(QUrl::fromEncoded(reply.rawHeader("Location")));
    std::optional<std::pair<int, QString>> failure;
    if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https"))) {
        failure = {kTransferFailed, QStringLiteral("The server sent the request on to an address that is not a web address")};
    } else if ((reply.url().scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https"))
               || (m_redirectCheck && !m_redirectCheck(target))) {
        // The host alone: the refused address may carry what the request carried (a password).
        failure = {kTransferRefused, QStringLiteral("The request was not sent on to %1").arg(target.host())};
    } else if (m_redirectsLeft-- <= 0) {
        failure = {kTransferFailed, QStringLiteral("The server sent the request on too many times")};
    } else if (m_timedOut) {   // while the check asked
        failure = {kTransferTimedOut, QStringLiteral("The request timed out")};
    } else if (m_cancelled) {
        failure = {kTransferCancelled, QStringLiteral("The request was cancelled")};
    }
    m_reply = nullptr;
    if (failure) {
        fail(failure->first, failure->second);
        return;
    }
    // 307 and 308 send the request on as it was, body and all; the others ask for the new address.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 307 || status == 308) {
        send(target, m_verb, m_sentBody);
    } else {
        m_headers.clear();   // they describe the body, which is not sent on
        send(target, "GET", QByteArray());
    }
}

void Transfer::onFinished()
{
    QNetworkReply* reply = m_reply.data();
    if (!reply)
        return;
    reply->deleteLater();
    // The request's time-out runs on through the redirects it follows. While one is looked at (its
    // check may ask the seller) the control stays busy with it.
    if (!m_timedOut && !m_cancelled && reply->error() == QNetworkReply::NoError && transfer_detail::isRedirect(*reply)) {
        followRedirect(*reply);
        return;
    }
    m_reply = nullptr;
    if (m_timedOut) {
        fail(kTransferTimedOut, QStringLiteral("The request timed out"));
        return;
    }
    if (m_cancelled) {
        fail(kTransferCancelled, QStringLiteral("The request was cancelled"));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status > 0)
            m_errorPage = decodePage(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
        fail(kTransferFailed, status > 0 ? QStringLiteral("The server answered %1 %2")
                                               .arg(status)
                                               .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                                        .toString())
                                         : reply->errorString());
        return;
    }
    m_timer->stop();
    m_body = reply->readAll();
    m_text = decodePage(m_body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    if (!m_receiving)
        emitState(icReceivingResponse);
    emitState(icResponseReceived);
    emitState(icDisconnecting);
    emitState(icDisconnected);
    emitState(icResponseCompleted);
}

void Transfer::fail(int number, const QString& description)
{
    m_timer->stop();
    m_lastErrorNumber = number;
    m_lastErrorText = description;
    emitState(icError);
}

void Transfer::Cancel()
{
    if (m_reply) {
        m_cancelled = true;
        m_reply->abort();
    }
}

QString Transfer::GetChunk(int size)
{
    if (size <= 0 || m_chunkPos >= m_text.size())
        return QString();
    const QString piece = m_text.mid(m_chunkPos, size);
    m_chunkPos += piece.size();
    return piece;
}

QByteArray Transfer::getBytes(const QUrl& url)
{
    start(url, "GET", QByteArray(), QString());
    waitForAnswer();
    return m_body;
}

QString Transfer::getText(const QUrl& url)
{
    getBytes(url);
    return m_text;
}

void Transfer::beginGet(const QUrl& url)
{
    start(url, "GET", QByteArray(), QString());
}

QString Transfer::takeText()
{
    waitForAnswer();
    return m_text;
}

// Waits for the running request's end, unless it ended already; throws its failure.
void Transfer::waitForAnswer()
{
    if (m_reply) {
        // Input is accepted while the page comes (the seller may press Stop), so a click can run in
        // the middle of the caller's operation, as in any other yield.
        EventWait answered;
        const auto connection = connect(this, &Transfer::StateChanged, this, [&answered](int state) {
            if (state == icError || state == icResponseCompleted)
                answered.finish();
        });
        answered.wait();
        disconnect(connection);
        // The wait can also end from outside (the program was told to quit, which ends every running
        // loop). The request was not answered then: it is abandoned as a failure, never handed back
        // as an empty page, and the control is free again.
        if (m_reply) {
            Cancel();
            if (m_reply)
                throw TransferError(kTransferCancelled, QStringLiteral("The request was cancelled"));
        }
    }
    if (m_lastErrorNumber != 0)
        throw TransferError(m_lastErrorNumber, m_lastErrorText, m_errorPage);
}

void Transfer::execute(const QUrl& url, const QString& verb, const QByteArray& body, const QString& headers)
{
    start(url, verb.toUpper().toLatin1(), body, headers);
}

} // namespace bm
