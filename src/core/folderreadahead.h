#pragma once

#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QString>

#include <optional>

namespace bm {

// A folder file read on a thread of its own ahead of its load: at the start, "Current & Recent" is
// read and parsed while the application object, the window and the start's steps before the load
// are made and run, which take about as long as the read. The load takes the rows read when the
// file is still the one that was read; otherwise (a step of the start wrote it, a journal's parts
// extend it, the read failed) they are let go and the load reads the file as always, telling what
// it tells. Window thread only, apart from the read itself.

// What a read ahead found: the table, the file's stamp (the same before and after the read), and
// for a file large enough to be saved by parts (folderjournal.h) its SHA-256, worked out beside the
// read as a load works it out.
struct FolderReadAhead {
    TableData table;
    FileStamp stamp;
    PendingDigest digest;
};

// Starts reading the folder file at `path` on a thread of its own; answers at once. A read of the
// same file begun before goes on; a read of another one is let go first.
void readFolderFileAhead(const QString& path);
// The read ahead of `path`, waited for: when the file still has the stamp it had through the read,
// taken; else let go. Nothing (and nothing waited for) when no read of `path` was begun.
std::optional<FolderReadAhead> takeFolderReadAhead(const QString& path);
// A read ahead that no load took, waited for and let go with its memory.
void dropFolderReadAhead();
// Whether a read ahead was begun and is neither taken nor let go yet.
bool folderReadAheadPending();
// For tests: waits until the read ahead has read the file; it stays to be taken.
void waitForFolderReadAheadForTests();

} // namespace bm
