/*
 * Tests the seller's eBay sign-in against a simulated eBay: the page transfers of ebaysignin and
 * its relatives, the image-code and password dialogs, the sign-in typed into the browser pane, and
 * the defusing of received pages before they are shown. A typical test changes the simulator, the
 * eBay variable table or the settings, queues the dialogs it expects, calls the program, then
 * counts the simulator's requests or reads the dumped pages. These states last through a whole
 * test, so tests with several rounds reset them in between. The host check and the page defusing
 * are also fed plain strings.
 */
#include "webtestenv.h"

#include "fakebrowser.h"
#include "platform/escapes.h"
#include "support/controls.h"
#include "support/desktopopener.h"
#include "support/memorysecretstore.h"
#include "support/waitfor.h"

#include "dialogs/failurebox.h"
#include "platform/clock.h"
#include "platform/eventloop.h"
#include "platform/secrets.h"
#include "web/browsersignin.h"
#include "web/ebaysignin.h"
#include "web/pagesafety.h"
#include "web/pagetext.h"
#include "web/ui/signinforms.h"
#include "web/ui/webwindowhooks.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeZone>

using bm::test::control;
using bm::test::ScriptedDialogHost;
using namespace bm;
using namespace bm::webtest;
using sim::Site;

namespace bm::ebaysignin_test {

// Lets events run until `done` holds; gives up only at the bound for a hang.
bool waitFor(const std::function<bool()>& done)
{
    // The flag is captured by reference, which holds because the timer is a local too: it is
    // destroyed on return and cannot fire afterwards.
    bool late = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&late] { late = true; });
    timer.start(test::kWaitHangMs);
    doeventsUntil([&] { return done() || late; });
    // Asks the condition once more instead of returning !late, so a condition that came true just
    // as the time ran out still counts.
    return done();
}

// A dump that is missing or cannot be opened reads as an empty string, so a check that a text is
// absent from a dump says most when another check finds a text that is present.
QString readDump(const QString& name)
{
    QFile file(troubleshootingPath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The seller's sign-in against the simulator's eBay: the clock check passes, the update check was
// done today, the installed table is the simulator's, and the seller's user ID and password are the
// world's.
class EbaySignIn : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        fillwebwindowhooks();
        readyForSignIn();
        // This is a copy of the simulator's world as it stands now. A test that loads another
        // scenario or changes the password has to bring the settings into line itself.
        const sim::World w = sim->state();
        settings().ebayuserid = w.sellerid;
        settings().ebaypassword = w.password;
        settings().ebaypasswordunknown = false;
        settings().rememberpassword = 1;
    }

    // Matches the path alone or followed by "?", so "/ws/signin" does not also count
    // "/ws/signinanswer" and "/ws/signinconfirm", which begin the same way. The count covers what
    // the simulator has logged since the last clearRequests.
    int requestsTo(const QString& path) const
    {
        int n = 0;
        for (const auto& r : sim->requests())
            n += r.site == QLatin1String("ebay") && (r.path == path || r.path.startsWith(path + QLatin1Char('?'))) ? 1
                                                                                                                   : 0;
        return n;
    }
    // Whether the transfer controls' cookies sign in to the seller's own pages.
    bool transferSignedIn() const
    {
        // Goes through Inet1 to use its session. The request is logged by the simulator as well,
        // but under /myebay, so it does not disturb the counts of the sign-in paths.
        return inetGetText(*getnetform().Inet1, sim->siteUrl(Site::Ebay) + QStringLiteral("/myebay"))
            .contains(QStringLiteral("Hello, "));
    }
    // The image-code dialog's action: reads the picture and types the code the world handed out
    // (or `wrong`), then presses a button.
    static std::function<int(QDialog&)> typeImageCode(sim::Server& server, bool right, bool* pictureShown)
    {
        // The action runs later, inside the sign-in, and refers to the server and to the caller's
        // flag without copying them: both must still exist when the dialog opens.
        return [&server, right, pictureShown](QDialog& dialog) {
            *pictureShown = !control<QLabel>(dialog, "Image1").pixmap().isNull();
            EXPECT_TRUE(control<QLineEdit>(dialog, "Text1").text().isEmpty());
            const auto codes = server.state().signin.imageCodes;
            // EXPECT does not stop the test, hence the isEmpty check on the next step: begin() of
            // an empty map must not be read.
            EXPECT_EQ(codes.size(), 1);
            const QString code = codes.isEmpty() ? QString() : codes.begin().value();
            // The wrong code is "0000", unless the world happened to hand out exactly that, in
            // which case it is "1111". A wrong code can therefore never be right by chance.
            control<QLineEdit>(dialog, "Text1")
                .setText(right                            ? code
                         : QStringLiteral("0000") == code ? QStringLiteral("1111")
                                                          : QStringLiteral("0000"));
            control<QPushButton>(dialog, "Command1").click();
            return static_cast<int>(QDialog::Accepted);
        };
    }
};

TEST_F(EbaySignIn, AGoodSignInFetchesTheCookiePageSignsInAndKeepsTheSessionForLaterPages)
{
    // Shows that the session starts signed out, so the later true is the work of ebaysignin.
    EXPECT_FALSE(transferSignedIn());
    EXPECT_TRUE(ebaysignin());
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signin")), 1) << "the first cookie page is good";
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinanswer")), 1);
    EXPECT_TRUE(transferSignedIn());
    EXPECT_TRUE(statusLine().isEmpty());
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("Signing in to eBay...")));
    // The cells of signin_good hold texts by which an answer is recognised. Across these tests
    // column 1 marks the cookie page, 2 the success page, 3 the cookie notice, 4 the image-code
    // page and 5 the success page for a session that is signed in already.
    EXPECT_TRUE(readDump(QStringLiteral("signincookie.htm")).contains(getebayvar(QStringLiteral("signin_good"), 1)));
    EXPECT_TRUE(readDump(QStringLiteral("signinresult.htm")).contains(getebayvar(QStringLiteral("signin_good"), 2)));
    // Signed in already, eBay answers with its second success page, which counts too.
    EXPECT_TRUE(ebaysignin());
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinconfirm")), 1);
    EXPECT_TRUE(readDump(QStringLiteral("signinresult.htm")).contains(getebayvar(QStringLiteral("signin_good"), 5)));
}

TEST_F(EbaySignIn, APasswordOfAnyCharactersSignsInAndIsMaskedInTheDump)
{
    // The sign-in address carries the password as urlencode writes it ("=", "/" and ":" as they
    // are); a server reads a value up to the next "&", "=" and all.
    for (const QString& password : {QStringLiteral("p=ss"), QStringLiteral("a&b+c d%e/f:g;h"),
                                   QStringLiteral("q\"r'<s>#t?u@v"), QStringLiteral("w\u00e9x\u20acy")}) {
        SCOPED_TRACE(password.toStdString());
        // Without this the second round would still be signed in by the first one's cookies, and
        // its own password would not be put to the test.
        clearTransferSession();
        // The password changes on both sides, here in the simulator's world and below in the
        // settings. The failure count goes back to 0 so that refusals cannot add up to the
        // image-code question.
        sim->updateState([&](sim::SimState& w) {
            w.password = password;
            w.signin.failures = 0;
        });
        settings().ebaypassword = password;
        EXPECT_TRUE(ebaysignin());
        EXPECT_TRUE(transferSignedIn());
        EXPECT_FALSE(readDump(QStringLiteral("signinresult.htm")).contains(password));
    }
}

TEST_F(EbaySignIn, ARefusedPasswordAsksForItAgainAndTheNextAttemptUsesWhatTheSellerTyped)
{
    // Kept before the setting is overwritten, because the scripted dialog types it back in as the
    // seller would.
    const QString right = settings().ebaypassword;
    settings().ebaypassword = QStringLiteral("wrong one");
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("Useridform"), [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("eBay Says Password Invalid"));
        control<QLineEdit>(dialog, "Text2").setText(right);
        control<QPushButton>(dialog, "Command1").click();
        return static_cast<int>(QDialog::Accepted);
    });
    EXPECT_TRUE(ebaysignin());
    // One answer for the refused password and one for the retyped one; the corrected password also
    // stays in the settings afterwards.
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinanswer")), 2);
    EXPECT_EQ(settings().ebaypassword, right);
    EXPECT_TRUE(transferSignedIn());
    // The refused attempt's page was dumped with the password masked.
    EXPECT_FALSE(readDump(QStringLiteral("signinresult.htm")).contains(right));
}

