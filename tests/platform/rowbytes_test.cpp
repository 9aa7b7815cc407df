#include "platform/rowbytes.h"

#include "platform/freshpages.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace bm::rowbytes_test {

namespace {

void fill(char* p, qsizetype n, qsizetype seed)
{
    for (qsizetype i = 0; i < n; ++i)
        p[i] = static_cast<char>((i * 31 + seed) & 0x7f);
}

bool holds(const char* p, qsizetype n, qsizetype seed)
{
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] != static_cast<char>((i * 31 + seed) & 0x7f))
            return false;
    return true;
}

} // namespace

// Pages asked for ahead are only advice: the bytes already written in the region and around it
// stay. The regions start and end off the pages and on them, below the size asked for at once and
// above it.
TEST(FreshPages, AskingForPagesKeepsTheBytesInAndAroundTheRegion)
{
    constexpr std::size_t kLarge = std::size_t(2) << 20;
    constexpr std::size_t kBytes = 5 * kLarge;
    const std::unique_ptr<char, decltype(&std::free)> memory(static_cast<char*>(std::aligned_alloc(kLarge, kBytes)),
                                                             &std::free);
    ASSERT_TRUE(memory);
    char* const base = memory.get();
    const struct {
        std::size_t at;
        std::size_t length;
    } regions[] = {
        {100, std::size_t(512) << 10},            // below a megabyte: left to its faults
        {4097, kLarge + 12345},                   // off every page
        {kLarge - 1, 3 * kLarge + 2},             // a byte past the pages either side
        {kLarge, 2 * kLarge},                     // on the pages' bounds
    };
    for (const auto& r : regions) {
        SCOPED_TRACE(r.at);
        fill(base, static_cast<qsizetype>(kBytes), static_cast<qsizetype>(r.at));
        askForPages(base + r.at, r.length);
        EXPECT_TRUE(holds(base, static_cast<qsizetype>(kBytes), static_cast<qsizetype>(r.at)));
    }
    // A vector's room asked for while it holds elements: they stay, the new ones are written after.
    std::vector<std::uint64_t> values(1000, 7);
    reserveWithPages(values, 3 * kLarge / sizeof(std::uint64_t) + 5);
    ASSERT_EQ(values.size(), 1000u);
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](std::uint64_t v) { return v == 7; }));
    values.resize(values.capacity(), 9);
    EXPECT_EQ(values[999], 7u);
    EXPECT_EQ(values.back(), 9u);
}

// A block for a whole folder file takes large pages from a size on (8 MiB with its header): blocks
// just under and over that size, grown across it and beyond, keep every byte, and their slices
// outlive the block that made them.
TEST(RowBlock, KeepsItsBytesAroundTheLargePageSizeThroughGrowthAndSlices)
{
    constexpr qsizetype kLarge = qsizetype(8) << 20;
    std::vector<RowBytes> slices;
    std::vector<qsizetype> capacities;
    for (const qsizetype capacity : {kLarge - 256, kLarge - 64, kLarge - 1, kLarge, kLarge + 1, kLarge + (qsizetype(2) << 20) + 3}) {
        SCOPED_TRACE(capacity);
        RowBlock block(capacity);
        ASSERT_GE(block.capacity(), capacity);
        fill(block.data(), capacity, capacity);
        // Grown past the next large page: the bytes move with the block.
        block.grow(capacity + (qsizetype(3) << 20));
        ASSERT_GE(block.capacity(), capacity + (qsizetype(3) << 20));
        EXPECT_TRUE(holds(block.data(), capacity, capacity));
        fill(block.data() + capacity, qsizetype(3) << 20, 7);
        capacities.push_back(capacity);
        slices.push_back(block.slice(capacity - 10, 10));
        slices.push_back(block.slice(capacity, qsizetype(3) << 20));
    }
    for (size_t i = 0; i < slices.size(); i += 2) {
        SCOPED_TRACE(i);
        const qsizetype capacity = capacities[i / 2];
        ASSERT_EQ(slices[i].size(), 10);
        for (qsizetype k = 0; k < 10; ++k)
            EXPECT_EQ(slices[i].data()[k], static_cast<char>(((capacity - 10 + k) * 31 + capacity) & 0x7f));
        EXPECT_TRUE(holds(slices[i + 1].data(), slices[i + 1].size(), 7));
    }
    // A small block grown into a large one.
    RowBlock small(100);
    fill(small.data(), 100, 1);
    small.grow(kLarge * 2);
    EXPECT_TRUE(holds(small.data(), 100, 1));
}

