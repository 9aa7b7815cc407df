// Zip archives (the inventory's export files, which come from other copies and other zip tools): an
// archive is read whole or refused as damaged, never in part; what reads back writes back to the same
// members; and no member, whatever its name, is written anywhere but directly into the folder it is
// extracted to.

#include "fuzzsupport.h"

#include "platform/ziparchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

void stop(const char* why)
{
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

// Small, so an input that claims more than it holds is refused early and the run stays fast.
constexpr qint64 kMaxMember = qint64(1) << 20;

std::vector<std::pair<QString, QByteArray>> contentOf(const bm::ZipArchive& archive)
{
    std::vector<std::pair<QString, QByteArray>> members;
    for (const QString& name : archive.members())
        members.emplace_back(name, archive.read(name));
    return members;
}

// Every path under the fuzzer's own temporary folder (the application folder's parent) but those
// directly in `folder`.
QStringList everythingOutside(const QString& folder)
{
    QStringList paths;
    QDirIterator it(QFileInfo(bm::g().apppath).path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).path() != folder)
            paths << path;
    }
    paths.sort();
    return paths;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bm::fuzz::bytesOf(data, size);
    const QString path = bm::fuzz::writeInput(QStringLiteral("Post/Export/fuzz.dat"), bytes);
    std::optional<bm::ZipArchive> archive;
    try {
        archive.emplace(path, kMaxMember);
    } catch (const bm::ZipArchiveError& e) {
        if (e.kind() != bm::ZipArchiveError::Kind::Damaged)
            stop("a damaged archive was reported as something else");
        // The same bytes from memory are refused alike.
        try {
            bm::ZipArchive::fromBytes(path, bytes, kMaxMember);
            stop("bytes refused from the file were read from memory");
        } catch (const bm::ZipArchiveError&) {
        }
        return 0;
    }

    const QStringList names = archive->members();
    for (const QString& name : names) {
        if (archive->read(name).size() > kMaxMember)
            stop("a member larger than allowed was read");
    }

    // Extraction writes a safe name directly into the folder and refuses every other one.
    const QString folder = bm::g().apppath + QStringLiteral("/Post/Data");
    bm::fuzz::emptyFolder(QStringLiteral("Post/Data"));
    const QStringList before = everythingOutside(folder);
    for (const QString& name : names) {
        try {
            const QString written = archive->extractInto(name, folder);
            if (!bm::isSafeMemberName(name))
                stop("a member whose name is no plain file name was extracted");
            if (QFileInfo(written).absolutePath() != QFileInfo(folder).absoluteFilePath())
                stop("a member was written outside its folder");
        } catch (const bm::ZipArchiveError& e) {
            if (bm::isSafeMemberName(name) && e.kind() == bm::ZipArchiveError::Kind::UnsafeName)
                stop("a plain member name was refused");
        }
    }
    if (everythingOutside(folder) != before)
        stop("extraction wrote beside the folder it was given");
    bm::fuzz::emptyFolder(QStringLiteral("Post/Data"));

    // What was read is written back and reads back the same, member for member.
    QByteArray written;
    try {
        written = archive->bytes();
    } catch (const bm::ZipArchiveError& e) {
        if (e.kind() != bm::ZipArchiveError::Kind::Unwritable)
            stop("a failed write was reported as something else");
        return 0;
    }
    try {
        const bm::ZipArchive back = bm::ZipArchive::fromBytes(path, written, kMaxMember);
        if (contentOf(back) != contentOf(*archive))
            stop("an archive written back does not hold what was read");
    } catch (const bm::ZipArchiveError&) {
        stop("an archive the program wrote does not read back");
    }
    return 0;
}
