/*
 * Turns a scenario's JSON into a World and a list of page failures, and puts these into a running
 * Core. scenarioText fetches the JSON, readScenario checks and converts it, and applyScenario
 * swaps the result in. Within readScenario one Reader checks each field and throws ScenarioError
 * at the first fault, naming its place. The section readers fill the same World and look up what
 * earlier ones stored, so their order matters: seller and buyers before items, items before fee
 * credits and checkouts, checkouts before payments. Everything is built in a local Scenario, so a
 * fault leaves the running simulator as it was.
 */
#include "sim/scenario.h"

#include "sim/catalog.h"
#include "sim/format.h"
#include "sim/worldgen.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <initializer_list>

namespace bm::sim {

namespace scenario_detail {

// Bounds that keep a mistyped scenario from making a giant world.
constexpr int kMaxItems = 5000;
// Each bound is the largest count still accepted; Reader::array and Reader::number refuse anything
// above it.
constexpr int kMaxBuyers = 5000;
// Also caps the declared winners of a lot.
constexpr int kMaxPerItem = 1000;  // bids or purchases of one item
constexpr int kMaxQuantity = 100000;

// Reads one scenario's JSON, naming the place of the first fault it finds.
class Reader
{
public:
    // The time is handed in once and kept, so all relative times of a scenario count from the same
    // instant even when its clock is the real one.
    Reader(const QString& name, const QDateTime& now)
        : m_name(name)
        , m_now(now)
    {
    }

    // Never returns, which lets the callers go on as if the value were good and lets time() end in
    // a call of it without a return statement.
    [[noreturn]] void fail(const QString& where, const QString& what) const
    {
        throw ScenarioError(QStringLiteral("scenario %1 is damaged: %2: %3").arg(m_name, where, what));
    }

    // Guards the optional fields: without it a misspelled "shiping" would be passed over and the
    // fallback used in silence. A field added to a section has to be added to that section's list
    // here too.
    void onlyKnown(const QJsonObject& o, const QString& where, std::initializer_list<const char*> known) const
    {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool found = false;
            for (const char* k : known)
                found = found || it.key() == QLatin1String(k);
            if (!found)
                fail(where, QStringLiteral("unknown field \"%1\"").arg(it.key()));
        }
    }

    QJsonObject object(const QJsonValue& v, const QString& where) const
    {
        if (!v.isObject())
            fail(where, QStringLiteral("not an object"));
        return v.toObject();
    }

    // A missing list is the same as an empty one. A JSON null is not missing: it fails as "not a
    // list". Exactly max entries are still accepted.
    QJsonArray array(const QJsonObject& o, const char* key, const QString& where, int max) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return QJsonArray();
        if (!v.isArray())
            fail(at(where, key), QStringLiteral("not a list"));
        if (v.toArray().size() > max)
            fail(at(where, key), QStringLiteral("more than %1 entries").arg(max));
        return v.toArray();
    }

    // A required text has to be there and hold more than blanks. An optional one gets the fallback
    // only when the field is absent; an empty text that is present comes back empty, which several
    // callers use to say "none". The text is not trimmed here.
    QString text(const QJsonObject& o, const char* key, const QString& where, bool required,
                 const QString& fallback = QString(), int maxLength = 2000) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (required)
                fail(where, QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
            return fallback;
        }
        if (!v.isString())
            fail(at(where, key), QStringLiteral("not a text"));
        const QString s = v.toString();
        if (required && s.trimmed().isEmpty())
            fail(at(where, key), QStringLiteral("empty"));
        if (s.size() > maxLength)
            fail(at(where, key), QStringLiteral("longer than %1 characters").arg(maxLength));
        return s;
    }

    // The fallback is returned without a range check, so a caller can choose one outside the range
    // to mean "not given", as the failures list does with page 0.
    int number(const QJsonObject& o, const char* key, const QString& where, int min, int max, int fallback) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        const double d = v.toDouble();
        // In range before the conversion to a whole number, which a larger value overflows.
        if (!v.isDouble() || d < min || d > max || d != static_cast<double>(static_cast<long long>(d)))
            fail(at(where, key), QStringLiteral("not a whole number from %1 to %2").arg(min).arg(max));
        return static_cast<int>(d);
    }

    // Absent means false. Fields that are true by default are therefore tested with contains
    // first, and only then read through this.
    bool flag(const QJsonObject& o, const char* key, const QString& where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return false;
        if (!v.isBool())
            fail(at(where, key), QStringLiteral("not true or false"));
        return v.toBool();
    }

    // Amounts are texts ("12.50"), so that no binary fraction comes near money.
    std::int64_t money(const QJsonObject& o, const char* key, const QString& where, bool required) const
    {
        // An optional amount that is absent or empty is 0. A required one cannot be empty, since
        // text() has already refused it.
        const QString s = text(o, key, where, required);
        if (s.isEmpty() && !required)
            return 0;
        // No sign is accepted, so amounts are never negative. Blanks around the amount are not
        // accepted either.
        static const QRegularExpression amount(QStringLiteral("^([0-9]{1,7})(?:\\.([0-9]{1,2}))?$"));
        const QRegularExpressionMatch m = amount.match(s);
        // The decimals are filled up on the right before they count as cents: "12.5" gives 1200 +
        // 50 = 1250, and "12" has no second part and gives 1200.
        if (!m.hasMatch())
            fail(at(where, key), QStringLiteral("\"%1\" is not an amount such as \"12.50\"").arg(s));
        // At most seven digits and two decimals: whole cents, nothing near a binary fraction.
        return m.captured(1).toLongLong() * 100 + m.captured(2).leftJustified(2, QLatin1Char('0')).toLongLong();
    }

    // "now", "+2d4h30m", "-3d" from the scenario's clock, or "mmm-dd-yyyy hh:mm:ss".
    QDateTime time(const QJsonObject& o, const char* key, const QString& where, bool required) const
    {
        // An optional time that is absent or blank comes back as an invalid QDateTime, which
        // callers take as "not set".
        const QString s = text(o, key, where, required).trimmed();
        if (s.isEmpty())
            return QDateTime();
        if (s == QLatin1String("now"))
            return m_now;
        // Days, hours and minutes stand in this order and each may be left out. The digit limits
        // keep the sum of seconds far inside 64 bits.
        static const QRegularExpression relative(
            QStringLiteral("^([+-])(?:(\\d{1,4})d)?\\s*(?:(\\d{1,5})h)?\\s*(?:(\\d{1,6})m)?$"));
        const QRegularExpressionMatch m = relative.match(s);
        // A sign alone also matches the pattern, since all three parts are optional, so at least
        // one of them must be there. "+2d4h30m" gives 172800 + 14400 + 1800 = 189000 seconds.
        if (m.hasMatch() && (m.hasCaptured(2) || m.hasCaptured(3) || m.hasCaptured(4))) {
            const qint64 secs = m.captured(2).toLongLong() * 86400 + m.captured(3).toLongLong() * 3600
                                + m.captured(4).toLongLong() * 60;
            const QDateTime when = m_now.addSecs(m.captured(1) == QLatin1String("-") ? -secs : secs);
            if (!writableTime(when))
                fail(at(where, key), QStringLiteral("\"%1\" is outside the years 0001 to 9999").arg(s));
            return when;
        }
        // Whatever is not relative is tried as a written date before it is refused.
        if (const auto when = readDateTimeText(s))
            return *when;
        fail(at(where, key), QStringLiteral("\"%1\" is not a time (\"now\", \"+2d4h\", \"-30m\" or "
                                            "\"mmm-dd-yyyy hh:mm:ss\")")
                                 .arg(s));
    }

    QDateTime now() const { return m_now; }

    // Builds the path shown in a fault, such as "items[0].bids[2].amount". For a field of the root
    // object the place is empty and the key stands alone, without a leading point.
    static QString at(const QString& where, const char* key)
    {
        return where.isEmpty() ? QLatin1String(key) : where + QLatin1Char('.') + QLatin1String(key);
    }
    // Positions count from 0, as the lists do in the code.
    static QString at(const QString& where, qsizetype index)
    {
        return QStringLiteral("%1[%2]").arg(where).arg(index);
    }

