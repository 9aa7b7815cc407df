#include "refreshtestenv.h"
#include "webtestenv.h"

#include "support/valueprinters.h"

#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/refreshbook.h"
#include "platform/dialogs.h"
#include "platform/money.h"
#include "web/refreshdriver.h"
#include "web/manualadd.h"
#include "web/refreshselected.h"
#include "sim/worldgen.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace bm::generatedworlds_test {
namespace {

using namespace bm::webtest;

// Answers every prompt as a seller who wants the command done would (Yes, Ok) and keeps what was
// shown: the refresh tells an incomplete ending in a message box the worlds' failures bring.
class AnsweringHost final : public DialogHost
{
public:
    AnsweringHost() { m_before = installDialogHost(this); }
    ~AnsweringHost() override { installDialogHost(m_before); }
    AnsweringHost(const AnsweringHost&) = delete;
    AnsweringHost& operator=(const AnsweringHost&) = delete;

    MsgResult message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon, int) override
    {
        shown << title + QStringLiteral(": ") + text;
        return msgAnswers(buttons).front();
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    std::optional<QColor> color(const QColor&, const QString&) override { return std::nullopt; }
    std::optional<QFont> font(const QFont&, const QString&) override { return std::nullopt; }
    int exec(QDialog&) override { return 0; }

    QStringList shown;

private:
    DialogHost* m_before = nullptr;
};

// A money cell in whole cents, read here and not with the program's reader: "1250.00", ".50", "-3",
// or empty (nothing, 0). Anything else is no amount, which a record's money cell must not hold.
std::optional<std::int64_t> centsOf(const QString& cell)
{
    static const QRegularExpression money(QStringLiteral("^(-?)(\\d*)(?:\\.(\\d{1,2}))?$"));
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return 0;
    const QRegularExpressionMatch m = money.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    const std::int64_t cents =
        m.captured(2).toLongLong() * 100 + m.captured(3).leftJustified(2, QLatin1Char('0')).toLongLong();
    return m.captured(1).isEmpty() ? cents : -cents;
}

// A list as one text, one entry a line, so that a failure shows what differs.
std::string lines(const QStringList& list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

QString cell(int row, QStringView key)
{
    return fromgrid().text(row, key);
}

// An address as upper-case lines without commas or doubled blanks, so that what a checkout page
// gave and what the buyer's address book keeps compare: the book keeps a US address in its own
// case, with a comma after the city and without the country.
QString addressLines(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        const QString plain = line.toUpper().remove(QLatin1Char(',')).simplified();
        if (!plain.isEmpty())
            out << plain;
    }
    return out.join(QStringLiteral(" | "));
}

// A sale's address as the world holds it: the name, the street's lines, the city's line and, abroad,
// the country.
QString addressLines(const sim::SimAddress& a)
{
    QStringList city;
    for (const QString& part : {a.city, a.state, a.zip})
        if (!part.isEmpty())
            city << part;
    QStringList lines{a.name, a.street, a.street2, a.typedLines.isEmpty() ? city.join(QLatin1Char(' ')) : QString()};
    lines << a.typedLines;
    if (a.country != QLatin1String("United States"))
        lines << a.country;
    return addressLines(lines);
}

// One sale as a record shows it: the buyer, the pieces, the price of each.
QString saleText(const QString& buyer, int pieces, std::int64_t cents)
{
    return QStringLiteral("%1 x%2 at %3").arg(buyer).arg(pieces).arg(cents);
}

// What one complete refresh of the world must leave, by item: the sales (each once) and the state of
// the listing's own row when one stands.
struct ItemExpectation {
    QString title;
    QStringList sales;   // saleText, sorted
    QString listingEnd;  // "ES" of the listing's row without a buyer; empty: no such row
    // The checkouts of the item's buyers.
    std::vector<const sim::SimCheckout*> checkouts;
    // Buyers of purchases the page lists without a transaction (once a purchase): no address of
    // their checkout page, so those records wait for their charges.
    QStringList unaddressed;
    // Buyers whose checkout page names another member: nothing is taken from it, so those records
    // wait for their charges too, their page named as unread.
    QStringList othersPage;
    // Buyers of a lot's pieces whose charges no checkout page gives: the winners table lists them
    // without a transaction (no page is asked for), or their page names another member (nothing is
    // taken from it, and the lot is recorded whole). Their records keep the default charges.
    QStringList defaultCharges;
    QStringList hidden;  // buyers whose name eBay's lists hide
    // An ended lot with bids whose winners table lists nobody: its listing's record stands, never
    // unsold, and is read again; the refresh names its winners table.
    bool winnersAwaited = false;
};

// A world of the simulator refreshed every way a seller refreshes, and what must hold after each.
class WorldRefresh : public RefreshTest
{
protected:
    // The scenario `name` (a built-in one, or "generated:SEED") as the seller's.
    void loadWorld(const QString& name)
    {
        sim->loadScenario(name);
        useWorld();
    }

    // A world written out as a scenario's JSON.
    void loadWorldJson(const QByteArray& json)
    {
        sim->loadScenarioJson(json);
        useWorld();
    }

    // The simulator's world as the seller's, with the preferences every world is refreshed under.
    void useWorld()
    {
        useSeller();
        world = sim->state();
        // The preferences under which the refresh reads every sale: store sales as they come, the
        // reserve from the item page when an auction ends, the checkout of every sale.
        settings().storeqtyone = 0;
        settings().reservepriceinfo = 1;
        settings().autocheckout = 1;
        settings().sellerlistchunk = 50;
        // The seller's own eBay site (the United States' is no setting).
        setSetting(&Settings::ebayserver, world.site == QLatin1String("US") ? QString() : world.site);
        // A sale with its charges has the packing; one waiting for its checkout has no charge at all.
        settings().defaultpacking = Cents(50);
        // A sale whose shipping no checkout page gives: told apart from any a page gives.
        settings().defaultshipping = Cents(777);
        // The buyers' address book, by user ID as written (the book's files tell IDs apart by their
        // letters, as the folder's flags do): an address is stored once for a buyer who has none
        // and kept.
        hooks().buyers.addressmagic.fill([this](const QString& userid, const QString& address, bool store) {
            const QString id = userid.trimmed();
            if (store && !address.trimmed().isEmpty())
                addresses[id] = address;
            return addresses.value(id).trimmed().isEmpty() ? QString() : QStringLiteral("1");
        });
        // As the buyers' files mark it: every record of the buyer as written, those made before the
        // address too.
        hooks().buyers.applyaddress.fill([](const QString& userid, const QString& flag) {
            for (int r = 1; r < fromgrid().Rows(); ++r)
                if (!userid.isEmpty() && cell(r, col::UserID) == userid)
                    fromgrid().setText(r, col::AR, flag);
        });
    }

    // The addresses the checkout pages give a member (upper-case lines), by user ID in lower case:
    // where each of the member's sales ships, and the address of a record that names the member on
    // an auction that sold to nobody (a bidder whose reserve was not met).
    QHash<QString, QStringList> membersAddresses() const
    {
        QHash<QString, QStringList> out;
        for (const sim::SimSale& sale : world.sales()) {
            const sim::SimAddress to = world.shipTo(sale);
            if (to.known())
                out[sale.buyer.toLower()] << addressLines(to);
        }
        for (const sim::SimCheckout& c : world.checkouts) {
            const sim::SimItem* item = world.item(c.itemnumber);
            const sim::SimBuyer* member = world.buyer(c.buyer);
            if (!item || !member || !world.salesOf(*item).empty())
                continue;
            const sim::SimAddress to = c.shipTo ? *c.shipTo : member->address();
            if (to.known())
                out[c.buyer.toLower()] << addressLines(to);
        }
        return out;
    }

