#pragma once

#include "web/webtestenv.h"

#include "core/storekit.h"
#include "postingkit.h"

#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "listing/ui/postertoolbar.h"
#include "listing/ui/postform.h"
#include "web/ebaysignin.h"
#include "support/controls.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <vector>

namespace bm::publish_test {

using test::ScriptedDialogHost;

// A listing posted to the simulated eBay by the driver, as the inventory's batch posts it (the
// poster hidden: no preview question, no confirm window, no trouble page).
class PostingRun : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        storekit::freshRecordStore();
        for (const char* sub : {"Troubleshooting", "Post/Config"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        useDemoSeller();
        settings().postcurrency = QStringLiteral("1");
        g().currentfolderkey = kCurrent;
        ASSERT_TRUE(loadfolder(kCurrent));
        ASSERT_TRUE(ebaysignin());
    }
    // The plain auction every case starts from.
    static std::vector<Cell> plainListing()
    {
        return {
            {0, QStringLiteral("Brass Ship Lantern")},
            {1, QStringLiteral("A lantern & its hook.")},
            {2, QStringLiteral("7 Days"), QStringLiteral("7")},
            {4, QStringLiteral("1")},
            {6, QStringLiteral("9.99")},
            {10, QStringLiteral("Collectibles"), QStringLiteral("11700")},
            {23, QStringLiteral("Regular Auction"), QStringLiteral("1")},
            {35, QStringLiteral("6.50")},
            {45, QStringLiteral("Portland, ME")},
            {47, QStringLiteral("United States"), QStringLiteral("1")},
            {56, QString(), QString(), true},
            {57, QStringLiteral("seller@example.com")},
            {59, QString(), QString(), true},
        };
    }
    static void listing(const std::vector<Cell>& extra)
    {
        std::vector<Cell> cells = plainListing();
        cells.insert(cells.end(), extra.begin(), extra.end());
        publish_test::makeListing(postgrid(), cells);
    }
    // The body of the last POST to `path` as the simulator received it.
    QString recordedBody(const char* path) const
    {
        QString body;
        for (const sim::LoggedRequest& r : sim->requests())
            if (r.method == QLatin1String("POST") && r.path == QLatin1String(path))
                body = QString::fromUtf8(r.body);
        return body;
    }
    static QString dump(const char* name)
    {
        QFile file(g().apppath + QStringLiteral("/Troubleshooting/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static QString cell(int row, const char* key)
    {
        return fromgrid().TextMatrix(row, fromgrid().colIndexOf(QString::fromLatin1(key)));
    }
    // How many of the simulated site's items carry this title.
    size_t listedWithTitle(const QString& title) const
    {
        const sim::World w = sim->state();
        return static_cast<size_t>(std::count_if(w.items.begin(), w.items.end(),
                                                 [&](const sim::SimItem& item) { return item.title == title; }));
    }
    sim::SimSellSession lastSession() const
    {
        const sim::World w = sim->state();
        return w.sellSessions.empty() ? sim::SimSellSession{} : w.sellSessions.back();
    }
};

// The seller posts from the poster with the mouse: the preview question, the confirm window with
// eBay's review, Post and Yes. The session ran out meanwhile, so the submit signs in again.
class PostFromPoster : public PostingRun
{
protected:
    void SetUp() override
    {
        PostingRun::SetUp();
        window = &loadpostform();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        listingg().auctiontype = QStringLiteral("Regular");
        enablepostertoolbar();
    }
    void TearDown() override
    {
        delete postformloaded();
        PostingRun::TearDown();
    }
    void clickPost()
    {
        auto& toolbar = test::control<QToolBar>(*window, "Toolbar1");
        QWidget* button = toolbar.widgetForAction(&test::control<QAction>(*window, "PostAuction"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The confirm window's "Post Auction" button, clicked.
    static void clickConfirmPost(QDialog& confirm)
    {
        auto& toolbar = test::control<QToolBar>(confirm, "Toolbar1");
        QTest::mouseClick(toolbar.widgetForAction(toolbar.findChild<QAction*>(QStringLiteral("Post"))), Qt::LeftButton);
    }
    // Post clicked, the review confirmed with "Post Auction" and Yes, the listing posted.
    void postConfirmed(ScriptedDialogHost& host)
    {
        host.expectDialog(QStringLiteral("postconfirmform"), [](QDialog& d) {
            d.show();
            clickConfirmPost(d);
            return d.result();
        });
        host.expectMessage("Confirm Post", "Post Item to eBay?", MsgResult::Yes);
        host.expectMessage("Auction Posted", "Brass Ship Lantern Posted !", MsgResult::Ok);
        clickPost();
    }
    postform* window = nullptr;
};

} // namespace bm::publish_test
