#pragma once

#include "sim/site.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace bm::sim {

// Times of the world are eBay (US Pacific) wall-clock times, held as QDateTimes in UTC spec so that
// no time-zone rule moves them.

// Where a sale ships: the name, no street line, one or two, and the city's line. A place without a
// city is no address at all (eBay has none on file); one without a ZIP has no ZIP.
struct SimAddress {
    QString name;
    QString street;
    QString street2;
    QString city;
    QString state;
    QString zip;
    QString country = QStringLiteral("United States");
    // The lines after the name as the buyer typed them, in place of the street's and the city's
    // (free text: eBay writes them as they came).
    QStringList typedLines;

    bool known() const { return !city.isEmpty() || !typedLines.isEmpty(); }
};

// A member of the site: bidder, buyer or both.
struct SimBuyer {
    QString userid;
    QString email;
    QString name;
    // The lines of the street address: none (a two-line address), one or two.
    QString street;
    QString street2;
    QString city;   // empty: eBay has no address of the member
    QString state;
    QString zip;    // empty: the address has no ZIP
    QString country = QStringLiteral("United States");
    int feedback = 0;
    bool hidden = false;  // a private bidder: eBay's pages name the bidder "Private"

    SimAddress address() const { return {name, street, street2, city, state, zip, country, {}}; }
};

// A bid taken back: retracted by its bidder or cancelled by the seller.
enum class Withdrawal { None, Retracted, Cancelled };

struct SimBid {
    QString bidder;
    std::int64_t amountCents = 0;
    QDateTime at;
    int quantity = 1;  // pieces wanted, in a multi-quantity auction
    // Cells eBay's bid history adds to this bid's row beyond its own (a note or a badge in cells of
    // their own), empty.
    int extraCells = 0;
    // A bid of a multi-quantity auction taken back: eBay still counts it among the item's bids and
    // its bidder among the bidders, but it wins nothing; the bid history lists it under the bid
    // retractions and cancellations.
    Withdrawal withdrawal = Withdrawal::None;
};

// A bidder of a multi-quantity auction and the pieces the bid won once it ended (0: outbid).
struct SimLotWinner {
    QString bidder;
    int wanted = 1;
    int won = 0;
    std::int64_t priceCents = 0;  // each: the lowest bid that still won a piece
    QString transid;  // empty: the table lists the winner without a transaction
    // Cells the winners table adds to this winner's row beyond its own, empty.
    int extraCells = 0;
    // From when the winners table lists this winner (invalid: as soon as it lists any): eBay lists
    // a lot's winners a few at a time now and then.
    QDateTime shownFrom;
    // The ZIP the winners table shows for this winner: nothing, the winner's own (or the checkout's
    // address); an empty text, none. A table may show a ZIP the winner's checkout no longer has.
    std::optional<QString> zip;
};

// A purchase of a fixed-price or store item (one transaction, one or more pieces).
struct SimPurchase {
    QString buyer;
    int quantity = 1;
    QDateTime at;
    QString transid;
    std::int64_t offerCents = 0;  // a best offer the seller accepted, each; 0: bought at the listing's price
    // The price paid, each, when it is not the listing's (the seller revised the price; no best
    // offer); 0: the listing's price.
    std::int64_t priceCents = 0;
    // The ZIP the purchase table shows: nothing, the buyer's own (or the checkout's address); an
    // empty text, no ZIP at all. A buyer who changes the address at checkout leaves the table's ZIP
    // as it was.
    std::optional<QString> zip;
    // The PayPal transaction the purchase table shows, when not its checkout's (a payment made again).
    QString paypalTransid;
    // Cells the purchase table adds to this purchase's row beyond its own, empty.
    int extraCells = 0;
};

enum class ListingFormat { Auction, FixedPrice, Store };

// One item the simulated seller has on the simulated site.
struct SimItem {
    QString itemnumber;
    QString title;
    std::int64_t startingbidCents = 0;
    // Without a bid history, pages show these as they are; with one, they follow the bids made by now.
    std::int64_t currentbidCents = 0;
    int bids = 0;
    int quantity = 1;
    bool store = false;
    QString highbidder;
    QString highbidderEmail;
    QDateTime endsAt;

