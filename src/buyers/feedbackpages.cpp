/*
 * Turns a feedback page into entries and carries them into the stored records. takefeedbackentries
 * fetches the marker groups, lets cutfeedbackentries slice the page and readfeedbackentry read
 * each slice, and ends a received download at the remembered entry. applyfeedback then writes
 * received entries to the buyers' record files and marks the folders one after another, all
 * through the shared grid that togrid() hands out. readlastfeedback and savelastfeedback have to
 * agree on the order of the lines in lastfb.txt.
 */
#include "buyers/feedbackpages.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordgrids.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"
#include "web/ebayvars.h"
#include "web/pagetext.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace bm {

namespace feedbackpages_detail {

// Where marker `m` is found in page[from, to): its index, or -1. An empty marker is found at once.
qsizetype findBetween(const QString& page, const QString& m, qsizetype from, qsizetype to)
{
    if (m.isEmpty())
        return from <= to ? from : -1;
    // Looking at the first hit alone is enough: when that one ends beyond `to`, a later one does
    // as well.
    const qsizetype at = page.indexOf(m, from);
    return at >= 0 && at + m.size() <= to ? at : -1;
}

// The value one group cuts from page[from, ...): its start and end, or nothing.
std::optional<std::pair<qsizetype, qsizetype>> cutFrom(const QString& page, qsizetype from, const QString& m1,
                                                        const QString& m2, const QString& m3, const QString& m4)
{
    // m1 and m2 bound a stretch, and m3 and m4 must both lie inside it, around the value. With the
    // markers "(", ")", "x=" and ";" the page "(x=Good;)" gives s = 1, a2 = 8, v = 3 and a4 = 7,
    // so the cut is "Good".
    const qsizetype a1 = findBetween(page, m1, from, page.size());
    if (a1 < 0)
        return std::nullopt;
    const qsizetype s = a1 + m1.size();
    const qsizetype a2 = findBetween(page, m2, s, page.size());
    if (a2 < 0)
        return std::nullopt;
    const qsizetype a3 = findBetween(page, m3, s, a2);
    if (a3 < 0)
        return std::nullopt;
    const qsizetype v = a3 + m3.size();
    const qsizetype a4 = findBetween(page, m4, v, a2);
    if (a4 < 0)
        return std::nullopt;
    return std::pair{v, a4};
}

} // namespace feedbackpages_detail

namespace fpd = feedbackpages_detail;

QString feedbackmodeword(FeedbackMode mode)
{
    return mode == FeedbackMode::Received ? QStringLiteral("Rcvd") : QStringLiteral("Left");
}

QStringList cutfeedbackentries(const QString& page, const QStringList& groups)
{
    QStringList entries;
    qsizetype pos = 0;
    while (pos < page.size()) {
        std::optional<std::pair<qsizetype, qsizetype>> cut;
        // The groups are tried afresh for each entry, so one page may be cut by different groups.
        // One to three markers left over at the end of the list are ignored.
        for (qsizetype i = 0; i + 3 < groups.size() && !cut; i += 4)
            cut = fpd::cutFrom(page, pos, groups.at(i), groups.at(i + 1), groups.at(i + 2), groups.at(i + 3));
        if (!cut || cut->second <= pos)
            break;
        entries.append(page.mid(cut->first, cut->second - cut->first));
        pos = cut->second;
    }
    return entries;
}

FeedbackEntry readfeedbackentry(const QString& entry, FeedbackMode mode)
{
    FeedbackEntry e;
    const QString type = parsepagevalue(entry, QStringLiteral("fb_type")).toUpper();
    e.type = type.contains(QLatin1String("POS"))   ? QStringLiteral("Positive")
             : type.contains(QLatin1String("NEU")) ? QStringLiteral("Neutral")
                                                   : QStringLiteral("Negative");
    // names() compares the remembered comment in this form, so another casing or trimming here
    // would keep it from recognising an entry saved before.
    e.comment = propercase(parsepagevalue(entry, QStringLiteral("fb_comment")).trimmed());
    e.userid = parsepagevalue(entry, QStringLiteral("fb_userid")).trimmed();
    e.rating = parsepagevalue(entry, QStringLiteral("fb_rating"));
    e.date = parsepagevalue(entry, QStringLiteral("fb_date"), true);
    e.itemnumber = parsepagevalue(entry, QStringLiteral("fb_itemnumber")).trimmed();
    e.rl = feedbackmodeword(mode);
    return e;
}

RememberedFeedback rememberedfeedbackof(const FeedbackEntry& entry)
{
    return {entry.userid, entry.itemnumber, entry.date, entry.comment};
}

bool RememberedFeedback::names(const FeedbackEntry& entry) const
{
    return userid == entry.userid && itemnumber == entry.itemnumber
           && (!whole || (date == entry.date && comment == entry.comment));
}

QString lastfeedbackpath()
{
    return g().apppath + QStringLiteral("/Feedback/lastfb.txt");
}

std::optional<RememberedFeedback> readlastfeedback()
{
    const QString path = lastfeedbackpath();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    // A file of four lines ends with a line break and splits into five parts, so `whole` becomes
    // true; user ID and item number alone split into two or three, and it becomes false. value()
    // answers an empty string for a line that is not there.
    const QStringList lines = decodeUtf8OrWindows1252(readWholeFile(path)).split(QStringLiteral("\r\n"));
    return RememberedFeedback{lines.value(0), lines.value(1), lines.value(2), lines.value(3), lines.size() > 3};
}

void savelastfeedback(const RememberedFeedback& remembered)
{
    QDir().mkpath(QFileInfo(lastfeedbackpath()).absolutePath());
    QString text;
    for (const QString& line : {remembered.userid, remembered.itemnumber, remembered.date, remembered.comment})
        text += line + QStringLiteral("\r\n");
    writeFileAtomically(lastfeedbackpath(), text.toUtf8());
}

QList<FeedbackEntry> takefeedbackentries(const QString& page, FeedbackMode mode, const RememberedFeedback& remembered)
{
    QStringList groups;
    getebayvarlist(groups, QStringLiteral("fb_item"));
    QList<FeedbackEntry> taken;
    for (const QString& text : cutfeedbackentries(page, groups)) {
        FeedbackEntry e = readfeedbackentry(text, mode);
        // A default RememberedFeedback is whole with four empty fields, so it stops the reading
        // only at an entry whose four fields are empty too.
        if (mode == FeedbackMode::Received && remembered.names(e))
            break;
        taken.append(std::move(e));
    }
    return taken;
}

QString applyfeedback(const QList<FeedbackEntry>& entries, const QStringList& keys)
{
    for (const FeedbackEntry& e : entries) {
        if (e.rl != QLatin1String("Rcvd"))
            continue;
        try {
            // A record already there for this user ID and item number keeps its comment; the
            // answer false is no failure here.
            savefeedbackrecord(e.userid, e.itemnumber, e.comment);
        } catch (const std::exception&) {
            // The buyer's words stay on eBay; the records are still marked.
        }
    }
    for (const QString& key : keys) {
        if (!loadtogrid(key))
            return statusnameofkey(key);
        // A folder is written only when a cell changed. After a failure the folders before it stay
        // saved, and a second run with the same entries finds their cells already set.
        if (applyfeedbacktofolder(togrid(), entries) > 0 && !savetogrid(key))
            return statusnameofkey(key);
    }
    // Empties the shared grid down to its heading row, if it has one.
    togrid().setRows(std::min(togrid().Rows(), 1));
    return QString();
}

} // namespace bm
