#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

namespace bm {

// The SHA-256 of files written whole one after another (the months of an archiving, staged without
// a sync of their own), worked out on one thread of their own for all of them, which reads each
// file back from the page cache while the writer goes on to the next: the writer never hashes, and
// nothing it writes is copied or held for the hash. The thread works behind the caller (a few
// steps of niceness down). Whoever asks for a digest first stops it and hashes on its own thread
// every file the thread has not finished (the one in hand read again from its start), so the asker
// never waits for a thread that a busy machine gives no processor; it then waits only for the
// thread to end, which once told stops within a step of 128 KiB. Where no thread can be started,
// every file is hashed when the first digest is asked for. A digest is of the file as it lies when
// it is read, so nothing may write a file after it is added.
class WrittenFileDigests
{
public:
    WrittenFileDigests();
    // Stops the thread without hashing what is left (the digests are not wanted) and waits for it
    // to end: the files may go once it has returned.
    ~WrittenFileDigests();
    WrittenFileDigests(const WrittenFileDigests&) = delete;
    WrittenFileDigests& operator=(const WrittenFileDigests&) = delete;

    // The file `path` is written whole; answers the number its digest is asked for by. Starts the
    // thread with the first file; throws std::logic_error once a digest was asked for.
    std::size_t add(const QString& path);
    // The digest (hex) of the file numbered `file` as read back. The first call stops the thread and
    // hashes the rest; later calls answer at once. Throws TableFileError(Unwritable) naming the file
    // when it could not be read back (only the file that could not).
    QByteArray digest(std::size_t file);

private:
    struct State;
    void settle();

    std::unique_ptr<State> m_state; // the thread's too, until it ends
};

} // namespace bm
