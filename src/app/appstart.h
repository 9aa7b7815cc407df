#pragma once

#include <QApplication>

#include <functional>
#include <memory>

namespace bm {

// The application object as the program and its tests both start it: the attributes that must be
// set before it exists (the browser engine shares the windows' OpenGL contexts) and its name, which
// names the application folder. `beforeApplication`, when given, runs once the name is set and
// before the application object is made (the program begins reading its shown folder there).
std::unique_ptr<QApplication> startApplication(int& argc, char** argv,
                                               const std::function<void()>& beforeApplication = {});

} // namespace bm
