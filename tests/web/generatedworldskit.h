#pragma once

// The generated worlds' tests' fixture: a world refreshed every way a seller refreshes, and what must
// hold after each.

#include "refreshtestenv.h"
#include "webtestenv.h"

#include "support/valueprinters.h"

#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/refreshbook.h"
#include "dialogs/failurebox.h"
#include "dialogs/recordquestions.h"
#include "platform/dialogs.h"
#include "platform/money.h"
#include "refresh/ui/refreshcommand.h"
#include "web/refreshdriver.h"
#include "web/ui/webcommands.h"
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
inline std::optional<std::int64_t> centsOf(const QString& cell)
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
inline std::string lines(const QStringList& list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

inline QString cell(int row, QStringView key)
{
    return fromgrid().text(row, key);
}

// An address as upper-case lines without commas or doubled blanks, so that what a checkout page
// gave and what the buyer's address book keeps compare: the book keeps a US address in its own
// case, with a comma after the city and without the country.
inline QString addressLines(const QStringList& lines)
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
inline QString addressLines(const sim::SimAddress& a)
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
inline QString saleText(const QString& buyer, int pieces, std::int64_t cents)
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
            showFailures(undorefresh(askUndoRefresh));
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

} // namespace bm::generatedworlds_test