    // The buyers a complete refresh must have an address of: those with a sale whose checkout page
    // it reads (listed with its transaction, kept on record, naming that buyer) and gives an address.
    QStringList buyersAddressed() const
    {
        QStringList out;
        for (const sim::SimItem& item : world.items) {
            if (!world.owns(item) || (item.startsAt.isValid() && item.startsAt > world.now()))
                continue;
            for (const sim::SimSale& sale : world.salesOf(item)) {
                const sim::SimCheckout* c = world.checkout(item.itemnumber, sale.buyer);
                const bool othersPage =
                    c && !c->buyerShown.isEmpty() && c->buyerShown.compare(sale.buyer, Qt::CaseInsensitive) != 0;
                // A page of the buyer alone gives no address.
                if (sale.transid.isEmpty() || (c && (!c->record || c->buyerOnly)) || othersPage || !world.shipTo(sale).known())
                    continue;
                if (!out.contains(sale.buyer.toLower()))
                    out << sale.buyer.toLower();
            }
        }
        return out;
    }

    // Every address kept is whole and one a checkout page gave of that member, never another's;
    // after a complete refresh, every buyer whose checkout page gave an address has one.
    void expectAddresses(bool complete) const
    {
        const QHash<QString, QStringList> own = membersAddresses();
        for (auto it = addresses.begin(); it != addresses.end(); ++it) {
            const QString kept = addressLines(it.value().split(QStringLiteral("\r\n")));
            EXPECT_TRUE(own.value(it.key().toLower()).contains(kept))
                << "the address kept for " << it.key().toStdString() << ": \"" << kept.toStdString()
                << "\"; the member's pages give: " << own.value(it.key()).join(QStringLiteral(" / ")).toStdString();
        }
        if (!complete)
            return;
        QSet<QString> kept;
        for (auto it = addresses.begin(); it != addresses.end(); ++it)
            kept.insert(it.key().toLower());
        for (const QString& buyer : buyersAddressed())
            EXPECT_TRUE(kept.contains(buyer)) << "no address kept for " << buyer.toStdString();
    }

    // One refresh; whether it ended with the "done" sound, and whether a page it asked for met a
    // failure switch (a page it then could not read).
    struct Ending {
        bool done = false;
        bool metFailure = false;
        QStringList shown;
    };
    Ending refresh()
    {
        sim->clearRequests();
        played.clear();
        Ending out;
        {
            AnsweringHost host;
            refreshdata();
            out.shown = host.shown;
        }
        out.done = played.contains(QStringLiteral("done"));
        for (const sim::LoggedRequest& r : sim->requests())
            out.metFailure = out.metFailure || (r.answered != sim::PageMode::Normal && r.answered != sim::PageMode::Slow);
        for (const QString& text : std::as_const(out.shown))
            EXPECT_FALSE(text.startsWith(QLatin1String("Error"))) << text.toStdString();
        return out;
    }

    // Every record, cell by cell, in order, and the lists beside the folder.
    static QStringList folderState()
    {
        QStringList rows;
        for (int r = 1; r < fromgrid().Rows(); ++r)
            rows << fromgrid().rowTexts(r).join(QLatin1Char('|'));
        return rows + listFiles();
    }

    std::map<QString, ItemExpectation> expectations() const
    {
        std::map<QString, ItemExpectation> out;
        for (const sim::SimItem& item : world.items) {
            if (!world.owns(item) || (item.startsAt.isValid() && item.startsAt > world.now()))
                continue;
            ItemExpectation& e = out[item.itemnumber];
            e.title = item.title;
            const sim::ItemView v = world.view(item);
            const bool single = item.format == sim::ListingFormat::Auction && item.quantity == 1;
            for (const sim::SimSale& sale : world.salesOf(item)) {
                const sim::SimBuyer* b = world.buyer(sale.buyer);
                if (b && b->hidden)
                    e.hidden << sale.buyer;
                e.sales << saleText(sale.buyer, sale.quantity, sale.priceCents);
                // A piece sold at a best offer is its item's one sale: the item number addresses its
                // checkout. A purchase of several listed without its transaction has no address.
                const bool lot = item.format == sim::ListingFormat::Auction && item.quantity > 1;
                if (sale.transid.isEmpty())
                    (lot ? e.defaultCharges : e.unaddressed) << sale.buyer;
                const sim::SimCheckout* c = world.checkout(item.itemnumber, sale.buyer);
                if (c && c->record && !sale.transid.isEmpty() && !c->buyerShown.isEmpty()
                    && c->buyerShown.compare(sale.buyer, Qt::CaseInsensitive) != 0)
                    (lot ? e.defaultCharges : e.othersPage) << sale.buyer;
                if (c && std::find(e.checkouts.begin(), e.checkouts.end(), c) == e.checkouts.end())
                    e.checkouts.push_back(c);
            }
            e.sales.sort();
            const bool running = v.state == sim::ItemState::Running;
            if (single) {
                e.listingEnd = v.state == sim::ItemState::Sold ? QString()
                               : running                         ? QStringLiteral("0")
                               : v.state == sim::ItemState::ReserveNotMet ? QStringLiteral("2")
                                                                        : QStringLiteral("1");
            } else if (running) {
                e.listingEnd = QStringLiteral("0");
            } else if (e.sales.isEmpty() && item.format == sim::ListingFormat::Auction && v.bids > 0
                       && world.winnersShown(item).empty()) {
                e.winnersAwaited = true;
            } else if (e.sales.isEmpty()) {
                e.listingEnd = QStringLiteral("1");
            }
        }
        return out;
    }

    // The buyer of a record: the seller's list names a hidden winner "(Private)", the item page names
    // them; either is that buyer.
    static QString buyerOf(int row, const ItemExpectation* e)
    {
        const QString buyer = cell(row, col::UserID);
        if (e && !e->hidden.isEmpty() && buyer.compare(QLatin1String("(Private)"), Qt::CaseInsensitive) == 0)
            return e->hidden.front();
        return buyer;
    }

    // The ZIPs the pages show for a buyer's sales of an item: the table's and the checkout's.
    QStringList zipsShown(const QString& itemnumber, const QString& buyer) const
    {
        QStringList zips;
        const sim::SimItem* item = world.item(itemnumber);
        for (const sim::SimSale& sale : item ? world.salesOf(*item) : std::vector<sim::SimSale>()) {
            if (sale.buyer.compare(buyer, Qt::CaseInsensitive) != 0)
                continue;
            const sim::SimCheckout* c = world.checkout(sale.itemnumber, sale.buyer);
            zips << sale.zip;
            if (!c || !c->buyerOnly)
                zips << world.shipTo(sale).zip;
        }
        return zips;
    }

