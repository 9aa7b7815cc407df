/*
 * Walks a simulated eBay sell form over HTTP, from the session id to the listed item, and compares
 * the reply pages with the simulator's own state. The fixture fills address and body templates
 * from the served table, and the session id is what ties one request to the next. The order
 * matters: steps 2 and 3 choose format and category, steps 4 to 6 post description, details and
 * payment with shipping, and step 7 lists the item. The tests then vary one thing at a time, such
 * as a field, the world, the clock or the sign-in, and look for a marker text or its absence.
 */
#include "simclient.h"
#include "webtestenv.h"

#include "web/ebayvars.h"
#include "web/pagetext.h"

#include <QRegularExpression>
#include <QUrl>

#include <functional>
#include <set>

using namespace bm;
using namespace bm::webtest;
using sim::Site;

namespace {

// eBay's sell form walked by plain HTTP as a browser would: addresses, templates and markers from
// the table the simulator serves, bodies form-encoded by hand, redirects followed.
class SellForm : public WebTest
{
protected:
    struct Reply {
        int status = 0;
        QString body;
    };

    // The base SetUp runs first because the lines after it use sim. The scenario is loaded before
    // signIn(), which takes the seller's name and password from the loaded state.
    void SetUp() override
    {
        WebTest::SetUp();
        sim->loadScenario(QStringLiteral("demo"));
        // The dates in the tests are written around this fixed moment: a start on 6 March 2026
        // lies ahead of it, one on 1 March lies in the past. Move it and those cases change their
        // meaning.
        sim->setEbayTime(QDateTime(QDate(2026, 3, 4), QTime(9, 0, 0), Qt::UTC));
        installServedTable();
        signIn();
    }

