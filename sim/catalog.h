#pragma once

#include "sim/site.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace bm::sim {

// Every page of every site, and the eBay variables table made from them: the table the simulator
// serves comes from the same declarations that route and render its pages.
class Catalog
{
public:
    // Every site module adds its pages. Throws std::runtime_error on a broken build (a fixture
    // missing, a key declared twice).
    Catalog();

    const std::vector<Page>& pages(Site site) const { return m_pages[static_cast<size_t>(siteIndex(site))]; }

    // The table: a title row, every row the pages declare, then the rows of the keys whose pages the
    // simulator does not serve yet (fixtures/ebayvars-pending.tsv). Key and five columns each, with
    // the sites' addresses filled in.
    std::vector<QStringList> tableRows(const SiteAddresses& sites) const;
    QByteArray tableBytes(const SiteAddresses& sites) const;
    // The keys whose rows the pages declare, in table order.
    QStringList servedKeys() const;

    // The table-file bytes (tablewriter.h) of a TSV text (one row per line, cells copied as they are).
    static QByteArray tableFromTsv(const QString& tsv);

private:
    std::array<std::vector<Page>, kSiteCount> m_pages;
    std::vector<QStringList> m_pending;
};

} // namespace bm::sim
