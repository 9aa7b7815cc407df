#include "core/folderreadahead.h"

#include "core/folderjournaldetail.h"
#include "platform/ownthread.h"

#include <memory>
#include <system_error>
#include <utility>

namespace bm {

namespace folderreadahead_detail {

struct Outcome {
    std::optional<FolderReadAhead> read;   // none when the file was missing, unreadable or damaged
};

struct Ahead {
    QString path;
    std::shared_ptr<Outcome> outcome;
    OwnThread reader;   // last: joined before the outcome goes
};

Ahead& ahead()
{
    static Ahead a;
    return a;
}

// Reads the file as a load of the store reads it: with its SHA-256 beside the read from
// `hashFrom` bytes on, and kept only when no one wrote the file while it was read.
void readInto(const QString& path, qint64 hashFrom, Outcome& outcome)
{
    const FileStamp before = fileStamp(path);
    if (!before.exists)
        return;
    try {
        FolderReadAhead read;
        if (before.size >= hashFrom)
            read.table = readTableFile(path, read.digest);
        else
            read.table = readTableFile(path);
        if (fileStamp(path) != before)
            return;
        read.stamp = before;
        outcome.read = std::move(read);
    } catch (const std::exception&) {
        // The load reads the file again and tells the seller what it finds.
    }
}

// The read waited for; what it found is the caller's.
std::shared_ptr<Outcome> finish()
{
    Ahead& a = ahead();
    a.reader.waitUntilEnded();
    a.path.clear();
    return std::exchange(a.outcome, {});
}

} // namespace folderreadahead_detail

namespace frad = folderreadahead_detail;

void readFolderFileAhead(const QString& path)
{
    frad::Ahead& a = frad::ahead();
    if (a.outcome && a.path == path)
        return;
    dropFolderReadAhead();
    auto outcome = std::make_shared<frad::Outcome>();
    const qint64 hashFrom = folderjournal_detail::minimum();
    try {
        a.reader = OwnThread([path, hashFrom, outcome] { frad::readInto(path, hashFrom, *outcome); });
    } catch (const std::system_error&) {
        return;   // no thread: the load reads the file itself
    }
    a.path = path;
    a.outcome = std::move(outcome);
}

std::optional<FolderReadAhead> takeFolderReadAhead(const QString& path)
{
    const frad::Ahead& a = frad::ahead();
    if (!a.outcome || a.path != path)
        return std::nullopt;
    const std::shared_ptr<frad::Outcome> outcome = frad::finish();
    if (!outcome->read || fileStamp(path) != outcome->read->stamp)
        return std::nullopt;
    return std::move(outcome->read);
}

void dropFolderReadAhead()
{
    if (frad::ahead().outcome)
        frad::finish();
}

bool folderReadAheadPending()
{
    return frad::ahead().outcome != nullptr;
}

void waitForFolderReadAheadForTests()
{
    frad::ahead().reader.waitUntilEnded();
}

} // namespace bm
