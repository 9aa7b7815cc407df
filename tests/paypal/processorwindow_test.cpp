#include "paypalkit.h"

#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"
#include "support/waitfor.h"

#include "core/configfile.h"
#include "paypal/paymentdownload.h"
#include "paypal/ui/paypalpaymentsform.h"
#include "paypal/ui/pppbadform.h"
#include "platform/desktop.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "platform/tablefile.h"

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QApplication>
#include <QScreen>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace bm::processorwindow_test {
namespace {

using namespace bm::paypaltest;
using test::ScriptedDialogHost;
using test::containing;

class ProcessorWindow : public PayPalTest
{
protected:
    void TearDown() override
    {
        form.reset();
        unloadpppbadform();
        PayPalTest::TearDown();
    }
    paypalpaymentsform& open()
    {
        form = std::make_unique<paypalpaymentsform>();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }
    // A click on a toolbar button with the mouse.
    void press(const char* key)
    {
        auto* toolbar = form->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        QWidget* button = toolbar->widgetForAction(form->button(QLatin1String(key)));
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // A Setup item chosen with the mouse: the menu opened from the menu bar, the item clicked.
    void choose(QAction* item)
    {
        QTest::mouseClick(form->menubar, Qt::LeftButton, {}, form->menubar->actionGeometry(form->smain->menuAction()).center());
        ASSERT_TRUE(test::waitFor([&] { return form->smain->isVisible(); }, 5000));
        QTest::mouseClick(form->smain, Qt::LeftButton, {}, form->smain->actionGeometry(item).center());
        ASSERT_TRUE(test::waitFor([&] { return !form->smain->isVisible(); }, 5000));
    }
    GridView& table() { return *form->findChild<GridView*>(QStringLiteral("detailsgrid")); }
    // The middle of the cell of table row `row` (1 the first payment) in the column of `key`.
    QPoint cellPoint(int row, QStringView key)
    {
        const QModelIndex index = table().model()->index(row - 1, form->details().colIndexOf(key));
        table().scrollTo(index);
        return table().visualRect(index).center();
    }
    // A download of the past week as the seller starts it: the button, then Yes.
    void downloadByMouse()
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Download Payments", "Download Payments from PayPal?", MsgResult::Yes);
        press("Download");
        EXPECT_EQ(host.pending(), 0);
    }

