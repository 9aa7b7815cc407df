#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace bm {

// While one lives, the troubleshooting copies (TroubleshootingDump) are written in the order they
// were made on a thread of their own, beside the transfers they record: a batch of posts makes a
// dozen an item, and writing them cost the main thread about a seventh of its time. Whoever reads,
// shows or removes a copy names it through troubleshootingPath(), which first waits for the copies
// still on their way, so it meets the newest one; the scope's end waits for them all. The folder
// \Troubleshooting is made at the start, on the calling thread: the writing thread makes no folder,
// and a copy whose folder went away meanwhile is not written (a copy never stops the conversation
// it records). The thread is woken once a request rather than once a copy (each wake cost the
// batch's thread about as much as masking the copy). Scopes nest: an inner one changes nothing. The thread lives only as long as the
// outermost scope, so a process forked outside every scope inherits no half-held lock of it.
class TroubleshootingCopiesBehind
{
public:
    TroubleshootingCopiesBehind();
    ~TroubleshootingCopiesBehind();
    TroubleshootingCopiesBehind(const TroubleshootingCopiesBehind&) = delete;
    TroubleshootingCopiesBehind& operator=(const TroubleshootingCopiesBehind&) = delete;

    // Hands the copy to the writing thread when a scope lives; false when none does, and the caller
    // writes it itself. The thread is not woken for each copy: the copies made between two requests
    // are written once the next request goes out (startWriting), or when a few dozen wait.
    static bool writeBehind(const QString& path, const QByteArray& bytes);
    // Wakes the writing thread for the copies handed over since it was last woken; called as a
    // request goes out, so that they are written while its answer is awaited. Does nothing when
    // none waits or no scope lives.
    static void startWriting();
    // Returns once every copy handed over so far is written; at once outside a scope.
    static void waitForCopies();

    struct Writer;

private:
    std::unique_ptr<Writer> m_writer;   // null for a nested scope
};

// Writes one copy now, on the calling thread: over its earlier copy in place when that is a private
// file of this user's with no other name, otherwise made anew (with its folder). A copy that cannot
// be written is left unwritten.
void writeTroubleshootingCopy(const QString& path, const QByteArray& bytes);

} // namespace bm
