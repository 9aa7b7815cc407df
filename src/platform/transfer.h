#pragma once

#include "platform/textdecoding.h"

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace bm {

// A failed transfer: the number and description the transfer control reports, and the page the
// server sent with an HTTP error status (a maintenance notice may stand on it; empty otherwise).
class TransferError : public std::runtime_error
{
public:
    TransferError(int number, const QString& description, const QString& page = QString());
    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const QString& page() const { return m_page; }

private:
    int m_number;
    QString m_description;
    QString m_page;
};

// Error numbers of a transfer, as the program has always numbered them.
inline constexpr int kTransferTimedOut = 35761;
inline constexpr int kTransferFailed = 35764;
inline constexpr int kTransferCancelled = 35765;
inline constexpr int kTransferRefused = 35766;   // the address was refused before anything was sent
inline constexpr int kTransferBusy = 35767;     // the control is still executing another request

// The states a transfer reports, in the order they arrive.
enum TransferState {
    icNone = 0,
    icConnecting = 3,
    icConnected = 4,
    icRequesting = 5,
    icRequestSent = 6,
    icReceivingResponse = 7,
    icResponseReceived = 8,
    icDisconnecting = 9,
    icDisconnected = 10,
    icError = 11,
    icResponseCompleted = 12,
};

// One internet transfer control. Every control shares one network manager and therefore one cookie
// jar (the browser pane's profile is given the same cookies), so a sign-in made through one control
// holds for all. TLS certificates are verified by the network manager; nothing here relaxes that.
//
// getText/getBytes block the caller while the event loop keeps running and raise TransferError on
// failure (no connection, time-out, cancel, an HTTP error status). execute() starts a request and
// returns at once; its end arrives as the state icResponseCompleted (read the reply with GetChunk)
// or icError.
class Transfer : public QObject
{
    Q_OBJECT

public:
    explicit Transfer(const QString& name, QObject* parent = nullptr);
    ~Transfer() override;

    // 0: the system's internet settings (its proxy); 1: a direct connection.
    int AccessType() const { return m_accessType; }
    void setAccessType(int type) { m_accessType = type; }
    // Whole seconds a request may take before it fails with kTransferTimedOut.
    int RequestTimeout() const { return m_timeoutMs / 1000; }
    void setRequestTimeout(int seconds);
    // Tests shorten the wait below a second.
    void setRequestTimeoutMs(int ms) { m_timeoutMs = ms; }
    int requestTimeoutMs() const { return m_timeoutMs; }

    QByteArray getBytes(const QUrl& url);
    QString getText(const QUrl& url);
    // getText in two halves, for a page asked for while the caller still works on the one before:
    // beginGet starts the request and returns at once; takeText waits for its end (the event loop
    // running) and answers the page, or throws, as getText does. A request never taken is ended by
    // Cancel and then takeText, whose failure is dropped.
    void beginGet(const QUrl& url);
    QString takeText();
    // Starts a request. `headers` holds "Name: value" lines separated by CR LF.
    void execute(const QUrl& url, const QString& verb, const QByteArray& body = QByteArray(),
                 const QString& headers = QString());

    // Asked before a request follows a redirect to `target`; false stops the request, which then fails
    // with kTransferRefused. Whatever it answers, a redirect from https to plain http is never followed.
    using RedirectCheck = std::function<bool(const QUrl& target)>;
    void setRedirectCheck(RedirectCheck check) { m_redirectCheck = std::move(check); }

    bool StillExecuting() const { return !m_reply.isNull(); }
    // Stops the running request; it ends as a failure with kTransferCancelled.
    void Cancel();

    // The next piece of the last completed reply as text, at most `size` characters; empty at its end.
    QString GetChunk(int size);
    // The last completed reply whole.
    const QByteArray& replyBytes() const { return m_body; }
    // The failure of the last request; 0 and empty after a success.
    int lastErrorNumber() const { return m_lastErrorNumber; }
    const QString& lastErrorText() const { return m_lastErrorText; }
    const QString& name() const { return m_name; }

Q_SIGNALS:
    void StateChanged(int state);

private:
    void start(const QUrl& url, const QByteArray& verb, const QByteArray& body, const QString& headers);
    void send(const QUrl& url, const QByteArray& verb, const QByteArray& body);
    void followRedirect(QNetworkReply& reply);
    void onFinished();
    void waitForAnswer();
    void fail(int number, const QString& description);
    void emitState(int state);

    QString m_name;
    int m_accessType = 1;
    int m_timeoutMs = 60000;
    QPointer<QNetworkReply> m_reply;
    QTimer* m_timer = nullptr;
    bool m_timedOut = false;
    bool m_cancelled = false;
    bool m_receiving = false;
    RedirectCheck m_redirectCheck;
    // The request as sent, for a redirect that sends it on as it was.
    QByteArray m_verb;
    QByteArray m_sentBody;
    QString m_headers;
    int m_redirectsLeft = 0;
    QByteArray m_body;
    QString m_text;
    qsizetype m_chunkPos = 0;
    int m_lastErrorNumber = 0;
    QString m_lastErrorText;
    QString m_errorPage;   // the body of an HTTP error answer
};

// The cookie jar of the shared network manager. It tells every cookie stored or removed, whoever
// stored it (a reply's Set-Cookie, the browser pane's cookie store), so the browser pane follows it:
// a sign-in through the transfer controls is a sign-in of the browser pane too, host by host. A
// cookie replaced by a new value is told as stored (the new value) only, never as removed.
class TransferCookieJar : public QNetworkCookieJar
{
    Q_OBJECT

public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool insertCookie(const QNetworkCookie& cookie) override;
    bool deleteCookie(const QNetworkCookie& cookie) override;
    QList<QNetworkCookie> cookies() const { return allCookies(); }
    // The stored cookie with the same name, domain and path, if any.
    std::optional<QNetworkCookie> stored(const QNetworkCookie& cookie) const;
    // Forgets every cookie.
    void clear();

Q_SIGNALS:
    void cookieStored(const QNetworkCookie& cookie);
    void cookieRemoved(const QNetworkCookie& cookie);
    void cleared();

private:
    bool m_replacing = false;
};

// The network manager (and cookie jar) every transfer control and the browser pane share.
QNetworkAccessManager& transferNetwork();
TransferCookieJar& transferCookieJar();
// Forgets every cookie (the browser pane's too) and idle connection of the shared manager: a fresh
// session.
void clearTransferSession();

// The text of a page from its bytes and its Content-Type header: the declared charset, or
// Windows-1252 when none is declared (or the declared one is unknown).
QString decodePage(const QByteArray& body, const QByteArray& contentType);

} // namespace bm
