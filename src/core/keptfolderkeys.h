#pragma once

#include "core/folderjournal.h"
#include "platform/rowbytes.h"
#include "platform/savefile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace bm {

// The keys of a folder file that no grid holds, kept by the move that read them, so that the next
// moves into that folder add their records to it without reading it again. A key is kept as the
// 64-bit hash the move's key index gives it (letter case folded): a hash found says only that the
// key may be there (the move then loads the folder to know), one not found that it is not.
struct KeptFolderKeys {
    FileStamp stamp;          // of the folder file they were read from
    QByteArray digest;        // the SHA-256 of its bytes, which the journal's parts name it by
    FolderJournalMark mark;   // the journal's parts for the file that the keys include
    RowBytes keyRow;
    int cols = 0;
    qsizetype records = 0;

    bool mayHold(std::uint64_t hash) const;
    void add(std::uint64_t hash);
    size_t count() const { return m_count; }
    // How many keys in all it takes before it grows.
    size_t room() const { return m_slots.size() / 4 * 3; }
    // Room for `keys` keys in all and a quarter more, before they are added: a folder's keys, and the
    // moves' after them, go in without the table growing on the way. A table that has the room is
    // left as it is; one with keys in it too small takes them into the new room once.
    void reserve(size_t keys);

private:
    // Open addressing over a power of two of slots, at most three quarters full; a hash's first slot
    // is its low bits (keys written one after another land near each other); 0 marks a free slot (a
    // hash of 0 is kept as 1).
    size_t mask() const { return m_slots.size() - 1; }
    // Puts a hash not in the table into it (the room is there).
    void place(std::uint64_t hash);
    void resize(size_t slots);

    std::vector<std::uint64_t> m_slots;
    size_t m_count = 0;
};

// The keys kept of the folder file while they still describe the folder: the file is the one they
// were read from (its stamp: a file put back from a backup or a copy is another) and the journal
// holds for it exactly the parts they include. Else nothing, and they are dropped.
KeptFolderKeys* keptFolderKeys(const QString& path);
// The same, taken out of keeping: a move holds them while it changes the folder (its checkpoint,
// should the change cause one, finds none to carry on) and keeps them again after.
std::optional<KeptFolderKeys> takeFolderKeys(const QString& path);
// Keeps `keys` for the folder file, in place of any kept before.
void keepFolderKeys(const QString& path, KeptFolderKeys keys);

} // namespace bm
