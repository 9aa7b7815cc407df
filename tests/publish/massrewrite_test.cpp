#include "inventory/inventorykit.h"
#include "postingkit.h"

#include "core/windowstate.h"
#include "inventory/massedit.h"
#include "listing/postertable.h"
#include "platform/dialogs.h"
#include "publish/convertformat.h"
#include "publish/findreplace.h"
#include "publish/massedits.h"
#include "publish/ui/findreplaceform.h"
#include "publish/ui/masseditcommands.h"
#include "support/filesizelimit.h"
#include "support/scripteddialoghost.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

// The rewrite of saved listings that every mass edit shares, driven to break: listing files that do
// not load, saves that fail, names and values that a file or a cell must carry as they are.
namespace bm::massrewrite_test {

using namespace inventory_test;
using test::ScriptedDialogHost;

class SavedListingFiles : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        windowstate().workarea.show(WorkAreaGrid::Inventory);
    }
    // The inventory anew: one record per (item, type), all of them selected.
    static void records(const std::vector<std::pair<QString, QString>>& items)
    {
        Grid& inv = inventorygrid();
        setupinventorygrid(inv);
        std::vector<int> rows;
        for (const auto& [item, type] : items)
            rows.push_back(addItem(inv, {{invcol::Item, item}, {invcol::Type, type}, {invcol::PostNumber, "77"}}));
        ASSERT_TRUE(saveinventorygrid());
        inv.setSelectedRows(rows);
    }
    static std::unique_ptr<Grid> listing(const QString& path)
    {
        auto grid = std::make_unique<Grid>();
        initpostgrid(*grid);
        loadpostfile(*grid, path);
        return grid;
    }
    static QString column(QStringView key)
    {
        QStringList cells;
        for (int r = 1; r < inventorygrid().Rows(); ++r)
            cells << invcell(inventorygrid(), r, key);
        return cells.join(u',');
    }
    // "Change Template File" answered Yes with `path`, the failures and the count expected.
    static void changeTemplate(const QString& path, const QString& failures, const QString& count)
    {
        ScriptedDialogHost host;
        host.expectOpenFile(path, QStringLiteral("Choose Template File"));
        host.expectMessage("Confirm Change Template File", "Change Template File for Selected Items?", MsgResult::Yes);
        if (!failures.isEmpty())
            host.expectMessage("Error Editing Inventory", test::containing(failures), MsgResult::Ok);
        host.expectMessage("Inventory Changes Applied", count, MsgResult::Ok);
        changetemplateselected();
        EXPECT_EQ(host.pending(), 0);
    }
};

