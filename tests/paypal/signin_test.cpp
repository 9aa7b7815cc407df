/*
 * Runs the program's PayPal sign-in and its address look-ups against a simulated site, then checks
 * what they return and which requests reached the simulator. The tests steer a run through the
 * settings, a table cell or the simulator's own state before the call. A failure comes back
 * through one optional that the fixture owns and passes to the calls. The request log grows over a
 * whole test, so it is cleared where a check must cover the later calls alone.
 */
#include "paypalkit.h"

#include "support/scripteddialoghost.h"

#include "core/curitem.h"
#include "paypal/paypalsignin.h"
#include "web/ebaysignin.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace bm::signin_test {
namespace {

using namespace bm::paypaltest;
using sim::Site;
using test::ScriptedDialogHost;
using test::containing;

const QString kNikon = QStringLiteral("110245770201");  // sold to camera_doc, paid through PayPal
const QString kStrap = QStringLiteral("110245750501");  // a store item with several buyers
// Lines are parted by CR LF, and a United States address ends without its country.
const QString kNikonAddress = QStringLiteral("Raymond Okafor\r\n77 Linden St Apt 3B\r\nSomerville, MA 02143");

class PayPalSignIn : public PayPalTest
{
protected:
    // The filter keeps requests that contain the text anywhere, so "/sold/id=" matches whichever
    // payment was asked for.
    QStringList requested(const QString& path) const { return paypalRequests().filter(path); }
    // What a look-up hands its caller to show: the look-ups open no box.
    std::optional<Failure> told;
};

TEST_F(PayPalSignIn, SignsInWithTheEmailAndPasswordAsTypedAndSaysWhetherItDid)
{
    EXPECT_TRUE(paypalsignin(told));
    const QStringList logins = requested(QStringLiteral("/cgi-bin/login"));
    // An assertion that ends the test, because front() on an empty list below would be undefined.
    ASSERT_EQ(logins.size(), 1);
    const QUrlQuery query(QUrl(logins.front()).query());
    // Full decoding is asked for because the default form may leave some characters
    // percent-encoded, and the comparison needs the text as typed.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("login_email"), QUrl::FullyDecoded), settings().paypalemail);
    EXPECT_EQ(windowstate().progress.maximum(), 6);
    // The reply is kept for troubleshooting, without the password.
    const QString dump = fileText(g().apppath + QStringLiteral("/Troubleshooting/PayPal_Signin.htm"));
    EXPECT_TRUE(dump.contains(QStringLiteral("_login-done")));

    // An e-mail address and a password with what an address must carry encoded.
    settings().paypalemail = QStringLiteral("a+b&c#d@example.com");
    // Sent raw, the & would cut the e-mail value to "a+b" and the # would end the query; the
    // password's % and quotes need encoding too.
    settings().paypalpassword = QStringLiteral("p%w? \"x\" 'y' <z>");
    // Drops the first login, so that front() below is the one with the new account.
    sim->clearRequests();
    EXPECT_FALSE(paypalsignin(told)) << "the simulator knows no such account";
    const QUrlQuery sent(QUrl(requested(QStringLiteral("/cgi-bin/login")).front()).query());
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("login_email"), QUrl::FullyDecoded), settings().paypalemail);
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("login_password"), QUrl::FullyDecoded), settings().paypalpassword);
}

TEST_F(PayPalSignIn, WithoutAnEmailOrPasswordNothingIsSent)
{
    // One half is missing at a time: first the password, then, with "x" put back, the e-mail
    // address. The log is checked once for both calls.
    settings().paypalpassword.clear();
    EXPECT_FALSE(paypalsignin(told));
    settings().paypalpassword = QStringLiteral("x");
    settings().paypalemail.clear();
    EXPECT_FALSE(paypalsignin(told));
    EXPECT_TRUE(paypalRequests().isEmpty());
}

TEST_F(PayPalSignIn, AReplyWithTheMaintenanceMarkerIsAFailureEvenWhenItSaysSignedIn)
{
    // The marker becomes words that a successful reply holds, so the same reply matches both, and
    // maintenance has to win.
    setTableCell(QStringLiteral("paypal_signin"), 2, QStringLiteral("You are logged in"));
    EXPECT_FALSE(paypalsignin(told));
    // Reading through an empty optional would be undefined, so the test stops here if no failure
    // was told.
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("PayPal Login Failed"));
    EXPECT_EQ(told->shownText(), QStringLiteral("PayPal is Down for Maintenance"));
}

TEST_F(PayPalSignIn, ThePasswordGoesToNoAddressOffTheCredentialList)
{
    // The second host merely begins with "paypal.com" and really ends in example.net; a test of
    // the start of the host, or of https alone, would let it through.
    for (const char* address : {"http://example.com/login?e=[EMAIL]&p=[PASSWORD]",
                                "https://paypal.com.example.net/login?e=[EMAIL]&p=[PASSWORD]"}) {
        SCOPED_TRACE(address);
        setTableCell(QStringLiteral("paypal_signin"), 1, QLatin1String(address));
        // Without this, the failure told for the first address would also satisfy the checks for
        // the second.
        told.reset();
        EXPECT_FALSE(paypalsignin(told));
        ASSERT_TRUE(told);
        EXPECT_EQ(told->title, QStringLiteral("Sign-in Stopped"));
        EXPECT_TRUE(told->text.contains(QStringLiteral("would send your PayPal password to"))) << told->text.toStdString();
    }
    EXPECT_TRUE(paypalRequests().isEmpty());
}

