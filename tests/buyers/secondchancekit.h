#pragma once

#include "feedbackkit.h"

#include "buyers/secondchance.h"
#include "buyers/ui/secondchanceform.h"
#include "buyers/underbidders.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "support/scripteddialoghost.h"

#include <QComboBox>
#include <QHash>
#include <QPushButton>
#include <QTest>

namespace bm::secondchancekit {

// The demo's ended auctions whose bid histories list underbidders, and a few records that are no
// candidates of an offer.
inline const QString kNikon = QStringLiteral("110245770201");        // camera_doc won; mid_century_max underbid
inline const QString kHamilton = QStringLiteral("110245770205");     // mid_century_max won; penny_for_pens underbid
inline const QString kGibson = QStringLiteral("110245760401");       // reserve not met: both bidders may be offered it
inline const QString kNikonTitle = QStringLiteral("Nikon F Photomic FTn Body Chrome Serviced");

// The demo seller on the simulator, the shown folder "Current & Recent", and the inventory's stock
// by title (what the inventory answers the offers).
class SecondChanceOnEBay : public feedbackkit::FeedbackOnEBay
{
protected:
    void SetUp() override
    {
        FeedbackOnEBay::SetUp();
        hooks().inventory.stockofitem.replaceForTests([this](const QString& title) {
            QStringList found;
            for (const auto& [item, qty] : stock)
                if (item.compare(title, Qt::CaseInsensitive) == 0)
                    found.append(qty);
            return found;
        });
    }
    // An ended single auction's record, selected.
    static int endedAuction(Grid& grid, const QString& item, const QString& title, const char* es = "3")
    {
        const int row = storekit::addRecord(grid, {{"ES", es}, {"Key", QByteArray::number(grid.Rows()).constData()}});
        grid.setText(row, u"Item #", item);
        grid.setText(row, u"Description", title);
        return row;
    }
    static void selectAll(Grid& grid)
    {
        for (int row = 1; row < grid.Rows(); ++row)
            grid.setIsSelected(row, true);
    }
    static QPushButton* button(secondchanceform& form, const char* name)
    {
        return form.findChild<QPushButton*>(QLatin1String(name));
    }
    // "Retrieve UnderBidders" clicked.
    static void retrieve(secondchanceform& form)
    {
        form.show();
        QTest::mouseClick(button(form, "Command3"), Qt::LeftButton);
    }
    // The candidate rows of the user IDs given selected, "Send Offers" clicked and its question answered Yes.
    static void sendTo(secondchanceform& form, const QStringList& userids,
                       const std::function<void(test::ScriptedDialogHost&)>& moreBoxes = {})
    {
        Grid& offers = form.offers();
        std::vector<int> rows;
        for (const QString& userid : userids)
            for (int row = 1; row < offers.Rows(); ++row)
                if (offers.text(row, offercol::UserID) == userid)
                    rows.push_back(row);
        offers.setSelectedRows(rows);
        test::ScriptedDialogHost host;
        host.expectMessage(QStringLiteral("Confirm Send Offers"),
                           QStringLiteral("Send Second Chance Offers to %1 Selected Users?").arg(rows.size()), MsgResult::Yes);
        if (moreBoxes)
            moreBoxes(host);
        QTest::mouseClick(button(form, "Command1"), Qt::LeftButton);
        EXPECT_EQ(host.pending(), 0);
    }
    // The offers eBay holds, as "item bidder" texts.
    QStringList offersOnEBay() const
    {
        QStringList made;
        for (const sim::SimSecondChance& o : sim->state().secondChanceOffers)
            made.append(o.itemnumber + QLatin1Char(' ') + o.bidder);
        return made;
    }
    int submissionsFor(const QString& item, const QString& bidder) const
    {
        int n = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            n += r.path.startsWith(QLatin1String("/ws/secondchancesubmit")) && r.path.contains(QStringLiteral("item=") + item)
                 && r.path.contains(QStringLiteral("bidder=") + bidder);
        return n;
    }
    int historiesRead(const QString& item) const
    {
        int n = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            n += r.path == QStringLiteral("/bids?item=") + item;
        return n;
    }

    std::vector<std::pair<QString, QString>> stock;   // title, "Qty In"
};

} // namespace bm::secondchancekit