private:
    QString m_name;
    // Invalid in the first Reader of readScenario, which serves only until the clock is known.
    QDateTime m_now;
};

// Without a "seller" section the world keeps the seller it was made with. When the section is
// there, the user ID and the password are both required.
void readSeller(const Reader& r, const QJsonObject& root, World& w)
{
    if (!root.contains(QLatin1String("seller")))
        return;
    const QString where = QStringLiteral("seller");
    const QJsonObject s = r.object(root.value(QLatin1String("seller")), where);
    r.onlyKnown(s, where, {"userid", "password", "email", "feedback", "paypal", "postal", "store"});
    w.sellerid = r.text(s, "userid", where, true, QString(), 64);
    w.password = r.text(s, "password", where, true, QString(), 64);
    // Without an e-mail address one is made from the user ID, which therefore has to be read
    // first.
    w.sellerEmail = r.text(s, "email", where, false, w.sellerid + QStringLiteral("@example.com"), 128);
    w.sellerFeedback = r.number(s, "feedback", where, 0, 10000000, 0);
    // A seller has a store unless the scenario says otherwise.
    w.sellerHasStore = !s.contains(QLatin1String("store")) || r.flag(s, "store", where);
    // These defaults have to be set before readSignIn runs: it passes the current values as
    // fallbacks, so a "paypal" section that gives only a password keeps the seller's e-mail
    // address.
    w.paypalEmail = w.sellerEmail;
    w.paypalPassword = w.password;
    w.postalUserid = w.sellerid;
    w.postalPassword = w.password;
    // PayPal's and the postal service's sign-ins default to the seller's own.
    const auto readSignIn = [&](const char* site, const char* idField, QString& id, QString& pass) {
        if (!s.contains(QLatin1String(site)))
            return;
        const QString at = where + QLatin1Char('.') + QLatin1String(site);
        const QJsonObject o = r.object(s.value(QLatin1String(site)), at);
        r.onlyKnown(o, at, {idField, "password"});
        id = r.text(o, idField, at, false, id, 128);
        pass = r.text(o, "password", at, false, pass, 64);
    };
    readSignIn("paypal", "email", w.paypalEmail, w.paypalPassword);
    readSignIn("postal", "userid", w.postalUserid, w.postalPassword);
}

// Items, checkouts and payments look their members up in w.buyers, so this runs before their
// readers.
void readBuyers(const Reader& r, const QJsonObject& root, World& w)
{
    const QJsonArray list = r.array(root, "buyers", QString(), kMaxBuyers);
    QSet<QString> seen;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString where = Reader::at(QStringLiteral("buyers"), i);
        const QJsonObject o = r.object(list.at(i), where);
        r.onlyKnown(o, where,
                    {"userid", "email", "name", "street", "street2", "city", "state", "zip", "country", "feedback", "private"});
        SimBuyer b;
        b.userid = r.text(o, "userid", where, true, QString(), 64);
        // IDs are compared in lower case, so "Anna" and "anna" count as the same member. The
        // spelling of the scenario is what gets stored.
        if (seen.contains(b.userid.toLower()))
            r.fail(where, QStringLiteral("the user ID \"%1\" is there twice").arg(b.userid));
        seen.insert(b.userid.toLower());
        b.email = r.text(o, "email", where, true, QString(), 128);
        b.name = r.text(o, "name", where, true, QString(), 128);
        // Two to four lines: the name, no street line, one or two, and the city's line.
        b.street = r.text(o, "street", where, false, QString(), 128);
        b.street2 = r.text(o, "street2", where, false, QString(), 128);
        if (b.street.isEmpty() && !b.street2.isEmpty())
            r.fail(Reader::at(where, "street2"), QStringLiteral("a second street line without a first"));
        // Without a city eBay has no address of the member (a ZIP alone is no address, but pages show
        // it); without a ZIP the address has none.
        b.city = r.text(o, "city", where, false, QString(), 64);
        b.state = r.text(o, "state", where, false, QString(), 64);
        b.zip = r.text(o, "zip", where, false, QString(), 16);
        // A buyer with no address at all passes, and so does one with a ZIP alone; a street or a
        // state without a city does not.
        if (b.city.isEmpty() && (!b.street.isEmpty() || !b.state.isEmpty()))
            r.fail(where, QStringLiteral("an address without a city"));
        // The fallback is the country a new SimBuyer starts with.
        b.country = r.text(o, "country", where, false, b.country, 64);
        b.feedback = r.number(o, "feedback", where, -1000, 10000000, 0);
        b.hidden = r.flag(o, "private", where);
        w.buyers.push_back(b);
    }
}

// The winners table of a lot as its page lists it, when it is not made from the bids: in the order
// listed, each with the pieces won (0: outbid, or listed without a piece while pieces were left) and
// the transaction, which an empty text leaves off the table.
void readWinners(const Reader& r, const QJsonObject& o, const QString& where, const World& w, SimItem& it)
{
    // Returning here leaves declaredWinners unset, which is not the same as an empty "winners"
    // list: that one sets a declared table without entries.
    if (!o.contains(QLatin1String("winners")))
        return;
    const QString at = Reader::at(where, "winners");
    if (it.quantity < 2)
        r.fail(at, QStringLiteral("only a multi-quantity auction has a winners table"));
    // "winnersListed" tells how to make the table from the bids, which has no meaning once the
    // table is written out.
    if (o.contains(QLatin1String("winnersListed")))
        r.fail(at, QStringLiteral("a table listed as declared has no \"winnersListed\""));
    const QJsonArray list = r.array(o, "winners", where, kMaxPerItem);
    std::vector<SimLotWinner> winners;
    // Adds up the pieces over the entries, so that several winners together cannot take more than
    // the lot has, even where each one alone would fit.
    int pieces = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString ww = Reader::at(at, i);
        const QJsonObject wo = r.object(list.at(i), ww);
        r.onlyKnown(wo, ww, {"bidder", "won", "wanted", "transid", "extraCells", "shownFrom", "zip"});
        SimLotWinner winner;
        winner.bidder = r.text(wo, "bidder", ww, true, QString(), 64);
        if (!w.buyer(winner.bidder))
            r.fail(Reader::at(ww, "bidder"), QStringLiteral("\"%1\" is not among the buyers").arg(winner.bidder));
        winner.won = r.number(wo, "won", ww, 0, it.quantity, 0);
        // Without "wanted" the bidder wanted what was won, or one piece if nothing was won.
        winner.wanted = r.number(wo, "wanted", ww, 1, it.quantity, std::max(winner.won, 1));
        if (winner.won > winner.wanted)
            r.fail(Reader::at(ww, "won"), QStringLiteral("more pieces won than wanted"));
        pieces += winner.won;
        if (pieces > it.quantity)
            r.fail(ww, QStringLiteral("more pieces won than the lot has"));
        // The default is the item number's last six digits and a count from 501: the first winner
        // of item 1234567890 gets 567890501. The count has at least three digits and grows to four
        // from the 500th winner on. An empty text in the scenario replaces the default and stays
        // empty.
        winner.transid = r.text(wo, "transid", ww, false,
                                QStringLiteral("%1%2").arg(it.itemnumber.right(6)).arg(i + 501, 3, 10, QLatin1Char('0')), 19);
        winner.extraCells = r.number(wo, "extraCells", ww, 0, 20, 0);
        if (wo.contains(QLatin1String("shownFrom")))
            winner.shownFrom = r.time(wo, "shownFrom", ww, true);
        // The ZIP the table shows for this winner; an empty one, none.
        if (wo.contains(QLatin1String("zip")))
            winner.zip = r.text(wo, "zip", ww, false, QString(), 16);
        winners.push_back(winner);
    }
    // Stored only after every entry has passed.
    it.declaredWinners = winners;
}