    // Sends GET and POST alike with the form content type and keeps just the status and the body
    // of the answer, so a test cannot look at headers through a Reply.
    Reply send(const QByteArray& verb, const QString& url, const QByteArray& body = QByteArray())
    {
        const SimReply r = simRequest(verb, url, body, "application/x-www-form-urlencoded", true);
        return {r.status, r.body};
    }
    QString ebay(const QString& path) const { return sim->siteUrl(Site::Ebay) + path; }
    // Encodes everything but letters, digits and - . _ ~, so a session id like SF999+1/x travels
    // as SF999%2B1%2Fx. Left bare, the + would be read as a space in form data.
    static QString enc(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
    // What a column holds depends on the key. For post_part4 to post_part6, 1 is the address, 2
    // the body template and 3 the marker of success; for post_part2 and post_part7 the marker is
    // already in 2. The text comes back by value, so the replace() calls chained on it leave the
    // table as it was.
    static QString var(const char* key, int col) { return getebayvar(QLatin1String(key), col); }
    void signIn()
    {
        const sim::World w = sim->state();
        // The two-argument arg() fills both places in one pass, so a percent sequence in the
        // encoded user id is not mistaken for a place marker when the password goes in.
        send("POST", ebay(QStringLiteral("/signin")),
             QStringLiteral("userid=%1&pass=%2").arg(enc(w.sellerid), enc(w.password)).toUtf8());
    }
    // Gives the first group of the first match, or an empty string when nothing matches. The dot
    // does not match a line break here, so the text looked for must stand on one line.
    static QString cut(const QString& page, const QString& pattern)
    {
        return QRegularExpression(pattern).match(page).captured(1);
    }

    // Step 1: the session id the form hands out.
    QString open()
    {
        return cut(send("GET", var("post_part1", 1)).body, QStringLiteral("<!--sid-->(.*?)<!--/sid-->"));
    }
    // The currency is fixed at 1; a test that needs another one fills the post_part2 template
    // itself.
    Reply step2(const QString& sid, const QString& format)
    {
        return send("GET", var("post_part2", 1)
                               .replace(QStringLiteral("[SESSIONID]"), enc(sid))
                               .replace(QStringLiteral("[CURRENCY]"), QStringLiteral("1"))
                               .replace(QStringLiteral("[FORMAT]"), format));
    }
    // The categories go in as they are, without encoding, which is enough for plain numbers.
    // Without a second category its placeholder becomes empty text, so the field is sent but has
    // no value.
    Reply step3(const QString& sid, const QString& cat1, const QString& cat2 = QString())
    {
        return send("GET", var("post_part3", 1)
                               .replace(QStringLiteral("[SESSIONID]"), enc(sid))
                               .replace(QStringLiteral("[CATEGORY1]"), cat1)
                               .replace(QStringLiteral("[CATEGORY2]"), cat2));
    }
    // A POST step: its template with the session filled, then the fields given.
    Reply postStep(const char* key, const QString& sid, const QString& fields)
    {
        // The fields are appended untouched: they must begin with & and be encoded already, as the
        // title and description filled in here are. A placeholder that a template lacks is simply
        // not replaced, which lets one chain serve different steps.
        const QString body = var(key, 2)
                                 .replace(QStringLiteral("[SESSIONID]"), enc(sid))
                                 .replace(QStringLiteral("[CURRENCY]"), QStringLiteral("1"))
                                 .replace(QStringLiteral("[SALEFORMAT]"), QStringLiteral("1"))
                                 .replace(QStringLiteral("[TITLE]"), QStringLiteral("Brass%20Ship%20Lantern"))
                                 .replace(QStringLiteral("[DESCRIPTION]"), QStringLiteral("%3CP%3EA%20lantern.%3C%2FP%3E"))
                             + fields;
        const Reply r = send("POST", var(key, 1), body.toUtf8());
        // What the program sent is what the log keeps, byte for byte (its first 256 KB).
        const std::vector<sim::LoggedRequest> log = sim->requests();
        // The last logged request has to be this POST, so the log is read before anything else is
        // sent. EXPECT is used because the fatal ASSERT macros work only in functions that return
        // void.
        EXPECT_EQ(log.back().method, QStringLiteral("POST"));
        // The cut matters for long bodies: a description of 500,001 characters is well beyond the
        // 256 KB the log keeps, so only the beginning can be compared.
        EXPECT_EQ(log.back().body, body.toUtf8().left(sim::RequestLog::kMaxBody));
        return r;
    }
    // A session through step 6 with the plain listing: ready to submit.
    QString prepared()
    {
        const QString sid = open();
        // The replies of these steps are dropped. A step that went wrong shows up later, when the
        // caller's step 7 does not bring the listing.
        step2(sid, QStringLiteral("1"));
        step3(sid, QStringLiteral("11700"));
        postStep("post_part4", sid, QStringLiteral("&SubtitleText="));
        postStep("post_part5", sid, QLatin1String(kDetails));
        postStep("post_part6", sid, QLatin1String(kPayShip));
        return sid;
    }
    // Submits the session by a plain GET, so calling it is not a harmless look at a page: on a
    // complete, signed-in session it lists the item. Called again on a listed session, it shows
    // the same item number.
    Reply step7(const QString& sid)
    {
        return send("GET", var("post_part7", 1).replace(QStringLiteral("[SESSIONID]"), enc(sid)));
    }
    // Returns a copy, because the pointer is looked up in a World that lives only inside this
    // method. An unknown session id gives a default-built session instead of a null pointer.
    const sim::SimSellSession session(const QString& sid) const
    {
        const sim::World w = sim->state();
        const sim::SimSellSession* s = w.sellSession(sid);
        return s ? *s : sim::SimSellSession{};
    }
    bool onSellerList(const QString& itemnumber)
    {
        // The number must fill the whole text between two tags: item 123 is found in >123< but not
        // in >1234<, so a longer number cannot pass for a shorter one.
        return send("GET", ebay(QStringLiteral("/sellerlist"))).body.contains(QStringLiteral(">%1<").arg(itemnumber));
    }

    // A valid set of details for step 5. Tests vary it by replacing exact pieces such as
    // Duration=7, =9.99 or Option=1, and replace() changes nothing, without any error, when the
    // piece is missing. Each of these pieces must also stay unique: a second field ending in
    // Option=1 would be changed along with ListingScheduledOption.
    static constexpr const char* kDetails =
        "&StoreCategory=&StoreCategory2=&ListingDuration=7&ListingScheduledOption=1&QuantityListed=1"
        "&AuctionStartPrice=9.99&ItemCityState=Portland%2C%20ME&ItemRegion=0&ItemCountry=1"
        "&PictureURL=http://pix.example.com/lantern.jpg&DescriptionContainsPhoto=true&GalleryURL=&Gallery=0"
        "&SuperFeaturedOption=&FeaturedOption=&HighlightOption=&BoldOption=&CounterStyle=0";
    // A valid set of payment and shipping fields for step 6, varied by exact replacement like
    // kDetails. The attribute fields use two prefixes, attr2135 and attr_t2135, and neither
    // contains the other, so a change of the number takes two replacements.
    static constexpr const char* kPayShip =
        "&PaymentMethodPaypal=Paypal&PaymentMethodPaypalEmail=seller@example.com&PaymentMethodGenericCheck=Check"
        "&ShippingCostsSpecified=1&ShippingAndHandling1=6.50&ShippingMethod1=14&AdditionalShippingAndHandling1=.00"
        "&ApplyShippingDiscount=1&TaxRegion=&TaxPercent=0.000&PaymentInstructions=&ShipToType=0"
        "&attr2135_3803=-10&attr2135_3804=-10&attr2135_3805=-10&attr_t2135_3806=&AutoPayRequest=false";
};

// Runs several kinds of listing through the complete form in one shared world, so the listings
// pile up. Each one is checked three ways: the reply pages, the stored session, and the item as
// the simulator lists it.
TEST_F(SellForm, PostsEachKindOfListingAndTheNewItemRunsOnTheSellerListAndItsPage)
{
    struct Case {
        const char* name;
        const char* format;
        QString details;
        QString payShip;
        sim::ListingFormat listed;
        int quantity;
        // Amounts are whole cents: 9.99 in the form is 999 here and 6.50 is 650. Calculated
        // shipping expects 0, because that case sends no fixed charge and its handling fee is not
        // counted.
        std::int64_t priceCents;
        std::int64_t shippingCents;
        const char* field;  // a field the session must keep as sent
        const char* value;
    };
    const QString details = QLatin1String(kDetails);
    const QString payShip = QLatin1String(kPayShip);
    // Each case copies the valid fields first, since replace() works in place. The immediate
    // payment case has format 9 but no AuctionBINPrice and still expects 999, so AuctionStartPrice
    // alone must be enough to set a fixed price.
    const Case cases[] = {
        {"auction with a reserve", "1", QString(details).replace(QStringLiteral("&AuctionStartPrice=9.99"),
                                                                 QStringLiteral("&AuctionStartPrice=9.99&AuctionReservePrice=25.00")),
         payShip, sim::ListingFormat::Auction, 1, 999, 650, "AuctionReservePrice", "25.00"},
        {"fixed price", "9", QString(details) + QStringLiteral("&AuctionBINPrice=9.99"), payShip, sim::ListingFormat::FixedPrice, 1,
         999, 650, "AuctionBINPrice", "9.99"},
        {"store, good 'til cancelled", "7",
         QString(details).replace(QStringLiteral("ListingDuration=7"), QStringLiteral("ListingDuration=2147483647")), payShip,
         sim::ListingFormat::Store, 1, 999, 650, "ListingDuration", "2147483647"},
        {"multi-quantity auction", "1", QString(details).replace(QStringLiteral("QuantityListed=1"), QStringLiteral("QuantityListed=3")),
         payShip, sim::ListingFormat::Auction, 3, 999, 650, "QuantityListed", "3"},
        {"UK site", "1", details,
         QString(payShip).replace(QStringLiteral("ShippingMethod1=14"), QStringLiteral("ShippingMethod1=310")).replace(
             QStringLiteral("attr2135"), QStringLiteral("attr2183")).replace(QStringLiteral("attr_t2135"), QStringLiteral("attr_t2183")),
         sim::ListingFormat::Auction, 1, 999, 650, "attr2183_3803", "-10"},
        {"calculated shipping", "1", details,
         QString(payShip).replace(QStringLiteral("&ShippingCostsSpecified=1&ShippingAndHandling1=6.50&ShippingMethod1=14"), QString())
             + QStringLiteral("&ShippingCostsSpecified=2&ActualRateShipping=1&HigherUnitWeight=2&LowerUnitWeight=8&PackageSize=4"
                              "&ShippingMethod1=7&OriginatingZip=04101&HandlingFee=1.00"),
         sim::ListingFormat::Auction, 1, 999, 0, "OriginatingZip", "04101"},
        {"insurance", "1", details,
         QString(payShip) + QStringLiteral("&ShippingInsuranceAvailability=REQUIRED&ShippingInsurancePerItem=2.25"),
         sim::ListingFormat::Auction, 1, 999, 650, "ShippingInsurancePerItem", "2.25"},
        {"immediate payment", "9", details,
         QString(payShip).replace(QStringLiteral("&PaymentMethodGenericCheck=Check"), QString()).replace(
             QStringLiteral("AutoPayRequest=false"), QStringLiteral("AutoPayRequest=true")),
         sim::ListingFormat::FixedPrice, 1, 999, 650, "AutoPayRequest", "true"},
    };
    // Collects the numbers given out so far; insert().second is false for one already there, so an
    // item number used twice fails the case.
    std::set<QString> numbers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sid = open();
        ASSERT_FALSE(sid.isEmpty());
        EXPECT_TRUE(step2(sid, QLatin1String(c.format)).body.contains(var("post_part2", 2)));
        const QString described = step3(sid, QStringLiteral("11700")).body;
        // The table holds four alternative markers for the description page, and any one of them
        // counts as having arrived.
        EXPECT_TRUE(described.contains(var("post_test3", 1)) || described.contains(var("post_test3", 2))
                    || described.contains(var("post_test3", 3)) || described.contains(var("post_test3", 4)));
        EXPECT_TRUE(postStep("post_part4", sid, QStringLiteral("&SubtitleText=")).body.contains(var("post_part4", 3)));
        EXPECT_TRUE(postStep("post_part5", sid, c.details).body.contains(var("post_part5", 3)));
        EXPECT_TRUE(postStep("post_part6", sid, c.payShip).body.contains(var("post_part6", 3)));
        const Reply done = step7(sid);
        EXPECT_TRUE(done.body.contains(var("post_part7", 2)));
        const QString itemnumber = parsepagevalue(normalizehtml(done.body), QStringLiteral("post_itemnumber"));
        // Listings that start at once and scheduled ones share the same marker, so these two
        // values tell them apart: here the item number is filled and the scheduled time is empty.
        EXPECT_TRUE(parsepagevalue(normalizehtml(done.body), QStringLiteral("post_scheduled")).isEmpty());
        ASSERT_FALSE(itemnumber.isEmpty()) << done.body.toStdString();
        EXPECT_TRUE(numbers.insert(itemnumber).second);

        const sim::SimSellSession s = session(sid);
        EXPECT_EQ(s.itemnumber, itemnumber);
        EXPECT_EQ(s.field(QLatin1String(c.field)), QLatin1String(c.value));
        EXPECT_EQ(s.field(QStringLiteral("Title")), QStringLiteral("Brass Ship Lantern"));
        // The world is taken after step 7, because a copy from before would not have the new item.
        // It stays in a local variable as long as the item pointer found through it is in use.
        const sim::World w = sim->state();
        const sim::SimItem* item = w.item(itemnumber);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->format, c.listed);
        EXPECT_EQ(item->quantity, c.quantity);
        // An auction keeps its price as the starting bid, the other formats keep it in priceCents,
        // so the format decides which one is compared.
        EXPECT_EQ(item->format == sim::ListingFormat::Auction ? item->startingbidCents : item->priceCents, c.priceCents);
        EXPECT_EQ(item->shippingCents, c.shippingCents);
        EXPECT_EQ(w.view(*item).state, sim::ItemState::Running);
        EXPECT_TRUE(onSellerList(itemnumber));
        EXPECT_TRUE(send("GET", ebay(QStringLiteral("/itm?item=")) + itemnumber).body.contains(QStringLiteral("Brass Ship Lantern")));
    }
}