    // What holds after any refresh: keys there and unique, totals the sum of their parts, no sale in
    // two records, nothing of another member's items.
    void expectSound(const char* step) const
    {
        SCOPED_TRACE(step);
        QSet<QString> keys;
        std::map<QString, ItemExpectation> expected = expectations();
        QHash<QString, QStringList> salesSeen;
        for (int r = 1; r < fromgrid().Rows(); ++r) {
            const QString item = cell(r, col::ItemNumber);
            const QString key = cell(r, col::Key);
            EXPECT_FALSE(key.trimmed().isEmpty()) << "a record of item " << item.toStdString() << " has no key";
            EXPECT_FALSE(keys.contains(key)) << "the key " << key.toStdString() << " is there twice";
            keys.insert(key);
            EXPECT_TRUE(expected.count(item)) << "a record of item " << item.toStdString() << ", not the seller's";

            const auto part = [&](QStringView column) {
                const std::optional<std::int64_t> cents = centsOf(cell(r, column));
                EXPECT_TRUE(cents.has_value()) << item.toStdString() << " " << column.toString().toStdString() << " \""
                                               << cell(r, column).toStdString() << "\"";
                return cents.value_or(0);
            };
            const std::int64_t subTotal = part(col::SubTotal);
            EXPECT_EQ(part(col::TotalCharges), subTotal + part(col::SalesTax) + part(col::OtherCharge)
                                                   + part(col::PackingCharge) + part(col::Shipping) + part(col::Insurance))
                << "the total of a record of item " << item.toStdString();
            const QString buyer = buyerOf(r, expected.count(item) ? &expected[item] : nullptr);
            if (buyer.isEmpty() || cell(r, col::ES) != QLatin1String("3"))
                continue;
            bool ok = false;
            const int pieces = cell(r, col::Qty).toInt(&ok);
            EXPECT_TRUE(ok) << "the quantity \"" << cell(r, col::Qty).toStdString() << "\" of a sale of item "
                            << item.toStdString();
            EXPECT_EQ(subTotal, part(col::CurrentBid) * pieces) << "the subtotal of a sale of item " << item.toStdString();
            const QString notes = cell(r, col::ItemNotes);
            const qsizetype zipAt = notes.indexOf(QLatin1String("ZipCode="));
            if (zipAt >= 0) {
                EXPECT_TRUE(zipsShown(item, buyer).contains(notes.mid(zipAt + 8)))
                    << "item " << item.toStdString() << ", " << buyer.toStdString() << ": the ZIP noted, "
                    << notes.toStdString() << ", is none the buyer's pages show: "
                    << zipsShown(item, buyer).join(QLatin1Char(' ')).toStdString();
            }
            salesSeen[item] << saleText(buyer, pieces, part(col::CurrentBid));
        }
        for (auto it = salesSeen.begin(); it != salesSeen.end(); ++it) {
            QStringList seen = it.value();
            seen.sort();
            const QStringList made = expected.count(it.key()) ? expected[it.key()].sales : QStringList();
            for (const QString& sale : std::as_const(seen))
                EXPECT_LE(seen.count(sale), made.count(sale))
                    << "item " << it.key().toStdString() << ": the sale " << sale.toStdString() << " in "
                    << seen.count(sale) << " records; made " << made.join(QStringLiteral(", ")).toStdString();
        }
        expectAddresses(false);
    }

    // The sales whose checkout no page addresses, or whose page names another member, and the lots
    // whose winners are not listed yet, as the refresh names their pages.
    QStringList unaddressedSales() const
    {
        QStringList named;
        for (const auto& [item, e] : expectations()) {
            if (e.winnersAwaited)
                named << QStringLiteral("the winners table of item %1 (no winner listed yet)").arg(item);
            for (const QString& buyer : e.unaddressed) {
                const QString text = QStringLiteral("the checkout page (no transaction listed) of item %1 (buyer %2)").arg(item, buyer);
                if (!named.contains(text))
                    named << text;
            }
            for (const QString& buyer : e.othersPage) {
                const QString text = QStringLiteral("the checkout page of item %1 (buyer %2)").arg(item, buyer);
                if (!named.contains(text))
                    named << text;
            }
        }
        return named;
    }

    // A refresh of a world with sales whose checkout no page addresses never ends as done, and
    // names each of them.
    void expectUnaddressedNamed(const Ending& ending) const
    {
        const QStringList unaddressed = unaddressedSales();
        if (unaddressed.isEmpty())
            return;
        EXPECT_FALSE(ending.done) << "sales waiting for their charges, and the refresh ended as done";
        // A page that failed (the seller's list) may have ended the refresh before those items.
        if (ending.metFailure)
            return;
        const QString shown = ending.shown.join(QLatin1Char('\n'));
        // A message names a dozen pages, then counts the rest.
        static const QRegularExpression more(QStringLiteral("\nand \\d+ more"));
        if (shown.contains(more))
            return;
        for (const QString& sale : unaddressed)
            EXPECT_TRUE(shown.contains(sale)) << sale.toStdString() << " not named in: " << shown.toStdString();
    }

    // What one complete refresh leaves: every sale in exactly one record with its charges as its
    // checkout gave them (a sale whose checkout no page addresses without charges, waiting for
    // them), each listing's own record in its state, each title as the seller wrote it.
    void expectComplete(const char* step) const
    {
        SCOPED_TRACE(step);
        for (const auto& [item, e] : expectations()) {
            QStringList sales;
            QStringList listingEnds;
            QHash<QString, int> waiting;  // by buyer: records without charges
            for (int r = 1; r < fromgrid().Rows(); ++r) {
                if (cell(r, col::ItemNumber) != item)
                    continue;
                EXPECT_EQ(cell(r, col::Description).toStdString(), e.title.toStdString()) << "item " << item.toStdString();
                const QString buyer = buyerOf(r, &e);
                if (!buyer.isEmpty() && cell(r, col::ES) == QLatin1String("3")) {
                    sales << saleText(buyer, cell(r, col::Qty).toInt(), centsOf(cell(r, col::CurrentBid)).value_or(-1));
                    if (centsOf(cell(r, col::PackingCharge)) == 0) {
                        ++waiting[buyer];
                        for (QStringView column : {col::Shipping, col::Insurance, col::SalesTax})
                            EXPECT_EQ(centsOf(cell(r, column)), 0)
                                << "item " << item.toStdString() << ", " << buyer.toStdString()
                                << ": a sale waiting for its checkout charged " << column.toString().toStdString();
                        continue;
                    }
                    if (e.defaultCharges.contains(buyer, Qt::CaseInsensitive)) {
                        EXPECT_EQ(centsOf(cell(r, col::Shipping)), settings().defaultshipping.count())
                            << "item " << item.toStdString() << ", " << buyer.toStdString()
                            << ": a lot winner without a checkout page of their own";
                        continue;
                    }
                    for (const sim::SimCheckout* c : e.checkouts) {
                        if (c->buyer != buyer || !c->record || !c->completedAt.isValid() || c->completedAt > world.now())
                            continue;
                        for (const auto& [column, cents] : {std::pair{col::Shipping, c->shippingCents},
                                                            std::pair{col::Insurance, c->insuranceCents},
                                                            std::pair{col::SalesTax, c->taxCents}})
                            if (cents > 0) {
                                EXPECT_EQ(centsOf(cell(r, column)), cents)
                                    << "item " << item.toStdString() << ", " << buyer.toStdString() << ": "
                                    << column.toString().toStdString();
                            }
                    }
                } else {
                    listingEnds << cell(r, col::ES);
                }
            }
            // Exactly the sales without an address of their checkout, or whose page names another
            // member, wait for their charges.
            const QStringList wait = e.unaddressed + e.othersPage;
            for (auto it = waiting.begin(); it != waiting.end(); ++it)
                EXPECT_EQ(it.value(), wait.count(it.key()))
                    << "item " << item.toStdString() << ", " << it.key().toStdString()
                    << ": the records waiting for their checkout";
            for (const QString& buyer : wait)
                EXPECT_EQ(waiting.value(buyer), wait.count(buyer))
                    << "item " << item.toStdString() << ", " << buyer.toStdString()
                    << ": the records waiting for their checkout";
            sales.sort();
            EXPECT_EQ(lines(sales), lines(e.sales)) << "the sales of item " << item.toStdString();
            if (e.winnersAwaited) {
                EXPECT_EQ(listingEnds.size(), 1) << "the listing's record of item " << item.toStdString();
                for (const QString& es : std::as_const(listingEnds))
                    EXPECT_TRUE(es.isEmpty() || es == QLatin1String("0"))
                        << "item " << item.toStdString() << ", whose winners are not listed yet, filed as ES "
                        << es.toStdString();
                continue;
            }
            EXPECT_EQ(lines(listingEnds), e.listingEnd.toStdString())
                << "the listing's record of item " << item.toStdString();
        }
        expectAddresses(true);
    }

