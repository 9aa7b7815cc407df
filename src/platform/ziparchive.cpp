/*
 * Reads a zip archive whole into a list of name and content pairs, changes that list in memory and
 * writes it out whole again. Opening by path and opening from bytes both go through load(), which
 * unpacks and checks each member; libzip is needed again only when bytes() builds a new archive
 * from the list. Reading, extracting and removing look names up through indexOf(), so they agree
 * on which member a name means. Added and removed members reach the disk only with save(). Errors
 * of libzip and of the file helpers leave as ZipArchiveError.
 */
#include "platform/ziparchive.h"

#include "platform/tablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace bm {

namespace ziparchive_detail {

// Copies the text, because the string libzip returns belongs to the error object and goes when
// ErrorGuard finishes it.
QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// libzip's own handles, closed on every way out.
struct ErrorGuard {
    zip_error_t error;
    ErrorGuard() { zip_error_init(&error); }
    ~ErrorGuard() { zip_error_fini(&error); }
};
// Frees the archive without writing anything, which suits a read-only archive and one abandoned
// half built. After a successful zip_close the handle is gone already, so bytes() releases the
// pointer first.
struct Discard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
// Gives up one reference; libzip frees the source when the last one goes.
struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

} // namespace ziparchive_detail

namespace zad = ziparchive_detail;

// what() carries the file name as passed in, folders included, while message() shortens it to its
// last part for display.
ZipArchiveError::ZipArchiveError(Kind kind, const QString& fileName, const QString& detail)
    : std::runtime_error((fileName + QStringLiteral(": ") + detail).toStdString())
    , m_kind(kind)
    , m_fileName(fileName)
    , m_detail(detail)
{
}

