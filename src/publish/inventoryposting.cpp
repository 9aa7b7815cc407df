#include "publish/inventoryposting.h"

#include "core/busyscope.h"
#include "core/casefile.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordkeys.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventorystock.h"
#include "inventory/inventoryposter.h"
#include "listing/listingglobals.h"
#include "listing/postfile.h"
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "platform/tablefile.h"
#include "publish/listedjournal.h"
#include "publish/posting.h"
#include "publish/relistdata.h"
#include "publish/sellsteps.h"
#include "web/ebaysignin.h"
#include "web/troubleshootingcopies.h"
#include "web/webglobals.h"

#include <QFileInfo>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace bm {

namespace inventoryposting_detail {

const QString kFailedMark = QStringLiteral("-1");
const QChar kQuote = QLatin1Char('"');

// The leading number of a text as a decimal ("12abc" 12, "1.5.2" 1.5, "abc" 0).
double leadingnumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')))
        ++end;
    bool point = false;
    while (end < t.size() && (t[end].isDigit() || (t[end] == QLatin1Char('.') && !point))) {
        point = point || t[end] == QLatin1Char('.');
        ++end;
    }
    bool ok = false;
    const double value = t.left(end).toDouble(&ok);
    return ok ? value : 0.0;
}

QString auctiontypeof(const QString& type)
{
    if (type == QLatin1String("Store") || type == QLatin1String("Fixed Price"))
        return type;
    return QStringLiteral("Regular");
}


// The item's listing, read once to see that it loads and then loaded from what was read: a damaged
// file must not leave the poster with the previous item's listing, which would then be posted under
// this item. Two items whose titles the file-name rule joins ("Paid Out", "Paid_Out") share one file:
// it is the listing of the item whose title it carries, and the other item is not posted with it
// either.
enum class Listing { Missing, Damaged, Loaded };
Listing loadlisting(int row)
{
    const Grid& inventory = inventorygrid();
    const QString item = invcell(inventory, row, invcol::Item);
    const QString type = invcell(inventory, row, invcol::Type);
    const QString path = inventorylistingpath(item, type);
    if (!QFileInfo::exists(path))
        return Listing::Missing;
    Grid listing;
    try {
        readPostFile(listing, path);
        // The file's own title first: the search of the inventory for another row of the file
        // runs only for a listing that does not name its item.
        if (trimBlanks(listing.TextMatrix(postrow::Title, kValueCol)).compare(trimBlanks(item), Qt::CaseInsensitive) != 0
            && inventoryrowoffile(inventory, item, type, row) >= 0)
            return Listing::Damaged;
    } catch (const TableFileError&) {
        return Listing::Damaged;
    }
    listingg().auctiontype = auctiontypeof(invcell(inventory, row, invcol::Type));
    listingg().editinventoryrow = row;
    loadinventorylisting(row, {}, &listing, path);
    return Listing::Loaded;
}

// The batch's end, whichever way it ends: the hidden poster unloaded, the already-up copy emptied,
// and a stop that came during the last item forgotten, so it cannot stop the seller's next command.
void endofbatch()
{
    listingg().editinventoryrow = 0;
    postermodel().unloadWindow();
    isrunninggrid().setRows(0);
    webg().postinginprogress = false;
    g().dialogcancelled = false;
}

// The journal's item for an inventory row: a batch item is known by its title and type.
ListedEntry listeditem(int row)
{
    ListedEntry item;
    item.inventoryrow = row;
    item.inventoryitem = invcell(inventorygrid(), row, invcol::Item);
    item.inventorytype = invcell(inventorygrid(), row, invcol::Type);
    item.title = item.inventoryitem;
    return item;
}

// A batch whose journal could not be written stops before its next item: a kill then would lose
// what eBay did.
void stopifunrecorded(const ListedJournal& journal)
{
    if (!journal.failure().isEmpty())
        throw std::runtime_error(journal.failure().toStdString());
}

// An item whose pictures did not reach the picture host, as the batch's end names it.
QString unsentitem(const QString& title)
{
    return kQuote + title + kQuote + QStringLiteral(": ") + postingg().picturesnotsent;
}

// An item the batch submitted without reading eBay's answer, as the batch's end names it.
QString unansweredposting(const QString& title)
{
    return kQuote + title + kQuote
           + QStringLiteral(": eBay's answer to its posting was not read; the next post will finish it");
}