TEST_F(SellForm, AScheduledListingGetsTheScheduledReplyAndAppearsWhenItsStartComes)
{
    const QString sid = open();
    step2(sid, QStringLiteral("1"));
    step3(sid, QStringLiteral("11700"));
    postStep("post_part4", sid, QStringLiteral("&SubtitleText="));
    // Option 2 asks for a later start and brings its day and time along, here about two and a half
    // days after the clock set in SetUp.
    const QString scheduled = QString::fromLatin1(kDetails).replace(
        QStringLiteral("ListingScheduledOption=1"), QStringLiteral("ListingScheduledOption=2&ListingStartDay=2026-03-06&ListingStartTime=18:30:00"));
    ASSERT_TRUE(postStep("post_part5", sid, scheduled).body.contains(var("post_part5", 3)));
    postStep("post_part6", sid, QLatin1String(kPayShip));
    const QString page = normalizehtml(step7(sid).body);
    EXPECT_TRUE(page.contains(var("post_part7", 2)));
    // The form's 2026-03-06 18:30:00 comes back in eBay's notation with the same time of day. It
    // reads PST because daylight saving time begins on 8 March in 2026, two days later.
    EXPECT_EQ(parsepagevalue(page, QStringLiteral("post_scheduled")), QStringLiteral("Mar-06-26 18:30:00 PST"));
    EXPECT_TRUE(parsepagevalue(page, QStringLiteral("post_itemnumber")).isEmpty());
    // The scheduled reply does not name the item, so its number is taken from the session. The
    // number already exists although the item is not yet on the seller's list.
    const QString itemnumber = session(sid).itemnumber;
    ASSERT_FALSE(itemnumber.isEmpty());
    EXPECT_FALSE(onSellerList(itemnumber));
    // Two days and ten hours lead from 09:00 on 4 March to 19:00 on 6 March, half an hour past the
    // start at 18:30, with both times read on the same clock.
    sim->advanceClock(2 * 86400 + 10 * 3600);
    EXPECT_TRUE(onSellerList(itemnumber));
    const sim::World w = sim->state();
    EXPECT_EQ(w.view(*w.item(itemnumber)).state, sim::ItemState::Running);
}

