#pragma once

#include <QString>
#include <QStringList>

#include <curl/curl.h>

namespace bm {

// What the FTP client and the SMTP sender share of libcurl: a transfer run on the one thread, and
// the server's own reply lines kept for the seller to read when it refuses.

// Runs one transfer of `easy` through `multi` and answers its result. While it waits for the
// server the event loop runs (doevents), so windows repaint and progress bars move.
CURLcode runcurltransfer(CURLM* multi, CURL* easy);

// Makes `easy` keep every line the server answers in `replies` (until the options are reset).
void keepserverreplies(CURL* easy, QStringList* replies);

// The last of `replies` that is a refusal (a 4xx or 5xx reply), or empty when none is.
QString lastrefusal(const QStringList& replies);

} // namespace bm
