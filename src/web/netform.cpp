#include "web/netform.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "web/troubleshootingcopies.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace bm {

namespace netform_detail {

std::unique_ptr<netform>& instance()
{
    static std::unique_ptr<netform> form;
    return form;
}

PageSource& pageSource()
{
    static PageSource source;
    return source;
}

const QString kRefusedTitle = QStringLiteral("Request Refused");

bool isSecureOrLocal(const QUrl& url)
{
    return url.scheme() == QLatin1String("https") || isLoopbackAddress(url);
}

// What a request carries that limits where it may go.
struct Carried {
    bool secret = false;      // a password or a registered secret: https or this computer only
    bool credential = false;  // the eBay or PayPal password or the pass: the credential list too
};

Carried carriedBy(const QString& text)
{
    const bool credential = carriesCredential(text);
    return {credential || carriesSecret(text), credential};
}

bool allowedFor(const QUrl& url, Carried carried)
{
    if (carried.credential)
        return credentialhostallowed(url);
    return !carried.secret || isSecureOrLocal(url);
}

[[noreturn]] void refuse(const QUrl& url, Carried carried)
{
    const QString text = carried.credential && isSecureOrLocal(url)
                             ? QStringLiteral("The request was not sent: it carries your eBay or PayPal password, and "
                                              "%1 is not a site on the credential list.")
                                   .arg(url.host())
                             : QStringLiteral("The request was not sent: it carries your password, and %1 is not a "
                                              "secure (https) address.")
                                   .arg(url.host());
    // Stays here: callers across the features catch a TransferError and drop it, relying on this
    // box; it moves out when each of them shows the error it catches.
    msgbox(text, MsgButtons::OkOnly, kRefusedTitle, MsgIcon::Exclamation);
    throw TransferError(kTransferRefused, text);
}

// A request that carries a password or a registered secret goes only over https, or over plain http
// to this computer (the simulator); one that carries the eBay password or the pass only to a host of
// the credential list besides. Anything else is refused before a byte is sent. The address is
// looked at as the caller wrote it and as it goes out, each also fully decoded: the same password
// is spelt differently by urlencode, by Qt and by a server decoding it. Redirects are held to the
// same rule before they are followed: a server may send the request on elsewhere, body and all.
void ensureSafeDestination(Transfer& control, const QUrl& url, const QString& address, const QByteArray& body)
{
    Carried carried;
    for (const QString& text : {address, url.toString(QUrl::FullyEncoded), QString::fromUtf8(body)}) {
        const Carried c = carriedBy(text);
        carried.secret = carried.secret || c.secret;
        carried.credential = carried.credential || c.credential;
    }
    if (!allowedFor(url, carried))
        refuse(url, carried);
    control.setRedirectCheck([carried](const QUrl& target) {
        // A redirect may send the body on, and its address may carry what the first did not.
        const Carried there = carriedBy(target.toString(QUrl::FullyEncoded));
        const Carried both{carried.secret || there.secret, carried.credential || there.credential};
        if (allowedFor(target, both))
            return true;
        try {
            refuse(target, both);
        } catch (const TransferError&) {
            // told; the transfer control fails the request
        }
        return false;
    });
}

void showConnectionProblem()
{
    // Stays here: callers across the features catch a TransferError and drop it, relying on this
    // box; it moves out when each of them shows the error it catches.
    msgbox(QStringLiteral("Unable to Connect to eBay... Either eBay is Down or You're not Online.\r\n"
                          "If you are Online Try Accessing eBay with your WebBrowser.\r\n"
                          "If that works then check your Request Timeout Setting in File-Setup-Internet Access "
                          "Settings."),
           MsgButtons::OkOnly, QStringLiteral("Internet Connection Problem"), MsgIcon::Exclamation);
}

} // namespace netform_detail

