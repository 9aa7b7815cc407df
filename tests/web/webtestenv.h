#pragma once

#include "support/scripteddialoghost.h"
#include "support/desktopopener.h"
#include "support/standins.h"
#include "support/testenv.h"
#include "support/windowrecorder.h"

#include "core/globals.h"
#include "core/configfile.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/tablefile.h"
#include "sim/server.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/siteaddresses.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace bm::webtest {

// The ways a page the program needs can come back broken, for the conversations that must survive them.
struct BrokenPage {
    const char* name;
    sim::PageMode mode;
};
inline const BrokenPage kBrokenPages[] = {
    {"page missing (404)", sim::PageMode::Missing},
    {"garbage bytes without any marker", sim::PageMode::Garbage},
    {"truncated page", sim::PageMode::Short},
};

// A fresh web engine against a simulator on free loopback ports: the vendor's site, eBay's fixed
// pages, PayPal and the postal service point at its sites; the stand-in main window records what it
// is asked and the window-state models what they went through.
class WebTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g().apppath = bm::test::dataHome() + QStringLiteral("/app");
        QDir().mkpath(g().apppath + QStringLiteral("/Config"));
        resetWebGlobals();
        resetnetform();
        clearTransferSession();
        // The simulator keeps its own time; here its real time is the clock the test sets for the
        // program, as both sides of one computer read one time.
        sim::setRealTimeSource([] { return bm::clock().now(); });
        sim = std::make_unique<sim::Server>();
        ASSERT_TRUE(sim->start());
        setSiteAddressesForTests(WebSites{sim->baseUrl(), sim->siteUrl(sim::Site::Ebay), sim->siteUrl(sim::Site::PayPal),
                                          sim->siteUrl(sim::Site::Postal), sim->siteUrl(sim::Site::Ups)});
        settings().inettimeout = 10;
        applyinetsettings();
        // What reaches the desktop is kept for the whole run as ever, and the addresses in `opened`.
        setUrlOpener([this](const QUrl& url) {
            test::openedUrls().push_back(url);
            opened.push_back(url.toString());
            return true;
        });
    }
    void TearDown() override
    {
        resetnetform();
        clearTransferSession();
        sim->stop();
        test::installRecordingOpener();
        setSiteAddressesForTests(WebSites{});
        resetHooks();
        resetWebGlobals();
    }

    // Ready for the seller's sign-in: the clock check passes (both clocks at Mar-04-2026 09:00 UTC),
    // the update check was done today and the installed table is the simulator's, stamped.
    void readyForSignIn()
    {
        const QTimeZone utc(QByteArrayLiteral("UTC"));
        bm::clock().setLocalZone(utc);
        bm::clock().setNow(QDateTime(QDate(2026, 3, 4), QTime(9, 0, 0), utc));
        sim->setEbayTime(QDateTime(QDate(2026, 3, 4), QTime(9, 0, 0), Qt::UTC));
        installServedTable();
        settings().ebayvarsstamp = QStringLiteral("Mar-04-2026 08:00:00");
        sim->setStamp(settings().ebayvarsstamp);
        settings().updatecheckdate = QStringLiteral("Mar-04-2026");
    }
    // The demo seller's world, ready for the sign-in with the seller's user ID and password as the
    // program keeps them.
    void useDemoSeller()
    {
        sim->loadScenario(QStringLiteral("demo"));
        readyForSignIn();
        const sim::World w = sim->state();
        settings().ebayuserid = w.sellerid;
        settings().ebaypassword = w.password;
        settings().ebaypasswordunknown = false;
    }
    // Installs the simulator's own table as \Config\ebayvars3.dat.
    void installServedTable()
    {
        writeFileAtomically(ebayvarsPath(), sim->ebayvarsBytes());
        loadebayvars();
    }
    // Installs a table made of the given TSV text.
    void installTable(const QString& tsv)
    {
        writeFileAtomically(ebayvarsPath(), sim::Server::tableFromTsv(tsv));
        loadebayvars();
    }
    // Sets one cell of the installed table, as a changed download would.
    static void setTableCell(const QString& key, int col, const QString& value)
    {
        Grid& grid = ebayvarsgrid();
        for (int r = 1; r < grid.Rows(); ++r) {
            if (grid.TextMatrix(r, 0).compare(key, Qt::CaseInsensitive) == 0) {
                grid.setTextMatrix(r, col, value);
                return;
            }
        }
        FAIL() << "no row " << key.toStdString();
    }
    // A table of at least the size the download demands, with `tsv` as its first rows.
    static QByteArray bigTable(const QString& tsv)
    {
        QString text = tsv;
        for (int i = 0; text.toUtf8().size() < 11000; ++i)
            text += QStringLiteral("filler_%1\tvalue\t\t\t\t\n").arg(i);
        return sim::Server::tableFromTsv(text);
    }

    std::unique_ptr<sim::Server> sim;
    test::WindowRecorder window;
    std::vector<int>& progress = window.progressValues; // each value the progress bar took
    QStringList& statusTexts = window.statusTexts;      // each text the status line took
    static QString panel2() { return windowstate().status.panel(2); }
    static QString statusLine() { return windowstate().status.text(); }
    static int progressValue() { return windowstate().progress.value(); }
    // The main window's calls without an answer ("saveBeforeExit", "endProgram").
    static QStringList& calls() { return test::standInWindow().calls; }
    // The settings as config.cfg holds them now (a fresh read of the file), or nothing without a file.
    std::optional<Settings> savedSettings()
    {
        if (!QFile::exists(configfilepath()))
            return std::nullopt;
        const Settings live = settings();
        loadconfig();
        const Settings saved = settings();
        settings() = live;
        return saved;
    }
    std::vector<QString> opened;
};

} // namespace bm::webtest
