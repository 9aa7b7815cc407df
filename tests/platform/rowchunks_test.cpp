#include "platform/rowchunks.h"

#include <gtest/gtest.h>

#include <cstdint>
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
        rows.permute(first, order);
        EXPECT_EQ(values(rows), want);
        EXPECT_EQ(rows[2500].value, want[2500]);
    }
}

} // namespace
