/*
 * Resolves a relative name against the disk whatever its letter case, one part at a time, since
 * each part is looked for in the folder the earlier parts led to. casefile asks the thread's
 * current batch first, falls back to matchEntry and stores that answer in the batch. Batches form
 * a stack through m_outer, so they must end in the reverse order of their making, on the thread
 * that made them.
 */
#include "core/casefile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace bm {

namespace casefile_detail {

// The batch each thread runs, innermost first.
thread_local CaseFileBatch* t_batch = nullptr;

// The entry of `folder` spelt `name` ignoring letter case; `name` itself when it exists as
// spelt or nothing matches.
QString matchEntry(const QString& folder, const QString& name)
{
    if (QFileInfo::exists(folder + QLatin1Char('/') + name))
        return name;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

QString batchKey(const QString& folder, const QString& part)
{
    // The parts casefile passes hold no '/', so the last slash marks where the folder ends and two
    // different pairs cannot share a key.
    return folder + QLatin1Char('/') + part;
}

} // namespace casefile_detail

CaseFileBatch::CaseFileBatch()
    : m_outer(casefile_detail::t_batch)
{
    casefile_detail::t_batch = this;
}

CaseFileBatch::~CaseFileBatch()
{
    casefile_detail::t_batch = m_outer;
}

const QString* CaseFileBatch::matchOf(const QString& folder, const QString& part) const
{
    const auto it = m_entries.constFind(casefile_detail::batchKey(folder, part));
    // The pointer leads into the hash and may dangle after a later insert, so the value has to be
    // copied before keep is called.
    return it == m_entries.cend() ? nullptr : &*it;
}

void CaseFileBatch::keep(const QString& folder, const QString& part, const QString& entry)
{
    m_entries.insert(casefile_detail::batchKey(folder, part), entry);
}

const QStringList* CaseFileBatch::listingOf(const QString& query) const
{
    const auto it = m_listings.constFind(query);
    return it == m_listings.cend() ? nullptr : &*it;
}

void CaseFileBatch::keepListing(const QString& query, const QStringList& names)
{
    m_listings.insert(query, names);
}

CaseFileBatch* CaseFileBatch::current()
{
    return casefile_detail::t_batch;
}

QString casefile(const QString& base, const QString& relative)
{
    QString path = base;
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    CaseFileBatch* batch = CaseFileBatch::current();
    for (const QString& part : parts) {
        // Only the innermost batch is asked; what an outer one has matched is not consulted.
        const QString* known = batch ? batch->matchOf(path, part) : nullptr;
        const QString entry = known ? *known : casefile_detail::matchEntry(path, part);
        if (batch && !known)
            batch->keep(path, part, entry);
        // With base "/data/", relative "Config\Templates" and a folder "config" on disk, path goes
        // from "/data" to "/data/config", and "Templates" is then looked for in there.
        path += QLatin1Char('/') + entry;
    }
    return path;
}

} // namespace bm
