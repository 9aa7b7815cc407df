/*
 * Pictures and colours for the record grid are tested by writing cell texts and asking the
 * decoration what it would draw in row 1, with no view shown. The fixture joins a grid, the loaded
 * pictures and the decoration, while the status colours come from a table shared by the program
 * and kept in a file. The icon tests work on the folder that installicons fills and loadicons
 * reads, and on the copies built into the resources. Tests that write files begin with
 * freshRecordStore, so that they find none left by an earlier test.
 */
#include "core/storekit.h"
#include "support/scripteddialoghost.h"

#include "mainwindow/commandsbinder.h"
#include "mainwindow/griddecoration.h"
#include "mainwindow/iconset.h"
#include "dialogs/ui/imagelist.h"
#include "mainwindow/recorddecoration.h"
#include "platform/grid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iostream>

#include <gtest/gtest.h>

namespace bm::recorddecoration_test {
namespace {

// A record grid keyed by the 56 record columns with one record, and the program's pictures.
class RecordDecoration : public ::testing::Test
{
protected:
    // The store comes first because the status colours are read from its folder. The key row must
    // be written before cells can be found by key, and the pictures loaded before the decoration
    // is given them. Two rows are the key row and one record.
    void SetUp() override
    {
        storekit::freshRecordStore();
        loadstatuscolors();
        writeDefaultKeyRow(grid);
        grid.setFixedRows(1);
        grid.setRows(2);
        loadicons(tree, pictures);
        addRecordDecoration(decoration, pictures);
    }

    // The key of the picture drawn in the cell, "" for none.
    QString pictureIn(const char* key) const
    {
        // Copies of a pixmap share its cache key until one is changed, so comparing keys finds the
        // list entry without comparing pixels.
        const QPixmap shown = decoration.look(1, grid.ColIndex(QString::fromLatin1(key))).picture;
        if (shown.isNull())
            return {};
        for (const QString& k : pictures.keys()) {
            if (pictures.picture(k).cacheKey() == shown.cacheKey())
                return k;
        }
        // A picture that is not in the list must not pass for no picture, so it gets a text that
        // no case expects.
        return QStringLiteral("?");
    }
    void set(const char* key, const char* text) { grid.setText(1, QString::fromLatin1(key), QString::fromUtf8(text)); }