    std::unique_ptr<paypalpaymentsform> form;
};

TEST_F(ProcessorWindow, OpensWithTheHeaderAloneWhenNothingWasDownloaded)
{
    paypalpaymentsform& w = open();
    EXPECT_EQ(w.details().Rows(), 1);
    EXPECT_EQ(w.details().text(0, detailcol::REF), QStringLiteral("REF"));
    EXPECT_FALSE(w.button(QStringLiteral("Process"))->isEnabled());
    EXPECT_EQ(w.statustext(), QStringLiteral("PayPal\u00AE is a registered trademark of PayPal"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("PayPal Payment Processor"));
    // REF and Notes are there, hidden.
    EXPECT_TRUE(table().isColumnHidden(w.details().colIndexOf(detailcol::REF)));
    EXPECT_TRUE(table().isColumnHidden(w.details().colIndexOf(detailcol::Notes)));
}

// A saved table that is not one (cut short, another program's, a table of other columns) is kept
// aside under a name of its own and said; the window opens with the header alone. One whose 21 keys
// stand in another order is read by key.
TEST_F(ProcessorWindow, ASavedTableThatCannotBeReadIsKeptAsideAndSaid)
{
    Grid saved;
    setupdetailsgrid(saved);
    const int row = appenddetailrow(saved);
    saved.setText(row, detailcol::REF, QStringLiteral("7HF2"));
    saved.setText(row, detailcol::Amount, QStringLiteral("12.50"));
    savedetailsfile(saved);
    const QByteArray whole = readWholeFile(detailsfilepath());
    Grid narrow;
    narrow.setCols(20);
    narrow.setRows(2);
    for (int c = 0; c < 20; ++c)
        narrow.setTextMatrix(0, c, detailcol::kAll[static_cast<size_t>(c)].toString());
    narrow.SaveGrid(g().apppath + QStringLiteral("/narrow.dat"));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut short", whole.left(whole.size() - 12)},
        {"not a table", QByteArrayLiteral("REF,Amount\r\n7HF2,12.50\r\n")},
        {"twenty columns", readWholeFile(g().apppath + QStringLiteral("/narrow.dat"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(g().apppath + QStringLiteral("/Data")).removeRecursively();
        QDir().mkpath(g().apppath + QStringLiteral("/Data"));
        writeFileAtomically(detailsfilepath(), c.bytes);
        paypalpaymentsform& w = open();
        EXPECT_EQ(w.details().Rows(), 1);
        EXPECT_FALSE(w.button(QStringLiteral("Process"))->isEnabled());
        EXPECT_TRUE(w.statustext().startsWith(QStringLiteral("The saved payments could not be read"))) << w.statustext().toStdString();
        EXPECT_FALSE(QFile::exists(detailsfilepath()));
        const QStringList aside = QDir(g().apppath + QStringLiteral("/Data")).entryList({QStringLiteral("_ppp_details.dat.damaged*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readWholeFile(g().apppath + QStringLiteral("/Data/") + aside.front()), c.bytes);
        w.reject();
    }

    // The keys in another order: each cell found by its key.
    Grid reordered;
    reordered.setCols(21);
    reordered.setRows(2);
    for (int c = 0; c < 21; ++c) {
        const QString key = detailcol::kAll[static_cast<size_t>(20 - c)].toString();
        reordered.setTextMatrix(0, c, key);
        reordered.setTextMatrix(1, c, key == QLatin1String("REF") ? QStringLiteral("7HF2") : key == QLatin1String("Amount") ? QStringLiteral("12.50") : QString());
    }
    reordered.SaveGrid(detailsfilepath());
    paypalpaymentsform& w = open();
    ASSERT_EQ(w.details().Rows(), 2);
    EXPECT_EQ(w.details().text(1, detailcol::REF), QStringLiteral("7HF2"));
    EXPECT_EQ(w.details().text(1, detailcol::Amount), QStringLiteral("12.50"));
    EXPECT_EQ(w.details().TextMatrix(0, 0), QStringLiteral("Invoice#"));
}

TEST_F(ProcessorWindow, NoCaptionOfThePeriodIsCutOffAtTheDefaultSizeOrAt1280By800)
{
    paypalpaymentsform& w = open();
    for (const QSize size : {w.size(), QSize(1280, 800)}) {
        w.resize(size);
        QTest::qWait(50);
        for (const char* name : {"Option1", "Option2", "Option3", "Check1"}) {
            auto* button = w.findChild<QAbstractButton*>(QLatin1String(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_GE(button->width(), button->sizeHint().width()) << name << " at " << size.width() << "x" << size.height();
        }
    }
}

TEST_F(ProcessorWindow, ADownloadByMouseFillsTheTableAndTheNextOpeningShowsItAgain)
{
    settings().pppperiod = 1;
    paypalpaymentsform& w = open();
    EXPECT_TRUE(w.findChild<QRadioButton*>(QStringLiteral("Option2"))->isChecked());
    // While the download runs its own buttons rest and the window does not close.
    std::vector<bool> usableDuring;
    setYieldProbe([&] {
        if (!w.downloading())
            return;
        usableDuring.push_back(w.button(QStringLiteral("Close"))->isEnabled() || w.button(QStringLiteral("Download"))->isEnabled());
        w.reject();
    });
    downloadByMouse();
    setYieldProbe({});
    ASSERT_FALSE(usableDuring.empty());
    EXPECT_EQ(std::count(usableDuring.begin(), usableDuring.end(), true), 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.statustext(), QStringLiteral("Done!"));
    const std::multiset<QString> downloaded = references(w.details());
    EXPECT_GT(downloaded.size(), 10u);
    EXPECT_TRUE(w.button(QStringLiteral("Download"))->isEnabled());
    EXPECT_TRUE(w.button(QStringLiteral("Close"))->isEnabled());
    EXPECT_TRUE(w.button(QStringLiteral("Process"))->isEnabled());
    press("Close");
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.details().Rows(), 0);

    // Reopened: the table as it was downloaded, Process usable.
    open();
    EXPECT_EQ(references(form->details()), downloaded);
    EXPECT_TRUE(form->button(QStringLiteral("Process"))->isEnabled());
}

TEST_F(ProcessorWindow, AfterADownloadTheFirstPaymentIsInViewWithItsWholeItemNumberAndDate)
{
    settings().pppperiod = 2;
    paypalpaymentsform& w = open();
    downloadByMouse();
    ASSERT_GT(w.details().Rows(), table().height() / std::max(table().rowHeight(0), 1) + 1) << "more rows than the view shows";
    EXPECT_EQ(table().rowAt(0), 0) << "the first payment is at the top";
    const QFontMetrics shown(table().font());
    EXPECT_GE(table().columnWidth(w.details().colIndexOf(detailcol::ItemNumber)), shown.horizontalAdvance(QStringLiteral("110245770206")));
    EXPECT_GE(table().columnWidth(w.details().colIndexOf(detailcol::Date)), shown.horizontalAdvance(QStringLiteral("Dec-13-2026")));
}

// One failure, one box: the sign-in's reason alone, never a second "Couldn't login" after it.
TEST_F(ProcessorWindow, ASignInThatFailsIsToldInOneBox)
{
    const struct {
        const char* name;
        std::function<void()> cause;
        const char* title;
        const char* text;
    } cases[] = {
        {"wrong password", [] { settings().paypalpassword = QStringLiteral("wrong"); }, "Login Failed",
         "Couldn't login to PayPal"},
        {"maintenance",
         [this] { sim->setFailure(sim::Site::PayPal, QStringLiteral("/cgi-bin/login"), sim::PageMode::Maintenance); },
         "PayPal Login Failed", "PayPal is Down for Maintenance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.cause();
        paypalpaymentsform& w = open();
        ScriptedDialogHost host;
        host.expectMessage("Confirm Download Payments", "Download Payments from PayPal?", MsgResult::Yes);
        host.expectMessage(c.title, c.text, MsgResult::Ok);
        press("Download");
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(w.details().Rows(), 1);
        EXPECT_TRUE(w.button(QStringLiteral("Download"))->isEnabled());
    }
}

TEST_F(ProcessorWindow, AnsweringNoLeavesTheTableAndTheButtons)
{
    paypalpaymentsform& w = open();
    downloadByMouse();
    const int rows = w.details().Rows();
    ASSERT_GT(rows, 1);
    ScriptedDialogHost host;
    host.expectMessage("Confirm Download Payments", "Download Payments from PayPal?", MsgResult::No);
    press("Download");
    EXPECT_EQ(w.details().Rows(), rows);
    EXPECT_TRUE(w.button(QStringLiteral("Process"))->isEnabled());
    EXPECT_TRUE(paypalRequests().filter(QStringLiteral("/cgi-bin/login")).size() == 1);
}

// Whether the screen shows a window painted: its pixels as the X server holds them are not all the
// black of a window nothing was drawn into.
bool paintedOnScreen(QWidget& window)
{
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    if (shown.isNull())
        return false;
    for (int y = 0; y < shown.height(); y += 2) {
        for (int x = 0; x < shown.width(); x += 2) {
            if (qGray(shown.pixel(x, y)) > 40)
                return true;
        }
    }
    return false;
}

// Acts on the next modal window other than `besides` once it is shown: a modal window blocks in its
// exec(), so the hand comes in through the event loop.
void onNextModalWindow(QWidget* besides, std::function<void(QWidget&)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, besides, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == besides || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(*modal);
    });
    poll->start();
}

// The processor as the main window shows it (modal, through the program's own dialogs): its Setup
// menu and the question of a download paint at once over it.
TEST_F(ProcessorWindow, ItsMenuAndItsQuestionPaintAtOnceOverTheModalWindow)
{
    DialogHost* scripted = installDialogHost(nullptr);
    bool menuPainted = false;
    bool questionPainted = false;
    bool opened = false;
    onNextModalWindow(nullptr, [&](QWidget& window) {
        auto* processor = qobject_cast<paypalpaymentsform*>(&window);
        opened = processor != nullptr;
        if (!processor)
            return;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(processor));
        QTest::mouseClick(processor->menubar, Qt::LeftButton, {},
                          processor->menubar->actionGeometry(processor->smain->menuAction()).center());
        menuPainted = test::waitFor([&] { return processor->smain->isVisible() && paintedOnScreen(*processor->smain); }, 3000);
        processor->smain->hide();
        onNextModalWindow(processor, [&](QWidget& box) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
            questionPainted = test::waitFor([&] { return paintedOnScreen(box); }, 3000);
            if (auto* question = qobject_cast<QMessageBox*>(&box))
                question->button(QMessageBox::No)->click();
        });
        auto* toolbar = processor->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        QTest::mouseClick(toolbar->widgetForAction(processor->button(QStringLiteral("Download"))), Qt::LeftButton);
        processor->reject();
    });
    showpaypalpaymentsform();
    installDialogHost(scripted);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(menuPainted);
    EXPECT_TRUE(questionPainted);
}

TEST_F(ProcessorWindow, ADownloadThatFindsNothingLeavesProcessDisabled)
{
    sim->updateState([](sim::World& w) {
        w.checkouts.clear();
        w.listedPayments.clear();
    });
    paypalpaymentsform& w = open();
    downloadByMouse();
    EXPECT_EQ(w.details().Rows(), 1);
    EXPECT_FALSE(w.button(QStringLiteral("Process"))->isEnabled());
}

TEST_F(ProcessorWindow, AnIncompleteDownloadSaysWhichPagesItCouldNotRead)
{
    const QString broken = paymentsWithin(1).front().transid;
    sim->setFailure(sim::Site::PayPal, QStringLiteral("/cgi-bin/details"), sim::PageMode::Garbage, broken);
    paypalpaymentsform& w = open();
    ScriptedDialogHost host;
    host.expectMessage("Confirm Download Payments", "Download Payments from PayPal?", MsgResult::Yes);
    host.expectMessage("Download Incomplete", containing(QStringLiteral("the details of payment ") + broken), MsgResult::Ok);
    press("Download");
    EXPECT_EQ(w.statustext(), QStringLiteral("Download Incomplete"));
}

// A month of many payments none of which could be read (PayPal changed the look of its details): the
// box that says so fits on the screen, its OK button within reach, and still names what it could not
// read and how much more.
TEST_F(ProcessorWindow, AnIncompleteDownloadOfManyPaymentsSaysSoInABoxThatFitsOnTheScreen)
{
    constexpr int kMany = 90;
    sim->updateState([](sim::World& w) {
        const sim::SimBuyer payer = *w.buyer(QStringLiteral("camera_doc"));
        for (int i = 0; i < kMany; ++i) {
            sim::SimPayment p;
            p.transid = QStringLiteral("MANY%1").arg(i, 13, 10, QLatin1Char('0'));
            p.buyer = payer.userid;
            p.payer = payer;
            p.lines.push_back({QStringLiteral("110245780101"), QStringLiteral("Kodak Retina"), QString(), 1, 3650});
            p.at = w.now().addSecs(-60 - i);
            p.total();
            w.listedPayments.push_back(p);
        }
    });
    setTableCell(QStringLiteral("paypal_payment_status"), 1, QStringLiteral("<TD class=\"pp-paymentstatus\">"));
    settings().pppperiod = 0;
    paypalpaymentsform& w = open();
    DialogHost* scripted = installDialogHost(nullptr);
    QString told;
    bool fits = false;
    bool okWithin = false;
    onNextModalWindow(&w, [&](QWidget& question) {
        auto* box = qobject_cast<QMessageBox*>(&question);
        ASSERT_NE(box, nullptr);
        // (The next box may take the answered one's place in memory: only the processor is passed over.)
        onNextModalWindow(&w, [&](QWidget& shown) {
            auto* incomplete = qobject_cast<QMessageBox*>(&shown);
            ASSERT_NE(incomplete, nullptr);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(incomplete));
            told = incomplete->text();
            const QRect screen = incomplete->screen()->availableGeometry();
            fits = incomplete->frameGeometry().height() <= screen.height();
            QAbstractButton* ok = incomplete->button(QMessageBox::Ok);
            okWithin = ok && screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()));
            ok->click();
        });
        box->button(QMessageBox::Yes)->click();
    });
    press("Download");
    installDialogHost(scripted);
    EXPECT_EQ(w.statustext(), QStringLiteral("Download Incomplete"));
    EXPECT_TRUE(told.contains(QStringLiteral("the details of payment MANY0000000000000"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("and %1 more").arg(paymentsWithin(1).size() - 10))) << told.toStdString();
    EXPECT_TRUE(fits);
    EXPECT_TRUE(okWithin);
}

// A reference as PayPal wrote it shows in the status panel as written, markup and all: the panel
// reads it as plain text, never as a page of its own.
TEST_F(ProcessorWindow, TheStatusPanelShowsAReferenceAsWritten)
{
    const QString odd = QStringLiteral("A<i>B</i>&amp;C");
    sim->updateState([&](sim::World& w) {
        sim::SimPayment p;
        p.transid = odd;
        p.buyer = QStringLiteral("camera_doc");
        p.payer = *w.buyer(p.buyer);
        p.lines.push_back({QStringLiteral("110245780101"), QStringLiteral("Kodak Retina"), QString(), 1, 3650});
        p.at = w.now().addSecs(-30);
        p.total();
        w.listedPayments.push_back(p);
    });
    settings().pppperiod = 0;
    paypalpaymentsform& w = open();
    auto* panel = w.findChild<QLabel*>(QStringLiteral("Panel1"));
    ASSERT_NE(panel, nullptr);
    QString shown;
    int wide = 0;
    setYieldProbe([&] {
        if (!panel->text().contains(odd) || !shown.isEmpty())
            return;
        shown = panel->text();
        wide = panel->sizeHint().width();
    });
    downloadByMouse();
    setYieldProbe({});
    ASSERT_EQ(shown, QStringLiteral("Downloading Details for Ref: ") + odd.leftJustified(30) + QStringLiteral("..."));
    // Every character of it takes its room, the tags and the 30 places of the reference too.
    EXPECT_GE(wide, panel->fontMetrics().horizontalAdvance(shown));
}

TEST_F(ProcessorWindow, SetupItemsAndThePeriodAreKeptWhenTheWindowCloses)
{
    settings().pppmarkuncleared = 0;
    settings().pppperiod = 0;
    paypalpaymentsform& w = open();
    EXPECT_FALSE(w.markunc->isChecked());
    choose(w.markunc);
    EXPECT_TRUE(w.markunc->isChecked());
    EXPECT_EQ(settings().pppmarkuncleared, 1);
    choose(w.applyppfee);
    choose(w.applyppfee);
    EXPECT_FALSE(w.applyppfee->isChecked());
    EXPECT_EQ(settings().pppapplyfees, 0);
    QTest::mouseClick(w.findChild<QRadioButton*>(QStringLiteral("Option2")), Qt::LeftButton);
    EXPECT_EQ(settings().pppperiod, 1) << "at once";
    QTest::mouseClick(w.findChild<QCheckBox*>(QStringLiteral("Check1")), Qt::LeftButton);
    EXPECT_EQ(settings().pppremember, 1);
    EXPECT_FALSE(QFile::exists(configfilepath())) << "nothing is saved before the window closes";
    press("Close");
    const std::optional<Settings> saved = savedSettings();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->pppmarkuncleared, 1);
    EXPECT_EQ(saved->pppperiod, 1);
    EXPECT_EQ(saved->pppremember, 1);
    open();
    EXPECT_TRUE(form->markunc->isChecked());
    EXPECT_TRUE(form->findChild<QRadioButton*>(QStringLiteral("Option2"))->isChecked());
}

TEST_F(ProcessorWindow, ADoubleClickOpensThePaymentsPageMadeSafeAndARightClickCopiesACell)
{
    paypalpaymentsform& w = open();
    downloadByMouse();
    const int row = rowOf(w.details(), QStringLiteral("4KD31990X72018503"));
    ASSERT_GT(row, 0);
    QWidget* cells = table().viewport();
    QTest::mouseClick(cells, Qt::LeftButton, {}, cellPoint(row, detailcol::Amount));
    EXPECT_EQ(w.statustext(), QStringLiteral("Right Click to Copy to Clipboard"));
    QTest::mouseClick(cells, Qt::RightButton, {}, cellPoint(row, detailcol::Amount));
    EXPECT_EQ(w.statustext(), QStringLiteral("Copied to Clipboard"));
    EXPECT_EQ(clipboardText(), QStringLiteral("33.73"));

    test::openedUrls().clear();
    QTest::mouseDClick(cells, Qt::LeftButton, {}, cellPoint(row, detailcol::Amount));
    ASSERT_EQ(test::openedUrls().size(), 1u);
    const QString shown = test::openedUrls().front().toLocalFile();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/Troubleshooting/Shown/4KD31990X72018503.htm"))) << shown.toStdString();
    EXPECT_TRUE(fileText(shown).contains(QStringLiteral("Transaction Details")));

    // A payment whose page was not kept (a download of an earlier run of the program) opens nothing.
    QFile::remove(g().apppath + QStringLiteral("/Troubleshooting/4KD31990X72018503.htm"));
    test::openedUrls().clear();
    QTest::mouseDClick(cells, Qt::LeftButton, {}, cellPoint(row, detailcol::Amount));
    EXPECT_TRUE(test::openedUrls().empty());
    EXPECT_TRUE(w.statustext().startsWith(QStringLiteral("No PayPal page of this payment is kept")));
}

// Process runs the processing over the processor's table. These payments have no record to go to:
// the run lists each with its status.
class ProcessCommand : public ProcessorWindow
{
protected:
    // The processor opened over a table of these payments (status, date, reference), as an earlier
    // download left it.
    paypalpaymentsform& openWith(const std::vector<std::tuple<const char*, const char*, const char*>>& payments)
    {
        Grid table;
        setupdetailsgrid(table);
        for (const auto& [status, date, ref] : payments) {
            const int r = appenddetailrow(table);
            table.setText(r, detailcol::Status, QLatin1String(status));
            table.setText(r, detailcol::Date, QLatin1String(date));
            table.setText(r, detailcol::Amount, QStringLiteral("10.00"));
            table.setText(r, detailcol::REF, QLatin1String(ref));
        }
        savedetailsfile(table);
        return open();
    }
};

TEST_F(ProcessCommand, ARunThatLeavesNoPaymentUnplacedClosesTheWindowAndShowsNoList)
{
    // A row without a reference is no payment the run could remember: it passes it by.
    paypalpaymentsform& w = openWith({{"Pending", "Mar-02-2026", ""}});
    press("Process");
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(pppbadformloaded() && getpppbadform().isVisible());
}

TEST_F(ProcessCommand, ARunThatLeavesPaymentsShowsThemNewestFirstBesideTheExplanation)
{
    paypalpaymentsform& w = openWith({{"Uncleared", "Mar-02-2026", "OLDER"},
                                      {"Denied", "Mar-04-2026", "NEWEST"},
                                      {"Pending", "Feb-27-2026", "OLDEST"}});
    press("Process");
    EXPECT_FALSE(w.isVisible());
    ASSERT_TRUE(pppbadformloaded());
    pppbadform& bad = getpppbadform();
    EXPECT_TRUE(bad.isVisible());
    EXPECT_EQ(bad.windowTitle(), QStringLiteral("UnProcessed PayPal Payments"));
    ASSERT_EQ(bad.grid().Rows(), 4);
    EXPECT_EQ(bad.grid().text(1, pppcol::REF), QStringLiteral("NEWEST"));
    EXPECT_EQ(bad.grid().text(1, pppcol::PaymentStatus), QStringLiteral("Denied"));
    EXPECT_EQ(bad.grid().text(2, pppcol::REF), QStringLiteral("OLDER"));
    EXPECT_EQ(bad.grid().text(3, pppcol::REF), QStringLiteral("OLDEST"));
    EXPECT_EQ(bad.shownpage(), pppbadnotepath());
    // A second opening of the processor closes the list of the last run.
    openWith({});
    EXPECT_FALSE(pppbadformloaded());
}

// The list opens centred over the processor where there is room, and wholly on the screen's
// available area when the processor sits against the screen's left and bottom edges.
TEST_F(ProcessCommand, TheListOpensOverTheProcessorAndWhollyOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* where;
        bool centred;
    };
    for (const Case c : {Case{"middle", true}, Case{"bottom left", false}}) {
        SCOPED_TRACE(c.where);
        paypalpaymentsform& w = openWith({{"Uncleared", "Mar-02-2026", "ONE"}});
        QRect place(QPoint(), w.size());
        if (c.centred)
            place.moveCenter(screen.center());
        else
            place.moveBottomLeft(screen.bottomLeft() + QPoint(-w.width() / 2, w.height() / 2));
        w.setGeometry(place);
        const QPoint over = w.frameGeometry().center();
        press("Process");
        ASSERT_TRUE(pppbadformloaded());
        pppbadform& bad = getpppbadform();
        ASSERT_TRUE(bad.isVisible());
        EXPECT_TRUE(screen.contains(bad.frameGeometry()))
            << "frame " << bad.frameGeometry().x() << "," << bad.frameGeometry().y() << " "
            << bad.frameGeometry().width() << "x" << bad.frameGeometry().height();
        if (c.centred) {
            EXPECT_LE((bad.frameGeometry().center() - over).manhattanLength(), 2);
        }
    }
}

} // namespace
} // namespace bm::processorwindow_test