// Reads the listings with their bids, winners or purchases. The buyers and the seller's user ID
// must already be in the world.
void readItems(const Reader& r, const QJsonObject& root, World& w)
{
    const QJsonArray list = r.array(root, "items", QString(), kMaxItems);
    QSet<QString> seen;
    static const QRegularExpression digits(QStringLiteral("^\\d{1,19}$"));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString where = Reader::at(QStringLiteral("items"), i);
        const QJsonObject o = r.object(list.at(i), where);
        // The fields of all formats together. Those that do not belong to the item's own format
        // are refused later, once the format is known.
        r.onlyKnown(o, where, {"itemnumber", "title", "description", "format", "startingbid", "reserve", "price",
                               "quantity", "shipping", "starts", "ends", "bids", "purchases", "seller",
                               "winnersListed", "currentPrice", "winners", "relistedAs", "winnersShownFrom",
                               "checkoutByItem"});
        SimItem it;
        it.itemnumber = r.text(o, "itemnumber", where, true, QString(), 19);
        // Checked before anything is derived from the number; the default transaction IDs take its
        // last six digits.
        if (!digits.match(it.itemnumber).hasMatch())
            r.fail(Reader::at(where, "itemnumber"), QStringLiteral("\"%1\" is not an item number").arg(it.itemnumber));
        if (seen.contains(it.itemnumber))
            r.fail(where, QStringLiteral("the item number %1 is there twice").arg(it.itemnumber));
        seen.insert(it.itemnumber);
        it.title = r.text(o, "title", where, true, QString(), 80);
        it.seller = r.text(o, "seller", where, false, QString(), 64).trimmed();
        // An empty seller stands for the scenario's own seller, so naming that member outright, in
        // whatever case, is turned into the same form.
        if (it.seller.compare(w.sellerid, Qt::CaseInsensitive) == 0)
            it.seller.clear();
        it.description = r.text(o, "description", where, false, QString(), 20000);
        const QString format = r.text(o, "format", where, false, QStringLiteral("auction"));
        if (format == QLatin1String("auction"))
            it.format = ListingFormat::Auction;
        else if (format == QLatin1String("fixed"))
            it.format = ListingFormat::FixedPrice;
        else if (format == QLatin1String("store"))
            it.format = ListingFormat::Store;
        else
            r.fail(Reader::at(where, "format"), QStringLiteral("\"%1\" is none of auction, fixed, store").arg(format));
        it.store = it.format == ListingFormat::Store;
        it.shippingCents = r.money(o, "shipping", where, false);
        it.startsAt = r.time(o, "starts", where, true);
        // Auctions and fixed-price items need an end; a store item may leave it out.
        it.endsAt = r.time(o, "ends", where, it.format != ListingFormat::Store);
        if (!it.endsAt.isValid())
            it.endsAt = it.startsAt.addDays(30);  // a store item runs for 30 days at a time
        // Adding the 30 days can pass the last year that can be written, although the start itself
        // was checked.
        if (!writableTime(it.endsAt))
            r.fail(Reader::at(where, "starts"), QStringLiteral("its 30 days run past the year 9999"));
        // An end equal to the start is refused as well.
        if (it.endsAt <= it.startsAt)
            r.fail(where, QStringLiteral("it ends before it starts"));
        if (it.format == ListingFormat::Auction) {
            for (const char* key : {"price", "purchases"}) {
                if (o.contains(QLatin1String(key)))
                    r.fail(where, QStringLiteral("an auction has no \"%1\"").arg(QLatin1String(key)));
            }
            it.startingbidCents = r.money(o, "startingbid", where, true);
            it.reserveCents = r.money(o, "reserve", where, false);
            // A quantity of 2 or more makes the auction a lot; the checks for winners, withdrawn
            // bids and "currentPrice" all go by this value, so it is read before them.
            it.quantity = r.number(o, "quantity", where, 1, kMaxQuantity, 1);
            // How the winners table of an ended multi-quantity auction lists its bidders.
            const QString listed = r.text(o, "winnersListed", where, false, QStringLiteral("all bidders"));
            if (listed != QLatin1String("all bidders") && listed != QLatin1String("winners only"))
                r.fail(Reader::at(where, "winnersListed"), QStringLiteral("neither \"all bidders\" nor \"winners only\""));
            // Tests for the field itself, so even the default value written out is refused on an
            // auction of one piece.
            if (o.contains(QLatin1String("winnersListed")) && it.quantity < 2)
                r.fail(Reader::at(where, "winnersListed"), QStringLiteral("only a multi-quantity auction has a winners table"));
            it.winnersOnly = listed == QLatin1String("winners only");
            const QJsonArray bids = r.array(o, "bids", where, kMaxPerItem);
            // The amount of the bid before. Bids have to rise strictly, and a withdrawn bid counts
            // like any other here: after 10.00 and a retracted 12.00, the next one has to be above
            // 12.00.
            std::int64_t highest = 0;
            for (qsizetype b = 0; b < bids.size(); ++b) {
                const QString bw = Reader::at(Reader::at(where, "bids"), b);
                const QJsonObject bo = r.object(bids.at(b), bw);
                r.onlyKnown(bo, bw, {"bidder", "amount", "at", "quantity", "extraCells", "retracted", "cancelled"});
                SimBid bid;
                bid.bidder = r.text(bo, "bidder", bw, true, QString(), 64);
                if (!w.buyer(bid.bidder))
                    r.fail(Reader::at(bw, "bidder"), QStringLiteral("\"%1\" is not among the buyers").arg(bid.bidder));
                bid.amountCents = r.money(bo, "amount", bw, true);
                // One bid may ask for at most the whole lot.
                bid.quantity = r.number(bo, "quantity", bw, 1, it.quantity, 1);
                bid.extraCells = r.number(bo, "extraCells", bw, 0, 20, 0);
                // Retracted by the bidder, or cancelled by the seller: listed apart in a lot's history.
                const bool retracted = r.flag(bo, "retracted", bw);
                const bool cancelled = r.flag(bo, "cancelled", bw);
                if ((retracted || cancelled) && it.quantity < 2)
                    r.fail(bw, QStringLiteral("only a bid of a multi-quantity auction is taken back here"));
                if (retracted && cancelled)
                    r.fail(bw, QStringLiteral("a bid is retracted or cancelled, not both"));
                bid.withdrawal = retracted ? Withdrawal::Retracted : cancelled ? Withdrawal::Cancelled : Withdrawal::None;
                // A first bid of 0.00 stands where the listing starts at 0.00 (a sold item with a bid of nothing).
                if (bid.amountCents < it.startingbidCents || (!it.bidHistory.empty() && bid.amountCents <= highest))
                    r.fail(Reader::at(bw, "amount"), QStringLiteral("below the starting bid or not above the bid before"));
                highest = bid.amountCents;
                bid.at = r.time(bo, "at", bw, true);
                // Both ends count as inside, so a bid in the last second is accepted.
                if (bid.at < it.startsAt || bid.at > it.endsAt)
                    r.fail(Reader::at(bw, "at"), QStringLiteral("outside the time the item runs"));
                // Bids are listed in the order made; the amounts above are checked in that order.
                if (!it.bidHistory.empty() && bid.at < it.bidHistory.back().at)
                    r.fail(Reader::at(bw, "at"), QStringLiteral("before the bid listed before it"));
                it.bidHistory.push_back(bid);
            }
            // The price a lot without a bid shows, when it is not its starting price.
            if (o.contains(QLatin1String("currentPrice"))) {
                if (it.quantity < 2 || !it.bidHistory.empty())
                    r.fail(Reader::at(where, "currentPrice"), QStringLiteral("only a multi-quantity auction without a bid shows one"));
                it.shownPriceCents = r.money(o, "currentPrice", where, true);
            }
            // Comes after the item number, quantity and bids, since it uses the first two for its
            // checks and defaults.
            readWinners(r, o, where, w, it);
            if (o.contains(QLatin1String("winnersShownFrom"))) {
                if (it.quantity < 2)
                    r.fail(Reader::at(where, "winnersShownFrom"), QStringLiteral("only a multi-quantity auction has a winners table"));
                it.winnersShownFrom = r.time(o, "winnersShownFrom", where, true);
            }
        } else {
            // The auction fields, refused for fixed-price and store items alike; the message says
            // "fixed-price" for both.
            for (const char* key : {"startingbid", "reserve", "bids", "winnersListed", "currentPrice", "winners",
                                    "winnersShownFrom"}) {
                if (o.contains(QLatin1String(key)))
                    r.fail(where, QStringLiteral("a fixed-price item has no \"%1\"").arg(QLatin1String(key)));
            }
            it.priceCents = r.money(o, "price", where, true);
            // The price is kept as the starting bid too, so both fields hold the same amount for
            // these formats.
            it.startingbidCents = it.priceCents;
            it.quantity = r.number(o, "quantity", where, 1, kMaxQuantity, 1);
            const QJsonArray purchases = r.array(o, "purchases", where, kMaxPerItem);
            int total = 0;
            for (qsizetype p = 0; p < purchases.size(); ++p) {
                const QString pw = Reader::at(Reader::at(where, "purchases"), p);
                const QJsonObject po = r.object(purchases.at(p), pw);
                r.onlyKnown(po, pw, {"buyer", "quantity", "at", "transid", "offer", "zip", "price", "extraCells",
                                     "paypalTransid"});
                SimPurchase purchase;
                purchase.buyer = r.text(po, "buyer", pw, true, QString(), 64);
                if (!w.buyer(purchase.buyer))
                    r.fail(Reader::at(pw, "buyer"), QStringLiteral("\"%1\" is not among the buyers").arg(purchase.buyer));
                purchase.quantity = r.number(po, "quantity", pw, 1, kMaxQuantity, 1);
                purchase.extraCells = r.number(po, "extraCells", pw, 0, 20, 0);
                // Kept over all purchases and checked at each one, so the fault names the purchase
                // that goes past the stock: with 5 pieces, purchases of 3 and 3 fail at the
                // second.
                total += purchase.quantity;
                if (total > it.quantity)
                    r.fail(pw, QStringLiteral("more pieces bought than the item has"));
                purchase.at = r.time(po, "at", pw, true);
                if (purchase.at < it.startsAt || purchase.at > it.endsAt)
                    r.fail(Reader::at(pw, "at"), QStringLiteral("outside the time the item runs"));
                // In the order made, so that the purchase that sells the last piece ends the item.
                if (!it.purchases.empty() && purchase.at < it.purchases.back().at)
                    r.fail(Reader::at(pw, "at"), QStringLiteral("before the purchase listed before it"));
                // A best offer the seller accepted: below (or at) the listing's price.
                if (po.contains(QLatin1String("offer"))) {
                    purchase.offerCents = r.money(po, "offer", pw, true);
                    if (purchase.offerCents <= 0 || purchase.offerCents > it.priceCents)
                        r.fail(Reader::at(pw, "offer"), QStringLiteral("not above 0 and at most the price"));
                }
                // A price of its own: the seller revised the listing's price before or after it.
                if (po.contains(QLatin1String("price"))) {
                    // offerCents is above 0 only when an "offer" was read just before, because an
                    // offer of 0 has been refused. The two prices exclude each other.
                    if (purchase.offerCents > 0)
                        r.fail(Reader::at(pw, "price"), QStringLiteral("a best offer has its own price already"));
                    purchase.priceCents = r.money(po, "price", pw, true);
                    if (purchase.priceCents <= 0)
                        r.fail(Reader::at(pw, "price"), QStringLiteral("not above 0"));
                }
                // A ZIP of its own; an empty one ships without a ZIP.
                if (po.contains(QLatin1String("zip")))
                    purchase.zip = r.text(po, "zip", pw, false, QString(), 16);
                // The PayPal transaction the table shows, when not the checkout's.
                purchase.paypalTransid = r.text(po, "paypalTransid", pw, false, QString(), 19);
                // The item number's last six digits and the purchase's position from 1: the first
                // purchase of item 1234567890 gets 567890001. Declared winners count from 501
                // instead.
                purchase.transid = r.text(po, "transid", pw, false,
                                          QStringLiteral("%1%2").arg(it.itemnumber.right(6)).arg(p + 1, 3, 10, QLatin1Char('0')), 19);
                it.purchases.push_back(purchase);
            }
        }
        it.relistedAs = r.text(o, "relistedAs", where, false, QString(), 19);
        // The end has to lie at or before the scenario's time. Only the date of the end counts
        // here, not whether all pieces are sold.
        if (!it.relistedAs.isEmpty() && (!it.endsAt.isValid() || it.endsAt > r.now()))
            r.fail(Reader::at(where, "relistedAs"), QStringLiteral("a listing that has not ended is not relisted"));
        // eBay finds the checkout of this item's one sale by its number alone.
        it.checkoutByItem = r.flag(o, "checkoutByItem", where);
        if (it.checkoutByItem && it.quantity < 2)
            r.fail(Reader::at(where, "checkoutByItem"), QStringLiteral("an item of one piece is found by its number anyway"));
        w.items.push_back(it);
    }
    // A relisted item names a listing of the scenario, which may come after it.
    for (qsizetype i = 0; i < qsizetype(w.items.size()); ++i) {
        // Runs only after all items are in the world, so a listing may name one that stands
        // further down. An item cannot name itself.
        const QString again = w.items[size_t(i)].relistedAs;
        if (!again.isEmpty() && (again == w.items[size_t(i)].itemnumber || !w.item(again)))
            r.fail(Reader::at(Reader::at(QStringLiteral("items"), i), "relistedAs"),
                   QStringLiteral("no other item %1").arg(again));
    }
}

