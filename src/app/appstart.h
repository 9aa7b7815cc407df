#pragma once

#include <QApplication>

#include <memory>

namespace bm {

// The application object as the program and its tests both start it: the attributes that must be
// set before it exists (the browser engine shares the windows' OpenGL contexts), then its name,
// which names the application folder.
std::unique_ptr<QApplication> startApplication(int& argc, char** argv);

} // namespace bm
