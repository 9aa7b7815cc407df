#pragma once

#include "invoicekit.h"

#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "invoice/ui/invoiceform.h"
#include "platform/eventloop.h"
#include "support/controls.h"
#include "support/waitfor.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace bm::panelkit {

// The invoice window on a buyer's records, shown and active, driven with the mouse and the keys: a
// test fills the hooks the window asks before it opens the invoice.
class PanelWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        invoicekit::freshApplicationFolder();
        form = &getinvoiceform();
        form->initialize();
    }

    void open()
    {
        form->activatestuff();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }

    Grid& items() { return form->items(); }
    Grid& totals() { return form->totals(); }
    template <typename Control>
    Control& ctl(const char* name)
    {
        return test::control<Control>(*form, name);
    }

    // A toolbar button, or an entry of a button's menu, by its key.
    QAction* action(const QString& key)
    {
        for (QAction* button : ctl<QToolBar>("Toolbar1").actions()) {
            if (button->objectName() == key)
                return button;
            if (QMenu* menu = button->menu()) {
                for (QAction* entry : menu->actions()) {
                    if (entry->objectName() == key)
                        return entry;
                }
            }
        }
        return nullptr;
    }
    QToolButton& button(const char* key)
    {
        auto* tool = qobject_cast<QToolButton*>(ctl<QToolBar>("Toolbar1").widgetForAction(action(QString::fromUtf8(key))));
        if (!tool)
            throw std::runtime_error("no such button");
        return *tool;
    }
    // The seller clicks a button (on its face, not on the arrow of its menu).
    void click(const char* key)
    {
        QToolButton& tool = button(key);
        QTest::mouseClick(&tool, Qt::LeftButton, {}, QPoint(tool.width() / 3, tool.height() / 2));
        settle();
    }
    // The seller opens a button's menu by its arrow and clicks the entry `entry`.
    void choose(const char* buttonKey, const QString& entry)
    {
        QToolButton& tool = button(buttonKey);
        QAction* item = action(entry);
        ASSERT_NE(item, nullptr) << entry.toStdString();
        bool clicked = false;
        // The menu runs a loop of its own: the entry is clicked from inside it.
        QTimer::singleShot(0, [item, &clicked] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            clicked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        const QPoint arrow = tool.popupMode() == QToolButton::InstantPopup ? QPoint(tool.width() / 2, tool.height() / 2)
                                                                           : QPoint(tool.width() - 4, tool.height() / 2);
        QTest::mouseClick(&tool, Qt::LeftButton, {}, arrow);
        settle();
        EXPECT_TRUE(clicked) << "the menu did not open";
    }
    // Alt and a letter, as the seller types them into the window.
    void altKey(Qt::Key key)
    {
        // The window is the seller's active one again once a menu or a small window has gone.
        if (!form->isActiveWindow()) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        }
        ASSERT_TRUE(test::waitFor([] { return QApplication::focusWidget() != nullptr; }, 5000));
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        settle();
    }
    // The seller ticks or clears a check box with the space bar.
    static void tick(QWidget& box)
    {
        box.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&box, Qt::Key_Space);
        settle();
    }
    // The seller picks an entry of a pick list from its drop-down list with the mouse.
    static void pick(QComboBox& box, const QString& text) { test::pickFromList(box, text); }
    static void settle()
    {
        doevents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    invoiceform* form = nullptr;
};

// A status folder as the record grid holds it: the key row, then one record per row with the cells
// given (the others empty).
inline void fillRecordFolder(Grid& folder, std::initializer_list<invoicekit::Cells> records)
{
    folder.Clear();
    folder.setRows(1);
    folder.setCols(static_cast<int>(SaleRecordKeys().size()));
    int c = 0;
    for (const QString& key : SaleRecordKeys()) {
        folder.setTextMatrix(0, c, key);
        folder.setColKey(c++, key);
    }
    for (const invoicekit::Cells& cells : records) {
        const int row = folder.Rows();
        folder.setRows(row + 1);
        for (const auto& [key, text] : cells)
            folder.setText(row, QString::fromUtf8(key), QString::fromUtf8(text));
    }
}

// The demo buyer's records as the shown folder holds them, so that the window's write-back finds
// each by its "Key". The records stay in that folder whatever status they take, where a test reads
// what the write-back stored.
inline void showDemoBuyersFolder()
{
    g().currentfolderkey = QStringLiteral("ST-Congratulations Sent");
    setSetting(&Settings::keepsamefolder, true);
    Grid demo;
    initializeinvoicegrid(demo);
    invoicekit::putDemoBuyer(demo);
    Grid& folder = fromgrid();
    fillRecordFolder(folder, {});
    for (int row : itemrows(demo)) {
        const int f = folder.Rows();
        folder.setRows(f + 1);
        for (const QString& key : SaleRecordKeys())
            folder.setText(f, key, demo.text(row, key));
    }
    folder.setFixedRows(1);
}

// The shown folder without one of its record columns: the window's write-back cannot store the rows
// into it, says so ("Error Transfering Data to Main Grid") and leaves the invoice changed.
inline void breakShownFolder()
{
    fromgrid().removeCol(fromgrid().ColIndex(col::TrackingNumber));
}

// The write-backs that ran, as the status line shows each begin ("Updating Database..."). One that
// failed leaves that text on the line: a test clears it before it counts the next.
class WriteBacks
{
public:
    WriteBacks()
    {
        QObject::connect(&windowstate().status, &StatusLineModel::textChanged, &m_context, [this](const QString& text) {
            if (text == QLatin1String("Updating Database..."))
                ++m_count;
        });
    }
    int count() const { return m_count; }

private:
    QObject m_context;
    int m_count = 0;
};

// Presses a button of one of the program's small windows.
inline void press(QDialog& dialog, const char* name)
{
    test::control<QPushButton>(dialog, name).click();
}

} // namespace bm::panelkit
