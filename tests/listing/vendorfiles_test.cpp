/*
 * Follows the vendor's files from download to use: bytes are fetched from the simulator, saved
 * under the test's application folder and parsed from there by the readers for categories and item
 * specifics. The second test depends on both kinds at once, since an item-specifics file is of use
 * only if its name matches the path of a category on the same site.
 */
#include "listingkit.h"

#include "listing/categoryfields.h"
#include "listing/categoryfile.h"
#include "platform/transfer.h"
#include "sim/server.h"

#include <QRegularExpression>
#include <QUrl>

#include <memory>

namespace bm::vendorfiles_test {

using listing_test::ListingTest;
using listing_test::writeBytes;

// The vendor's category and item-specifics files as the simulator serves them, read by the
// program's own readers: what a seller downloads, the poster can use.
class VendorFiles : public ListingTest
{
protected:
    void SetUp() override
    {
        ListingTest::SetUp();
        sim = std::make_unique<sim::Server>();
        ASSERT_TRUE(sim->start());
    }
    void TearDown() override { sim->stop(); }

    QByteArray get(const QString& path)
    {
        Transfer transfer(QStringLiteral("test"));
        transfer.setRequestTimeout(10);
        return transfer.getBytes(QUrl(sim->baseUrl() + path));
    }
    // A served file saved where the seller saves it, and read back by the program.
    CategoryTable categories(const QString& path, const QString& saved)
    {
        const QString file = appFile(QStringLiteral("Post/Config/") + saved);
        writeBytes(file, get(path));
        return readcategorytable(file);
    }

    std::unique_ptr<sim::Server> sim;
};

TEST_F(VendorFiles, TheCategoryFilesOfBothSitesReadWhole)
{
    const CategoryTable us = categories(QStringLiteral("/ebaycats.dat"), QStringLiteral("ebaycats.dat"));
    const CategoryTable uk = categories(QStringLiteral("/ebaycats_UK.dat"), QStringLiteral("ebaycats_UK.dat"));
    // Lower bounds catch a table that was cut short in serving or reading, without tying the test
    // to an exact number of categories.
    EXPECT_GT(us.entries.size(), 250u);
    EXPECT_GT(uk.entries.size(), 150u);
    int leaves = 0;
    // The sum adds 1 for an entry that is a leaf and also has a category number; a leaf without a
    // number is not counted.
    for (const CategoryEntry& entry : us.entries)
        leaves += us.isLeaf(entry.nodeKey()) && !entry.catNumber.isEmpty();
    EXPECT_GT(leaves, 200);
    const QString page = QString::fromLatin1(get(QStringLiteral("/downloadebaycats.htm")));
    EXPECT_TRUE(page.contains(QStringLiteral("/ebaycats_UK.dat")));
}

TEST_F(VendorFiles, EachItemSpecificsFileOnTheVendorsPageReadsAndMatchesACategoryOfItsSite)
{
    const CategoryTable us = categories(QStringLiteral("/ebaycats.dat"), QStringLiteral("ebaycats.dat"));
    const CategoryTable uk = categories(QStringLiteral("/ebaycats_UK.dat"), QStringLiteral("ebaycats_UK.dat"));
    const QString page = QString::fromLatin1(get(QStringLiteral("/itemspecs.htm")));
    // The first capture is the address as linked, the second the text the page shows for it.
    const QRegularExpression link(QStringLiteral("<a href=\"(/itemspecs/[^\"]+)\">([^<]+)</a>"));
    int files = 0;
    for (auto it = link.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString address = match.captured(1);
        // The last part of the address is decoded to get the file's name, so "A%20B" would become
        // "A B". The shown text is still HTML, which is why the name is escaped before the two are
        // compared.
        const QString name = QUrl::fromPercentEncoding(address.section(QLatin1Char('/'), -1).toLatin1());
        const bool ukFile = address.startsWith(QLatin1String("/itemspecs/UK/"));
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(name.toHtmlEscaped(), match.captured(2));
        // Files of the UK site go into a folder of their own, so a name used on both sites would
        // not overwrite the other site's file.
        const QString saved = appFile(QStringLiteral("Post/Item Specifics/") + (ukFile ? QStringLiteral("UK/") : QString()) + name);
        writeBytes(saved, get(address));
        const std::unique_ptr<Grid> table = readitemspecstable(saved);
        EXPECT_GE(table->Rows(), 10);
        EXPECT_TRUE(table->TextMatrix(1, 1).startsWith(QLatin1String("attr")));
        // Some category of the file's site takes it.
        const CategoryTable& site = ukFile ? uk : us;
        // One category is enough, so the loop stops at the first match. The list offered holds
        // just this name, and getting it back means that the category's path takes the file.
        bool matched = false;
        for (int i = 0; i < static_cast<int>(site.entries.size()) && !matched; ++i)
            matched = matchitemspecsfile(site.pathOf(i), {name}) == name;
        EXPECT_TRUE(matched);
        ++files;
    }
    // Without this floor, a page whose links no longer fit the pattern would pass with the loop
    // never entered.
    EXPECT_GE(files, 10);
    EXPECT_GT(itemspecsfilenames(appFile(QStringLiteral("Post/Item Specifics"))).size(), 5);
}

} // namespace bm::vendorfiles_test
