#pragma once

#include "platform/gridsort.h"

#include <bit>
#include <cstdint>
#include <cstring>

// What the sort engine's two parts share: the keys' text encoding (gridsortkeys.cpp writes each
// text's first bytes with it, gridsort.cpp reads further bytes the same way when those tie) and the
// packing of one key of whole numbers with the row's place. Only gridsort.cpp and gridsortkeys.cpp
// include it.
namespace bm::gridsort_detail {

using grid_detail::SortEntry;
using grid_detail::TextAscii;
using grid_detail::TextAsciiFolded;

// Orders that prepare the same keys (they differ only in direction).
inline int sortOrderClass(SortOrder order)
{
    switch (order) {
    case SortOrder::NumericAscending:
    case SortOrder::NumericDescending:
        return 1;
    case SortOrder::StringAscending:
    case SortOrder::StringDescending:
        return 2;
    case SortOrder::StringNoCaseAscending:
    case SortOrder::StringNoCaseDescending:
        return 3;
    default:
        return 0;
    }
}

inline bool isDescendingOrder(SortOrder order)
{
    return order == SortOrder::GenericDescending || order == SortOrder::NumericDescending
        || order == SortOrder::StringNoCaseDescending || order == SortOrder::StringDescending;
}

inline char16_t foldAscii(char16_t u)
{
    return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
}

// Unit i of an entry's whole text (i < textSize).
inline char16_t textUnit(const SortEntry& e, std::uint32_t i)
{
    switch (e.textForm) {
    case TextAscii:
        return static_cast<unsigned char>(static_cast<const char*>(e.text)[i]);
    case TextAsciiFolded:
        return foldAscii(static_cast<unsigned char>(static_cast<const char*>(e.text)[i]));
    default:
        return static_cast<const char16_t*>(e.text)[i];
    }
}

// Up to `count` bytes of the encoded text from byte `offset` on into `bytes` (left as they are past
// the end); answers the encoded bytes from `offset` on, counted up to `count` + 1.
std::uint32_t encodedBytesAt(const SortEntry& e, std::uint32_t offset, unsigned char* bytes, std::uint32_t count);

inline std::uint64_t bigEndianWord(const unsigned char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

// One key of whole numbers packs into the top 40 bits of a 64-bit number, the row's place into the
// low 24: the rows are then sorted as plain numbers are, equal values keeping the rows' order as
// the one key's ties do.
inline constexpr std::int64_t kPackBias = std::int64_t(1) << 39;
inline constexpr std::uint64_t kPackTop = std::uint64_t(1) << 40;
inline constexpr int kPlaceBits = 24;
// Packed keys spanning fewer values than this (and than the rows sorted) are ordered by counting
// each value's rows rather than by comparing.
inline constexpr std::uint64_t kCountedValues = 4096;

} // namespace bm::gridsort_detail
