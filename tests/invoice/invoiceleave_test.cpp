/*
 * Drives the invoice window with real mouse clicks and key presses and checks what leaving it with
 * Alt+N stores. The fixture opens the demo buyer's folder, and each test puts the demo items into
 * the item grid before it opens the window. Results are read from three places: the hook that
 * stores addresses, the grid of the shown folder and the flag invoicedone. An edit typed by
 * typeInto stays open, so the test itself decides what ends it.
 */
#include "panelkit.h"

#include "buyers/buyerkit.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "invoice/invoiceglobals.h"
#include "support/waitfor.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace bm::invoiceleave_test {
namespace {

using invoicekit::cell;

// Leaving an invoice with Next: what the seller typed last, and what he did not touch.
class LeaveInvoice : public panelkit::PanelWindow
{
protected:
    void SetUp() override
    {
        panelkit::PanelWindow::SetUp();
        panelkit::showDemoBuyersFolder();
    }
    GridView& itemsView() { return ctl<GridView>("invoicegrid"); }
    // The seller clicks a cell of the item grid and types into it, without ending the edit: the
    // first key opens the editor, the others go into it.
    void typeInto(int row, const char* key, const QString& text)
    {
        GridView& view = itemsView();
        // Model rows leave out the fixed key row, so grid row 1 is model row 0.
        const QModelIndex index = items().index(row - items().FixedRows(), items().colIndexOf(QString::fromUtf8(key)));
        view.scrollTo(index);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
        settle();
        QTest::keyClicks(&view, text.left(1));
        settle();
        // A failed ASSERT returns from this helper but not from the test that called it, which is
        // why a caller that needs the open editor checks the focus again.
        ASSERT_TRUE(test::waitFor([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }, 5000));
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        settle();
    }
};

TEST_F(LeaveInvoice, AnAddressLeftAsItWasIsNotStoredAgainWhateverLineEndsItWasKeptWith)
{
    QStringList stored;
    hooks().buyers.addressmagic.fill([&stored](const QString&, const QString& text, bool) {
        stored.append(text);
        return QStringLiteral("1");
    });
    for (const char* text : {"Tina Bell\r\n12 Elm St", "Tina Bell\n12 Elm St", "Tina Bell\r\n12 Elm St\r\n", "Tina Bell\n12 Elm St\n"}) {
        SCOPED_TRACE(text);
        test::keepaddress(QStringLiteral("tinkerbell_42"), QString::fromUtf8(text));
        // Cleared after the address is kept and before the window opens, so that what is left in
        // the list was stored by this round's invoice.
        stored.clear();
        form->initialize2();
        invoicekit::putDemoBuyer(items());
        open();
        altKey(Qt::Key_N);
        EXPECT_TRUE(invoiceg().invoicedone);
        EXPECT_TRUE(stored.isEmpty()) << stored.join(u'|').toStdString();
        // Reset so that the next round's check proves its own Next.
        invoiceg().invoicedone = false;
    }
}

TEST_F(LeaveInvoice, AnOpenCellEditIsCommittedBeforeNextWritesTheInvoiceBack)
{
    const panelkit::WriteBacks writeBacks;
    invoicekit::putDemoBuyer(items());
    open();
    typeInto(1, "Description", QStringLiteral("Brass lamp, boxed"));
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "the edit is open";
    altKey(Qt::Key_N);
    EXPECT_TRUE(invoiceg().invoicedone) << "Next went on";
    EXPECT_EQ(writeBacks.count(), 1);
    EXPECT_EQ(cell(fromgrid(), 1, "Description"), QStringLiteral("Brass lamp, boxed"))
        << "the typed text went back with the invoice";
    EXPECT_FALSE(form->changed);
}

TEST_F(LeaveInvoice, AKeyTypedIntoAFreeRowBelowAGapStartsTheNewItemInTheFirstFreeRow)
{
    setSetting(&Settings::nopromptnonebay, std::int16_t(1));   // added without a question
    invoicekit::putDemoBuyer(items());
    open();
    // Rows count from 0, so the old row count is also the index of the row the new item gets.
    const int folderRows = fromgrid().Rows();
    const int firstFree = firstfreeitemrow(items());
    // With the demo items in rows 1 to 3 the first free row is 4 and the typed one 6, which leaves
    // row 5 as the gap.
    ASSERT_LT(firstFree + 2, items().Rows());
    typeInto(firstFree + 2, "Description", QStringLiteral("Hat"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(cell(items(), firstFree, "Item #"), QStringLiteral("N/A"));
    EXPECT_EQ(cell(items(), firstFree, "Description"), QStringLiteral("Hat"));
    EXPECT_EQ(cell(items(), firstFree + 2, "Description"), QString());
    ASSERT_EQ(fromgrid().Rows(), folderRows + 1) << "the new item joins the shown folder";
    EXPECT_EQ(cell(fromgrid(), folderRows, "Key"), cell(items(), firstFree, "Key"));
}

} // namespace
} // namespace bm::invoiceleave_test