bool credentialhostallowed(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (isLoopbackAddress(url))
        return true;
    if (url.scheme() != QLatin1String("https"))
        return false;
    const QString host = url.host().toLower();
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (QString name : settings().credentialhosts.split(separators, Qt::SkipEmptyParts)) {
        name = name.toLower();
        while (name.startsWith(QLatin1Char('.')))
            name.remove(0, 1);
        if (!name.isEmpty() && (host == name || host.endsWith(QLatin1Char('.') + name)))
            return true;
    }
    return false;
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

namespace netform_detail {

// The progress step each control shows for the states 3 (connecting) to 12 (response completed);
// kNoStep leaves the bar as it is.
constexpr int kNoStep = -1;
using StepRow = std::array<int, 10>;
constexpr StepRow kPlainSteps = {1, 2, 3, 4, 5, 6, 0, kNoStep, kNoStep, kNoStep};   // Inet1, Inet2, Inet3
constexpr StepRow kFeeSteps = {1, 2, 3, 4, 5, 6, 0, 0, kNoStep, kNoStep};           // Inet4
constexpr StepRow kTableSteps = {1, 2, 3, 4, 5, kNoStep, kNoStep, kNoStep, kNoStep, kNoStep};   // Inet8
// Inet9's state 12 sets 0 itself, after it has read the reply.
constexpr StepRow kPostSteps = {1, 2, 3, 4, 5, 6, 0, 0, kNoStep, kNoStep};          // Inet9
constexpr StepRow kSellerListSteps = {2, 3, 4, 5, 6, kNoStep, kNoStep, kNoStep, kNoStep, kNoStep};   // Inet12

void showStep(const StepRow& steps, int state)
{
    if (state < icConnecting || state > icResponseCompleted)
        return;
    const int step = steps[static_cast<size_t>(state - icConnecting)];
    if (step != kNoStep)
        webProgress(step);
}

// The signing-in, feedback and label controls also tell the seller when a request timed out.
void showStepOrTimeout(const Transfer& control, const StepRow& steps, int state)
{
    showStep(steps, state);
    if (state == icError && control.lastErrorNumber() == kTransferTimedOut)
        showConnectionProblem();
}

} // namespace netform_detail

void netform::Inet1_StateChanged(int state)
{
    netform_detail::showStepOrTimeout(*Inet1, netform_detail::kPlainSteps, state);
}

void netform::Inet2_StateChanged(int state)
{
    netform_detail::showStepOrTimeout(*Inet2, netform_detail::kPlainSteps, state);
    if (state == icError)
        webg().feedbackidle = true;
}

void netform::Inet3_StateChanged(int state)
{
    netform_detail::showStepOrTimeout(*Inet3, netform_detail::kPlainSteps, state);
}

void netform::Inet4_StateChanged(int state)
{
    // Setting feesstop is how the fee download is stopped: the next notification cancels it.
    if (webg().feesstop) {
        Inet4->Cancel();
        webg().feesbusy = false;
        return;
    }
    // A time-out is no box here: the fee download asks a page again and tells once, after its tries.
    netform_detail::showStep(netform_detail::kFeeSteps, state);
}

void netform::Inet8_StateChanged(int state)
{
    netform_detail::showStep(netform_detail::kTableSteps, state);
}

void netform::Inet9_StateChanged(int state)
{
    netform_detail::showStep(netform_detail::kPostSteps, state);
    if (!m_inet9Async)
        return;
    if (state == icError) {
        m_inet9Async = false;
        g().inetdone = true;
    } else if (state == icResponseCompleted) {
        completeInet9();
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
    netform_detail::showStep(netform_detail::kSellerListSteps, state);
    switch (state) {
    case icConnecting: webStatus(QStringLiteral("Connecting to eBay")); break;
    case icConnected: webStatus(QStringLiteral("Connected")); break;
    case icRequesting: webStatus(QStringLiteral("Requesting Feedback Data")); break;
    case icRequestSent: webStatus(QStringLiteral("Waiting for eBay to Send Data...")); break;
    default: break;
    }
}

void netform::startInet9(const QString& address, const QString& verb, const QByteArray& body,
                         const QString& headers)
{
    const QUrl url(address);
    netform_detail::ensureSafeDestination(*Inet9, url, address, body);
    TroubleshootingCopiesBehind::startWriting();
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

int requesttimeoutseconds(int inettimeout)
{
    // A hand-edited config.cfg can hold 0 or less (which would let a request wait for ever and
    // leave a POST's wait without an end) or more than the window accepts.
    return std::clamp(inettimeout, netform::kMinTimeoutSeconds, netform::kMaxTimeoutSeconds);
}

void applyinetsettings()
{
    netform& form = getnetform();
    for (int i = 1; i <= 12; ++i) {
        Transfer& control = form.inet(i);
        control.setAccessType(settings().inetaccesstype);
        control.setRequestTimeout(i == 4 ? netform::kFeeTimeoutSeconds : requesttimeoutseconds(settings().inettimeout));
    }
}

QString inetGetText(Transfer& control, const QString& address)
{
    const QUrl url(address);
    netform_detail::ensureSafeDestination(control, url, address, QByteArray());
    if (const PageSource& source = netform_detail::pageSource())
        return source(address);
    TroubleshootingCopiesBehind::startWriting();
    return control.getText(url);
}

PageAhead::PageAhead(Transfer& control, const QString& address)
    : m_control(control)
    , m_address(address)
{
    const QUrl url(address);
    netform_detail::ensureSafeDestination(control, url, address, QByteArray());
    if (netform_detail::pageSource())
        return;
    TroubleshootingCopiesBehind::startWriting();
    control.beginGet(url);
    m_pending = true;
}

PageAhead::~PageAhead()
{
    if (!m_pending)
        return;
    m_control.Cancel();
    try {
        (void)m_control.takeText();
    } catch (const TransferError&) {
        // cancelled, as asked
    }
}

QString PageAhead::take()
{
    if (const PageSource& source = netform_detail::pageSource())
        return source(m_address);
    m_pending = false;
    return m_control.takeText();
}

void setPageSourceForTests(PageSource source)
{
    netform_detail::pageSource() = std::move(source);
}

QByteArray inetGetBytes(Transfer& control, const QString& address)
{
    const QUrl url(address);
    netform_detail::ensureSafeDestination(control, url, address, QByteArray());
    TroubleshootingCopiesBehind::startWriting();
    return control.getBytes(url);
}

QString inetWaitInet9()
{
    // The request's own time-out bounds the wait: its end (answer, failure, time-out or cancel)
    // sets inetdone.
    doeventsUntil([] { return g().inetdone; });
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

namespace {

// The dump's file for a name, as troubleshootingPath gives it, without waiting for the copies being
// written.
QString dumpPath(const QString& name)
{
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    if (relative.startsWith(QLatin1String("Troubleshooting/"), Qt::CaseInsensitive))
        relative.remove(0, int(sizeof("Troubleshooting/")) - 1);
    // Names can carry text from pages and data: whatever they hold, the dump is one file directly
    // in \Troubleshooting (separators and control characters become "_", and no "." or "..").
    QString file = safefilename(relative);
    if (file.isEmpty() || file.count(QLatin1Char('.')) == file.size())
        file = QString(std::max<qsizetype>(file.size(), 1), QLatin1Char('_'));
    return g().apppath + QStringLiteral("/Troubleshooting/") + file;
}

} // namespace

QString troubleshootingPath(const QString& name)
{
    // Whoever asks for a copy's file reads, shows or removes it next: the copies still being
    // written go first.
    TroubleshootingCopiesBehind::waitForCopies();
    return dumpPath(name);
}

void TroubleshootingDumpBytes(const QString& name, const QByteArray& bytes)
{
    // A copy for troubleshooting is written over at the next conversation and need not last through
    // a power cut: it is written without waiting for the disk, which a batch of posts, a dozen dumps
    // an item, would otherwise wait for most of its time, and within a batch on a thread of its own.
    // A copy that cannot be written never stops the conversation it records.
    const QString path = dumpPath(name);
    if (!TroubleshootingCopiesBehind::writeBehind(path, bytes))
        writeTroubleshootingCopy(path, bytes);
}

void TroubleshootingDump(const QString& name, const QString& text)
{
    // Encoded once, the line end added to the bytes: not a second copy of the page first.
    QByteArray bytes = maskSecrets(text).toUtf8();
    bytes.append("\r\n", 2);
    TroubleshootingDumpBytes(name, bytes);
}

} // namespace bm
