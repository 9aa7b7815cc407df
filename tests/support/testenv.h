#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace bm::test {

// Every test runs with its own application folder: XDG_DATA_HOME points at a fresh temporary
// folder for the length of the test, and the registered reset functions put global state back.
QString dataHome();
void addResetHook(std::function<void()> hook);
// Every file and folder under `folder` (hidden ones too), relative to it with '/', sorted.
QStringList everythingUnder(const QString& folder);

} // namespace bm::test
