// The listing editor's readers of outside bytes: the first byte chooses the file, the rest is its
// content. 0: a listing file (loaded into the poster's grid, migrated, saved and loaded again);
// 1: the vendor's category file; 2: an item-specifics file; 3: \Post\Config\post.cfg; 4: the
// hidden-rows file applied to a listing; 5: the category selector's favourites file; 6: its
// \Post\Config\CatSelector.cfg; 7: the option fragments a listing keeps, the shipping calculator's
// settings file and the store categories' entries.

#include "fuzzsupport.h"

#include "listing/categoryfile.h"
#include "listing/categoryselector.h"
#include "listing/advancedshipping.h"
#include "listing/categoryfields.h"
#include "listing/categoryfieldsengine.h"
#include "listing/shipcalc.h"
#include "listing/storecategories.h"
#include "listing/posterprefs.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "platform/grid.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The reason goes to stderr before the abort, since the abort alone tells libFuzzer that an input
// failed but not which rule it broke.
void stop(const char* why)
{
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

// Checks both outcomes of a load: a refusal must leave the grid as it was, and a success must
// survive a save and a second load cell by cell, ticks included.
void listingFile(const QByteArray& bytes)
{
    const QString path = bm::fuzz::writeInput(QStringLiteral("Post/Data/Fuzz__0.dat"), bytes);
    bm::Grid grid;
    bm::initpostgrid(grid);
    // A marker in the title's cell, so that a load which starts filling the grid and then refuses
    // the file shows up in the check below.
    grid.setTextMatrix(0, 1, QStringLiteral("before"));
    try {
        bm::loadpostfile(grid, path);
    } catch (const bm::TableFileError&) {
        // Refused: the grid keeps the listing it held.
        if (grid.TextMatrix(0, 1) != QLatin1String("before") || grid.Rows() != bm::kPosterRows)
            stop("a refused listing changed the grid");
        return;
    }
    // The size is settled first, because the comparison below walks kPosterRows by kPosterCols
    // whatever the grid holds.
    if (grid.Rows() != bm::kPosterRows || grid.Cols() != bm::kPosterCols)
        stop("a loaded listing is not the whole record");
    // What was loaded saves, and loads back the same.
    const QString again = bm::g().apppath + QStringLiteral("/Post/Data/Again__0.dat");
    bm::savepostfile(grid, again);
    bm::Grid reloaded;
    // Outside any try on purpose: the program has just written this file itself, so a
    // TableFileError here is uncaught and ends the run.
    bm::loadpostfile(reloaded, again);
    for (int row = 0; row < bm::kPosterRows; ++row) {
        for (int col = 0; col < bm::kPosterCols; ++col) {
            if (reloaded.TextMatrix(row, col) != grid.TextMatrix(row, col)
                || reloaded.CellChecked(row, col) != grid.CellChecked(row, col))
                stop("a saved listing loads back otherwise");
        }
    }
}

// The same file goes through the strict reader, which may refuse it whole, and then through the
// one that stops at a bad row. A refusal by the first does not skip the second.
void categoryFile(const QByteArray& bytes)
{
    const QString path = bm::fuzz::writeInput(QStringLiteral("Post/Config/ebaycats.dat"), bytes);
    try {
        const bm::CategoryTable table = bm::readcategorytable(path);
        for (int i = 0; i < static_cast<int>(table.entries.size()); ++i) {
            // The results are dropped; what counts is that the walk up the tree and the leaf test
            // return for each entry the reader accepted.
            table.pathOf(i);
            table.isLeaf(table.entries[static_cast<size_t>(i)].nodeKey());
        }
    } catch (const bm::TableFileError&) {
    }
    // The selector reads what it can: the entries before a row that breaks the tree.
    try {
        std::optional<bm::TableFileError> problem;
        const bm::CategoryTable table = bm::readcategorytableupto(path, problem);
        const QSet<QString> parents = bm::foldedparentkeys(table);
        for (int i = 0; i < static_cast<int>(table.entries.size()); ++i) {
            const QString key = table.entries[static_cast<size_t>(i)].nodeKey();
            // Only a category without a reported problem has its choice built. The choice must end
            // in the key's part from the first '|' on: for a key "x|12" that is "|12".
            if (bm::categoryproblem(key, parents).isEmpty()
                && !bm::categorychoice(table, i).endsWith(key.mid(key.indexOf(QLatin1Char('|')))))
                stop("a choice does not end in its category's number");
        }
    } catch (const bm::TableFileError&) {
    }
}

void favoritesFile(const QByteArray& bytes)
{
    const QString path = bm::fuzz::writeInput(QStringLiteral("Post/Data/ebayfavs.dat"), bytes);
    bm::Grid favorites;
    try {
        bm::loadfavorites(favorites, path);
    } catch (const bm::TableFileError&) {
        // The grid began empty, so any row here was left by a load that gave up part way.
        if (favorites.Rows() != 0)
            stop("a refused favourites file left rows");
        return;
    }
    if (favorites.Cols() != 2)
        stop("the favourites are not two columns");
    // What was read saves and reads back the same.
    bm::saveTableFile(path, favorites);
    bm::Grid again;
    // Reads the file saved over the input at the same path; as it is the program's own output, a
    // refusal is not caught and ends the run.
    bm::loadfavorites(again, path);
    if (again.Rows() != favorites.Rows())
        stop("saved favourites read back otherwise");
    for (int row = 0; row < favorites.Rows(); ++row) {
        if (again.TextMatrix(row, 0) != favorites.TextMatrix(row, 0)
            || again.TextMatrix(row, 1) != favorites.TextMatrix(row, 1))
            stop("saved favourites read back otherwise");
    }
}

void selectorPlace(const QByteArray& bytes)
{
    const bm::WindowPlace place = bm::parsecatselectorconfig(bytes);
    // An absent measure passes. One that is present must be above 0, so a height read as 0 stops
    // the run while a missing height does not.
    for (const std::optional<bm::Twips>* measure : {&place.top, &place.left, &place.height, &place.width}) {
        if (*measure && **measure <= bm::Twips(0))
            stop("a measure not above 0 was taken");
    }
}

void itemSpecificsFile(const QByteArray& bytes)
{
    const QString path = bm::fuzz::writeInput(QStringLiteral("Post/Item Specifics/Fuzz.dat"), bytes);
    try {
        // The dialog's lines over the file: every choice made and the string read back, without end.
        bm::ItemSpecificsEngine engine(bm::readitemspecstable(path));
        for (int line = 0; line < bm::ItemSpecificsEngine::kLines; ++line) {
            // The item count is asked again before each choice, so the index stays in range even
            // if a choice changes the list. The limit of 20 bounds the time a long list can take.
            for (int item = 0; item < engine.line(line).items.size() && item < 20; ++item)
                engine.select(line, item);
        }
        // The string made from the choices is fed back as presets and built once more; the two
        // strings are not compared.
        engine.presets(engine.createstring());
        engine.createstring();
    } catch (const bm::TableFileError&) {
    }
    // The string's pieces read whatever the text.
    const QString text = QString::fromUtf8(bytes);
    // Runs even when the table above was refused, as it takes the input as plain text rather than
    // as a file.
    for (const bm::ItemSpecificsEntry& entry : bm::splititemspecifics(text)) {
        if (bm::decodeitemspecificstext(bm::encodeitemspecificstext(entry.value)) != entry.value)
            stop("a free text does not come back");
    }
}

void optionFragments(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    const bm::AdvancedShippingValues shipping = bm::readadvshipstring(text);
    // With the first flag set, the count of set flags must be exactly 1: flags 0 and 2 together
    // count 2 and stop the run.
    if (shipping.shipTo[0] && std::count(shipping.shipTo.begin(), shipping.shipTo.end(), true) != 1)
        stop("Worldwide ticked beside another region");
    bm::readadvshipstring(bm::buildadvshipstring(shipping));
    bm::presetshipcalc(bm::shipcalcdefaults(), text);
    if (const auto calc = bm::parseshipcalcdefaults(bytes, bm::shipcalcdefaults()))
        bm::buildshipcalcstring(*calc);
    try {
        const QStringList lines = bm::storecategorylines(text.split(QLatin1Char('\n')));
        if (lines.size() > bm::kMaxStoreCategories)
            stop("more store categories than a store has");
    } catch (const bm::StoreCategoryError&) {
    }
}

// Only PosterPrefsError counts as a refusal; any other exception passes through and ends the run.
void posterPrefs(const QByteArray& bytes)
{
    try {
        bm::parseposterprefs(bytes);
    } catch (const bm::PosterPrefsError&) {
    }
}

void hiddenRows(const QByteArray& bytes)
{
    bm::Grid grid;
    bm::initpostgrid(grid);
    // The split is at LF alone, so a line of a CR LF file reaches hiderows with its CR still on
    // it. Whatever the lines name, row 0 must stay visible.
    bm::hiderows(grid, QString::fromUtf8(bytes).split(QLatin1Char('\n')));
    if (bm::posterrowhidden(grid, 0))
        stop("the title was hidden");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no byte to choose a reader by, and size - 1 would wrap round.
    if (size == 0)
        return 0;
    const QByteArray bytes = bm::fuzz::bytesOf(data + 1, size - 1);
    // The remainder lets every byte value choose a reader: 9 gives 1, the category file, and 12
    // gives 4, which has no case of its own and takes the default, the hidden rows.
    switch (data[0] % 8) {
    case 0:
        listingFile(bytes);
        break;
    case 1:
        categoryFile(bytes);
        break;
    case 2:
        itemSpecificsFile(bytes);
        break;
    case 3:
        posterPrefs(bytes);
        break;
    case 5:
        favoritesFile(bytes);
        break;
    case 6:
        selectorPlace(bytes);
        break;
    case 7:
        optionFragments(bytes);
        break;
    default:
        hiddenRows(bytes);
        break;
    }
    // Reached after a refused file too, since the readers' functions return here. Files left
    // behind would let one input affect the next, and a failure could then not be repeated from
    // its input alone.
    bm::fuzz::emptyFolder(QStringLiteral("Post/Data"));
    bm::fuzz::emptyFolder(QStringLiteral("Post/Config"));
    bm::fuzz::emptyFolder(QStringLiteral("Post/Item Specifics"));
    return 0;
}