TEST_F(EbaySignIn, APasswordRefusedThreeTimesShowsTheDialogThriceThenTheSignInHelpPage)
{
    settings().ebaypassword = QStringLiteral("wrong one");
    ScriptedDialogHost host;
    // Cancelling the password window does not end the sign-in: the wrong password goes out again
    // until it has been refused three times. The three requests and the simulator's three failures
    // below both show this.
    for (int i = 0; i < 3; ++i) {
        host.expectDialog(QStringLiteral("Useridform"), [](QDialog& dialog) {
            control<QPushButton>(dialog, "Command2").click();
            return static_cast<int>(QDialog::Rejected);
        });
    }
    EXPECT_FALSE(ebaysignin());
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinanswer")), 3);
    // Asserted because front() of an empty container is undefined; a failure here has to stop the
    // test before the next line.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), sim->baseUrl() + QStringLiteral("/Help/signinproblems.htm"));
    EXPECT_FALSE(transferSignedIn());
    EXPECT_EQ(sim->state().signin.failures, 3);
}

TEST_F(EbaySignIn, TheMaintenanceNoticeStopsTheSignInWithItsMessage)
{
    // Only the answer page is set to the notice; the cookie page before it still loads as usual.
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/signinanswer"), sim::PageMode::Maintenance);
    ScriptedDialogHost host;
    host.expectMessage("eBay Unavailable", "eBay is Down for Maintenance", MsgResult::Ok);
    EXPECT_FALSE(ebaysignin());
    // The notice is final: one request and no retry, unlike an answer without any known marker,
    // which is tried three times.
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinanswer")), 1);
    EXPECT_EQ(progressValue(), 0);
}

TEST_F(EbaySignIn, ACookieProblemOnEveryAttemptMakesThreeAttemptsOfFourCookieFetchesThenOpensTheCookieHelp)
{
    // Without a cookie page eBay never gets to set its cookie, so every sign-in answer is the notice;
    // a cookie page that fails ends that attempt's fetching at once.
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/signin"), sim::PageMode::Missing);
    EXPECT_FALSE(ebaysignin());
    // One fetch for each of the three attempts. A page that arrives without its marker is fetched
    // up to four times within an attempt, but one that fails is not asked for again.
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signin")), 3);
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinanswer")), 3);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), sim->baseUrl() + QStringLiteral("/Help/cookie.htm"));
    EXPECT_TRUE(statusLine().isEmpty());
    // Column 3 is the cookie notice, so the attempts ended for the expected reason and not for a
    // refused password.
    EXPECT_TRUE(readDump(QStringLiteral("signinresult.htm")).contains(getebayvar(QStringLiteral("signin_good"), 3)));
}

// A sign-in page that does not answer within the time-out is not asked again: the seller waits one
// time-out, is told once, and the sign-in fails.
TEST_F(EbaySignIn, ASignInPageThatNeverAnswersCostsOneTimeOutAndFailsTheSignIn)
{
    // The two pages are made silent in turn: the first round stops at the cookie page, the second
    // gets past it and stops at the answer.
    for (const char* page : {"/ws/signin", "/ws/signinanswer"}) {
        SCOPED_TRACE(page);
        sim->clearFailures();
        // Requests, help pages and the transfer session are carried over from the first round
        // unless cleared, and the counts and the empty help list below would then be wrong.
        sim->clearRequests();
        clearTransferSession();
        opened.clear();
        sim->setFailure(Site::Ebay, QString::fromLatin1(page), sim::PageMode::NeverAnswers);
        // Keeps the wait for the silent page to 300 milliseconds. It is set again in each round,
        // next to the failure it belongs to.
        getnetform().Inet1->setRequestTimeoutMs(300);
        {
            ScriptedDialogHost host;
            host.expectMessage("Internet Connection Problem", test::containing("Unable to Connect to eBay"),
                               MsgResult::Ok);
            EXPECT_FALSE(ebaysignin());
        }
        // Counted by how the simulator treated the request and not by its path, so a repeat of
        // either page would be noticed.
        int unanswered = 0;
        for (const auto& r : sim->requests())
            unanswered += r.answered == sim::PageMode::NeverAnswers ? 1 : 0;
        EXPECT_EQ(unanswered, 1) << "one time-out, not one for each attempt";
        EXPECT_EQ(statusLine(), QStringLiteral("eBay Signin Failed"));
        EXPECT_TRUE(opened.empty()) << "no help page: the site did not answer";
    }
}

TEST_F(EbaySignIn, ACookiePageWithoutItsMarkerIsFetchedFourTimesAndTheSignInGoesOn)
{
    // The cut-off page still sets eBay's cookie; the cookie fetches' result is not used.
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/signin"), sim::PageMode::Short);
    EXPECT_TRUE(ebaysignin());
    // Four is the limit of cookie fetches in one attempt. The marker never appears, so the limit
    // is reached, and the sign-in still succeeds because the cookie was set.
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signin")), 4);
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("Initializing eBay Cookie...")));
}

TEST_F(EbaySignIn, AnswersWithoutAnyMarkerAreRetriedThreeTimesThenTheSignInHelpOpens)
{
    // Each kind of broken page gets a round of its own, with requests and opened help pages
    // cleared at the start and the status texts at the end.
    for (const BrokenPage& broken : kBrokenPages) {
        SCOPED_TRACE(broken.name);
        if (broken.mode == sim::PageMode::Missing)
            continue; // an error status is a failed sign-in, below
        sim->clearRequests();
        opened.clear();
        sim->setFailure(Site::Ebay, QStringLiteral("/ws/signinanswer"), broken.mode);
        EXPECT_FALSE(ebaysignin());
        EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinanswer")), 3);
        // Three attempts but two notices: the text appears between attempts, and after the last
        // one the help page opens instead.
        EXPECT_EQ(statusTexts.count(QStringLiteral("Signin Attempt Failed. Retrying...")), 2);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened.front(), sim->baseUrl() + QStringLiteral("/Help/signinproblems.htm"));
        // The count above looks at all texts collected so far, so leftovers would make the next
        // round find four notices instead of two.
        statusTexts.clear();
    }
    // An answer that is an error, or none at all, fails the sign-in at once.
    sim->clearRequests();
    opened.clear();
    // Here the request itself fails, where the pages above did arrive but said nothing known. That
    // difference decides between one attempt with a status line and three attempts with a help
    // page.
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/signinanswer"), sim::PageMode::Down);
    EXPECT_FALSE(ebaysignin());
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinanswer")), 1);
    EXPECT_EQ(statusLine(), QStringLiteral("eBay Signin Failed"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(EbaySignIn, AfterTooManyFailuresTheImageCodeTypedRightSignsIn)
{
    // A scenario sets how often the sign-in has failed and from when on eBay asks for its code.
    EXPECT_THROW(sim->loadScenarioJson(R"({"signin": {"failures": -1}})"), sim::ScenarioError);
    // The failure count already equals the threshold, so the first sign-in of the test is answered
    // with the image-code question and no refusals have to be played through first.
    sim->loadScenarioJson(R"({"signin": {"failures": 2, "imageCodeAfterFailures": 2}})");
    sim->setEbayTime(QDateTime(QDate(2026, 3, 4), QTime(9, 0, 0), Qt::UTC));
    bool pictureShown = false;
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("Fourdigitform"), typeImageCode(*sim, true, &pictureShown));
    EXPECT_TRUE(ebaysignin());
    // The flag was set inside the scripted dialog, where the picture was on display. It shows that
    // the image had been fetched and loaded before the seller was asked to type.
    EXPECT_TRUE(pictureShown);
    EXPECT_EQ(host.log().front().title, QStringLiteral("eBay Four Digit Sign-in"));
    EXPECT_TRUE(QFile::exists(troubleshootingPath(QStringLiteral("token.jpg"))));
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/tokenimage")), 1);
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/tokensignin")), 1);
    EXPECT_TRUE(transferSignedIn());
    // Signing in by the code puts the count back to 0, so the simulator is no longer at the
    // threshold.
    EXPECT_EQ(sim->state().signin.failures, 0);
    EXPECT_FALSE(g().dialogcancelled);
}

TEST_F(EbaySignIn, AnImageCodeTypedWrongOrCancelledFailsTheSignInAndLeavesTheCancelFlagDown)
{
    // Takes the threshold from the simulator's own state, so the test holds whatever the default
    // number is.
    sim->updateState([](sim::SimState& w) { w.signin.failures = w.signin.imageCodeAfterFailures; });
    {
        bool pictureShown = false;
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("Fourdigitform"), typeImageCode(*sim, false, &pictureShown));
        EXPECT_FALSE(ebaysignin());
        EXPECT_EQ(requestsTo(QStringLiteral("/ws/tokensignin")), 1);
        EXPECT_FALSE(transferSignedIn());
    }
    // The wrong code above has already sent one request to /ws/tokensignin. Without clearing, the
    // zero expected after the cancel could not be checked.
    sim->clearRequests();
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("Fourdigitform"), [](QDialog& dialog) {
            control<QPushButton>(dialog, "Command2").click();
            // The flag is up as soon as Cancel is pressed and down again once ebaysignin has
            // returned. It belongs to the whole program, so one left up would still be there for
            // the next code that reads it.
            EXPECT_TRUE(g().dialogcancelled);
            return static_cast<int>(QDialog::Rejected);
        });
        EXPECT_FALSE(ebaysignin());
        EXPECT_EQ(requestsTo(QStringLiteral("/ws/tokensignin")), 0);
        EXPECT_FALSE(g().dialogcancelled);
        EXPECT_TRUE(host.log().size() == 1u) << "nothing else is shown";
    }
}

