#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bm {

// A zip archive that cannot be read, written or used as asked. kind tells a damaged archive (not a
// zip file, cut short, a member that fails its check sum or is larger than it may be) from one that
// could not be opened or written, a member that is not there and a member whose name is no plain
// file name.
class ZipArchiveError : public std::runtime_error
{
public:
    enum class Kind { Damaged, Unreadable, Unwritable, NoSuchMember, UnsafeName };
    ZipArchiveError(Kind kind, const QString& fileName, const QString& detail);

    Kind kind() const { return m_kind; }
    const QString& fileName() const { return m_fileName; }
    // One sentence for the seller, naming the archive.
    QString message() const;

private:
    Kind m_kind;
    QString m_fileName;
    QString m_detail;
};

// Whether a member name is a plain file name that stays in the folder it is extracted to: not
// empty, no slash or backslash, not "." or "..", no control character, at most 255 bytes.
bool isSafeMemberName(const QString& name);

// A standard zip archive of named members (what any zip tool opens), read whole into memory and
// written whole: the grid's archive functions (add a file as a member named by its file name,
// extract a member to a path, delete a member). The archive is read and every member's check sum
// verified when it is opened, so a damaged archive is reported before anything is taken from it;
// changes are kept until save(), which writes the new archive atomically (an interrupted save leaves
// the old archive whole).
class ZipArchive
{
public:
    // The largest a member may be once unpacked, and all of them together: an archive claiming more
    // is refused as damaged before anything is unpacked.
    static constexpr qint64 kDefaultMaxMemberBytes = qint64(64) << 20;
    static constexpr qint64 kMaxTotalBytes = qint64(1) << 30;

    // Opens the archive at `path` (Damaged, Unreadable); an absent file opens as a new, empty archive
    // that save() creates.
    explicit ZipArchive(const QString& path, qint64 maxMemberBytes = kDefaultMaxMemberBytes);
    // The same from bytes already read, named `path` in messages and saved there.
    static ZipArchive fromBytes(const QString& path, const QByteArray& bytes,
                                qint64 maxMemberBytes = kDefaultMaxMemberBytes);

    const QString& path() const { return m_path; }
    bool existed() const { return m_existed; }
    // The member names in the archive's order (names as stored, safe or not).
    QStringList members() const;
    // The member of this name: the exact name first, else the one name equal without regard to
    // letter case. A name that two members share without regard to case, neither exactly, is
    // ambiguous and found as none.
    std::optional<QString> findMember(const QString& name) const;
    // A member's content (NoSuchMember).
    QByteArray read(const QString& member) const;

    // Writes the member named like the file name part of `path` (found as findMember does) to
    // `path`, atomically, replacing a file that is there. The caller builds the path; the member
    // only has to bear its file name. NoSuchMember; Unwritable.
    void extract(const QString& path) const;
    // Writes `member` into `folder` under its own name: refused (UnsafeName) for a name that is not
    // a plain file name, so no member can write outside the folder. Answers the path written.
    QString extractInto(const QString& member, const QString& folder) const;

    // Stores the file at `filePath` as the member named by its file name, replacing a member of that
    // name without regard to letter case (Unreadable when the file cannot be read).
    void add(const QString& filePath);
    // Stores bytes as the member `name` (UnsafeName for a name that is no plain file name), replacing
    // a member of that name without regard to letter case.
    void addBytes(const QString& name, const QByteArray& bytes);
    // Removes the member found as findMember finds it; answers whether one went.
    bool remove(const QString& name);

    // Writes the archive to its path atomically (Unwritable). An archive with no members left is
    // deleted instead: a zip file of nothing is no export.
    void save() const;
    // The archive as bytes, as save() writes them.
    QByteArray bytes() const;

private:
    ZipArchive() = default;
    void load(const QByteArray& bytes);
    int indexOf(const QString& name) const;

    QString m_path;
    qint64 m_maxMemberBytes = kDefaultMaxMemberBytes;
    bool m_existed = false;
    std::vector<std::pair<QString, QByteArray>> m_members;
};

} // namespace bm
