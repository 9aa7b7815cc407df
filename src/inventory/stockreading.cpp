/*
 * Builds the lookup tables that the stock update reads records against. The TitleIndex constructor
 * folds and hashes the inventory's titles, sorts them so that equal ones lie together, then packs
 * each group into m_words and points a hash slot at it; rowsOf later repeats the same folding,
 * hashing and probing to find the group. Item types become ListingKind values, and the record
 * columns are resolved to indexes once.
 */
#include "inventory/stockreading.h"

#include "core/recordcolumnkeys.h"
#include "inventory/inventorygrid.h"

#include <bit>

namespace bm::inventorystock_detail {

// Has to give the same result as foldedAsciiHash for the same bytes: a title holding the Kelvin
// sign is hashed here, yet folds to a plain "k" and must meet the ASCII title. Seeding with the
// size keeps the zero filling of the last word from making titles of different length alike.
size_t titleHash(QByteArrayView folded)
{
    std::uint64_t hash = kHashSeed ^ static_cast<std::uint64_t>(folded.size());
    for (qsizetype at = 0; at < folded.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, folded.data() + at, static_cast<size_t>(std::min<qsizetype>(8, folded.size() - at)));
        hash = hashStep(hash, word);
    }
    return hashEnd(hash);
}

TitleIndex::TitleIndex(const Grid& inventory)
{
    const int item = inventory.ColIndex(invcol::Item);
    if (item < 0)
        return;
    // Every folded title with its row, then grouped (equal titles together, rows rising) and
    // laid out one group after another.
    struct Entry {
        size_t hash;
        // An offset, not a pointer, since `texts` may move as it grows.
        size_t at;
        qsizetype size;
        int row;
    };
    std::vector<Entry> entries;
    std::vector<char> texts;
    for (int row = 1; row < inventory.Rows(); ++row) {
        const QByteArrayView title = inventory.cellView(row, item);
        if (title.isEmpty())
            continue;
        const size_t at = texts.size();
        // The eight extra bytes are for the zeros foldedAsciiHash writes past the title; they are
        // cut off again below, so a 5-byte title takes 13 bytes, then 5.
        texts.resize(at + static_cast<size_t>(title.size()) + 8);
        qsizetype size = title.size();
        std::optional<size_t> hash = foldedAsciiHash(title, texts.data() + at);
        if (!hash) {
            const QByteArray wide = QString::fromUtf8(title).toCaseFolded().toUtf8();
            size = wide.size();
            texts.resize(at + static_cast<size_t>(size));
            std::memcpy(texts.data() + at, wide.constData(), static_cast<size_t>(size));
            hash = titleHash(wide);
        } else {
            texts.resize(at + static_cast<size_t>(size));
        }
        entries.push_back({*hash, at, size, row});
    }
    const auto textOf = [&texts](const Entry& e) { return QByteArrayView(texts.data() + e.at, e.size); };
    // Comparing the bytes after the hash keeps equal titles adjacent even when another title
    // shares their hash, which the grouping below relies on.
    std::sort(entries.begin(), entries.end(), [&textOf](const Entry& a, const Entry& b) {
        if (a.hash != b.hash)
            return a.hash < b.hash;
        if (const int order = textOf(a).compare(textOf(b)); order != 0)
            return order < 0;
        return a.row < b.row;
    });
    // Kept at most half full, so that a look-up meets few others.
    m_slots.assign(std::bit_ceil(std::max<size_t>(64, 2 * entries.size())), Slot{0, kFree});
    const size_t mask = m_slots.size() - 1;
    for (size_t first = 0; first < entries.size();) {
        size_t last = first + 1;
        while (last < entries.size() && entries[last].hash == entries[first].hash
               && textOf(entries[last]) == textOf(entries[first]))
            ++last;
        // The group's words: the title's size, its row count, the rows, then the title's bytes.
        const size_t at = m_words.size();
        const qsizetype size = entries[first].size;
        // A 10-byte title with 3 rows takes 2 + 3 + 3 = 8 words.
        m_words.resize(at + 2 + (last - first) + (static_cast<size_t>(size) + 3) / 4);
        m_words[at] = static_cast<std::uint32_t>(size);
        m_words[at + 1] = static_cast<std::uint32_t>(last - first);
        for (size_t k = first; k < last; ++k)
            m_words[at + 2 + (k - first)] = static_cast<std::uint32_t>(entries[k].row);
        std::memcpy(&m_words[at + 2 + (last - first)], texts.data() + entries[first].at, static_cast<size_t>(size));
        // The low bits choose the slot and the tag keeps the high ones; rowsOf steps the same way
        // and stops at the first free slot.
        size_t slot = entries[first].hash & mask;
        while (m_slots[slot].at != kFree)
            slot = (slot + 1) & mask;
        m_slots[slot] = {tagOf(entries[first].hash), static_cast<std::uint32_t>(at)};
        first = last;
    }
}

// Any other text, an empty one included, gives Other, which typeMatches refuses.
ListingKind itemKindOf(QByteArrayView type)
{
    if (type == "Regular")
        return ListingKind::Regular;
    if (type == "Dutch")
        return ListingKind::Dutch;
    if (type == "Store")
        return ListingKind::Store;
    if (type == "Fixed Price")
        return ListingKind::FixedPrice;
    return ListingKind::Other;
}

// RecordCells uses these indexes, all but itemNumber, as subscripts unchecked, so the grid must
// have those columns.
RecordColumns::RecordColumns(const Grid& records)
    : es(records.colIndexOf(col::ES))
    , description(records.colIndexOf(col::Description))
    , qty(records.colIndexOf(col::Qty))
    , flags(records.colIndexOf(col::Flags))
    , itemCost(records.colIndexOf(col::ItemCost))
    , vendorId(records.colIndexOf(col::VendorID))
    , stockId(records.colIndexOf(col::StockID))
    , itemNumber(records.colIndexOf(col::ItemNumber))
    , store(records.colIndexOf(col::Store))
    , di(records.colIndexOf(col::DI))
{
}

} // namespace bm::inventorystock_detail
