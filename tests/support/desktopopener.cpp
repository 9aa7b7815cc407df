/*
 * Swaps the program's URL opener for one that only records each address and reports success,
 * emptying earlier recordings first.
 */
#include "support/desktopopener.h"

#include "platform/desktop.h"

namespace bm::test {

std::vector<QUrl>& openedUrls()
{
    static std::vector<QUrl> urls;
    return urls;
}

void installRecordingOpener()
{
    openedUrls().clear();
    bm::setUrlOpener([](const QUrl& url) {
        openedUrls().push_back(url);
        return true;
    });
}

} // namespace bm::test