// Once at a batch's end, the items whose submission was never answered: eBay may have listed them,
// so each waits pre-posted with its session instead of failing.
void tellunfinished(std::vector<Failure>& told, const QStringList& items)
{
    if (items.isEmpty())
        return;
    told.push_back(Failure::inMessageBox(QStringLiteral("These items were not finished, and wait pre-posted:\n")
                                             + items.join(QLatin1Char('\n')),
                                         QStringLiteral("Items Not Finished"), MsgIcon::Exclamation));
}

// Once at a batch's end, the items it did not post or pre-post (`notdone`) because their pictures
// did not reach the picture host, each with what went wrong.
void tellunsentpictures(std::vector<Failure>& told, const QStringList& items, const QString& notdone)
{
    if (items.isEmpty())
        return;
    told.push_back(Failure::inMessageBox(QStringLiteral("The pictures of these items did not reach the picture host, so they were not ")
                                             + notdone + QStringLiteral(":\n") + items.join(QLatin1Char('\n')),
                                         QStringLiteral("Pictures Not Sent"), MsgIcon::Exclamation));
}

// What the items' runs met (a step's error, a record that could not be stored), handed on in the
// order met.
void handOnItemsTold(std::vector<Failure>& told)
{
    std::vector<Failure>& items = postingg().told;
    told.insert(told.end(), items.begin(), items.end());
    items.clear();
}

} // namespace inventoryposting_detail

namespace ipd = inventoryposting_detail;

bool countsasprepost(const QString& postnumber)
{
    // eBay's sell-form session ids are not all numbers: whatever pre-posting wrote counts, as the
    // inventory's green rows show it, and only a failed mark (-1) or nothing does not.
    const QString t = postnumber.trimmed();
    return !t.isEmpty() && ipd::leadingnumber(t) > -1 && t != QLatin1String("0");
}

Grid& isrunninggrid()
{
    static Grid grid;
    return grid;
}

void loadcurrentforcheck()
{
    Grid& grid = isrunninggrid();
    grid.setRows(0);
    try {
        // Named without a checkpoint: the load applies what the change journal holds in memory
        // rather than have the whole folder rewritten before a batch.
        const QString path = storedfolderfile(QStringLiteral("ST-Current & Recent"));
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            // As the store holds it: an item saved into the change journal is up too.
            loadFolderFile(grid, path);
            grid.setColKeysFromRow0();
            if (grid.ColIndex(u"Description") < 0)
                grid.setRows(0);
        }
    } catch (const std::exception&) {
        // A copy that cannot be read checks nothing: the check answers "not up".
        grid.setRows(0);
    }
    // Items up whose records the file does not hold yet: relisted or re-posted ones until a refresh
    // brings them in, and those a run stopped before its end wrote down in the journal.
    const Grid& relisted = relistgrid();
    if (const int col = relisted.ColIndex(u"Title"); col >= 0)
        for (int row = 1; row < relisted.Rows(); ++row)
            noterunning(relisted.TextMatrix(row, col));
    for (const QString& title : listedjournaltitles())
        noterunning(title);
}

void noterunning(const QString& title)
{
    if (settings().failifalreadyup == 0)
        return;
    Grid& grid = isrunninggrid();
    if (grid.Rows() < 1 || grid.ColIndex(u"Description") < 0 || grid.ColIndex(u"ES") < 0) {
        // No copy was read (no folder file yet): one of the run's own titles.
        grid.setRows(1);
        grid.setCols(2);
        grid.setTextMatrix(0, 0, QStringLiteral("Description"));
        grid.setTextMatrix(0, 1, QStringLiteral("ES"));
        grid.setColKeysFromRow0();
    }
    const int row = grid.Rows();
    grid.setRows(row + 1);
    grid.setTextMatrix(row, grid.ColIndex(u"Description"), title);
    grid.setTextMatrix(row, grid.ColIndex(u"ES"), QStringLiteral("0"));
}

bool isinstock(const QString& title)
{
    if (settings().failifnotinstock == 0)
        return true;
    try {
        const Grid& inventory = inventorygrid();
        const int item = inventory.ColIndex(invcol::Item);
        if (item < 0)
            return true;
        const QString wanted = title.trimmed();
        // The stocks as their cells hold them, fraction and all, in steps of 10^-18: the parts left
        // of a stock sold in whole units (half a unit of "2.5") are no unit to sell.
        constexpr std::int64_t kBound = std::numeric_limits<std::int16_t>::max();
        constexpr __int128 kUnit = 1'000'000'000'000'000'000;
        __int128 sum = 0;
        for (int row = 1; row < inventory.Rows(); ++row) {
            if (inventory.TextMatrix(row, item).trimmed().compare(wanted, Qt::CaseInsensitive) != 0)
                continue;
            const std::optional<StockNumber> qty = stocknumber(invcell(inventory, row, invcol::QtyIn));
            if (!qty || std::abs(qty->units / qty->scale()) > kBound)
                return true;
            sum += static_cast<__int128>(qty->units) * (kUnit / qty->scale());
            if (sum > kBound * kUnit)
                return true;
        }
        return sum >= kUnit;
    } catch (const std::exception&) {
        return true;
    }
}