    QString description;
    ListingFormat format = ListingFormat::Auction;
    std::int64_t reserveCents = 0;   // 0: no reserve
    std::int64_t priceCents = 0;     // the fixed price of fixed-price and store items
    std::int64_t shippingCents = 0;
    QDateTime startsAt;
    std::vector<SimBid> bidHistory;  // in the order made
    std::vector<SimPurchase> purchases;
    // Another member's item (the seller watches it): on the seller's list page apart from the
    // seller's own rows, never among them. Empty: the seller's own.
    QString seller;
    // The winners table of an ended multi-quantity auction lists only the bidders who won a piece;
    // otherwise the outbid bidders too, with none won.
    bool winnersOnly = false;
    // The price a multi-quantity auction without a bid shows (0: its starting price).
    std::int64_t shownPriceCents = 0;
    // The winners table of an ended multi-quantity auction as the page lists it, in its order, when
    // it is not the one the bids make (nothing: made from the bids).
    std::optional<std::vector<SimLotWinner>> declaredWinners;
    // eBay's winners table of an ended multi-quantity auction now and then lists nobody for a while
    // after the end: until this time the table is empty (invalid: listed from the end on).
    QDateTime winnersShownFrom;
    // The item this ended listing was relisted as (empty: not relisted); eBay relists a listing once.
    QString relistedAs;
    // eBay answers the checkout page of this item of several pieces by its item number alone (no
    // transaction, or "0") while the item has one sale; otherwise only a sale's transaction finds it.
    bool checkoutByItem = false;
};

// What a buyer chose and paid at checkout, for one item.
struct SimCheckout {
    QString itemnumber;
    QString buyer;
    std::int64_t shippingCents = 0;
    std::int64_t insuranceCents = 0;
    std::int64_t taxCents = 0;
    QDateTime completedAt;  // invalid: checkout not done
    QDateTime paidAt;       // invalid: not paid
    QString method = QStringLiteral("PayPal");
    QString paypalTransid;  // empty: one is made up from the item and buyer
    // False: eBay keeps no checkout record of the sale; its checkout page says so and shows no charges.
    bool record = true;
    // The member the checkout page names, when it is not the sale's buyer (empty: the buyer).
    QString buyerShown;
    // Where this sale ships, when not to the buyer's own address: one address a sale. An address
    // without a city is a ZIP alone: the page gives the ZIP and no address.
    std::optional<SimAddress> shipTo;
    // The page names the buyer and nothing of where the sale ships: no ZIP, and for an address the
    // buyer's name alone.
    bool buyerOnly = false;
    // The page writes the address as the buyer typed it, not in capitals.
    bool asTyped = false;
};

// A sale: an auction won, or a purchase of a fixed-price or store item.
struct SimSale {
    QString itemnumber;
    QString buyer;
    int quantity = 1;
    std::int64_t priceCents = 0;  // each
    QDateTime at;
    QString transid;  // "0" for an auction
    QString zip;      // the ZIP its purchase or winners table shows (empty: no ZIP)
    bool bestOffer = false;
    int extraCells = 0;  // of its row in a purchase table (SimPurchase::extraCells)
    QString paypalTransid;  // the one its purchase table shows when not its checkout's
};

// One line of a PayPal payment: what the payer paid for.
struct SimPaymentLine {
    QString itemnumber;      // the eBay item; empty for a line without one (a sale outside eBay)
    QString title;
    QString options;         // what the buyer chose in a shopping cart ("Color: Brown")
    int quantity = 1;
    std::int64_t cents = 0;  // the line's amount: price times quantity
};

// A payment received through PayPal: one made at a checkout of the seller's sale, or one the scenario
// lists (a payment that names an invoice, a shopping cart, several items at once, a payer whom eBay
// does not know, a payment not cleared or refunded).
struct SimPayment {
    QString transid;
    QString buyer;           // the payer's eBay user ID; empty when PayPal knows the payer by e-mail alone
    SimBuyer payer;          // the name, e-mail and shipping address PayPal shows
    std::vector<SimPaymentLine> lines;
    std::int64_t shippingCents = 0;
    std::int64_t insuranceCents = 0;
    std::int64_t taxCents = 0;
    std::int64_t discountCents = 0;
    std::int64_t grossCents = 0;  // the lines and charges, less the discount
    std::int64_t feeCents = 0;
    QDateTime at;
    QString status = QStringLiteral("Completed");
    QString invoice;         // the invoice number the payer quoted
    QString note;            // the payer's note to the seller
    bool cart = false;       // paid through PayPal's shopping cart
    bool confirmed = true;   // PayPal confirmed the shipping address
    bool priorityMail = false;

    std::int64_t itemsCents() const;
    // Gross and fee from the lines and charges.
    void total();
};

struct SimFee {
    QString itemnumber;
    QDateTime at;
    QString type;  // "Insertion Fee", "Final Value Fee"
    std::int64_t cents = 0;
};

