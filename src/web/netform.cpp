#include "web/netform.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QUrl>

#include <memory>

namespace bm {

namespace netform_detail {

std::unique_ptr<netform>& instance()
{
    static std::unique_ptr<netform> form;
    return form;
}

const QString kRefusedTitle = QStringLiteral("Request Refused");

// A request that carries the password or the session pass goes only over https, or over plain http
// to this computer (the simulator). Anything else is refused before a byte is sent.
void ensureSafeDestination(const QUrl& url, const QByteArray& body)
{
    if (url.scheme() == QLatin1String("https") || isLoopbackAddress(url))
        return;
    if (!carriesSecret(url.toString(QUrl::FullyEncoded)) && !carriesSecret(url.toString(QUrl::FullyDecoded))
        && !carriesSecret(QString::fromUtf8(body)))
        return;
    const QString text = QStringLiteral("The request was not sent: it carries your password, and %1 is not a "
                                        "secure (https) address.")
                             .arg(url.host());
    msgbox(text, MsgButtons::OkOnly, kRefusedTitle, MsgIcon::Exclamation);
    throw TransferError(kTransferRefused, text);
}

void showConnectionProblem()
{
    msgbox(QStringLiteral("Unable to Connect to eBay... Either eBay is Down or You're not Online.\r\n"
                          "If you are Online Try Accessing eBay with your WebBrowser.\r\n"
                          "If that works then check your Request Timeout Setting in File-Setup-Internet Access "
                          "Settings."),
           MsgButtons::OkOnly, QStringLiteral("Internet Connection Problem"), MsgIcon::Exclamation);
}

} // namespace netform_detail

bool isLoopbackAddress(const QUrl& url)
{
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

netform::netform()
{
    setObjectName(QStringLiteral("netform"));
    setProperty("Caption", QStringLiteral("All Inet Ops Here"));
    Transfer** members[] = {&Inet1, &Inet2, &Inet3, &Inet4, &Inet5, &Inet6,
                          &Inet7, &Inet8, &Inet9, &Inet10, &Inet11, &Inet12};
    for (int i = 0; i < 12; ++i) {
        *members[i] = new Transfer(QStringLiteral("Inet%1").arg(i + 1), this);
        m_controls[static_cast<size_t>(i)] = *members[i];
    }
    connect(Inet1, &Transfer::StateChanged, this, &netform::Inet1_StateChanged);
    connect(Inet2, &Transfer::StateChanged, this, &netform::Inet2_StateChanged);
    connect(Inet3, &Transfer::StateChanged, this, &netform::Inet3_StateChanged);
    connect(Inet4, &Transfer::StateChanged, this, &netform::Inet4_StateChanged);
    connect(Inet8, &Transfer::StateChanged, this, &netform::Inet8_StateChanged);
    connect(Inet9, &Transfer::StateChanged, this, &netform::Inet9_StateChanged);
    connect(Inet12, &Transfer::StateChanged, this, &netform::Inet12_StateChanged);
    Inet4->setRequestTimeout(kFeeTimeoutSeconds);
}

netform::~netform() = default;

Transfer& netform::inet(int number) const
{
    return *m_controls.at(static_cast<size_t>(number - 1));
}

void netform::plainProgress(Transfer& control, int state)
{
    switch (state) {
    case icConnecting: webProgress(1); break;
    case icConnected: webProgress(2); break;
    case icRequesting: webProgress(3); break;
    case icRequestSent: webProgress(4); break;
    case icReceivingResponse: webProgress(5); break;
    case icResponseReceived: webProgress(6); break;
    case icDisconnecting: webProgress(0); break;
    case icError:
        if (control.lastErrorNumber() == kTransferTimedOut)
            netform_detail::showConnectionProblem();
        break;
    default: break;
    }
}

void netform::Inet1_StateChanged(int state)
{
    plainProgress(*Inet1, state);
}

void netform::Inet2_StateChanged(int state)
{
    plainProgress(*Inet2, state);
    if (state == icError)
        webg().feedbackidle = true;
}

void netform::Inet3_StateChanged(int state)
{
    plainProgress(*Inet3, state);
}

void netform::Inet4_StateChanged(int state)
{
    // Setting feesstop is how the fee download is stopped: the next notification cancels it.
    if (webg().feesstop) {
        Inet4->Cancel();
        webg().feesbusy = false;
        return;
    }
    if (state == icDisconnected)
        webProgress(0);
    else
        plainProgress(*Inet4, state);
}

void netform::Inet8_StateChanged(int state)
{
    switch (state) {
    case icConnecting: webProgress(1); break;
    case icConnected: webProgress(2); break;
    case icRequesting: webProgress(3); break;
    case icRequestSent: webProgress(4); break;
    case icReceivingResponse: webProgress(5); break;
    default: break;
    }
}

void netform::Inet9_StateChanged(int state)
{
    switch (state) {
    case icConnecting: webProgress(1); break;
    case icConnected: webProgress(2); break;
    case icRequesting: webProgress(3); break;
    case icRequestSent: webProgress(4); break;
    case icReceivingResponse: webProgress(5); break;
    case icResponseReceived: webProgress(6); break;
    case icDisconnecting:
    case icDisconnected: webProgress(0); break;
    case icError:
        if (m_inet9Async) {
            m_inet9Async = false;
            g().inetdone = true;
        }
        break;
    case icResponseCompleted:
        if (m_inet9Async)
            completeInet9();
        break;
    default: break;
    }
}

void netform::completeInet9()
{
    m_inet9Async = false;
    // The reply arrives in pieces of at most 1024 characters, appended in order.
    for (QString piece = Inet9->GetChunk(1024); !piece.isEmpty(); piece = Inet9->GetChunk(1024))
        webg().inetresponse += piece;
    webProgress(0);
    g().inetdone = true;
}

void netform::Inet12_StateChanged(int state)
{
    switch (state) {
    case icConnecting:
        webProgress(2);
        webStatus(QStringLiteral("Connecting to eBay"));
        break;
    case icConnected:
        webProgress(3);
        webStatus(QStringLiteral("Connected"));
        break;
    case icRequesting:
        webProgress(4);
        webStatus(QStringLiteral("Requesting Feedback Data"));
        break;
    case icRequestSent:
        webProgress(5);
        webStatus(QStringLiteral("Waiting for eBay to Send Data..."));
        break;
    case icReceivingResponse: webProgress(6); break;
    default: break;
    }
}

void netform::startInet9(const QString& address, const QString& verb, const QByteArray& body,
                         const QString& headers)
{
    const QUrl url(address);
    netform_detail::ensureSafeDestination(url, body);
    m_inet9Async = true;
    try {
        Inet9->execute(url, verb, body, headers);
    } catch (...) {
        m_inet9Async = false;
        throw;
    }
}

netform& getnetform()
{
    auto& form = netform_detail::instance();
    if (!form)
        form = std::make_unique<netform>();
    return *form;
}

void resetnetform()
{
    netform_detail::instance().reset();
}

void applyinetsettings()
{
    netform& form = getnetform();
    for (int i = 1; i <= 12; ++i) {
        Transfer& control = form.inet(i);
        control.setAccessType(settings().inetaccesstype);
        control.setRequestTimeout(i == 4 ? netform::kFeeTimeoutSeconds : settings().inettimeout);
    }
}

QString inetGetText(Transfer& control, const QString& address)
{
    const QUrl url(address);
    netform_detail::ensureSafeDestination(url, QByteArray());
    return control.getText(url);
}

QByteArray inetGetBytes(Transfer& control, const QString& address)
{
    const QUrl url(address);
    netform_detail::ensureSafeDestination(url, QByteArray());
    return control.getBytes(url);
}

QString inetWaitInet9()
{
    while (!g().inetdone)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return webg().inetresponse;
}

QString inetPost(const QString& address, const QString& body, const QString& requestDump, const QString& replyDump)
{
    webg().inetresponse.clear();
    if (!requestDump.isEmpty())
        TroubleshootingDump(requestDump, address + QStringLiteral("\r\n") + body);
    g().inetdone = false;
    try {
        getnetform().startInet9(address, QStringLiteral("POST"), body.toUtf8(),
                                QStringLiteral("Content-Type: application/x-www-form-urlencoded"));
    } catch (const TransferError&) {
        // Refused before it started: the conversation sees a failed POST, as after state 11.
        g().inetdone = true;
    }
    const QString reply = inetWaitInet9();
    if (!replyDump.isEmpty())
        TroubleshootingDump(replyDump, reply);
    return reply;
}

void inetGetAsync(const QString& address)
{
    webg().inetresponse.clear();
    g().inetdone = false;
    try {
        getnetform().startInet9(address, QStringLiteral("GET"), QByteArray(), QString());
    } catch (const TransferError&) {
        g().inetdone = true;
    }
}

QString vendorpage(const QString& path)
{
    const QString site = vendorsite();
    const QUrl url(site);
    if (url.scheme() != QLatin1String("https") && !isLoopbackAddress(url))
        throw TransferError(kTransferRefused,
                            QStringLiteral("The vendor's site %1 is not a secure (https) address").arg(site));
    return site + path;
}

QString troubleshootingPath(const QString& name)
{
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    if (!relative.startsWith(QLatin1String("Troubleshooting/")))
        relative.prepend(QLatin1String("Troubleshooting/"));
    return g().apppath + QLatin1Char('/') + relative;
}

void TroubleshootingDumpBytes(const QString& name, const QByteArray& bytes)
{
    const QString path = troubleshootingPath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        writeFileAtomically(path, bytes);
    } catch (const TableFileError&) {
        // A copy for troubleshooting never stops the conversation it records.
    }
}

void TroubleshootingDump(const QString& name, const QString& text)
{
    TroubleshootingDumpBytes(name, (maskSecrets(text) + QStringLiteral("\r\n")).toUtf8());
}

} // namespace bm
