#include "publish/posting.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "ftp/pictureupload.h"
#include "listing/listingglobals.h"
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "listing/sellform.h"
#include "platform/money.h"
#include "platform/tablefile.h"
#include "publish/listedjournal.h"
#include "publish/sellformbodies.h"
#include "publish/sellsteps.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <QColor>
#include <QFile>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace bm {

namespace posting_detail {

const QString kCurrentFolder = QStringLiteral("ST-Current & Recent");

// The poster's toolbar and grid while a run from the poster goes on.
void enableposter(bool on)
{
    if (postervisible())
        postermodel().enableEditing(on);
}

// What every run puts back at its end, whichever way it ended.
void endofrun()
{
    postermodel().progress().setValue(0);
    listingg().schedstartday.clear();
    listingg().schedstarttime.clear();
    if (postervisible()) {
        enableposter(true);
        postermodel().setStatusText(QString());
        windowstate().status.setText(QString());
    }
    webg().inetresponse.clear();
    webg().postinginprogress = false;
    // A batch of runs stops at the seller's request too, after the run that took it.
    postingg().runcancelled = g().dialogcancelled;
    g().dialogcancelled = false;
}

// After a listed item: what the seller must know when eBay's confirmation named no item number,
// so that no running sale was recorded, after `separator`. "" when one was.
QString unrecordednote(const QString& separator)
{
    if (!postingg().postitemnumber.isEmpty())
        return QString();
    return separator + QStringLiteral("eBay's confirmation did not show the item number, so the item is not in "
                                      "\"Current & Recent\" yet: the next Refresh Data adds it.");
}

// What eBay's confirmation showed, written down at once while a batch runs: the new item number
// ("" for a scheduled item or a confirmation without one) and the record added for it.
void notelisted(const QString& itemnumber, std::vector<std::pair<QString, QString>> record)
{
    ListedJournal* journal = ListedJournal::active();
    if (!journal)
        return;
    ListedEntry entry = journal->item();
    entry.itemnumber = itemnumber;
    if (entry.title.isEmpty())
        entry.title = postingg().posttitle;
    if (!record.empty())
        entry.folderfile = listedfolderfile(kCurrentFolder);
    entry.record = std::move(record);
    journal->listed(std::move(entry));
}

// The pictures that wait to be sent still (the last upload did not bring them to the picture
// host) and that the listing refers to: their upload names.
QStringList unsentpictures(const Grid& poster)
{
    QStringList names;
    for (const int row : postrow::Pictures) {
        const QString name = poster.TextMatrix(row, kValueCol).trimmed();
        if (!name.isEmpty() && !poster.TextMatrix(row, kCodeCol).isEmpty())
            names << name;
    }
    return names;
}

// The unsent pictures left out of the listing for a run the seller lets go on without them, so that
// no description or picture field refers to a file the host does not have: their cells (and a "PIC
// URL" naming one of them) are emptied for the run and come back at its end, the pictures still
// waiting for the next upload.
class UnsentPicturesLeftOut
{
public:
    explicit UnsentPicturesLeftOut(Grid& poster)
        : m_poster(poster)
    {
        const QStringList names = unsentpictures(poster);
        const bool image1Unsent = !poster.TextMatrix(postrow::Image1, kCodeCol).isEmpty();
        for (const int row : postrow::Pictures) {
            if (names.contains(poster.TextMatrix(row, kValueCol).trimmed()))
                leaveout(row);
        }
        const QString picurl = poster.TextMatrix(postrow::PicUrl, kValueCol).trimmed();
        if ((picurl == QLatin1String("Use Image1 Pix") && image1Unsent) || names.contains(picurl))
            leaveout(postrow::PicUrl);
    }
    ~UnsentPicturesLeftOut()
    {
        for (const auto& [row, value] : m_kept)
            m_poster.setTextMatrix(row, kValueCol, value);
    }
    UnsentPicturesLeftOut(const UnsentPicturesLeftOut&) = delete;
    UnsentPicturesLeftOut& operator=(const UnsentPicturesLeftOut&) = delete;

private:
    void leaveout(int row)
    {
        m_kept.append({row, m_poster.TextMatrix(row, kValueCol)});
        m_poster.setTextMatrix(row, kValueCol, QString());
    }

