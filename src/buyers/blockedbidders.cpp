#include "buyers/blockedbidders.h"

#include "core/busyscope.h"
#include "core/configfile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/escapes.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"

#include <QFile>
#include <QUrl>

#include <algorithm>

namespace bm {
namespace blockedbidders_detail {

const QLatin1StringView kUserID("UserID");
const QLatin1StringView kDateAdded("Date Added");
const QLatin1StringView kReason("Reason");
const QLatin1StringView kPassMarker("hidden name=pass value=");
const char* const kSavable = "blockedlistsavable";
// The list as it was when the disk last refused it (its rows in any order) and why, until a save
// goes through.
const char* const kRefused = "blockedlistrefused";

void appenduser(Grid& list, const QString& userid)
{
    list.AddItem({userid, formatDateText(clock().today()), QString()});
}

void startprogress(const QString& text)
{
    windowstate().status.setText(text);
    windowstate().progress.setColors(QColor(150, 255, 150), QColor());
}

// The address of eBay's sign-in that leads on to the seller's blocked-bidder page: the sign-in
// host is the one of the table's sign-in page.
QString signinwelcomeaddress()
{
    const QUrl signin(sitefix(getebayvar(QStringLiteral("signinurl"), 1)));
    const QString host = signin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    const QString ru = percentEncoded(host)
                       + QStringLiteral("%2Faw-cgi%2FeBayISAPI.dll%3FBidderBlockLogin%26pass%3D%7B_pass_%7D%26userid%3D");
    const Settings& s = settings();
    return sitefix(host + QStringLiteral("/aw-cgi/eBayISAPI.dll?MfcISAPICommand=SignInWelcome&siteid=0&co_partnerId=2"
                                         "&UsingSSL=0&ru=")
                   + ru + QStringLiteral("&pp=pass&pa1=&pa2=&pa3=&i1=0&pageType=576&userid=") + urlencode(s.ebayuserid)
                   + QStringLiteral("&pass=") + urlencode(s.ebaypassword) + QStringLiteral("&keepMeSignInOption=1"));
}

// The list text of eBay's page; nothing when the page lacks it (an empty list is found empty).
std::optional<QString> cutlisttext(const QString& page)
{
    if (page.isEmpty() || !pageiswhole(page))
        return std::nullopt;
    QStringList groups;
    getebayvarlist(groups, QStringLiteral("blockedbidder_parse"));
    const QString normal = normalizehtml(page);
    for (int i = 0; i + 3 < groups.size(); i += 4) {
        const CutResult cut = cutpagevalue(normal, groups[i], groups[i + 1], groups[i + 2], groups[i + 3]);
        if (cut.found)
            return cleanpagetext(cut.value);
    }
    return std::nullopt;
}

void savedownloaded(bool downloaded, std::vector<Failure>& told)
{
    setSetting(&Settings::blockedlistdownloaded, downloaded);
    saveconfig(told);
}

// The list's rows whatever their order: a header click sorts the window's list, and the file is
// sorted by date whenever it is read, so a sorted list is the same list.
QByteArray rowsInAnyOrder(const Grid& list)
{
    QStringList rows;
    for (int row = 0; row < list.Rows(); ++row) {
        // Each cell after its length: no text typed into a cell can make two lists read alike.
        QString line;
        for (int col = 0; col < list.Cols(); ++col) {
            const QString cell = list.TextMatrix(row, col);
            line += QString::number(cell.size()) + QLatin1Char(':') + cell;
        }
        rows << line;
    }
    std::sort(rows.begin() + std::min<qsizetype>(1, rows.size()), rows.end());
    return rows.join(QLatin1Char('\n')).toUtf8();
}

// Whether the disk refuses the list as it refused it last, for the same reason `why` (the seller
// heard it already); the list is remembered as refused from here on. Another reason is another
// failure: told, since the seller who freed the full disk would otherwise not learn what now stops it.
bool refusedAgain(Grid& list, const QString& why)
{
    const QByteArray refused = rowsInAnyOrder(list) + '\n' + why.toUtf8();
    if (list.property(kRefused).toByteArray() == refused)
        return true;
    list.setProperty(kRefused, refused);
    return false;
}

BlockedRun ended(BlockedRun& run, BlockedRun::Ending ending, Failure failure)
{
    run.ending = ending;
    run.told.push_back(std::move(failure));
    return std::move(run);
}

BlockedRun signinfailed(BlockedRun& run, const QString& title)
{
    return ended(run, BlockedRun::SignInFailed,
                 Failure::inMessageBox(QStringLiteral("Could not sign in to eBay. Check your eBay User ID and password."),
                                       title, MsgIcon::Exclamation));
}

// `diskRefused`: the list's save was refused; the settings' save after it meets the same disk, and
// what it meets is not told a second time.
BlockedRun downloadfailed(BlockedRun& run, const QString& why, bool diskRefused = false)
{
    std::vector<Failure> settingsTold;
    savedownloaded(false, settingsTold);
    if (!diskRefused)
        run.told.insert(run.told.end(), settingsTold.begin(), settingsTold.end());
    return ended(run, BlockedRun::PageFailed,
                 Failure::inMessageBox(QStringLiteral("Couldn't Retrieve Blocked Bidder List: ") + why,
                                       QStringLiteral("Retrieve Blocked List Failed"), MsgIcon::Exclamation));
}

Failure uploadFailure(const QString& why)
{
    return Failure::inMessageBox(QStringLiteral("Couldn't Update Blocked Bidder List")
                                     + (why.isEmpty() ? QString() : QStringLiteral(": ") + why),
                                 QStringLiteral("Block Bidder List Update Failed"), MsgIcon::Exclamation);
}

// eBay's reply is opened after the box when it may say why.
BlockedRun uploadfailed(BlockedRun& run, const QString& why, bool showreply)
{
    const Failure failure = uploadFailure(why);
    return ended(run, BlockedRun::PageFailed,
                 showreply ? failure.openingAfter(troubleshootingPath(QStringLiteral("testblockbidder2.htm"))) : failure);
}

Failure saveFailure(const TableFileError& e)
{
    return Failure::inFailureBox(75, e.message(), QStringLiteral("Error Saving Blocked Bidders"));
}

// The pass value eBay's page carries for the upload: after "hidden name=pass value=" (any letter
// case) up to "><". Nothing when the page has none.
std::optional<QString> passvalue(const QString& page)
{
    const qsizetype at = page.indexOf(kPassMarker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + kPassMarker.size();
    const qsizetype end = page.indexOf(QLatin1String("><"), from);
    if (end < 0)
        return std::nullopt;
    return page.mid(from, end - from);
}

} // namespace blockedbidders_detail

namespace bbd = blockedbidders_detail;

QString blockedbidderspath()
{
    return g().apppath + QStringLiteral("/Data/_blockedbidders.dat");
}

std::optional<Failure> initblockedgrid(Grid& list)
{
    std::optional<Failure> told;
    {
        Grid::UpdateGuard guard(list);
        list.Clear();
        list.setCols(3);
        list.setRows(1);
        list.setFixedRows(1);
        list.setFixedCols(0);
        list.setTextMatrix(0, 0, bbd::kUserID);
        list.setTextMatrix(0, 1, bbd::kDateAdded);
        list.setTextMatrix(0, 2, bbd::kReason);
        list.setProperty(bbd::kSavable, true);
        const QString path = blockedbidderspath();
        if (QFile::exists(path)) {
            try {
                list.LoadGrid(path);
                list.setFixedRows(1);
                if (list.Cols() < 3)
                    list.setCols(3);
            } catch (const TableFileError& e) {
                list.setRows(1);
                list.setProperty(bbd::kSavable, false);
                told = Failure::inFailureBox(75, e.message(), QStringLiteral("Error Loading Blocked Bidders"));
            }
        }
        list.setColKeysFromRow0();
        list.setColDataType(1, ColDataType::Date);
        if (list.Rows() > 1)
            list.Sort(1, SortOrder::GenericAscending);
        list.setColAlignment(0, ColAlign::Center);
        list.setColAlignment(1, ColAlign::Left);
        list.setColWidth(0, Twips(3000));
        // Wide enough for a whole date in the program's font.
        list.setColWidth(1, Twips(1400));
    }
    return told;
}

bool blockedlistsavable(const Grid& list)
{
    return list.Cols() >= 3 && !list.TextMatrix(0, 0).isEmpty() && list.property(bbd::kSavable).toBool();
}

void saveblockedbidders(const Grid& list)
{
    if (!blockedlistsavable(list))
        return;
    saveTableFile(blockedbidderspath(), list);
}

std::optional<Failure> keepBlockedBidders(Grid& list)
{
    try {
        saveblockedbidders(list);
    } catch (const TableFileError& e) {
        // The window saves the list before its questions, after eBay took it and as it closes: on a
        // disk that stays full the same list is refused each time, which the seller heard already.
        if (bbd::refusedAgain(list, e.message()))
            return std::nullopt;
        return bbd::saveFailure(e);
    }
    list.setProperty(bbd::kRefused, QVariant());
    return std::nullopt;
}

bool addblockeduser(Grid& list, const QString& userid)
{
    const QString cleaned = cleanpagetext(userid);
    if (trimBlanks(cleaned).isEmpty())
        return false;
    for (int row = 1; row < list.Rows(); ++row) {
        if (list.TextMatrix(row, 0) == cleaned)
            return false;
    }
    bbd::appenduser(list, cleaned);
    return true;
}

int addtypedusers(Grid& list, const QString& answer)
{
    int added = 0;
    for (const QString& piece : answer.toLower().split(QLatin1Char(','))) {
        if (trimBlanks(piece).isEmpty())
            continue;
        bool listed = false;
        for (int row = 1; row < list.Rows() && !listed; ++row)
            listed = list.TextMatrix(row, 0).compare(piece, Qt::CaseInsensitive) == 0;
        if (!listed) {
            bbd::appenduser(list, piece);
            ++added;
        }
    }
    return added;
}

void removeselectedusers(Grid& list)
{
    std::vector<int> rows;
    for (int row : list.selectedRowsTopDown()) {
        if (row >= 1)
            rows.push_back(row);
    }
    if (!rows.empty())
        list.removeRows(rows);
}

QString blockedlisttext(const Grid& list)
{
    QString text;
    for (int row = 1; row < list.Rows(); ++row)
        text += list.TextMatrix(row, 0) + QLatin1Char(',');
    return text;
}

QStringList blockedlistusers(const QString& text)
{
    QStringList users;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        // A page may write one ID a line: no line break or tab belongs to a user ID.
        const QString id = piece.trimmed();
        if (!id.isEmpty())
            users << id;
    }
    return users;
}

std::optional<QString> blockedclipboardtext(const QStringList& selectedids, const QString& clipboard)
{
    QString text;
    for (const QString& id : selectedids) {
        if (id.isEmpty() || text.contains(id + QLatin1Char(','), Qt::CaseInsensitive))
            continue;
        text += id + QLatin1Char(',');
    }
    if (text.size() > 1)
        text.chop(1);
    if (!text.isEmpty())
        return text;
    if (clipboard.size() > 50)
        return QString();
    return std::nullopt;
}

BlockedRun downloadblockedbidders(Grid& list, bool shown)
{
    BlockedRun run;
    BusyScope scope(BusyScope::Commands::Keep);
    scope.setExitStatusText(QString());
    const QString title = QStringLiteral("Retrieve Blocked List Failed");
    try {
        bbd::startprogress(QStringLiteral("Retrieving Blocked Bidders..."));
        if (!ebaysignin())
            return bbd::signinfailed(run, title);
        inetGetAsync(bbd::signinwelcomeaddress());
        const QString page = inetWaitInet9();
        TroubleshootingDump(QStringLiteral("testblockbidder1.htm"), page);
        windowstate().status.setText(QString());
        const std::optional<QString> text = bbd::cutlisttext(page);
        if (!text)
            return bbd::downloadfailed(run, QStringLiteral("eBay's page (saved as testblockbidder1.htm) did not hold the list."));
        TroubleshootingDump(QStringLiteral("blocked_bidders.txt"), *text);
        if (list.Cols() < 3 || list.TextMatrix(0, 0).isEmpty()) {
            if (std::optional<Failure> unread = initblockedgrid(list))
                run.told.push_back(*std::move(unread));
        }
        for (const QString& id : blockedlistusers(*text))
            addblockeduser(list, id);
        saveblockedbidders(list);
        list.setProperty(bbd::kRefused, QVariant());
        bbd::savedownloaded(true, run.told);
    } catch (const EbayVarsStop&) {
        run.ending = BlockedRun::PageFailed;
        return run;
    } catch (const TableFileError& e) {
        // Told here: the window closing with the same list does not tell it again.
        bbd::refusedAgain(list, e.message());
        return bbd::downloadfailed(run, e.message(), true);
    } catch (const std::exception& e) {
        return bbd::downloadfailed(run, QString::fromUtf8(e.what()));
    }
    if (shown)
        run.told.push_back(Failure::inMessageBox(QStringLiteral("Blocked Bidder List Refreshed"),
                                                 QStringLiteral("Retrieved Blocked List"), MsgIcon::Information));
    return run;
}

std::optional<Failure> blockedSendRefusal(const Grid& list)
{
    // The list shown lacks what its file holds: sent, it would wipe those bidders on eBay too.
    if (blockedlistsavable(list))
        return std::nullopt;
    return bbd::uploadFailure(QStringLiteral("your list file could not be read, so the list is not sent."));
}

BlockedRun sendblockedbidders(Grid& list)
{
    BlockedRun run;
    if (std::optional<Failure> refused = blockedSendRefusal(list))
        return bbd::ended(run, BlockedRun::PageFailed, *std::move(refused));
    const QString listtext = blockedlisttext(list);
    BusyScope scope(BusyScope::Commands::Keep);
    scope.setExitStatusText(QString());
    try {
        bbd::startprogress(QStringLiteral("Updating Blocked Bidder List..."));
        if (!ebaysignin())
            return bbd::signinfailed(run, QStringLiteral("Block Bidder List Update Failed"));
        inetGetAsync(sitefix(getebayvar(QStringLiteral("blockbidderurl"), 1)));
        const QString page = inetWaitInet9();
        TroubleshootingDump(QStringLiteral("testblockbidder1.htm"), page);
        // Without eBay's pass value the post could only be refused: nothing is sent.
        const std::optional<QString> pass = bbd::passvalue(page);
        if (!pass)
            return bbd::uploadfailed(run, QStringLiteral("eBay's page (saved as testblockbidder1.htm) did not answer as expected."),
                                     false);
        QString body = getebayvar(QStringLiteral("blockbidderurl"), 4);
        body.replace(QStringLiteral("[USERID]"), urlencode(settings().ebayuserid));
        body.replace(QStringLiteral("[PASS]"), urlencode(*pass));
        body.replace(QStringLiteral("[LIST]"), urlencode(listtext));
        const QString reply = inetPost(sitefix(getebayvar(QStringLiteral("blockbidderurl"), 2)), body, QString(),
                                       QStringLiteral("testblockbidder2.htm"));
        windowstate().status.setText(QString());
        const QString marker = getebayvar(QStringLiteral("blockbidderurl"), 3);
        if (marker.isEmpty() || !reply.contains(marker, Qt::CaseInsensitive))
            return bbd::uploadfailed(run, QString(), true);
    } catch (const EbayVarsStop&) {
        run.ending = BlockedRun::PageFailed;
        return run;
    } catch (const std::exception& e) {
        return bbd::uploadfailed(run, QString::fromUtf8(e.what()), false);
    }
    run.told.push_back(Failure::inMessageBox(QStringLiteral("Blocked Bidder List Update Successful!"),
                                             QStringLiteral("Blocked Bidder List Updated"), MsgIcon::Information));
    if (std::optional<Failure> unsaved = keepBlockedBidders(list))
        run.told.push_back(*std::move(unsaved));
    return run;
}

} // namespace bm