TEST_F(SellForm, AnUnknownExpiredOrFinishedSessionGetsTheExpiryPageAndListsNothing)
{
    // Counted before anything is listed; the later checks compare with this number, so an extra or
    // a missing item shows up even when the pages look right.
    const size_t items = sim->state().items.size();
    // The expiry page is an ordinary answer with status 200, so it can be told only by its text.
    const auto expired = [](const Reply& r) { return r.status == 200 && r.body.contains(QStringLiteral("has expired")); };
    EXPECT_TRUE(expired(step2(QStringLiteral("SF999+1/x"), QStringLiteral("1"))));
    EXPECT_TRUE(expired(postStep("post_part4", QStringLiteral("forged"), QStringLiteral("&SubtitleText="))));
    EXPECT_TRUE(expired(step7(QStringLiteral("forged"))));

    // Two hours on, the session is gone.
    QString sid = open();
    step2(sid, QStringLiteral("1"));
    sim->advanceClock(3 * 3600);
    EXPECT_TRUE(expired(step3(sid, QStringLiteral("11700"))));

    // A listed session lists once: its steps expire, its confirmation shows the one item again.
    sid = prepared();
    // Step 7 is called twice on purpose. The equal numbers show that the confirmation is repeated,
    // and the count below shows that a single item came of it.
    const QString first = parsepagevalue(normalizehtml(step7(sid).body), QStringLiteral("post_itemnumber"));
    EXPECT_EQ(parsepagevalue(normalizehtml(step7(sid).body), QStringLiteral("post_itemnumber")), first);
    EXPECT_TRUE(expired(postStep("post_part6", sid, QLatin1String(kPayShip))));
    EXPECT_EQ(sim->state().items.size(), items + 1);

    // A step before its turn starts again rather than list half a form.
    sid = open();
    // This session has only been opened, with no format, category or details, so step 7 has
    // nothing complete to list.
    const Reply early = step7(sid);
    EXPECT_FALSE(early.body.contains(var("post_part7", 2)));
    EXPECT_TRUE(early.body.contains(QStringLiteral("start again")));
    EXPECT_EQ(sim->state().items.size(), items + 1);
}

