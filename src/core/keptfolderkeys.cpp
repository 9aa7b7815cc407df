/*
 * Holds sets of 64-bit key hashes, one per folder path, in a store kept for the whole run. Each
 * set probes linearly from a hash's low bits, and growing places its hashes anew. A set is lent by
 * pointer or moved out whole; both ways first check it against the file's present stamp and
 * journal mark, and drop it on a mismatch.
 */
#include "core/keptfolderkeys.h"

#include "core/globals.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace bm {
namespace {

struct Kept {
    QString apppath;
    std::map<QString, std::unique_ptr<KeptFolderKeys>> folders;
};

Kept& kept()
{
    static Kept k;
    // A changed apppath frees every set, and pointers lent by keptFolderKeys end with them.
    if (k.apppath != g().apppath) {
        k.folders.clear();
        k.apppath = g().apppath;
    }
    return k;
}

} // namespace

bool KeptFolderKeys::mayHold(std::uint64_t hash) const
{
    if (m_slots.empty())
        return false;
    hash = hash ? hash : 1;
    for (size_t i = hash & mask(); m_slots[i] != 0; i = (i + 1) & mask()) {
        if (m_slots[i] == hash)
            return true;
    }
    return false;
}

void KeptFolderKeys::place(std::uint64_t hash)
{
    size_t i = hash & mask();
    while (m_slots[i] != 0)
        i = (i + 1) & mask();
    m_slots[i] = hash;
    ++m_count;
}

void KeptFolderKeys::resize(size_t slots)
{
    std::vector<std::uint64_t> old = std::move(m_slots);
    m_slots.assign(slots, 0);
    m_count = 0;
    // The old slots in order meet the hashes nearly in the order of their new first slots.
    for (const std::uint64_t h : old) {
        if (h != 0)
            place(h);
    }
}

void KeptFolderKeys::add(std::uint64_t hash)
{
    hash = hash ? hash : 1;
    // Room is made before the mask is used, as an empty table has none: the first key makes 16
    // slots, the 13th, past their room of 12, makes 32.
    if (m_count + 1 > room())
        resize(std::max<size_t>(16, 2 * m_slots.size()));
    size_t i = hash & mask();
    for (; m_slots[i] != 0; i = (i + 1) & mask()) {
        if (m_slots[i] == hash)
            return;
    }
    m_slots[i] = hash;
    ++m_count;
}

void KeptFolderKeys::reserve(size_t keys)
{
    if (keys <= room())
        return;
    const size_t wanted = keys + keys / 4;
    size_t slots = 16;
    // For 100 keys wanted is 125: 128 slots have room for only 96, so 256 are taken.
    while (slots / 4 * 3 < wanted)
        slots *= 2;
    resize(slots);
}

KeptFolderKeys* keptFolderKeys(const QString& path)
{
    Kept& k = kept();
    const auto it = k.folders.find(path);
    if (it == k.folders.end())
        return nullptr;
    const KeptFolderKeys& keys = *it->second;
    if (keys.stamp.exists && keys.stamp == fileStamp(path) && keys.mark == folderJournalMark(path))
        return it->second.get();
    k.folders.erase(it);
    return nullptr;
}

std::optional<KeptFolderKeys> takeFolderKeys(const QString& path)
{
    if (!keptFolderKeys(path))
        return std::nullopt;
    const auto it = kept().folders.find(path);
    KeptFolderKeys keys = std::move(*it->second);
    kept().folders.erase(it);
    return keys;
}

void keepFolderKeys(const QString& path, KeptFolderKeys keys)
{
    kept().folders[path] = std::make_unique<KeptFolderKeys>(std::move(keys));
}

} // namespace bm