TEST_F(EbaySignIn, APageCarryingTheSuccessAndTheImageCodeMarkersCountsAsSignedIn)
{
    // The success marker is tested first: the image-code marker of the same page is not acted on.
    setTableCell(QStringLiteral("signin_good"), 4, getebayvar(QStringLiteral("signin_good"), 2));
    // Column 4, the image-code marker, now holds the same text as column 2, the success marker, so
    // the good answer matches both. No request for the picture means that the success was acted
    // on.
    EXPECT_TRUE(ebaysignin());
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/tokenimage")), 0);
}

TEST_F(EbaySignIn, AnEmptyMarkerCellMarksNothing)
{
    // An empty maintenance marker would otherwise be found in every page.
    setTableCell(QStringLiteral("signinurl"), 4, QString());
    EXPECT_TRUE(ebaysignin());
}

TEST(CredentialHosts, OnlyHttpsHostsOfTheListOrThisComputerMayReceiveThePassword)
{
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://signin.ebay.com/ws/x?pass=1", true},
        {"https://ebay.com/x", true},
        {"https://www.paypal.com/x", true},
        {"https://signin.ebay.co.uk/x", true},
        {"http://signin.ebay.com/x", false}, // plain http off this computer
        {"https://ebay.com.attacker.example/x", false},
        {"https://notebay.com/x", false},
        {"https://ebay.com@attacker.example/x", false}, // the host is the part after "@"
        {"ftp://ebay.com/x", false},
        {"http://127.0.0.2:8631/ws/signinanswer", true}, // the simulator
        {"http://localhost:8631/x", true},
        // Spellings whose host is another than they seem: the host checked is the one connected to.
        {"https://ebay.com%2eattacker.example/x", false},
        {"https://ebay.com\u3002attacker.example/x", false}, // an ideographic full stop
        {"https://ebay.com\\@attacker.example/x", false},
        {"https://attacker.example#@ebay.com/x", false},
        {"https://SIGNIN.EBAY.COM/x", true},
        {"https://ebay.com./x", false}, // a trailing dot is not matched
        {"not an address", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Read as UTF-8 because one row holds a character outside ASCII. The check gets the parsed
        // QUrl and not the text, so it judges the host as Qt reads it from the address.
        EXPECT_EQ(credentialhostallowed(QUrl(QString::fromUtf8(c.address))), c.allowed);
    }
    // A list in the settings replaces the built-in one and does not add to it: example.org and its
    // subdomains now pass, and ebay.com, allowed a moment ago, is refused.
    settings().credentialhosts = QStringLiteral("example.org");
    EXPECT_TRUE(credentialhostallowed(QUrl(QStringLiteral("https://signin.example.org/"))));
    EXPECT_FALSE(credentialhostallowed(QUrl(QStringLiteral("https://signin.ebay.com/"))));
}

TEST_F(EbaySignIn, ARequestCarryingThePasswordToAHostOffTheListIsNotSentAndTheMessageNamesTheKey)
{
    // A row names a table cell, the address to put there and the call that would send the password
    // to it. Each run returns true for a successful sign-in, so false is expected throughout.
    const struct {
        const char* key;
        int col;
        const char* address;
        std::function<bool()> run;
    } cases[] = {
        {"signinurl", 2, "https://signin.ebay.com.attacker.example/ws?u=[USERID]&p=[PASSWORD]",
         [] { return ebaysignin(); }},
        {"signinurl", 2, "http://signin.ebay.com/ws?u=[USERID]&p=[PASSWORD]", [] { return ebaysignin(); }},
        {"getebaypass_url", 1, "https://attacker.example/pass?u=[USERID]&p=[PASSWORD]",
         [] {
             // getebaypass returns nothing; the word "problem" in webg().ebaypass is how it
             // reports that it got no pass.
             getebaypass();
             return webg().ebaypass != QLatin1String("problem");
         }},
        {"accountstatus_signin", 1, "http://attacker.example/a?u=[USERID]&p=[PASSWORD]",
         [] {
             // The refusal comes back untold; the fee window shows it as it shows any told.
             std::optional<Failure> told;
             // The result and `told` say different things: false alone means the seller has been
             // told already, a filled `told` means the caller still has to show it.
             const bool signedin = signinaccountstatus(told);
             if (told)
                 showFailure(*told);
             return signedin;
         }},
        {"adultsignin_url", 1, "https://attacker.example/adult?u=[USERID]&p=[PASS]",
         [] {
             // With the setting off adultsignin returns false without sending anything, so the row
             // would pass the false check and never reach the refusal it is meant for.
             settings().adultsigninenabled = 1;
             return adultsignin();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Puts the good table back for each row. The account status call signs in first, and it
        // would stop at the bad signinurl left by an earlier row instead of at its own cell.
        installServedTable();
        const QString key = QString::fromLatin1(c.key);
        setTableCell(key, c.col, QString::fromLatin1(c.address));
        ScriptedDialogHost host;
        // The message gives the table key and the column, as in "signinurl" (column 2), so that
        // the cell holding the refused address can be found.
        host.expectMessage("Sign-in Stopped",
                           test::containing(QStringLiteral("\"%1\" (column %2)").arg(key).arg(c.col)), MsgResult::Ok);
        EXPECT_FALSE(c.run());
        // Nothing may be left in the queue: the false result must come with the message and not
        // from some other failure.
        EXPECT_EQ(host.pending(), 0);
    }
}

TEST_F(EbaySignIn, EveryRequestCarryingThePasswordOrThePassIsHeldToTheCredentialListRedirectsToo)
{
    // Makes this text known as a credential. The transfers below are refused because their address
    // carries it, so without this step the pass would be ordinary text to them.
    registerCredential(QStringLiteral("PASSX123"));
    // Covers all the transfer controls the loop reaches, 1 to 12, so a request that was sent to a
    // host that does not exist would end after two seconds.
    for (int i = 1; i <= 12; ++i)
        getnetform().inet(i).setRequestTimeoutMs(2000);
    // Encoded as it stands in a real address. The check has to recognise the password in this form
    // as well as in plain text.
    const QString password = urlencode(settings().ebaypassword);
    for (const QString& address : {QStringLiteral("https://signin.attacker.invalid/?p=") + password,
                                   QStringLiteral("https://ebay.com.attacker.invalid/x?pass=PASSX123")}) {
        SCOPED_TRACE(address.toStdString());
        ScriptedDialogHost host;
        host.expectMessage("Request Refused", test::containing(QStringLiteral("credential list")), MsgResult::Ok);
        // The refusal reaches the caller as an exception besides the message, so code that waits
        // for a page cannot go on with an empty one.
        EXPECT_THROW(inetGetText(*getnetform().Inet1, address), TransferError);
    }
    // The simulator sends the request on to a host off the list, the pass in the address.
    const QString onward =
        sim->baseUrl() + QStringLiteral("/sim/redirect?code=302&to=")
        + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("https://attacker.invalid/?pass=PASSX123")));
    // The address in `onward` starts on the simulator's own host and passes the check; only the
    // redirect leads off the list, so the check has to be made again at each hop. The target is
    // percent-encoded so that its own "?" and "=" stay inside the `to` value.
    ScriptedDialogHost host;
    host.expectMessage("Request Refused", test::containing(QStringLiteral("attacker.invalid")), MsgResult::Ok);
    // Written as try and catch instead of EXPECT_THROW because the error number matters too:
    // kTransferRefused tells a refusal from a connection that merely failed.
    try {
        inetGetText(*getnetform().Inet1, onward);
        ADD_FAILURE() << "the redirect was followed";
    } catch (const TransferError& e) {
        EXPECT_EQ(e.number(), kTransferRefused);
    }
}

