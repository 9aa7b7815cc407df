#pragma once

#include <QString>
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

} // namespace bm::test
