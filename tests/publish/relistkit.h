#pragma once

#include "web/refreshtestenv.h"

#include "core/settings.h"
#include "core/windowstate.h"
#include "inventory/inventorygrid.h"
#include "publish/relistdata.h"
#include "support/scripteddialoghost.h"

namespace bm::publish_test {

using test::ScriptedDialogHost;

// Ended items of the demo seller relisted and re-posted on the simulated eBay, and the new items
// taking the old records' inventory links at the next refresh.
class Relist : public webtest::RefreshTest
{
protected:
    void SetUp() override
    {
        RefreshTest::SetUp();
        freshDemoSeller();
        initrelistgrid();
        // The shown folder's records, not the inventory an earlier test left on screen.
        windowstate().workarea.hide(WorkAreaGrid::Inventory);
        ASSERT_TRUE(loadfolder(webtest::kCurrent));
        refreshdata();
        settings().dontrelistwithoutcredit = 1;
    }
    void TearDown() override
    {
        settings().dontrelistwithoutcredit = 0;
        RefreshTest::TearDown();
    }
    // An ended item of the seller: one that sold nothing (it earns the relist credit) or one that sold.
    QString endedItem(bool sold) const
    {
        const sim::World w = sim->state();
        for (const sim::SimItem& item : w.items) {
            const bool hadsale = item.bids > 0 || !item.bidHistory.empty() || !item.purchases.empty();
            if (w.owns(item) && item.endsAt.isValid() && item.endsAt < w.now() && hadsale == sold && rowOf(item.itemnumber) > 0)
                return item.itemnumber;
        }
        return QString();
    }
    // The record of `item`, with inventory links to hand on.
    int linked(const QString& item, const QString& vendor)
    {
        const int row = rowOf(item);
        fromgrid().setText(row, u"Vendor ID", vendor);
        fromgrid().setText(row, u"Stock ID", vendor + QStringLiteral("-S"));
        fromgrid().setText(row, u"Reserve Amount", QStringLiteral("$5.00"));
        return row;
    }
    int requestsTo(const char* path) const
    {
        int count = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            count += r.path.startsWith(QLatin1String(path));
        return count;
    }
    static void confirmRelist(ScriptedDialogHost& host, int n)
    {
        host.expectMessage("Confirm ReList", "Relist Selected Items ?", MsgResult::Yes);
        host.expectMessage("Re-Confirm ReList", QStringLiteral("Are You Sure You Want to Relist %1 Selected Items ?").arg(n), MsgResult::Yes);
    }
};

} // namespace bm::publish_test