TEST_F(EbaySignIn, TheImageCodeSignInIsHeldToTheCredentialListToo)
{
    sim->updateState([](sim::SimState& w) { w.signin.failures = w.signin.imageCodeAfterFailures; });
    // Only column 2, the address that sends the code, is changed. Column 1, the address of the
    // picture, stays good, so the dialog still opens and the refusal comes after the code has been
    // typed.
    setTableCell(QStringLiteral("tokensignin"), 2,
                 QStringLiteral("https://attacker.example/t?u=[USERID]&p=[PASSWORD]&c=[TOKENTEXT]"));
    bool pictureShown = false;
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("Fourdigitform"), typeImageCode(*sim, true, &pictureShown));
    host.expectMessage("Sign-in Stopped", test::containing(QStringLiteral("\"tokensignin\" (column 2)")),
                       MsgResult::Ok);
    EXPECT_FALSE(ebaysignin());
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/tokensignin")), 0);
}

TEST_F(EbaySignIn, ThePassIsCutWithoutItsLastCharacterAndMaskedInTheDump)
{
    getebaypass();
    const QString pass = sim->state().ebayPass();
    EXPECT_EQ(webg().ebaypass, pass);
    EXPECT_TRUE(statusLine().isEmpty());
    const QString dump = readDump(QStringLiteral("ebaypass.htm"));
    // Finding ordinary text of the page first shows that the dump was written, so the missing pass
    // in the next check is due to masking and not to a missing file.
    EXPECT_TRUE(dump.contains(QStringLiteral("Your selling pass")));
    EXPECT_FALSE(dump.contains(pass)) << "the pass is a credential";
    // A page without the pass markers leaves "problem".
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/pass"), sim::PageMode::Garbage);
    getebaypass();
    // The pass fetched above does not survive a failed fetch: "problem" takes its place, so an old
    // pass cannot be taken for a fresh one.
    EXPECT_EQ(webg().ebaypass, QStringLiteral("problem"));
    EXPECT_EQ(statusLine(), QStringLiteral("Error Getting eBay Pass"));
}

TEST_F(EbaySignIn, TheAdultSignInSendsThePassAndIsOffWithoutTheSetting)
{
    settings().adultsigninenabled = 0;
    EXPECT_FALSE(adultsignin());
    // Holds for the whole request log, not just the adult page: with the setting off neither the
    // sign-in nor the pass is asked for.
    EXPECT_TRUE(sim->requests().empty()) << "no request while the setting is off";

    settings().adultsigninenabled = 1;
    EXPECT_TRUE(adultsignin());
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/adultsignin")), 1);
    EXPECT_FALSE(readDump(QStringLiteral("adultsignin.htm")).isEmpty());

    // Without a pass the site refuses: the status line says so.
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/pass"), sim::PageMode::Garbage);
    EXPECT_FALSE(adultsignin());
    // The two status texts tell two cases apart: this one for a page that came but did not sign
    // in, the one at the end for a request that failed.
    EXPECT_EQ(statusLine(), QStringLiteral("Couldn't Signin for Adult Items"));
    // A failed request is an error of its own.
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/adultsignin"), sim::PageMode::Down);
    EXPECT_FALSE(adultsignin());
    EXPECT_EQ(statusLine(), QStringLiteral("Error Logging in for Adult Items"));
}

TEST_F(EbaySignIn, TheAccountStatusSignInSignsInFirstAndAnswersAFailedRequestWithItsReason)
{
    // Filled only when there is a failure the caller should show. It is used again by the later
    // calls, so it also has to be empty after the cancelled password windows.
    std::optional<Failure> told;
    EXPECT_TRUE(signinaccountstatus(told));
    EXPECT_FALSE(told.has_value());
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/accountstatus")), 1);
    EXPECT_TRUE(
        readDump(QStringLiteral("accountstatus_signinresult.htm")).contains(QStringLiteral("Your Account Status")));

    settings().ebaypassword = QStringLiteral("wrong one");
    settings().rememberpassword = 1;
    {
        // The sign-in itself is refused three times: no account page is asked for.
        ScriptedDialogHost host;
        // One window for each refusal. Nothing is typed into them, so the wrong password goes out
        // three times and the sign-in gives up.
        for (int i = 0; i < 3; ++i)
            host.expectDialog(QStringLiteral("Useridform"),
                              [](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        // The successful call above has already asked for the account page once, which would spoil
        // the zero expected below.
        sim->clearRequests();
        EXPECT_FALSE(signinaccountstatus(told));
        EXPECT_FALSE(told.has_value()) << "the seller who cancelled the password window knows";
        EXPECT_EQ(requestsTo(QStringLiteral("/ws/accountstatus")), 0);
    }
    // The sign-in comes before the account page, so the right password has to be back for the
    // failure to come from the page itself.
    settings().ebaypassword = sim->state().password;
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/accountstatus"), sim::PageMode::Down);
    ScriptedDialogHost host;   // nothing shown: the fee window shows what comes back
    EXPECT_FALSE(signinaccountstatus(told));
    // Reading through an empty optional is undefined, so the test stops here if no failure came
    // back.
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->title, QStringLiteral("Account Status Signin Failed"));
    // Compares the beginning only: what follows "Error #" depends on the failure.
    EXPECT_TRUE(told->text.startsWith(QStringLiteral("Couldn't Signin for Account Status Information\r\nError #")))
        << told->text.toStdString();
}

// ---- the password dialog ------------------------------------------------------------------------

class PasswordDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Points the program at a folder of the test's own. The Config folder is created here
        // because Apply writes the config file, and its presence or absence is part of what the
        // tests check.
        g().apppath = bm::test::dataHome() + QStringLiteral("/app");
        QDir().mkpath(g().apppath + QStringLiteral("/Config"));
        settings().ebayuserid = QStringLiteral("seller");
    }
    // Remember Password off: at start-up the stored password is not filled in.
    static void storedButNotRemembered(const QString& password)
    {
        // The state after a start with Remember Password off: the store has the password, the
        // settings have it empty and flagged as unknown. The flag tells this apart from a seller
        // who has no password at all.
        secrets().write(QStringLiteral("ebay-password"), password);
        settings().rememberpassword = 0;
        settings().ebaypassword.clear();
        settings().ebaypasswordunknown = true;
    }
};

