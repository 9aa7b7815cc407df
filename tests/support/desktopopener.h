#pragma once

#include <QUrl>

#include <vector>

namespace bm::test {

// Addresses and files that reached the desktop during the running test. main.cpp routes
// bm::openUrlOrFile here for every test, so no test ever starts a browser or another program.
std::vector<QUrl>& openedUrls();
void installRecordingOpener();

} // namespace bm::test
