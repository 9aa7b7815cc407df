#include "platform/sha256.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace bm::sha256_test {
namespace {

// The store journals written before (and the recovery reading them) hold Qt's digests: every
// digest must be the same, whether the bytes come at once or piece by piece.
TEST(Sha256, GivesQtsDigestForAnyBytesInAnyPieces)
{
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 131) ^ (i >> 7));
    const QByteArray cases[] = {QByteArray(), QByteArray("abc"), QByteArray("BMTABLE\t1\t1\t56\n\xc3\xa9\x00\tx", 21),
                                large};
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        const QByteArray qt = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(sha256hex(bytes), qt);
        Sha256 pieces;
        for (qsizetype at = 0; at < bytes.size(); at += 65537)
            pieces.add(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(65537, bytes.size() - at)));
        EXPECT_EQ(pieces.hex(), qt);
    }
    EXPECT_EQ(sha256hex("abc"), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

// A hash that takes another's state goes on from the bytes the other had taken, whatever either is
// given afterwards: a copy of the state, not a share of it. The one taken from keeps going, and a
// hash that had bytes of its own forgets them.
TEST(Sha256, AHashTakingAnothersStateGoesOnFromItsBytesAlone)
{
    const QByteArray head(200 * 1024 + 5, 'h');   // past a block boundary, so that state is carried
    const QByteArray tail = "and the rest";
    Sha256 first;
    first.add(head);
    Sha256 second;
    second.add("bytes of its own, forgotten");
    second.takeStateOf(first);
    first.add("another ending");
    second.add(tail);
    EXPECT_EQ(second.hex(), sha256hex(head + tail));
    EXPECT_EQ(first.hex(), sha256hex(head + "another ending"));
    Sha256 fresh;
    Sha256 taker;
    taker.add("x");
    taker.takeStateOf(fresh);
    EXPECT_EQ(taker.hex(), sha256hex({}));
}

TEST(Sha256, AHexDigestMatchesOnlyItsBytesWrittenExactlyAsTheDigestIsWritten)
{
    const QByteArray abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_TRUE(sha256hexMatches("abc", abc));
    EXPECT_TRUE(sha256hexMatches({}, sha256hex({})));
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray hex;
    } misses[] = {
        {"other bytes", "abd", abc},
        {"the last digit changed", "abc", abc.left(63) + 'e'},
        {"the first digit changed", "abc", 'c' + abc.mid(1)},
        {"upper-case digits", "abc", abc.toUpper()},
        {"cut short", "abc", abc.left(62)},
        {"a digit more", "abc", abc + '0'},
        {"nothing", "abc", QByteArray()},
    };
    for (const auto& m : misses) {
        SCOPED_TRACE(m.what);
        EXPECT_FALSE(sha256hexMatches(m.bytes, m.hex));
    }
}

TEST(Sha256, TheFirstPieceWhoseDigestIsAnotherIsFoundWhileTheCallerGoesOn)
{
    const QByteArray a = "first", b = "second", c = "third";
    const QByteArray sa = sha256hex(a), sb = sha256hex(b), sc = sha256hex(c);
    using Pieces = std::vector<std::pair<QByteArrayView, QByteArrayView>>;
    const struct {
        const char* what;
        Pieces pieces;
        size_t first;
    } cases[] = {
        {"none", {}, 0},
        {"all hold", {{a, sa}, {b, sb}, {c, sc}}, 3},
        {"the second is another's", {{a, sa}, {b, sc}, {c, sc}}, 1},
        {"the first and the last are others'", {{a, sb}, {b, sb}, {c, sa}}, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(firstSha256Mismatch(t.pieces).get(), t.first);
    }
}

} // namespace
} // namespace bm::sha256_test