    // The sales' records by key: the item and the buyer.
    static QHash<QString, QString> saleRecords()
    {
        QHash<QString, QString> sales;
        for (int r = 1; r < fromgrid().Rows(); ++r)
            if (!cell(r, col::UserID).isEmpty() && cell(r, col::ES) == QLatin1String("3"))
                sales.insert(cell(r, col::Key), cell(r, col::ItemNumber) + QLatin1Char(' ') + cell(r, col::UserID));
        return sales;
    }

    // Refresh, undo, refresh, refresh again, the failures cleared, Refresh Selected of every
    // record, and a last refresh; after each what must hold in any world.
    void refreshEveryWay()
    {
        // As the world's failures let it: a failure met is never "done", and "done" is complete.
        const Ending first = refresh();
        expectSound("the first refresh");
        if (first.metFailure) {
            EXPECT_FALSE(first.done) << "a page that could not be read, and the refresh ended as done";
        }
        expectUnaddressedNamed(first);
        if (first.done) {
            expectComplete("the first refresh, ended as done");
        }
        const QStringList records = recordsWithoutKeys();
        const QStringList lists = listFiles();

        // Undone, and refreshed again: what one refresh leaves.
        {
            AnsweringHost host;
            undorefresh();
        }
        EXPECT_EQ(fromgrid().Rows(), 1) << "the records the refresh made are gone";
        refresh();
        EXPECT_EQ(lines(recordsWithoutKeys()), lines(records)) << "refresh, undo, refresh";
        EXPECT_EQ(lines(listFiles()), lines(lists)) << "refresh, undo, refresh";

        // Again: nothing changes.
        const QStringList once = folderState();
        const QHash<QString, QString> salesBefore = saleRecords();
        const Ending again = refresh();
        EXPECT_EQ(lines(folderState()), lines(once)) << "a refresh of a world that did not change";
        EXPECT_EQ(again.done, first.done);

        // The failures gone: every sale read, the records of the sales made before kept as they were.
        sim->clearFailures();
        const Ending clean = refresh();
        EXPECT_EQ(clean.done, unaddressedSales().isEmpty()) << clean.shown.join(QLatin1Char('\n')).toStdString();
        expectUnaddressedNamed(clean);
        expectSound("the refresh without failures");
        expectComplete("the refresh without failures");
        const QHash<QString, QString> salesAfter = saleRecords();
        for (auto it = salesBefore.begin(); it != salesBefore.end(); ++it)
            EXPECT_EQ(salesAfter.value(it.key()).toStdString(), it.value().toStdString()) << "the record " << it.key().toStdString();
        const QStringList complete = folderState();
        refresh();
        EXPECT_EQ(lines(folderState()), lines(complete)) << "a refresh after a complete one";

        // Every record refreshed by itself: still every sale once.
        std::vector<int> all;
        for (int r = 1; r < fromgrid().Rows(); ++r)
            all.push_back(r);
        fromgrid().setSelectedRows(all);
        {
            AnsweringHost host;
            refreshselecteditems();
            for (const QString& text : std::as_const(host.shown))
                EXPECT_FALSE(text.startsWith(QLatin1String("Error"))) << text.toStdString();
        }
        expectSound("Refresh Selected of every record");
        expectComplete("Refresh Selected of every record");
        refresh();
        expectSound("a refresh after Refresh Selected");
        expectComplete("a refresh after Refresh Selected");
    }