bool isnotupforsale(const QString& title)
{
    const Grid& grid = isrunninggrid();
    if (settings().failifalreadyup == 0 || grid.Rows() < 2)
        return true;
    const int description = grid.ColIndex(u"Description");
    const int es = grid.ColIndex(u"ES");
    if (description < 0 || es < 0)
        return true;
    const QString wanted = title.trimmed();
    for (int row = 1; row < grid.Rows(); ++row) {
        if (grid.TextMatrix(row, description).trimmed().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const int status = grid.TextMatrix(row, es).trimmed().toInt(&ok);
        if (!ok)
            return true;
        if (status == 0)
            return false;
    }
    return true;
}

bool inventoryitemexists(const QString& item, const QString& type, const QString& quantity)
{
    const QString wanted = type == QLatin1String("Regular") && ipd::leadingnumber(quantity) > 1 ? QStringLiteral("Dutch") : type;
    const Grid& inventory = inventorygrid();
    const int itemCol = inventory.ColIndex(invcol::Item);
    const int typeCol = inventory.ColIndex(invcol::Type);
    if (itemCol < 0 || typeCol < 0)
        return false;
    for (int row = 1; row < inventory.Rows(); ++row)
        if (inventory.TextMatrix(row, itemCol).trimmed().compare(item.trimmed(), Qt::CaseInsensitive) == 0
            && inventory.TextMatrix(row, typeCol) == wanted)
            return true;
    return false;
}

bool batchHasRows()
{
    return windowstate().workarea.shows(WorkAreaGrid::Inventory) && inventorygrid().Rows() >= 2;
}

PostRun postSelected(const PostCurrencyAsk& askCurrency)
{
    PostRun run;
    std::vector<Failure>& told = run.told;
    Grid& inventory = inventorygrid();
    if (!batchHasRows() || inventory.SelectedRows() == 0)
        return run;
    // The rows as they stand now: the batch's own changes never move rows.
    const std::vector<int> rows = inventory.selectedRowsTopDown();
    const int n = static_cast<int>(rows.size());
    int posted = 0;
    int outofstock = 0;
    int alreadyup = 0;
    QStringList unsent;
    QStringList unfinished;
    std::optional<Failure> unsaved;
    postingg().told.clear();
    {
        BusyScope busy;
        // Each item looks up its listing, the item specifics' folder and the poster's tables by
        // their names in any letter case: each folder's entry is matched once for the batch.
        const CaseFileBatch names;
        // A dozen troubleshooting copies an item, written beside its transfers.
        const TroubleshootingCopiesBehind copies;
        const PostedRecordsSavedAtEnd savedatend;
        ListedJournal journal(ListedRun::Post);
        // The records of the items listed and the inventory's marks reach the disk before the seller
        // is told anything; then the journal that held them meanwhile is no longer needed.
        const auto save = [&journal, &unsaved] {
            std::optional<Failure> inventoryunsaved;
            const bool marks = saveinventorygrid(inventoryunsaved);
            if (saveFolderIfChanged(g().currentfolderkey, unsaved) && marks)
                journal.closed();
            // A disk that refuses the one refuses the other: the inventory's failure, met first, is
            // the box, and the journal not closed finishes both at the next start.
            if (inventoryunsaved)
                unsaved = inventoryunsaved;
        };
        // Keys for the batch's records in blocks: neither a synced counter write nor a search of the
        // folder for each item.
        const RecordKeyBlock keys;
        if (settings().failifalreadyup == 1)
            loadcurrentforcheck();
        webg().postinginprogress = true;
        if (!ebaysignedin()) {
            ipd::endofbatch();
            return run;
        }
        ListingGlobals& lg = listingg();
        g().dialogcancelled = false;
        lg.schedstartday.clear();
        lg.schedstarttime.clear();
        lg.prepostsessionid.clear();
        StatusLineModel& status = windowstate().status;
        try {
            for (int i = 0; i < n; ++i) {
                const int row = rows[static_cast<size_t>(i)];
                const QString title = invcell(inventory, row, invcol::Item);
                ipd::stopifunrecorded(journal);
                if (std::exchange(g().dialogcancelled, false))
                    break;
                journal.setitem(ipd::listeditem(row));
                const auto fail = [&inventory, row] { setinvcell(inventory, row, invcol::PostNumber, ipd::kFailedMark); };
                status.setText(QStringLiteral("Posting ") + ipd::kQuote + title + ipd::kQuote
                               + QStringLiteral(" %1 of %2 Selected Items").arg(i + 1).arg(n));
                const ipd::Listing listing = ipd::loadlisting(row);
                if (listing == ipd::Listing::Missing)
                    continue;
                if (listing == ipd::Listing::Damaged) {
                    fail();
                    continue;
                }
                const QString postnumber = invcell(inventory, row, invcol::PostNumber);
                lg.prepostsessionid = postnumber;
                if (!isinstock(title)) {
                    ++outofstock;
                    fail();
                } else if (!isnotupforsale(title)) {
                    ++alreadyup;
                    fail();
                } else if (countsasprepost(postnumber)) {
                    // Its submission writes no sending line: the earlier items' lines reach the
                    // disk before it goes out.
                    journal.settle();
                    ipd::stopifunrecorded(journal);
                    webg().postinginprogress = true;
                    bool answered = true;
                    const bool done = postpart7(postnumber.trimmed(), &answered);
                    if (!done && std::exchange(g().dialogcancelled, false))
                        break;
                    if (done) {
                        getpostitemvalues();
                        scheduledpostresult();
                        status.setText(ipd::kQuote + title + ipd::kQuote + QStringLiteral(" Posted !"));
                        ++posted;
                        noterunning(title);
                        setinvcell(inventory, row, invcol::PostNumber, QString());
                    } else if (!answered) {
                        // The item keeps its session: the next batch submits it again.
                        unfinished << ipd::unansweredposting(title);
                    } else {
                        fail();
                    }
                } else {
                    const bool done = postauction({}, {}, askCurrency);
                    webg().postinginprogress = true;
                    const bool stopped = postingg().runcancelled;
                    if (!done && !lg.prepostsessionid.isEmpty()) {
                        // Submitted without eBay's answer read: the item waits pre-posted with its
                        // session, saved with the batch's marks, and the next batch finishes it.
                        setinvcell(inventory, row, invcol::PostNumber, lg.prepostsessionid);
                        unfinished << ipd::unansweredposting(title);
                        if (stopped)
                            break;
                        continue;
                    }
                    if (!done && stopped)
                        break;
                    if (done) {
                        ++posted;
                        noterunning(title);
                        setinvcell(inventory, row, invcol::PostNumber, QString());
                    } else {
                        fail();
                        if (!postingg().picturesnotsent.isEmpty())
                            unsent << ipd::unsentitem(title);
                    }
                    // A stop that came while the item's last step was on its way: the item is as
                    // eBay answered, and no further item is sent.
                    if (stopped)
                        break;
                }
            }
            journal.settle();
            ipd::stopifunrecorded(journal);
        } catch (const std::exception& error) {
            webg().postinginprogress = false;
            ipd::endofbatch();
            // The items listed so far keep their records and their marks.
            save();
            busy.setExitStatusText(QString());
            ipd::handOnItemsTold(told);
            const Failure stop = Failure::inMessageBox(QStringLiteral("Error # | ") + QString::fromLocal8Bit(error.what()),
                                                       QStringLiteral("Error Posting Selected Items"), MsgIcon::Exclamation);
            // A disk that refused the journal refuses the saves too: one box, the save's, saying where
            // the batch stopped.
            told.push_back(unsaved ? unsaved->followedBy(stop.text) : stop);
            return run;
        }
        windowstate().progress.setValue(0);
        lg.prepostsessionid.clear();
        ipd::endofbatch();
        save();
        busy.setExitStatusText(QStringLiteral("%1 of %2  Selected Items Posted !").arg(posted).arg(n));
        ipd::handOnItemsTold(told);
        // The records of the items posted were not saved: the journal that holds them finishes
        // them at the next start. A disk that refused an item's record refuses these saves too, and
        // that item's box said so.
        if (unsaved && !savedatend.recordSaveRefused())
            told.push_back(*unsaved);
        if (outofstock > 0)
            told.push_back(Failure::inMessageBox(QStringLiteral("Out of Stock for %1 Selected Item(s)").arg(outofstock),
                                                 QStringLiteral("Not Posted"), MsgIcon::Information));
        if (alreadyup > 0)
            told.push_back(Failure::inMessageBox(QStringLiteral("%1 Selected Item(s) Already Up for Sale").arg(alreadyup),
                                                 QStringLiteral("Not Posted"), MsgIcon::Information));
        ipd::tellunsentpictures(told, unsent, QStringLiteral("posted"));
        ipd::tellunfinished(told, unfinished);
    }
    // The items that wait pre-posted are not failed: their rows are not red.
    if (posted + unfinished.size() < n)
        told.push_back(Failure::inMessageBox(QStringLiteral("Failed Posted Items are Highlighted Red"),
                                             QStringLiteral("Failed Post Notice"), MsgIcon::Exclamation));
    return run;
}

PostRun prepostSelected(const PostCurrencyAsk& askCurrency)
{
    PostRun run;
    std::vector<Failure>& told = run.told;
    Grid& inventory = inventorygrid();
    if (!batchHasRows() || inventory.SelectedRows() == 0)
        return run;
    const std::vector<int> rows = inventory.selectedRowsTopDown();
    const int n = static_cast<int>(rows.size());
    int done = 0;
    QStringList unsent;
    postingg().told.clear();
    {
        BusyScope busy;
        const CaseFileBatch names;
        const TroubleshootingCopiesBehind copies;
        PostingGlobals& p = postingg();
        ListingGlobals& lg = listingg();
        const auto finish = [&p, &lg] {
            p.prepostmode = false;
            lg.prepostsessionid.clear();
            ipd::endofbatch();
        };
        p.prepostmode = true;
        g().dialogcancelled = false;
        webg().postinginprogress = true;
        if (!ebaysignedin()) {
            finish();
            return run;
        }
        lg.schedstartday.clear();
        lg.schedstarttime.clear();
        try {
            for (int i = 0; i < n; ++i) {
                const int row = rows[static_cast<size_t>(i)];
                lg.prepostsessionid.clear();
                if (std::exchange(g().dialogcancelled, false))
                    break;
                const QString title = invcell(inventory, row, invcol::Item);
                windowstate().status.setText(QStringLiteral("Pre-Posting ") + ipd::kQuote + title + ipd::kQuote
                                             + QStringLiteral(" %1 of %2 Selected Items").arg(i + 1).arg(n));
                const ipd::Listing listing = ipd::loadlisting(row);
                if (listing == ipd::Listing::Missing)
                    continue;
                const bool ran = listing == ipd::Listing::Loaded;
                const bool prepared = ran && postauction({}, {}, askCurrency);
                // Only this item's run tells of a stop: an earlier run's answer must not end the batch.
                const bool stopped = ran && postingg().runcancelled;
                if (!prepared && stopped)
                    break;
                if (prepared && !lg.prepostsessionid.isEmpty()) {
                    setinvcell(inventory, row, invcol::PostNumber, lg.prepostsessionid);
                    ++done;
                } else {
                    setinvcell(inventory, row, invcol::PostNumber, ipd::kFailedMark);
                    if (ran && !p.picturesnotsent.isEmpty())
                        unsent << ipd::unsentitem(title);
                }
                if (stopped)
                    break;
            }
        } catch (const std::exception& error) {
            finish();
            busy.setExitStatusText(QString());
            ipd::handOnItemsTold(told);
            told.push_back(Failure::inMessageBox(QStringLiteral("Error # | ") + QString::fromLocal8Bit(error.what()),
                                                 QStringLiteral("Error Pre-Posting Selected Items"), MsgIcon::Exclamation));
            return run;
        }
        finish();
        ipd::handOnItemsTold(told);
        if (std::optional<Failure> unsaved; !saveinventorygrid(unsaved) && unsaved)
            told.push_back(*unsaved);
        busy.setExitStatusText(QStringLiteral("%1 of %2  Selected Items Pre-Posted !").arg(done).arg(n));
        ipd::tellunsentpictures(told, unsent, QStringLiteral("pre-posted"));
    }
    if (done < n)
        told.push_back(Failure::inMessageBox(QStringLiteral("Failed Pre-posted Items are Highlighted Red"),
                                             QStringLiteral("Failed Pre-Post Notice"), MsgIcon::Exclamation));
    return run;
}

bool canClearPrepost()
{
    return windowstate().workarea.shows(WorkAreaGrid::Inventory) && inventorygrid().SelectedRows() > 0;
}

std::optional<Failure> clearPrepost()
{
    Grid& inventory = inventorygrid();
    if (!canClearPrepost())
        return std::nullopt;
    for (const int row : inventory.selectedRowsTopDown())
        setinvcell(inventory, row, invcol::PostNumber, QString());
    std::optional<Failure> unsaved;
    saveinventorygrid(unsaved);
    return unsaved;
}

} // namespace bm