// Each case spoils one thing in otherwise valid fields, so the refusal can be traced to it. The
// step must answer with the reason and without its own success marker, and step 7 must not list
// afterwards.
TEST_F(SellForm, MissingOrBadFieldsGetEbaysErrorPageWithoutTheStepsMarker)
{
    struct Case {
        const char* name;
        const char* key;  // the step refused
        QString title;
        QString details;
        QString payShip;
        const char* problem;
    };
    const QString d = QLatin1String(kDetails);
    const QString p = QLatin1String(kPayShip);
    // The values lie just on the wrong side of a rule: 81 characters for a title of at most 80, a
    // reserve of 5.00 under a start of 9.99, a start on 1 March when the clock stands at 4 March.
    const Case cases[] = {
        {"no title", "post_part4", QString(), d, p, "Please enter a title"},
        {"a title too long", "post_part4", QString(81, QLatin1Char('x')), d, p, "at most 80"},
        {"a price that is none", "post_part5", QStringLiteral("Lamp"), QString(d).replace(QStringLiteral("=9.99"), QStringLiteral("=abc")), p,
         "starting price"},
        {"a reserve below the start", "post_part5", QStringLiteral("Lamp"), d + QStringLiteral("&AuctionReservePrice=5.00"), p,
         "reserve price must be higher"},
        {"an auction good 'til cancelled", "post_part5", QStringLiteral("Lamp"),
         QString(d).replace(QStringLiteral("Duration=7"), QStringLiteral("Duration=2147483647")), p, "Good 'Til Cancelled"},
        {"a start in the past", "post_part5", QStringLiteral("Lamp"),
         QString(d).replace(QStringLiteral("Option=1"), QStringLiteral("Option=2&ListingStartDay=2026-03-01&ListingStartTime=10:00:00")), p,
         "three weeks"},
        {"no payment method", "post_part6", QStringLiteral("Lamp"), d,
         QString(p).replace(QStringLiteral("&PaymentMethodPaypal=Paypal&PaymentMethodPaypalEmail=seller@example.com&PaymentMethodGenericCheck=Check"),
                            QString()),
         "payment method"},
        {"a PayPal address without @", "post_part6", QStringLiteral("Lamp"), d,
         QString(p).replace(QStringLiteral("seller@example.com"), QStringLiteral("seller")), "PayPal account"},
        {"immediate payment without PayPal", "post_part6", QStringLiteral("Lamp"), d,
         QString(p).replace(QStringLiteral("&PaymentMethodPaypal=Paypal&PaymentMethodPaypalEmail=seller@example.com"), QString())
             .replace(QStringLiteral("AutoPayRequest=false"), QStringLiteral("AutoPayRequest=true")),
         "Immediate payment"},
        {"a shipping charge that is none", "post_part6", QStringLiteral("Lamp"), d,
         QString(p).replace(QStringLiteral("=6.50"), QStringLiteral("=six")), "not an amount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sid = open();
        step2(sid, QStringLiteral("1"));
        step3(sid, QStringLiteral("11700"));
        const QString key = QLatin1String(c.key);
        // A good step 4 goes first in each case, so that the later steps meet a session that is
        // already described. For the post_part4 cases this reply is replaced by that of a second,
        // faulty POST.
        Reply r = postStep("post_part4", sid, QStringLiteral("&SubtitleText="));
        if (key == QLatin1String("post_part4")) {
            // The title goes in place of the one the template helper fills.
            const QString body = var("post_part4", 2).replace(QStringLiteral("[SESSIONID]"), enc(sid))
                                     .replace(QStringLiteral("[CURRENCY]"), QStringLiteral("1"))
                                     .replace(QStringLiteral("[SALEFORMAT]"), QStringLiteral("1"))
                                     .replace(QStringLiteral("[TITLE]"), enc(c.title))
                                     .replace(QStringLiteral("[DESCRIPTION]"), QStringLiteral("A%20lamp"));
            r = send("POST", var("post_part4", 1), body.toUtf8());
        } else if (key == QLatin1String("post_part5")) {
            r = postStep("post_part5", sid, c.details);
        } else {
            // The details are valid in the cases refused at step 6, so what is wrong can only come
            // from the payment and shipping fields.
            postStep("post_part5", sid, c.details);
            r = postStep("post_part6", sid, c.payShip);
        }
        EXPECT_TRUE(r.body.contains(QStringLiteral("Please correct the"))) << r.body.toStdString();
        EXPECT_TRUE(r.body.contains(QLatin1String(c.problem))) << r.body.toStdString();
        EXPECT_FALSE(r.body.contains(var(c.key, 3)));
        EXPECT_FALSE(step7(sid).body.contains(var("post_part7", 2)));
    }
}

// What the site does not take is refused at its step with eBay's error page and the reason: a
// currency of another site, the store format without a store, a category unknown or with
// subcategories, an over-long subtitle or description, a duration the format cannot run, a picture
// eBay cannot fetch. What it takes goes on to the review.
TEST_F(SellForm, WhatTheSiteDoesNotTakeIsRefusedAtItsStepWithTheReason)
{
    // A case refused at a step names that step in key; a null key means that the whole walk must
    // succeed. An empty world leaves the demo scenario as loaded.
    struct Case {
        const char* name;
        std::function<void(sim::World&)> world;
        const char* format;
        const char* currency;
        const char* category;
        QString describe;  // step 4's own fields
        QString details;
        const char* key;      // the step refused; nullptr: none, the review comes
        const char* problem;
    };
    const QString d = QLatin1String(kDetails);
    const QString plain = QStringLiteral("&SubtitleText=");
    // Switches on the check of category numbers. The cases without it get through with 11700,
    // while the same number is refused as unknown once the check is on.
    const auto checked = [](sim::World& w) { w.categoriesChecked = true; };
    // Returns the complete details with only the duration changed. 2147483647 is the value that
    // stands for Good 'Til Cancelled: the store format takes it, an auction does not.
    const auto duration = [&d](const char* days) { return QString(d).replace(QStringLiteral("Duration=7"), QStringLiteral("Duration=") + QLatin1String(days)); };
    // Several cases come in pairs around a limit: a subtitle of 55 characters passes and one of 56
    // is refused; Canadian dollars fail on the US site and pass on the Canadian one. The case
    // without a store uses 30 days, a duration the store format allows, so that only the missing
    // store can be the reason.
    const Case cases[] = {
        {"Canadian dollars on the US site", {}, "1", "2", "11700", plain, d, "post_part2", "currency you chose is not available"},
        {"Canadian dollars on the Canadian site", [](sim::World& w) { w.site = QStringLiteral("CA"); }, "1", "2", "11700", plain, d, nullptr, nullptr},
        {"the store format without a store", [](sim::World& w) { w.sellerHasStore = false; }, "7", "1", "11700", plain,
         duration("30"), "post_part2", "for sellers with an eBay Store"},
        {"an unknown category", checked, "1", "1", "11700", plain, d, "post_part3", "Category 11700 is not a category of this site."},
        {"a category with subcategories", checked, "1", "1", "10012", plain, d, "post_part3", "Category 10012 has subcategories"},
        {"a leaf category", checked, "1", "1", "10040", plain, d, nullptr, nullptr},
        {"a subtitle of 56 characters", {}, "1", "1", "11700", QStringLiteral("&SubtitleText=") + QString(56, QLatin1Char('s')), d,
         "post_part4", "Your subtitle is 56 characters long; it may have at most 55."},
        {"a subtitle of 55 characters", {}, "1", "1", "11700", QStringLiteral("&SubtitleText=") + QString(55, QLatin1Char('s')), d, nullptr,
         nullptr},
        {"a description of 500,001 characters", {}, "1", "1", "11700",
         QStringLiteral("&SubtitleText=&Description=") + QString(500001, QLatin1Char('d')), d, "post_part4", "it may have at most 500,000"},
        {"a 30-day auction", {}, "1", "1", "11700", plain, duration("30"), "post_part5", "An auction cannot run 30 days; choose 1, 3, 5, 7, 10 days."},
        {"a 1-day fixed price", {}, "9", "1", "11700", plain, duration("1"), "post_part5", "A fixed-price listing cannot run 1 day;"},
        {"a store item of 10 days", {}, "7", "1", "11700", plain, duration("10"), "post_part5",
         "A store listing cannot run 10 days; choose 30 days or Good 'Til Cancelled."},
        {"a store item good 'til cancelled", {}, "7", "1", "11700", plain, duration("2147483647"), nullptr, nullptr},
        {"a picture address that is none", {}, "1", "1", "11700", plain,
         QString(d).replace(QStringLiteral("http://pix.example.com/lantern.jpg"), QStringLiteral("ftp://pix.example.com/lantern.jpg")),
         "post_part5", "is not a web address"},
        {"a picture on a host that does not answer", [](sim::World& w) { w.pictureHostsDown = {QStringLiteral("pix.example.com")}; }, "1", "1",
         "11700", plain, d, "post_part5", "The picture at http://pix.example.com/lantern.jpg could not be fetched."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading the scenario again undoes what the case before changed, such as the site or the
        // hosts that are down. The sign-in is repeated after the change and takes the seller from
        // the state as it then is.
        sim->loadScenario(QStringLiteral("demo"));
        // The check is needed because calling an empty std::function throws
        // std::bad_function_call.
        if (c.world)
            sim->updateState(c.world);
        signIn();
        const QString sid = open();
        ASSERT_FALSE(sid.isEmpty());
        // The steps are sent in order without stopping at a refusal; the replies are judged only
        // afterwards, in the loop below.
        std::vector<std::pair<const char*, Reply>> replies;
        replies.emplace_back("post_part2", send("GET", var("post_part2", 1)
                                                           .replace(QStringLiteral("[SESSIONID]"), enc(sid))
                                                           .replace(QStringLiteral("[CURRENCY]"), QLatin1String(c.currency))
                                                           .replace(QStringLiteral("[FORMAT]"), QLatin1String(c.format))));
        replies.emplace_back("post_part3", step3(sid, QLatin1String(c.category)));
        replies.emplace_back("post_part4", postStep("post_part4", sid, c.describe));
        replies.emplace_back("post_part5", postStep("post_part5", sid, c.details));
        replies.emplace_back("post_part6", postStep("post_part6", sid, QLatin1String(kPayShip)));
        for (const auto& [key, reply] : replies) {
            SCOPED_TRACE(key);
            // The keys are compared as text, because == on two const char pointers would compare
            // addresses. With a null key refused stays false throughout, so no reply may show the
            // error page.
            const bool refused = c.key && QLatin1String(key) == QLatin1String(c.key);
            EXPECT_EQ(reply.body.contains(QStringLiteral("Please correct the error below")), refused) << reply.body.toStdString();
            if (refused) {
                EXPECT_TRUE(reply.body.contains(QLatin1String(c.problem))) << reply.body.toStdString();
                // The steps after a refusal ran on a session that lacks the refused part, so their
                // replies say nothing about this case.
                break;
            }
        }
        if (!c.key) {
            EXPECT_TRUE(replies.back().second.body.contains(var("post_part6", 3)));
        }
    }
}

// Now and then eBay's servers dropped the item specifics sent: the review shows none of them, clean
// and whole; the next review shows them again.
TEST_F(SellForm, AReviewWhoseSpecificsDidNotTakeShowsNoneOfThemAndTheNextShowsThem)
{
    // Set once, this is expected to spoil the first review only; the second one further down must
    // show the specifics again without any reset.
    sim->updateState([](sim::World& w) { w.specificsDropped = 1; });
    const QString sid = open();
    step2(sid, QStringLiteral("1"));
    step3(sid, QStringLiteral("11700"));
    postStep("post_part4", sid, QStringLiteral("&SubtitleText=&attr1_10244=10425"));
    // Step 4 with an item specific leads to a page of its own; this request passes that page, so
    // that step 5 can follow.
    send("GET", var("itemspecs_other", 2).replace(QStringLiteral("[SESSIONID]"), enc(sid)));
    postStep("post_part5", sid, QLatin1String(kDetails));
    const Reply dropped = postStep("post_part6", sid, QLatin1String(kPayShip));
    EXPECT_TRUE(dropped.body.contains(var("post_part6", 3)));
    EXPECT_FALSE(dropped.body.contains(var("itemspecs_other", 3)) || dropped.body.contains(var("itemspecs_other", 4)));
    EXPECT_TRUE(dropped.body.contains(QStringLiteral("</HTML>"), Qt::CaseInsensitive));
    // Posting step 6 again is allowed as long as the session is not listed, and it builds a new
    // review from the same fields.
    const Reply again = postStep("post_part6", sid, QLatin1String(kPayShip));
    EXPECT_TRUE(again.body.contains(var("itemspecs_other", 3)) || again.body.contains(var("itemspecs_other", 4)));
}

TEST_F(SellForm, StepSevenSignedOutAsksToSignInAndTheSellSignInComesBackToList)
{
    const QString sid = prepared();
    send("GET", ebay(QStringLiteral("/signout")));
    const Reply asked = step7(sid);
    ASSERT_TRUE(asked.body.contains(var("post_part7", 3))) << asked.body.toStdString();
    EXPECT_FALSE(asked.body.contains(var("post_part7", 2)));
    const QString ru = parsepagevalue(asked.body, QStringLiteral("post2_ru"));
    ASSERT_FALSE(ru.isEmpty());
    EXPECT_TRUE(session(sid).itemnumber.isEmpty());

    const sim::World w = sim->state();
    // The return address was read from HTML, where & is written &amp;amp; so it is turned back
    // before encoding: a=1&amp;b=2 becomes a=1&b=2 and then a%3D1%26b%3D2. Encoded as read, the
    // later fields would arrive with names starting in amp;.
    const auto signInAt = [&](const QString& pass) {
        return send("GET", var("post2_signin", 1)
                               .replace(QStringLiteral("[RU]"), enc(QString(ru).replace(QStringLiteral("&amp;"), QStringLiteral("&"))))
                               .replace(QStringLiteral("[USERID]"), enc(w.sellerid))
                               .replace(QStringLiteral("[PASSWORD]"), enc(pass)));
    };
    // A wrong password brings the same sign-in request again and lists nothing, so the prepared
    // session is still there for the next attempt.
    const Reply wrong = signInAt(QStringLiteral("not-the-password"));
    EXPECT_TRUE(wrong.body.contains(var("post_part7", 3)));
    EXPECT_TRUE(session(sid).itemnumber.isEmpty());
    // The right password leads straight back to the listing: the answer to the sign-in is already
    // the confirmation, without another call of step 7.
    const Reply back = signInAt(w.password);
    EXPECT_TRUE(back.body.contains(var("post_part7", 2))) << back.body.toStdString();
    EXPECT_FALSE(session(sid).itemnumber.isEmpty());
    EXPECT_EQ(parsepagevalue(normalizehtml(back.body), QStringLiteral("post_itemnumber")), session(sid).itemnumber);
}

TEST_F(SellForm, ItemSpecificsPassTheirOwnPagesAndAnEmptyOneIsComplainedAboutUntilRepaired)
{
    const QString sid = open();
    step2(sid, QStringLiteral("1"));
    // A second category asks first, then goes on to the same form.
    const Reply second = step3(sid, QStringLiteral("11700"), QStringLiteral("11701"));
    EXPECT_TRUE(second.body.contains(var("post_part3", 5)));
    const QString described = send("GET", var("post_part3", 4).replace(QStringLiteral("[SESSIONID]"), enc(sid))).body;
    EXPECT_TRUE(described.contains(var("post_test3", 1)) || described.contains(var("post_test3", 2))
                || described.contains(var("post_test3", 3)) || described.contains(var("post_test3", 4)));
    EXPECT_TRUE(send("GET", var("post_itemspecifics", 1).replace(QStringLiteral("[SESSIONID]"), enc(sid)))
                    .body.contains(QStringLiteral("Item specifics")));

    // One specific is filled and the other is sent empty. The reply is the page for the specifics,
    // not the one that normally follows step 4, so the success marker of post_part4 must be absent
    // until that page is passed.
    const Reply other = postStep("post_part4", sid, QStringLiteral("&SubtitleText=&attr1_10244=10425&attr1_10300="));
    EXPECT_TRUE(other.body.contains(var("itemspecs_other", 1)));
    EXPECT_FALSE(other.body.contains(var("post_part4", 3)));
    EXPECT_TRUE(send("GET", var("itemspecs_other", 2).replace(QStringLiteral("[SESSIONID]"), enc(sid)))
                    .body.contains(var("post_part4", 3)));
    postStep("post_part5", sid, QLatin1String(kDetails));
    const Reply review = postStep("post_part6", sid, QLatin1String(kPayShip));
    EXPECT_TRUE(review.body.contains(var("itemspecs_other", 3)) || review.body.contains(var("itemspecs_other", 4)));

    const Reply complaint = step7(sid);
    EXPECT_TRUE(complaint.body.contains(var("post_part7_syierror", 2)));
    EXPECT_FALSE(complaint.body.contains(var("post_part7", 2)));
    // Asking again without a repair changes nothing: the complaint comes back and the item stays
    // unlisted.
    EXPECT_TRUE(step7(sid).body.contains(var("post_part7_syierror", 2)));
    send("GET", var("post_part7_syierror", 1).replace(QStringLiteral("[SESSIONID]"), enc(sid)));
    EXPECT_TRUE(step7(sid).body.contains(var("post_part7", 2)));
    // The repair drops the empty specific and keeps the filled one. hasField() is used for the
    // dropped one because field() on its own might not tell a missing field from an empty one.
    EXPECT_EQ(session(sid).field(QStringLiteral("attr1_10244")), QStringLiteral("10425"));
    EXPECT_FALSE(session(sid).hasField(QStringLiteral("attr1_10300")));
}

TEST_F(SellForm, TheReviewNamesItsPreviewWhichAnswersForItsOwnSequenceOnly)
{
    const QString sid = open();
    step2(sid, QStringLiteral("1"));
    step3(sid, QStringLiteral("11700"));
    postStep("post_part4", sid, QStringLiteral("&SubtitleText="));
    postStep("post_part5", sid, QLatin1String(kDetails));
    const QString review = postStep("post_part6", sid, QLatin1String(kPayShip)).body;
    for (int c = 1; c <= 2; ++c)
        EXPECT_TRUE(review.contains(var("javafilter", c))) << c;
    EXPECT_TRUE(review.contains(var("post7_trim", 1)));
    EXPECT_TRUE(review.contains(var("post7_trim", 2)));
    EXPECT_TRUE(review.contains(QStringLiteral("<SCRIPT")));
    // The sequence is taken from the normalised page, while the markers above are looked for in
    // the page as it was received.
    const QString seq = parsepagevalue(normalizehtml(review), QStringLiteral("post_preview_seqid"));
    ASSERT_FALSE(seq.isEmpty());
    // The &amp; is undone last, in the finished address, because the template may carry it between
    // its fields. The encoded session id cannot contain it, since its own & would already be %26.
    const auto preview = [&](const QString& s) {
        return send("GET", var("post_preview_url", 1)
                               .replace(QStringLiteral("[SESSIONID]"), enc(sid))
                               .replace(QStringLiteral("[SEQID]"), s)
                               .replace(QStringLiteral("&amp;"), QStringLiteral("&")))
            .body;
    };
    const QString shown = preview(seq);
    EXPECT_TRUE(shown.contains(var("post_preview_trim", 1)));
    EXPECT_TRUE(shown.contains(QStringLiteral("Brass Ship Lantern")));
    // Adding a 0 makes a different sequence for the same session, so the refusal is due to the
    // sequence and not to the session id.
    EXPECT_TRUE(preview(seq + QStringLiteral("0")).contains(QStringLiteral("has expired")));
}

TEST_F(SellForm, AStepsFailureSwitchAnswersItAloneAndTheControlRouteShowsTheBodies)
{
    const QString sid = open();
    step2(sid, QStringLiteral("1"));
    step3(sid, QStringLiteral("11700"));
    postStep("post_part4", sid, QStringLiteral("&SubtitleText="));
    // The failure is set for the path of step 5 alone, after the earlier steps have passed
    // normally.
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/selldetails"), sim::PageMode::Maintenance);
    const Reply down = postStep("post_part5", sid, QLatin1String(kDetails));
    EXPECT_FALSE(down.body.contains(var("post_part5", 3)));
    EXPECT_EQ(sim->requests().back().answered, sim::PageMode::Maintenance);
    // The failed POST must leave the session at step 4, so that the same fields can be sent again
    // under the same id once the path answers normally.
    EXPECT_EQ(session(sid).step, 4);
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/selldetails"), sim::PageMode::Normal);
    EXPECT_TRUE(postStep("post_part5", sid, QLatin1String(kDetails)).body.contains(var("post_part5", 3)));

    const Reply log = send("GET", sim->baseUrl() + QStringLiteral("/sim/control/requests?last=3&bodies=1"));
    EXPECT_TRUE(log.body.contains(QStringLiteral("ebay POST /ws/selldetails")));
    // Step 5's body is expected to be just the session id followed by kDetails, on one line
    // indented by four spaces. A further field in that template would break this check.
    EXPECT_TRUE(log.body.contains(QStringLiteral("\n    sid=") + enc(sid) + QLatin1String(kDetails) + QStringLiteral("\n")))
        << log.body.toStdString();
}

} // namespace
