/*
 * Defines the fixed record a listing is kept in and shapes a Grid to hold it. The row table is
 * read from the resources once, checked, and then supplies the labels, header texts and help.
 * initpostgrid() sets size, labels and formats, and the hiding functions work on top of that, so
 * they belong after it. A row counts as hidden when its height is 0, with no separate flag, and
 * the seller's list names rows by label rather than by number. The overloads without a grid
 * argument work on the single grid of postgrid().
 */
#include "listing/postertable.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "core/resourcetable.h"
#include "listing/posterprefs.h"
#include "platform/escapes.h"
#include "platform/textdecoding.h"
#include "platform/twips.h"

#include <QColor>
#include <QFile>

#include <stdexcept>

namespace bm {

namespace postertable_detail {

const QColor kLabelBack(240, 245, 250);
const QColor kHeaderBack(230, 230, 250);
const QColor kInventoryBack(230, 250, 230);
const QColor kStockBack(200, 250, 200);

PosterRowKind kindOf(const QString& text)
{
    if (text == QLatin1String("field"))
        return PosterRowKind::Field;
    if (text == QLatin1String("check"))
        return PosterRowKind::Check;
    if (text == QLatin1String("header"))
        return PosterRowKind::Header;
    if (text == QLatin1String("spacer"))
        return PosterRowKind::Spacer;
    if (text == QLatin1String("blank"))
        return PosterRowKind::Blank;
    throw std::runtime_error("the poster's row table names an unknown kind: " + text.toStdString());
}

std::vector<PosterRow> readRows()
{
    std::vector<PosterRow> rows;
    for (const QStringList& cells :
         readResourceTable(QStringLiteral(":/listing/posterrows.tsv"), 5, QStringLiteral("poster's row table"))) {
        PosterRow row{cells[0].toInt(), kindOf(cells[1]), cells[2], cells[3], cells[4]};
        // The row number has to equal the position in the vector, because writeposterlabels() uses
        // it as an index. toInt() gives 0 for text that is no number, so such a cell fails here in
        // every row but the first.
        if (row.row != static_cast<int>(rows.size()))
            throw std::runtime_error("the poster's row table is out of order at row " + cells[0].toStdString());
        rows.push_back(std::move(row));
    }
    if (rows.size() != static_cast<size_t>(kPosterRows))
        throw std::runtime_error("the poster's row table does not hold 82 rows");
    return rows;
}

bool isHeader(int row)
{
    return row == postrow::ShippingHeader || row == postrow::PaymentHeader || row == postrow::TemplateHeader;
}

bool allHidden(const Grid& grid, std::initializer_list<int> rows)
{
    for (const int row : rows) {
        if (!posterrowhidden(grid, row))
            return false;
    }
    return true;
}

} // namespace postertable_detail

namespace ptd = postertable_detail;

const std::vector<PosterRow>& posterrows()
{
    // Read on the first call; if readRows() throws, the static stays unset and the next call reads
    // the table again.
    static const std::vector<PosterRow> rows = ptd::readRows();
    return rows;
}

Grid& postgrid()
{
    static Grid grid;
    return grid;
}

void writeposterlabels(Grid& grid)
{
    // A listing read from its file and the poster filled from it hold their labels already (a
    // batch post writes them twice an item): a cell is written only where its text differs.
    struct Label {
        QByteArray label;
        QByteArray header;
    };
    // The UTF-8 forms are made once, so comparing them with a cell's bytes needs no conversion of
    // the labels on each call.
    static const std::vector<Label> labels = [] {
        std::vector<Label> out;
        for (const PosterRow& row : posterrows())
            out.push_back({row.label.toUtf8(), row.headerText.toUtf8()});
        return out;
    }();
    const auto write = [&grid](int row, int col, const QString& text, const QByteArray& bytes) {
        if (grid.cellView(row, col) != QByteArrayView(bytes))
            grid.setTextMatrix(row, col, text);
    };
    for (const PosterRow& row : posterrows()) {
        // A table shorter than the record gets only the labels it has rows for.
        if (row.row >= grid.Rows() || row.kind == PosterRowKind::Spacer)
            continue;
        const Label& label = labels[static_cast<size_t>(row.row)];
        write(row.row, kLabelCol, row.label, label.label);
        if (row.kind == PosterRowKind::Header)
            write(row.row, kValueCol, row.headerText, label.header);
    }
}

void initpostgrid(Grid& grid)
{
    grid.setCols(kPosterCols);
    grid.setRows(kPosterRows);
    grid.setFixedRows(0);
    grid.setFixedCols(1);
    grid.setEditable(true);
    grid.setColWidth(kLabelCol, Twips(2500));
    // Width 0 keeps the codes out of sight while the cells still hold them.
    grid.setColWidth(kCodeCol, Twips(0));
    grid.setColAlignment(kLabelCol, ColAlign::Right);
    grid.setColAlignment(kValueCol, ColAlign::Left);
    writeposterlabels(grid);
    // The base colour goes on first; the section headers and the rows from Vendor on are
    // recoloured below, so these loops must keep their order.
    for (int row = 0; row < kPosterRows; ++row)
        grid.setCellBackColor(row, kLabelCol, ptd::kLabelBack);
    grid.setRowHeight(postrow::Title, Twips(300));
    grid.setCellFontBold(postrow::Title, kValueCol, true);
    grid.setRowHeight(postrow::Description, Twips(1000));
    for (const int row : {postrow::ShippingHeader, postrow::PaymentHeader, postrow::TemplateHeader}) {
        // This also brings back a header that hiderows() had hidden, so the seller's list has to
        // be applied again afterwards.
        grid.setRowHeight(row, Twips(450));
        grid.setCellBackColor(row, kLabelCol, ptd::kHeaderBack);
        grid.setCellBackColor(row, kValueCol, ptd::kHeaderBack);
    }
    grid.setRowHeight(66, Twips(500));
    grid.setRowHeight(67, Twips(1000));
    // Rows 75 to 79 take the inventory colour, rows 80 and 81 the stock colour.
    for (int row = postrow::Vendor; row < kPosterRows; ++row)
        grid.setCellBackColor(row, kLabelCol, row < postrow::QtyIn ? ptd::kInventoryBack : ptd::kStockBack);
    // Row 69 keeps its own height: it is never made as high as another row, so a row the seller
    // hides (the picture host's) takes no other row with it.
    for (const int row : {postrow::ItemSpecifics, postrow::AuctionType, postrow::Escrow, 51, 54, 60})
        grid.setRowHeight(row, Twips(0));
}

void initpostgrid()
{
    initpostgrid(postgrid());
}

int postercellpoints(int row, int col)
{
    return ptd::isHeader(row) && col <= kValueCol ? 12 : 10;
}

Qt::Alignment postercellalignment(int row, int col)
{
    const Qt::Alignment vertical = row == postrow::Description ? Qt::AlignTop : Qt::AlignVCenter;
    return (col == kLabelCol ? Qt::AlignRight : Qt::AlignLeft) | vertical;
}

QString pictureaddress(const QString& imagehost, const QString& name)
{
    return imagehost + percentEncoded(name.trimmed());
}

bool postchecked(const Grid& grid, int row)
{
    return row >= 0 && row < grid.Rows() && grid.Cols() > kValueCol
           && grid.CellChecked(row, kValueCol) == CellCheck::Checked;
}

void togglepostcheck(Grid& grid, int row)
{
    if (row < 0 || row >= grid.Rows() || grid.Cols() <= kValueCol)
        return;
    grid.setCellChecked(row, kValueCol,
                        grid.CellChecked(row, kValueCol) == CellCheck::Unchecked ? CellCheck::Checked
                                                                                 : CellCheck::Unchecked);
}

void togglepostcheck(int row)
{
    togglepostcheck(postgrid(), row);
}

std::optional<QString> posterrowhelp(const QString& label, bool manualcategory, bool manualimagenames)
{
    for (const PosterRow& row : posterrows()) {
        // Headers, spacers and blanks are passed over, and the first field or check row with
        // exactly this label decides.
        if (row.label != label || (row.kind != PosterRowKind::Field && row.kind != PosterRowKind::Check))
            continue;
        if (row.help == QLatin1String("=keep"))
            return std::nullopt;
        if (row.help == QLatin1String("=manualcategory"))
            return manualcategory ? QStringLiteral("Enter Category Number") : QStringLiteral("Select Category");
        if (row.help == QLatin1String("=manualimagenames"))
            return manualimagenames ? QStringLiteral("Enter Image Name") : QStringLiteral("Select Image");
        return row.help;
    }
    // An unknown label gives an empty text, which clears the bar; only the empty optional keeps
    // it.
    return QString();
}

QString hiddenrowsfile()
{
    return casefile(g().apppath, QStringLiteral("Post/Config/hiderows.cfg"));
}

std::optional<QStringList> readhiddenrowlabels()
{
    QFile file(hiddenrowsfile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file is opened without text translation, so the CR of each line is taken off below. A
    // closing line break leaves an empty last entry, which hiderows() and rowlistedhidden() skip.
    QStringList lines = decodeUtf8OrWindows1252(file.read(kMaxPosterSettingsBytes)).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

bool posterrowhidden(const Grid& grid, int row)
{
    return grid.RowHeight(row) == Twips(0);
}

// The height the row had is not kept anywhere, so showposterrow() can only give it the default
// height.
void hideposterrow(Grid& grid, int row)
{
    if (row >= 0 && row < grid.Rows())
        grid.setRowHeight(row, Twips(0));
}

bool rowlistedhidden(const Grid& grid, int row, const QStringList& hidden)
{
    if (row < 1 || row >= grid.Rows())
        return false;   // the title is never hidden by the list
    const QString label = grid.TextMatrix(row, kLabelCol);
    for (const QString& line : hidden) {
        // An empty line would otherwise match every row whose label is empty.
        if (!line.isEmpty() && line.compare(label, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void showposterrow(Grid& grid, int row, const QStringList& hidden)
{
    if (row < 0 || row >= grid.Rows())
        return;
    // rowlistedhidden() answers false for row 0, so the title gets the default height whatever the
    // list holds.
    grid.setRowHeight(row, rowlistedhidden(grid, row, hidden) ? Twips(0) : Grid::kDefaultRowHeight);
}

void hiderows(Grid& grid, const QStringList& lines)
{
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        // Each line hides at most one row, and the search starts at 1 so that the title cannot be
        // found.
        const int row = grid.FindRow(line, 1, kLabelCol, false, true);
        if (row >= 1)
            hideposterrow(grid, row);
    }
    // The row numbers below exist only in a full record, and allHidden() does not check them. The
    // listed rows are hidden first because these checks go by the current heights: after
    // initpostgrid() rows 51 and 54 are already at 0, so listing 49, 52 and 53 is enough to hide
    // the shipping header too.
    if (grid.Rows() >= kPosterRows) {
        if (ptd::allHidden(grid, {56, 57, 58, 59, 60, 61, 62, 63, 64, 65}))
            hideposterrow(grid, postrow::PaymentHeader);
        // Row 50 is a spacer: whether it shows does not keep the shipping header.
        if (ptd::allHidden(grid, {49, 51, 52, 53, 54}))
            hideposterrow(grid, postrow::ShippingHeader);
        if (ptd::allHidden(grid, {69, 70, 71, 72, 73, 74}))
            hideposterrow(grid, postrow::TemplateHeader);
    }
    // Row 0 is left out so that the title stays. A spacer is hidden here unless a file brought it
    // a label.
    for (int row = 1; row < grid.Rows(); ++row) {
        if (grid.TextMatrix(row, kLabelCol).isEmpty())
            hideposterrow(grid, row);
    }
}

} // namespace bm
