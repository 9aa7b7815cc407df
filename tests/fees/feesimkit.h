/*
 * Fixtures that run the fee download against the simulator instead of eBay. FeeSimDownload signs
 * in, has FeeDownload fetch the pages and FeeRowReader put their fees into its ledger, and renders
 * both the simulator's fees and the ledger as sorted text lists that a test can compare directly.
 * The simulator's request log shows which pages were asked for and how often the sign-in page was.
 * FeeWindowDownload builds on the same setup but works through the window and its days dialog by
 * mouse, with sounds recorded rather than played.
 */
#pragma once

#include "web/webtestenv.h"
#include "support/controls.h"
#include "core/helpers.h"
#include "fees/ui/ebayfeesform.h"
#include "fees/feedownload.h"
#include "fees/feeledger.h"
#include "fees/feerowreader.h"
#include "sim/core.h"
#include "web/ebaysignin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace bm::feesimtest {

using test::ScriptedDialogHost;

inline const QString kFeesPath = QStringLiteral("/ws/accountstatusfees");

// The demo seller's account status pages on the simulator, read with the table it serves.
class FeeSimDownload : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        // Sounds must exist before the derived fixture writes its wav file there, since opening a
        // QFile does not create folders.
        for (const char* sub : {"Config", "Data", "Reports/Fees", "Troubleshooting", "Sounds"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        // The clock first: the demo's times are made from it when the scenario loads.
        readyForSignIn();
        useDemoSeller();
        installServedTable();
        FeeDownload::setRetryPauseForTests(1);
        setupfeesgrid(ledger);
    }
    void TearDown() override
    {
        // The pause belongs to the class, not to one download, so the short value would otherwise
        // carry over into later tests of the same run.
        FeeDownload::setRetryPauseForTests(3000);
        WebTest::TearDown();
    }

    // Writes cents the way the ledger does, without a zero before the point: 5 gives ".05", 35
    // gives ".35" and 1234 gives "12.34". The amount must not be negative; a credit is marked by
    // its type instead.
    static QString amountText(std::int64_t cents)
    {
        return (cents >= 100 ? QString::number(cents / 100) : QString()) + '.'
               + QString::number(cents % 100).rightJustified(2, '0');
    }
    // The item fees and credits the simulator lists for the last `days` days, "item|type|amount".
    QStringList feesOfDays(int days) const
    {
        // Clock, fees and credits are taken from one copy of the state, so they belong to the same
        // moment.
        const sim::World w = sim->state();
        const QDate last = w.now().date();
        // The last day counts as one of the days: 1 means today alone, and 7 reaches back six
        // days.
        const QDate first = last.addDays(-(days - 1));
        QStringList rows;
        for (const sim::SimFee& f : w.fees()) {
            if (f.at.date() >= first && f.at.date() <= last)
                rows.append(f.itemnumber + '|' + f.type + '|' + amountText(f.cents));
        }
        for (const sim::SimFee& c : w.feeCredits) {
            // Credits are limited by the present moment and fees by the date, so a credit stamped
            // later today is left out while a fee dated today is kept at whatever hour.
            if (c.at.date() >= first && c.at <= w.now())
                rows.append(c.itemnumber + '|' + c.type + " Credit|" + amountText(c.cents));
        }
        // Fees come before credits here, which need not be the order of the ledger, so both lists
        // are sorted before they are compared. Repeated entries survive the sorting, so their
        // number has to agree too.
        rows.sort();
        return rows;
    }
    QStringList ledgerRows() const
    {
        QStringList rows;
        for (int r = 1; r < ledger.Rows(); ++r)
            rows.append(ledger.text(r, feecol::ItemNumber) + '|' + ledger.text(r, feecol::FeeCreditType) + '|'
                        + ledger.text(r, feecol::Amount));
        rows.sort();
        return rows;
    }
    FeeDownloadResult download(int days)
    {
        std::optional<Failure> told;
        // The pages are read in the session this sign-in opens, so it comes first. A gtest ASSERT
        // cannot be used in a function that returns a value; a failed sign-in is therefore
        // recorded and the reading still goes ahead.
        EXPECT_TRUE(signinaccountstatus(told));
        EXPECT_EQ(told, std::nullopt);
        // The ledger holds no fees of the old page layout: nothing to tell on the way.
        FeeRowReader reader(ledger, [](const Failure& failure) { ADD_FAILURE() << failure.title.toStdString(); });
        FeeDownload run(reader, *getnetform().Inet4, [this](const QString& text) { statuses.append(text); });
        // The last day comes from the simulator's clock, the same one feesOfDays counts back from,
        // not from the machine's.
        return run.readpages(days, sim->state().now().date());
    }
    // The skip counts of the fee pages asked for, in order.
    QStringList pagesAsked() const
    {
        QStringList skips;
        for (const sim::LoggedRequest& r : sim->requests()) {
            if (r.path.startsWith(kFeesPath))
                skips.append(r.path.section(QStringLiteral("skip="), 1));
        }
        return skips;
    }
    int signIns() const
    {
        int n = 0;
        // The question mark is needed: the path of the fee pages also begins with
        // "/ws/accountstatus" and would be counted as well.
        for (const sim::LoggedRequest& r : sim->requests())
            n += r.path.startsWith(QStringLiteral("/ws/accountstatus?")) ? 1 : 0;
        return n;
    }

    Grid ledger;
    QStringList statuses;
};

// The seller's side: the window's Download through the days dialog, by mouse.
class FeeWindowDownload : public FeeSimDownload
{
protected:
    void SetUp() override
    {
        FeeSimDownload::SetUp();
        settings().soundenabled = true;
        QFile wav(g().apppath + QStringLiteral("/Sounds/done.wav"));
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write("RIFF");
        setSoundPlayerForTests([this](const QString& path) { played.append(QFileInfo(path).baseName()); });
        // With four fees to a page, a fifth one already needs a second page, so a small number of
        // fees exercises the paging.
        sim->updateState([](sim::World& w) { w.feesPerPage = 4; });
    }
    void TearDown() override
    {
        // The player holds this fixture's address and has to be removed before the fixture goes
        // away.
        setSoundPlayerForTests({});
        FeeSimDownload::TearDown();
    }
    static void click(ebayfeesform& form, const char* key)
    {
        QWidget* button = test::control<QToolBar>(form, "Toolbar1").widgetForAction(form.button(QLatin1String(key)));
        // A failed ASSERT leaves this helper but not the test that called it; it does prevent the
        // click on a null widget.
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void expectDays(ScriptedDialogHost& dialogs, const char* days)
    {
        // The pointer to the digits is stored and read when the dialog opens, so the text must
        // live until then, as a string literal does.
        dialogs.expectDialog("ebayfeesperiodform", [days](QDialog& d) {
            QLineEdit& text = test::control<QLineEdit>(d, "Text1");
            // Selecting first makes the typed digits replace the number offered instead of being
            // added to it.
            text.selectAll();
            QTest::keyClicks(&text, QLatin1String(days));
            QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
            return d.result();
        });
    }
    QStringList played;
};

} // namespace bm::feesimtest
