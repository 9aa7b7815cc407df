#include "core/keptfolderkeys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace bm::keptfolderkeys_test {
namespace {

// Hashes that crowd the table: a run sharing their low bits (one first slot at any size), some whose
// first slots are the table's last (their runs wrap to its start), 0 (kept as 1) and every other one
// of a spread. All even, but 0's stand-in 1, so an odd hash other than 1 is never one of them.
std::vector<std::uint64_t> crowdedHashes(size_t n)
{
    std::vector<std::uint64_t> hashes = {0};
    for (size_t i = 0; hashes.size() < n; ++i) {
        switch (i % 3) {
        case 0: hashes.push_back(((i + 1) << 40) + 2); break;
        case 1: hashes.push_back(std::numeric_limits<std::uint64_t>::max() - 1 - 2 * i); break;
        default: hashes.push_back((i * 0x9E3779B97F4A7C15ULL) & ~std::uint64_t{1}); break;
        }
    }
    return hashes;
}

// However the table is sized and grown, it holds each key added once and no other; room made for a
// count of keys stays until they are in, also when keys were there before.
TEST(KeptFolderKeys, HoldsEveryKeyAddedOnceWhateverRoomItWasGiven)
{
    struct Case {
        const char* name;
        size_t first;         // keys added first
        size_t reserveAfter;  // room asked for then (0: none)
        size_t total;
    };
    const Case cases[] = {
        {"grown key by key", 0, 0, 1000},
        {"read with room for itself and a move", 0, 800, 800},
        {"a move of more than its room into a table with keys", 100, 1000, 1000},
        {"a move within the room left", 600, 700, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint64_t> hashes = crowdedHashes(c.total);
        KeptFolderKeys keys;
        EXPECT_FALSE(keys.mayHold(hashes[1]));
        for (size_t i = 0; i < c.first; ++i)
            keys.add(hashes[i]);
        if (c.reserveAfter) {
            keys.reserve(c.reserveAfter);
            ASSERT_GE(keys.room(), c.reserveAfter);
            for (size_t i = 0; i < c.first; ++i)
                ASSERT_TRUE(keys.mayHold(hashes[i])) << "kept through the new room: " << i;
        }
        const size_t room = keys.room();
        for (size_t i = c.first; i < c.total; ++i)
            keys.add(hashes[i]);
        if (c.reserveAfter) {
            EXPECT_EQ(keys.room(), room) << "the keys went into the room made for them";
        }
        for (size_t i = 0; i < c.total; ++i)
            keys.add(hashes[i]);   // each again: a key is kept once
        EXPECT_EQ(keys.count(), c.total);
        for (size_t i = 0; i < c.total; ++i)
            ASSERT_TRUE(keys.mayHold(hashes[i])) << i;
        EXPECT_TRUE(keys.mayHold(1)) << "0 is kept as 1";
        for (std::uint64_t odd : {std::uint64_t{3}, (std::uint64_t{5} << 40) + 3, std::numeric_limits<std::uint64_t>::max()})
            EXPECT_FALSE(keys.mayHold(odd)) << odd;
    }
}

} // namespace
} // namespace bm::keptfolderkeys_test
