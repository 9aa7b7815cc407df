#include "platform/writtendigests.h"

#include "platform/ownthread.h"
#include "platform/tablefileerror.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace bm::writtendigests_test {
namespace {

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray patterned(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed) ^ (i >> 9));
    return bytes;
}

// Files of every size about a step (empty, one byte, a step less one, a step, a step and one, many
// steps), many of them so that the thread has some and the asker the rest: each digest is the
// file's, whichever of them hashed it, asked for in any order and again.
TEST(WrittenFileDigests, EachDigestIsOfItsFileWhoeverHashedIt)
{
    QTemporaryDir dir;
    const int before = ownThreadsAlive();
    constexpr qsizetype kStep = qsizetype(128) << 10;
    const qsizetype sizes[] = {0, 1, kStep - 1, kStep, kStep + 1, 3 * kStep + 17};
    std::vector<QByteArray> contents;
    for (int round = 0; round < 8; ++round)
        for (const qsizetype size : sizes)
            contents.push_back(patterned(size, static_cast<int>(contents.size())));
    WrittenFileDigests digests;
    std::vector<std::size_t> numbers;
    for (size_t i = 0; i < contents.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("m%1").arg(i));
        writeFile(path, contents[i]);
        numbers.push_back(digests.add(path));
    }
    for (size_t i = contents.size(); i-- > 0;) {
        SCOPED_TRACE(i);
        EXPECT_EQ(digests.digest(numbers[i]), sha256Hex(contents[i]));
    }
    EXPECT_EQ(digests.digest(numbers.front()), sha256Hex(contents.front()));
    EXPECT_EQ(ownThreadsAlive(), before) << "the thread has ended once a digest is given";
    EXPECT_THROW(digests.add(dir.filePath(QStringLiteral("m0"))), std::logic_error);
}

// A file that cannot be read back fails its own digest, naming it; the others are given.
TEST(WrittenFileDigests, AFileThatCannotBeReadBackFailsOnlyItsOwnDigest)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good"));
    const QString gone = dir.filePath(QStringLiteral("gone"));
    writeFile(good, "a month\n");
    WrittenFileDigests digests;
    const std::size_t missing = digests.add(gone);
    const std::size_t present = digests.add(good);
    try {
        digests.digest(missing);
        ADD_FAILURE() << "a digest of a file that is not there";
    } catch (const TableFileError& e) {
        EXPECT_EQ(e.kind(), TableFileError::Kind::Unwritable);
        EXPECT_EQ(e.fileName(), gone);
    }
    EXPECT_EQ(digests.digest(present), sha256Hex("a month\n"));
}

// Nobody asks (the change failed before its commit point): the thread ends with the object, and the
// files may go meanwhile.
TEST(WrittenFileDigests, UnaskedTheThreadEndsWithIt)
{
    QTemporaryDir dir;
    const int before = ownThreadsAlive();
    {
        WrittenFileDigests digests;
        for (int i = 0; i < 20; ++i) {
            const QString path = dir.filePath(QStringLiteral("m%1").arg(i));
            writeFile(path, patterned(qsizetype(1) << 20, i));
            digests.add(path);
            if (i % 2 == 1)
                QFile::remove(path);
        }
        EXPECT_EQ(ownThreadsAlive(), before + 1);
    }
    EXPECT_EQ(ownThreadsAlive(), before);
}

} // namespace
} // namespace bm::writtendigests_test
