#include "sim/worldgen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

namespace bm::sim {

namespace worldgen_detail {

// SplitMix64: small and the same on every computer and library, which the standard distributions
// are not.
class Draw
{
public:
    explicit Draw(std::uint64_t seed)
        : m_state(seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL)
    {
    }

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 to n - 1.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool percent(int p) { return below(100) < p; }
    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& list)
    {
        return list[static_cast<size_t>(below(static_cast<int>(N)))];
    }

private:
    std::uint64_t m_state;
};

struct Place {
    const char* city;
    const char* state;
    const char* zip;
    const char* country;  // nullptr: the United States
};

// Names, streets and places as buyers write them, letters beyond ASCII and Windows-1252 among them.
const std::array<const char*, 14> kNames = {
    "Ann Lee",         "Jürgen Weiß",      "Zoë Ångström",   "Łukasz Wójcik", "Siobhán O'Neill",
    "Renée Côté",      "Ōta Hiroshi",      "Дмитрий Волков", "José Peña",     "Marguerite & Sons",
    "Bob Ray",         "Nguyễn Văn An",    "Søren Kierkegaard", "Cid Moe"};
const std::array<const char*, 10> kStreets = {
    "12 Quay Rd", "Königstraße 12", "45 Haeundae-ro", "3 Canal Wharf", "88 Pottery Ln",
    "1 Main St",  "17 Rue de la Paix", "9 Elm St",    "2-3-1 Umeda",   "400 Ocean Blvd"};
const std::array<const char*, 5> kSecondLines = {"Apt 4B", "Unit 7", "Suite 200", "c/o Front Desk", "PO Box 31"};
const std::array<Place, 8> kHomePlaces = {{
    {"Salem", "OR", "97301", nullptr},   {"Ely", "NV", "89301", nullptr},    {"Troy", "NY", "12180", nullptr},
    {"Mystic", "CT", "06355", nullptr},  {"Homer", "AK", "99603", nullptr},  {"Santa Fe", "NM", "87501", nullptr},
    {"Duluth", "MN", "55803", nullptr},  {"Tampa", "FL", "33629", nullptr},
}};
const std::array<Place, 8> kPlacesAbroad = {{
    {"Busan", "", "48094", "South Korea"},        {"Nürnberg", "", "90402", "Germany"},
    {"Leeds", "", "LS11 5PS", "United Kingdom"},  {"Montréal", "QC", "H2X 1Y4", "Canada"},
    {"Toulouse", "", "31000", "France"},          {"Ōsaka", "", "530-0001", "Japan"},
    {"Jerusalem", "", "9100001", "Israel"},       {"Perth", "WA", "6000", "Australia"},
}};
const std::array<const char*, 12> kUserWords = {"harbor", "kiln", "tin", "quill", "lantern", "reel",
                                                "brass", "crock", "meadow", "ridge", "cedar", "pewter"};
const std::array<const char*, 16> kTitleWords = {
    "Café",  "Nürnberg", "Smörgåsbord", "Crème Brûlée", "Jalapeño", "Naïve", "Straße", "Kokeshi 日本",
    "★ Star", "↑ Up",    "€ Coin",      "Æsop",         "Brass",    "Tin Toy", "Mint & Boxed", "Vintage"};
const std::array<const char*, 12> kTitleNouns = {"Lantern", "Clock", "Vase",   "Reel",   "Camera", "Pen",
                                                 "Teapot",  "Crock", "Quilt",  "Compass", "Bookends", "Tankard"};
const std::array<const char*, 4> kPagePaths = {"/itm", "/bids", "/checkout", "/privateemail"};
const std::array<const char*, 7> kBrokenModes = {"garbage", "cut", "truncated", "missing", "down", "maintenance",
                                                 "signedout"};

// "12.50" from whole cents, as scenarios write amounts.
QString amount(std::int64_t cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// A time relative to the clock at loading ("-3d4h", "+20m", "now"), from minutes.
QString when(int minutes)
{
    if (minutes == 0)
        return QStringLiteral("now");
    const int a = std::abs(minutes);
    QString text = minutes < 0 ? QStringLiteral("-") : QStringLiteral("+");
    if (a / 1440 > 0)
        text += QStringLiteral("%1d").arg(a / 1440);
    if (a % 1440 / 60 > 0)
        text += QStringLiteral("%1h").arg(a % 1440 / 60);
    if (a % 60 > 0)
        text += QStringLiteral("%1m").arg(a % 60);
    return text;
}

// `count` times in the order made, from `from` to `to` (minutes, from < to).
std::vector<int> timesBetween(Draw& d, int from, int to, int count)
{
    std::vector<int> times;
    for (int i = 0; i < count; ++i)
        times.push_back(d.between(from + 1, std::max(from + 1, to - 1)));
    std::sort(times.begin(), times.end());
    return times;
}

struct Buyer {
    QString userid;
    bool hidden = false;
};

class WorldDraw
{
public:
    explicit WorldDraw(std::uint32_t seed)
        : m_seed(seed)
        , m_draw(seed)
        , m_more(std::uint64_t(seed) ^ 0x5A17ED0C0FFEEULL)
        , m_latest(std::uint64_t(seed) ^ 0x3C0FFEE5EED5ULL)
        , m_checkouts2(std::uint64_t(seed) ^ 0x7AB1E5C0DE5ULL)
    {
    }

    QJsonObject world()
    {
        QJsonObject root;
        root.insert(QStringLiteral("description"),
                    QStringLiteral("Generated world %1: a few buyers and items drawn from every page state.").arg(m_seed));
        root.insert(QStringLiteral("clock"), QStringLiteral("real"));
        root.insert(QStringLiteral("purchasesListed"),
                    m_draw.percent(70) ? QStringLiteral("newest first") : QStringLiteral("oldest first"));
        root.insert(QStringLiteral("pagesEncoded"),
                    m_draw.percent(30) ? QStringLiteral("utf-8") : QStringLiteral("windows-1252"));
        const QString seller = QStringLiteral("%1_goods_%2").arg(QLatin1String(m_draw.pick(kUserWords))).arg(m_seed);
        root.insert(QStringLiteral("seller"), QJsonObject{{"userid", seller},
                                                         {"password", QStringLiteral("gen-pass-%1").arg(m_seed)},
                                                         {"feedback", m_draw.percent(30) ? m_draw.between(1000, 250000)
                                                                                         : m_draw.between(0, 999)}});
        root.insert(QStringLiteral("buyers"), buyers());
        QJsonArray items;
        const int count = m_draw.between(3, 6);
        for (int i = 0; i < count; ++i)
            items.append(item(i));
        root.insert(QStringLiteral("items"), items);
        root.insert(QStringLiteral("checkouts"), m_checkouts);
        failures(root);
        // Bid counts written word first ("Bids: 2"), as some of eBay's pages write them.
        if (m_more.percent(30))
            root.insert(QStringLiteral("bidsWritten"), QStringLiteral("Bids: 12"));
        // A seller of an eBay site abroad: its currency and its way of writing times.
        if (m_more.percent(25)) {
            static const std::array<const char*, 3> kSitesAbroad = {"CA", "UK", "AU"};
            root.insert(QStringLiteral("site"), QLatin1String(m_more.pick(kSitesAbroad)));
        }
        return root;
    }

private:
    QJsonArray buyers()
    {
        QJsonArray list;
        const int count = m_draw.between(3, 5);
        for (int i = 0; i < count; ++i) {
            Buyer b;
            b.userid = QStringLiteral("%1_%2%3").arg(QLatin1String(m_draw.pick(kUserWords))).arg(i).arg(m_draw.below(100));
            b.hidden = m_draw.percent(10);
            const bool abroad = m_draw.percent(30);
            const Place& place = abroad ? m_draw.pick(kPlacesAbroad) : m_draw.pick(kHomePlaces);
            QJsonObject o{{"userid", b.userid},
                          {"email", b.userid + QStringLiteral("@example.net")},
                          {"name", QString::fromUtf8(m_draw.pick(kNames))},
                          {"city", QString::fromUtf8(place.city)},
                          {"zip", QString::fromUtf8(place.zip)},
                          {"feedback", m_draw.percent(25) ? m_draw.between(1000, 99999) : m_draw.between(0, 999)}};
            if (*place.state)
                o.insert(QStringLiteral("state"), QString::fromUtf8(place.state));
            if (place.country)
                o.insert(QStringLiteral("country"), QString::fromUtf8(place.country));
            // Two to four lines: no street line, one or two.
            const int streets = m_draw.percent(15) ? 0 : (m_draw.percent(30) ? 2 : 1);
            if (streets >= 1)
                o.insert(QStringLiteral("street"), QString::fromUtf8(m_draw.pick(kStreets)));
            if (streets == 2)
                o.insert(QStringLiteral("street2"), QString::fromUtf8(m_draw.pick(kSecondLines)));
            if (b.hidden)
                o.insert(QStringLiteral("private"), true);
            // A member eBay has no address of.
            if (m_more.percent(8)) {
                for (const char* key : {"city", "zip", "state", "street", "street2", "country"})
                    o.remove(QLatin1String(key));
            }
            list.append(o);
            m_buyers.push_back(b);
        }
        return list;
    }

    const Buyer& someBuyer() { return m_buyers[static_cast<size_t>(m_draw.below(static_cast<int>(m_buyers.size())))]; }
    // The same, drawn for the page states added later.
    const Buyer& anotherBuyer() { return m_buyers[static_cast<size_t>(m_more.below(static_cast<int>(m_buyers.size())))]; }

    QString title()
    {
        QStringList words;
        const int count = m_draw.between(1, 3);
        for (int i = 0; i < count; ++i)
            words.append(QString::fromUtf8(m_draw.percent(60) ? m_draw.pick(kTitleWords) : m_draw.pick(kTitleNouns)));
        words.append(QString::fromUtf8(m_draw.pick(kTitleNouns)));
        return words.join(QLatin1Char(' '));
    }

    std::int64_t price()
    {
        // Now and then in the thousands, which eBay writes with a separator ("1,250.00").
        return m_draw.percent(15) ? m_draw.between(100000, 450000) : m_draw.between(99, 25000);
    }

    // A sale's checkout as buyers leave it: done and paid, done and not paid, none, or none on record.
    void checkout(const QString& itemnumber, const QString& buyer, std::int64_t shipping)
    {
        for (const QJsonValue& c : std::as_const(m_checkouts))
            if (c.toObject().value(QStringLiteral("item")).toString() == itemnumber
                && c.toObject().value(QStringLiteral("buyer")).toString() == buyer)
                return;
        const int kind = m_draw.below(100);
        if (kind < 20)
            return;
        QJsonObject o{{"item", itemnumber}, {"buyer", buyer}};
        if (kind < 30) {
            o.insert(QStringLiteral("record"), false);
        } else {
            o.insert(QStringLiteral("shipping"), amount(m_draw.percent(70) ? shipping : m_draw.between(0, 4000)));
            if (m_draw.percent(30))
                o.insert(QStringLiteral("insurance"), amount(m_draw.between(50, 900)));
            if (m_draw.percent(25))
                o.insert(QStringLiteral("tax"), amount(m_draw.between(10, 2500)));
            o.insert(QStringLiteral("completed"), QStringLiteral("now"));
            if (kind < 80)
                o.insert(QStringLiteral("paid"), QStringLiteral("now"));
            // The page writes the buyer's ID in other letters; or the sale ships to an address of its
            // own (one address a sale, not a buyer).
            if (m_more.percent(12))
                o.insert(QStringLiteral("buyerShown"), buyer.toUpper());
            if (m_more.percent(15)) {
                const Place& place = m_more.pick(kHomePlaces);
                o.insert(QStringLiteral("shipTo"), QJsonObject{{"name", QString::fromUtf8(m_more.pick(kNames))},
                                                               {"street", QString::fromUtf8(m_more.pick(kStreets))},
                                                               {"city", QString::fromUtf8(place.city)},
                                                               {"state", QString::fromUtf8(place.state)},
                                                               {"zip", m_more.percent(20) ? QString() : QString::fromUtf8(place.zip)}});
                // A ZIP alone, no address.
                if (m_checkouts2.percent(15)) {
                    o.insert(QStringLiteral("shipTo"), QJsonObject{{"name", QString::fromUtf8(m_more.pick(kNames))},
                                                                   {"zip", QString::fromUtf8(place.zip)}});
                } else if (m_checkouts2.percent(15)) {
                    // The address as free text, typed in lines of the buyer's own.
                    const QString street = QString::fromUtf8(m_checkouts2.pick(kStreets));
                    o.insert(QStringLiteral("shipTo"),
                             QJsonObject{{"name", QString::fromUtf8(m_more.pick(kNames))},
                                         {"zip", QString::fromUtf8(place.zip)},
                                         {"lines", QJsonArray{street + QStringLiteral(", ") + QString::fromUtf8(place.city),
                                                              QStringLiteral("%1 %2").arg(QString::fromUtf8(place.state),
                                                                                          QString::fromUtf8(place.zip))}}});
                }
            }
            // A page of the buyer alone: charges, and nothing of where the sale ships.
            if (m_checkouts2.percent(8))
                o.insert(QStringLiteral("buyerOnly"), true);
            else if (m_checkouts2.percent(15))
                o.insert(QStringLiteral("asTyped"), true);
        }
        m_checkouts.append(o);
        // A buyer who paid, then went through checkout again to another address: a record made later.
        if (kind >= 30 && m_checkouts2.percent(12)) {
            QJsonObject again = o;
            again.insert(QStringLiteral("completed"), QStringLiteral("now"));
            again.insert(QStringLiteral("shipTo"), someAddress(m_checkouts2));
            again.insert(QStringLiteral("shipping"), amount(m_checkouts2.between(0, 4000)));
            m_checkouts.append(again);
        }
    }

    // An address a buyer gives at checkout, at home.
    static QJsonObject someAddress(Draw& d)
    {
        const Place& place = d.pick(kHomePlaces);
        return QJsonObject{{"name", QString::fromUtf8(d.pick(kNames))},
                           {"street", QString::fromUtf8(d.pick(kStreets))},
                           {"city", QString::fromUtf8(place.city)},
                           {"state", QString::fromUtf8(place.state)},
                           {"zip", QString::fromUtf8(place.zip)}};
    }

    // The sale's checkout, if it has a record, ships to an address of its own while the table keeps
    // the ZIP it showed before.
    void shipElsewhere(const QString& itemnumber, const QString& buyer)
    {
        for (qsizetype i = 0; i < m_checkouts.size(); ++i) {
            QJsonObject c = m_checkouts.at(i).toObject();
            if (c.value(QStringLiteral("item")).toString() != itemnumber || c.value(QStringLiteral("buyer")).toString() != buyer
                || !c.value(QStringLiteral("record")).toBool(true) || c.contains(QStringLiteral("shipTo")))
                continue;
            c.insert(QStringLiteral("shipTo"), someAddress(m_checkouts2));
            m_checkouts.replace(i, c);
        }
    }

    QJsonObject item(int index)
    {
        const QString number = QStringLiteral("14%1%2").arg(m_seed % 1000000, 6, 10, QLatin1Char('0')).arg(index + 1, 2, 10,
                                                                                                           QLatin1Char('0'));
        const std::int64_t shipping = m_draw.between(0, 3500);
        QJsonObject o{{"itemnumber", number}, {"title", title()}, {"shipping", amount(shipping)}};
        const int start = -m_draw.between(2, 14) * 1440 - m_draw.between(0, 1439);
        const bool ended = m_draw.percent(55);
        const int end = ended ? m_draw.between(start + 60, -30) : m_draw.between(30, 5 * 1440);
        o.insert(QStringLiteral("starts"), when(start));
        const int kind = m_draw.below(100);
        if (kind >= 92) {
            watched(o, end);
            return o;
        }
        m_items.append(number);
        if (kind < 42)
            auction(o, number, start, end, shipping);
        else if (kind < 60)
            lot(o, number, start, end, shipping);
        else if (kind < 82)
            store(o, number, start, end, ended, shipping);
        else
            bestOffer(o, number, start, end, ended, shipping);
        return o;
    }

    void auction(QJsonObject& o, const QString& number, int start, int end, std::int64_t shipping)
    {
        // Now and then a listing that starts at 0.00, whose first bid is 0.00.
        const std::int64_t drawn = price();
        const std::int64_t first = m_checkouts2.percent(6) ? 0 : drawn;
        o.insert(QStringLiteral("format"), QStringLiteral("auction"));
        o.insert(QStringLiteral("startingbid"), amount(first));
        o.insert(QStringLiteral("ends"), when(end));
        const int count = m_draw.between(0, 4);
        const std::vector<int> times = timesBetween(m_draw, start, std::min(end, 0), count);
        QJsonArray bids;
        std::int64_t next = first;
        QString last;
        for (int i = 0; i < count; ++i) {
            last = someBuyer().userid;
            bids.append(QJsonObject{{"bidder", last}, {"amount", amount(next)}, {"at", when(times[size_t(i)])}});
            next += m_draw.between(1, 2500);
        }
        if (count > 0)
            o.insert(QStringLiteral("bids"), bids);
        bool reserveMet = true;
        if (m_draw.percent(20)) {
            const std::int64_t reserve = first + m_draw.between(100, 5000);
            o.insert(QStringLiteral("reserve"), amount(reserve));
            reserveMet = lastAmount(bids) >= reserve;
        }
        if (end < 0 && count > 0 && reserveMet) {
            checkout(number, last, shipping);
        } else if (end < 0 && m_more.percent(20)) {
            // eBay keeps a checkout record of an auction that sold to nobody now and then.
            m_checkouts.append(QJsonObject{{"item", number}, {"buyer", count > 0 ? last : anotherBuyer().userid},
                                           {"unsold", true}, {"completed", QStringLiteral("now")}});
        }
    }

    static std::int64_t lastAmount(const QJsonArray& bids)
    {
        if (bids.isEmpty())
            return 0;
        const QString text = bids.last().toObject().value(QStringLiteral("amount")).toString();
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        return text.left(dot).toLongLong() * 100 + text.mid(dot + 1).toLongLong();
    }

    void lot(QJsonObject& o, const QString& number, int start, int end, std::int64_t shipping)
    {
        const int quantity = m_draw.between(2, 6);
        std::int64_t amountNow = price();
        o.insert(QStringLiteral("format"), QStringLiteral("auction"));
        o.insert(QStringLiteral("startingbid"), amount(amountNow));
        o.insert(QStringLiteral("quantity"), quantity);
        o.insert(QStringLiteral("ends"), when(end));
        if (m_draw.percent(40))
            o.insert(QStringLiteral("winnersListed"), QStringLiteral("winners only"));
        const int count = m_draw.between(0, 4);
        const std::vector<int> times = timesBetween(m_draw, start, std::min(end, 0), count);
        QJsonArray bids;
        QString last;
        for (int i = 0; i < count; ++i) {
            // Now and then a bidder raises an earlier bid: one winner, two bids counted.
            const QString bidder = !last.isEmpty() && m_draw.percent(30) ? last : someBuyer().userid;
            bids.append(QJsonObject{{"bidder", bidder},
                                    {"amount", amount(amountNow)},
                                    {"quantity", m_draw.between(1, quantity)},
                                    {"at", when(times[size_t(i)])}});
            amountNow += m_draw.between(1, 900);
            last = bidder;
            if (end < 0)
                checkout(number, bidder, shipping);
        }
        if (count > 0)
            o.insert(QStringLiteral("bids"), bids);
        else if (m_more.percent(30))
            o.insert(QStringLiteral("currentPrice"), amount(amountNow + m_more.between(1, 900)));
        if (end < 0 && count > 0 && m_more.percent(30)) {
            o.remove(QStringLiteral("winnersListed"));
            m_lot = number;
            o.insert(QStringLiteral("winners"), declaredWinners(bids, quantity));
        }
        if (end < 0 && count > 0 && m_latest.percent(30))
            namesAnotherMember(number);
    }

    // One checkout page of the lot's bidders names another member than its buyer.
    void namesAnotherMember(const QString& number)
    {
        std::vector<qsizetype> records;
        for (qsizetype i = 0; i < m_checkouts.size(); ++i) {
            const QJsonObject c = m_checkouts.at(i).toObject();
            if (c.value(QStringLiteral("item")).toString() == number && c.value(QStringLiteral("record")).toBool(true))
                records.push_back(i);
        }
        if (records.empty())
            return;
        const qsizetype at = records[static_cast<size_t>(m_latest.below(static_cast<int>(records.size())))];
        QJsonObject c = m_checkouts.at(at).toObject();
        const QString buyer = c.value(QStringLiteral("buyer")).toString();
        // Any member but the buyer (the buyers are three at least).
        size_t other = static_cast<size_t>(m_latest.below(static_cast<int>(m_buyers.size())));
        if (m_buyers[other].userid.compare(buyer, Qt::CaseInsensitive) == 0)
            other = (other + 1) % m_buyers.size();
        c.insert(QStringLiteral("buyerShown"), m_buyers[other].userid);
        m_checkouts.replace(at, c);
    }

    // A lot's winners table as eBay listed it, not as its bids make it: its bidders in an order of
    // their own, each with pieces of the lot or none (while pieces were left), now and then one
    // without a transaction, a member listed who made no bid, or no one listed at all.
    QJsonArray declaredWinners(const QJsonArray& bids, int quantity)
    {
        QJsonArray winners;
        if (m_more.percent(15))
            return winners;
        QStringList bidders;
        for (const QJsonValue& b : bids) {
            const QString bidder = b.toObject().value(QStringLiteral("bidder")).toString();
            if (!bidders.contains(bidder))
                bidders.append(bidder);
        }
        if (m_more.percent(50))
            std::reverse(bidders.begin(), bidders.end());
        if (m_more.percent(25)) {
            const QString other = anotherBuyer().userid;
            if (!bidders.contains(other))
                bidders.append(other);
        }
        int left = quantity;
        for (const QString& bidder : bidders) {
            const int won = m_more.percent(25) ? 0 : std::min(left, m_more.between(1, quantity));
            left -= won;
            QJsonObject w{{"bidder", bidder}, {"won", won}, {"wanted", std::max(won, 1)}};
            if (won > 0 && m_more.percent(15))
                w.insert(QStringLiteral("transid"), QString());
            // The winner's own ZIP in the table, now and then not the one the checkout ships to.
            if (m_checkouts2.percent(35)) {
                w.insert(QStringLiteral("zip"), QStringLiteral("%1").arg(m_checkouts2.between(10000, 99999)));
                if (m_checkouts2.percent(50))
                    shipElsewhere(m_lot, bidder);
            }
            winners.append(w);
        }
        return winners;
    }

    void store(QJsonObject& o, const QString& number, int start, int end, bool ended, std::int64_t shipping)
    {
        const std::int64_t each = price() / 10 + 1;
        const bool thousands = m_draw.percent(20);
        const int quantity = thousands ? m_draw.between(1000, 2500) : m_draw.between(2, 8);
        // A store item runs until it sells out; a fixed-price one has its end.
        const bool inStore = !ended && m_draw.percent(60);
        o.insert(QStringLiteral("format"), inStore ? QStringLiteral("store") : QStringLiteral("fixed"));
        o.insert(QStringLiteral("price"), amount(each));
        o.insert(QStringLiteral("quantity"), quantity);
        if (!inStore)
            o.insert(QStringLiteral("ends"), when(end));
        const int count = m_draw.between(0, 4);
        const std::vector<int> times = timesBetween(m_draw, start, std::min(end, 0), count);
        QJsonArray purchases;
        int left = quantity;
        for (int i = 0; i < count && left > 0; ++i) {
            const bool again = i > 0 && m_draw.percent(15);  // the same buyer again in the same minute
            QJsonObject before = again ? purchases.last().toObject() : QJsonObject();
            const QString buyer = again ? before.value(QStringLiteral("buyer")).toString() : someBuyer().userid;
            const int pieces = std::min(left, m_draw.between(1, 3));
            // Sold out now and then: the purchase of the last pieces ends the item.
            const int bought = !thousands && m_draw.percent(15) ? left : pieces;
            left -= bought;
            QJsonObject p{{"buyer", buyer},
                          {"quantity", bought},
                          {"at", again ? before.value(QStringLiteral("at")).toString() : when(times[size_t(i)])}};
            if (m_draw.percent(20))
                p.insert(QStringLiteral("offer"), amount(std::max<std::int64_t>(1, each - m_draw.between(1, 500))));
            if (m_draw.percent(15))
                p.insert(QStringLiteral("zip"), QStringLiteral("%1").arg(m_draw.between(10000, 99999)));
            else if (m_more.percent(8))
                p.insert(QStringLiteral("zip"), QString());
            // Bought at a price the seller revised since.
            if (!p.contains(QStringLiteral("offer")) && m_more.percent(12))
                p.insert(QStringLiteral("price"), amount(std::max<std::int64_t>(1, each + m_more.between(-300, 300))));
            if (m_draw.percent(15))
                p.insert(QStringLiteral("transid"), QString());
            // The table names another PayPal payment than the checkout.
            if (m_checkouts2.percent(10))
                p.insert(QStringLiteral("paypalTransid"), QStringLiteral("8TB%1").arg(m_checkouts2.between(10000000, 99999999)));
            purchases.append(p);
            checkout(number, buyer, shipping);
            if (p.contains(QStringLiteral("zip")) && m_checkouts2.percent(50))
                shipElsewhere(number, buyer);
        }
        if (!purchases.isEmpty())
            o.insert(QStringLiteral("purchases"), purchases);
        // eBay finds the checkout of the item's one sale by its number alone.
        if (purchases.size() == 1 && m_checkouts2.percent(40))
            o.insert(QStringLiteral("checkoutByItem"), true);
    }

    // One piece, sold at a best offer (its history then shows the offers), or at its price, or not yet.
    void bestOffer(QJsonObject& o, const QString& number, int start, int end, bool ended, std::int64_t shipping)
    {
        const std::int64_t listed = price();
        o.insert(QStringLiteral("format"), m_draw.percent(50) ? QStringLiteral("fixed") : QStringLiteral("store"));
        if (o.value(QStringLiteral("format")).toString() == QLatin1String("fixed"))
            o.insert(QStringLiteral("ends"), when(end));
        o.insert(QStringLiteral("price"), amount(listed));
        o.insert(QStringLiteral("quantity"), 1);
        if (!ended && m_draw.percent(30))
            return;
        const QString buyer = someBuyer().userid;
        QJsonObject p{{"buyer", buyer}, {"at", when(timesBetween(m_draw, start, std::min(end, 0), 1).front())}};
        if (m_draw.percent(75))
            p.insert(QStringLiteral("offer"), amount(std::max<std::int64_t>(1, listed - m_draw.between(1, 2000))));
        else if (m_more.percent(25))
            p.insert(QStringLiteral("price"), amount(std::max<std::int64_t>(1, listed + m_more.between(-2000, 2000))));
        o.insert(QStringLiteral("purchases"), QJsonArray{p});
        checkout(number, buyer, shipping);
    }

    // Another member's item on the seller's watch list.
    void watched(QJsonObject& o, int end)
    {
        o.insert(QStringLiteral("format"), QStringLiteral("auction"));
        o.insert(QStringLiteral("seller"), QStringLiteral("%1_elsewhere").arg(QLatin1String(m_draw.pick(kUserWords))));
        o.insert(QStringLiteral("startingbid"), amount(price()));
        o.insert(QStringLiteral("ends"), when(end));
        // A checkout record of it on the seller's checkout list.
        if (m_checkouts2.percent(30))
            m_checkouts.append(QJsonObject{{"item", o.value(QStringLiteral("itemnumber")).toString()},
                                           {"buyer", m_buyers[size_t(m_checkouts2.below(int(m_buyers.size())))].userid},
                                           {"completed", QStringLiteral("now")}});
    }

    void failures(QJsonObject& root)
    {
        if (!m_draw.percent(35))
            return;
        QJsonArray list;
        const int count = m_draw.between(1, 2);
        for (int i = 0; i < count; ++i) {
            const int kind = m_draw.below(100);
            if (kind < 65 && !m_items.isEmpty()) {
                list.append(QJsonObject{{"site", "ebay"},
                                        {"path", QLatin1String(m_draw.pick(kPagePaths))},
                                        {"mode", QLatin1String(m_draw.pick(kBrokenModes))},
                                        {"item", m_items.at(m_draw.below(static_cast<int>(m_items.size())))}});
            } else if (kind < 80) {
                QJsonObject f{{"site", "ebay"}, {"path", "/sellerlist"}, {"mode", QLatin1String(m_draw.pick(kBrokenModes))}};
                // One page of the list only: its first, as the worlds' lists fit one page.
                if (m_more.percent(40))
                    f.insert(QStringLiteral("page"), 1);
                list.append(f);
            } else {
                root.insert(QStringLiteral("sessionEndsAfter"), m_draw.between(1, 14));
            }
        }
        if (!list.isEmpty())
            root.insert(QStringLiteral("failures"), list);
    }

    std::uint32_t m_seed;
    Draw m_draw;
    // The page states added later draw from a generator of their own, so that each seed keeps the
    // world it drew before and gains them besides.
    Draw m_more;
    // And those added after them from a third, for the same reason; the checkout states after those
    // (tables and checkouts that disagree, records made again) from a fourth.
    Draw m_latest;
    Draw m_checkouts2;
    std::vector<Buyer> m_buyers;
    QStringList m_items;  // the seller's own
    QJsonArray m_checkouts;
    QString m_lot;  // the lot whose winners table is being drawn
};

} // namespace worldgen_detail

QByteArray generatedScenario(std::uint32_t seed)
{
    return QJsonDocument(worldgen_detail::WorldDraw(seed).world()).toJson(QJsonDocument::Indented);
}

std::optional<std::uint32_t> generatedSeed(const QString& name)
{
    static const QLatin1String prefix("generated:");
    if (!name.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const qulonglong seed = name.mid(prefix.size()).toULongLong(&ok);
    if (!ok || seed > 0xFFFFFFFFULL)
        return std::nullopt;
    return static_cast<std::uint32_t>(seed);
}

} // namespace bm::sim
