/*
 * Checks that a category table file becomes a list of entries linked by keys, and that a malformed
 * file is refused as a whole with a message naming the row. An entry's key is its name, a bar and
 * its number; a child row repeats its parent's key, and from these links come the path and the
 * answer whether an entry is a leaf. The tests write small tables to disk and read them back
 * through readcategorytable.
 */
#include "listingkit.h"

#include "listing/categoryfile.h"

namespace bm::categoryfile_test {

using listing_test::ListingTest;
using listing_test::writeBytes;
using listing_test::writeTable;

namespace {

// The first row a category file needs; a table without it is refused.
const QStringList kKeys = {"Name", "Parent", "CatNumber", "ParentNumber"};

} // namespace

TEST_F(ListingTest, ACategoryFileGivesItsEntriesTheirKeysPathsAndLeaves)
{
    const QString path = appFile(QStringLiteral("Post/Config/ebaycats.dat"));
    writeTable(path, {kKeys,
                      {"Pottery & Glass", "", "", ""},
                      {"Glass", "Pottery & Glass|", "50693", ""},
                      {"Art Glass", "Glass|50693", "4700", "50693"},
                      {"Paperweights", "Glass|50693", "4704", "50693"},
                      {"Stamps", "", "260", ""}});
    const CategoryTable table = readcategorytable(path);
    // The key row is no entry, so entries[0] is the file's second row. A header has no number,
    // hence its key ends in the bar.
    ASSERT_EQ(table.entries.size(), 5u);
    EXPECT_EQ(table.entries[0].nodeKey(), QStringLiteral("Pottery & Glass|"));
    EXPECT_EQ(table.entries[2].nodeKey(), QStringLiteral("Art Glass|4700"));
    EXPECT_EQ(table.pathOf(2), QStringLiteral("Pottery & Glass\\Glass\\Art Glass"));
    EXPECT_EQ(table.pathOf(4), QStringLiteral("Stamps"));
    EXPECT_TRUE(table.isLeaf(QStringLiteral("Art Glass|4700")));
    EXPECT_FALSE(table.isLeaf(QStringLiteral("Glass|50693")));
    // A top-level entry counts as a leaf when no row names it as parent.
    EXPECT_TRUE(table.isLeaf(QStringLiteral("Stamps|260")));
}

// Rows are counted from 1 with the key row included, so the two Antiques headers are rows 2 and 4.
// A parent must come before its children, and a name may hold neither the bar that ends it in a
// key nor the backslash that parts a path.
TEST_F(ListingTest, AMalformedCategoryFileIsRefusedNamingTheRowAndNeverBuildsHalfATree)
{
    const struct {
        const char* name;
        std::vector<QStringList> rows;
        const char* says;
    } cases[] = {
        {"two headers of one name", {kKeys, {"Antiques", "", "", ""}, {"Art", "", "", ""}, {"Antiques", "", "", ""}},
         "row 4 repeats the category Antiques| of row 2"},
        {"a parent that comes later", {kKeys, {"Vases", "Glass|5", "7", "5"}, {"Glass", "", "5", ""}},
         "row 2 names a parent"},
        {"a name that cuts its key apart", {kKeys, {"Art|Deco", "", "12", ""}}, "row 2 has a name"},
        {"a name that cuts its path apart", {kKeys, {"Art\\Deco", "", "12", ""}}, "row 2 has a name"},
        {"a number that is no number", {kKeys, {"Art", "", "12a", ""}}, "not a number"},
        {"an empty name", {kKeys, {"", "", "12", ""}}, "row 2 has no name"},
        {"no key row", {{"Antiques", "", "", ""}}, "lacks"},
        {"nothing at all", {}, "no key row"},
    };
    const QString path = appFile(QStringLiteral("Post/Config/ebaycats.dat"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rows.empty())
            writeBytes(path, "BMTABLE\t1\t0\t0\nEND\n");
        else
            writeTable(path, c.rows);
        try {
            readcategorytable(path);
            ADD_FAILURE() << "read";
        } catch (const TableFileError& e) {
            EXPECT_EQ(e.kind(), TableFileError::Kind::Damaged);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
    }
    // Faults of the file format itself: text that is no table, an absurd row count, and three rows
    // claimed with one present and no END line. Here only the exception type matters, not the
    // message.
    for (const QByteArray& foreign : {QByteArray("Name\tParent\n"), QByteArray("BMTABLE\t1\t999999999\t4\nEND\n"),
                                      QByteArray("BMTABLE\t1\t3\t4\nName\tParent\tCatNumber\tParentNumber\n")}) {
        writeBytes(path, foreign);
        EXPECT_THROW(readcategorytable(path), TableFileError) << foreign.toStdString();
    }
}

} // namespace bm::categoryfile_test