    // The decoration is constructed from the grid, so the grid has to be declared before it.
    Grid grid;
    GridDecoration decoration{grid};
    ImageList tree;
    ImageList pictures;
};

TEST_F(RecordDecoration, EachIndicatorShowsItsPictureFromTheCellsItReads)
{
    // Each case gives the cells to fill, the column to look at and the picture key expected there,
    // with "" for no picture. Cells that a case leaves out are blank.
    const struct {
        std::vector<std::pair<const char*, const char*>> cells;
        const char* column;
        const char* picture;
    } cases[] = {
        {{{"UNR", "2"}}, "UNI", "notess"},
        {{{"UNR", "0"}}, "UNI", ""},
        {{{"UNR", "-1"}}, "UNI", ""},
        {{{"AR", "1"}}, "AI", "address"},
        {{{"AR", ""}}, "AI", ""},
        {{{"CCR", "0.6"}}, "CCI", "ccsmall"},
        {{{"CCR", "0.4"}}, "CCI", ""}, // rounded to a whole number first
        {{{"Store", "1"}, {"DI", "1"}}, "Item #", "stores"},
        {{{"Store", "2"}, {"DI", "1"}}, "Item #", "dutchs"},
        {{{"Store", "2"}, {"DI", ""}}, "Item #", "2ndchance"},
        {{{"Store", ""}, {"DI", ""}}, "Item #", ""},
        {{{"ES", "3"}, {"RS", "1"}}, "EI", "endswith"}, // the reserve mark is not read for ended items
        {{{"ES", "2"}}, "EI", "rnm"},
        {{{"ES", "1"}}, "EI", "endswo"},
        {{{"ES", "0"}, {"RS", ""}}, "EI", "running"},
        {{{"ES", "0"}, {"RS", "1"}}, "EI", "runrnm"},
        {{{"ES", "0"}, {"RS", "2"}}, "EI", ""},
        {{{"ES", ""}}, "EI", ""},
        {{{"FGS", "3"}}, "Rating", "fp"},
        {{{"FGS", "2"}}, "Rating", "fn"},
        {{{"FGS", "1"}}, "Rating", "fneg"},
        {{{"FGS", "4"}}, "Rating", ""},
        {{{"FRS", "3"}}, "UserID", "fp"},
        {{{"FRS", "1"}}, "UserID", "fneg"},
    };
    for (const auto& c : cases) {
        // Dropping the record row and adding it again blanks its cells. Otherwise the RS of 1 from
        // the ES=3 case would still be there when ES=2 is tried.
        grid.setRows(1);
        grid.setRows(2);
        for (const auto& [key, text] : c.cells)
            set(key, text);
        EXPECT_EQ(pictureIn(c.column), QString::fromLatin1(c.picture))
            << c.column << " with " << c.cells.front().first << "=" << c.cells.front().second;
    }
}

TEST_F(RecordDecoration, PicturesSitCentredInTheirOwnColumnsAndAtTheRightOfTextCells)
{
    set("UNR", "1");
    set("Store", "1");
    // Both cells were given values that produce a picture, so the place read here belongs to a
    // picture that is drawn.
    EXPECT_EQ(decoration.look(1, grid.ColIndex(QStringLiteral("UNI"))).place, PicturePlace::Centre);
    EXPECT_EQ(decoration.look(1, grid.ColIndex(QStringLiteral("Item #"))).place, PicturePlace::Right);
}

TEST_F(RecordDecoration, TheStatusCellTakesItsTablesColourAndAFlaggedRowIsPaleRed)
{
    ASSERT_TRUE(setstatuscolor(QStringLiteral("Paid"), QColor(255, 0, 0)));
    // The colour table lies outside the grid, so the decoration has to be told that it changed.
    // The cell texts set further down take effect without this call.
    decoration.invalidate();
    const int status = grid.ColIndex(QStringLiteral("Status"));
    const int item = grid.ColIndex(QStringLiteral("Item #"));
    set("Status", "PAID"); // letter case ignored
    EXPECT_EQ(decoration.look(1, status).fore, QColor(255, 0, 0));
    EXPECT_FALSE(decoration.look(1, item).fore.isValid()) << "only the Status cell is coloured";
    set("Status", "Shipped");
    // A status with no row in the table gives an invalid colour, which leaves the text in its
    // default one.
    EXPECT_FALSE(decoration.look(1, status).fore.isValid());

    set("Flags", "ab<c");
    // The "<" is what marks the row: "ab<c" colours the cells behind the text, and "abc" below,
    // the same text without it, does not. The Status cell is included, so the mark covers more
    // than the cell that holds it.
    EXPECT_EQ(decoration.look(1, item).back, kFlagColor);
    EXPECT_EQ(decoration.look(1, status).back, kFlagColor);
    set("Flags", "abc");
    EXPECT_FALSE(decoration.look(1, item).back.isValid()) << "the default background once the mark is gone";
}

TEST_F(RecordDecoration, TheStatusColourTableKeepsOneRowPerStatusAndItsFile)
{
    const QString file = g().apppath + QStringLiteral("/Config/Status_Color.cfg");
    // A fresh table has its key row only, and loading it does not create the file.
    EXPECT_EQ(colorgrid().Rows(), 1);
    EXPECT_EQ(colorgrid().Cols(), 5);
    EXPECT_FALSE(QFile::exists(file));

    EXPECT_FALSE(setstatuscolor(QStringLiteral("Paid"), QColor(255, 255, 255))) << "white is never stored";
    EXPECT_FALSE(setstatuscolor(QStringLiteral("Paid"), QColor())) << "a cancelled dialog";
    // A status of blanks alone is refused although the colour is valid.
    EXPECT_FALSE(setstatuscolor(QStringLiteral("  "), QColor(1, 2, 3)));
    EXPECT_FALSE(QFile::exists(file));

    // The first call adds row 1 and the second, with its trailing blank, row 2. The third matches
    // row 1 regardless of letter case and replaces both its text and its colour, so the rows are
    // the key row and two statuses.
    ASSERT_TRUE(setstatuscolor(QStringLiteral("Paid"), QColor(0, 0, 255)));
    ASSERT_TRUE(setstatuscolor(QStringLiteral("paid "), QColor(0, 128, 0)));
    ASSERT_TRUE(setstatuscolor(QStringLiteral("pAID"), QColor(1, 2, 3)));
    EXPECT_EQ(colorgrid().Rows(), 3) << "\"paid \" with its blank is a status of its own";
    EXPECT_EQ(colorgrid().TextMatrix(1, 0), QStringLiteral("pAID")) << "the text as now passed in";
    // Red is the lowest byte, then green, then blue: 1 + 512 + 196608 = 197121.
    EXPECT_EQ(colorgrid().TextMatrix(1, 1), QString::number(1 + 256 * 2 + 65536 * 3));

    // Reading the table back shows that setstatuscolor had already written it to the file.
    loadstatuscolors();
    EXPECT_EQ(colorgrid().Rows(), 3);
    EXPECT_EQ(statuscolor(QStringLiteral("PAID")), QColor(1, 2, 3));

    // A file that cannot be read is kept aside without a word, and the table starts empty.
    const QByteArray damaged = "BMTABLE\t1\t9\t5\nStatus\tColor";
    storekit::writeBytes(file, damaged);
    loadstatuscolors();
    EXPECT_EQ(colorgrid().Rows(), 1);
    EXPECT_FALSE(QFile::exists(file));
    // The end of the name varies, so the file is found by pattern, and its bytes must be those
    // written above.
    const QStringList aside = QDir(g().apppath + QStringLiteral("/Config"))
                                  .entryList({QStringLiteral("Status_Color.cfg.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(storekit::fileBytes(g().apppath + QStringLiteral("/Config/") + aside.front()), damaged);
}

TEST_F(RecordDecoration, TheKeyRowOfThePictureColumnsShowsTheirPicturesAndHidesTheKeys)
{
    const QColor back(212, 208, 200);
    // The key text is painted in the header's own background colour, which makes it vanish without
    // being removed from the cell.
    setheadericons(grid, pictures, back);
    for (const auto& [key, picture] :
         {std::pair{"EI", "endswith"}, {"AI", "address"}, {"CCI", "ccsmall"}, {"UNI", "notess"}}) {
        const int col = grid.ColIndex(QString::fromLatin1(key));
        // Equal cache keys mean that the cell holds the list's own picture and not merely one of
        // the same size.
        EXPECT_EQ(grid.CellPicture(0, col).cacheKey(), pictures.picture(QString::fromLatin1(picture)).cacheKey())
            << key;
        EXPECT_EQ(grid.CellForeColor(0, col), back) << key;
        // The header the seller sees shows the picture alone; the key row keeps the key.
        EXPECT_FALSE(grid.headerData(col, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>().isNull()) << key;
        EXPECT_EQ(grid.headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(), QString()) << key;
        // The key has to stay in the cell because columns are looked up by it, as ColIndex does
        // above.
        EXPECT_EQ(grid.TextMatrix(0, col), QString::fromLatin1(key));
        EXPECT_EQ(grid.headerData(col, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), back) << key;
    }
}

TEST(IconSet, TheTreeSetIsInstalledOnceAndTheListIsReadFromTheIconsFolder)
{
    storekit::freshRecordStore();
    // The icons go into the folder of the store just made, so this call must follow
    // freshRecordStore.
    installicons();
    const QString folder = g().apppath + QStringLiteral("/Icons/");
    for (const QString& key : treeIconKeys())
        EXPECT_EQ(drawTreeIcon(key).size(), QSize(24, 24)) << key.toStdString();
    for (const QString& key : toolbarIconKeys())
        EXPECT_FALSE(drawIcon(key).isNull()) << key.toStdString();
    for (const QString& key : treeIconKeys())
        EXPECT_TRUE(QFile::exists(folder + key + QStringLiteral(".ico"))) << key.toStdString();
    // The seller replaced one picture and added another: both are used, the added one under the
    // lower-case name up to its first period.
    QImage own(16, 16, QImage::Format_ARGB32);
    // With one solid colour, a single pixel is enough to recognise the picture after loading.
    own.fill(QColor(10, 20, 30));
    ASSERT_TRUE(own.save(folder + QStringLiteral("paid.ico"), "ICO"));
    ASSERT_TRUE(own.save(folder + QStringLiteral("Gift.Box.ico"), "ICO"));
    // A second installation must leave the replaced paid.ico alone; the pixel read below would
    // otherwise come from the program's own picture.
    installicons();
    ImageList tree;
    ImageList grid;
    loadicons(tree, grid);
    EXPECT_EQ(tree.picture(QStringLiteral("paid")).toImage().pixelColor(8, 8), QColor(10, 20, 30));
    EXPECT_TRUE(tree.contains(QStringLiteral("gift")));
    EXPECT_TRUE(tree.contains(QStringLiteral("c&r")));
    EXPECT_TRUE(grid.contains(QStringLiteral("runrnm")));
    EXPECT_FALSE(tree.contains(QStringLiteral("runrnm"))) << "the grid's pictures are not the tree's";

    // At most 51 pictures, the first in alphabetical order.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(own.save(folder + QStringLiteral("zz%1.ico").arg(i, 2, 10, QLatin1Char('0')), "ICO"));
    // The two-digit names sort in number order and the 60 new files alone exceed the limit of 51,
    // so zz59, the last, must fall out. The lists are already filled, so the count also shows that
    // a reload does not pile up.
    loadicons(tree, grid);
    EXPECT_EQ(tree.keys().size(), kMaxTreeIcons);
    EXPECT_TRUE(tree.contains(QStringLiteral("c&r")));
    EXPECT_FALSE(tree.contains(QStringLiteral("zz59")));
}

TEST(IconSet, ThePicturesAreTheIconSetsOwnFilesWithItsLicenceBesideThem)
{
    const QString theme = QStringLiteral("/usr/share/icons/breeze/");
    // Without the theme on the machine the byte comparison is left out, while the checks on the
    // resources still run.
    const bool themeInstalled = QFileInfo::exists(theme + QStringLiteral("index.theme"));
    // Every key the toolbar's table and the tree name has a picture of the set.
    QStringList keys = treeIconKeys() + toolbarIconKeys();
    // Places without a picture key have nothing to look up and are passed over.
    for (const ToolbarPlace& place : toolbarLayout()) {
        if (!place.pictureKey.isEmpty()) {
            EXPECT_TRUE(toolbarIconKeys().contains(place.pictureKey)) << place.pictureKey.toStdString();
        }
    }
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        // The returned path is relative, so the same text finds the copy in the resources and the
        // original in the theme's folder.
        const QString file = iconfile(key);
        ASSERT_FALSE(file.isEmpty());
        QFile copy(QStringLiteral(":/mainwindow/icons/") + file);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << "the copy is in the program's resources";
        // The copy is the set's file as it is, which the theme's licence allows to pass on.
        if (themeInstalled) {
            QFile original(theme + file);
            ASSERT_TRUE(original.open(QIODevice::ReadOnly)) << (theme + file).toStdString();
            EXPECT_EQ(copy.readAll(), original.readAll());
        }
        // Drawn, it is a picture (something on it), not an empty square.
        const QImage drawn = (treeIconKeys().contains(key) ? drawTreeIcon(key) : drawIcon(key)).toImage();
        // Only pixels more than half opaque are counted, so a faint edge does not pass for a
        // drawing.
        int painted = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                painted += qAlpha(drawn.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GE(painted, 8) << "an empty picture"; // a thin arrow is a few pixels
    }
    if (!themeInstalled)
        std::cout << "The icon theme is not installed here (scripts/setup installs it): the copies were not compared.\n";
    // The set's licence travels with the copies.
    for (const char* licence : {"LGPL-3", "GPL-3", "copyright"}) {
        QFile text(QStringLiteral(":/mainwindow/icons/") + QLatin1String(licence));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << licence;
        // The size check keeps an empty file or a short stub from standing in for the full text.
        EXPECT_GT(text.size(), 1000) << licence;
    }
    QFile copyright(QStringLiteral(":/mainwindow/icons/copyright"));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    const QByteArray notice = copyright.readAll();
    EXPECT_TRUE(notice.contains("breeze-icons"));
    EXPECT_TRUE(notice.contains("LGPL-3+"));
}

TEST(IconSet, AnIconFileThatCannotBeReadEndsTheLoadingWithItsMessage)
{
    storekit::freshRecordStore();
    installicons();
    storekit::writeBytes(g().apppath + QStringLiteral("/Icons/broken.ico"), "not a picture");
    // This file is a valid picture that sorts after broken.ico, so its absence below can only come
    // from the loading having stopped there.
    ASSERT_TRUE(drawIcon(QStringLiteral("paid")).save(g().apppath + QStringLiteral("/Icons/zz.ico"), "ICO"));
    test::ScriptedDialogHost host;
    host.expectMessage("Error Initializing Imagelist", test::TextMatch(), MsgResult::Ok);
    ImageList tree;
    ImageList grid;
    loadicons(tree, grid);
    // By name, paid would also follow broken; that it is loaded shows that the program's pictures
    // are read ahead of the others.
    EXPECT_TRUE(tree.contains(QStringLiteral("paid"))) << "the program's own pictures come first";
    EXPECT_FALSE(tree.contains(QStringLiteral("zz"))) << "the seller's files after it were not loaded";
}

} // namespace
} // namespace bm::recorddecoration_test