TEST_F(PayPalSignIn, TheAddressOfAPaymentIsItsLinesWithoutTheCountry)
{
    const QString nikonPayment = sim::paypalTransidFor(kNikon, QStringLiteral("camera_doc"));
    // Signed out: PayPal's sign-in page comes first; the program signs in and asks again.
    EXPECT_EQ(getpaypaladdress(nikonPayment, told), kNikonAddress);
    // Counted before the next look-up, which would add requests of its own.
    EXPECT_EQ(requested(QStringLiteral("/sold/id=")).size(), 2);
    EXPECT_EQ(requested(QStringLiteral("/cgi-bin/login")).size(), 1);
    EXPECT_EQ(getpaypaladdress(QStringLiteral("NOSUCHPAYMENT"), told), QString());
    // An address abroad keeps its country; the reference goes into the address encoded.
    sim->updateState([](sim::World& w) {
        // No state is set, so the town line expected below is "Madrid 28013", without a comma.
        sim::SimPayment p;
        p.transid = QStringLiteral("X&Y#1 ?");
        p.payer.name = QStringLiteral("Ines Ortiz");
        p.payer.street = QStringLiteral("Calle Mayor 5");
        p.payer.city = QStringLiteral("Madrid");
        p.payer.zip = QStringLiteral("28013");
        p.payer.country = QStringLiteral("Spain");
        p.lines.push_back({QString(), QStringLiteral("Lens"), QString(), 1, 1000});
        p.at = w.now().addSecs(-60);
        p.total();
        w.listedPayments.push_back(p);
    });
    // An unencoded # would start the fragment and cut the reference to "X&Y".
    EXPECT_EQ(getpaypaladdress(QStringLiteral("X&Y#1 ?"), told), QStringLiteral("Ines Ortiz\r\nCalle Mayor 5\r\nMadrid 28013\r\nSpain"));
}

TEST_F(PayPalSignIn, NoAddressIsAskedWhileTheOptionIsOff)
{
    // The option stops the look-up before its sign-in as well: not even a login is logged.
    settings().paypalgetaddress = 0;
    EXPECT_EQ(getpaypaladdress(sim::paypalTransidFor(kNikon, QStringLiteral("camera_doc")), told), QString());
    EXPECT_TRUE(paypalRequests().isEmpty());
}

TEST_F(PayPalSignIn, ASignInPageAfterSigningInGivesNoAddress)
{
    const QString payment = sim::paypalTransidFor(kNikon, QStringLiteral("camera_doc"));
    // The failure is tied to this payment's page, so the login itself still gets its usual answer.
    sim->setFailure(Site::PayPal, QStringLiteral("/sold/id=") + payment, sim::PageMode::SignedOut);
    EXPECT_EQ(getpaypaladdress(payment, told), QString());
    // Two page requests and two logins are the limit; a page that stays signed out cannot keep the
    // look-up going.
    EXPECT_EQ(requested(QStringLiteral("/sold/id=")).size(), 2);
    EXPECT_EQ(requested(QStringLiteral("/cgi-bin/login")).size(), 2);
}

TEST_F(PayPalSignIn, AnItemsBuyerAddressComesThroughItsCheckoutPageOrItsPurchaseTable)
{
    readyForEbay();
    // A single sale: its checkout page, asked for with the transaction id "0".
    EXPECT_EQ(getitempaypaladdress(QStringLiteral("camera_doc"), kNikon, QString(), told), kNikonAddress);
    // The checkout page belongs to eBay, so the search goes through the simulator's full log and
    // picks the site itself.
    bool asked = false;
    for (const sim::LoggedRequest& r : sim->requests())
        asked = asked || (r.site == QLatin1String("ebay") && r.path.startsWith(QStringLiteral("/checkout?"))
                          && QUrlQuery(QUrl(r.path).query()).queryItemValue(QStringLiteral("transid")) == QLatin1String("0"));
    EXPECT_TRUE(asked);
    // Besides returning the address, the look-up leaves the payment's reference and the item
    // number in the current item record.
    EXPECT_EQ(curitem().paypalid, sim::paypalTransidFor(kNikon, QStringLiteral("camera_doc")));
    EXPECT_EQ(curitem().itemnumber, kNikon);
    EXPECT_TRUE(curitem().description.isEmpty() && curitem().email.isEmpty() && curitem().zip.isEmpty())
        << "every other field of the item record is empty";

    // A store item: the buyer's row of its purchase table, the user ID as eBay writes it.
    EXPECT_EQ(getitempaypaladdress(QStringLiteral("gulfcoastgadgets"), kStrap, QStringLiteral("1"), told),
              QStringLiteral("Luis Herrera\r\n3310 Bayshore Blvd\r\nTampa, FL 33629"));
    EXPECT_EQ(curitem().userid, QStringLiteral("gulfcoastgadgets"));
    // The user ID is matched with its capitals: the same name written otherwise finds no row.
    EXPECT_EQ(getitempaypaladdress(QStringLiteral("GulfCoastGadgets"), kStrap, QStringLiteral("1"), told), QString());
    // A buyer who has not paid through PayPal yet has no PayPal address.
    EXPECT_EQ(getitempaypaladdress(QStringLiteral("ridge_runner_88"), kStrap, QStringLiteral("1"), told), QString());

    settings().paypalgetaddress = 0;
    // The look-ups above did ask for payment pages, so the log must start empty for this check.
    sim->clearRequests();
    EXPECT_EQ(getitempaypaladdress(QStringLiteral("camera_doc"), kNikon, QString(), told), QString());
    EXPECT_TRUE(requested(QStringLiteral("/sold/id=")).isEmpty());
}

} // namespace
} // namespace bm::signin_test