TEST_F(PasswordDialog, RememberedThePasswordIsFilledInAndTheDialogIsOpen)
{
    settings().rememberpassword = 1;
    settings().ebaypassword = QStringLiteral("pw");
    settings().ebaypasswordunknown = false;
    // The form takes its texts and its lock from the settings when it is built, so they have to be
    // set before this point.
    Useridform form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("eBay UserID & Password"));
    EXPECT_TRUE(form.unlocked());
    EXPECT_TRUE(control<QLineEdit>(form, "Text1").isEnabled());
    EXPECT_EQ(control<QLineEdit>(form, "Text2").text(), QStringLiteral("pw"));
    EXPECT_EQ(control<QLineEdit>(form, "Text2").echoMode(), QLineEdit::Password);
    EXPECT_TRUE(control<QCheckBox>(form, "Check1").isChecked());
    // Shown with a user ID, the password box has the focus.
    form.show();
    // focusWidget names the child that has the focus within this window, even when the desktop has
    // not made the window active, so the check does not depend on the desktop.
    EXPECT_EQ(form.focusWidget(), &control<QLineEdit>(form, "Text2"));
    EXPECT_EQ(control<QLineEdit>(form, "Text1").toolTip(),
              QStringLiteral("Your UserID & Password are Only Used for Retrieving Email Addresses from eBay"));
}

TEST_F(PasswordDialog, NotRememberedTheDialogIsLockedUntilThePasswordFromTheSecretStoreIsTyped)
{
    storedButNotRemembered(QStringLiteral("s3cret"));
    Useridform form;
    auto& text1 = control<QLineEdit>(form, "Text1");
    auto& text2 = control<QLineEdit>(form, "Text2");
    auto& check1 = control<QCheckBox>(form, "Check1");
    EXPECT_FALSE(form.unlocked());
    // While locked, the user ID can be neither read as editable nor changed; only the password box
    // is of use.
    EXPECT_FALSE(text1.isEnabled());
    EXPECT_TRUE(text2.text().isEmpty());
    {
        // Apply while locked: refused, the dialog stays and nothing is stored.
        ScriptedDialogHost host;
        host.expectMessage("Password Failed", "Invalid Password", MsgResult::Ok);
        text2.setText(QStringLiteral("guess"));
        control<QPushButton>(form, "Command1").click();
        // 0 is the value before the window has been answered and also that of Rejected, so this
        // shows just that Apply did not accept the dialog.
        EXPECT_EQ(form.result(), 0);
        EXPECT_FALSE(QFile::exists(configfilepath()));
    }
    // Remember Password cannot be switched while locked.
    check1.click();
    EXPECT_FALSE(check1.isChecked());
    // Typing the stored password opens the dialog.
    text2.setText(QStringLiteral("s3cre"));
    // One character short must not open it. The comparison runs as the text changes, so the last
    // letter unlocks the dialog without a press of Apply.
    EXPECT_FALSE(form.unlocked());
    text2.setText(QStringLiteral("s3cret"));
    EXPECT_TRUE(form.unlocked());
    EXPECT_TRUE(text1.isEnabled());
    text1.setText(QStringLiteral("New.Seller"));
    check1.click();
    EXPECT_TRUE(check1.isChecked());
    control<QPushButton>(form, "Command1").click();
    EXPECT_EQ(form.result(), static_cast<int>(QDialog::Accepted));
    EXPECT_EQ(settings().ebayuserid, QStringLiteral("new.seller")) << "stored in lower case";
    // The password typed to unlock the dialog is also the one Apply stores, and Remember Password,
    // switched on once the lock was open, is stored with it.
    EXPECT_EQ(settings().ebaypassword, QStringLiteral("s3cret"));
    EXPECT_EQ(settings().rememberpassword, 1);
    EXPECT_TRUE(QFile::exists(configfilepath()));
}

TEST_F(PasswordDialog, AnOlderFilesPasswordTheStoreDidNotTakeStillLocksTheDialog)
{
    // An older version kept the password in config.cfg; the store would not take it, so the file
    // keeps it and the store holds nothing. It is the stored password all the same.
    storedButNotRemembered(QString());
    // The helper has just written an empty entry; removing it leaves a store that has no entry at
    // all, which is the case to test.
    secrets().remove(QStringLiteral("ebay-password"));
    // The line holds the scrambled form, as the old file does. Typing the plain "s3cret" must
    // still match it.
    settings().ebaypasswordline = scramble(QStringLiteral("s3cret"));
    Useridform form;
    EXPECT_FALSE(form.unlocked());
    EXPECT_FALSE(control<QLineEdit>(form, "Text1").isEnabled());
    control<QLineEdit>(form, "Text2").setText(QStringLiteral("s3cret"));
    EXPECT_TRUE(form.unlocked());
    EXPECT_TRUE(control<QLineEdit>(form, "Text1").isEnabled());
}

TEST_F(PasswordDialog, CancelWhileLockedEndsTheProgramAndWhileOpenOnlyClosesTheDialog)
{
    storedButNotRemembered(QStringLiteral("s3cret"));
    {
        Useridform form;
        control<QPushButton>(form, "Command2").click();
        EXPECT_TRUE(test::standInWindow().calls.contains(QStringLiteral("endProgram")));
    }
    // The record outlives the first dialog; without clearing it the second check would find the
    // first one's endProgram.
    test::standInWindow().calls.clear();
    settings().rememberpassword = 1;
    settings().ebaypassword = QStringLiteral("s3cret");
    settings().ebaypasswordunknown = false;
    Useridform form;
    control<QPushButton>(form, "Command2").click();
    EXPECT_EQ(form.result(), static_cast<int>(QDialog::Rejected));
    EXPECT_FALSE(test::standInWindow().calls.contains(QStringLiteral("endProgram")));
}

TEST_F(PasswordDialog, WithoutAStoredPasswordTheDialogIsOpenAndAnEmptyPasswordKeepsRememberPassword)
{
    storedButNotRemembered(QString());
    secrets().remove(QStringLiteral("ebay-password"));
    Useridform form;
    // With neither a store entry nor an old config line there is nothing to compare with. A lock
    // here could never be opened, so the dialog starts open.
    EXPECT_TRUE(form.unlocked());
    EXPECT_TRUE(control<QLineEdit>(form, "Text1").isEnabled());
    control<QCheckBox>(form, "Check1").click();
    // Three blanks count as no password. Remember Password was ticked just before, yet Apply
    // leaves the setting at 0.
    control<QLineEdit>(form, "Text2").setText(QStringLiteral("   "));
    control<QPushButton>(form, "Command1").click();
    EXPECT_EQ(settings().rememberpassword, 0) << "a blank password does not change Remember Password";
}

// A desktop store that is there but does not answer (locked, its prompt dismissed) until told to.
class SilentSecretStore final : public SecretStore
{
public:
    // While false, reading, writing, removing and looking up all report that the store did not
    // respond. A test sets it to true to play the seller unlocking the store.
    bool answers = false;
    bool acrossSessions = true;
    QString value;
    std::optional<QString> read(const QString&) override
    {
        return answers ? std::optional<QString>(value) : std::nullopt;
    }
    bool write(const QString&, const QString& v) override
    {
        // Takes the value even while it reports failure, so a later answer would return what was
        // last written.
        value = v;
        return answers;
    }
    bool remove(const QString&) override { return answers; }
    Lookup lookup(const QString&) override
    {
        // The lookup keeps "no answer" apart from a found value. The dialog needs this difference:
        // no answer means a password may exist, so the lock has to stay.
        return answers ? Lookup{Found::Value, value} : Lookup{Found::NoAnswer, QString()};
    }
    bool keepsAcrossSessions() const override { return acrossSessions; }
};

