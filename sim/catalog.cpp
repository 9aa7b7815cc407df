/*
 * Gathers the pages that the site modules declare and turns their variable rows into the table the
 * simulator serves. The constructor does the gathering once: it runs the modules against a router
 * for their site, then loads the pending rows and checks them against the keys already declared.
 * After that the stored lists stay as they are, and the table methods walk them in that order to
 * build text rows for the table-file writer.
 */
#include "sim/catalog.h"

#include "sim/tablewriter.h"

#include <QSet>

#include <stdexcept>

namespace bm::sim {

namespace catalog_detail {

// Blank lines at the end are dropped, so a final line break adds no row, but a blank line between
// two rows stays a row.
std::vector<QStringList> tsvRows(const QString& tsv)
{
    std::vector<QStringList> rows;
    for (QString line : tsv.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        rows.push_back(line.split(QLatin1Char('\t')));
    }
    while (!rows.empty() && rows.back().join(QString()).trimmed().isEmpty())
        rows.pop_back();
    return rows;
}

// Pads a short row to the key and five columns; a longer row passes uncut.
QStringList sixCells(QStringList cells)
{
    while (cells.size() < 6)
        cells.append(QString());
    return cells;
}

} // namespace catalog_detail

Catalog::Catalog()
{
    using namespace catalog_detail;
    // The router lives for one call, so its pages are copied out. The order of the calls below is
    // the page order within a site, and so the row order of the table.
    const auto add = [this](Site site, void (*module)(SiteRouter&)) {
        SiteRouter router(site);
        module(router);
        auto& pages = m_pages[static_cast<size_t>(siteIndex(site))];
        pages.insert(pages.end(), router.pages().begin(), router.pages().end());
    };
    add(Site::Vendor, addControlPages);
    add(Site::Vendor, addVendorSite);
    add(Site::Ebay, addEbaySite);
    add(Site::PayPal, addPayPalSite);
    add(Site::Postal, addPostalSite);
    add(Site::Ups, addUpsSite);
    add(Site::FedEx, addFedExSite);
    for (Site site : kSites)
        add(site, addTestPages);

    // Keys are compared in lower case, so a pending key that differs from a served one only in
    // case still stops the build.
    QSet<QString> served;
    for (const QString& key : servedKeys())
        served.insert(key.toLower());
    std::vector<QStringList> pending = tsvRows(QString::fromUtf8(fixture(QStringLiteral("ebayvars-pending.tsv"))));
    if (!pending.empty())
        pending.erase(pending.begin());  // titles
    for (const QStringList& row : pending) {
        if (served.contains(row.value(0).toLower()))
            throw std::runtime_error("ebayvars-pending.tsv still lists \"" + row.value(0).toStdString()
                                     + "\", whose page the simulator serves");
        m_pending.push_back(sixCells(row));
    }
}

QStringList Catalog::servedKeys() const
{
    QStringList keys;
    for (const auto& pages : m_pages) {
        for (const Page& page : pages) {
            for (const VarsRow& row : page.rows)
                keys.append(row.key);
        }
    }
    return keys;
}

std::vector<QStringList> Catalog::tableRows(const SiteAddresses& sites) const
{
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("key"), QStringLiteral("column 1"), QStringLiteral("column 2"),
                    QStringLiteral("column 3"), QStringLiteral("column 4"), QStringLiteral("column 5")});
    for (const auto& pages : m_pages) {
        for (const Page& page : pages) {
            for (const VarsRow& row : page.rows) {
                QStringList cells{row.key};
                for (int c = 1; c <= 5; ++c)
                    cells.append(sites.fill(row.col(c)));
                rows.push_back(cells);
            }
        }
    }
    for (const QStringList& row : m_pending) {
        QStringList cells;
        for (const QString& cell : row)
            cells.append(sites.fill(cell));
        rows.push_back(cells);
    }
    return rows;
}

QByteArray Catalog::tableBytes(const SiteAddresses& sites) const
{
    return tableFileBytes(tableRows(sites));
}

QByteArray Catalog::tableFromTsv(const QString& tsv)
{
    return tableFileBytes(catalog_detail::tsvRows(tsv));
}

} // namespace bm::sim
