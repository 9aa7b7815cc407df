#pragma once

#include "platform/eventloop.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace bm::test {

// A window's control by its given name (the object name its .ui file gives it). A control that is
// missing or of another class fails the test at once instead of crashing it.
template <typename Control>
Control& control(QWidget& window, const char* name)
{
    Control* found = window.findChild<Control*>(QString::fromLatin1(name));
    if (!found) {
        ADD_FAILURE() << window.objectName().toStdString() << " has no " << Control::staticMetaObject.className()
                      << " named " << name;
        throw std::runtime_error("missing control");
    }
    return *found;
}

// The seller picks an entry of a pick list from its drop-down list with the mouse.
inline void pickFromList(QComboBox& box, const QString& text)
{
    const int index = box.findText(text, Qt::MatchExactly);
    ASSERT_GE(index, 0) << text.toStdString();
    box.showPopup();
    QAbstractItemView* list = box.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(index, 0)).center());
    doevents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace bm::test