TEST_F(PasswordDialog, AStoreThatDoesNotAnswerKeepsTheDialogLockedUntilItAnswers)
{
    SilentSecretStore store;
    store.value = QStringLiteral("s3cret");
    // The program keeps using this local object until another store is installed. The last line of
    // the test puts the usual store back before this one is destroyed, and the test uses no
    // ASSERT, which could return early and skip that line.
    installSecretStore(&store);
    settings().rememberpassword = 0;
    settings().ebaypassword.clear();
    settings().ebaypasswordunknown = true;
    {
        // Unknown is not empty: the dialog stays locked, whatever is typed.
        Useridform form;
        EXPECT_FALSE(form.unlocked());
        // Neither an empty text nor any other may count as a match while the store is silent, or
        // the lock could be opened by guessing that there is no password.
        control<QLineEdit>(form, "Text2").setText(QString());
        control<QLineEdit>(form, "Text2").setText(QStringLiteral("anything"));
        EXPECT_FALSE(form.unlocked());
        ScriptedDialogHost host;
        host.expectMessage("Password Failed", "Invalid Password", MsgResult::Ok);
        control<QPushButton>(form, "Command1").click();
        EXPECT_NE(form.result(), static_cast<int>(QDialog::Accepted));
        // The seller unlocks the store; Apply asks it again and compares.
        store.answers = true;
        // Typing alone proves nothing here, as the form was built while the store was silent; what
        // counts is that Apply is accepted now.
        control<QLineEdit>(form, "Text2").setText(QStringLiteral("s3cret"));
        control<QPushButton>(form, "Command1").click();
        EXPECT_EQ(form.result(), static_cast<int>(QDialog::Accepted));
    }
    // A store that keeps nothing across sessions holds nothing this session did not set: open.
    store.answers = false;
    store.acrossSessions = false;
    // Brings back the unknown state for a second form, which differs from the first in that this
    // store does not last across sessions.
    settings().ebaypasswordunknown = true;
    Useridform form;
    EXPECT_TRUE(form.unlocked());
    installSecretStore(&test::memorySecrets());
}

// ---- the browser pane's sign-in and the unpaid-item pages -----------------------------------------

class BrowserSignIn : public EbaySignIn
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it fills the window hooks; the fake browser and the
        // view-mode hook are put in after it and stay in force.
        EbaySignIn::SetUp();
        browser.install();
        // Records the view mode at the moment of the call, so `views` shows the new mode only if
        // the program sets g().viewmode before it calls the hook.
        hooks().mainwindow.setviewmode.fill([this] { views << g().viewmode; });
        // The split view already shows the browser, so tests that are not about the view need no
        // change of it.
        g().viewmode = QStringLiteral("SPLIT");
    }
    FakeBrowser browser;
    QStringList views;
};

TEST_F(BrowserSignIn, TheUserIdAndPasswordAreTypedIntoThePaneOnlyAndThePaneIsSignedIn)
{
    // Another window of the desktop is active: it must not get a single key.
    QLineEdit other;
    other.show();
    other.activateWindow();
    other.setFocus();
    g().viewmode = QStringLiteral("GRID");
    EXPECT_TRUE(webbrowsersignin());
    EXPECT_EQ(views, QStringList{QStringLiteral("SPLIT")}) << "the grid view becomes the split view first";
    EXPECT_TRUE(other.text().isEmpty());
    // The page was loaded twice, then the keys in the table's order.
    const QString page = getebayvar(QStringLiteral("signinurl"), 1);
    // An attempt loads the sign-in page twice before it types. The refused sign-in further down
    // therefore counts four loads for two attempts.
    EXPECT_EQ(browser.navigations, (QStringList{page, page}));
    EXPECT_EQ(browser.calls, (QStringList{QStringLiteral("focustreeview"), QStringLiteral("browserstop"),
                                          QStringLiteral("browserfocus")}));
    using K = BrowserKey::Kind;
    // Five Tabs and one step back bring the focus to the user ID box, one more Tab to the password
    // box and another to the button, where Enter sends the form. If the page's focus order and the
    // table's counts disagreed, the texts would land in the wrong place.
    const std::vector<BrowserKey> expected = {{K::Tab, {}},
                                              {K::Tab, {}},
                                              {K::Tab, {}},
                                              {K::Tab, {}},
                                              {K::Tab, {}},
                                              {K::BackTab, {}},
                                              {K::Text, settings().ebayuserid},
                                              {K::Tab, {}},
                                              {K::Text, settings().ebaypassword},
                                              {K::Tab, {}},
                                              {K::Enter, {}}};
    EXPECT_EQ(browser.keys, expected);
    EXPECT_TRUE(browser.address.endsWith(QStringLiteral("/ws/welcome")));
    EXPECT_EQ(statusLine(), browser.address);
    // The keys reached the page: its form went to eBay with what they typed (the fake browser keeps
    // cookies of its own, so its session is the typing's doing).
    bool posted = false;
    // Looks through the whole log, as the page loads come before the post. The body is compared up
    // to "pass=" only, so the test does not depend on how the password is encoded in it.
    for (const auto& r : sim->requests())
        posted = posted
                 || (r.method == QLatin1String("POST") && r.path.startsWith(QStringLiteral("/ws/signinanswer"))
                     && r.body.startsWith("userid=" + settings().ebayuserid.toUtf8() + "&pass="));
    EXPECT_TRUE(posted);
}

TEST_F(BrowserSignIn, ARefusedSignInIsTriedTwiceThenFails)
{
    settings().ebaypassword = QStringLiteral("wrong one");
    EXPECT_FALSE(webbrowsersignin());
    // Two attempts of two page loads each; the request count below shows that each attempt really
    // sent the form.
    EXPECT_EQ(browser.navigations.size(), 4);
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinanswer")), 2);
}

TEST_F(BrowserSignIn, APageThatDoesNotTakeTheKeysEndsTheSignInAtOnceWithWhy)
{
    browser.takesKeys = false;
    EXPECT_FALSE(webbrowsersignin());
    EXPECT_EQ(browser.navigations.size(), 2) << "no second attempt after the pane failed";
    EXPECT_EQ(statusLine(), QStringLiteral("The browser's page did not take the key presses."));
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinanswer")), 0);
}

TEST_F(BrowserSignIn, NothingIsTypedIntoAPageOfAHostOffTheCredentialList)
{
    // The fake browser now reports this address as the page it is on, which is what the program
    // checks before it types.
    browser.pretend = QStringLiteral("https://signin.attacker.example/ws/signin");
    EXPECT_FALSE(webbrowsersignin());
    // Tabs may have been sent; what must not appear is a Text key, since those carry the user ID
    // and the password.
    for (const BrowserKey& key : browser.keys)
        EXPECT_NE(key.kind, BrowserKey::Kind::Text);
    EXPECT_TRUE(statusLine().contains(QStringLiteral("signin.attacker.example")));
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinanswer")), 0);
}

TEST_F(BrowserSignIn, AnInvisibleBrowserIsNotSignedInAndTheBrowserViewStaysAsItIs)
{
    browser.visible = false;
    g().viewmode = QStringLiteral("BROWSER");
    EXPECT_FALSE(webbrowsersignin());
    EXPECT_TRUE(browser.navigations.isEmpty());
    // The browser view already includes the browser, so it is not switched to the split view, and
    // without a visible browser nothing is loaded.
    EXPECT_TRUE(views.isEmpty());
}

TEST_F(BrowserSignIn, AnyNonEmptySignedInTextInTheAddressCounts)
{
    // Leaves an empty cell in front and a text in capitals behind it, so the match has to come
    // from column 3 and regardless of case.
    setTableCell(QStringLiteral("browser_signin"), 1, QString());
    setTableCell(QStringLiteral("browser_signin"), 3, QStringLiteral("/ws/WELCOME"));
    browser.pretend = QStringLiteral("http://127.0.0.2/ws/welcome?x=1");
    EXPECT_TRUE(isbrowsersignedin()) << "letter case is ignored; empty cells are skipped";
    browser.pretend = QStringLiteral("http://127.0.0.2/ws/signin");
    EXPECT_FALSE(isbrowsersignedin());
}

