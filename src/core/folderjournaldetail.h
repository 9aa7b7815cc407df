#pragma once

#include "core/failure.h"
#include "platform/rowbytes.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>

#include <future>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QTimer;

// What the folder journal's steps share: its state, its entries as read back, and the functions
// one step calls of another. The journal is written (folderjournal.cpp), read back
// (folderjournalread.cpp), applied to the folder files at a load and at the start's recovery
// (folderjournalreplay.cpp) and written into them by the checkpoint (folderjournalcheckpoint.cpp).
// Nothing but those includes it.
namespace bm {

class Grid;
enum class JournalStep;

namespace folderjournal_detail {

const QByteArray kEntryMagic = QByteArrayLiteral("BMCHG");
// Version 2 names the file a part extends by the SHA-256 of its bytes; version 1, still read, by its
// stamp, which a copy of the data folder does not keep.
const QByteArray kEntryVersion = QByteArrayLiteral("2");
const QByteArray kStampedVersion = QByteArrayLiteral("1");
constexpr qint64 kDefaultMinimum = 512 * 1024;
// A folder's parts are checkpointed once they pass a quarter of its file: replaying them then costs
// less than a share of the file's own reading, and the journal stays small beside the files.
constexpr qint64 kShareDivisor = 4;
// The journal as a whole (stale parts of checkpointed folders included) is emptied past this.
constexpr qint64 kJournalCap = 64 * 1024 * 1024;
constexpr int kIdleMs = 3000;
// The digest of a marker that names no file: the parts of its file before it count for no file
// from then on. Written before the first part of a file whose earlier events the journal still
// holds (so that a file put back with the bytes an earlier marker names is not taken for the file
// that marker's rename never replaced), and after parts set aside because their file was replaced
// from outside.
const QByteArray kNoFileDigest(64, '0');

struct LiveFile {
    FileStamp stamp;     // of the folder file the parts extend
    qint64 bytes = 0;    // of those parts
    QByteArray digest;   // of that file's bytes (what the parts name it by)
    FileStamp other;     // a file in its place found to hold other bytes (not hashed again)
    bool replacing = false;   // its marker is written: the store is putting a file holding the parts in its place
};

// A folder file with its parts applied by the start's replay, kept until a load or the checkpoint
// takes it, so that neither reads the file and the journal again.
struct Replayed {
    FileStamp stamp;
    int cols = 0;
    std::vector<RowBytes> rows;
};

struct State {
    QString apppath;
    std::unique_ptr<AppendFile> file;
    qint64 journalBytes = 0;
    QHash<QString, LiveFile> live;   // folder file (absolute) -> its parts that count
    // Folder file -> the digest of the bytes the store's last load of it read, with the stamp the
    // file had before and after that read: the first journaled save after the load names its file
    // by it without reading the file again. A load's digest is still being worked out when the load
    // ends: the save that needs it waits for it then.
    QHash<QString, std::pair<FileStamp, PendingDigest>> loaded;
    std::map<QString, Replayed> replayed;
    // The folder files the journal holds any event of (a part, a marker), counted or not.
    QSet<QString> named;
    // Folder files whose parts were set aside while no copy of the journal could be kept: they stay
    // in it, and no new part of the file is written after them, until the journal itself goes aside.
    QSet<QString> unkept;
};

struct Part {
    QString relative;
    // A version 2 part names the file it extends by its digest and its stamp (the same file on this
    // computer, read without hashing it); a marker ("M") says that file was about to be replaced by
    // one that holds every part before it.
    bool marker = false;
    bool stamped = false;   // version 1: by its stamp alone
    QByteArrayView base;
    FileStamp stamp;
    int cols = 0;
    int keyCol = 0;
    QByteArrayView rows;   // its "D", "R" and "A" lines
    size_t entry = 0;      // the journal entry it belongs to
};

// An entry as its head line frames it: its payload and the checksum the head line gives for it.
struct Entry {
    QByteArrayView payload;
    QByteArrayView sum;
    bool stamped = false;
    qsizetype end = 0;     // past its closing line feed
};

struct ReadJournal {
    // The journal's bytes in one block: the rows the replay takes are slices of it, not copies.
    std::unique_ptr<RowBlock> block;
    QByteArrayView bytes;
    std::vector<Part> parts;
    bool damagedTail = false;
    qsizetype wholeBytes = 0;   // up to the end of the last whole entry
    // Until finishReadingJournal: the entries framed, whether a head line that does not hold ended
    // them, the first whose payload is not parts, and the first whose checksum fails (worked out on
    // a thread of its own; declared last, so that it is waited for before the block goes).
    std::vector<Entry> entries;
    bool headBroke = false;
    size_t firstUnparsed = 0;
    std::future<size_t> firstMismatch;
};

// A folder file with its parts applied, or a reason why they do not fit it.
struct Applied {
    std::vector<RowBytes> rows;
    int cols = 0;
    QString problem;
};

// The journal's state and its writing.
quint64& generation();
State& state();
// Keeps the digest of a load in `loaded`, moved in: QHash::insert copies its value, and the copy's
// temporary going would wait for the worker, so that the load waited for the digest after all.
void keepLoadedDigest(const QString& path, const FileStamp& stamp, PendingDigest&& sha256);
qint64& minimum();
void step(JournalStep s);
QString relativeOf(const QString& path);
bool isDataFile(const QString& relative);
QByteArrayView keyOf(const RowBytes& line, int keyCol);
QByteArrayView fileRowKey(const RowBytes& line, int cols, int keyCol);
void closeJournal(State& s);
void removeJournal(State& s);
void cutJournal(const QString& path, qsizetype wholeBytes);
QByteArray baseDigestOf(const QString& path, const FileStamp& stamp);
QByteArray hashOfFile(const QString& path, const FileStamp& stamp);
bool extendsFile(const QString& path, LiveFile& live);
LiveFile* liveFileOf(State& s, const QString& path);
QByteArray closingMarker(const QString& path);
bool startsFile(const QString& path, const FileStamp& stamp, const QByteArray& digest, QByteArray& before);
bool journalable(const Grid& grid, const QString& path, bool& newFile);
QByteArray writeKeyRowFile(const Grid& grid, const QString& path);
void tellPartsSetAside(const QString& relative, const QString& why, const QString& keptAs);
// The same box, handed back (the start's replay tells its caller).
Failure partsSetAside(const QString& relative, const QString& why, const QString& keptAs);
void writeCheckpoint(const Grid& grid, const QString& path);
void forgetHeldFile(Grid& grid);

// Reading it back.
ReadJournal startReadingJournal(const QString& path);
void finishReadingJournal(ReadJournal& read);
ReadJournal readJournal(const QString& path);

// Applying its parts to a folder file.
Applied applyParts(const ReadJournal& read, TableData data, const std::vector<const Part*>& parts);
Applied applyParts(const ReadJournal& read, const QString& path, const std::vector<const Part*>& parts);
void writeApplied(Applied& applied, const QString& path);
std::vector<const Part*> liveParts(const ReadJournal& read, const QString& path, const LiveFile& live);
bool onlyAddRows(const std::vector<const Part*>& parts);

// The checkpoint at idle.
QTimer*& idleTimerMade();

} // namespace folderjournal_detail

} // namespace bm