// Inside a reuse scope a large block whose last slice went lends its memory to the next large block,
// shrunk or grown to the size asked, its slack after the end zero as every block's; a block one slice
// still holds is never lent (that slice's bytes stay as they were).
TEST(RowBlockReuse, ALargeBlockLetGoOfLendsItsMemoryToTheNextOnlyWhileNoSliceHoldsIt)
{
    constexpr qsizetype kLarge = qsizetype(16) << 20;
    const auto slackIsZero = [](const RowBlock& block, qsizetype size) {
        for (qsizetype i = 0; i < RowBytes::kReadSlack; ++i)
            if (block.data()[size + i] != 0)
                return false;
        return true;
    };
    RowBlockReuse reuse;
    const char* first = nullptr;
    {
        RowBlock block(kLarge);
        fill(block.data(), kLarge, 3);
        first = block.data();
    }
    {
        RowBlock same(kLarge);
        EXPECT_EQ(same.data(), first) << "the same size takes the block let go of";
        fill(same.data(), kLarge, 4);
    }
    {
        // Shrunk in place: the rest goes back, the start stays.
        RowBlock smaller(kLarge / 2);
        EXPECT_EQ(smaller.data(), first);
        ASSERT_GE(smaller.capacity(), kLarge / 2);
        EXPECT_TRUE(slackIsZero(smaller, smaller.capacity()));
        fill(smaller.data(), kLarge / 2, 5);
    }
    RowBytes kept;
    {
        RowBlock grown(kLarge + 12345);
        ASSERT_GE(grown.capacity(), kLarge + 12345);
        EXPECT_TRUE(slackIsZero(grown, grown.capacity()));
        EXPECT_TRUE(holds(grown.data(), kLarge / 2, 5)) << "a block grown from the spare keeps what it held";
        fill(grown.data(), kLarge + 12345, 6);
        kept = grown.slice(100, 1000);
    }
    {
        RowBlock other(kLarge + 12345);
        EXPECT_NE(other.data(), kept.data() - 100) << "a block a slice holds is not lent";
        fill(other.data(), kLarge + 12345, 7);
    }
    EXPECT_TRUE(holds(kept.data(), 1000, 6 + 100 * 31)) << "the slice's bytes did not change";
}

// Blocks of one to eight megabytes (a small folder's file, a scan's buffer) are kept two at a time
// inside a scope and lent as they are: each size asked again takes the block of its own size back,
// whichever is asked first; a size a little over a kept one (the next folder's file) still fits it;
// a size no kept block holds takes fresh memory and leaves them kept; a block a slice holds is never
// lent. Bytes and zero slack as every block's.
TEST(RowBlockReuse, BlocksOfAFewMegabytesComeBackToTheSizeTheyFit)
{
    constexpr qsizetype kScan = qsizetype(2) << 20;
    constexpr qsizetype kFolder = qsizetype(3) << 19;   // 1.5 MiB
    const auto slackIsZero = [](const RowBlock& block) {
        for (qsizetype i = 0; i < RowBytes::kReadSlack; ++i)
            if (block.data()[block.capacity() + i] != 0)
                return false;
        return true;
    };
    RowBlockReuse reuse;
    const char* scanAt = nullptr;
    const char* folderAt = nullptr;
    {
        RowBlock scan(kScan);
        RowBlock folder(kFolder);
        fill(scan.data(), kScan, 1);
        fill(folder.data(), kFolder, 2);
        scanAt = scan.data();
        folderAt = folder.data();
    }
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const bool folderFirst = round % 2 == 1;
        // Later rounds: the folder's file a little larger than the first one read.
        const qsizetype folderSize = kFolder + (round >= 2 ? qsizetype(64) << 10 : 0);
        RowBlock first(folderFirst ? folderSize : kScan);
        RowBlock second(folderFirst ? kScan : folderSize);
        const RowBlock& scan = folderFirst ? second : first;
        const RowBlock& folder = folderFirst ? first : second;
        EXPECT_EQ(scan.data(), scanAt);
        EXPECT_EQ(folder.data(), folderAt);
        EXPECT_EQ(folder.capacity(), folderSize);
        EXPECT_TRUE(slackIsZero(scan));
        EXPECT_TRUE(slackIsZero(folder));
        fill(first.data(), first.capacity(), 3);
        fill(second.data(), second.capacity(), 4);
    }
    {
        RowBlock larger(kScan * 2);
        EXPECT_NE(larger.data(), scanAt) << "no kept block holds it";
        EXPECT_NE(larger.data(), folderAt);
        EXPECT_TRUE(slackIsZero(larger));
        fill(larger.data(), larger.capacity(), 5);
        RowBlock scan(kScan);
        RowBlock folder(kFolder);
        EXPECT_EQ(scan.data(), scanAt) << "the kept blocks stayed kept";
        EXPECT_EQ(folder.data(), folderAt);
    }
    // Let go of, the larger block took the place of the folder's, the smaller of those kept.
    RowBytes kept;
    {
        RowBlock scan(kScan);
        ASSERT_EQ(scan.data(), scanAt);
        fill(scan.data(), kScan, 6);
        kept = scan.slice(10, 1000);
    }
    {
        RowBlock other(kScan);
        EXPECT_NE(other.data(), scanAt) << "a block a slice holds is not lent";
        fill(other.data(), other.capacity(), 7);
    }
    EXPECT_TRUE(holds(kept.data(), 1000, 6 + 10 * 31)) << "the slice's bytes did not change";
}