// Whether `buyer` has bought the item once all its bids or purchases are made: the last (highest)
// bid of an auction when it meets the reserve, any bidder or listed winner of a lot, any purchase of
// a fixed-price or store item.
bool buys(const SimItem& item, const QString& buyer)
{
    // User IDs are compared without regard to case, like the duplicate check of readBuyers.
    const auto same = [&buyer](const QString& userid) { return userid.compare(buyer, Qt::CaseInsensitive) == 0; };
    if (item.format == ListingFormat::Auction) {
        // For a lot it is enough to have bid at all; a withdrawn bid counts here too, as does a
        // listed winner who won no pieces.
        if (item.quantity > 1) {
            const bool listed = item.declaredWinners
                                && std::any_of(item.declaredWinners->begin(), item.declaredWinners->end(),
                                               [&](const SimLotWinner& w) { return same(w.bidder); });
            return listed || std::any_of(item.bidHistory.begin(), item.bidHistory.end(),
                                         [&](const SimBid& b) { return same(b.bidder); });
        }
        if (item.bidHistory.empty())
            return false;
        // The last bid is the highest because readItems accepts only rising amounts. On an auction
        // of one piece it cannot be withdrawn either, so it decides alone.
        const SimBid& last = item.bidHistory.back();
        return same(last.bidder) && last.amountCents >= item.reserveCents;
    }
    return std::any_of(item.purchases.begin(), item.purchases.end(),
                       [&](const SimPurchase& p) { return same(p.buyer); });
}