QString ZipArchiveError::message() const
{
    const QString name = QFileInfo(m_fileName).fileName();
    switch (m_kind) {
    case Kind::Damaged:
        return QStringLiteral("The archive %1 is damaged or is no zip archive (%2).").arg(name, m_detail);
    case Kind::Unreadable:
        return QStringLiteral("The archive %1 cannot be read (%2).").arg(name, m_detail);
    case Kind::Unwritable:
        return QStringLiteral("The archive %1 cannot be written (%2).").arg(name, m_detail);
    case Kind::NoSuchMember:
        return QStringLiteral("The archive %1 holds no %2.").arg(name, m_detail);
    case Kind::UnsafeName:
        return QStringLiteral("The archive %1 holds a member named \"%2\", which is no plain file name; it is not extracted.")
            .arg(name, m_detail);
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return m_detail;
}

bool isSafeMemberName(const QString& name)
{
    // The limit counts UTF-8 bytes, not characters: 127 letters "ä" take 254 bytes and pass, 128
    // take 256 and are refused.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.toUtf8().size() > 255)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

ZipArchive::ZipArchive(const QString& path, qint64 maxMemberBytes)
    : m_path(path)
    , m_maxMemberBytes(maxMemberBytes)
{
    const QFileInfo info(path);
    // Not an error: the list stays empty and m_existed false, and a later save() creates the file
    // once a member was added.
    if (!info.exists())
        return;
    if (!info.isFile())
        throw ZipArchiveError(ZipArchiveError::Kind::Unreadable, path, QStringLiteral("it is no file"));
    // Checked before the read, so an oversized file never gets loaded into memory.
    if (info.size() > kMaxTotalBytes)
        throw ZipArchiveError(ZipArchiveError::Kind::Damaged, path,
                              QStringLiteral("it is larger than any archive of the program (%1 bytes)").arg(info.size()));
    QByteArray bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const TableFileError& e) {
        throw ZipArchiveError(ZipArchiveError::Kind::Unreadable, path, e.detail());
    }
    m_existed = true;
    load(bytes);
}

ZipArchive ZipArchive::fromBytes(const QString& path, const QByteArray& bytes, qint64 maxMemberBytes)
{
    // Uses the private default constructor, so the disk is not touched: `path` serves for messages
    // and for a later save().
    ZipArchive archive;
    archive.m_path = path;
    archive.m_maxMemberBytes = maxMemberBytes;
    archive.m_existed = true;
    archive.load(bytes);
    return archive;
}

// Fills m_members from the archive in `bytes`, or throws Damaged. The contents are unpacked
// copies, so `bytes` need only last for the call.
void ZipArchive::load(const QByteArray& bytes)
{
    const auto damaged = [this](const QString& detail) {
        return ZipArchiveError(ZipArchiveError::Kind::Damaged, m_path, detail);
    };
    if (bytes.isEmpty())
        throw damaged(QStringLiteral("the file is empty"));
    zad::ErrorGuard error;
    // The buffer stays ours: libzip reads it in place and frees nothing.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0,
                                                    &error.error);
    if (source == nullptr)
        throw damaged(zad::zipErrorText(&error.error));
    // ZIP_CHECKCONS asks libzip for its stricter consistency checks at opening. On success the
    // archive owns the source; on failure the source is still ours, hence the free below.
    std::unique_ptr<zip_t, zad::Discard> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error.error));
    if (!archive) {
        zip_source_free(source);
        throw damaged(zad::zipErrorText(&error.error));
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        throw damaged(QString::fromUtf8(zip_strerror(archive.get())));
    // Sum of the claimed sizes so far. It is compared after each addition, so the loop stops at
    // the first member that takes it past the limit.
    qint64 total = 0;
    m_members.clear();
    m_members.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE))
            throw damaged(QString::fromUtf8(zip_strerror(archive.get())));
        const QString name = QString::fromUtf8(stat.name);
        // The sizes the directory claims are checked before anything is unpacked: a small file that
        // claims gigabytes is refused, not filled into memory.
        if (stat.size > static_cast<zip_uint64_t>(m_maxMemberBytes))
            throw damaged(QStringLiteral("its member %1 claims %2 bytes, more than %3").arg(name).arg(stat.size).arg(m_maxMemberBytes));
        total += static_cast<qint64>(stat.size);
        if (total > kMaxTotalBytes)
            throw damaged(QStringLiteral("its members claim more than %1 bytes together").arg(kMaxTotalBytes));
        // Declared after `archive`, so it is closed before the archive is discarded, also when an
        // exception leaves the loop.
        std::unique_ptr<zip_file_t, zad::FileClose> file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
        if (!file)
            throw damaged(QStringLiteral("its member %1 cannot be unpacked: %2").arg(name, QString::fromUtf8(zip_strerror(archive.get()))));
        // May start uninitialized because the loop below either fills every byte or ends in a
        // throw.
        QByteArray content(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        qint64 got = 0;
        // Read one byte past the claimed size, so a member longer than its entry says is caught, and
        // to the end, where the check sum is compared.
        char extra = 0;
        while (true) {
            // With a claimed size of 10, reads go into `content` until `got` is 10, then one byte
            // is asked for into `extra`: 0 bytes back is the proper end, 1 byte back means the
            // member is too long. A member of size 0 starts with `extra` at once.
            char* into = got < content.size() ? content.data() + got : &extra;
            const zip_uint64_t want = got < content.size() ? static_cast<zip_uint64_t>(content.size() - got) : 1;
            const zip_int64_t n = zip_fread(file.get(), into, want);
            if (n < 0)
                throw damaged(QStringLiteral("its member %1 cannot be unpacked: %2").arg(name, QString::fromUtf8(zip_file_strerror(file.get()))));
            if (n == 0)
                break;
            if (got >= content.size())
                throw damaged(QStringLiteral("its member %1 is longer than its entry says").arg(name));
            got += n;
        }
        if (got != content.size())
            throw damaged(QStringLiteral("its member %1 is shorter than its entry says").arg(name));
        m_members.emplace_back(name, std::move(content));
    }
}

