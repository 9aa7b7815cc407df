#include "secondchancekit.h"

#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "platform/eventloop.h"
#include "platform/transfer.h"
#include "web/netform.h"
#include "web/webglobals.h"

#include <QFile>
#include <QTemporaryDir>

#include <iostream>
#include <random>

#include <unistd.h>

namespace bm::secondchancekill_test {
namespace {

using feedbackkit::kCurrent;
using secondchancekit::kGibson;
using secondchancekit::kHamilton;
using secondchancekit::kNikon;
using secondchancekit::kNikonTitle;

constexpr int kRuns = 50;
// The four underbidders of three ended auctions, each made one offer.
const QStringList kOffers{kNikon + QStringLiteral(" mid_century_max"), kHamilton + QStringLiteral(" penny_for_pens"),
                          kGibson + QStringLiteral(" ridge_runner_88"), kGibson + QStringLiteral(" recordroom_jay")};

// The retrieval and the sending of every underbidder's offer, killed in a child process at random
// moments while the simulated eBay goes on in this one. After each kill the program starts again
// and the seller sends the same offers: eBay gets each offer once, and "Current & Recent" ends
// with one record of each offer's listing.
class SecondChanceKills : public secondchancekit::SecondChanceOnEBay, protected feedbackkit::KilledRuns
{
protected:
    void SetUp() override
    {
        SecondChanceOnEBay::SetUp();
        ASSERT_NO_FATAL_FAILURE(useMemoryFolder([this] { installServedTable(); }));
        endedAuction(fromgrid(), kNikon, kNikonTitle);
        endedAuction(fromgrid(), kHamilton, QStringLiteral("Hamilton Ventura"));
        endedAuction(fromgrid(), kGibson, QStringLiteral("Gibson case"), "2");
        ASSERT_TRUE(savefolder(kCurrent));
        startFolder = storekit::fileBytes(folderfilepath(kCurrent));
        startItems = sim->state().items.size();
    }

    // Every run starts from the same folder file, no journal and no offer on eBay.
    void putBack()
    {
        storekit::writeBytes(folderfilepath(kCurrent), startFolder);
        QFile::remove(secondchancejournalpath());
        const size_t items = startItems;
        sim->updateState([items](sim::SimState& w) {
            w.secondChanceOffers.clear();
            w.items.resize(items);
        });
        sim->clearRequests();
    }
    // The run as the seller makes it: the window, "Retrieve UnderBidders", every underbidder listed
    // chosen, "Send Offers" and its question answered Yes. Answers whether it sent each one listed
    // (eBay no longer lists the bidders of offers made before a kill).
    static bool offerToAll()
    {
        secondchanceform form;
        retrieve(form);
        QStringList listed;
        for (int row = 1; row < form.offers().Rows(); ++row)
            listed.append(form.offers().text(row, offercol::UserID));
        if (listed.isEmpty())
            return form.status().startsWith(QStringLiteral("No UnderBidders"));
        sendTo(form, listed);
        return form.status() == QStringLiteral("%1 of %1 Second Chance Offers Sent").arg(listed.size());
    }
    static void runInChild(int steps) { KilledRuns::runInChild(steps, offerToAll); }
    // The listing eBay made for the offer ("item bidder"), empty when none.
    QString offerItemOnEBay(const QString& offer) const
    {
        for (const sim::SimSecondChance& o : sim->state().secondChanceOffers)
            if (o.itemnumber + QLatin1Char(' ') + o.bidder == offer)
                return o.offerItem;
        return QString();
    }
    int submissions(const QString& offer) const
    {
        const QStringList parts = offer.split(QLatin1Char(' '));
        return submissionsFor(parts.at(0), parts.at(1));
    }

    QByteArray startFolder;
    size_t startItems = 0;
};

TEST_F(SecondChanceKills, ARunKilledAnywhereAndRunAgainMakesEachOfferOnceAndRecordsEveryOne)
{
    putBack();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    storekit::forgetTransferThread();
    const int whole = storekit::stepsOfWholeChild(runInChild);
    ASSERT_GT(whole, 0) << "the whole run in a child";
    ASSERT_EQ(sim->state().secondChanceOffers.size(), 4u);

    std::mt19937 random(20261214);
    int sendingAfterKill = 0;
    int sentAfterKill = 0;
    for (int run = 0; run < kRuns; ++run) {
        putBack();
        ASSERT_NO_FATAL_FAILURE(startAgain());
        const int yields = std::uniform_int_distribution<int>(0, whole)(random);
        const int delayUs = std::uniform_int_distribution<int>(0, 3000)(random);
        SCOPED_TRACE(testing::Message() << "run " << run << ", killed after " << yields << " yields and " << delayUs << " us");
        storekit::forgetTransferThread();
        ASSERT_TRUE(storekit::runKilledChild(runInChild, yields, delayUs)) << "the child hung or failed";

        // What the journal and the folder's file hold after the kill agrees with eBay: an offer
        // journalled as sent, or recorded in the folder, is on eBay; an offer on eBay was journalled
        // before its last step was sent.
        ASSERT_NO_FATAL_FAILURE(startAgain());
        for (const QString& offer : kOffers) {
            const QStringList parts = offer.split(QLatin1Char(' '));
            const std::optional<LoggedOffer> logged = loggedoffer(parts.at(0), parts.at(1));
            const QString onEBay = offerItemOnEBay(offer);
            if (logged) {
                ++(logged->state == EffectState::Confirmed ? sentAfterKill : sendingAfterKill);
                if (logged->state == EffectState::Confirmed) {
                    EXPECT_EQ(logged->offeritem, onEBay) << offer.toStdString();
                }
            } else if (!onEBay.isEmpty()) {
                EXPECT_TRUE(offerrecorded(fromgrid(), onEBay)) << offer.toStdString() << " on eBay but neither journalled nor recorded";
            }
        }

        EXPECT_TRUE(offerToAll());
        ASSERT_TRUE(loadfolder(kCurrent));
        QStringList recorded;
        for (int row = 1; row < fromgrid().Rows(); ++row)
            if (fromgrid().text(row, u"Manually Added") == QLatin1String("1"))
                recorded.append(fromgrid().text(row, u"Item #"));
        QStringList made;
        for (const QString& offer : kOffers) {
            EXPECT_EQ(submissions(offer), 1) << offer.toStdString() << " sent again after eBay had it";
            made.append(offerItemOnEBay(offer));
        }
        EXPECT_EQ(sim->state().secondChanceOffers.size(), 4u);
        recorded.sort();
        made.sort();
        EXPECT_EQ(recorded, made);
        EXPECT_TRUE(loggedoffers().empty());
        if (HasFailure())
            return;
    }
    // The kills met offers whose last step was begun as well as offers journalled as sent.
    std::cout << "journal after the kills: sending " << sendingAfterKill << ", sent " << sentAfterKill << '\n';
    EXPECT_GT(sendingAfterKill, 0);
    EXPECT_GT(sentAfterKill, 0);
}

} // namespace
} // namespace bm::secondchancekill_test