// The world's one clock: fixed at a time, or running with the real time (shifted by whatever the
// clock was advanced).
struct SimClock {
    std::optional<QDateTime> fixed;
    qint64 offsetSeconds = 0;

    QDateTime now() const;
    void advance(qint64 seconds);
};
// The real time in eBay's zone, from the real-time source.
QDateTime realEbayNow();
// Where the simulator takes the real time from: the computer's clock unless a test gives it the
// clock the test sets for the program too (both sides of one computer read one time). Set before a
// server starts; an empty source is the computer's clock again.
void setRealTimeSource(std::function<QDateTime()> source);
// Whether a time lies in the years 0001 to 9999, the ones "mmm-dd-yyyy" writes and the program reads.
bool writableTime(const QDateTime& when);

// The vendor's side: its stamp, its published program version, and its table when a test replaces it.
struct SimVendor {
    QString stamp = QStringLiteral("Jan-01-2024 00:00:00");
    QByteArray needvarsBody;  // replaces the whole needvars.cfg reply when not empty
    QString version = QStringLiteral("5.61");
    QByteArray ebayvars;      // replaces the served table when not empty
};

// An unpaid-item dispute the seller opened for a sale.
struct SimDispute {
    QString itemnumber;
    QString buyer;
    QString reason;
    QDateTime openedAt;
};

// An item the seller ended early, with every bid on it cancelled.
struct SimEndedItem {
    QString itemnumber;
    QDateTime endedAt;
};

// A high bid the seller cancelled, with the reason the seller gave.
struct SimCancelledBid {
    QString itemnumber;
    QString bidder;
    QString reason;
    QDateTime cancelledAt;
};

// A member-to-member message eBay took from the seller.
struct SimMemberMail {
    QString to;
    QString subject;
    QString body;
    QDateTime sentAt;
};

// One feedback on eBay: from one member to another about an item. The seller's own feedback for a
// buyer comes from the leave-feedback pages; the buyers' feedback for the seller from the scenario.
struct SimFeedback {
    QString from;
    QString to;
    QString itemnumber;   // empty: the item is no longer on eBay, and the entry names none
    QString type;         // "positive", "neutral" or "negative"
    QString comment;
    QDateTime leftAt;
};

// A second-chance offer eBay took from the seller: the ended item, the underbidder, the listing
// eBay made for the offer (the bidder buys it at the offer's price until it ends) and its days.
struct SimSecondChance {
    QString itemnumber;
    QString bidder;
    QString offerItem;
    int days = 0;
    std::int64_t priceCents = 0;
    QDateTime madeAt;
};

// A label the postal service's label form made: for whom, and its delivery-confirmation number.
struct SimPostalLabel {
    QString toName;
    QString toZip;
    QString number;  // 22 digits, no blanks
};

// The state of eBay's sign-in: failed attempts (past a bound eBay asks for its image code), the
// image codes handed out and not yet used, by token.
struct SimSignIn {
    int failures = 0;
    int imageCodeAfterFailures = 25;
    QHash<QString, QString> imageCodes;  // token -> the four digits its picture shows
    int issued = 0;                      // image codes handed out so far (makes each token new)
    static constexpr int kMaxImageCodes = 200;
};

enum class ItemState { Scheduled, Running, Sold, Unsold, ReserveNotMet };

// An item as the site shows it now.
struct ItemView {
    ItemState state = ItemState::Running;
    std::int64_t currentCents = 0;  // current bid, or the fixed price
    int bids = 0;
    QString highbidder;
    int sold = 0;                   // pieces sold
    int left = 0;                   // pieces left
    QDateTime endedAt;              // when it ended (early when sold out); invalid while running
    bool reserveMet = true;
    std::vector<SimBid> madeBids;   // the bids made by now, in order
};

// One category of the seller's eBay store: its number (eBay's small id) and name.
struct SimStoreCategory {
    int number = 0;
    QString name;
};

// One selling session of the sell form: who opened it, how far the seller got, what each step sent
// and the item it listed. Tests read what the program sent from here (and, byte for byte, from the
// request log).
struct SimSellSession {
    QString id;
    QString seller;
    QDateTime openedAt;
    int step = 1;                // the last step eBay accepted (1: the form handed out)
    int number = 0;              // the session's place among those handed out (from 1)
    QString currency;            // step 2: "1" U.S. dollars, "2" Canadian, ...
    QString format;              // step 2: the listing type's code ("1", "7" store, "9" fixed price)
    QString category1;           // step 3
    QString category2;
    // The fields of the accepted POSTs of steps 4 to 6, decoded, in the order sent (a retried step's
    // fields replace its earlier ones).
    std::vector<std::pair<QString, QString>> fields;
    QString seqid;               // the review page's sequence id (step 6)
    bool specificsComplaint = false;  // step 7 asks to review the item specifics until repaired
    int repairs = 0;
    QString itemnumber;          // the item step 7 listed; empty before