QStringList ZipArchive::members() const
{
    QStringList names;
    for (const auto& member : m_members)
        names << member.first;
    return names;
}

// Answers the position in m_members, or -1. An exact match wins even when a name differing only in
// case stands before it. With "a.dat" and "A.DAT" stored, "A.DAT" gives 1, while "A.dat" matches
// both by case folding, counts 2 and gives -1.
int ZipArchive::indexOf(const QString& name) const
{
    int folded = -1;
    int foldedCount = 0;
    for (int i = 0; i < static_cast<int>(m_members.size()); ++i) {
        const QString& stored = m_members[static_cast<size_t>(i)].first;
        if (stored == name)
            return i;
        if (stored.compare(name, Qt::CaseInsensitive) == 0) {
            folded = i;
            ++foldedCount;
        }
    }
    return foldedCount == 1 ? folded : -1;
}

std::optional<QString> ZipArchive::findMember(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        return std::nullopt;
    // Answers the stored spelling, which may differ in letter case from the name asked for.
    return m_members[static_cast<size_t>(i)].first;
}

QByteArray ZipArchive::read(const QString& member) const
{
    const int i = indexOf(member);
    if (i < 0)
        throw ZipArchiveError(ZipArchiveError::Kind::NoSuchMember, m_path, member);
    return m_members[static_cast<size_t>(i)].second;
}

void ZipArchive::extract(const QString& path) const
{
    // Stands outside the try so that NoSuchMember is thrown before the target file is touched.
    const QByteArray content = read(QFileInfo(path).fileName());
    try {
        writeFileAtomically(path, content);
    } catch (const TableFileError& e) {
        // Carries the target path here, not the archive's own path.
        throw ZipArchiveError(ZipArchiveError::Kind::Unwritable, path, e.detail());
    }
}

QString ZipArchive::extractInto(const QString& member, const QString& folder) const
{
    // Comes before the lookup, so an unsafe name is refused as UnsafeName whether or not the
    // archive holds it. The file written takes the spelling passed in, not the stored one.
    if (!isSafeMemberName(member))
        throw ZipArchiveError(ZipArchiveError::Kind::UnsafeName, m_path, member);
    const QString path = QDir(folder).filePath(member);
    // A safe name has no separator, so the path is the folder's own child; checked all the same,
    // since this is the one place a name from outside becomes a path.
    if (QFileInfo(path).absolutePath() != QFileInfo(folder).absoluteFilePath())
        throw ZipArchiveError(ZipArchiveError::Kind::UnsafeName, m_path, member);
    const int i = indexOf(member);
    if (i < 0)
        throw ZipArchiveError(ZipArchiveError::Kind::NoSuchMember, m_path, member);
    try {
        writeFileAtomically(path, m_members[static_cast<size_t>(i)].second);
    } catch (const TableFileError& e) {
        throw ZipArchiveError(ZipArchiveError::Kind::Unwritable, path, e.detail());
    }
    return path;
}

void ZipArchive::add(const QString& filePath)
{
    QByteArray content;
    try {
        content = readWholeFile(filePath);
    } catch (const TableFileError& e) {
        throw ZipArchiveError(ZipArchiveError::Kind::Unreadable, filePath, e.detail());
    }
    addBytes(QFileInfo(filePath).fileName(), content);
}

void ZipArchive::addBytes(const QString& name, const QByteArray& bytes)
{
    if (!isSafeMemberName(name))
        throw ZipArchiveError(ZipArchiveError::Kind::UnsafeName, m_path, name);
    // One member per name as a file system that ignores letter case sees it: "Widget__7.dat" replaces
    // "WIDGET__7.dat", where it keeps the place of the member it replaces.
    for (auto& member : m_members) {
        if (member.first.compare(name, Qt::CaseInsensitive) == 0) {
            // Replaces name and content together, so the member takes the new spelling.
            member = {name, bytes};
            // A loaded archive can hold several names that differ only in case, and this drops the
            // others. With "a.dat", "b.dat" and "A.DAT", adding "A.dat" leaves "A.dat", "b.dat".
            // The matched member is the first match, so nothing before it is erased and its
            // reference stays good; the return then ends a loop whose iterators the erase may have
            // invalidated.
            std::erase_if(m_members, [&](const auto& other) {
                return &other != &member && other.first.compare(name, Qt::CaseInsensitive) == 0;
            });
            return;
        }
    }
    m_members.emplace_back(name, bytes);
}

