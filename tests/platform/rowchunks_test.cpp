#include "platform/rowchunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace {

using bm::RowChunks;

// An element that counts how often it is moved: what a change of the sequence costs.
struct Counted {
    static inline long moves = 0;
    int value = 0;
    Counted() = default;
    explicit Counted(int v)
        : value(v)
    {
    }
    Counted(Counted&& other) noexcept
        : value(other.value)
    {
        ++moves;
    }
    Counted& operator=(Counted&& other) noexcept
    {
        value = other.value;
        ++moves;
        return *this;
    }
};

std::vector<int> values(RowChunks<Counted>& rows)
{
    std::vector<int> out;
    for (const Counted& c : rows)
        out.push_back(c.value);
    return out;
}

TEST(RowChunks, AFewElementsRemovedOrPutBetweenOthersMoveTheirChunksNotEveryElementAfterThem)
{
    constexpr int kCount = 200000;
    constexpr long kChunk = static_cast<long>(RowChunks<Counted>::kChunk);
    RowChunks<Counted> rows;
    std::vector<int> expected;
    for (int i = 0; i < kCount; ++i) {
        rows.pushBack(Counted(i));
        expected.push_back(i);
    }

    Counted::moves = 0;
    // Each element goes with its position (its value here).
    std::vector<std::pair<int, int>> gone;
    rows.eraseSorted({0, 100000, kCount - 1}, [&](int at, Counted&& c) { gone.emplace_back(at, c.value); });
    EXPECT_LE(Counted::moves, 3 * 2 * kChunk);
    EXPECT_EQ(gone, (std::vector<std::pair<int, int>>{{0, 0}, {100000, 100000}, {kCount - 1, kCount - 1}}));
    expected.erase(expected.begin() + kCount - 1);
    expected.erase(expected.begin() + 100000);
    expected.erase(expected.begin());

    Counted::moves = 0;
    std::vector<Counted> made;
    made.emplace_back(-1);
    made.emplace_back(-2);
    rows.insert(50000, std::move(made));
    EXPECT_LE(Counted::moves, 4 * kChunk);
    expected.insert(expected.begin() + 50000, {-1, -2});

    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_EQ(values(rows), expected);
    for (size_t i : {size_t(0), size_t(49999), size_t(50001), expected.size() - 1, size_t(1024), size_t(77777)})
        EXPECT_EQ(rows[i].value, expected[i]) << "at " << i;
}

// A range permuted takes the order given, whether every chunk is full (as appended or loaded), a
// removal left them uneven, or an insert grew the last chunk past its size; the elements around the
// range stay where they are.
TEST(RowChunks, APermutedRangeTakesTheOrderGivenWhateverTheChunksHold)
{
    enum class Shape { Full, Uneven, LastGrown };
    // The lists a permutation works through are kept from one call to the next, as a grid's sorts
    // keep them.
    std::vector<Counted*> at;
    std::vector<Counted> moved;
    for (const Shape shape : {Shape::Full, Shape::Uneven, Shape::LastGrown}) {
        SCOPED_TRACE(static_cast<int>(shape));
        RowChunks<Counted> rows;
        std::vector<int> expected;
        for (int i = 0; i < 5000; ++i) {
            rows.pushBack(Counted(i));
            expected.push_back(i);
        }
        if (shape == Shape::Uneven) {
            rows.eraseSorted({10, 2000, 2001}, [](int, Counted&&) {});
            expected.erase(expected.begin() + 2000, expected.begin() + 2002);
            expected.erase(expected.begin() + 10);
        } else if (shape == Shape::LastGrown) {
            std::vector<Counted> made;
            for (int i = 0; i < 900; ++i) {
                made.emplace_back(-1 - i);
                expected.push_back(-1 - i);
            }
            rows.insert(rows.size(), std::move(made));
        }
        const std::size_t first = 1;
        const std::size_t count = expected.size() - 2;
        std::vector<std::uint32_t> order(count);
        for (std::size_t i = 0; i < count; ++i)
            order[i] = static_cast<std::uint32_t>((count - 1 - i + 7) % count);
        std::vector<int> want = expected;
        for (std::size_t i = 0; i < count; ++i)
            want[first + i] = expected[first + order[i]];
        rows.permute(first, order, at, moved);
        EXPECT_EQ(values(rows), want);
        EXPECT_EQ(rows[2500].value, want[2500]);
    }
}