// Whether an auction of one piece sells to nobody: no bid, or the reserve not met. eBay may still
// keep a checkout record of it (a second chance offered, a bidder who went through checkout anyway):
// it stands on the checkout list and no sale comes of it.
bool sellsToNobody(const SimItem& item)
{
    // The test for an empty history has to come first, since back() needs a bid. With a reserve of
    // 50.00 and a last bid of 45.00 the item counts as unsold; a bid equal to the reserve sells.
    return item.format == ListingFormat::Auction && item.quantity == 1
           && (item.bidHistory.empty() || item.bidHistory.back().amountCents < item.reserveCents);
}

// Needs the buyers and the items in the world. A buyer may have several records for the same item,
// so no duplicates are looked for.
void readCheckouts(const Reader& r, const QJsonObject& root, World& w)
{
    const QJsonArray list = r.array(root, "checkouts", QString(), kMaxItems);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString where = Reader::at(QStringLiteral("checkouts"), i);
        const QJsonObject o = r.object(list.at(i), where);
        r.onlyKnown(o, where, {"item", "buyer", "shipping", "insurance", "tax", "completed", "paid", "method", "paypalTransid",
                               "record", "buyerShown", "shipTo", "unsold", "buyerOnly", "asTyped"});
        SimCheckout c;
        c.itemnumber = r.text(o, "item", where, true, QString(), 19);
        // Points into w.items, which must not grow while the pointer is in use; this function adds
        // to w.checkouts only.
        const SimItem* item = w.item(c.itemnumber);
        if (!item)
            r.fail(Reader::at(where, "item"), QStringLiteral("no item %1").arg(c.itemnumber));
        c.buyer = r.text(o, "buyer", where, true, QString(), 64);
        if (!w.buyer(c.buyer))
            r.fail(Reader::at(where, "buyer"), QStringLiteral("\"%1\" is not among the buyers").arg(c.buyer));
        // A record of an auction that sold to nobody says so ("unsold": true); any other names a buyer.
        // The seller's checkout list may hold records of another member's items too (eBay files a
        // checkout under the wrong seller now and then): whoever bought those, no sale of the seller's
        // comes of them. A buyer who went through checkout again has a record for each time.
        if (r.flag(o, "unsold", where)) {
            if (!sellsToNobody(*item))
                r.fail(Reader::at(where, "unsold"), QStringLiteral("item %1 is no auction that sold to nobody").arg(c.itemnumber));
        } else if (w.owns(*item) && !buys(*item, c.buyer)) {
            r.fail(Reader::at(where, "buyer"), QStringLiteral("\"%1\" did not buy item %2").arg(c.buyer, c.itemnumber));
        }
        // Without "shipping" the item's own shipping charge applies; a "0.00" written out means
        // none.
        c.shippingCents = o.contains(QLatin1String("shipping")) ? r.money(o, "shipping", where, true) : item->shippingCents;
        c.insuranceCents = r.money(o, "insurance", where, false);
        c.taxCents = r.money(o, "tax", where, false);
        // Left invalid when absent, so a checkout may be neither completed nor paid.
        c.completedAt = r.time(o, "completed", where, false);
        c.paidAt = r.time(o, "paid", where, false);
        c.method = r.text(o, "method", where, false, c.method, 32);
        c.paypalTransid = r.text(o, "paypalTransid", where, false, QString(), 19);
        // The record counts as kept unless the scenario says false.
        c.record = !o.contains(QLatin1String("record")) || r.flag(o, "record", where);
        // The member the page names, when eBay shows another one (or the buyer's ID in other letters).
        c.buyerShown = r.text(o, "buyerShown", where, false, QString(), 64);
        // Compared exactly, so the same ID in other letters is kept as a name to show, while a
        // plain repetition is dropped.
        if (c.buyerShown == c.buyer)
            c.buyerShown.clear();
        // The page names the buyer and shows nothing of where the sale ships.
        c.buyerOnly = r.flag(o, "buyerOnly", where);
        // The page writes the address as typed, not in capitals.
        c.asTyped = r.flag(o, "asTyped", where);
        // Without "shipTo" the checkout's field stays unset. When it is there, only the name is
        // required.
        if (o.contains(QLatin1String("shipTo"))) {
            const QString at = Reader::at(where, "shipTo");
            const QJsonObject a = r.object(o.value(QLatin1String("shipTo")), at);
            r.onlyKnown(a, at, {"name", "street", "street2", "city", "state", "zip", "country", "lines"});
            SimAddress to;
            to.name = r.text(a, "name", at, true, QString(), 128);
            to.street = r.text(a, "street", at, false, QString(), 128);
            to.street2 = r.text(a, "street2", at, false, QString(), 128);
            to.city = r.text(a, "city", at, false, QString(), 64);
            to.state = r.text(a, "state", at, false, QString(), 64);
            to.zip = r.text(a, "zip", at, false, QString(), 16);
            to.country = r.text(a, "country", at, false, to.country, 64);
            if (to.street.isEmpty() && !to.street2.isEmpty())
                r.fail(Reader::at(at, "street2"), QStringLiteral("a second street line without a first"));
            // Free text: the lines after the name as typed, in place of the street and the city.
            const QJsonArray typed = r.array(a, "lines", at, 4);
            // Each line is tested without its outer blanks but stored exactly as typed.
            for (qsizetype l = 0; l < typed.size(); ++l) {
                if (!typed.at(l).isString() || typed.at(l).toString().trimmed().isEmpty())
                    r.fail(Reader::at(Reader::at(at, "lines"), l), QStringLiteral("not a line of text"));
                to.typedLines << typed.at(l).toString();
            }
            // Street, city and state may not stand beside typed lines; the ZIP and the country
            // may.
            if (!to.typedLines.isEmpty() && (!to.street.isEmpty() || !to.city.isEmpty() || !to.state.isEmpty()))
                r.fail(Reader::at(at, "lines"), QStringLiteral("typed lines stand in place of the street and the city"));
            // A ZIP alone: the page shows the ZIP and no address.
            if (!to.known() && (!to.street.isEmpty() || !to.state.isEmpty()))
                r.fail(at, QStringLiteral("an address without a city"));
            c.shipTo = to;
        }
        w.checkouts.push_back(c);
    }
}

