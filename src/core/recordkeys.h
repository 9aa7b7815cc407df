#pragma once

#include "core/failure.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace bm {

class Grid;

// Record keys: the "Key" cell of every sale record, a whole number issued once by getnextkey from
// the counter in \Data\Index.dat (4 bytes, the last key issued, little-endian).

inline constexpr std::int32_t kLastCountedKey = 900000;   // the counter starts again at 1 after it

// No record key can be issued: the counter is unusable and the repair could not read every status
// folder, so any key it gave might already be in use. what() says so for the seller; failure() is
// the box the command that met it shows ("Cannot Find Keynumber ! Reboot !" with that sentence after
// it), once, with what it means for its run added (Failure::followedBy).
class RecordKeyError : public std::runtime_error
{
public:
    explicit RecordKeyError(const QString& reason);
    const Failure& failure() const { return m_failure; }

private:
    Failure m_failure;
};

// The next record key. The counter is read, advanced (after 900000 back to 1), moved past keys in
// use in the shown folder (fromgrid) and written back before the key is answered. The keys in use
// are gathered once per load of the shown folder and kept as the folder changes (KeysInUse), so a
// key costs the same whatever the folder's size, also once the counter has started again at 1 and
// every key must pass over those of a large folder. A counter file
// that cannot be read or written, is not 4 bytes long or holds a negative number is rebuilt from the
// keys of all status folders (repairkeynumber) and the rebuilt key is answered; when the repair
// cannot read every folder it throws RecordKeyError and the counter file stays as it was (so the
// next call repairs again rather than starting over at 1). When even the rebuilt counter cannot be
// written it throws TableFileError.
std::int32_t getnextkey();

// Keys for many new records at once (a refresh that appends hundreds of rows). While one lives,
// getnextkey reserves keys in blocks: the counter file is written (and synced) once per block,
// holding the block's last key, and the keys are handed out from memory. When the last one ends,
// the counter is set back to the last key issued. A program stopped meanwhile finds the block's end
// in the counter and skips the keys not handed out: no key is ever issued twice.
class RecordKeyBlock
{
public:
    // `keys`: how many the caller means to take (an import of a file of records), so that one write
    // of the counter reserves them all rather than one write per 256.
    explicit RecordKeyBlock(int keys = 0);
    ~RecordKeyBlock();
    RecordKeyBlock(const RecordKeyBlock&) = delete;
    RecordKeyBlock& operator=(const RecordKeyBlock&) = delete;
};

// The record keys a folder holds, as runs of consecutive numbers, and the first number from a given
// one that none of them is. Built once from a folder's keys (one sort); a key added or removed
// afterwards and each look-up cost a few searches, whatever the folder's size. A key held by two
// records is held until both have gone. Numbers from 1 to the largest 32-bit value.
class KeysInUse
{
public:
    // The keys, in any order, repeats allowed; what was added or removed before is forgotten.
    void build(std::vector<std::int32_t> keys);
    void add(std::int64_t key);
    // One holder of the key fewer (a key no one holds stays free).
    void remove(std::int64_t key);
    // The first number from `key` on that no key is (above the largest 32-bit value when every
    // number from `key` up to it is one).
    std::int64_t firstFreeFrom(std::int64_t key) const;

private:
    struct Run {
        std::int64_t first = 0;
        std::int64_t last = -1;
    };
    std::optional<Run> runOf(std::int64_t key) const;

    // The built keys as runs, each as long as it can be: first numbers ascending and the last of each.
    std::vector<std::int32_t> m_firsts;
    std::vector<std::int32_t> m_lasts;
    // Each key added since, within the whole run it joined, built keys included (first -> last): a
    // number next to a run of either kind is in that run, so the number after a run is free.
    std::map<std::int64_t, std::int64_t> m_added;
    // Numbers inside the runs that no key is any more, and the keys held more than once (how many
    // holders beyond the first).
    std::set<std::int64_t> m_holes;
    std::map<std::int64_t, int> m_repeats;
};

// 1 + the largest key of all status folders: the shown folder from fromgrid, every other one from
// its file, read into a work grid of its own (togrid is left alone). The status line shows
// "Error with Keynumber file. Repairing...." while it runs. When a folder file cannot be read (or
// the shown folder was not loaded whole from its file), it shows nothing and throws RecordKeyError
// naming the folder files, whose failure() the command shows. A status refused as a folder name
// has no folder file and is passed over, whether it is shown or not.
std::int32_t repairkeynumber();

// The key a "Key" cell counts as in a repair: the number at the start of the text by the plain rule
// (blanks and line breaks skipped), rounded to a whole number with halves to the even neighbour; 0
// for text that does not start with a number. Keys outside the 32-bit range count 0.
std::int64_t keycellvalue(const QString& text);

// The row of `grid` whose "Key" cell holds `key` (whole cell), -1 for none. An empty key names no
// record: it is never taken to mean the first record without a key.
int rowofrecordkey(const Grid& grid, const QString& key);

// Folder keys of the status folders a repair reads: the tree's status nodes, or, before the tree
// is built, every folder file in \Data other than the program's own files.
QStringList statusfolderkeysforrepair();

// Reads every status folder but the shown one (fromgrid holds it), each file once however many
// statuses share it and with every change saved of it (loadFolderFile), into a work grid of its own (togrid is left alone) with its column keys from
// its key row, and hands each with records to `each`. A file that cannot be read goes to
// `unreadable` by its path. A status refused as a folder name has no file and is passed over.
void readotherstatusfolders(const std::function<void(const Grid& folder)>& each,
                            const std::function<void(const QString& path)>& unreadable);

} // namespace bm