// A sort puts a block of elements in a new order: chunks of any size (a last chunk grown past a
// whole chunk by rows added at the end, one grown in the middle, small ones left by removals), a
// block that starts or ends inside a chunk.
TEST(RowChunks, APermutedBlockTakesItsNewOrderWhateverTheChunks)
{
    constexpr int kChunk = static_cast<int>(RowChunks<Counted>::kChunk);
    const auto build = [](RowChunks<Counted>& rows, std::vector<int>& model, int appended,
                          std::vector<std::pair<int, int>> inserts, std::vector<int> erased) {
        for (int i = 0; i < appended; ++i) {
            rows.pushBack(Counted(i));
            model.push_back(i);
        }
        int next = appended;
        for (const auto& [at, count] : inserts) {
            std::vector<Counted> made;
            for (int i = 0; i < count; ++i) {
                made.emplace_back(next);
                model.insert(model.begin() + at + i, next++);
            }
            rows.insert(static_cast<std::size_t>(at), std::move(made));
        }
        rows.eraseSorted(erased, [](int, Counted&&) {});
        for (auto it = erased.rbegin(); it != erased.rend(); ++it)
            model.erase(model.begin() + *it);
    };
    const struct {
        const char* name;
        int appended;
        std::vector<std::pair<int, int>> inserts;
        std::vector<int> erased;
        int first;
        int fromEnd;   // elements left after the block
    } cases[] = {
        {"whole, chunks full but the last", 5 * kChunk + 7, {}, {}, 0, 0},
        {"all but a fixed first, last chunk grown past a chunk", 3 * kChunk, {{3 * kChunk, kChunk + 300}}, {}, 1, 0},
        {"a middle chunk grown, block ending inside the last", 4 * kChunk, {{kChunk + 5, kChunk + 900}}, {}, 1, 10},
        {"chunks shrunk by removals", 4 * kChunk, {}, {3, kChunk + 1, kChunk + 2, 3 * kChunk - 1}, 2, 3},
        {"inside one chunk", 3 * kChunk, {}, {}, kChunk + 10, kChunk + 100},
        {"one element", 2 * kChunk, {}, {}, 5, 2 * kChunk - 6},
    };
    std::vector<Counted*> at;
    std::vector<Counted> moved;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowChunks<Counted> rows;
        std::vector<int> model;
        build(rows, model, c.appended, c.inserts, c.erased);
        const auto count = static_cast<std::uint32_t>(model.size()) - c.first - c.fromEnd;
        // A scrambled order that sends elements across every chunk.
        std::vector<std::uint32_t> order(count);
        std::iota(order.begin(), order.end(), 0u);
        std::shuffle(order.begin(), order.end(), std::mt19937(count));
        std::vector<int> expected = model;
        for (std::uint32_t i = 0; i < count; ++i)
            expected[c.first + i] = model[c.first + order[i]];

        rows.permute(static_cast<std::size_t>(c.first), order, at, moved);
        ASSERT_EQ(rows.size(), expected.size());
        EXPECT_EQ(values(rows), expected);
        for (std::size_t i : {std::size_t(0), std::size_t(c.first), expected.size() / 2, expected.size() - 1})
            EXPECT_EQ(rows[i].value, expected[i]) << "at " << i;
        // Later changes find their places: the chunks' first positions are right.
        std::vector<Counted> made;
        made.emplace_back(-1);
        rows.insert(expected.size() - 1, std::move(made));
        expected.insert(expected.end() - 1, -1);
        rows.eraseSorted({0}, [](int, Counted&&) {});
        expected.erase(expected.begin());
        EXPECT_EQ(values(rows), expected);
        for (std::size_t i = 0; i < expected.size(); i += 97)
            ASSERT_EQ(rows[i].value, expected[i]) << "at " << i;
    }
}

} // namespace
