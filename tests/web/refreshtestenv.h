#pragma once

#include "webtestenv.h"

#include "core/folderstore.h"
#include "core/helpers.h"
#include "core/recordgrids.h"
#include "core/refreshbook.h"
#include "core/storekit.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "platform/grid.h"
#include "refresh/ui/refreshcommand.h"
#include "web/itempage.h"
#include "web/ebaysignin.h"
#include "web/refreshdriver.h"
#include "web/ui/webcommands.h"

#include <QFileInfo>
#include <QUrlQuery>

#include <functional>

namespace bm::webtest {

inline const QString kCurrent = QStringLiteral("ST-Current & Recent");

// A whole refresh against the simulator: the seller's sign-in, the record store, the sounds.
class RefreshTest : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        storekit::freshRecordStore();
        QDir(g().apppath + QStringLiteral("/Data")).removeRecursively();
        for (const char* sub : {"Data", "Troubleshooting", "Sounds"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        readyForSignIn();
        settings().refreshprefsset = true;
        settings().defaultsset = true;
        settings().refreshperiod = QStringLiteral("30");
        settings().soundenabled = true;
        storekit::writeBytes(g().apppath + QStringLiteral("/Sounds/done.wav"), "RIFF");
        setSoundPlayerForTests([this](const QString& path) { played << QFileInfo(path).baseName(); });
        g().currentfolderkey = kCurrent;
        g().viewmode = QStringLiteral("SPLIT");
        hooks().mainwindow.setviewmode.fill([this] { views << g().viewmode; });
        hooks().web.readitempage.fill([](QString& item) { return readitempage(item); });
        QObject::connect(&windowstate().status, &StatusLineModel::textChanged, &statusWatch,
                         [this](const QString& text) {
                             if (onStatus)
                                 onStatus(text);
                         });
        useSeller();
    }
    void TearDown() override
    {
        // A test's own reaction may hold its locals: the status texts of the tear-down do not reach it.
        onStatus = nullptr;
        setSoundPlayerForTests({});
        WebTest::TearDown();
    }

    void useSeller()
    {
        const sim::World w = sim->state();
        settings().ebayuserid = w.sellerid;
        settings().ebaypassword = w.password;
        settings().ebaypasswordunknown = false;
    }

    // The seller-list pages asked for, by their page number.
    QStringList pagesRead() const
    {
        QStringList pages;
        for (const auto& r : sim->requests())
            if (r.site == QLatin1String("ebay") && r.path.startsWith(QLatin1String("/sellerlist?")))
                pages << QUrlQuery(QUrl(r.path).query()).queryItemValue(QStringLiteral("page"));
        return pages;
    }
    static int recordsOf(const Grid& grid)
    {
        return grid.Rows() - 1;
    }
    static QString cellOf(int row, const char* key) { return fromgrid().text(row, QString::fromUtf8(key)); }
    static int rowOf(const QString& item)
    {
        return fromgrid().FindRow(item, 1, fromgrid().colIndexOf(QStringLiteral("Item #")));
    }
    // The records of the saved Current & Recent file.
    static int savedRecords()
    {
        return recordsOf(*storekit::readFolderFile(folderfilepath(kCurrent)));
    }
    // Stop pressed when the status line first shows `text`.
    void stopAt(const QString& text)
    {
        onStatus = [this, text](const QString& shown) {
            if (shown != text || stopped)
                return;
            stopped = true;
            g().dialogcancelled = true;
            requestrefreshstop(RefreshFollowUps{}); // the running refresh keeps its own
        };
    }
    // The demo seller, loaded now, before a refresh that knows nothing of it: no records, no Ended
    // list, no requests or sounds of an earlier refresh.
    void freshDemoSeller()
    {
        fromgrid().setRows(1);
        QFile::remove(folderfilepath(kCurrent));
        QFile::remove(g().apppath + QStringLiteral("/Data/Ended.dat"));
        resetRefreshBook();
        sim->loadScenario(QStringLiteral("demo"));
        sim->clearRequests();
        useSeller();
        played.clear();
    }
    // The follow-ups a refresh is handed here in place of the windows': the feedback download, which
    // ends at once, and the closing of its window, counted.
    RefreshFollowUps countedFollowUps()
    {
        RefreshFollowUps followUps;
        followUps.downloadFeedback = [this] {
            ++feedbackDownloads;
            webg().feedbackidle = true;
        };
        followUps.closeFeedbackWindow = [this] { feedbackWindowUnloads += feedbackDownloads; };
        return followUps;
    }
    // Refresh Data as its command runs it, with the follow-ups above.
    void refreshCounted() { showFailures(runRefresh(countedFollowUps())); }

    void expectClosed()
    {
        EXPECT_TRUE(g().inetdone);
        EXPECT_FALSE(refreshrunning());
        EXPECT_FALSE(g().dialogcancelled);
        EXPECT_FALSE(windowstate().busy.isBusy());
        EXPECT_FALSE(windowstate().toolbar.isPressed(commandkeys::RefreshData));
        EXPECT_EQ(g().viewmode, QStringLiteral("SPLIT")) << "the view the seller had";
        EXPECT_EQ(g().currentfolderkey, kCurrent);
    }

    QStringList played;
    QStringList views;
    int feedbackDownloads = 0;
    int feedbackWindowUnloads = 0;  // each unload counts the downloads made before it
    bool stopped = false;
    std::function<void(const QString&)> onStatus;
    // The status model outlives the fixture: the fixture's watch of it ends with this context (made
    // last, so it ends first).
    QObject statusWatch;
};

// Every record of the folder without its key (a refresh issues new ones), in order of their cells.
inline QStringList recordsWithoutKeys()
{
    const Grid& from = fromgrid();
    const int keyCol = from.colIndexOf(QStringLiteral("Key"));
    QStringList records;
    for (int r = 1; r < from.Rows(); ++r) {
        QStringList cells = from.rowTexts(r);
        cells.removeAt(keyCol);
        records << cells.join(QLatin1Char('|'));
    }
    records.sort();
    return records;
}

// The lists a refresh keeps beside the folder, as their files hold them: the Ended list's items and
// the store-winner list's entries.
inline QStringList listFiles()
{
    QStringList lines;
    for (const char* name : {"Ended.dat", "storewin.dat"}) {
        const QString path = g().apppath + QStringLiteral("/Data/") + QLatin1String(name);
        if (!QFile::exists(path)) {
            lines << QLatin1String(name) + QStringLiteral(": none");
            continue;
        }
        Grid list;
        list.LoadGrid(path);
        QStringList rows;
        for (int r = 0; r < list.Rows(); ++r)
            rows << list.rowTexts(r).join(QLatin1Char('|'));
        rows.sort();
        lines << QLatin1String(name) + QStringLiteral(": ") + rows.join(QLatin1Char(' '));
    }
    return lines;
}

} // namespace bm::webtest