// A listing file that does not load (cut short, empty, foreign, of another table's shape, a folder
// where the file should be) is named before the count, left byte for byte as it was, and not
// counted; the listing beside it is changed, and every selected record loses its pre-post.
TEST_F(SavedListingFiles, AListingThatDoesNotLoadIsLeftAsItIsNamedAndNotCounted)
{
    const QString good = writeListing({{0, 1, "Lamp"}, {23, 2, "0"}, {1, 1, "A lamp"}});
    const QByteArray whole = readBytes(good);
    Grid foreign;
    foreign.setRows(3);
    foreign.setCols(56);
    foreign.setTextMatrix(1, 40, QStringLiteral("a sale record"));
    const QString foreignPath = QDir::temp().filePath(QStringLiteral("bm-massrewrite-foreign.dat"));
    saveTableFile(foreignPath, foreign);
    const QByteArray foreignBytes = readBytes(foreignPath);
    QFile::remove(foreignPath);
    Grid longer;
    initpostgrid(longer);
    longer.setRows(kPosterRows + 20);
    longer.setTextMatrix(kPosterRows + 10, 1, QStringLiteral("not a listing row"));
    const QString longerPath = QDir::temp().filePath(QStringLiteral("bm-massrewrite-longer.dat"));
    saveTableFile(longerPath, longer);
    const QByteArray longerBytes = readBytes(longerPath);
    QFile::remove(longerPath);

    // A picture's first bytes, zero bytes among them: the array's size counts them, its closing zero
    // is no part of the file.
    static constexpr char kPicture[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00 binary";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut short", whole.left(whole.size() / 2)},
        {"only its first line", whole.left(whole.indexOf('\n') + 1)},
        {"without its end line", whole.left(whole.lastIndexOf("END"))},
        {"empty", QByteArray()},
        {"not a table file", QByteArray(kPicture, sizeof kPicture - 1)},
        {"a table of fifty-six columns", foreignBytes},
        {"more rows than a listing has", longerBytes},
    };
    const QString vase = appFile(QStringLiteral("Post/Data/Vase__7.dat"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(good, whole);
        writeBytes(vase, c.bytes);
        records({{QStringLiteral("Lamp"), QStringLiteral("Regular")},
                 {QStringLiteral("Vase"), QStringLiteral("Store")},
                 {QStringLiteral("Clock"), QStringLiteral("Regular")}});
        changeTemplate(QStringLiteral("/t/shop.htm"), QStringLiteral("Vase: "),
                       QStringLiteral("Changed Template for 1 of 3 Selected Items"));
        EXPECT_EQ(readBytes(vase), c.bytes) << "nothing is saved over it";
        EXPECT_EQ(listing(good)->TextMatrix(69, 1), QStringLiteral("/t/shop.htm"));
        EXPECT_FALSE(QFile::exists(appFile(QStringLiteral("Post/Data/Clock__0.dat"))));
        ASSERT_TRUE(loadinventorygrid());
        EXPECT_EQ(column(invcol::PostNumber), QStringLiteral(",,"));
    }

    // A folder in the file's place cannot be read either.
    QFile::remove(vase);
    ASSERT_TRUE(QDir().mkpath(vase));
    records({{QStringLiteral("Vase"), QStringLiteral("Store")}, {QStringLiteral("Lamp"), QStringLiteral("Regular")}});
    changeTemplate(QStringLiteral("/t/b.htm"), QStringLiteral("Vase: "), QStringLiteral("Changed Template for 1 of 2 Selected Items"));
    EXPECT_TRUE(QFileInfo(vase).isDir());
}