    // The last value sent for a field, empty when none.
    QString field(const QString& name) const;
    bool hasField(const QString& name) const;
};

// The simulated world behind the pages: the seller, what the seller lists, who bid and bought,
// checkouts, payments and fees, and one clock. Pages are built from it when they are served, so a
// conversation can change it and see the change.
struct World {
    QString sellerid = QStringLiteral("testseller");
    QString password = QStringLiteral("secret-pass");
    QString sellerEmail = QStringLiteral("testseller@example.com");
    int sellerFeedback = 0;
    QString paypalEmail = QStringLiteral("testseller@example.com");
    QString paypalPassword = QStringLiteral("secret-pass");
    QString postalUserid = QStringLiteral("testseller");
    QString postalPassword = QStringLiteral("secret-pass");

    std::vector<SimItem> items;
    std::vector<SimBuyer> buyers;
    std::vector<SimCheckout> checkouts;
    SimClock clock;
    // Hours from eBay time to the local time of a site ("CA", "UK", "AU").
    QHash<QString, int> siteOffsets{{QStringLiteral("CA"), 3}, {QStringLiteral("UK"), 8}, {QStringLiteral("AU"), 19}};
    SimVendor vendor;
    SimSignIn signin;
    std::vector<SimDispute> disputes;
    std::vector<SimEndedItem> endedItems;
    std::vector<SimCancelledBid> cancelledBids;
    // The member mail eBay took from the seller, oldest first; eBay takes at most
    // kMemberMailsPerDay a day (of eBay time) and refuses the rest.
    std::vector<SimMemberMail> memberMails;
    // The seller's blocked-bidder list on eBay, in the order the seller last sent it, and how often
    // it was replaced.
    QStringList blockedBidders;
    int blockedListUpdates = 0;
    // Feedback between the seller and the buyers, oldest first; a feedback profile page lists at
    // most kFeedbackPerPage of it, newest first.
    std::vector<SimFeedback> feedback;
    static constexpr int kFeedbackPerPage = 200;
    static constexpr int kMostBlockedBidders = 1000;
    static constexpr int kMemberMailsPerDay = 10;
    // The second-chance offers eBay took, oldest first. eBay takes one offer per underbidder and
    // item; the offer pages refuse another.
    std::vector<SimSecondChance> secondChanceOffers;
    // Every label the postal service's label form made, oldest first (a label is made, and paid, for
    // each request the form accepts, the same request again included).
    std::vector<SimPostalLabel> postalLabels;
    // The next this many labels are made but their pages hold no confirmation number, as the form
    // answers now and then while its number service lags ("will appear on your receipt").
    int postalLabelsWithoutNumber = 0;
    bool purchasesNewestFirst = true;  // how a purchase history lists them (eBay's own: newest first)
    bool utf8Pages = false;            // eBay's pages in UTF-8; otherwise Windows-1252
    // The seller's eBay session ends after this many requests made signed in since its sign-in (0: it
    // never ends), so the pages after it that need a session redirect to the sign-in page until the
    // seller signs in again.
    int sessionEndsAfter = 0;
    // The account status pages: the fee credits eBay gave besides the fees the items and sales make
    // (each a positive amount, shown as a negative one), whether the pages list the newest entry
    // first, and how many entries a page holds (eBay's 500; fewer page through a small world).
    std::vector<SimFee> feeCredits;
    bool feesNewestFirst = true;
    int feesPerPage = 500;
    // The next this many relist or re-post submissions meet eBay's sell-form error page, as eBay's
    // servers answer now and then; the session stays and the same submission may come again.
    int relistErrorPages = 0;
    // PayPal: the payments the scenario lists besides those of checkouts, how many its history lists
    // to a page, and after how many signed-in requests its session ends (0: never).
    std::vector<SimPayment> listedPayments;
    int paypalListRows = 10;
    int paypalSessionEndsAfter = 0;
    // eBay relists a listing once: the relist form and submission of a listing relisted already say
    // so, name the listing it was relisted as, and list nothing. Off, a listing may be relisted again.
    bool relistOnce = true;
    // The seller's store categories in the order the store page lists them (numbers may repeat or
    // leave gaps, as a store that was rearranged shows them).
    std::vector<SimStoreCategory> storeCategories{{1, QStringLiteral("Collectibles")}, {2, QStringLiteral("Other Items")}};
    // The eBay site the seller uses: "US", "CA", "UK" or "AU". Its pages show amounts in its currency
    // ("US $", "C $", "£", "AU $") and times in its own zone and date form, and the sell form takes
    // the currencies the site lists.
    QString site = QStringLiteral("US");
    // The seller was sent to the regular site's sign-in by a checkout page of a site abroad (the
    // session ran out there): the sessions after it view the regular site, whose pages write times
    // in eBay time; amounts stay in the listings' currency.
    bool onRegularSite = false;
    // How the item page writes its count of bids: "12 bids" (the count, then the word; a lot's
    // bidders "3 Bidders") or "Bids: 12" (the word, then the count; "Bidders: 3").
    bool bidsWordFirst = false;
    // Whether the seller has an eBay store (the store format needs one).
    bool sellerHasStore = true;
    // Whether the sell form takes only a leaf category of the site's category file (eBay's own
    // rule); otherwise any number passes, as the worlds of tests that post made-up categories need.
    bool categoriesChecked = false;
    // Picture hosts that do not answer eBay: a picture addressed there cannot be fetched.
    QStringList pictureHostsDown;
    // The next this many reviews of step 6 leave out the item specifics that were sent, as eBay's
    // servers did now and then ("didn't take").
    int specificsDropped = 0;
    std::vector<SimSellSession> sellSessions;  // the sell form's sessions handed out, oldest first
    static constexpr size_t kMaxSellSessions = 200;
    const SimSellSession* sellSession(const QString& id) const;
    SimSellSession* sellSession(const QString& id);

