#pragma once

#include "listingkit.h"
#include "support/controls.h"
#include "support/waitfor.h"

#include "listing/postform.h"
#include "platform/gridview.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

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
        ASSERT_TRUE(test::waitFor(
            [&] {
                editor = grid().viewport()->findChild<QLineEdit*>();
                return editor && editor->isVisible();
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

} // namespace bm::listing_test
