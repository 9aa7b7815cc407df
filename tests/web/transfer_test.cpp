/*
 * Runs the program's web transfers against the simulator on this computer and checks what they
 * return, raise, show and write to disk. A test sets how a path answers (missing, slow, never),
 * starts a transfer and then looks at the result, the progress values and the shared inetdone and
 * inetresponse. A failed get throws a TransferError, while a failed post or asynchronous get, both
 * run on Inet9, ends with an empty text. The later tests cover where a password may be sent, how
 * it is masked in the Troubleshooting copies and how those copies are written. Dialogs a transfer
 * brings up are scripted before the call.
 */
#include "webtestenv.h"

#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/transfer.h"
#include "web/pagetext.h"
#include "web/troubleshootingcopies.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using bm::test::ScriptedDialogHost;
using namespace bm;
using namespace bm::webtest;

namespace {

// Adds nothing to WebTest; it only gives these tests a suite name of their own.
class Transfers : public WebTest
{
};

const char* const kConnectionProblem = "Internet Connection Problem";

TEST_F(Transfers, GetAsTextReturnsThePageAndMovesTheProgressBarThroughItsSteps)
{
    // The stamp is the whole content of the page, so the comparison also shows that the line end
    // comes through as sent.
    sim->setStamp(QStringLiteral("Mar-02-2024 08:00:00"));
    const QString page = inetGetText(*getnetform().Inet1, sim->baseUrl() + QStringLiteral("/needvars.cfg"));
    EXPECT_EQ(page, QStringLiteral("Mar-02-2024 08:00:00\r\n"));
    // The closing 0 puts the bar back to empty once the page has been read.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
}

TEST_F(Transfers, ProgressStepsDependOnTheControl)
{
    // Control 8 stops at 5 and control 12 at 6, neither going back to 0, and control 12 also skips
    // step 1. A caller of either is therefore left with a bar that is not empty.
    const struct { int control; std::vector<int> steps; } cases[] = {
        {1, {1, 2, 3, 4, 5, 6, 0}},
        {4, {1, 2, 3, 4, 5, 6, 0}},
        {8, {1, 2, 3, 4, 5}},
        {9, {1, 2, 3, 4, 5, 6, 0}},
        {12, {2, 3, 4, 5, 6}},
    };
    const QString address = sim->baseUrl() + QStringLiteral("/sim/echo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // Both lists grow with each transfer, so they are emptied before the next control is
        // tried.
        progress.clear();
        statusTexts.clear();
        inetGetBytes(getnetform().inet(c.control), address);
        EXPECT_EQ(progress, c.steps);
        if (c.control == 12) {
            // Of the controls tried here only 12 writes status texts, and their order is checked
            // along with their wording.
            EXPECT_EQ(statusTexts,
                      (QStringList{QStringLiteral("Connecting to eBay"), QStringLiteral("Connected"),
                                            QStringLiteral("Requesting Feedback Data"),
                                            QStringLiteral("Waiting for eBay to Send Data...")}));
        } else {
            EXPECT_TRUE(statusTexts.empty());
        }
    }
}

// One control receives the cookie and another asks for the echo page, which writes back the
// cookies it was sent. A session begun by one control would be unknown to the others without this
// sharing.
TEST_F(Transfers, ACookieSetThroughOneControlIsSentByTheOthers)
{
    netform& form = getnetform();
    inetGetText(*form.Inet1, sim->baseUrl() + QStringLiteral("/sim/setcookie?name=session&value=abc123"));
    const QString echoed = inetGetText(*form.Inet12, sim->baseUrl() + QStringLiteral("/sim/echo"));
    EXPECT_TRUE(echoed.contains(QStringLiteral("cookie=session=abc123"))) << echoed.toStdString();
}

TEST_F(Transfers, PostSendsTheFormBodyAndCollectsALongReplyWholeAndInOrder)
{
    // One echo is 83 characters long, so 40 of them make 3320, well past the 1024 checked below. A
    // reply cut short or put together out of order would differ from the repeated text.
    const QString reply = inetPost(sim->baseUrl() + QStringLiteral("/sim/echo?repeat=40"), QStringLiteral("a=1&b=x%20y"),
                                   QStringLiteral("postrequest.htm"), QStringLiteral("postreply.htm"));
    QString one = QStringLiteral("method=POST\ncookie=\ncontent-type=application/x-www-form-urlencoded\nbody=a=1&b=x%20y");
    EXPECT_GT(reply.size(), 1024);
    EXPECT_EQ(reply, one.repeated(40));
    // ASSERT, because front() on an empty list is not allowed; the test has to stop here if
    // nothing arrived.
    ASSERT_EQ(sim->requests().size(), 1u);
    // The caller encodes the form itself: the %20 arrives as given, neither decoded nor encoded a
    // second time.
    EXPECT_EQ(sim->requests().front().body, QByteArray("a=1&b=x%20y"));
    // The bar went through its steps and is back at 0 once the reply is read.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_TRUE(g().inetdone);
    EXPECT_EQ(webg().inetresponse, reply);
    QFile dump(troubleshootingPath(QStringLiteral("\\Troubleshooting\\postreply.htm")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    // The copy on disk is the reply plus one line end, which the dump adds.
    EXPECT_EQ(QString::fromUtf8(dump.readAll()), reply + QStringLiteral("\r\n"));
}

// For the caller a post that failed and one answered with nothing look the same: both return an
// empty text. What matters is that inetdone is set in both cases, since that is what marks the
// wait as over.
TEST_F(Transfers, APostThatFailsOrHasAnEmptyReplyEndsItsWaitWithAnEmptyResponse)
{
    sim->setPageMode(QStringLiteral("/sim/echo"), sim::PageMode::Missing);
    EXPECT_EQ(inetPost(sim->baseUrl() + QStringLiteral("/sim/echo"), QStringLiteral("a=1"), QString(), QString()),
              QString());
    EXPECT_TRUE(g().inetdone);

    sim->setPageMode(QStringLiteral("/sim/echo"), sim::PageMode::Normal);
    // An empty hex value asks for a reply without any bytes, so this request succeeds and still
    // has nothing to return.
    EXPECT_EQ(inetPost(sim->baseUrl() + QStringLiteral("/sim/bytes?hex="), QString(), QString(), QString()), QString());
    EXPECT_TRUE(g().inetdone);
}

TEST_F(Transfers, AFailedGetIsRaisedToTheCallerWithoutAMessage)
{
    sim->setPageMode(QStringLiteral("/needvars.cfg"), sim::PageMode::Missing);
    try {
        inetGetText(*getnetform().Inet9, sim->baseUrl() + QStringLiteral("/needvars.cfg"));
        // Reached only if the call returned normally; FAIL() then ends the test. The checks on the
        // error sit in the handler and would otherwise be skipped without a sound.
        FAIL() << "no error raised";
    } catch (const TransferError& e) {
        EXPECT_EQ(e.number(), kTransferFailed);
        EXPECT_TRUE(e.description().contains(QStringLiteral("404")));
    }
    // A get that throws must leave inetdone set as well, or code that waits for it would go on
    // waiting.
    EXPECT_TRUE(g().inetdone);
}

TEST_F(Transfers, AnHttpErrorAnswerKeepsItsPageOnTheError)
{
    // A caller that looks for a marker on an error page (eBay's maintenance notice) can read it.
    sim->setPageMode(QStringLiteral("/update.htm"), sim::PageMode::Missing);
    // Tried on two controls that show different progress steps, to see that keeping the page does
    // not depend on which control fetched it.
    for (Transfer* control : {getnetform().Inet1, getnetform().Inet8}) {
        SCOPED_TRACE(control->name().toStdString());
        try {
            control->getText(QUrl(sim->baseUrl() + QStringLiteral("/update.htm")));
            FAIL() << "no error raised";
        } catch (const TransferError& e) {
            EXPECT_EQ(e.number(), kTransferFailed);
            EXPECT_EQ(e.page(), QStringLiteral("<html><body>404 Not Found</body></html>"));
        }
    }
    // A failure without an answer has no page.
    try {
        // Nothing is expected to listen on port 1 of this computer, so the connection itself fails
        // and there is no HTTP answer whose page could be kept.
        getnetform().Inet1->getText(QUrl(QStringLiteral("http://127.0.0.1:1/nothing")));
        FAIL() << "no error raised";
    } catch (const TransferError& e) {
        EXPECT_TRUE(e.page().isEmpty());
    }
}

TEST_F(Transfers, AServerThatNeverAnswersTimesOutAndTheSignInControlSaysSo)
{
    sim->setPageMode(QStringLiteral("/sim/echo"), sim::PageMode::NeverAnswers);
    // Short enough to keep the test quick; the simulator never answers here, so the time-out alone
    // ends the wait.
    getnetform().Inet1->setRequestTimeoutMs(300);
    ScriptedDialogHost host;
    // Scripted before the transfer starts, because the message comes up while inetGetText is still
    // running. The caller gets the error as well, after the message.
    host.expectMessage(kConnectionProblem, bm::test::containing(QStringLiteral("Unable to Connect to eBay")),
                       MsgResult::Ok);
    try {
        inetGetText(*getnetform().Inet1, sim->baseUrl() + QStringLiteral("/sim/echo"));
        FAIL() << "no time-out raised";
    } catch (const TransferError& e) {
        EXPECT_EQ(e.number(), kTransferTimedOut);
    }
    // The control must be free again after a time-out, or its next request would find it still
    // busy.
    EXPECT_FALSE(getnetform().Inet1->StillExecuting());
}

// A post has no way to throw to its caller here: the time-out of Inet9 ends the wait, the result
// is empty and inetdone is set.
TEST_F(Transfers, APostToAServerThatNeverAnswersStillCompletes)
{
    sim->setPageMode(QStringLiteral("/sim/echo"), sim::PageMode::NeverAnswers);
    getnetform().Inet9->setRequestTimeoutMs(300);
    EXPECT_EQ(inetPost(sim->baseUrl() + QStringLiteral("/sim/echo"), QStringLiteral("a=1"), QString(), QString()),
              QString());
    EXPECT_TRUE(g().inetdone);
}

TEST_F(Transfers, CancelStopsARunningRequest)
{
    sim->setPageMode(QStringLiteral("/sim/echo"), sim::PageMode::NeverAnswers);
    Transfer& control = *getnetform().Inet3;
    // The get below does not return until it ends, so the cancel has to come from a timer that its
    // wait lets run. At 150 ms the request is under way, which the first check confirms.
    QTimer::singleShot(150, [&control] {
        EXPECT_TRUE(control.StillExecuting());
        control.Cancel();
    });
    try {
        inetGetText(control, sim->baseUrl() + QStringLiteral("/sim/echo"));
        FAIL() << "a cancelled request returned a page";
    } catch (const TransferError& e) {
        // A cancelled request has a number of its own, so a caller can tell it from a time-out or
        // a failed transfer.
        EXPECT_EQ(e.number(), kTransferCancelled);
    }
    EXPECT_FALSE(control.StillExecuting());
}

TEST_F(Transfers, AGetWhoseWaitEndsBecauseTheProgramQuitsFailsInsteadOfAnsweringAnEmptyPage)
{
    sim->setPageMode(QStringLiteral("/sim/echo"), sim::PageMode::NeverAnswers);
    bool answered = false;
    // Stays empty unless an error is caught, so the comparison below also fails when nothing was
    // thrown at all.
    std::optional<int> error;
    // The get is started from inside exec(), so its wait is a loop nested in the program's. That
    // is the situation of a quit during a download: exit() ends both loops, and the wait ends with
    // no answer in hand.
    QTimer::singleShot(0, [&] {
        try {
            inetGetText(*getnetform().Inet1, sim->baseUrl() + QStringLiteral("/sim/echo"));
            answered = true;
        } catch (const TransferError& e) {
            error = e.number();
        }
    });
    // Ending the program ends every running event loop, the request's wait among them.
    QTimer::singleShot(150, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 1);
    EXPECT_FALSE(answered) << "an unanswered request came back as a page";
    EXPECT_EQ(error, kTransferCancelled);
    EXPECT_FALSE(getnetform().Inet1->StillExecuting()) << "the control stays free for the next request";
}

// inetGetAsync returns at once with inetdone False, and inetWaitInet9 does the waiting. Unlike a
// synchronous get, the pair reports a cancel as an empty text instead of throwing.
TEST_F(Transfers, CancellingTheAsynchronousGetEndsItsWaitWithAnEmptyReply)
{
    sim->setPageMode(QStringLiteral("/sim/echo"), sim::PageMode::NeverAnswers);
    inetGetAsync(sim->baseUrl() + QStringLiteral("/sim/echo"));
    EXPECT_FALSE(g().inetdone);
    QTimer::singleShot(150, [] { getnetform().Inet9->Cancel(); });
    EXPECT_EQ(inetWaitInet9(), QString());
    EXPECT_TRUE(g().inetdone);
    EXPECT_FALSE(getnetform().Inet9->StillExecuting());
}

// A transfer's wait lets clicks and ticks run in the middle of the operation that asked for the
// page, so it must count as a yield like any other: a click handled there is told it runs inside
// one, and a test's yield probe gets its turn.
TEST_F(Transfers, AClickDuringATransferWaitRunsInsideAYieldAndTheProbeRuns)
{
    const QString address = sim->baseUrl() + QStringLiteral("/sim/echo");
    // The page comes after 400 ms and the click after 100, so the click falls in the middle of the
    // wait.
    sim->setSlowDelayMs(400);
    sim->setPageMode(QStringLiteral("/sim/echo"), sim::PageMode::Slow);
    // The three ways to wait for a page. The asynchronous one takes both calls, because the wait
    // is in the second.
    const struct { const char* wait; std::function<void()> run; } cases[] = {
        {"GET", [&] { EXPECT_FALSE(inetGetText(*getnetform().Inet1, address).isEmpty()); }},
        {"POST", [&] { EXPECT_FALSE(inetPost(address, QStringLiteral("a=1"), QString(), QString()).isEmpty()); }},
        {"asynchronous GET", [&] {
             inetGetAsync(address);
             EXPECT_FALSE(inetWaitInet9().isEmpty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        QPushButton button;
        std::vector<int> clickDepths;
        bool waitingAtClick = false;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            clickDepths.push_back(yieldDepth());
            // Two conditions, because the cases wait on different controls: the first holds for
            // the get on Inet1, the second for the post and the asynchronous get, which run on
            // Inet9 and keep inetdone False until they end.
            waitingAtClick = getnetform().Inet1->StillExecuting() || !g().inetdone;
        });
        std::vector<int> probeDepths;
        // The probe holds a reference to a vector local to this round, so it is taken out again
        // right after the transfer; left in place it would write to a vector that is gone.
        setYieldProbe([&] { probeDepths.push_back(yieldDepth()); });
        // Naming the button as the timer's context drops the click if the button is destroyed
        // first, so a round that ends early cannot click a dead button.
        QTimer::singleShot(100, &button, [&button] { button.click(); });
        c.run();
        setYieldProbe({});
        EXPECT_EQ(clickDepths, std::vector<int>{1}) << "the click was handled inside the wait, one yield deep";
        EXPECT_TRUE(waitingAtClick) << "the page had not come yet when the click arrived";
        // Exactly one entry: one transfer counts as one yield, not as one for each event handled
        // during the wait.
        EXPECT_EQ(probeDepths, std::vector<int>{1});
        EXPECT_EQ(yieldDepth(), 0);
        EXPECT_FALSE(getnetform().Inet1->StillExecuting());
        EXPECT_FALSE(getnetform().Inet9->StillExecuting());
    }
}

TEST_F(Transfers, TheFeeStopFlagCancelsTheFeeDownloadAtItsNextNotification)
{
    sim->setPageMode(QStringLiteral("/sim/echo"), sim::PageMode::NeverAnswers);
    // Stands for a fee download under way. The transfer has to clear it when it stops, which is
    // checked at the end.
    webg().feesbusy = true;
    // Set at 100 ms, well before the time-out at 400, so the flag is already up when the
    // notification arrives.
    QTimer::singleShot(100, [] { webg().feesstop = true; });
    // The next notification after the flag: the server never answers, so it is the time-out's.
    getnetform().Inet4->setRequestTimeoutMs(400);
    EXPECT_THROW(inetGetText(*getnetform().Inet4, sim->baseUrl() + QStringLiteral("/sim/echo")), TransferError);
    EXPECT_FALSE(webg().feesbusy);
}

// The columns are the stored setting and the seconds a control gets from it: 17 is taken as it is,
// 0 and -3 become 5, and 100000 becomes 32767. Inet4 has 240 in each case, whatever the setting.
TEST_F(Transfers, ApplyinetsettingsGivesEveryControlTheSettingsButTheFeeControlKeeps240Seconds)
{
    // A hand-edited config.cfg may hold a time-out the window would never store; a control always
    // gets a bounded one, or a silent server would hold a POST's wait for ever.
    const struct { const char* name; int setting; int controls; } cases[] = {
        {"as set", 17, 17}, {"zero", 0, 5}, {"negative", -3, 5}, {"above the window's largest", 100000, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings().inetaccesstype = 0;
        settings().inettimeout = c.setting;
        applyinetsettings();
        for (int i = 1; i <= 12; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(getnetform().inet(i).AccessType(), 0);
            EXPECT_EQ(getnetform().inet(i).RequestTimeout(), i == 4 ? 240 : c.controls);
        }
        // The bounding applies to the controls only; the stored setting keeps the value it had,
        // even one out of range.
        EXPECT_EQ(settings().inettimeout, c.setting);
    }
}

// Posts and the asynchronous get use Inet9 too and report through inetdone and inetresponse. A
// plain get on the same control returns its page directly, so it must not touch either, or it
// would end a wait or overwrite a reply that belongs to someone else.
TEST_F(Transfers, ASynchronousGetOnInet9LeavesThePostStateAlone)
{
    webg().inetresponse = QStringLiteral("earlier");
    g().inetdone = false;   // a refresh holds it False from start to end
    inetGetText(*getnetform().Inet9, sim->baseUrl() + QStringLiteral("/update.htm"));
    EXPECT_FALSE(g().inetdone);
    EXPECT_EQ(webg().inetresponse, QStringLiteral("earlier"));
}

TEST_F(Transfers, TheAsynchronousGetCompletesLikeAPost)
{
    sim->setUpdateVersion(QStringLiteral("5.62"));
    inetGetAsync(sim->baseUrl() + QStringLiteral("/update.htm"));
    EXPECT_FALSE(g().inetdone);
    const QString page = inetWaitInet9();
    EXPECT_TRUE(g().inetdone);
    // The line break in the middle of the expected text shows that line ends inside a page are
    // kept, so markers that span lines can match.
    EXPECT_TRUE(page.contains(QStringLiteral("<strong>Current\r\nVersion is 5.62<"))) << page.toStdString();

    // The same path now fails. As with a post, the caller sees an empty text and a set inetdone,
    // not an exception.
    sim->setPageMode(QStringLiteral("/update.htm"), sim::PageMode::Missing);
    inetGetAsync(sim->baseUrl() + QStringLiteral("/update.htm"));
    EXPECT_EQ(inetWaitInet9(), QString());
    EXPECT_TRUE(g().inetdone);
}

TEST_F(Transfers, PagesAreDecodedByTheirDeclaredCharsetAndWindows1252Otherwise)
{
    // The hex column gives the bytes the simulator sends. Byte 93 tells the two Latin charsets
    // apart: ISO-8859-1 has a control character there and windows-1252 a curly quote, and the
    // quote is expected even when the page declares ISO-8859-1.
    const struct { const char* name; const char* hex; const char* charset; QString expected; } cases[] = {
        {"no charset: curly quotes, dash, pound, no-break space", "93616294209620a3a0", "",
         QStringLiteral("\u201Cab\u201D \u2013 \u00A3\u00A0")},
        {"declared windows-1252 with the euro sign", "80", "windows-1252", QStringLiteral("\u20AC")},
        {"declared iso-8859-1 read as windows-1252", "93", "ISO-8859-1", QStringLiteral("\u201C")},
        {"declared utf-8", "c2a3e282ac", "utf-8", QStringLiteral("\u00A3\u20AC")},
        {"an unknown charset falls back to windows-1252", "a3", "x-nonsense", QStringLiteral("\u00A3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString address = sim->baseUrl() + QStringLiteral("/sim/bytes?hex=") + QLatin1String(c.hex);
        // For an empty charset the parameter is left out altogether, which is the case of a page
        // that declares none.
        if (*c.charset)
            address += QStringLiteral("&charset=") + QLatin1String(c.charset);
        EXPECT_EQ(inetGetText(*getnetform().Inet1, address), c.expected);
    }
}

TEST_F(Transfers, APasswordGoesOnlyToSecureOrLocalAddresses)
{
    // Registered by the caller that fills it in, or one of the stored passwords, which need no registering.
    const struct { const char* name; std::function<void()> keep; } cases[] = {
        {"registered session pass", [] { registerSecret(QStringLiteral("p@ss word")); }},
        {"stored eBay password", [] { settings().ebaypassword = QStringLiteral("p@ss word"); }},
        {"stored PayPal password", [] { settings().paypalpassword = QStringLiteral("p@ss word"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from cleared stored passwords and an empty request list, so that the
        // refusal is owed to what keep() puts in place and the request count at the end belongs to
        // this case alone.
        resetWebGlobals();
        settings().ebaypassword.clear();
        settings().paypalpassword.clear();
        sim->clearRequests();
        c.keep();
        ScriptedDialogHost host;
        // The address below holds the password percent-encoded, p%40ss%20word for "p@ss word", so
        // the guard has to know more than the text as typed.
        host.expectMessage("Request Refused", bm::test::containing(QStringLiteral("not a secure (https) address")),
                           MsgResult::Ok);
        // A plain-http address elsewhere is refused before anything is sent.
        EXPECT_THROW(inetGetText(*getnetform().Inet1, QStringLiteral("http://example.invalid/signin?pass=p%40ss%20word")),
                     TransferError);
        // Each refusal brings its own message, so a second one is scripted for the post. The get
        // throws, whereas the post returns an empty text and still sets inetdone.
        host.expectMessage("Request Refused", bm::test::TextMatch(), MsgResult::Ok);
        EXPECT_EQ(inetPost(QStringLiteral("http://example.invalid/signin"), QStringLiteral("pass=p%40ss%20word"),
                           QString(), QString()),
                  QString());
        EXPECT_TRUE(g().inetdone);
        // The simulator on this computer may be spoken to in plain http.
        const QString reply = inetPost(sim->baseUrl() + QStringLiteral("/sim/echo"),
                                       QStringLiteral("pass=p%40ss%20word"), QStringLiteral("signinpost.htm"), QString());
        EXPECT_TRUE(reply.contains(QStringLiteral("body=pass=p%40ss%20word")));
        // Only the echo request reached the simulator; the two refused ones went to another host.
        EXPECT_EQ(sim->requests().size(), 1u);
    }
}

TEST_F(Transfers, TroubleshootingDumpsKeepOneNewestCopyAndNeverThePassword)
{
    registerSecret(QStringLiteral("hunter2!"));
    settings().ebaypassword = QStringLiteral("Stored Pw");   // masked without being registered
    TroubleshootingDump(QStringLiteral("\\Troubleshooting\\signinresult.htm"), QStringLiteral("old"));
    // The second dump under the same name replaces the first, so "old" must not appear in what is
    // read below.
    TroubleshootingDump(QStringLiteral("\\Troubleshooting\\signinresult.htm"),
                        QStringLiteral("user=me&pass=hunter2%21 and hunter2! pw=Stored%20Pw"));
    inetPost(sim->baseUrl() + QStringLiteral("/sim/echo"), QStringLiteral("pw=Stored%20Pw"), QStringLiteral("pwpost.htm"),
             QStringLiteral("pwreply.htm"));
    const QDir dir(g().apppath + QStringLiteral("/Troubleshooting"));
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("pwpost.htm"), QStringLiteral("pwreply.htm"), QStringLiteral("signinresult.htm")}));
    // A file that cannot be opened reads as "(missing)". The checks that a password is absent
    // would pass on that text, which is why each of them is paired with one for the masked form.
    const auto read = [&dir](const char* name) {
        QFile dump(dir.filePath(QLatin1String(name)));
        return dump.open(QIODevice::ReadOnly) ? dump.readAll() : QByteArray("(missing)");
    };
    // A mask is as long as the spelling it covers: 10 stars for hunter2%21, 8 for hunter2! and 11
    // for Stored%20Pw.
    EXPECT_EQ(read("signinresult.htm"), QByteArray("user=me&pass=********** and ******** pw=***********\r\n"));
    EXPECT_FALSE(read("pwpost.htm").contains("Stored"));
    EXPECT_TRUE(read("pwpost.htm").contains("pw=***********"));
    EXPECT_FALSE(read("pwreply.htm").contains("Stored"));
    EXPECT_TRUE(read("pwreply.htm").contains("body=pw=***********"));
}

} // namespace

namespace {

TEST_F(Transfers, ADumpStaysOneFileInTroubleshootingWhateverItsNameHolds)
{
    const QString folder = g().apppath + QStringLiteral("/Troubleshooting");
    const struct {
        const char* name;
        QString dumpName;
        QString file;
    } cases[] = {
        {"the usual form", QStringLiteral("\\Troubleshooting\\signinresult.htm"), QStringLiteral("signinresult.htm")},
        {"a bare name", QStringLiteral("ebaytime.htm"), QStringLiteral("ebaytime.htm")},
        {"up and out", QStringLiteral("\\Troubleshooting\\..\\Config\\config.cfg"), QStringLiteral(".._Config_config.cfg")},
        {"up twice with slashes", QStringLiteral("../../escape.htm"), QStringLiteral(".._.._escape.htm")},
        {"an absolute path", QStringLiteral("/etc/passwd"), QStringLiteral("etc_passwd")},
        {"the parent folder itself", QStringLiteral("\\Troubleshooting\\.."), QStringLiteral("__")},
        {"the folder itself", QStringLiteral("."), QStringLiteral("_")},
        {"nothing", QString(), QStringLiteral("_")},
        {"a NUL that would cut the name", QStringLiteral("item") + QChar(0) + QStringLiteral("/../../x.htm"),
         QStringLiteral("item__.._.._x.htm")},
        {"a line break", QStringLiteral("page\r\n.htm"), QStringLiteral("page__.htm")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything is removed between cases, so the listing below can hold only what this one
        // dump made.
        QDir(bm::test::dataHome()).removeRecursively();
        QDir().mkpath(g().apppath);
        EXPECT_EQ(troubleshootingPath(c.dumpName), folder + QLatin1Char('/') + c.file);
        TroubleshootingDump(c.dumpName, QStringLiteral("page"));
        // Compares the whole tree under the data home, not just the expected file, so a dump that
        // landed in another folder there would show as an extra entry.
        EXPECT_EQ(bm::test::everythingUnder(bm::test::dataHome()),
                  (QStringList{QStringLiteral("app"), QStringLiteral("app/Troubleshooting"),
                               QStringLiteral("app/Troubleshooting/") + c.file}));
    }
}

} // namespace

namespace {

// Passwords with each character that one encoder writes differently from another, or that a page
// writes differently again.
const QString kAwkwardPasswords[] = {
    QStringLiteral("p\u00e4!ss"),        QStringLiteral("a&b=c"),          QStringLiteral("50%off"),
    QStringLiteral("a+b c"),             QStringLiteral("x/y?z#w"),        QStringLiteral("\u00fc\u00f1\u00ed\u20ac\u00df"),
    QStringLiteral("q\"'<>`~^"),         QStringLiteral("pw;$(){}[]|\\@"), QStringLiteral("Plain123"),
};

// A form writes a space as +. The replacement is unambiguous because a + in the value has already
// become %2B: "a+b c" gives a%2Bb+c.
QString formEncoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value)).replace(QStringLiteral("%20"), QStringLiteral("+"));
}

// Lowers the two characters after each %, so %2B becomes %2b. The bound i + 2 < size() keeps both
// of them inside the string; a % too near the end is left alone.
QString lowerHex(QString encoded)
{
    for (qsizetype i = 0; i + 2 < encoded.size(); ++i) {
        if (encoded[i] == u'%') {
            encoded[i + 1] = encoded[i + 1].toLower();
            encoded[i + 2] = encoded[i + 2].toLower();
        }
    }
    return encoded;
}

// Every spelling of a password that the program sends or a page shows.
QStringList spellingsOf(const QString& password)
{
    const QString misread = decodeWindows1252(password.toUtf8());
    // toHtmlEscaped leaves the apostrophe as it is, so the spelling with &#39; is made separately.
    // The order matters: escaping afterwards would turn the & of &#39; into &amp;.
    QString apostrophe = password.toHtmlEscaped();
    apostrophe.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    QStringList all = {password,
                       urlencode(password),
                       QString::fromLatin1(QUrl::toPercentEncoding(password)),
                       formEncoded(password),
                       lowerHex(QString::fromLatin1(QUrl::toPercentEncoding(password))),
                       lowerHex(formEncoded(password)),
                       password.toHtmlEscaped(),
                       apostrophe,
                       misread,
                       misread.toHtmlEscaped()};
    // Several spellings coincide for a password without special characters, such as Plain123, and
    // repeating them would test nothing new.
    all.removeDuplicates();
    return all;
}

// Crosses each password with each spelling and with three places it can stand in: the query, the
// path and a post's body. Typed unencoded, x/y?z#w even spreads over several parts of the address,
// so looking at the query alone would not be enough.
TEST_F(Transfers, APasswordInAnySpellingGoesNowhereButToSecureOrLocalAddresses)
{
    for (int i = 1; i <= 12; ++i)
        getnetform().inet(i).setRequestTimeoutMs(500);   // a request let through fails fast
    const struct {
        const char* name;
        std::function<QString(const QString&)> spell;
    } spellings[] = {
        {"urlencode", [](const QString& p) { return urlencode(p); }},
        {"percent-encoded", [](const QString& p) { return QString::fromLatin1(QUrl::toPercentEncoding(p)); }},
        {"form-encoded", [](const QString& p) { return formEncoded(p); }},
        {"lower-case hex", [](const QString& p) { return lowerHex(formEncoded(p)); }},
        {"as typed", [](const QString& p) { return p; }},
    };
    for (const QString& password : kAwkwardPasswords) {
        SCOPED_TRACE(password.toStdString());
        settings().ebaypassword = password;
        for (const auto& spelling : spellings) {
            SCOPED_TRACE(spelling.name);
            const QString spelt = spelling.spell(password);
            const QString inQuery = QStringLiteral("http://example.invalid/signin?user=me&pass=") + spelt + QStringLiteral("&x=1");
            const QString inPath = QStringLiteral("http://example.invalid/u/") + spelt + QStringLiteral("/signin");
            for (const QString& address : {inQuery, inPath}) {
                ScriptedDialogHost host;
                host.expectMessage("Request Refused", bm::test::containing(QStringLiteral("example.invalid")), MsgResult::Ok);
                try {
                    inetGetText(*getnetform().Inet1, address);
                    // ADD_FAILURE records the failure and goes on, where FAIL() would end the test
                    // and leave the remaining combinations untried.
                    ADD_FAILURE() << "sent: " << address.toStdString();
                } catch (const TransferError& e) {
                    EXPECT_EQ(e.number(), kTransferRefused) << address.toStdString();
                }
            }
            ScriptedDialogHost host;
            host.expectMessage("Request Refused", bm::test::TextMatch(), MsgResult::Ok);
            EXPECT_EQ(inetPost(QStringLiteral("http://example.invalid/signin"), QStringLiteral("user=me&pass=") + spelt,
                               QString(), QString()),
                      QString());
        }
        // The same password goes to this computer in plain http.
        const QString reply = inetPost(sim->baseUrl() + QStringLiteral("/sim/echo"),
                                       QStringLiteral("pass=") + formEncoded(password), QString(), QString());
        // The echo shows that the body arrived as it was sent: masking is for the copies on disk,
        // not for the request.
        EXPECT_TRUE(reply.contains(QStringLiteral("body=pass=") + formEncoded(password))) << reply.toStdString();
    }
}

// The guard must hold for each address a request is sent on to, not just for the one the caller
// gave. Each block takes one way a password could leave by a redirect; the last one is a redirect
// that is allowed.
TEST_F(Transfers, ARedirectIsFollowedOnlyWhereTheRequestItselfMayGo)
{
    settings().ebaypassword = QStringLiteral("s\u00e9cret&1");
    const QString pass = formEncoded(settings().ebaypassword);
    const QString elsewhere = QStringLiteral("http://example.invalid/collect");
    // The target is encoded whole, so its own ? and & stay inside the value of "to". arg() works
    // on the fixed text before the target is joined on, since a sequence such as %3A in the target
    // could be taken for a place marker.
    auto redirectTo = [&](const QString& target, int code) {
        return sim->baseUrl() + QStringLiteral("/sim/redirect?code=%1&to=").arg(code)
               + QString::fromLatin1(QUrl::toPercentEncoding(target));
    };
    for (int i = 1; i <= 12; ++i)
        getnetform().inet(i).setRequestTimeoutMs(2000);

    {
        SCOPED_TRACE("a POST of the password sent on, body and all, to plain http elsewhere");
        sim->clearRequests();
        ScriptedDialogHost host;
        host.expectMessage("Request Refused", bm::test::containing(QStringLiteral("example.invalid")), MsgResult::Ok);
        // 307 asks for the same method and body at the new address, so following it would carry
        // the password along.
        EXPECT_EQ(inetPost(redirectTo(elsewhere, 307), QStringLiteral("pass=") + pass, QString(), QString()), QString());
        EXPECT_EQ(getnetform().Inet9->lastErrorNumber(), kTransferRefused);
        // The one request is the post to the redirect page itself; the refusal comes before a
        // second one is sent.
        EXPECT_EQ(sim->requests().size(), 1u);
    }
    {
        SCOPED_TRACE("a GET with the password in its address");
        ScriptedDialogHost host;
        host.expectMessage("Request Refused", bm::test::containing(QStringLiteral("example.invalid")), MsgResult::Ok);
        try {
            // The password is put on the first address, outside the "to" value, so the target does
            // not hold it. The redirect is refused all the same.
            inetGetText(*getnetform().Inet1, redirectTo(elsewhere, 302) + QStringLiteral("&pass=") + pass);
            ADD_FAILURE() << "followed";
        } catch (const TransferError& e) {
            EXPECT_EQ(e.number(), kTransferRefused);
        }
    }
    {
        SCOPED_TRACE("a request without the password sent on to an address that carries it");
        ScriptedDialogHost host;
        host.expectMessage("Request Refused", bm::test::TextMatch(), MsgResult::Ok);
        try {
            // The opposite case: the first address goes to this computer and the password is part
            // of the target. Inside "to" it is encoded a second time, %C3 becoming %25C3, which
            // reading the parameter undoes.
            inetGetText(*getnetform().Inet1, redirectTo(elsewhere + QStringLiteral("?p=") + pass, 302));
            ADD_FAILURE() << "followed";
        } catch (const TransferError& e) {
            EXPECT_EQ(e.number(), kTransferRefused);
        }
    }
    {
        SCOPED_TRACE("sent on to this computer: followed, body and all");
        sim->clearRequests();
        const QString reply = inetPost(redirectTo(sim->baseUrl() + QStringLiteral("/sim/echo"), 307),
                                       QStringLiteral("pass=") + pass, QString(), QString());
        EXPECT_TRUE(reply.contains(QStringLiteral("body=pass=") + pass)) << reply.toStdString();
        // Two requests: the redirect page and the echo page it leads to.
        EXPECT_EQ(sim->requests().size(), 2u);
    }
}

// Each spelling stands on a numbered line between brackets, so when one is left unmasked its
// number in the printed dump tells which.
TEST_F(Transfers, DumpsHoldNoSpellingOfAPassword)
{
    for (const QString& password : kAwkwardPasswords) {
        SCOPED_TRACE(password.toStdString());
        settings().ebaypassword = password;
        const QStringList spellings = spellingsOf(password);
        QString page;
        for (int i = 0; i < spellings.size(); ++i)
            page += QStringLiteral("<p>spelling %1: [").arg(i) + spellings[i] + QStringLiteral("]</p>\r\n");
        TroubleshootingDump(QStringLiteral("signinresult.htm"), page);
        QFile file(troubleshootingPath(QStringLiteral("signinresult.htm")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString dumped = QString::fromUtf8(file.readAll());
        for (const QString& spelt : spellings)
            EXPECT_FALSE(dumped.contains(spelt)) << spelt.toStdString() << " in\n" << dumped.toStdString();
        // The label of the last line must have survived. Without this check an empty or cut-off
        // file would pass, since it holds no spelling either.
        EXPECT_TRUE(dumped.contains(QStringLiteral("spelling %1: [").arg(spellings.size() - 1)));
    }
}

} // namespace

namespace {

// A sign-in that sends the request on twice, as the sell form's does: every address of the chain is
// asked once, and the answer is the last page whole, round after round. A POST sent on by a 302 or
// 303 asks for the new address without its body.
TEST_F(Transfers, ARedirectChainAsksEachAddressOnceAndAnswersTheLastPageWhole)
{
    auto redirectTo = [&](const QString& target, int code) {
        return sim->baseUrl() + QStringLiteral("/sim/redirect?code=%1&to=").arg(code)
               + QString::fromLatin1(QUrl::toPercentEncoding(target));
    };
    const QString echo = sim->baseUrl() + QStringLiteral("/sim/echo");
    // The cookie is set once before the rounds and must still be sent on the last address of each
    // chain, as the echoed text shows.
    inetGetText(*getnetform().Inet9, sim->baseUrl() + QStringLiteral("/sim/setcookie?name=session&value=9ec072"));
    // Repeated so that a reply mixed up with the one before it, or a request sent twice, has many
    // chances to show.
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        sim->clearRequests();
        // The inner address is the target of the outer one, so the order of the answers is 303,
        // then 302, then the echo page: three requests for one get.
        const QString page = inetGetText(*getnetform().Inet9, redirectTo(redirectTo(echo, 302), 303));
        EXPECT_EQ(page, QStringLiteral("method=GET\ncookie=session=9ec072\ncontent-type=\nbody="));
        EXPECT_EQ(sim->requests().size(), 3u);
    }
    for (int code : {302, 303}) {
        SCOPED_TRACE(code);
        sim->clearRequests();
        const QString reply = inetPost(redirectTo(echo, code), QStringLiteral("sid=SF16%2B3807/x&a=1"), QString(), QString());
        // The method, content type and body are all those of a plain get, so nothing of the posted
        // form travels on to the new address.
        EXPECT_EQ(reply, QStringLiteral("method=GET\ncookie=session=9ec072\ncontent-type=\nbody="));
        ASSERT_EQ(sim->requests().size(), 2u);
        EXPECT_EQ(sim->requests().back().method, QStringLiteral("GET"));
    }
}

// Addresses that look like this computer but are not, a password in the address's user part, an
// upper-case scheme, and redirects chained through this computer before they leave it.
TEST_F(Transfers, TheGuardTellsThisComputerFromLookalikesAndHoldsAlongARedirectChain)
{
    const struct {
        const char* address;
        bool loopback;
    } hosts[] = {
        {"http://127.0.0.1:8631/x", true},
        {"http://[::1]:8631/x", true},
        {"HTTP://LOCALHOST/x", true},
        {"http://127.0.0.1.example.invalid/x", false},
        {"http://localhost.example.invalid/x", false},
        {"http://127.0.0.1@example.invalid/x", false},
        {"http://example.invalid/127.0.0.1", false},
        {"ftp://127.0.0.1/x", false},
    };
    for (const auto& h : hosts)
        EXPECT_EQ(isLoopbackAddress(QUrl(QString::fromLatin1(h.address))), h.loopback) << h.address;

    settings().ebaypassword = QStringLiteral("s\u00e9cret&1");
    const QString pass = formEncoded(settings().ebaypassword);
    for (int i = 1; i <= 12; ++i)
        getnetform().inet(i).setRequestTimeoutMs(2000);
    for (const QString& address : {QStringLiteral("http://me:") + pass + QStringLiteral("@example.invalid/"),
                                   QStringLiteral("HTTP://EXAMPLE.INVALID/signin?p=") + pass,
                                   QStringLiteral("http://127.0.0.1.example.invalid/signin?p=") + pass}) {
        SCOPED_TRACE(address.toStdString());
        ScriptedDialogHost host;
        host.expectMessage("Request Refused", bm::test::TextMatch(), MsgResult::Ok);
        EXPECT_THROW(inetGetText(*getnetform().Inet1, address), TransferError);
    }

    auto redirectTo = [&](const QString& target, int code) {
        return sim->baseUrl() + QStringLiteral("/sim/redirect?code=%1&to=").arg(code)
               + QString::fromLatin1(QUrl::toPercentEncoding(target));
    };
    // Both codes keep the method and the body on each hop, so the password is still in the request
    // when the chain turns away from this computer.
    for (int code : {307, 308}) {
        SCOPED_TRACE(code);
        sim->clearRequests();
        // Two redirects on this computer, the second of which points elsewhere. Allowing the first
        // hop must not settle the matter for the rest of the chain.
        const QString chain = redirectTo(redirectTo(QStringLiteral("http://example.invalid/collect"), code), code);
        ScriptedDialogHost host;
        host.expectMessage("Request Refused", bm::test::containing(QStringLiteral("example.invalid")), MsgResult::Ok);
        EXPECT_EQ(inetPost(chain, QStringLiteral("pass=") + pass, QString(), QString()), QString());
        EXPECT_EQ(getnetform().Inet9->lastErrorNumber(), kTransferRefused);
        // Both hops on this computer were asked for, and nothing after them. (Qt may send a request
        // twice when the server closed a kept-alive connection under it, so hops are counted once.)
        QSet<QString> hops;
        for (const auto& r : sim->requests())
            hops.insert(r.path);
        // Both hops ask for the same page and differ only in their query, so the paths counted
        // here include it.
        EXPECT_EQ(hops.size(), 2);
    }
}

} // namespace

namespace {

// Every character of every match is masked, also where two passwords overlap in the text or one
// password overlaps itself (masking one match at a time leaves the rest of the other in view),
// and a double quote a page writes as a numeric reference. A one-letter password masks that letter
// everywhere: more than needed, never less.
TEST_F(Transfers, ADumpMasksEveryMatchWhereSecretsOverlapAndEveryWayAPageWritesAQuote)
{
    // Matches are joined before they are masked. In xabcdefx, abcd covers the characters 1 to 4
    // and cdef 3 to 6 (counting from 0), so six stars stand between the two x. In ababab the
    // password abab matches at 0 and again at 2, which covers all six. The quote spellings get 7,
    // 8 and 8 stars, the length of each as written.
    const struct {
        const char* name;
        QString ebay;
        QString paypal;
        QString text;
        QString masked;
    } cases[] = {
        {"two passwords overlap", QStringLiteral("abcd"), QStringLiteral("cdef"), QStringLiteral("xabcdefx"),
         QStringLiteral("x******x")},
        {"the other way round", QStringLiteral("cdef"), QStringLiteral("abcd"), QStringLiteral("abcdef"),
         QStringLiteral("******")},
        {"a password overlaps itself", QStringLiteral("abab"), QString(), QStringLiteral("x ababab x"),
         QStringLiteral("x ****** x")},
        {"a quote as numeric references", QStringLiteral("a\"b"), QString(),
         QStringLiteral("a&#34;b a&#x22;b a&quot;b"), QStringLiteral("******* ******** ********")},
        {"one letter", QStringLiteral("x"), QString(), QStringLiteral("xxx yxy"), QStringLiteral("*** y*y")},
        {"none in the text, accented", QStringLiteral("abcd"), QStringLiteral("cdef"),
         QStringLiteral("ab cd ef caf\u00e9 \u20ac"), QStringLiteral("ab cd ef caf\u00e9 \u20ac")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings().ebaypassword = c.ebay;
        settings().paypalpassword = c.paypal;
        EXPECT_EQ(maskSecrets(c.text).toStdString(), c.masked.toStdString());
        // The same text goes through a dump, to see that the file holds exactly what maskSecrets
        // gives, plus the line end.
        TroubleshootingDump(QStringLiteral("signinresult.htm"), c.text);
        QFile file(troubleshootingPath(QStringLiteral("signinresult.htm")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.masked.toUtf8() + "\r\n");
    }
    // A page cut in the middle of a character ends in a question mark, before the line end.
    settings().ebaypassword = QStringLiteral("abcd");
    // 0xD83D is the first half of a surrogate pair with no second half, so it has no UTF-8 form
    // and is written as a question mark. The accented letter before it is whole and takes its
    // normal two bytes.
    TroubleshootingDump(QStringLiteral("signinresult.htm"), QStringLiteral("caf\u00e9 abcd") + QChar(0xD83D));
    QFile file(troubleshootingPath(QStringLiteral("signinresult.htm")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("caf\xc3\xa9 ****?\r\n"));
}

} // namespace

namespace {

// What stands at a dump's name before the dump: only a private file of the program's own is written
// over in place; anything else is replaced, never written through. So too for a batch's copies,
// written on a thread of their own.
TEST_F(Transfers, ADumpWritesOverItsOwnEarlierCopyInPlaceAndReplacesAnythingElse)
{
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "written behind" : "written at once");
        const QString folder = g().apppath + QStringLiteral("/Troubleshooting");
        const QString path = troubleshootingPath(QStringLiteral("Post_Part3.htm"));
        const QString outside = g().apppath + QStringLiteral("/outside.txt");
        // The file that stood at the name, held open across the dump: written over in place, it reads
        // the new page; replaced, it keeps what it held.
        const auto openEarlier = [&path] { return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK); };
        // Reads from the start of the file whatever was read before. A pipe cannot be read at a
        // position, so the call fails there and the negative count is turned into an empty result.
        const auto readEarlier = [](int fd) {
            QByteArray bytes(64, '\0');
            const ssize_t n = ::pread(fd, bytes.data(), static_cast<size_t>(bytes.size()), 0);
            return bytes.left(n < 0 ? 0 : n);
        };
        // The ASSERT inside ends only this lambda, not the test. The mode is set explicitly
        // because the cases differ in exactly that, and the default mode depends on the
        // environment.
        const auto writeFile = [](const QString& file, const QByteArray& bytes, QFileDevice::Permissions mode) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            f.setPermissions(mode);
        };
        const QFileDevice::Permissions privateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const struct {
            const char* name;
            std::function<void()> place;
            bool inPlace;
        } cases[] = {
            {"a longer earlier copy", [&] { writeFile(path, QByteArray(5000, 'o'), privateMode); }, true},
            {"a shorter earlier copy", [&] { writeFile(path, "old", privateMode); }, true},
            {"a copy others may read", [&] { writeFile(path, "old page", privateMode | QFileDevice::ReadOther); }, false},
            {"a link to a file elsewhere", [&] { ASSERT_TRUE(QFile::link(outside, path)); }, false},
            {"a second name of a file elsewhere",
             [&] { ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(path).constData()), 0); }, false},
            {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The folder is emptied and the outside file written afresh, so that no link or pipe
            // from the case before is still at the name.
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            writeFile(outside, "kept as it was", privateMode | QFileDevice::ReadOther);
            c.place();
            // Must be opened before the dump, because afterwards the name may lead to a different
            // file. Through either kind of link this opens the outside file itself.
            const int earlier = openEarlier();
            ASSERT_GE(earlier, 0);
            // The optional lets one body serve both rounds: filled, it starts the scope that
            // writes behind; left empty, the dump is written at once. Resetting it ends the scope,
            // after which the copy must be on disk, so it comes before the file is read.
            std::optional<TroubleshootingCopiesBehind> copies;
            if (behind)
                copies.emplace();
            TroubleshootingDump(QStringLiteral("Post_Part3.htm"), QStringLiteral("the new page"));
            copies.reset();
            QFile dump(path);
            ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
            EXPECT_EQ(dump.readAll(), QByteArray("the new page\r\n"));
            EXPECT_EQ(QFileInfo(path).isSymLink(), false);
            // Qt also reports the rights of the current user, which repeat those of the owner
            // here, so they are taken out before comparing. A replaced file must end up as private
            // as one written over.
            EXPECT_EQ(dump.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), privateMode);
            // The descriptor follows the file and not the name, which is how the two outcomes are
            // told apart: after a replacement it still reads the old content, or nothing for the
            // pipe.
            EXPECT_EQ(readEarlier(earlier) == "the new page\r\n", c.inPlace);
            ::close(earlier);
            QFile kept(outside);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            // Shows that the dump went neither through the symbolic link nor through the second
            // name into the outside file.
            EXPECT_EQ(kept.readAll(), QByteArray("kept as it was"));
        }
    }
}

// Copies written behind come in the order they were made: whoever names a copy's file meets its
// newest copy, a removal through the name is not undone by a copy made before it, and every copy is
// on the disk when the scope ends, its folder made at the start. An inner scope changes nothing.
TEST_F(Transfers, CopiesWrittenBehindAreFoundNewestThroughTheirNameAndAllWrittenByTheScopesEnd)
{
    const QString folder = g().apppath + QStringLiteral("/Troubleshooting");
    QDir(folder).removeRecursively();
    const auto read = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    std::optional<TroubleshootingCopiesBehind> outer(std::in_place);
    // Checked before any dump is made, so the folder can only have come from starting the scope.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    std::optional<TroubleshootingCopiesBehind> inner(std::in_place);
    for (int i = 0; i < 300; ++i)
        TroubleshootingDump(QStringLiteral("Post_Part2.htm"), QStringLiteral("page %1").arg(i));
    // Ending the inner scope must not end the outer one; the dumps that follow still count on
    // being written behind.
    inner.reset();
    // Asking for the path waits for the copies handed over so far, so the last of the 300 pages,
    // number 299, must be there.
    EXPECT_EQ(read(troubleshootingPath(QStringLiteral("Post_Part2.htm"))), QByteArray("page 299\r\n"));
    for (int i = 0; i < 300; ++i)
        TroubleshootingDump(QStringLiteral("signinresult.htm"), QStringLiteral("answer %1").arg(i));
    // Removes the file after the path has waited for its copies. An older copy written later would
    // bring the file back, which is checked once the scope has ended.
    EXPECT_TRUE(QFile::remove(troubleshootingPath(QStringLiteral("signinresult.htm"))));
    QStringList names;
    for (int i = 0; i < 100; ++i) {
        names << QStringLiteral("step%1.htm").arg(i);
        // The sizes run from 0 to 4950 characters. The first page is empty, and its file still
        // holds the line end.
        TroubleshootingDump(names.back(), QString(i * 50, QLatin1Char('x')));
    }
    // From here on the files are read through the folder and not through troubleshootingPath, so
    // it is the end of the scope, not a lookup, that must have brought them to disk.
    outer.reset();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/signinresult.htm")));
    for (int i = 0; i < names.size(); ++i)
        ASSERT_EQ(read(folder + QLatin1Char('/') + names[i]), QByteArray(i * 50, 'x') + "\r\n") << names[i].toStdString();
}

TEST_F(Transfers, CopiesHandedOverAreWrittenWhileTheNextRequestIsAwaitedWithoutBeingAskedFor)
{
    // Each way a request goes out. The copy is never named through troubleshootingPath (which waits
    // for it): only the request sends the writing thread to work. Without that, the copy waits until
    // the scope's end and the wait below never ends.
    const QString echo = sim->baseUrl() + QStringLiteral("/sim/echo");
    const struct {
        const char* name;
        std::function<void()> send;
    } requests[] = {
        {"a page as text", [&] { inetGetText(*getnetform().Inet1, echo); }},
        {"a page as bytes", [&] { inetGetBytes(*getnetform().Inet1, echo); }},
        {"a form posted", [&] { inetPost(echo, QStringLiteral("a=1"), QString(), QString()); }},
        {"a page asked for ahead", [&] { (void)PageAhead(*getnetform().Inet1, echo).take(); }},
    };
    // Put together by hand, because asking troubleshootingPath for it would itself bring the copy
    // to disk.
    const QString file = g().apppath + QStringLiteral("/Troubleshooting/Post_Part3.htm");
    const auto read = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // One scope spans the whole loop, so no copy can be written merely because a scope ended
    // between two requests.
    const TroubleshootingCopiesBehind copies;
    for (const auto& r : requests) {
        SCOPED_TRACE(r.name);
        // The text names the request, so the copy left by the request before cannot satisfy the
        // wait.
        const QByteArray page = QByteArray("before ") + r.name;
        TroubleshootingDump(QStringLiteral("Post_Part3.htm"), QString::fromUtf8(page));
        r.send();
        // Compares the whole content, so a file that is absent or only partly written keeps the
        // loop going until the copy is complete.
        while (read() != page + "\r\n")
            QThread::msleep(1);
    }
}

} // namespace
