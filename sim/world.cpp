/*
 * Works out what the simulated world shows at the current moment from stored records and a clock.
 * Item states, lot winners, sales, payments and fees are computed afresh at each call, so moving
 * the clock changes the answers without further steps. lotWinners settles multi-quantity auctions;
 * view and salesOf build on it, sales gathers salesOf over the owned items, and payments and fees
 * start from sales. The clock gives eBay wall-clock times labelled UTC, and amounts are whole
 * cents.
 */
#include "sim/world.h"

#include "sim/format.h"

#include <QCryptographicHash>
#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace bm::sim {

namespace world_detail {

std::function<QDateTime()>& realTimeSource()
{
    static std::function<QDateTime()> source;
    return source;
}

} // namespace world_detail

// An empty function brings back the system clock, as realEbayNow tests the source before calling
// it.
void setRealTimeSource(std::function<QDateTime()> source)
{
    world_detail::realTimeSource() = std::move(source);
}

// Takes the moment in Los Angeles time, drops the milliseconds and relabels the digits as UTC:
// 20:00:00.750 UTC in January becomes 12:00:00 marked UTC. Seconds can then be added without a
// jump, since UTC has no daylight saving shifts.
QDateTime realEbayNow()
{
    static const QTimeZone pacific(QByteArrayLiteral("America/Los_Angeles"));
    const auto& source = world_detail::realTimeSource();
    const QDateTime there = (source ? source() : QDateTime::currentDateTimeUtc()).toTimeZone(pacific);
    const QTime t = there.time();
    return QDateTime(there.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

bool writableTime(const QDateTime& when)
{
    return when.isValid() && when.date().year() >= 1 && when.date().year() <= 9999;
}

QDateTime SimClock::now() const
{
    return fixed ? *fixed : realEbayNow().addSecs(offsetSeconds);
}

// Moves just the clock in use: a fixed clock leaves offsetSeconds as it was.
void SimClock::advance(qint64 seconds)
{
    if (fixed)
        fixed = fixed->addSecs(seconds);
    else
        offsetSeconds += seconds;
}

namespace world_detail {

// A time that is not given counts as long past (a start) or never reached (an end).
bool reached(const QDateTime& when, const QDateTime& now)
{
    // A time equal to now counts as reached, so an auction is over at the very moment of its end.
    // An invalid time gives false; callers test for a missing start themselves.
    return when.isValid() && when <= now;
}

} // namespace world_detail

// Searches from the back, so of several values under one name the last counts. A missing name
// gives a null string; hasField tells it from an empty field.
QString SimSellSession::field(const QString& name) const
{
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        if (it->first == name)
            return it->second;
    }
    return QString();
}

bool SimSellSession::hasField(const QString& name) const
{
    return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
}

const SimSellSession* World::sellSession(const QString& id) const
{
    for (const SimSellSession& s : sellSessions) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

SimSellSession* World::sellSession(const QString& id)
{
    // as_const picks the const overload; without it this call would choose itself and never end.
    // The cast is allowed because the object is not const here.
    return const_cast<SimSellSession*>(std::as_const(*this).sellSession(id));
}

const SimItem* World::item(const QString& itemnumber) const
{
    for (const SimItem& it : items) {
        if (it.itemnumber == itemnumber)
            return &it;
    }
    return nullptr;
}

SimItem* World::item(const QString& itemnumber)
{
    return const_cast<SimItem*>(std::as_const(*this).item(itemnumber));
}

const SimBuyer* World::buyer(const QString& userid) const
{
    for (const SimBuyer& b : buyers) {
        if (b.userid.compare(userid, Qt::CaseInsensitive) == 0)
            return &b;
    }
    return nullptr;
}

// Picks among one buyer's records for one item the latest completed by now, or the first listed
// when none is completed yet. At equal completion times the later record in the list wins, because
// of the >=. Null means there is no such record.
const SimCheckout* World::checkout(const QString& itemnumber, const QString& buyerid) const
{
    const SimCheckout* first = nullptr;
    const SimCheckout* latest = nullptr;
    for (const SimCheckout& c : checkouts) {
        if (c.itemnumber != itemnumber || c.buyer.compare(buyerid, Qt::CaseInsensitive) != 0)
            continue;
        if (!first)
            first = &c;
        if (world_detail::reached(c.completedAt, now()) && (!latest || c.completedAt >= latest->completedAt))
            latest = &c;
    }
    return latest ? latest : first;
}

// Computes the state for the current time and leaves the item unchanged. For auctions the order
// matters: bids settle the price, the price settles the reserve, and both settle the state and the
// pieces sold.
ItemView World::view(const SimItem& it) const
{
    using world_detail::reached;
    const QDateTime t = now();
    ItemView v;
    const bool started = !it.startsAt.isValid() || it.startsAt <= t;
    if (it.format == ListingFormat::Auction) {
        int standing = 0;  // the bids made by now that were not taken back
        if (it.bidHistory.empty()) {
            v.currentCents = it.bids > 0           ? it.currentbidCents
                             : it.shownPriceCents > 0 ? it.shownPriceCents
                                                      : it.startingbidCents;
            v.bids = it.bids;
            standing = it.bids;
            v.highbidder = it.highbidder;
        } else {
            v.currentCents = it.startingbidCents;
            for (const SimBid& bid : it.bidHistory) {
                if (!reached(bid.at, t))
                    continue;
                v.madeBids.push_back(bid);
                // A bid taken back is counted, and leads nothing.
                if (bid.withdrawal != Withdrawal::None)
                    continue;
                ++standing;
                // The earlier of two equal bids stays ahead.
                if (v.highbidder.isEmpty() || bid.amountCents > v.currentCents) {
                    v.currentCents = bid.amountCents;
                    v.highbidder = bid.bidder;
                }
            }
            v.bids = static_cast<int>(v.madeBids.size());
        }
        // A reserve of zero or less counts as none. Otherwise a standing bid is needed too,
        // because the starting price alone may already reach the reserve.
        v.reserveMet = it.reserveCents <= 0 || (standing > 0 && v.currentCents >= it.reserveCents);
        if (!started) {
            v.state = ItemState::Scheduled;
        } else if (!reached(it.endsAt, t)) {
            v.state = ItemState::Running;
        } else {
            v.endedAt = it.endsAt;
            v.state = standing == 0 ? ItemState::Unsold : (v.reserveMet ? ItemState::Sold : ItemState::ReserveNotMet);
        }
        v.sold = v.state == ItemState::Sold ? 1 : 0;
        if (it.quantity > 1 && v.state == ItemState::Sold) {
            // A multi-quantity lot sells as many pieces as its winning bids took, at the lowest of them.
            v.sold = 0;
            for (const SimLotWinner& w : lotWinners(it)) {
                v.sold += w.won;
                if (w.won > 0)
                    v.currentCents = w.priceCents;
            }
        }
        v.left = it.quantity - v.sold;
        return v;
    }
    v.currentCents = it.priceCents;
    QDateTime soldOut;
    for (const SimPurchase& p : it.purchases) {
        // Purchases count in stored order; those after the end or once the stock is gone are
        // passed over. With 5 pieces and purchases of 3 and 4, the second is cut to 2 and its time
        // becomes the sell-out time. salesOf repeats this test and cut, so the two have to change
        // together.
        if (!reached(p.at, t) || (it.endsAt.isValid() && p.at > it.endsAt) || v.sold >= it.quantity)
            continue;
        v.sold += std::min(p.quantity, it.quantity - v.sold);
        if (v.sold >= it.quantity)
            soldOut = p.at;
    }
    v.left = it.quantity - v.sold;
    if (!started) {
        v.state = ItemState::Scheduled;
    } else if (!reached(it.endsAt, t) && v.left > 0) {
        v.state = ItemState::Running;
    } else {
        v.endedAt = soldOut.isValid() ? soldOut : it.endsAt;
        v.state = v.sold > 0 ? ItemState::Sold : ItemState::Unsold;
    }
    return v;
}

// Lists the sales made by now: one per winner of a lot, one for a single-piece auction, or one per
// counted purchase. Auctions yield nothing unless view calls them sold, which keeps unmet reserves
// out.
std::vector<SimSale> World::salesOf(const SimItem& it) const
{
    using world_detail::reached;
    const QDateTime t = now();
    std::vector<SimSale> out;
    std::vector<bool> zipDeclared;  // by sale: its table's ZIP is given by the purchase or winner
    const auto zipOf = [this](const QString& userid) {
        const SimBuyer* b = buyer(userid);
        return b ? b->zip : QString();
    };
    if (it.format == ListingFormat::Auction && it.quantity > 1) {
        if (view(it).state == ItemState::Sold) {
            for (const SimLotWinner& w : lotWinners(it))
                if (w.won > 0) {
                    // Each entry added to out needs its entry in zipDeclared, because the closing
                    // loop reads both by the same index.
                    out.push_back({it.itemnumber, w.bidder, w.won, w.priceCents, it.endsAt, w.transid,
                                   w.zip ? *w.zip : zipOf(w.bidder), false, 0, {}});
                    zipDeclared.push_back(w.zip.has_value());
                }
        }
    } else if (it.format == ListingFormat::Auction) {
        const ItemView v = view(it);
        if (v.state == ItemState::Sold) {
            out.push_back({it.itemnumber, v.highbidder, 1, v.currentCents, it.endsAt, QStringLiteral("0"), zipOf(v.highbidder), false, 0, {}});
            zipDeclared.push_back(false);
        }
    } else {
        int sold = 0;
        for (const SimPurchase& p : it.purchases) {
            if (!reached(p.at, t) || (it.endsAt.isValid() && p.at > it.endsAt) || sold >= it.quantity)
                continue;
            const int q = std::min(p.quantity, it.quantity - sold);
            sold += q;
            // The offer price goes before the purchase's own price, and that before the item's;
            // zero or less means not given.
            const std::int64_t each = p.offerCents > 0 ? p.offerCents : p.priceCents > 0 ? p.priceCents : it.priceCents;
            out.push_back({it.itemnumber, p.buyer, q, each, p.at, p.transid, p.zip ? *p.zip : zipOf(p.buyer), p.offerCents > 0,
                           p.extraCells, p.paypalTransid});
            zipDeclared.push_back(p.zip.has_value());
        }
    }
    // A sale whose checkout names an address of its own ships there; its table shows that ZIP unless
    // it shows one of its own (written before the buyer changed the address).
    for (size_t i = 0; i < out.size(); ++i) {
        const SimCheckout* c = checkout(out[i].itemnumber, out[i].buyer);
        if (c && c->shipTo && !zipDeclared[i])
            out[i].zip = c->shipTo->zip;
    }
    return out;
}

// An address given at checkout is used whole. Otherwise the sale's ZIP is put over the buyer's own
// address, or over a default one when the buyer is unknown.
SimAddress World::shipTo(const SimSale& sale) const
{
    const SimCheckout* c = checkout(sale.itemnumber, sale.buyer);
    if (c && c->shipTo)
        return *c->shipTo;
    const SimBuyer* b = buyer(sale.buyer);
    SimAddress a = b ? b->address() : SimAddress();
    a.zip = sale.zip;
    return a;
}

QString World::price(std::int64_t cents) const
{
    if (site == QLatin1String("CA"))
        return QStringLiteral("C $") + moneyText(cents);
    if (site == QLatin1String("UK"))
        return QStringLiteral("\u00A3") + moneyText(cents);
    if (site == QLatin1String("AU"))
        return QStringLiteral("AU $") + moneyText(cents);
    return QStringLiteral("US $") + moneyText(cents);
}

QString World::timeShown(const QDateTime& ebay) const
{
    if (!ebay.isValid() || site == QLatin1String("US") || site.isEmpty() || onRegularSite)
        return ebayDateText(ebay);
    // The site's own wall-clock time, its zone named as the place names it that day.
    const QDateTime local = ebay.addSecs(qint64(siteOffsets.value(site)) * 3600);
    // local is labelled UTC and knows no daylight saving, so its digits are set into the named
    // zone just to ask which name applies then.
    const auto zoneName = [&local](const char* zone, const char* standard, const char* daylight) {
        const QDateTime there(local.date(), local.time(), QTimeZone(QByteArray(zone)));
        return QLatin1String(there.isDaylightTime() ? daylight : standard);
    };
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const QString month = monthAbbrev(local.date().month());
    const QString year = two(local.date().year() % 100);
    const QString time = local.time().toString(QStringLiteral("HH:mm:ss"));
    if (site == QLatin1String("CA"))
        return QStringLiteral("%1-%2-%3 %4 %5")
            .arg(month, two(local.date().day()), year, time, zoneName("America/Toronto", "EST", "EDT"));
    // The sites abroad put the day first.
    const QString zone = site == QLatin1String("UK") ? zoneName("Europe/London", "GMT", "BST")
                                                     : zoneName("Australia/Sydney", "AEST", "AEDT");
    return QStringLiteral("%1-%2-%3 %4 %5").arg(two(local.date().day()), month, year, time, zone);
}

std::vector<SimSale> World::sales() const
{
    std::vector<SimSale> out;
    for (const SimItem& it : items) {
        if (!owns(it))
            continue;
        const std::vector<SimSale> made = salesOf(it);
        out.insert(out.end(), made.begin(), made.end());
    }
    return out;
}

// Reduces the bids to one a bidder, ranks them, then hands out pieces until none are left. The
// list is empty for other formats, for single pieces, before the end and when no bid stands.
std::vector<SimLotWinner> World::lotWinners(const SimItem& it) const
{
    std::vector<SimLotWinner> out;
    if (it.format != ListingFormat::Auction || it.quantity <= 1 || !world_detail::reached(it.endsAt, now()))
        return out;
    const QDateTime t = now();
    if (std::none_of(it.bidHistory.begin(), it.bidHistory.end(), [&](const SimBid& b) { return world_detail::reached(b.at, t); }))
        return out;
    // One entry a bidder, its last (highest) bid standing for the bidder: a bidder who raised a bid
    // is one winner however many bids the count shows. Highest bid first; of two equal bids the
    // earlier stays ahead. A bid taken back wins nothing.
    std::vector<SimBid> bids;
    for (const SimBid& bid : it.bidHistory) {
        if (bid.withdrawal != Withdrawal::None)
            continue;
        // Erasing the old bid and adding the new one at the back also renews its place in time.
        // With A 500, B 600, A 600, B ranks before A, and the stable sort keeps that.
        const auto same = std::find_if(bids.begin(), bids.end(), [&](const SimBid& b) {
            return b.bidder.compare(bid.bidder, Qt::CaseInsensitive) == 0;
        });
        if (same != bids.end())
            bids.erase(same);
        bids.push_back(bid);
    }
    if (bids.empty())
        return out;
    std::stable_sort(bids.begin(), bids.end(), [](const SimBid& a, const SimBid& b) { return a.amountCents > b.amountCents; });
    if (it.declaredWinners) {
        // The table as the page lists it; every piece at the lowest bid of a winner who bid, or at
        // the highest bid made when no winner of a piece bid at all.
        out = *it.declaredWinners;
        // Zero marks that no price was found yet. Winners of pieces who bid 900 and 800 give 800;
        // a listed bidder without pieces does not lower it.
        std::int64_t price = 0;
        for (const SimLotWinner& w : out) {
            const auto own = std::find_if(bids.begin(), bids.end(), [&](const SimBid& b) {
                return b.bidder.compare(w.bidder, Qt::CaseInsensitive) == 0;
            });
            if (w.won > 0 && own != bids.end())
                price = price == 0 ? own->amountCents : std::min(price, own->amountCents);
        }
        if (price == 0)
            price = bids.front().amountCents;
        for (SimLotWinner& w : out)
            w.priceCents = price;
        return out;
    }
    // With 5 pieces and bids for 3 at 900, 4 at 800 and 1 at 700, the bidders get 3, 2 and 0, and
    // the price ends at 800 for all entries.
    int left = it.quantity;
    std::int64_t price = 0;
    for (size_t i = 0; i < bids.size(); ++i) {
        SimLotWinner w;
        w.bidder = bids[i].bidder;
        w.wanted = bids[i].quantity;
        w.won = std::min(w.wanted, left);
        left -= w.won;
        if (w.won > 0)
            price = bids[i].amountCents;
        // The number follows from item and rank, so repeated calls agree: item 123456789 at the
        // second rank gives 456789502.
        w.transid = QStringLiteral("%1%2").arg(it.itemnumber.right(6)).arg(i + 501, 3, 10, QLatin1Char('0'));
        if (w.won > 0 || !it.winnersOnly)
            out.push_back(w);
    }
    for (SimLotWinner& w : out)
        w.priceCents = price;
    return out;
}

std::vector<SimLotWinner> World::winnersShown(const SimItem& it) const
{
    // eBay knows the winners (their sales and checkouts stand) before its table lists them.
    if (it.winnersShownFrom.isValid() && now() < it.winnersShownFrom)
        return {};
    std::vector<SimLotWinner> shown = lotWinners(it);
    std::erase_if(shown, [this](const SimLotWinner& w) { return w.shownFrom.isValid() && now() < w.shownFrom; });
    return shown;
}

std::int64_t SimPayment::itemsCents() const
{
    std::int64_t sum = 0;
    for (const SimPaymentLine& line : lines)
        sum += line.cents;
    return sum;
}

// Has to run after the lines and the other amounts are set, and again when one changes. The fee is
// taken on the gross, shipping and tax included.
void SimPayment::total()
{
    grossCents = itemsCents() + shippingCents + insuranceCents + taxCents - discountCents;
    feeCents = paypalFeeCents(grossCents);
}

// Joins payments derived from PayPal checkouts with the listed ones reached by now, newest first.
// The sort is stable, so at equal times the derived ones come before the listed ones.
std::vector<SimPayment> World::payments() const
{
    using world_detail::reached;
    const QDateTime t = now();
    const std::vector<SimSale> made = sales();
    std::vector<SimPayment> out;
    for (const SimCheckout& c : checkouts) {
        if (!reached(c.paidAt, t) || c.method != QLatin1String("PayPal"))
            continue;
        // A buyer who went through checkout again paid once: the record paid last stands for the sale.
        const bool paidAgainLater = std::any_of(checkouts.begin(), checkouts.end(), [&](const SimCheckout& o) {
            // The address comparison breaks a tie between equal paid times, so that one of the two
            // records remains; without it both would be kept.
            return &o != &c && o.itemnumber == c.itemnumber && o.buyer.compare(c.buyer, Qt::CaseInsensitive) == 0
                   && reached(o.paidAt, t) && o.method == c.method && (o.paidAt > c.paidAt || (o.paidAt == c.paidAt && &o > &c));
        });
        if (paidAgainLater)
            continue;
        SimPaymentLine line;
        bool found = false;
        for (const SimSale& s : made) {
            if (s.itemnumber == c.itemnumber && s.buyer.compare(c.buyer, Qt::CaseInsensitive) == 0) {
                // Several sales of one item to one buyer become one line: 2 at 500 and 1 at 450
                // give 3 pieces and 1450 cents. The first sale sets the quantity, so its initial
                // value is not counted in.
                line.quantity = found ? line.quantity + s.quantity : s.quantity;
                line.cents += s.priceCents * s.quantity;
                found = true;
            }
        }
        if (!found)
            continue;
        const SimItem* it = item(c.itemnumber);
        line.itemnumber = c.itemnumber;
        line.title = it ? it->title : QString();
        SimPayment p;
        p.transid = c.paypalTransid.isEmpty() ? paypalTransidFor(c.itemnumber, c.buyer) : c.paypalTransid;
        p.buyer = c.buyer;
        if (const SimBuyer* b = buyer(c.buyer))
            p.payer = *b;
        p.lines.push_back(line);
        p.shippingCents = c.shippingCents;
        p.insuranceCents = c.insuranceCents;
        p.taxCents = c.taxCents;
        p.total();
        p.at = c.paidAt;
        out.push_back(p);
    }
    for (const SimPayment& p : listedPayments) {
        if (reached(p.at, t))
            out.push_back(p);
    }
    std::stable_sort(out.begin(), out.end(), [](const SimPayment& a, const SimPayment& b) { return a.at > b.at; });
    return out;
}

const SimPayment* World::listedPayment(const QString& transid) const
{
    for (const SimPayment& p : listedPayments) {
        if (p.transid == transid)
            return &p;
    }
    return nullptr;
}

// An insertion fee falls due once an owned item has started, a missing start counting as started;
// final value fees follow from sales.
std::vector<SimFee> World::fees() const
{
    using world_detail::reached;
    const QDateTime t = now();
    std::vector<SimFee> out;
    for (const SimItem& it : items) {
        if (owns(it) && (!it.startsAt.isValid() || reached(it.startsAt, t))) {
            const std::int64_t start = it.format == ListingFormat::Auction ? it.startingbidCents : it.priceCents;
            out.push_back({it.itemnumber, it.startsAt, QStringLiteral("Insertion Fee"), insertionFeeCents(start)});
        }
    }
    for (const SimSale& s : sales())
        out.push_back({s.itemnumber, s.at, QStringLiteral("Final Value Fee"), finalValueFeeCents(s.priceCents * s.quantity)});
    return out;
}

// Depends on the seller's id in lower case, the password and the clock's date, so it holds for a
// day and changes at midnight by that clock.
QString World::ebayPass() const
{
    const QByteArray seed = (sellerid.toLower() + QLatin1Char('|') + password + QLatin1Char('|')
                             + now().date().toString(Qt::ISODate)).toUtf8();
    return QStringLiteral("P") + QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex().left(16));
}

// The id may carry outer blanks or differ in case, while the password has to match exactly. An
// account with no id set refuses even an empty entry.
bool World::acceptsSignIn(Site site, const QString& userid, const QString& pass) const
{
    const auto matches = [&](const QString& id, const QString& pw) {
        return !id.isEmpty() && userid.trimmed().compare(id, Qt::CaseInsensitive) == 0 && pass == pw;
    };
    switch (site) {
    case Site::Ebay:
        return matches(sellerid, password);
    case Site::PayPal:
        return matches(paypalEmail, paypalPassword);
    case Site::Postal:
        return matches(postalUserid, postalPassword);
    case Site::Vendor:
    case Site::Ups:
    case Site::FedEx:
        break;
    }
    return false;
}

// Takes the first tier whose limit lies above the price, so the tiers have to stay in rising
// order. The limit itself is outside: 999 costs 35, 1000 costs 60, and from 20000 on the fee is
// 360.
std::int64_t insertionFeeCents(std::int64_t startCents)
{
    const struct { std::int64_t below; std::int64_t fee; } tiers[] = {
        {100, 25}, {1000, 35}, {2500, 60}, {5000, 120}, {20000, 240},
    };
    for (const auto& tier : tiers) {
        if (startCents < tier.below)
            return tier.fee;
    }
    return 360;
}

std::int64_t finalValueFeeCents(std::int64_t saleCents)
{
    // 5.25% of the first $25.00, 3.25% of the rest.
    const std::int64_t first = std::min<std::int64_t>(saleCents, 2500);
    const std::int64_t rest = std::max<std::int64_t>(saleCents - 2500, 0);
    // The rates are in ten-thousandths, and adding 5000 rounds the sum once to the nearest cent.
    // For 10000 cents, 2500 * 525 + 7500 * 325 = 3750000 gives 375.
    return (first * 525 + rest * 325 + 5000) / 10000;
}

// Adding 500 rounds to the nearest cent: a gross of 2500 gives 73000 / 1000 = 73, plus 30 makes
// 103.
std::int64_t paypalFeeCents(std::int64_t grossCents)
{
    // 2.9% and 30 cents.
    return (grossCents * 29 + 500) / 1000 + 30;
}

// Hashes item and lower-cased buyer, so repeated calls and other spellings of the user id give the
// same id.
QString paypalTransidFor(const QString& itemnumber, const QString& buyer)
{
    const QByteArray digest =
        QCryptographicHash::hash((itemnumber + QLatin1Char('/') + buyer.toLower()).toUtf8(), QCryptographicHash::Sha1);
    static const char alphabet[] = "0123456789ABCDEFGHJKLMNPRSTUVWXY";
    QString id;
    // A SHA-1 digest has 20 bytes, enough for 17 characters. The cast matters because char may be
    // signed, and a negative remainder would index before the 32-character alphabet.
    for (int i = 0; i < 17; ++i)
        id += QLatin1Char(alphabet[static_cast<unsigned char>(digest.at(i)) % 32]);
    return id;
}

} // namespace bm::sim