    sim::World world;
    QHash<QString, QString> addresses;  // the buyers' address book, by user ID as written
};

class GeneratedWorlds : public WorldRefresh, public ::testing::WithParamInterface<std::uint32_t>
{
};

TEST_P(GeneratedWorlds, HoldTheirInvariantsThroughRefreshUndoAndRefreshSelected)
{
    // Reproduce one by hand: build/sim/brindlemark-sim --scenario generated:<seed>
    SCOPED_TRACE("world generated:" + std::to_string(GetParam()));
    loadWorld(QStringLiteral("generated:%1").arg(GetParam()));
    refreshEveryWay();
}

// The seller whose pages show each state the refresh reads (UTF-8 pages, thousands, best offers,
// lots with fewer winners than bids, a sale with no checkout record, addresses abroad, a watched
// item), through the same steps.
TEST_F(WorldRefresh, TheVariedSellerHoldsThroughRefreshUndoAndRefreshSelected)
{
    loadWorld(QStringLiteral("varied"));
    refreshEveryWay();
    // Its letters kept, its thousands read, its watched item left out.
    const auto rowOf = [](const char* item) {
        return fromgrid().FindRow(QLatin1String(item), 1, fromgrid().colIndexOf(col::ItemNumber.toString()));
    };
    ASSERT_GT(rowOf("120300000101"), 0);
    EXPECT_EQ(cell(rowOf("120300000101"), col::Description).toStdString(),
              "N\u00FCrnberg Tin Toy Zeppelin \u2191 Caf\u00E9 Edition \u2014 Mint in Box");
    EXPECT_EQ(cell(rowOf("120300000102"), col::CurrentBid), QStringLiteral("1250.00"));
    // Its bid counts written "Bids: 2" are stored as the counts they are.
    EXPECT_EQ(cell(rowOf("120300000102"), col::Bids), QStringLiteral("2"));
    EXPECT_EQ(cell(rowOf("120300000101"), col::Bids), QStringLiteral("1"));
    EXPECT_EQ(rowOf("120300000109"), -1) << "another member's item";
}

// Worlds that put together page states the generated worlds draw apart, each through the same steps.
struct CombinedWorld {
    const char* name;
    const char* json;
};

// A seller of the Australian site whose session runs out part way, so that a checkout sends them to
// the regular site: a buyer without an address, purchases without a ZIP or a transaction, a revised
// price, a winners table left empty after bids and one listing a member without a bid and a winner
// of no piece, a bidder whose ID the bids write in other letters, an unsold auction's checkout record.
const char* const kAbroadWithoutAddresses = R"({
 "clock": "real", "site": "AU", "sessionEndsAfter": 5, "bidsWritten": "Bids: 12",
 "seller": {"userid": "coral_coast_goods", "email": "coral_coast_goods@example.com", "password": "pw-coral-1"},
 "buyers": [
  {"userid": "reef_rita", "email": "reef_rita@example.net", "name": "Rita Shore", "street": "4 Esplanade", "city": "Cairns", "state": "QLD", "zip": "4870", "country": "Australia"},
  {"userid": "no_fixed_abode", "email": "no_fixed_abode@example.net", "name": "Robin Drift"},
  {"userid": "tall_tom", "email": "tall_tom@example.net", "name": "Tom Reed", "street": "9 Oak St", "city": "Dayton", "state": "OH", "zip": "45402"},
  {"userid": "quiet_quill", "email": "quiet_quill@example.net", "name": "Ada Finch", "street": "7 Elm Row", "city": "Salem", "state": "MA", "zip": "01970", "private": true}
 ],
 "items": [
  {"itemnumber": "130400000001", "title": "Opal Pendant", "format": "auction", "startingbid": "30.00", "shipping": "6.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "no_fixed_abode", "amount": "31.00", "at": "-4d"}]},
  {"itemnumber": "130400000002", "title": "Beeswax Wraps, Set of 3", "format": "store", "price": "12.00", "quantity": 50, "shipping": "3.00", "starts": "-12d",
   "purchases": [{"buyer": "reef_rita", "quantity": 2, "zip": "", "at": "-10d"},
                 {"buyer": "TALL_TOM", "quantity": 1, "price": "11.00", "at": "-6d"},
                 {"buyer": "reef_rita", "quantity": 3, "transid": "", "at": "-2d"}]},
  {"itemnumber": "130400000003", "title": "Lot of 3 Shell Buttons, Sold by the Piece", "format": "auction", "startingbid": "20.00", "quantity": 3, "shipping": "4.00", "starts": "-8d", "ends": "-1d",
   "bids": [{"bidder": "reef_rita", "amount": "20.00", "quantity": 1, "at": "-5d"}, {"bidder": "TALL_TOM", "amount": "25.00", "quantity": 2, "at": "-3d"}],
   "winners": []},
  {"itemnumber": "130400000004", "title": "Lot of 4 Tin Whistles, Sold by the Piece", "format": "auction", "startingbid": "10.00", "quantity": 4, "shipping": "5.00", "starts": "-8d", "ends": "-1d",
   "bids": [{"bidder": "tall_tom", "amount": "10.00", "quantity": 1, "at": "-6d"}, {"bidder": "quiet_quill", "amount": "12.00", "quantity": 2, "at": "-4d"}],
   "winners": [{"bidder": "quiet_quill", "won": 2}, {"bidder": "tall_tom", "won": 0}, {"bidder": "reef_rita", "won": 1, "transid": ""}]},
  {"itemnumber": "130400000005", "title": "Pair of Brass Hooks, Sold by the Piece", "format": "auction", "startingbid": "18.00", "quantity": 2, "currentPrice": "19.50", "shipping": "4.00", "starts": "-2d", "ends": "+3d"},
  {"itemnumber": "130400000006", "title": "Carved Decoy, Reserve", "format": "auction", "startingbid": "40.00", "reserve": "150.00", "shipping": "12.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "reef_rita", "amount": "95.00", "at": "-4d"}]}
 ],
 "checkouts": [
  {"item": "130400000001", "buyer": "no_fixed_abode", "shipping": "6.00", "completed": "-1d"},
  {"item": "130400000002", "buyer": "reef_rita", "shipping": "3.00", "completed": "-9d", "paid": "-9d",
   "shipTo": {"name": "Rita Shore", "street": "PO Box 12", "city": "Port Douglas", "state": "QLD", "zip": "4877", "country": "Australia"}},
  {"item": "130400000002", "buyer": "tall_tom", "buyerShown": "Tall_Tom", "tax": "0.77", "completed": "-5d", "paid": "-5d"},
  {"item": "130400000004", "buyer": "quiet_quill", "shipping": "9.00", "completed": "-20h"},
  {"item": "130400000006", "buyer": "reef_rita", "unsold": true, "completed": "-1d"}
 ]
})";

// A seller of the regular site whose checkout pages name buyers in other letters or another member
// altogether, for buyers whose bids write their IDs in other letters: a lot whose winners table puts
// a winner above a higher bidder and lists one without a transaction, a best offer shipped elsewhere,
// a sale with no checkout record, a revised price, a purchase without a ZIP and one of 1,250 pieces.
const char* const kOtherLettersAndMembers = R"({
 "clock": "real", "purchasesListed": "oldest first",
 "seller": {"userid": "harbor_lights", "email": "harbor_lights@example.com", "password": "pw-harbor-2"},
 "buyers": [
  {"userid": "harbor_hattie", "email": "harbor_hattie@example.net", "name": "Harriet Vance", "street": "12 Quay Rd", "street2": "Unit 4", "city": "Mystic", "state": "CT", "zip": "06355"},
  {"userid": "kiln_and_cone", "email": "kiln_and_cone@example.net", "name": "Owen Marsh", "street": "88 Pottery Ln", "city": "Asheville", "state": "NC", "zip": "28801"},
  {"userid": "gull_cottage", "email": "gull_cottage@example.net", "name": "Maeve Lind", "street": "2 Shore Path", "city": "Stonington", "state": "CT", "zip": "06378"},
  {"userid": "busan_collects", "email": "busan_collects@example.net", "name": "Min-jun Park", "street": "45 Haeundae-ro", "city": "Busan", "zip": "48094", "country": "South Korea"}
 ],
 "items": [
  {"itemnumber": "140500000001", "title": "Stoneware Jug", "format": "auction", "startingbid": "40.00", "shipping": "15.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "gull_cottage", "amount": "45.00", "at": "-5d"}, {"bidder": "Kiln_And_Cone", "amount": "50.00", "at": "-4d"}]},
  {"itemnumber": "140500000002", "title": "Brass Porthole Mirror", "format": "fixed", "price": "65.00", "quantity": 1, "shipping": "11.00", "starts": "-6d", "ends": "+1d",
   "purchases": [{"buyer": "Gull_Cottage", "price": "60.00", "at": "-1d"}]},
  {"itemnumber": "140500000003", "title": "Fireplace Poker", "format": "fixed", "price": "85.00", "quantity": 1, "shipping": "15.00", "starts": "-6d", "ends": "+1d",
   "purchases": [{"buyer": "harbor_hattie", "offer": "70.00", "zip": "06340", "at": "-2d"}]},
  {"itemnumber": "140500000004", "title": "Cobalt Crock", "format": "auction", "startingbid": "60.00", "shipping": "30.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "harbor_hattie", "amount": "60.00", "at": "-5d"}, {"bidder": "busan_collects", "amount": "75.00", "at": "-3d"}]},
  {"itemnumber": "140500000005", "title": "Lot of 3 Scrimshaw Buttons, Sold by the Piece", "format": "auction", "startingbid": "25.00", "quantity": 3, "shipping": "4.00", "starts": "-7d", "ends": "-1d",
   "bids": [{"bidder": "gull_cottage", "amount": "26.00", "quantity": 1, "at": "-5d"}, {"bidder": "Harbor_Hattie", "amount": "28.00", "quantity": 1, "at": "-4d"}, {"bidder": "Kiln_And_Cone", "amount": "30.00", "quantity": 1, "at": "-3d"}],
   "winners": [{"bidder": "gull_cottage", "won": 1}, {"bidder": "kiln_and_cone", "won": 1, "transid": ""}, {"bidder": "harbor_hattie", "won": 1}]},
  {"itemnumber": "140500000006", "title": "Beeswax Tapers", "format": "store", "price": "4.50", "quantity": 1500, "shipping": "2.00", "starts": "-12d",
   "purchases": [{"buyer": "KILN_AND_CONE", "quantity": 12, "zip": "", "at": "-10d"}, {"buyer": "busan_collects", "quantity": 1250, "at": "-3d"}]}
 ],
 "checkouts": [
  {"item": "140500000001", "buyer": "kiln_and_cone", "buyerShown": "harbor_hattie", "shipping": "15.00", "completed": "-1d", "paid": "-1d"},
  {"item": "140500000002", "buyer": "gull_cottage", "buyerShown": "GULL_COTTAGE", "shipping": "11.00", "completed": "-20h", "paid": "-20h"},
  {"item": "140500000003", "buyer": "harbor_hattie", "insurance": "2.00", "completed": "-1d", "paid": "-1d",
   "shipTo": {"name": "Harriet Vance", "street": "PO Box 88", "city": "Noank", "state": "CT", "zip": "06340"}},
  {"item": "140500000004", "buyer": "busan_collects", "record": false},
  {"item": "140500000005", "buyer": "harbor_hattie", "shipping": "4.50", "completed": "-20h"},
  {"item": "140500000005", "buyer": "gull_cottage", "buyerShown": "Gull_Cottage", "completed": "-20h"},
  {"item": "140500000006", "buyer": "kiln_and_cone", "tax": "3.78", "completed": "-9d", "paid": "-9d"},
  {"item": "140500000006", "buyer": "busan_collects", "shipping": "120.00", "completed": "-2d"}
 ]
})";

// A seller of the regular site whose checkout pages disagree with the tables as eBay's do: a store
// purchase whose table shows the ZIP the buyer gave before changing the address at checkout (typed
// as free text), and
// whose table names another PayPal payment; a lot whose winners table shows each winner's own ZIP;
// a buyer who paid, then went through checkout again to another address (written as typed, not in
// capitals); a checkout page of the
// buyer alone; a checkout of a ZIP without an address; an item of several pieces whose checkout eBay
// finds by its number alone; a checkout record of another member's item on the seller's list; an
// auction sold at a bid of 0.00.
const char* const kCheckoutsAsEbayKeepsThem = R"({
 "clock": "real",
 "seller": {"userid": "tidewater_trading", "email": "tidewater_trading@example.com", "password": "pw-tide-4"},
 "buyers": [
  {"userid": "tall_tom", "email": "tall_tom@example.net", "name": "Tom Reed", "street": "9 Oak St", "city": "Dayton", "state": "OH", "zip": "45402"},
  {"userid": "reef_rita", "email": "reef_rita@example.net", "name": "Rita Shore", "street": "4 Bay Rd", "city": "Tampa", "state": "FL", "zip": "33629"},
  {"userid": "po_box_pete", "email": "po_box_pete@example.net", "name": "Pete Dunmore", "city": "Homer", "state": "AK", "zip": "99603"},
  {"userid": "gull_cottage", "email": "gull_cottage@example.net", "name": "Maeve Lind", "street": "2 Shore Path", "city": "Stonington", "state": "CT", "zip": "06378"},
  {"userid": "zip_only_zed", "email": "zip_only_zed@example.net", "name": "Zed Moss", "zip": "87501"}
 ],
 "items": [
  {"itemnumber": "160700000001", "title": "Tide Clock", "format": "store", "price": "30.00", "quantity": 5, "shipping": "6.00", "starts": "-9d",
   "purchases": [{"buyer": "tall_tom", "zip": "45409", "paypalTransid": "7TB11111AA2222333", "at": "-5d"}]},
  {"itemnumber": "160700000002", "title": "Lot of 3 Net Floats, Sold by the Piece", "format": "auction", "startingbid": "10.00", "quantity": 3, "shipping": "4.00", "starts": "-8d", "ends": "-1d",
   "bids": [{"bidder": "reef_rita", "amount": "11.00", "quantity": 1, "at": "-5d"}, {"bidder": "gull_cottage", "amount": "12.00", "quantity": 2, "at": "-4d"}],
   "winners": [{"bidder": "gull_cottage", "won": 2, "zip": "06379"}, {"bidder": "reef_rita", "won": 1, "transid": "", "zip": "33611"}]},
  {"itemnumber": "160700000003", "title": "Ship in a Bottle", "format": "auction", "startingbid": "40.00", "shipping": "9.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "reef_rita", "amount": "45.00", "at": "-4d"}]},
  {"itemnumber": "160700000004", "title": "Brass Sextant", "format": "auction", "startingbid": "80.00", "shipping": "14.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "po_box_pete", "amount": "85.00", "at": "-4d"}]},
  {"itemnumber": "160700000005", "title": "Rope Doorstop", "format": "auction", "startingbid": "12.00", "shipping": "5.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "zip_only_zed", "amount": "12.00", "at": "-4d"}]},
  {"itemnumber": "160700000006", "title": "Pair of Oar Hooks", "format": "fixed", "price": "16.00", "quantity": 2, "shipping": "3.00", "starts": "-6d", "ends": "+2d",
   "checkoutByItem": true, "purchases": [{"buyer": "gull_cottage", "transid": "", "at": "-2d"}]},
  {"itemnumber": "160700000007", "title": "Harpoon Letter Opener", "format": "auction", "startingbid": "20.00", "seller": "quayside_other", "shipping": "4.00", "starts": "-3d", "ends": "+4d"},
  {"itemnumber": "160700000008", "title": "Box of Sea Glass", "format": "auction", "startingbid": "0.00", "shipping": "4.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "tall_tom", "amount": "0.00", "at": "-4d"}]}
 ],
 "checkouts": [
  {"item": "160700000001", "buyer": "tall_tom", "shipping": "6.00", "completed": "-5d", "paid": "-5d", "paypalTransid": "9CK44444BB5555666",
   "shipTo": {"name": "Tom Reed", "lines": ["1 Lake Dr, Kettering", "OH 45440"], "zip": "45440"}},
  {"item": "160700000002", "buyer": "gull_cottage", "shipping": "5.00", "completed": "-20h",
   "shipTo": {"name": "Maeve Lind", "street": "12 Quay Rd", "city": "Mystic", "state": "CT", "zip": "06355"}},
  {"item": "160700000003", "buyer": "reef_rita", "shipping": "9.00", "completed": "-1d", "paid": "-1d"},
  {"item": "160700000003", "buyer": "reef_rita", "shipping": "11.00", "completed": "-20h", "paid": "-1d", "asTyped": true,
   "shipTo": {"name": "Rita Shore", "street": "77 Gulf Blvd", "city": "Clearwater", "state": "FL", "zip": "33767"}},
  {"item": "160700000004", "buyer": "po_box_pete", "shipping": "14.00", "insurance": "2.50", "completed": "-1d", "buyerOnly": true},
  {"item": "160700000005", "buyer": "zip_only_zed", "shipping": "5.00", "completed": "-1d", "shipTo": {"name": "Zed Moss", "zip": "87505"}},
  {"item": "160700000006", "buyer": "gull_cottage", "shipping": "3.00", "completed": "-1d"},
  {"item": "160700000007", "buyer": "tall_tom", "shipping": "4.00", "completed": "-1d", "paid": "-1d"},
  {"item": "160700000008", "buyer": "tall_tom", "shipping": "4.00", "completed": "-1d"}
 ]
})";

// Checkout states put together on one sale and one lot: a lot whose winners each carry a ZIP of
// their own (one ZIP+4) where one winner changed the address at checkout and another checked out
// twice (the later record listed first, written as typed); a purchase whose page shows the buyer
// alone and names another PayPal payment than its table; an auction sold at 0.00 to an address
// without a ZIP; a sale whose checkout gives a ZIP alone; the same buyer's record of another
// member's item.
const char* const kCheckoutStatesTogether = R"({
 "clock": "real",
 "seller": {"userid": "harbour_lights", "email": "harbour_lights@example.com", "password": "pw-lights-7"},
 "buyers": [
  {"userid": "anne_arbor", "email": "anne_arbor@example.net", "name": "Anne Berg", "street": "5 Elm St", "city": "Ann Arbor", "state": "MI", "zip": "48104"},
  {"userid": "ben_bay", "email": "ben_bay@example.net", "name": "Ben Cole", "street": "7 Pier Rd", "city": "Duluth", "state": "MN", "zip": "55802"},
  {"userid": "cara_cove", "email": "cara_cove@example.net", "name": "Cara Dunn", "street": "3 Hill Ave", "city": "Boise", "state": "ID", "zip": "83702"},
  {"userid": "dov_dale", "email": "dov_dale@example.net", "name": "Dov Eames", "street": "12 Kirkgate", "city": "Leeds", "zip": "LS1 6BR", "country": "United Kingdom"}
 ],
 "items": [
  {"itemnumber": "170800000001", "title": "Lot of 3 Brass Cleats", "format": "auction", "startingbid": "10.00", "quantity": 3, "shipping": "4.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "anne_arbor", "amount": "10.00", "quantity": 1, "at": "-6d"}, {"bidder": "ben_bay", "amount": "11.00", "quantity": 1, "at": "-5d"},
            {"bidder": "cara_cove", "amount": "12.00", "quantity": 1, "at": "-4d"}],
   "winners": [{"bidder": "cara_cove", "won": 1, "zip": "83702-4411"}, {"bidder": "ben_bay", "won": 1, "zip": "55802"}, {"bidder": "anne_arbor", "won": 1}]},
  {"itemnumber": "170800000002", "title": "Signal Flag Set", "format": "store", "price": "20.00", "quantity": 5, "shipping": "6.00", "starts": "-9d",
   "purchases": [{"buyer": "dov_dale", "zip": "LS1 6BR", "paypalTransid": "3DV11111AA2222333", "at": "-3d"}]},
  {"itemnumber": "170800000003", "title": "Bag of Shells", "format": "auction", "startingbid": "0.00", "shipping": "3.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "cara_cove", "amount": "0.00", "at": "-4d"}]},
  {"itemnumber": "170800000004", "title": "Ships Bell", "format": "auction", "startingbid": "30.00", "seller": "other_harbour", "shipping": "8.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "anne_arbor", "amount": "31.00", "at": "-4d"}]},
  {"itemnumber": "170800000005", "title": "Chart Weights", "format": "auction", "startingbid": "15.00", "shipping": "5.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "ben_bay", "amount": "15.00", "at": "-4d"}]}
 ],
 "checkouts": [
  {"item": "170800000001", "buyer": "ben_bay", "shipping": "4.50", "completed": "-1d",
   "shipTo": {"name": "Ben Cole", "street": "40 Canal Park Dr", "city": "Duluth", "state": "MN", "zip": "55811"}},
  {"item": "170800000001", "buyer": "cara_cove", "shipping": "4.25", "completed": "-1d"},
  {"item": "170800000001", "buyer": "anne_arbor", "shipping": "5.75", "completed": "-10h", "asTyped": true,
   "shipTo": {"name": "Anne Berg", "street": "88 lake shore dr", "city": "Marquette", "state": "mi", "zip": "49855"}},
  {"item": "170800000001", "buyer": "anne_arbor", "shipping": "4.00", "completed": "-1d"},
  {"item": "170800000002", "buyer": "dov_dale", "shipping": "9.00", "insurance": "1.20", "completed": "-2d", "paid": "-2d", "paypalTransid": "3DV44444BB5555666",
   "buyerOnly": true, "shipTo": {"name": "Dov Eames", "street": "1 Quay St", "city": "York", "zip": "YO1 7HH", "country": "United Kingdom"}},
  {"item": "170800000003", "buyer": "cara_cove", "shipping": "3.00", "completed": "-1d", "asTyped": true,
   "shipTo": {"name": "Cara Dunn", "street": "3 Hill Ave", "city": "Boise", "state": "ID"}},
  {"item": "170800000004", "buyer": "anne_arbor", "shipping": "8.00", "completed": "-1d", "paid": "-1d"},
  {"item": "170800000005", "buyer": "ben_bay", "shipping": "5.00", "completed": "-1d", "paid": "-1d", "shipTo": {"name": "Ben Cole", "zip": "55812"}}
 ]
})";

class CombinedWorlds : public WorldRefresh, public ::testing::WithParamInterface<CombinedWorld>
{
};

TEST_P(CombinedWorlds, HoldTheirInvariantsThroughRefreshUndoAndRefreshSelected)
{
    loadWorldJson(GetParam().json);
    refreshEveryWay();
}

INSTANTIATE_TEST_SUITE_P(Written, CombinedWorlds,
                         ::testing::Values(CombinedWorld{"AbroadWithoutAddresses", kAbroadWithoutAddresses},
                                           CombinedWorld{"OtherLettersAndMembers", kOtherLettersAndMembers},
                                           CombinedWorld{"CheckoutsAsEbayKeepsThem", kCheckoutsAsEbayKeepsThem},
                                           CombinedWorld{"CheckoutStatesTogether", kCheckoutStatesTogether}),
                         [](const ::testing::TestParamInfo<CombinedWorld>& info) { return std::string(info.param.name); });

// A list of more than one page (a page holds 50 rows at least) whose second page, the one with the
// lot's winners and the last sales, fails: the refresh ends incomplete with nothing of the first
// page lost, and the refresh after reads every sale once.
TEST_F(WorldRefresh, ASellerListFailingOnItsSecondPageLosesNothingAndIsReadOnceAfter)
{
    QByteArray items;
    for (int i = 1; i <= 52; ++i)
        items += QStringLiteral(R"({"itemnumber": "150600000%1", "title": "Enamel Badge No. %1", "format": "fixed", "price": "8.00", "quantity": 1, "shipping": "2.00", "starts": "-3d", "ends": "+4d"},)")
                     .arg(i, 3, 10, QLatin1Char('0'))
                     .toUtf8();
    const QByteArray json = R"({
 "clock": "real", "site": "CA",
 "seller": {"userid": "maple_badges", "email": "maple_badges@example.com", "password": "pw-maple-3"},
 "buyers": [
  {"userid": "harbor_hattie", "email": "harbor_hattie@example.net", "name": "Harriet Vance", "street": "12 Quay Rd", "city": "Mystic", "state": "CT", "zip": "06355"},
  {"userid": "Kiln_And_Cone", "email": "kiln_and_cone@example.net", "name": "Owen Marsh", "street": "88 Pottery Ln", "city": "Asheville", "state": "NC", "zip": "28801"},
  {"userid": "no_fixed_abode", "email": "no_fixed_abode@example.net", "name": "Robin Drift"}
 ],
 "items": [)" + items + R"(
  {"itemnumber": "150600000053", "title": "Lot of 3 Lapel Pins, Sold by the Piece", "format": "auction", "startingbid": "5.00", "quantity": 3, "shipping": "2.00", "starts": "-8d", "ends": "-1d",
   "bids": [{"bidder": "harbor_hattie", "amount": "6.00", "quantity": 1, "at": "-5d"}, {"bidder": "kiln_and_cone", "amount": "7.00", "quantity": 2, "at": "-3d"}],
   "winners": [{"bidder": "harbor_hattie", "won": 1}, {"bidder": "kiln_and_cone", "won": 2}]},
  {"itemnumber": "150600000054", "title": "Cloisonne Medal", "format": "auction", "startingbid": "30.00", "shipping": "3.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "no_fixed_abode", "amount": "31.00", "at": "-4d"}]},
  {"itemnumber": "150600000055", "title": "Badge Display Case", "format": "store", "price": "40.00", "quantity": 10, "shipping": "9.00", "starts": "-12d",
   "purchases": [{"buyer": "KILN_AND_CONE", "quantity": 2, "price": "38.00", "at": "-6d"}]}
 ],
 "checkouts": [
  {"item": "150600000053", "buyer": "kiln_and_cone", "shipping": "2.50", "completed": "-20h"},
  {"item": "150600000055", "buyer": "kiln_and_cone", "shipping": "9.00", "completed": "-5d", "paid": "-5d"}
 ],
 "failures": [{"site": "ebay", "path": "/sellerlist", "mode": "cut", "page": 2}]
})";
    loadWorldJson(json);
    refreshEveryWay();
}

// Which of the pages' values one refresh keeps where a checkout and its table disagree: the address
// is the latest checkout's; a store sale's ZIP note is its table's, written before the checkout is
// read; a lot winner's record notes no ZIP; a page of the buyer alone gives charges and no address.
TEST_F(WorldRefresh, CheckoutsThatDisagreeWithTheirTablesAreReadAsTheLatestCheckoutSays)
{
    loadWorldJson(kCheckoutsAsEbayKeepsThem);
    // The PayPal transactions whose address is asked for: none gives one, so the pages' addresses stand.
    settings().paypalgetaddress = 1;
    QStringList paypalAsked;
    hooks().paypal.getpaypaladdress.fill([&paypalAsked](const QString& paypalid) {
        paypalAsked << paypalid;
        return QString();
    });
    const Ending ending = refresh();
    EXPECT_FALSE(ending.done);
    // The store sale's purchase table names another payment than its checkout: the checkout's is asked.
    EXPECT_TRUE(paypalAsked.contains(QStringLiteral("9CK44444BB5555666"))) << paypalAsked.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(paypalAsked.contains(QStringLiteral("7TB11111AA2222333")));
    const auto rowOf = [](const char* item, const char* buyer) {
        for (int r = 1; r < fromgrid().Rows(); ++r)
            if (cell(r, col::ItemNumber) == QLatin1String(item) && cell(r, col::UserID) == QLatin1String(buyer))
                return r;
        return -1;
    };
    const auto zipNote = [](int row) {
        const QString notes = cell(row, col::ItemNotes);
        const qsizetype at = notes.indexOf(QLatin1String("ZipCode="));
        return at < 0 ? QString() : notes.mid(at + 8);
    };
    const struct {
        const char* name;
        const char* item;
        const char* buyer;
        const char* zip;      // of the record's note; nullptr: not asked
        const char* address;  // kept for the buyer (upper-case lines), empty: none; nullptr: not asked
        std::int64_t shipping;
    } cases[] = {
        {"a store sale: the table's ZIP noted first, the checkout's address", "160700000001", "tall_tom", "45409",
         "TOM REED | 1 LAKE DR KETTERING | OH 45440", 600},
        {"a lot winner read from the checkout", "160700000002", "gull_cottage", "",
         "MAEVE LIND | 12 QUAY RD | MYSTIC CT 06355", 500},
        {"a lot winner without a transaction", "160700000002", "reef_rita", "", nullptr, 777},
        {"a buyer who went through checkout again: the latest record", "160700000003", "reef_rita", nullptr,
         "RITA SHORE | 77 GULF BLVD | CLEARWATER FL 33767", 1100},
        {"a page of the buyer alone: charges, no address", "160700000004", "po_box_pete", "", "", 1400},
        {"a checkout of a ZIP alone: the ZIP, no address", "160700000005", "zip_only_zed", "87505", "", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = rowOf(c.item, c.buyer);
        ASSERT_GT(row, 0);
        if (c.zip) {
            EXPECT_EQ(zipNote(row).toStdString(), c.zip);
        }
        EXPECT_EQ(centsOf(cell(row, col::Shipping)), c.shipping);
        if (c.address) {
            EXPECT_EQ(addressLines(addresses.value(QLatin1String(c.buyer)).split(QStringLiteral("\r\n"))).toStdString(),
                      c.address);
        }
    }
    EXPECT_EQ(centsOf(cell(rowOf("160700000004", "po_box_pete"), col::Insurance)), 250);
    // The sale whose checkout eBay would find by the item alone waits, its page named; the other
    // member's item with its checkout record stays out of the folder.
    const int oarHooks = rowOf("160700000006", "gull_cottage");
    ASSERT_GT(oarHooks, 0);
    EXPECT_EQ(centsOf(cell(oarHooks, col::PackingCharge)), 0);
    EXPECT_EQ(rowOf("160700000007", "tall_tom"), -1);
    // A sale at a bid of 0.00 was filed as an item that ended without a bid.
    const int seaGlass = rowOf("160700000008", "tall_tom");
    ASSERT_GT(seaGlass, 0);
    EXPECT_EQ(cell(seaGlass, col::ES), QStringLiteral("3"));
    EXPECT_TRUE(ending.shown.join(QLatin1Char('\n'))
                    .contains(QLatin1String("the checkout page (no transaction listed) of item 160700000006 (buyer gull_cottage)")))
        << ending.shown.join(QLatin1Char('\n')).toStdString();
}

// Items added by hand whose checkouts disagree with their tables: an auction sold at a bid of 0.00
// is filed as sold, a page of the buyer alone gives its charges and no address, a checkout of a ZIP
// alone gives the ZIP and no address, and the buyer who checked out again gets the latest
// record's charges and address.
TEST_F(WorldRefresh, ItemsAddedByHandAreReadAsTheirCheckoutsSay)
{
    loadWorldJson(kCheckoutsAsEbayKeepsThem);
    hooks().dialogs.inputdialog.fill([](const QString&, const QString&, const QString&) {
        return QStringLiteral("160700000008,160700000004,160700000005,160700000003");
    });
    {
        AnsweringHost host;
        manuallyaddauctions();
        for (const QString& text : std::as_const(host.shown))
            ADD_FAILURE() << text.toStdString();
    }
    const struct {
        const char* item;
        const char* buyer;
        std::int64_t bid;
        std::int64_t shipping;
        const char* address;  // kept for the buyer; empty: none
    } cases[] = {
        {"160700000008", "tall_tom", 0, 400, "TOM REED | 9 OAK ST | DAYTON OH 45402"},
        {"160700000004", "po_box_pete", 8500, 1400, ""},
        {"160700000005", "zip_only_zed", 1200, 500, ""},
        {"160700000003", "reef_rita", 4500, 1100, "RITA SHORE | 77 GULF BLVD | CLEARWATER FL 33767"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const int row = fromgrid().FindRow(QLatin1String(c.item), 1, fromgrid().colIndexOf(col::ItemNumber.toString()));
        ASSERT_GT(row, 0);
        EXPECT_EQ(cell(row, col::UserID).toStdString(), c.buyer);
        EXPECT_EQ(cell(row, col::ES), QStringLiteral("3"));
        EXPECT_EQ(centsOf(cell(row, col::CurrentBid)), c.bid);
        EXPECT_EQ(centsOf(cell(row, col::Shipping)), c.shipping);
        EXPECT_EQ(addressLines(addresses.value(QLatin1String(c.buyer)).split(QStringLiteral("\r\n"))).toStdString(), c.address);
    }
    EXPECT_EQ(cell(fromgrid().FindRow(QStringLiteral("160700000005"), 1, fromgrid().colIndexOf(col::ItemNumber.toString())),
                   col::ItemNotes),
              QStringLiteral("ZipCode=87505"));
}

// Refresh Selected of a sale whose checkout gives the buyer's ZIP alone notes the ZIP, as the
// refresh and the manual add note it.
TEST_F(WorldRefresh, RefreshSelectedNotesTheZipItsCheckoutGives)
{
    loadWorldJson(kCheckoutsAsEbayKeepsThem);
    refresh();
    const int row = fromgrid().FindRow(QStringLiteral("160700000005"), 1, fromgrid().colIndexOf(col::ItemNumber.toString()));
    ASSERT_GT(row, 0);
    ASSERT_EQ(cell(row, col::ItemNotes), QStringLiteral("ZipCode=87505"));
    fromgrid().setText(row, col::ItemNotes, QString());
    fromgrid().setSelectedRows({row});
    {
        AnsweringHost host;
        refreshselecteditems();
    }
    const int after = fromgrid().FindRow(QStringLiteral("160700000005"), 1, fromgrid().colIndexOf(col::ItemNumber.toString()));
    ASSERT_GT(after, 0);
    EXPECT_EQ(cell(after, col::ItemNotes), QStringLiteral("ZipCode=87505"));
}

// Worlds beyond 200 that found a record of a sale whose checkout page was not read (the page named
// nobody, or the sale was listed without its transaction) left without its buyer's address flag
// until the next refresh set it.
// World 591 found a private bidder's address page answered with eBay's maintenance notice, and the
// refresh still ended as done; world 671 found the session run out at the seller's list, which the
// refresh after an undo then left unread.
INSTANTIATE_TEST_SUITE_P(Found, GeneratedWorlds, ::testing::Values(221u, 230u, 591u, 671u, 830u, 996u, 1174u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "world" + std::to_string(info.param);
                         });

// Worlds 1 to 200. World 5 found the titles kept as character references ("&#9733; Star").
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedWorlds, ::testing::Range(std::uint32_t{1}, std::uint32_t{201}),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "world" + std::to_string(info.param);
                         });

} // namespace
} // namespace bm::generatedworlds_test
