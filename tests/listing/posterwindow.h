#pragma once

#include "listingkit.h"
#include "support/controls.h"
#include "support/waitfor.h"

#include "core/hooks.h"
#include "listing/ui/postform.h"
#include "platform/gridview.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <optional>

namespace bm::listing_test {

// The poster window loaded and shown, and the seller's gestures on it.
class PosterWindowTest : public ListingTest
{
protected:
    void SetUp() override
    {
        ListingTest::SetUp();
        window = &loadpostform();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override { delete postformloaded(); }

    GridView& grid() { return test::control<GridView>(*window, "postgrid"); }
    QListWidget& list() { return test::control<QListWidget>(*window, "List1"); }
    QAction& action(const char* key) { return test::control<QAction>(*window, key); }
    QToolButton& button(const char* key)
    {
        auto* toolbar = &test::control<QToolBar>(*window, "Toolbar1");
        return *qobject_cast<QToolButton*>(toolbar->widgetForAction(&action(key)));
    }
    QString cell(int row, int col = 1) { return postgrid().TextMatrix(row, col); }

    // A click on the value cell of a row, as the seller makes it.
    void clickCell(int row)
    {
        grid().scrollTo(postgrid().index(row, 1));
        const QRect rect = grid().visualRect(postgrid().index(row, 1));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Types into a row's cell editor (or pastes, for text with characters no key types) and ends
    // the edit with Enter.
    void typeInto(int row, const QString& text, const QString& expected = QString(), bool paste = false)
    {
        clickCell(row);
        QLineEdit* editor = nullptr;
        // The visible one: an editor closed before may not be deleted yet.
        ASSERT_TRUE(test::waitFor(
            [&] {
                editor = openEditor();
                return editor != nullptr;
            },
            5000));
        editor->selectAll();
        if (paste)
            editor->insert(text);
        else
            QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        const QString shown = expected.isNull() ? text : expected;
        ASSERT_TRUE(test::waitFor([&] { return cell(row) == shown; }, 5000));
    }
    // Opens a row's value list with a click and, once it shows, lets `pick` act on it; returns when
    // the list is closed.
    void pickFromList(int row, const std::function<void(QListWidget&)>& pick)
    {
        bool picked = false;
        auto* poll = new QTimer(window);
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, window, [&, poll] {
            if (!list().isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            pick(list());
            picked = true;
        });
        poll->start();
        clickCell(row);
        ASSERT_TRUE(test::waitFor([&] { return picked && !list().isVisible() && grid().isEnabled(); }, 5000));
    }
    // Clicks a toolbar button.
    void press(const char* key) { QTest::mouseClick(&button(key), Qt::LeftButton); }
    // Opens a drop-down button's menu with a click on its arrow and clicks the entry; returns when the
    // entry has run.
    void chooseFromMenu(const char* key, const char* entry)
    {
        bool chosen = false;
        auto* poll = new QTimer(window);
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, window, [&, poll] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll->stop();
            poll->deleteLater();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(&action(entry)).center());
            chosen = true;
        });
        poll->start();
        QToolButton& dropdown = button(key);
        QTest::mouseClick(&dropdown, Qt::LeftButton, {}, QPoint(dropdown.width() - 4, dropdown.height() / 2));
        ASSERT_TRUE(test::waitFor([&] { return chosen && !QApplication::activePopupWidget(); }, 5000));
    }
    // Clicks a row's value cell and answers whether the edit it started opened the cell's editor
    // (false: a chooser, list, dialog or check box did the work, or the row cannot be edited).
    bool clickStartsEditor(int row)
    {
        std::optional<bool> opened;
        const QMetaObject::Connection seen =
            QObject::connect(&grid(), &GridView::BeforeEdit, window, [&](int r, int, bool& cancel) {
                if (r == row)
                    opened = !cancel;
            });
        clickCell(row);
        const bool handled = test::waitFor([&] { return opened.has_value(); }, 5000);
        QObject::disconnect(seen);
        EXPECT_TRUE(handled) << "the click on row " << row << " started no edit";
        return opened.value_or(false);
    }
    // Ends the open cell editor as Enter does.
    void pressEnterInEditor()
    {
        QPointer<QLineEdit> editor = openEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(test::waitFor([&] { return !editor || !editor->isVisible(); }, 5000));
    }
    // The cell editor open now, or nullptr.
    QLineEdit* openEditor()
    {
        for (QLineEdit* editor : grid().viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    postform* window = nullptr;
};

// The type selector's answer given as the seller gives it: the option clicked, then OK.
inline std::function<int(QDialog&)> chooseType(const char* option)
{
    return [option](QDialog& selector) {
        selector.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&selector));
        // On the button's circle, where a click ticks it.
        QRadioButton& button = test::control<QRadioButton>(selector, option);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, button.height() / 2));
        EXPECT_TRUE(button.isChecked());
        QTest::mouseClick(&test::control<QPushButton>(selector, "Command1"), Qt::LeftButton);
        return selector.result();
    };
}

// The poster with the listing editor's own choosers and dialogs behind its rows.
class PosterWithDialogsTest : public PosterWindowTest
{
protected:
    void SetUp() override
    {
        PosterWindowTest::SetUp();
    }
    void TearDown() override
    {
        PosterWindowTest::TearDown();
        resetHooks();
    }
};

} // namespace bm::listing_test