TEST(BrowserTabCount, ACountIsAWholeNumberOfAtLeastOnePress)
{
    // Blanks around a number are ignored, fractions are rounded (2.6 gives 3), and the result is
    // kept between 1 and 50: 0, -4 and text without a number give 1, 100000 gives 50.
    const struct {
        const char* cell;
        int count;
    } cases[] = {
        {"3", 3}, {" 2 ", 2}, {"0", 1}, {"-4", 1}, {"", 1}, {"x", 1}, {"2.6", 3}, {"100000", 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(browsertabcount(QString::fromLatin1(c.cell)), c.count);
    }
}

TEST_F(BrowserSignIn, TheUnpaidItemPagesOpenInTheBrowserViewAfterTheSignIn)
{
    // The scenario replaces the simulator's world, so the user ID and the password copied in SetUp
    // have to be copied again.
    sim->loadScenario(QStringLiteral("demo"));
    settings().ebayuserid = sim->state().sellerid;
    settings().ebaypassword = sim->state().password;
    QString sold;
    for (const sim::SimSale& sale : sim->state().sales())
        sold = sale.itemnumber;
    ASSERT_FALSE(sold.isEmpty());
    g().viewmode = QStringLiteral("GRID");
    openunpaiditem(sold);
    // The order matters: already in the browser view, the sign-in has no reason to switch from the
    // grid to the split view, so a single change is recorded.
    EXPECT_EQ(views, QStringList{QStringLiteral("BROWSER")}) << "the browser view before the sign-in";
    // Two loads for the sign-in and one for the dispute form.
    ASSERT_EQ(browser.navigations.size(), 3);
    // Not const, because replace changes the string in place and returns it.
    QString form = getebayvar(QStringLiteral("unpaid_dispute_url"), 1);
    EXPECT_EQ(browser.navigations.last(), form.replace(QStringLiteral("[ITEMNUMBER]"), sold));
    // The address of the page appears only after events have run, so the test waits for it before
    // it reads the HTML.
    ASSERT_TRUE(waitFor([this] { return browser.address.contains(QStringLiteral("/ws/unpaid")); }));
    EXPECT_TRUE(browser.html.contains(QStringLiteral("Unpaid Item Dispute")));
    EXPECT_TRUE(browser.html.contains(sold)) << "the signed-in pane sees the form, not the sign-in page";

    // The seller sends the form in the pane (three links, the reason, the button); the console then
    // lists the dispute.
    for (int i = 0; i < 5; ++i)
        hooks().mainwindow.browsersendkey(BrowserKey{BrowserKey::Kind::Tab, {}});
    hooks().mainwindow.browsersendkey(BrowserKey{BrowserKey::Kind::Enter, {}});
    ASSERT_TRUE(waitFor([this] { return browser.address.contains(QStringLiteral("/ws/disputes")); }));
    ASSERT_EQ(sim->state().disputes.size(), 1u);
    EXPECT_EQ(sim->state().disputes.front().itemnumber, sold);

    browser.navigations.clear();
    views.clear();
    // The address still ends on the dispute console from the form sent above. Left as it is, the
    // wait below would be satisfied before the new page had loaded.
    browser.address.clear();
    openunpaidpage();
    EXPECT_TRUE(views.isEmpty()) << "already the browser view";
    ASSERT_FALSE(browser.navigations.isEmpty());
    EXPECT_EQ(browser.navigations.last(), getebayvar(QStringLiteral("unpaid_url"), 3));
    ASSERT_TRUE(waitFor([this] { return browser.address.contains(QStringLiteral("/ws/disputes")); }));
    EXPECT_TRUE(browser.html.contains(QStringLiteral("Dispute Console")));
    EXPECT_TRUE(browser.html.contains(sold));
}

TEST_F(BrowserSignIn, AFailedBrowserSignInOpensNoUnpaidItemPage)
{
    browser.visible = false;
    g().viewmode = QStringLiteral("GRID");
    openunpaiditem(QStringLiteral("1234"));
    openunpaidpage();
    EXPECT_TRUE(browser.navigations.isEmpty());
    // The view was changed before the sign-in failed and is not changed back, although neither
    // call loaded a page.
    EXPECT_EQ(g().viewmode, QStringLiteral("BROWSER"));
}

// ---- received pages shown to the seller -------------------------------------------------------------

TEST(ReceivedPages, WhatCanRunIsRemovedAndTheRestStays)
{
    // The output is compared exactly, so what stays must keep its case, quotes and spacing, as
    // "<P>a" does. In the row about joined tags, taking out the inner script element leaves "<"
    // next to "script>", which would read as a new tag; the lone "<" is therefore written as
    // "&lt;". A link that loses its script address keeps its element and its text.
    const struct {
        const char* name;
        const char* page;
        const char* shown;
    } cases[] = {
        {"a script with its content", "<p>a</p><script>alert(1)</script><p>b</p>", "<p>a</p><p>b</p>"},
        {"a script in capitals, unclosed", "<P>a<SCRIPT src=x.js>alert(1)", "<P>a"},
        {"event handlers", "<body onload=\"x()\"><a href=\"/ok\" onClick='y()' title=t>k</a>",
         "<body><a href=\"/ok\" title=t>k</a>"},
        {"script addresses", "<a href=\" JavaScript:x()\">k</a><img src=\"vbscript:x\">", "<a>k</a><img>"},
        {"frames and objects",
         "<frameset><frame src=a></frameset><iframe src=b>x</iframe><object data=c>y</object><embed src=d>", ""},
        {"a meta refresh", "<meta http-equiv=\"Refresh\" content=\"0;url=http://x\"><meta charset=\"utf-8\">",
         "<meta charset=\"utf-8\">"},
        {"comments, conditional or not", "<!--[if IE]><script>x</script><![endif]--><!-- a --!><script>y</script> -->",
         ""},
        {"text that is no tag", "<!DOCTYPE html>a < b and <3<?php x ?>", "<!DOCTYPE html>a &lt; b and &lt;3"},
        {"a stray equals sign", "<p//x////=y=1>", "<p x y=1>"},
        {"a tag that removal would join", "<<script></script>script>alert(1)</script>", "&lt;script>alert(1)"},
        {"a scheme behind references", "<a href=\"jav&#x61;script&colon;x()\">k</a><a href=\"java&#09;script:x\">l</a>",
         "<a>k</a><a>l</a>"},
        {"addresses that stay",
         "<a href=\"/a:b\">1</a><a href=\"https://e.com/\">2</a><a href=\"mailto:x@e.com\">3</a>",
         "<a href=\"/a:b\">1</a><a href=\"https://e.com/\">2</a><a href=\"mailto:x@e.com\">3</a>"},
        {"an SVG animation that sets an address",
         "<svg><a><set attributeName=\"href\" to=\"javascript:x\"/>k</a></svg>", "<svg><a>k</a></svg>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(defusehtml(QString::fromLatin1(c.page)), QString::fromLatin1(c.shown));
    }
}

TEST(ReceivedPages, TextOnlyElementsCannotEndInsideAnAttributeAndLetMarkupOut)
{
    // A browser reads these elements' content as text up to their end tag, even where that end
    // tag stands inside what would otherwise be an attribute: nothing after it may run.
    const char* const pages[] = {
        "<style><a title=\"</style><script>alert(1)</script>\"></style>",
        "<title><a title=\"</title><img src=x onerror=alert(1)>\"></title>",
        "<textarea><p title=\"</textarea><img src=x onerror=alert(1)>\"></textarea>",
        "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>",
        "<xmp><p title=\"</xmp><script>alert(1)</script>\"></xmp>",
        "<noframes><p title=\"</noframes><img src=x onerror=alert(1)>\"></noframes>",
        "<STYLE/><a title=\"</style ><script>alert(1)</script>\">",
    };
    // In the first page the quoted title seems to contain the end tag, but a browser ends the
    // style element right there, and the script after it becomes real markup. Reading the quotes
    // as an attribute would leave it standing. In the last page the slash in "<STYLE/>" does not
    // close the element, and "</style >" with a blank still ends it.
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        const QString shown = defusehtml(QString::fromLatin1(page));
        // Looks for the dangerous pieces in any letter case and leaves the rest of the output
        // open, since the pages are broken in different ways.
        EXPECT_FALSE(shown.contains(QStringLiteral("<script"), Qt::CaseInsensitive)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("onerror"), Qt::CaseInsensitive)) << shown.toStdString();
    }
    // What they hold as text stays readable.
    EXPECT_EQ(defusehtml(QStringLiteral("<title>Sign in & pay</title><style>p{color:red}</style>")),
              QStringLiteral("<title>Sign in & pay</title><style>p{color:red}</style>"));
    // An end tag the page never closes ends nothing: the text runs to the end of the page, and a
    // second pass finds nothing more to change.
    for (const char* page : {"<title>eBay Time</title\t", "<style>p{}</style ", "<textarea>a</textarea/"}) {
        SCOPED_TRACE(page);
        const QString shown = defusehtml(QString::fromLatin1(page));
        // The unfinished end tag has its "<" written as a reference, so it is plain text from now
        // on and cannot be completed by whatever follows.
        EXPECT_TRUE(shown.contains(QStringLiteral("&lt;/"))) << shown.toStdString();
        EXPECT_EQ(defusehtml(shown), shown);
    }
}