    Grid& m_poster;
    QList<QPair<int, QString>> m_kept;
};

// A notice of the run for the seller at the poster; a batch (the poster hidden) is told none.
void tellPoster(const Failure& notice)
{
    if (postervisible())
        postingg().told.push_back(notice);
}

} // namespace posting_detail

namespace pst = posting_detail;

PostingGlobals& postingg()
{
    static PostingGlobals globals;
    return globals;
}

void resetPostingGlobals()
{
    postingg() = PostingGlobals{};
}

bool postervisible()
{
    return postermodel().shown();
}

void posterstatus(const QString& text)
{
    if (postervisible())
        postermodel().setStatusText(text);
}

QString applyjavafilter(QString& text)
{
    QStringList filters;
    for (int col = 1; col <= 5; ++col) {
        const QString filter = getebayvar(QStringLiteral("javafilter"), col);
        if (filter.isEmpty())
            break;
        filters << filter;
    }
    text = removefilters(text, filters);
    return text;
}

void getpostitemvalues()
{
    const Grid& poster = postgrid();
    PostingGlobals& p = postingg();
    QString code = poster.TextMatrix(postrow::AuctionType, kCodeCol);
    if (code.isEmpty())
        code = QStringLiteral("1");
    QString& format = listingg().postformat;
    if (code == QLatin1String("7")) {
        format = QStringLiteral("Store");
        p.poststore = QStringLiteral("1");
    } else if (code == QLatin1String("9")) {
        format = QStringLiteral("Fixed Price");
        p.poststore = QStringLiteral("1");
    } else {
        format = QStringLiteral("Regular");
        p.poststore.clear();
    }
    p.posttitle = poster.TextMatrix(postrow::Title, kValueCol);
    p.postquantity = poster.TextMatrix(postrow::Quantity, kValueCol);
    if (format == QLatin1String("Regular") && startsaboveone(p.postquantity))
        format = QStringLiteral("Dutch");
    p.postprice = poster.TextMatrix(format == QLatin1String("Fixed Price") ? postrow::BuyItNow : postrow::StartingBid, kValueCol);
    listingg().postreserve = poster.TextMatrix(postrow::ReservePrice, kValueCol);
    p.postshipping = poster.TextMatrix(postrow::ShippingFirst, kValueCol);
    p.postinsurance = poster.TextMatrix(postrow::InsurancePerItem, kValueCol);
}