bool ZipArchive::remove(const QString& name)
{
    // An ambiguous name counts as not found, so nothing is removed and the answer is false.
    const int i = indexOf(name);
    if (i < 0)
        return false;
    m_members.erase(m_members.begin() + i);
    return true;
}

QByteArray ZipArchive::bytes() const
{
    const auto unwritable = [this](const QString& detail) {
        return ZipArchiveError(ZipArchiveError::Kind::Unwritable, m_path, detail);
    };
    zad::ErrorGuard error;
    // An empty buffer source that libzip writes the new archive into. It is declared before
    // `archive` and so outlives it.
    std::unique_ptr<zip_source_t, zad::SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error.error));
    if (!buffer)
        throw unwritable(zad::zipErrorText(&error.error));
    // The archive is made in memory and the buffer kept past zip_close, so that the file is written
    // by the program's own atomic save.
    zip_source_keep(buffer.get());
    std::unique_ptr<zip_t, zad::Discard> archive(zip_open_from_source(buffer.get(), ZIP_CREATE | ZIP_TRUNCATE, &error.error));
    if (!archive) {
        zip_source_free(buffer.get()); // the reference zip_source_keep took
        throw unwritable(zad::zipErrorText(&error.error));
    }
    for (const auto& [name, content] : m_members) {
        // libzip does not copy the content but reads it during zip_close, so m_members must stay
        // unchanged until then.
        zip_source_t* source = zip_source_buffer(archive.get(), content.constData(), static_cast<zip_uint64_t>(content.size()), 0);
        if (source == nullptr)
            throw unwritable(QString::fromUtf8(zip_strerror(archive.get())));
        if (zip_file_add(archive.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // zip_file_add takes over the source only when it succeeds.
            zip_source_free(source);
            throw unwritable(QString::fromUtf8(zip_strerror(archive.get())));
        }
    }
    if (zip_close(archive.get()) != 0)
        throw unwritable(QString::fromUtf8(zip_strerror(archive.get())));
    // zip_close has freed the archive, so the guard must not discard it a second time.
    archive.release();
    // The finished archive now lies in the buffer and is read back in pieces of up to 64 KiB.
    if (zip_source_open(buffer.get()) != 0)
        throw unwritable(zad::zipErrorText(zip_source_error(buffer.get())));
    QByteArray out;
    char chunk[65536];
    while (true) {
        const zip_int64_t n = zip_source_read(buffer.get(), chunk, sizeof chunk);
        if (n < 0) {
            zip_source_close(buffer.get());
            throw unwritable(zad::zipErrorText(zip_source_error(buffer.get())));
        }
        if (n == 0)
            break;
        out.append(chunk, static_cast<qsizetype>(n));
    }
    zip_source_close(buffer.get());
    return out;
}

void ZipArchive::save() const
{
    if (m_members.empty()) {
        // Saving an empty archive whose file does not exist does nothing and succeeds.
        if (QFileInfo::exists(m_path) && !QFile::remove(m_path))
            throw ZipArchiveError(ZipArchiveError::Kind::Unwritable, m_path, QStringLiteral("it cannot be deleted"));
        return;
    }
    // Built completely before the disk is touched, so a failure in libzip leaves the old file as
    // it was.
    const QByteArray content = bytes();
    try {
        writeFileAtomically(m_path, content);
    } catch (const TableFileError& e) {
        throw ZipArchiveError(ZipArchiveError::Kind::Unwritable, m_path, e.detail());
    }
}

} // namespace bm