// The payments PayPal lists besides those of checkouts. Each names its payer by eBay user ID (a
// buyer of the scenario), or gives the payer's name, e-mail and address as PayPal shows them.
// The account status pages: the fee credits of the seller's items, their order and page size.
void readFeeCredits(const Reader& r, const QJsonObject& root, World& w)
{
    // Only these two wordings are accepted, so the comparison below leaves exactly one other case.
    const QString listed = r.text(root, "feesListed", QString(), false, QStringLiteral("newest first"));
    if (listed != QLatin1String("oldest first") && listed != QLatin1String("newest first"))
        r.fail(QStringLiteral("feesListed"), QStringLiteral("neither \"oldest first\" nor \"newest first\""));
    w.feesNewestFirst = listed == QLatin1String("newest first");
    // The fallback is also the largest page size, so without the field a page takes up to 500
    // credits.
    w.feesPerPage = r.number(root, "feesPerPage", QString(), 1, 500, 500);
    const QJsonArray credits = r.array(root, "feeCredits", QString(), 1000);
    for (qsizetype i = 0; i < credits.size(); ++i) {
        const QString where = Reader::at(QStringLiteral("feeCredits"), i);
        const QJsonObject o = r.object(credits.at(i), where);
        r.onlyKnown(o, where, {"item", "at", "type", "amount"});
        SimFee credit;
        credit.itemnumber = r.text(o, "item", where, true, QString(), 24).trimmed();
        // A credit has to belong to an item of the scenario, which is why the items are read
        // first.
        if (!w.item(credit.itemnumber))
            r.fail(Reader::at(where, "item"), QStringLiteral("no item %1").arg(credit.itemnumber));
        credit.at = r.time(o, "at", where, true);
        credit.type = r.text(o, "type", where, false, QStringLiteral("Final Value Fee"), 64);
        credit.cents = r.money(o, "amount", where, true);
        w.feeCredits.push_back(credit);
    }
}

// Reads payments that belong to no checkout record. It must follow readCheckouts, whose
// transaction IDs count as taken.
void readPayments(const Reader& r, const QJsonObject& root, World& w)
{
    const QJsonArray list = r.array(root, "payments", QString(), kMaxItems);
    // A transaction ID as PayPal's pages carry it in an address: letters, digits and a few marks.
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9&#?%'\" ._-]{1,24}$"));
    QSet<QString> seen;
    // A checkout without an ID of its own has one derived from its item and buyer. Adding that one
    // too keeps a listed payment from using an ID that a checkout already stands for.
    for (const SimCheckout& c : w.checkouts)
        seen.insert(c.paypalTransid.isEmpty() ? paypalTransidFor(c.itemnumber, c.buyer) : c.paypalTransid);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString where = Reader::at(QStringLiteral("payments"), i);
        const QJsonObject o = r.object(list.at(i), where);
        r.onlyKnown(o, where, {"id", "buyer", "payer", "at", "status", "invoice", "note", "shipping", "insurance", "tax",
                               "discount", "cart", "confirmed", "priorityMail", "lines"});
        SimPayment p;
        p.transid = r.text(o, "id", where, true, QString(), 24);
        if (!id.match(p.transid).hasMatch())
            r.fail(Reader::at(where, "id"), QStringLiteral("\"%1\" is no transaction ID").arg(p.transid));
        if (seen.contains(p.transid))
            r.fail(Reader::at(where, "id"), QStringLiteral("the transaction ID \"%1\" is there twice").arg(p.transid));
        seen.insert(p.transid);
        p.buyer = r.text(o, "buyer", where, false, QString(), 64);
        if (!p.buyer.isEmpty()) {
            const SimBuyer* b = w.buyer(p.buyer);
            if (!b)
                r.fail(Reader::at(where, "buyer"), QStringLiteral("\"%1\" is not among the buyers").arg(p.buyer));
            // Copies the member's data, so the "payer" section below can change it for this
            // payment without touching the buyer in the world.
            p.payer = *b;
        }
        if (o.contains(QLatin1String("payer"))) {
            const QString at = Reader::at(where, "payer");
            const QJsonObject po = r.object(o.value(QLatin1String("payer")), at);
            r.onlyKnown(po, at, {"name", "email", "street", "street2", "city", "state", "zip", "country"});
            // With a "payer" section the name, e-mail and address come from there, and the user ID
            // stays the one given as "buyer", empty if there was none. A street left out becomes
            // empty and is not taken from the buyer; only the country falls back to the buyer's.
            p.payer.userid = p.buyer;
            p.payer.name = r.text(po, "name", at, true, QString(), 128);
            p.payer.email = r.text(po, "email", at, true, QString(), 128);
            p.payer.street = r.text(po, "street", at, false, QString(), 128);
            p.payer.street2 = r.text(po, "street2", at, false, QString(), 128);
            p.payer.city = r.text(po, "city", at, true, QString(), 64);
            p.payer.state = r.text(po, "state", at, false, QString(), 64);
            p.payer.zip = r.text(po, "zip", at, true, QString(), 16);
            p.payer.country = r.text(po, "country", at, false, p.payer.country, 64);
        } else if (p.buyer.isEmpty()) {
            r.fail(where, QStringLiteral("neither \"buyer\" nor \"payer\""));
        }
        p.at = r.time(o, "at", where, true);
        p.status = r.text(o, "status", where, false, p.status, 32);
        p.invoice = r.text(o, "invoice", where, false, QString(), 32);
        p.note = r.text(o, "note", where, false, QString(), 500);
        p.shippingCents = r.money(o, "shipping", where, false);
        p.insuranceCents = r.money(o, "insurance", where, false);
        p.taxCents = r.money(o, "tax", where, false);
        p.discountCents = r.money(o, "discount", where, false);
        p.cart = r.flag(o, "cart", where);
        // An address counts as confirmed unless the scenario says false.
        p.confirmed = !o.contains(QLatin1String("confirmed")) || r.flag(o, "confirmed", where);
        p.priorityMail = r.flag(o, "priorityMail", where);
        const QJsonArray lines = r.array(o, "lines", where, 100);
        if (lines.isEmpty())
            r.fail(Reader::at(where, "lines"), QStringLiteral("a payment pays for at least one line"));
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString at = Reader::at(Reader::at(where, "lines"), n);
            const QJsonObject lo = r.object(lines.at(n), at);
            r.onlyKnown(lo, at, {"item", "title", "options", "quantity", "amount"});
            SimPaymentLine line;
            line.itemnumber = r.text(lo, "item", at, false, QString(), 19);
            // A line may pay for something that is no listing, and then has no item.
            const SimItem* item = line.itemnumber.isEmpty() ? nullptr : w.item(line.itemnumber);
            if (!line.itemnumber.isEmpty() && !item)
                r.fail(Reader::at(at, "item"), QStringLiteral("no item %1").arg(line.itemnumber));
            // The title is required only for a line without an item; otherwise the item's title
            // fills in.
            line.title = r.text(lo, "title", at, !item, item ? item->title : QString(), 200);
            line.options = r.text(lo, "options", at, false, QString(), 200);
            line.quantity = r.number(lo, "quantity", at, 1, kMaxQuantity, 1);
            line.cents = r.money(lo, "amount", at, true);
            p.lines.push_back(line);
        }
        // Has to run after the lines and the amounts are in and before grossCents is tested.
        p.total();
        if (p.grossCents < 0)
            r.fail(where, QStringLiteral("the discount is more than the payment"));
        w.listedPayments.push_back(p);
    }
    // The fallback is the value the world already has, so leaving the field out changes nothing.
    w.paypalListRows = r.number(root, "paypalListRows", QString(), 1, 500, w.paypalListRows);
    w.paypalSessionEndsAfter = r.number(root, "paypalSessionEndsAfter", QString(), 0, 1000000, 0);
}

} // namespace scenario_detail

