#include "mainwindow/gridsetup.h"

#include "archive/archivegrid.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/recordcolumnkeys.h"
#include "core/refreshbook.h"
#include "dialogs/failurebox.h"
#include "mainwindow/iconset.h"
#include "mainwindow/recorddecoration.h"
#include "platform/grid.h"
#include "platform/gridview.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QtMath>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace bm {

void initgrids()
{
    Grid& shown = fromgrid();
    shown.setFixedRows(1);
    setfromgridheaders();
    setfromgridcolwidths();
    setfromgridalignment();
    Grid& work = togrid();
    work.setFixedRows(1);
    setdefaultcolumns();
    setdefaultwidths();
    setdefaultalignments();
    std::optional<Failure> told;   // a list that could not be read, kept aside
    loadstorewin(told);
    if (told)
        showFailure(*told);
    loadstatuscolors();
}

namespace gridsetup_detail {

// The widest of the pictures that mark a store, multi-quantity or second-chance item at the right of
// its item number: the number is read whole beside it.
int widestpicture(std::initializer_list<const char*> keys)
{
    int widest = 0;
    for (const char* key : keys)
        widest = std::max(widest, qCeil(drawIcon(QString::fromLatin1(key)).deviceIndependentSize().width()));
    return widest;
}

// The pictures are the program's own, drawn at fixed sizes: their widths are measured once, not at
// every folder load, where drawing them again cost each load (and each folder a search shows) more
// than laying out its columns.
int itemkindpicturewidth()
{
    static const int widest = widestpicture({"stores", "dutchs", "2ndchance"});
    return widest;
}

int feedbackpicturewidth()
{
    static const int widest = widestpicture({"fp", "fn", "fneg"});
    return widest;
}

// A buyer's user ID and e-mail address of ordinary length, in characters: eBay allows IDs of 64, but
// most are under 20, and most addresses under 30.
constexpr int kOrdinaryUserIdLength = 20;
constexpr int kOrdinaryEmailLength = 30;

} // namespace gridsetup_detail

namespace gsd = gridsetup_detail;

QHash<QString, double> recordcolumnscales(const GridView& view)
{
    std::vector<std::pair<QString, Twips>> columns;
    for (const RecordColumn& column : recordColumns())
        columns.emplace_back(column.key, column.fromWidth);
    // The room the cells' delegate keeps beside a cell's text.
    const int cellMargin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    const int itemNumber = view.fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + cellMargin
                           + gsd::itemkindpicturewidth() + cellMargin / 2;
    // A buyer's feedback score of five figures beside the face of the feedback left.
    const int rating = view.fontMetrics().horizontalAdvance(QStringLiteral("00,000")) + cellMargin
                       + gsd::feedbackpicturewidth() + cellMargin / 2;
    // A text of ordinary length counted as that many "n", a letter of middling width in lower-case text.
    const auto ordinary = [&](int length) {
        return view.fontMetrics().horizontalAdvance(QString(length, QLatin1Char('n'))) + cellMargin;
    };
    // The user ID beside the face of the feedback received, which takes its room at the cell's right.
    const int userid = ordinary(gsd::kOrdinaryUserIdLength) + gsd::feedbackpicturewidth() + cellMargin / 2;
    // An auction's end with its time of day ("Dec-14-2026 14:31:51"), in the widest month's name.
    int auctionEnd = 0;
    for (int month = 1; month <= 12; ++month) {
        const QString text = QLocale::c().monthName(month, QLocale::ShortFormat) + QStringLiteral("-00-0000 00:00:00");
        // Rounded up as the cell's text layout rounds it.
        auctionEnd = std::max(auctionEnd, qCeil(QFontMetricsF(view.font()).horizontalAdvance(text)) + cellMargin);
    }
    return columnscalestohold(view, columns,
                              {{col::ItemNumber.toString(), itemNumber},
                               {col::Rating.toString(), rating},
                               {col::UserID.toString(), userid},
                               {col::Email.toString(), ordinary(gsd::kOrdinaryEmailLength)},
                               {col::AuctionEnd.toString(), auctionEnd}});
}

QHash<QString, double> archivecolumnscales(const GridView& view)
{
    std::vector<std::pair<QString, Twips>> columns;
    for (const ArchiveColumn& column : archivecolumns())
        columns.emplace_back(column.key, column.width);
    return columnscalestohold(view, columns, {});
}

} // namespace bm
