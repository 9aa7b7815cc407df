#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <future>
#include <utility>
#include <vector>

namespace bm {

// SHA-256, worked out by OpenSSL's libcrypto at the processor's own SHA instructions where it has
// them: the store journal tells every file a change creates by it, and a change of many new files
// (an archiving's month files) hashes as many bytes as it writes. Qt's own SHA-256 gives the same
// digest several times slower.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(QByteArrayView bytes);
    // This hash made the same as `other`: the bytes it has taken so far become this one's, and each
    // goes on from there on its own.
    void takeStateOf(const Sha256& other);
    // The digest in lower-case hex, as QCryptographicHash's toHex() writes it. Ends the hash.
    QByteArray hex();

private:
    struct Context;
    Context* m_context;
};

// The digest of `bytes` in lower-case hex.
QByteArray sha256hex(QByteArrayView bytes);
// Whether `hex` is sha256hex(bytes), without making either (a journal's reader checks thousands of
// entries in a row). Safe on any thread.
bool sha256hexMatches(QByteArrayView bytes, QByteArrayView hex);
// The first of `pieces` (bytes, and the hex digest they should have) whose digest is another (their
// count when none), worked out on a thread of its own, so that the caller reads on meanwhile; where
// no thread can be started, when the answer is asked for. The bytes must stay until it is given.
std::future<size_t> firstSha256Mismatch(std::vector<std::pair<QByteArrayView, QByteArrayView>> pieces);

} // namespace bm