bool titlealreadyrunning(const QString& title)
{
    const QString wanted = title.trimmed();
    if (wanted.isEmpty())
        return false;
    const auto running = [&wanted](const Grid& grid) {
        const int description = grid.ColIndex(u"Description");
        const int es = grid.ColIndex(u"ES");
        if (description < 0 || es < 0)
            return false;
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.TextMatrix(r, es) == QLatin1String("0")
                && grid.TextMatrix(r, description).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (g().currentfolderkey == pst::kCurrentFolder)
        return running(fromgrid());
    return loadtogrid(pst::kCurrentFolder) && running(togrid());
}

void forgetpostschedule()
{
    listingg().schedstartday.clear();
    listingg().schedstarttime.clear();
    g().dialogcancelled = false;
}

void postfromposter(const PostReview& review, const UnsentPicturesAsk& askUnsent, const PostCurrencyAsk& askCurrency)
{
    Grid& poster = postgrid();
    postingg().told.clear();
    if (settings().failifalreadyup == 1 && titlealreadyrunning(poster.TextMatrix(postrow::Title, kValueCol)))
        postingg().told.push_back(Failure::inMessageBox(QStringLiteral("You have an item matching this Title already running"),
                                                        QStringLiteral("Notice of Matching Title Already Running"),
                                                        MsgIcon::Information));
    // The record takes the vendor and stock number of the listing posted: the shared values may
    // still hold an earlier listing's, or those a refresh matched its sales with.
    g().postvendorid = poster.TextMatrix(postrow::Vendor, kValueCol);
    g().poststockid = poster.TextMatrix(postrow::Catalogue, kValueCol);
    BusyScope busy;
    if (postervisible()) {
        pst::enableposter(false);
        postermodel().setStatusText(QStringLiteral("Posting Auction.."));
    }
    webg().postinginprogress = true;
    if (ebaysignedin()) {
        postauction(review, askUnsent, askCurrency);
    } else {
        pst::enableposter(true);
        postermodel().setStatusText(QString());
        webg().postinginprogress = false;
    }
    forgetpostschedule();
}

bool ebaysignedin()
{
    try {
        return ebaysignin();
    } catch (const std::exception&) {
        return false;
    }
}

bool postauction(const PostReview& review, const UnsentPicturesAsk& askUnsent, const PostCurrencyAsk& askCurrency)
{
    PostingGlobals& p = postingg();
    try {
        listingg().prepostsessionid.clear();
        // Shipping and insurance are the steps' to decide: an earlier listing's charges must not
        // reach this item's record when its own listing sets none.
        p.postshipping.clear();
        p.postinsurance.clear();
        postermodel().progress().setMaximum(7);
        webg().postinginprogress = true;
        p.picturesnotsent.clear();
        p.troublepage.clear();
        std::optional<pst::UnsentPicturesLeftOut> leftout;
        const PictureUpload upload = uploadpostpixes();
        for (const Failure& refused : upload.told)
            pst::tellPoster(refused);
        if (upload.inventory)
            p.told.push_back(*upload.inventory);
        // An item must not go live with a picture the host does not have: a batch posts
        // nothing (it names the item at its end), the seller at the poster decides.
        if (!upload.failure.isEmpty() && !pst::unsentpictures(postgrid()).isEmpty()) {
            p.picturesnotsent = upload.failure;
            if (!postervisible() || !askUnsent || !askUnsent(pst::unsentpictures(postgrid()))) {
                pst::endofrun();
                return false;
            }
            leftout.emplace(postgrid());
        }
        const QString title = postgrid().TextMatrix(postrow::Title, kValueCol);
        windowstate().status.setText((p.prepostmode ? QStringLiteral("Pre-Posting \"") : QStringLiteral("Posting \"")) + title
                                     + QLatin1Char('"'));
        g().dialogcancelled = false;
        postermodel().progress().setColors(QColor(150, 150, 250), QColor());
        windowstate().progress.setMaximum(7);
        postermodel().progress().setValue(1);

        std::optional<Failure> signinrefused;
        const QString session = postpart1(signinrefused);
        if (signinrefused)
            pst::tellPoster(*signinrefused);
        bool posted = !session.isEmpty();
        if (posted) {
            postermodel().progress().setValue(2);
            posted = postpart2(session, askCurrency);
            bool (*const steps[])(const QString&) = {postpart3, postpart4, postpart5, postpart6};
            for (int i = 0; i < 4 && posted; ++i) {
                postermodel().progress().setValue(i + 3);
                posted = steps[i](session);
            }
        }
        if (posted) {
            postermodel().progress().setValue(7);
            if (p.prepostmode) {
                listingg().prepostsessionid = session;
                // A stop pressed while the last step was on its way ends the batch after this item.
                p.runcancelled = std::exchange(g().dialogcancelled, false);
                return true;
            }
            if (postervisible()) {
                listingg().prepostsessionid = session;
                p.postconfirmed = review && review(troubleshootingPath(QStringLiteral("Post_Part6.htm")));
                if (p.postconfirmed) {
                    listingg().prepostsessionid.clear();
                    posted = postpart7(session);
                    // A record that could not be stored was told with the item posted: no second box.
                    if (posted && scheduledpostresult()) {
                        if (listingg().schedstartday.isEmpty())
                            pst::tellPoster(Failure::inMessageBox(
                                p.posttitle + QStringLiteral(" Posted !") + pst::unrecordednote(QStringLiteral("\n\n")),
                                QStringLiteral("Auction Posted"), MsgIcon::Information));
                    }
                }
            } else {
                // A batch writes the submission down first: stopped before eBay's answer is read,
                // its next run submits this session again instead of listing the item twice.
                ListedJournal* journal = ListedJournal::active();
                bool answered = true;
                posted = (!journal || journal->sending(session)) && postpart7(session, &answered);
                // Submitted, but eBay's answer was never read: the item may be listed. The batch
                // keeps it waiting pre-posted with this session, which eBay answers with the item
                // it made, never with a second one.
                if (!posted && !answered)
                    listingg().prepostsessionid = session;
                if (posted) {
                    listingg().prepostsessionid.clear();
                    scheduledpostresult();
                    // A scheduled item's start time stays on the status line: it is not running yet.
                    if (listingg().schedstartday.isEmpty())
                        windowstate().status.setText(QLatin1Char('"') + p.posttitle + QStringLiteral("\" Posted !")
                                                     + pst::unrecordednote(QStringLiteral(" ")));
                }
            }
        }
        pst::endofrun();
        return posted;
    } catch (const std::exception&) {
        // What the run met before the error is still the seller's to hear.
        std::vector<Failure> told = std::exchange(p.told, {});
        resetPostingGlobals();
        p.told = std::move(told);
        listingg().postformat.clear();
        listingg().postreserve.clear();
        pst::enableposter(true);
        pst::endofrun();
        return false;
    }
}

bool scheduledpostresult()
{
    QString& page = webg().inetresponse;
    page = normalizehtml(page);
    const QString start = parsepagevalue(page, QStringLiteral("post_scheduled"));
    if (!start.isEmpty()) {
        pst::notelisted(QString(), {});
        if (postervisible())
            pst::tellPoster(Failure::inMessageBox(QStringLiteral("Item Scheduled to Start on ") + start,
                                                  QStringLiteral("Scheduled Post Successful"), MsgIcon::Information));
        else
            windowstate().status.setText(QStringLiteral("Scheduled Item Starts at ") + start);
        return true;
    }
    postingg().postitemnumber = parsepagevalue(page, QStringLiteral("post_itemnumber")).trimmed();
    if (postingg().postitemnumber.isEmpty()) {
        pst::notelisted(QString(), {});
        return true;
    }
    // A batch's record is written down by addpostedrecord with its cells; without one, the item
    // alone.
    if (addpostedrecord())
        return true;
    pst::notelisted(postingg().postitemnumber, {});
    return false;
}

namespace posting_detail {
// How many PostedRecordsSavedAtEnd live: a run inside a batch ends without undoing the batch's.
int recordssavedatend = 0;
// What the batch under way told of its items' records: the same failure met again by a later item
// is not told again (that item's record waits in the batch's journal as the first one's does).
std::vector<Failure> recordfailurestold;
// The same for what kept an item's record from being made at all.
QStringList recorderrorstold;
bool recordsaverefused = false;
} // namespace posting_detail

PostedRecordsSavedAtEnd::PostedRecordsSavedAtEnd()
{
    if (pst::recordssavedatend++ == 0) {
        pst::recordfailurestold.clear();
        pst::recorderrorstold.clear();
        pst::recordsaverefused = false;
    }
}

PostedRecordsSavedAtEnd::~PostedRecordsSavedAtEnd()
{
    --pst::recordssavedatend;
}

bool PostedRecordsSavedAtEnd::recordSaveRefused() const
{
    return pst::recordsaverefused;
}

bool addpostedrecord()
{
    const PostingGlobals& p = postingg();
    // A record added to a folder that a batch saves at its end, until it is whole: no FolderChange
    // takes it back then, and a half record saved with the batch would stand beside the one the
    // next refresh adds.
    Grid* unfinished = nullptr;
    int unfinishedRow = -1;
    // What the store met, told once as the run's with the item posted after it.
    std::optional<Failure> unsaved;
    const auto notStored = [&unsaved, &p](bool saving) {
        if (!unsaved)
            return false;
        if (pst::recordssavedatend > 0) {
            std::vector<Failure>& earlier = pst::recordfailurestold;
            if (std::find(earlier.cbegin(), earlier.cend(), *unsaved) != earlier.cend())
                return false;
            earlier.push_back(*unsaved);
            pst::recordsaverefused = pst::recordsaverefused || saving;
        }
        postingg().told.push_back(unsaved->followedBy(p.posttitle + QStringLiteral(" Posted !")));
        return false;
    };
    try {
        if (g().currentfolderkey != pst::kCurrentFolder) {
            // A folder whose load failed holds nothing to keep (its load told it).
            if (gridloadedwhole(fromgrid()) && !savefolder(g().currentfolderkey, unsaved))
                return notStored(true);
            g().currentfolderkey = pst::kCurrentFolder;
            selectfoldernode();
            if (!loadfolder(pst::kCurrentFolder, unsaved))
                return notStored(false);
            // A damaged file kept aside: the folder started again takes the record, and the seller
            // hears of the file before the item posted.
            if (unsaved)
                postingg().told.push_back(*std::exchange(unsaved, std::nullopt));
        }
        Grid& grid = fromgrid();
        std::optional<FolderChange> change;
        if (pst::recordssavedatend == 0) {
            change.emplace(QStringLiteral("Record the posted item"), unsaved);
            if (!change->enlist(grid, pst::kCurrentFolder))
                return notStored(false);
        }
        const QString format = listingg().postformat;
        const bool storeformat = format == QLatin1String("Store") || format == QLatin1String("Fixed Price");
        const bool dutch = format == QLatin1String("Dutch") && startsaboveone(p.postquantity);
        const std::int32_t key = getnextkey();
        // The record's cells made first and the row added with them: one new line, where a row
        // added empty and written a cell at a time made its line again for every cell.
        QStringList cells;
        const auto set = [&grid, &cells](const char* column, const QString& text) {
            const int col = grid.colIndexOf(QString::fromLatin1(column));
            if (cells.size() <= col)
                cells.resize(col + 1);
            cells[col] = text;
        };
        set("Item #", p.postitemnumber);
        set("Description", p.posttitle);
        set("ES", QStringLiteral("0"));
        set("Auction End", updateebayclock());
        set("Current Bid", QStringLiteral(".00"));
        set("Reserve Amount", formatmoney(listingg().postreserve));
        set("Store", storeformat ? QStringLiteral("1") : p.poststore);
        set("Starting Bid", formatmoney(p.postprice));
        set("Qty", p.postquantity);
        set("Insurance", p.postinsurance);
        set("Shipping", p.postshipping);
        set("Key", QString::number(key));
        set("Vendor ID", g().postvendorid);
        set("Stock ID", g().poststockid);
        set("DI", dutch ? QStringLiteral("1") : QString());
        int row = grid.Rows();
        grid.AddItem(cells);
        if (!change) {
            unfinished = &grid;
            unfinishedRow = row;
        }
        recalcrow(row);
        unfinished = nullptr;
        if (!change) {
            // The batch saves the folder at its end: until then the journal holds the record.
            std::vector<std::pair<QString, QString>> cells;
            for (int col = 0; col < grid.Cols(); ++col)
                if (const QString text = grid.TextMatrix(row, col); !text.isEmpty())
                    cells.emplace_back(grid.ColKey(col), text);
            pst::notelisted(p.postitemnumber, std::move(cells));
            return true;
        }
        return change->commit() || notStored(true);
    } catch (const std::exception& error) {
        if (unfinished)
            unfinished->RemoveItem(unfinishedRow);
        // A batch meets the same refusal (a key counter that cannot issue a key) for every item
        // after the first: told once, with the first item; the others are listed on eBay as it
        // is, and the next refresh adds their records as it adds its.
        if (pst::recordssavedatend > 0) {
            QStringList& earlier = pst::recorderrorstold;
            const QString why = QString::fromStdString(error.what());
            if (earlier.contains(why))
                return false;
            earlier.append(why);
        }
        postingg().told.push_back(Failure::inMessageBox(
            QStringLiteral("Item %1 was posted to eBay but could not be recorded in \"Current & Recent\": %2\n"
                           "The next refresh will add it.")
                .arg(p.postitemnumber, QString::fromStdString(error.what())),
            QStringLiteral("Auction Posted"), MsgIcon::Exclamation));
        return false;
    }
}

} // namespace bm
