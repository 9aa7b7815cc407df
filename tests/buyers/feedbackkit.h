#pragma once

#include "buyerskit.h"
#include "web/webtestenv.h"

#include "buyers/feedbackforms.h"
#include "core/foldertreemodel.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/windowstate.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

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

} // namespace bm::feedbackkit