// Scopes on two threads at once (a folder read ahead beside a search's walk): each thread is lent
// only what was let go of on it, so two blocks alive at the same time never share memory, and each
// keeps its own bytes while the other thread writes.
TEST(RowBlockReuse, EachThreadIsLentOnlyTheBlocksLetGoOfOnIt)
{
    constexpr qsizetype kSize = qsizetype(2) << 20;
    RowBlockReuse reuse;
    const char* mineAt = nullptr;
    {
        RowBlock mine(kSize);
        fill(mine.data(), kSize, 1);
        mineAt = mine.data();
    }
    // The other thread takes its blocks first, then this one while the other's is alive; both then
    // write at the same time.
    std::latch theyHold(1);
    std::latch mineHeld(1);
    std::latch bothWrote(2);
    const char* theirsAt = nullptr;
    const char* theirsAgainAt = nullptr;
    bool theirsKept = false;
    std::thread other([&] {
        RowBlockReuse theirReuse;
        {
            RowBlock theirs(kSize);
            theirsAt = theirs.data();
            fill(theirs.data(), kSize, 2);
        }
        RowBlock again(kSize);
        theirsAgainAt = again.data();
        theyHold.count_down();
        mineHeld.wait();
        fill(again.data(), kSize, 3);
        bothWrote.arrive_and_wait();
        theirsKept = holds(again.data(), kSize, 3);
    });
    theyHold.wait();
    RowBlock mine(kSize);
    mineHeld.count_down();
    fill(mine.data(), kSize, 4);
    bothWrote.arrive_and_wait();
    other.join();
    EXPECT_EQ(mine.data(), mineAt) << "this thread's kept block came back to it";
    EXPECT_NE(theirsAt, mineAt) << "the other thread was not lent this thread's block";
    EXPECT_EQ(theirsAgainAt, theirsAt) << "the other thread's scope kept its own block";
    EXPECT_NE(theirsAgainAt, mine.data());
    EXPECT_TRUE(holds(mine.data(), kSize, 4));
    EXPECT_TRUE(theirsKept);
}

// A lent block is a block like any other: nested scopes keep it until the outermost ends, it grows
// (in the heap, then past the large-page size) with its bytes, and its slices outlive every scope.
TEST(RowBlockReuse, ALentBlockGrowsAndOutlivesTheScopes)
{
    constexpr qsizetype kSize = qsizetype(3) << 20;
    RowBytes head;
    RowBytes tail;
    {
        RowBlockReuse outer;
        const char* keptAt = nullptr;
        {
            RowBlockReuse inner;
            RowBlock first(kSize);
            fill(first.data(), kSize, 1);
            keptAt = first.data();
        }
        RowBlock block(kSize - 4096);
        EXPECT_EQ(block.data(), keptAt) << "kept past the inner scope's end";
        fill(block.data(), kSize - 4096, 2);
        for (const qsizetype grown : {kSize + (qsizetype(1) << 20), qsizetype(12) << 20}) {
            SCOPED_TRACE(grown);
            const qsizetype had = block.capacity();
            block.grow(grown);
            ASSERT_EQ(block.capacity(), grown);
            EXPECT_TRUE(holds(block.data(), kSize - 4096, 2));
            fill(block.data() + had, grown - had, 3);
            for (qsizetype i = 0; i < RowBytes::kReadSlack; ++i)
                ASSERT_EQ(block.data()[grown + i], 0);
        }
        head = block.slice(0, 1000);
        tail = block.slice(block.capacity() - 1000, 1000);
    }
    // The scopes ended with the slices alive: nothing of the block is lent to what comes next.
    const QByteArray tailWas(tail.data(), tail.size());
    RowBlock next(qsizetype(12) << 20);
    fill(next.data(), next.capacity(), 4);
    EXPECT_TRUE(holds(head.data(), 1000, 2));
    EXPECT_EQ(tail.view(), QByteArrayView(tailWas));
}

} // namespace bm::rowbytes_test
