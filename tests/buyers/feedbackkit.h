#pragma once

#include "buyerskit.h"
#include "web/webtestenv.h"

#include "buyers/ui/feedbackforms.h"
#include "core/folderstore.h"
#include "core/foldertreemodel.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/windowstate.h"

#include "core/recordgrids.h"
#include "platform/eventloop.h"
#include "platform/transfer.h"
#include "web/netform.h"
#include "web/webglobals.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <unistd.h>

namespace bm::feedbackkit {

inline const QString kCurrent = QStringLiteral("ST-Current & Recent");

// The demo seller on the simulator, with the record store's two folders in the tree.
class FeedbackOnEBay : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        storekit::freshRecordStore();
        for (const char* sub : {"Data", "Troubleshooting", "Feedback"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        FolderTreeModel& tree = windowstate().tree;
        tree.addNode({}, QStringLiteral("Auction Data"), QStringLiteral("Auction Data"));
        tree.addNode(QStringLiteral("Auction Data"), kCurrent, QStringLiteral("Current"));
        tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Paid"), QStringLiteral("Paid"));
        g().currentfolderkey = kCurrent;
        useDemoSeller();
        // Loaded again on the test's clock: the demo's sales and feedback lie before it.
        sim->loadScenario(QStringLiteral("demo"));
        readyForSignIn();
        settings().rememberlastfeedback = true;
    }
    void TearDown() override
    {
        unloadfeedbackform();
        WebTest::TearDown();
    }
    static int rowsShown() { return getfeedbackform().grid().Rows() - 1; }
    int requestsTo(const char* path) const
    {
        int n = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            n += r.path.startsWith(QLatin1String(path)) ? 1 : 0;
        return n;
    }
    // The sign-ins the seller made on eBay (user ID and password sent, whatever eBay answered).
    int signInsMade() const { return requestsTo("/ws/signinanswer"); }
    // The seller's feedback eBay holds for that item (every item when none is named).
    int leftOnEBay(const QString& itemnumber = QString()) const
    {
        int n = 0;
        const sim::World w = sim->state();
        for (const sim::SimFeedback& f : w.feedback)
            n += f.from == w.sellerid && (itemnumber.isEmpty() || f.itemnumber == itemnumber) ? 1 : 0;
        return n;
    }
    // The selector as the seller closes it with "&Leave Feedback": the type and comment it shows.
    static int leaveWithSelector(QDialog& d)
    {
        d.show();
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
        return d.result();
    }
};

// What the kill tests of the runs on eBay share: the application folder in memory where the machine
// has one (each run syncs its journal and folder, and a disk would make the runs take long), a direct
// connection, the program started again after a kill, and the run in a forked child.
struct KilledRuns {
    QTemporaryDir memoryFolder{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/bm-runkill-XXXXXX")
                                                                       : test::dataHome() + QStringLiteral("/runs-XXXXXX")};

    // Call from SetUp once the simulator serves the demo seller; `installTable` installs its table.
    void useMemoryFolder(const std::function<void()>& installTable)
    {
        ASSERT_TRUE(memoryFolder.isValid());
        g().apppath = memoryFolder.path();
        for (const char* sub : {"Data", "Config", "Troubleshooting", "Feedback"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        installTable();
        // A direct connection: the desktop's proxy settings are read through a thread of their own,
        // which would outlive every fork and which a forked child does not have.
        settings().inetaccesstype = 1;
        applyinetsettings();
    }
    // The program starts again: what it held in memory goes, the shown folder is read from its file
    // and the seller selects its rows.
    static void startAgain()
    {
        resetWebGlobals();
        resetnetform();
        clearTransferSession();
        g().currentfolderkey = kCurrent;
        ASSERT_TRUE(loadfolder(kCurrent));
        for (int row = 1; row < fromgrid().Rows(); ++row)
            fromgrid().setIsSelected(row, true);
    }
    // In the child: the run, a byte to `steps` at the start of each of its yields; the child's exit
    // code says whether the run went through. Its threads run Qt's own event loop, without GLib, whose
    // allocator a thread of this process may have held at the fork.
    static void runInChild(int steps, const std::function<bool()>& run)
    {
        qputenv("QT_NO_THREADED_GLIB", "1");
        setYieldProbe([steps] {
            const char byte = 1;
            if (write(steps, &byte, 1) != 1)
                _exit(4);
        });
        _exit(run() ? 0 : 6);
    }
};

} // namespace bm::feedbackkit
