#include "core/casefile.h"

#include "support/testenv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace bm {
namespace {

// How many times the folder watched was listed (opened as a folder) since the last call.
int listingsSince(int fd)
{
    alignas(inotify_event) std::array<char, 4096> buffer{};
    int listed = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            listed += (event->mask & IN_OPEN) && (event->mask & IN_ISDIR) && event->len == 0 ? 1 : 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return listed;
}

// A name matched only in another letter case lists its folder at each look-up, and once a batch
// while the batch lives (on its own thread, nested batches alike); the answer is the same entry.
TEST(CaseFile, ABatchListsEachFolderOnceForANameMatchedInAnotherCase)
{
    const QString base = test::dataHome() + QStringLiteral("/case");
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/Item Specifics")));
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(::inotify_add_watch(fd, QFile::encodeName(base).constData(), IN_OPEN), 0);
    const QString wanted = base + QStringLiteral("/Item Specifics/UK");
    const auto lookUpTwice = [&] {
        int listed = 0;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(casefile(base, QStringLiteral("item specifics\\UK")), wanted);
            listed += listingsSince(fd);
        }
        return listed;
    };
    EXPECT_EQ(lookUpTwice(), 2);
    {
        const CaseFileBatch batch;
        EXPECT_EQ(lookUpTwice(), 1);
        {
            const CaseFileBatch inner;
            EXPECT_EQ(lookUpTwice(), 1);
        }
        EXPECT_EQ(lookUpTwice(), 0);
    }
    EXPECT_EQ(lookUpTwice(), 2);
    ::close(fd);
}

} // namespace
} // namespace bm
