#include "platform/rowchunks.h"

#include <gtest/gtest.h>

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

} // namespace
