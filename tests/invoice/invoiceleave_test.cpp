#include "panelkit.h"

#include "buyers/buyerkit.h"
#include "core/hooks.h"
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
        hooks().invoicerecords.applyinfotoinvoicegrid.fill([] {});
        hooks().invoicerecords.applyinfofrominvoicegrid.fill([this] {
            writtenBack.push_back(cell(items(), 1, "Description"));
            form->changed = false;
        });
    }
    GridView& itemsView() { return ctl<GridView>("invoicegrid"); }
    // The seller clicks a cell of the item grid and types into it, without ending the edit: the
    // first key opens the editor, the others go into it.
    void typeInto(int row, const char* key, const QString& text)
    {
        GridView& view = itemsView();
        const QModelIndex index = items().index(row - items().FixedRows(), items().colIndexOf(QString::fromUtf8(key)));
        view.scrollTo(index);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
        settle();
        QTest::keyClicks(&view, text.left(1));
        settle();
        ASSERT_TRUE(test::waitFor([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }, 5000));
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        settle();
    }
    std::vector<QString> writtenBack;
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
        stored.clear();
        form->initialize2();
        invoicekit::putDemoBuyer(items());
        open();
        altKey(Qt::Key_N);
        EXPECT_TRUE(invoiceg().invoicedone);
        EXPECT_TRUE(stored.isEmpty()) << stored.join(u'|').toStdString();
        invoiceg().invoicedone = false;
    }
}

TEST_F(LeaveInvoice, AnOpenCellEditIsCommittedBeforeNextWritesTheInvoiceBack)
{
    invoicekit::putDemoBuyer(items());
    open();
    typeInto(1, "Description", QStringLiteral("Brass lamp, boxed"));
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "the edit is open";
    altKey(Qt::Key_N);
    EXPECT_TRUE(invoiceg().invoicedone) << "Next went on";
    ASSERT_EQ(writtenBack.size(), 1u);
    EXPECT_EQ(writtenBack.front(), QStringLiteral("Brass lamp, boxed")) << "the typed text went back with the invoice";
    EXPECT_FALSE(form->changed);
}

TEST_F(LeaveInvoice, AKeyTypedIntoAFreeRowBelowAGapStartsTheNewItemInTheFirstFreeRow)
{
    invoicekit::putDemoBuyer(items());
    hooks().invoicerecords.addnonebayitem.fill([this](int row) {
        invoicekit::setCells(items(), row,
                             {{"Item #", "N/A"}, {"Key", "77"}, {"Qty", "1"}, {"UserID", "tinkerbell_42"}, {"Current Bid", "0"}});
        return true;
    });
    open();
    const int firstFree = firstfreeitemrow(items());
    ASSERT_LT(firstFree + 2, items().Rows());
    typeInto(firstFree + 2, "Description", QStringLiteral("Hat"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(cell(items(), firstFree, "Description"), QStringLiteral("Hat"));
    EXPECT_EQ(cell(items(), firstFree + 2, "Description"), QString());
}

} // namespace
} // namespace bm::invoiceleave_test