    QDateTime now() const { return clock.now(); }
    // An amount as the site's pages write it: "US $1,250.00", "C $12.50", "£12.50", "AU $12.50".
    QString price(std::int64_t cents) const;
    // An eBay time as the site's pages write it, in the site's zone: "Mar-04-26 08:00:00 PST",
    // "Mar-04-26 11:00:00 EST", "04-Mar-26 16:00:00 GMT", "05-Mar-26 03:00:00 AEDT".
    QString timeShown(const QDateTime& ebay) const;
    // Where a sale ships: its checkout's own address, or its buyer's.
    SimAddress shipTo(const SimSale& sale) const;
    const SimItem* item(const QString& itemnumber) const;
    SimItem* item(const QString& itemnumber);
    const SimBuyer* buyer(const QString& userid) const;
    // The checkout of an item and buyer the pages show: of several records (a buyer who paid, then
    // changed the address), the one completed last by now; none completed, the first.
    const SimCheckout* checkout(const QString& itemnumber, const QString& buyer) const;
    // The bidders of an ended multi-quantity auction (quantity above 1), highest bid first, with the
    // pieces each won; empty while it runs.
    std::vector<SimLotWinner> lotWinners(const SimItem& item) const;
    // The winners the lot's winners table lists now: none while eBay lists them late.
    std::vector<SimLotWinner> winnersShown(const SimItem& item) const;

    ItemView view(const SimItem& item) const;
    // Every sale of the seller's own items made by now, in the order of the items.
    std::vector<SimSale> sales() const;
    // The sales of one item made by now, in the order made (whoever's item it is).
    std::vector<SimSale> salesOf(const SimItem& item) const;
    // Whether an item is the seller's own.
    bool owns(const SimItem& item) const { return item.seller.isEmpty(); }
    // The PayPal payments received by now, newest first (as PayPal lists them): those of checkouts
    // and those the scenario lists.
    std::vector<SimPayment> payments() const;
    const SimPayment* listedPayment(const QString& transid) const;
    // The seller's eBay fees charged by now.
    std::vector<SimFee> fees() const;

    // The sign-in of a site: whether the user ID and password are the seller's there.
    bool acceptsSignIn(Site site, const QString& userid, const QString& password) const;
    // eBay's pass value of the seller for the day of the world's clock (adult and ending pages).
    QString ebayPass() const;
};

// The world as tests knew it before scenarios: the same type.
using SimState = World;

// The fee schedules of the simulated sites: whole cents, rounded half up.
std::int64_t insertionFeeCents(std::int64_t startCents);
std::int64_t finalValueFeeCents(std::int64_t saleCents);
std::int64_t paypalFeeCents(std::int64_t grossCents);
// A made-up PayPal transaction ID, the same for the same item and buyer.
QString paypalTransidFor(const QString& itemnumber, const QString& buyer);

} // namespace bm::sim