// A save that fails (the disk full) leaves the old file whole, is named, and is not counted; a
// conversion or a title change whose listing was not saved leaves its record's Type and Item.
TEST_F(SavedListingFiles, ASaveThatFailsLeavesTheFileAndItsRecordAsTheyWere)
{
    // A long description: the listing is larger than the limit, the inventory file is not.
    const QString lamp = writeListing({{0, 1, "Lamp"}, {23, 2, "0"}, {6, 1, "5.00"}, {1, 1, QString(40000, u'x')}});
    const QByteArray before = readBytes(lamp);
    records({{QStringLiteral("Lamp"), QStringLiteral("Regular")}});
    {
        const test::FileSizeLimit limit(20000);
        changeTemplate(QStringLiteral("/t/shop.htm"), QStringLiteral("Lamp: "),
                       QStringLiteral("Changed Template for 0 of 1 Selected Items"));
    }
    EXPECT_EQ(readBytes(lamp), before);
    EXPECT_EQ(QDir(appFile(QStringLiteral("Post/Data"))).entryList(QDir::Files), QStringList{"Lamp__0.dat"})
        << "no temporary file is left behind";

    {
        const test::FileSizeLimit limit(20000);
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("convertform"), [](QDialog& d) {
            d.findChild<QAbstractButton*>(QStringLiteral("Option2"))->click();
            d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
            return d.result();
        });
        host.expectMessage("Confirm Convert Items", "Convert Selected Items to Fixed Price Auction Format?", MsgResult::Yes);
        host.expectMessage("Error Editing Inventory", test::containing(QStringLiteral("Lamp: ")), MsgResult::Ok);
        host.expectMessage("Conversion Applied", "Converted Auction Format for 0 of 1 Selected Items", MsgResult::Ok);
        convertselecteditems();
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_FALSE(QFile::exists(appFile(QStringLiteral("Post/Data/Lamp__9.dat"))));
    {
        const test::FileSizeLimit limit(20000);
        ScriptedDialogHost host;
        host.expectMessage("Confirm Find & Replace", "Find and Replace Text in Selected Items ?", MsgResult::Yes);
        host.expectMessage("Error Editing Inventory", test::containing(QStringLiteral("Lamp: ")), MsgResult::Ok);
        host.expectMessage("Find & Replace Complete", "Done!\n\n1 of 1 Selected Items could not be changed", MsgResult::Ok);
        findreplaceselected(QStringLiteral("Title"), {QStringLiteral("Lamp"), QStringLiteral("Torch")});
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_FALSE(QFile::exists(appFile(QStringLiteral("Post/Data/Torch__0.dat"))));
    ASSERT_TRUE(loadinventorygrid());
    EXPECT_EQ(column(invcol::Item), QStringLiteral("Lamp"));
    EXPECT_EQ(column(invcol::Type), QStringLiteral("Regular"));
    EXPECT_EQ(readBytes(lamp), before);

    // A read-only listing is rewritten all the same.
    QFile::setPermissions(lamp, QFileDevice::ReadOwner);
    inventorygrid().setSelectedRows({1});
    changeTemplate(QStringLiteral("/t/shop.htm"), QString(), QStringLiteral("Changed Template for 1 of 1 Selected Items"));
    EXPECT_EQ(listing(lamp)->TextMatrix(69, 1), QStringLiteral("/t/shop.htm"));
}

// Titles whose file names the safe-file-name rule makes, and values holding separators, line
// breaks, escapes, quotes and letters beyond Latin-1, come back from the rewritten file as they were
// written; the other cells of the listing are untouched.
TEST_F(SavedListingFiles, OddTitlesAndValuesComeBackAsTheyWereWritten)
{
    const QString titles[] = {
        QStringLiteral("Tom's \"big\" 50% lamp / a:b*?<>|"),
        QStringLiteral("Ваза ручной работы 花瓶 €"),
        QStringLiteral(".."),
        QStringLiteral("tab\\t back\\\\slash"),
    };
    std::vector<std::pair<QString, QString>> items;
    std::vector<QString> files;
    std::vector<QByteArray> befores;
    for (const QString& title : titles) {
        files.push_back(writeListing({{0, 1, title}, {23, 2, "9"}, {1, 1, "<p>\"quoted\"\ttab\r\nline</p>"},
                                      {66, 1, "old"}}));
        befores.push_back(readBytes(files.back()));
        items.push_back({title, QStringLiteral("Fixed Price")});
    }
    for (const QString& file : files)
        EXPECT_TRUE(QFileInfo(file).dir() == QDir(appFile(QStringLiteral("Post/Data")))) << file.toStdString();
    records(items);

    const QString value = QStringLiteral("Pay \"now\"\tor\nlater \\n | ; , 'x' € 中文 🙂");
    MassEditFields fields;
    fields.instructions = value;
    fields.misckey = QStringLiteral("<MISC2>");
    fields.misc = value;
    const bm::MassRewrite done = rewriteselecteditems(QStringLiteral("test"), [&](Grid& l, int, const QString& code) {
        applymassedit(l, code, fields);
    });
    EXPECT_TRUE(done.saved);
    EXPECT_EQ(done.changed, 4);
    EXPECT_TRUE(done.failed.isEmpty()) << done.failed.join(u'\n').toStdString();
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        const auto after = listing(files[i]);
        EXPECT_EQ(after->TextMatrix(66, 1), value);
        EXPECT_EQ(after->TextMatrix(71, 1), value);
        EXPECT_EQ(after->TextMatrix(0, 1), titles[i]);
        EXPECT_EQ(after->TextMatrix(1, 1), QStringLiteral("<p>\"quoted\"\ttab\r\nline</p>"));
        // Byte for byte the file before with those two cells changed.
        const QString expected = QDir::temp().filePath(QStringLiteral("bm-massrewrite-expected.dat"));
        writeBytes(expected, befores[i]);
        const auto changed = listing(expected);
        changed->setTextMatrix(66, 1, value);
        changed->setTextMatrix(71, 1, value);
        savepostfile(*changed, expected);
        EXPECT_EQ(readBytes(files[i]), readBytes(expected));
        QFile::remove(expected);
    }
}

} // namespace bm::massrewrite_test