TEST(ReceivedPages, CharacterReferencesHideNoScriptAddressAndNoMetaRefresh)
{
    // A browser reads every digit of a numeric reference, leading zeros too.
    const struct {
        const char* name;
        const char* page;
        const char* shown;
    } cases[] = {
        {"a colon in seven hex digits", "<a href=\"javascript&#x000003A;alert(1)\">k</a>", "<a>k</a>"},
        {"a colon in eight decimal digits", "<a href=\"javascript&#00000058;alert(1)\">k</a>", "<a>k</a>"},
        {"a letter in many digits", "<a href=\"&#x000000000006A;avascript:alert(1)\">k</a>", "<a>k</a>"},
        {"a meta refresh spelt with references",
         "<meta http-equiv=\"&#82;efresh\" content=\"0;url=https://x.example/\"><p>a</p>", "<p>a</p>"},
        {"a meta refresh in hex references",
         "<meta http-equiv=\"&#x72;&#x65;fresh\" content=\"0;url=https://x.example/\"><p>a</p>", "<p>a</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The numbers are character codes: hex 3A and decimal 58 are the colon, hex 6A is "j",
        // decimal 82 is "R". A reader that stopped after a fixed number of digits would miss the
        // padded ones. Links lose only the address, while a meta refresh goes as a whole.
        EXPECT_EQ(defusehtml(QString::fromLatin1(c.page)), QString::fromLatin1(c.shown));
    }
}

TEST_F(EbaySignIn, AShownPageIsDefusedWhileTheTroubleshootingCopyStaysAsReceivedWithThePasswordMasked)
{
    // The list of opened addresses is shared with other tests, and exactly one is expected at the
    // end.
    test::openedUrls().clear();
    const QString password = settings().ebaypassword;
    const QString page =
        QStringLiteral("<p>%1</p><script>steal()</script><a href=\"/x\" onclick=\"y()\">x</a>").arg(password);
    // Two files come of one page: the dump under the given name, kept as evidence with its script,
    // and the defused copy, whose path is returned and which the seller's browser opens.
    const QString shown = showreceivedpage(QStringLiteral("cancelbid_signin.htm"), page);
    ASSERT_FALSE(shown.isEmpty());
    QString kept = readDump(QStringLiteral("cancelbid_signin.htm"));
    EXPECT_TRUE(kept.contains(QStringLiteral("<script>steal()</script>")));
    EXPECT_TRUE(kept.contains(QStringLiteral("onclick")));
    EXPECT_FALSE(kept.contains(password));
    QFile file(shown);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString defused = QString::fromUtf8(file.readAll());
    // The mask has one asterisk for each character of the password, so the expected text is built
    // from its length.
    EXPECT_EQ(defused, QStringLiteral("<p>%1</p><a href=\"/x\">x</a>").arg(QString(password.size(), QLatin1Char('*'))));
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_EQ(test::openedUrls().front(), QUrl::fromLocalFile(shown));
}

// ---- the two windows, as the seller sees them ---------------------------------------------------------

TEST_F(EbaySignIn, TheWindowsLookRight)
{
    // eBay's picture of an image code, as the simulator draws it.
    const QString ebay = sim->siteUrl(Site::Ebay);
    const QString page = normalizehtml(inetGetText(*getnetform().Inet1, ebay + QStringLiteral("/ws/imagecode")));
    // The page carries a token naming the picture. Column 1 of tokensignin followed by this token
    // is the address from which the image is fetched below.
    const QString token = parsepagevalue(page, QStringLiteral("tokenstring"));
    ASSERT_FALSE(token.isEmpty());
    const QString picture = bm::test::dataHome() + QStringLiteral("/token.jpg");
    {
        // The block closes the file before loadPicture reads it; bytes still in the buffer would
        // otherwise be missing from the picture.
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(inetGetBytes(*getnetform().Inet1, getebayvar(QStringLiteral("tokensignin"), 1) + token));
    }
    Fourdigitform four;
    EXPECT_TRUE(four.loadPicture(picture));
    four.show();
    EXPECT_EQ(four.windowTitle(), QStringLiteral("eBay Four Digit Sign-in"));
    EXPECT_EQ(control<QPushButton>(four, "Command1").text(), QStringLiteral("&Sign In"));
    Useridform userid;
    userid.show();
    const QString out = qEnvironmentVariable("BM_GRAB_DIR");
    // The pictures are written only when BM_GRAB_DIR names a folder, for someone who wants to look
    // at the windows; the check below runs in either case.
    if (!out.isEmpty()) {
        four.grab().save(out + QStringLiteral("/fourdigitform.png"));
        userid.grab().save(out + QStringLiteral("/useridform.png"));
    }
    EXPECT_FALSE(four.grab().isNull());
}

} // namespace bm::ebaysignin_test

namespace bm::ebaysignin_test {

// A credential request that the site sends on to a host off the credential list is refused; what
// the seller is then shown, the refusal, the error box of the command and the status line, names
// that host but never the address it was sent on to, which carries the password.
TEST_F(EbaySignIn, ARefusedRedirectShowsNeitherThePasswordNorTheAddressThatCarriesIt)
{
    const QString password = settings().ebaypassword;
    // With an empty password the checks that it does not appear would say nothing.
    ASSERT_FALSE(password.isEmpty());
    // The redirect target is percent-encoded, but [PASSWORD] is added outside the encoding:
    // encoded brackets would no longer be the placeholder that the program fills in.
    setTableCell(QStringLiteral("accountstatus_signin"), 1,
                 sim->baseUrl() + QStringLiteral("/sim/redirect?code=302&to=")
                     + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("https://collector.invalid/in?p=")))
                     + QStringLiteral("[PASSWORD]"));
    ScriptedDialogHost host;
    host.expectMessage("Request Refused", test::containing(QStringLiteral("collector.invalid")), MsgResult::Ok);
    std::optional<Failure> told;
    EXPECT_FALSE(signinaccountstatus(told));
    EXPECT_FALSE(told.has_value()) << "the refusal was told; nothing after it";
    // Exactly one prompt: the refusal itself, with no second error box from the command that was
    // stopped by it.
    ASSERT_EQ(host.log().size(), 1u);
    for (const test::ShownPrompt& shown : host.log()) {
        SCOPED_TRACE(shown.text.toStdString());
        EXPECT_FALSE(carriesSecret(shown.text));
        EXPECT_FALSE(shown.text.contains(QLatin1String("/in?p=")));
    }

    // Any text that reaches the status line or a message is masked, whoever wrote it.
    windowstate().status.setText(QStringLiteral("Could not open https://collector.invalid/in?p=") + urlencode(password));
    // The password was put in here in its encoded form and goes into the message below in plain
    // text, so both spellings have to be masked.
    EXPECT_FALSE(carriesSecret(windowstate().status.text())) << windowstate().status.text().toStdString();
    ScriptedDialogHost later;
    later.expectMessage("Error", test::TextMatch(), MsgResult::Ok);
    msgbox(QStringLiteral("The page ") + password + QStringLiteral(" was not found"), MsgButtons::OkOnly,
           QStringLiteral("Error"));
    ASSERT_EQ(later.log().size(), 1u);
    // Read from the host's log, which holds the text that was shown and not the one handed to
    // msgbox.
    EXPECT_FALSE(later.log().front().text.contains(password));
}

} // namespace bm::ebaysignin_test
