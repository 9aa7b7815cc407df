#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// What the store's transactions (a record store transaction, a set of whole data files) take of
// its journal: the files a change may name, the file operations of a commit, and the commit through
// the journal itself.
namespace bm {

enum class CommitStep;

namespace storetransaction_detail {

// One file of a journaled change: its new content written to the staged path by `stage` (none: it
// was staged ahead), or, with `remove`, no new content: the file goes.
struct ChangedFile {
    QString path;     // absolute
    QString relative; // "Data/<file>", "Post/Data/<file>" or an archive month file
    bool remove = false;
    std::function<void(const QString& staged)> stage;
    QByteArray sha256;     // hex, of content known ahead (staged from bytes, or a second name of a file whose
                           // digest the store kept); empty: read from the staged file
    bool unsynced = false; // staged ahead without a sync of its own: synced before the commit point
    // Or the digest worked out elsewhere (behind the writing), asked for once the staged files are
    // synced, right before the commit point; what it throws stops the change there.
    std::function<QByteArray()> digestLater = {};
};

void step(CommitStep s, int index = -1);
void keepPermissions(const QString& path, const QString& staged);
bool exists(const QString& path);
void removeQuietly(const QString& path);
void stageSecondName(const QString& staged, const QString& source);
bool isDataFilePath(const QString& relative);
bool isJournalFilePath(const QString& relative);
QString relativeToApp(const QString& path);
QString absolutePath(const QString& relative);
// Whether a change's journal says "prepare" before its files are staged. A change whose files all lie
// in \Data, beside the journal, may go without: a start that finds no journal removes what it staged,
// and the sync of \Data that brings the "commit" journal's name to the disk brings the staged names too.
enum class PrepareRecord { Written, Skipped };

void commitJournaled(std::vector<ChangedFile>& files, const std::function<void()>& undone,
                     const std::function<void()>& leftCommitted, PrepareRecord prepare = PrepareRecord::Written);
void finishCommit(const std::vector<ChangedFile>& files);

} // namespace storetransaction_detail

} // namespace bm