// Lists the scenarios in the program's Qt resources, sorted by name. Cutting five characters takes
// off ".json", which leaves the name that scenarioText accepts.
QStringList builtInScenarios()
{
    QStringList names;
    for (const QString& file : QDir(QStringLiteral(":/sim/scenarios")).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        names.append(file.chopped(5));
    return names;
}

QByteArray scenarioText(const QString& nameOrPath)
{
    // A name that generatedSeed recognises is tried first and never looked up as a file.
    if (const std::optional<std::uint32_t> seed = generatedSeed(nameOrPath))
        return generatedScenario(*seed);
    // A slash or the ending ".json" marks a path; anything else is the name of a built-in
    // scenario, so "demo" is read from ":/sim/scenarios/demo.json".
    const bool isFile = nameOrPath.contains(QLatin1Char('/')) || nameOrPath.endsWith(QLatin1String(".json"));
    QFile file(isFile ? nameOrPath : QStringLiteral(":/sim/scenarios/%1.json").arg(nameOrPath));
    if (!file.open(QIODevice::ReadOnly)) {
        // For a path the system's reason helps most; for a name, the list of the names that would
        // have worked.
        if (isFile)
            throw ScenarioError(QStringLiteral("cannot read the scenario file %1: %2").arg(nameOrPath, file.errorString()));
        throw ScenarioError(QStringLiteral("there is no scenario \"%1\" (built in: %2; generated:SEED; or give a .json file)")
                                .arg(nameOrPath, builtInScenarios().join(QStringLiteral(", "))));
    }
    return file.readAll();
}

bool isVersionText(const QString& text)
{
    static const QRegularExpression version(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){0,2}$"));
    return version.match(text).hasMatch();
}

// Turns the texts of one failure setting into a checked SwitchSetting or throws. Its messages do
// not say where the setting came from; readScenario adds the place for its own entries.
SwitchSetting checkedSwitch(const QString& site, const QString& path, const QString& mode, const Catalog& catalog,
                            const QString& item)
{
    SwitchSetting s;
    const std::optional<Site> which = siteFromName(site);
    if (!which)
        throw ScenarioError(QStringLiteral("no site \"%1\" (vendor, ebay, paypal, postal)").arg(site));
    s.site = *which;
    const std::optional<PageMode> m = pageModeFromName(mode);
    if (!m)
        throw ScenarioError(QStringLiteral("no failure \"%1\" (%2)").arg(mode, pageModeNames().join(QStringLiteral(", "))));
    s.mode = *m;
    // "*" stands for all pages of the site. Any other path has to match a page in the catalog, and
    // a control page does not count as one.
    bool known = path == QLatin1String("*");
    for (const Page& page : catalog.pages(s.site))
        known = known || (!page.control && page.matches(path));
    if (!known)
        throw ScenarioError(QStringLiteral("%1 has no page \"%2\"").arg(siteTitle(s.site), path));
    s.path = path;
    // An item number, or on PayPal's site a payment's transaction ID, or one page of a list.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,19}$"));
    static const QRegularExpression transid(QStringLiteral("^[A-Za-z0-9_-]{1,24}$"));
    static const QRegularExpression listPage(QStringLiteral("^page=\\d{1,6}$"));
    // Items on PayPal's site are payments, so their IDs may hold letters. A text such as "page=3"
    // is accepted on every site.
    const QRegularExpression& named = s.site == Site::PayPal ? transid : digits;
    // An item narrows the failure of one page, so it cannot be combined with "*". An empty item
    // leaves the failure open to the whole page.
    if (!item.isEmpty()
        && (path == QLatin1String("*") || !(named.match(item).hasMatch() || listPage.match(item).hasMatch())))
        throw ScenarioError(QStringLiteral("\"%1\" is not an item number of a page of the site").arg(item));
    s.item = item;
    return s;
}

Scenario readScenario(const QByteArray& json, const QString& name, const Catalog& catalog)
{
    using namespace scenario_detail;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // fromJson returns a null document when the text cannot be parsed, and only then is there an
    // error position to show.
    if (doc.isNull())
        throw ScenarioError(QStringLiteral("scenario %1 is damaged: not JSON (%2 at byte %3)")
                                .arg(name, error.errorString(), QString::number(error.offset)));
    if (!doc.isObject())
        throw ScenarioError(QStringLiteral("scenario %1 is damaged: not a JSON object").arg(name));
    const QJsonObject root = doc.object();

    Scenario scenario;
    scenario.name = name;
    World& w = scenario.world;
    {
        // Relative times need the clock, and the clock is itself a field of the scenario. This
        // Reader therefore handles only what needs no time, and the clock has to be "real" or a
        // written date, not "+2d".
        const Reader first(name, QDateTime());
        first.onlyKnown(root, QStringLiteral("scenario"),
                        {"description", "clock", "seller", "vendor", "siteOffsets", "signin", "buyers", "items", "checkouts",
                         "failures", "purchasesListed", "pagesEncoded", "sessionEndsAfter", "storeCategories", "payments",
                         "paypalListRows", "paypalSessionEndsAfter", "site", "bidsWritten", "pictureHostsDown",
                         "specificsDropped", "categoriesChecked", "blockedBidders",
                         "feeCredits", "feesListed", "feesPerPage", "feedback"});
        // Checked to be a text and then dropped; the world does not keep it.
        first.text(root, "description", QString(), false);
        const QString clock = first.text(root, "clock", QString(), false, QStringLiteral("real")).trimmed();
        // For "real" the fixed time stays unset.
        if (clock != QLatin1String("real")) {
            const auto when = readDateTimeText(clock);
            if (!when)
                first.fail(QStringLiteral("clock"), QStringLiteral("\"%1\" is neither \"real\" nor a time").arg(clock));
            w.clock.fixed = *when;
        }
    }
    const Reader r(name, w.clock.now());
    // Comes before the feedback and the items, which both use w.sellerid.
    readSeller(r, root, w);
    if (root.contains(QLatin1String("vendor"))) {
        const QJsonObject v = r.object(root.value(QLatin1String("vendor")), QStringLiteral("vendor"));
        r.onlyKnown(v, QStringLiteral("vendor"), {"stamp", "version"});
        w.vendor.stamp = r.text(v, "stamp", QStringLiteral("vendor"), false, w.vendor.stamp, 25);
        // Runs on the world's default as well when the scenario gives no stamp.
        if (!readDateTimeText(w.vendor.stamp))
            r.fail(QStringLiteral("vendor.stamp"), QStringLiteral("not a time"));
        w.vendor.version = r.text(v, "version", QStringLiteral("vendor"), false, w.vendor.version, 16);
        if (!isVersionText(w.vendor.version))
            r.fail(QStringLiteral("vendor.version"),
                   QStringLiteral("\"%1\" is not a version such as \"5.62\"").arg(w.vendor.version));
    }
    if (root.contains(QLatin1String("siteOffsets"))) {
        const QJsonObject o = r.object(root.value(QLatin1String("siteOffsets")), QStringLiteral("siteOffsets"));
        r.onlyKnown(o, QStringLiteral("siteOffsets"), {"CA", "UK", "AU"});
        // onlyKnown has already limited the keys to the three sites, so each key left can be taken
        // over as it is.
        for (auto it = o.begin(); it != o.end(); ++it)
            w.siteOffsets.insert(it.key(), r.number(o, it.key().toLatin1().constData(), QStringLiteral("siteOffsets"), -24, 24, 0));
    }
    if (root.contains(QLatin1String("signin"))) {
        // eBay's sign-in: failed attempts so far, and from how many on it asks for its image code.
        const QJsonObject o = r.object(root.value(QLatin1String("signin")), QStringLiteral("signin"));
        r.onlyKnown(o, QStringLiteral("signin"), {"failures", "imageCodeAfterFailures"});
        w.signin.failures = r.number(o, "failures", QStringLiteral("signin"), 0, 1000000, 0);
        w.signin.imageCodeAfterFailures =
            r.number(o, "imageCodeAfterFailures", QStringLiteral("signin"), 1, 1000000, w.signin.imageCodeAfterFailures);
    }
    // The order of a purchase history: eBay's pages list the newest purchase first or the oldest.
    const QString listed = r.text(root, "purchasesListed", QString(), false, QStringLiteral("newest first"));
    if (listed != QLatin1String("oldest first") && listed != QLatin1String("newest first"))
        r.fail(QStringLiteral("purchasesListed"), QStringLiteral("neither \"oldest first\" nor \"newest first\""));
    w.purchasesNewestFirst = listed == QLatin1String("newest first");
    const QString encoded = r.text(root, "pagesEncoded", QString(), false, QStringLiteral("windows-1252"));
    if (encoded != QLatin1String("windows-1252") && encoded != QLatin1String("utf-8"))
        r.fail(QStringLiteral("pagesEncoded"), QStringLiteral("neither \"windows-1252\" nor \"utf-8\""));
    w.utf8Pages = encoded == QLatin1String("utf-8");
    w.sessionEndsAfter = r.number(root, "sessionEndsAfter", QString(), 0, 1000000, 0);
    // The eBay site the seller uses: its currency and its way of writing times.
    w.site = r.text(root, "site", QString(), false, w.site, 2);
    if (!QStringList{QStringLiteral("US"), QStringLiteral("CA"), QStringLiteral("UK"), QStringLiteral("AU")}.contains(w.site))
        r.fail(QStringLiteral("site"), QStringLiteral("\"%1\" is none of US, CA, UK, AU").arg(w.site));
    const QString bidsWritten = r.text(root, "bidsWritten", QString(), false, QStringLiteral("12 bids"));
    if (bidsWritten != QLatin1String("12 bids") && bidsWritten != QLatin1String("Bids: 12"))
        r.fail(QStringLiteral("bidsWritten"), QStringLiteral("neither \"12 bids\" nor \"Bids: 12\""));
    w.bidsWordFirst = bidsWritten == QLatin1String("Bids: 12");
    const QJsonArray hostsDown = r.array(root, "pictureHostsDown", QString(), 100);
    for (qsizetype i = 0; i < hostsDown.size(); ++i) {
        if (!hostsDown.at(i).isString() || hostsDown.at(i).toString().trimmed().isEmpty())
            r.fail(Reader::at(QStringLiteral("pictureHostsDown"), i), QStringLiteral("not a host name"));
        // Hosts are kept in lower case and without outer blanks, so a comparison has to use the
        // same form.
        w.pictureHostsDown.append(hostsDown.at(i).toString().trimmed().toLower());
    }
    w.specificsDropped = r.number(root, "specificsDropped", QString(), 0, 1000, 0);
    // The seller's blocked-bidder list on eBay.
    const QJsonArray blocked = r.array(root, "blockedBidders", QString(), World::kMostBlockedBidders);
    for (qsizetype i = 0; i < blocked.size(); ++i) {
        if (!blocked.at(i).isString() || blocked.at(i).toString().trimmed().isEmpty()
            || blocked.at(i).toString().contains(QLatin1Char(',')))
            r.fail(Reader::at(QStringLiteral("blockedBidders"), i), QStringLiteral("not a user ID"));
        w.blockedBidders.append(blocked.at(i).toString().trimmed());
    }
    // The buyers' feedback for the seller: who, which item (none: no longer on eBay), the kind, the
    // words and how many hours before the clock it was left.
    const QJsonArray feedback = r.array(root, "feedback", QString(), 10000);
    for (qsizetype i = 0; i < feedback.size(); ++i) {
        const QString where = Reader::at(QStringLiteral("feedback"), i);
        const QJsonObject o = r.object(feedback.at(i), where);
        r.onlyKnown(o, where, {"from", "item", "type", "comment", "hoursAgo"});
        SimFeedback f;
        f.from = r.text(o, "from", where, true, QString(), 64).trimmed();
        f.to = w.sellerid;
        // Not looked up among the items, because feedback may outlive its listing.
        f.itemnumber = r.text(o, "item", where, false, QString(), 19).trimmed();
        f.type = r.text(o, "type", where, true, QString(), 8);
        if (!QStringList{QStringLiteral("positive"), QStringLiteral("neutral"), QStringLiteral("negative")}.contains(f.type))
            r.fail(Reader::at(where, "type"), QStringLiteral("\"%1\" is none of positive, neutral, negative").arg(f.type));
        f.comment = r.text(o, "comment", where, true, QString(), 80);
        // Counted back from the clock: 48 hours ago is 172800 seconds earlier. The bound of 0
        // keeps feedback from lying in the future.
        f.leftAt = w.clock.now().addSecs(-3600LL * r.number(o, "hoursAgo", where, 0, 100000, 0));
        w.feedback.push_back(f);
    }
    w.categoriesChecked = r.flag(root, "categoriesChecked", QString());
    // A scenario that names its store categories names all of them.
    const QJsonArray categories = r.array(root, "storeCategories", QString(), 100);
    // The world starts with categories of its own. Even an empty list in the scenario removes
    // them, so the test is for the field and not for its entries.
    if (root.contains(QLatin1String("storeCategories")))
        w.storeCategories.clear();
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const QString where = Reader::at(QStringLiteral("storeCategories"), i);
        const QJsonObject o = r.object(categories.at(i), where);
        r.onlyKnown(o, where, {"number", "name"});
        w.storeCategories.push_back({r.number(o, "number", where, 0, 1000, 0), r.text(o, "name", where, true)});
    }
    // The order of these five calls is fixed by their lookups: bids and purchases name buyers, fee
    // credits name items, checkouts name both, and payments must avoid the checkouts' transaction
    // IDs.
    readBuyers(r, root, w);
    readItems(r, root, w);
    readFeeCredits(r, root, w);
    readCheckouts(r, root, w);
    readPayments(r, root, w);
    const QJsonArray failures = r.array(root, "failures", QString(), 1000);
    for (qsizetype i = 0; i < failures.size(); ++i) {
        const QString where = Reader::at(QStringLiteral("failures"), i);
        const QJsonObject o = r.object(failures.at(i), where);
        r.onlyKnown(o, where, {"site", "path", "mode", "item", "page"});
        // The fallback 0 lies below the allowed range and so can only mean that no page was given.
        const int page = r.number(o, "page", where, 1, 100000, 0);
        if (page > 0 && o.contains(QLatin1String("item")))
            r.fail(where, QStringLiteral("one item's pages or one page of a list, not both"));
        // checkedSwitch knows nothing of the list, so its message is caught and thrown again with
        // the entry's position. A page number travels as the item text and has to pass the "page="
        // pattern there.
        try {
            scenario.switches.push_back(checkedSwitch(r.text(o, "site", where, true), r.text(o, "path", where, true),
                                                      r.text(o, "mode", where, true), catalog,
                                                      page > 0 ? listPagePart(page)
                                                               : r.text(o, "item", where, false, QString(), 24)));
        } catch (const ScenarioError& e) {
            r.fail(where, QString::fromStdString(e.what()));
        }
    }
    return scenario;
}

// Replaces the state of a running simulator with the scenario's. The scenario is only read, so it
// can be applied again later to start over.
void applyScenario(Core& core, const Scenario& scenario)
{
    core.world = scenario.world;
    // Has to come before the loop: set adds one failure at a time, and those of the scenario
    // before would otherwise stay in force.
    core.switches.clear();
    for (const SwitchSetting& s : scenario.switches)
        core.switches.set(s.site, s.path, s.mode, s.item);
    // The request counts and the sessions belong to the world just replaced. With them cleared,
    // nobody is signed in and session limits count from the start.
    core.signedInRequests = 0;
    core.paypalSignedInRequests = 0;
    for (SessionStore& store : core.sessions)
        store.clear();
}

} // namespace bm::sim
