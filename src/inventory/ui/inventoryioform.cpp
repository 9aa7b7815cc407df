/*
 * Runs the export and import window. Choosing a row in the file list leads through
 * iolistgrid_Click to extractiogrid, which fills m_items and notes the file in m_openfile. Import
 * then takes the rows selected in that grid, while export takes the rows selected in the main
 * inventory grid. m_listfiles runs parallel to the rows of m_list, so a row number finds its file
 * name. m_running and m_filling silence the handlers while a transfer or a refill is under way.
 */
#include "inventory/ui/inventoryioform.h"

#include "core/busyscope.h"
#include "core/helpers.h"
#include "dialogs/ui/imagelist.h"
#include "inventory/exportimport.h"
#include "inventory/inventorycolors.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "listing/postfile.h"
#include "platform/dialogs.h"
#include "platform/ziparchive.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>

namespace bm {

namespace inventoryioform_detail {

// The key is not shown to the user: it becomes the action's object name, its index in m_actions
// and the value Toolbar1_ButtonClick compares. The button with key "Close", for instance, reads
// "Exit".
struct Button {
    const char* key;
    const char* caption;
    QStyle::StandardPixmap picture;
    const char* tooltip;
};

// The order here is the order on the toolbar. initializetoolbar looks up these four keys again for
// the shortcuts and uses the result without a null check, so a key renamed here must be renamed
// there and in Toolbar1_ButtonClick.
const Button kButtons[] = {
    {"Export", "Export", QStyle::SP_ArrowUp, "Export Selected Inventory Items"},
    {"Import", "Import", QStyle::SP_ArrowDown, "Import Selected Inventory Items"},
    {"Help", "Help", QStyle::SP_MessageBoxQuestion, "Help"},
    {"Close", "Exit", QStyle::SP_DialogCloseButton, "Close Window"},
};

const QColor kListSelection{220, 240, 240};
const QColor kItemSelection{230, 250, 230};

// Sets the highlight for both the active and the inactive group, so a selection keeps its colours
// when the window loses the focus. Black text goes with it because the backgrounds passed in are
// pale.
void selectioncolours(QWidget& view, const QColor& background)
{
    QPalette palette = view.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, background);
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    view.setPalette(palette);
}

} // namespace inventoryioform_detail

namespace iod = inventoryioform_detail;

// The generated widgets must exist before anything else is touched, and m_panel1 before any
// handler can write a status. The file list is filled last, when both grids are attached; no file
// is open yet, so no row becomes current.
Inventoryioform::Inventoryioform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    m_panel1 = new QLabel(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setContentsMargins(4, 0, 4, 0);
    StatusBar1->addWidget(m_panel1, 1);

    Text1->clear();
    initializetoolbar();

    m_list.setCols(1);
    m_list.setFixedRows(0);
    m_list.setFixedCols(0);
    m_list.setEditable(false);
    iolistgrid->setGrid(&m_list);
    iolistgrid->horizontalHeader()->hide();
    iolistgrid->verticalHeader()->hide();
    iolistgrid->horizontalHeader()->setStretchLastSection(true);
    iolistgrid->setShowGrid(false);
    iolistgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    iod::selectioncolours(*iolistgrid, iod::kListSelection);
    connect(iolistgrid, &GridView::SelChange, this, &Inventoryioform::iolistgrid_Click);
    connect(iolistgrid, &GridView::Click, this, &Inventoryioform::iolistgrid_Click);

    initializeiogrid(m_items);
    m_items.setEditable(false);
    iogrid->setGrid(&m_items);
    iogrid->verticalHeader()->hide();
    iod::selectioncolours(*iogrid, iod::kItemSelection);
    // A shown column keeps its width in twips, and is drawn wide enough for its header's text in
    // the face shown ("Catalogue #" needs more than its 1000 twips in most faces).
    QHash<QString, double> scales;
    // Bold: the header shows the sections of selected rows in bold.
    QFont headerFont = iogrid->horizontalHeader()->font();
    headerFont.setBold(true);
    const QFontMetrics header(headerFont);
    for (int c = 0; c < m_items.Cols(); ++c) {
        // A column of 0 pixels is skipped, which also keeps the division below from dividing by
        // zero. A column of 60 pixels whose header needs 90 gets the scale 1.5; one that is
        // already wide enough gets no entry.
        const int pixels = iogrid->columnPixels(c, m_items.ColWidth(c));
        const int needed = header.horizontalAdvance(m_items.TextMatrix(0, c)) + header.averageCharWidth() + 6;
        if (pixels > 0 && needed > pixels)
            scales.insert(m_items.ColKey(c), double(needed) / pixels);
    }
    iogrid->setColumnScales(scales);
    iogrid->applyColumnLayout();
    // showinvicons only dresses the rows in view, so it has to run again whenever scrolling or
    // sorting brings other rows there.
    connect(iogrid, &GridView::SelChange, this, &Inventoryioform::iogrid_SelChange);
    connect(iogrid, &GridView::AfterScroll, this, &Inventoryioform::showinvicons);
    connect(iogrid, &GridView::AfterSort, this, &Inventoryioform::showinvicons);

    initializeiolistgrid();
}

void Inventoryioform::initializetoolbar()
{
    // The map is emptied together with the toolbar, so it holds just the actions added below.
    Toolbar1->clear();
    m_actions.clear();
    bool first = true;
    for (const iod::Button& button : iod::kButtons) {
        // Separators go between buttons only: four buttons get three.
        if (!first)
            Toolbar1->addSeparator();
        first = false;
        const QString key = QString::fromLatin1(button.key);
        // The main window's own exit picture where it has one, as its toolbar shows it.
        const QPixmap own = key == QLatin1String("Close") ? pictureLists().ImageList2.picture(QStringLiteral("exit")) : QPixmap();
        const QIcon icon = own.isNull() ? style()->standardIcon(button.picture) : QIcon(own);
        QAction* action = Toolbar1->addAction(icon, QString::fromLatin1(button.caption));
        action->setObjectName(key);
        action->setToolTip(QString::fromLatin1(button.tooltip));
        // The key is captured by value, because the loop's string is gone by the time the button
        // is pressed.
        connect(action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        m_actions.insert(key, action);
    }
    // Alt+E, Alt+I, Alt+H and Alt+X reach the buttons from the keyboard.
    m_actions.value(QStringLiteral("Export"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    m_actions.value(QStringLiteral("Import"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_I));
    m_actions.value(QStringLiteral("Help"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_H));
    m_actions.value(QStringLiteral("Close"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
}

void Inventoryioform::Toolbar1_ButtonClick(const QString& key)
{
    // The yields of a running export or import let a click through: it is dropped, not run inside.
    if (m_running)
        return;
    // Export goes through startexport, so the selection is counted before a file name is asked
    // for. A key that matches none of these does nothing.
    if (key == QLatin1String("Export"))
        startexport();
    else if (key == QLatin1String("Import"))
        importinventory();
    else if (key == QLatin1String("Help"))
        shellx(vendorsite() + QStringLiteral("/Help/inventoryio.htm"), QStringLiteral("open"));
    else if (key == QLatin1String("Close"))
        reject();
}

void Inventoryioform::setstatus(const QString& text)
{
    m_panel1->setText(text);
}

QString Inventoryioform::statustext() const
{
    return m_panel1->text();
}

// Sets the flag and the toolbar together. The file list stays enabled during a transfer, which is
// why iolistgrid_Click tests the flag itself.
void Inventoryioform::setrunning(bool running)
{
    m_running = running;
    Toolbar1->setEnabled(!running);
}

void Inventoryioform::startexport()
{
    const int selected = inventorygrid().SelectedRows();
    if (selected == 0) {
        dialogs().message(QStringLiteral("No Inventory Items Selected for Exporting"), QStringLiteral("Export Aborted"),
                          MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    // Exactly kMaxExportItems rows still pass. The message spells the limit out as 500, so it has
    // to be changed along with the constant.
    if (selected > kMaxExportItems) {
        dialogs().message(QStringLiteral("Too many items selected for a single export. 500 items Max Please."),
                          QStringLiteral("Too Many Items Selected"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    exportinventory();
}

// Settles the file name, asks, transfers, and then shows the file just written. The number of
// selected rows is not checked here; startexport does that first.
void Inventoryioform::exportinventory()
{
    // A name the list shows goes into that file; any other name makes its own.
    std::optional<QString> file = exportfilename(Text1->text());
    if (file) {
        if (const std::optional<QString> listed = listedexportfile(Text1->text()))
            file = listed;
    }
    if (!file) {
        dialogs().message(QStringLiteral("Select Existing Export File or Enter Name to Create a New Export File"),
                          QStringLiteral("Export File Name Not Supplied"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        Text1->setFocus();
        return;
    }
    Grid& inventory = inventorygrid();
    // The rows as the seller selected them, before the question.
    const std::vector<int> rows = inventory.selectedRowsTopDown();
    if (dialogs().message(QStringLiteral("Export %1 Selected Inventory Items?").arg(rows.size()),
                          QStringLiteral("Confirm Export"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // Leaving here needs no clean-up, since neither the status nor the running flag has been
    // touched yet.
    if (inventorysaverefused())
        return;
    setstatus(QStringLiteral("Exporting Selected Items..."));
    setrunning(true);
    // Stays false when the export throws ExportImportError. The code after the block then clears
    // the progress text and leaves the item grid and the file list as they were.
    bool done = false;
    {
        // The inner block bounds the BusyScope, so it has ended before the toolbar is released and
        // the grids are refilled.
        BusyScope busy;
        try {
            exportinventoryitems(inventory, rows, exportfolder() + QLatin1Char('/') + *file,
                                 [this](int n) { setstatus(QString::number(n) + QStringLiteral(" Items Exported")); });
            done = true;
        } catch (const ExportImportError& e) {
            dialogs().message(e.message(), e.title(), MsgButtons::OkOnly, MsgIcon::Exclamation);
        }
    }
    setrunning(false);
    if (!done) {
        setstatus(QString());
        return;
    }
    // Drops the last four characters, the extension: a ten-character name is shown as its first
    // six. A name of four characters or fewer is shown whole.
    Text1->setText(file->size() > 4 ? file->chopped(4) : *file);
    // The order matters: extractiogrid sets m_openfile, which initializeiolistgrid needs to make
    // the file's row current. The closing status comes last because iogrid_SelChange writes to the
    // same panel and could replace it.
    extractiogrid(*file);
    initializeiolistgrid();
    setstatus(QStringLiteral("Export Complete!"));
}

// Row 0 is the header and is left out, so both the count in the status line and the import see
// item rows only, from top to bottom.
std::vector<int> Inventoryioform::selecteditemrows() const
{
    std::vector<int> rows;
    for (const int row : m_items.selectedRowsTopDown()) {
        if (row >= 1 && row < m_items.Rows())
            rows.push_back(row);
    }
    return rows;
}

// Imports the selected rows of the open file into the inventory, then brings the window in line
// with what is left of that file. Without a selection it says so; without an open file it returns
// silently.
void Inventoryioform::importinventory()
{
    const std::vector<int> rows = selecteditemrows();
    if (rows.empty()) {
        dialogs().message(QStringLiteral("No Items Selected for Importing"), QStringLiteral("Import Aborted"),
                          MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    // The file whose items the grid shows, which the list's current row opened.
    if (m_openfile.isEmpty())
        return;
    // The position in m_listfiles is also the row in m_list, so the list's own caption is used. A
    // file that is not listed gives -1, and its name without the last four characters is shown
    // instead.
    const int listed = static_cast<int>(m_listfiles.indexOf(m_openfile));
    Text1->setText(listed >= 0 ? m_list.TextMatrix(listed, 0) : m_openfile.chopped(4));
    if (dialogs().message(QStringLiteral("Import %1 Selected Items?").arg(rows.size()), QStringLiteral("Confirm Import"),
                          MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    if (inventorysaverefused())
        return;
    // The items are handed over as pairs of item and type text rather than as row numbers, and are
    // gathered before the transfer starts.
    std::vector<ExportItem> items;
    for (const int row : rows)
        items.push_back({invcell(m_items, row, invcol::Item), invcell(m_items, row, invcol::Type)});
    setstatus(QStringLiteral("Importing Selected Items..."));
    setrunning(true);
    bool done = false;
    // A copy is needed: extractiogrid takes its argument by reference and clears m_openfile first,
    // so passing the member itself would leave it with an empty name.
    const QString file = m_openfile;
    {
        BusyScope busy;
        try {
            importinventoryitems(inventorygrid(), exportfolder() + QLatin1Char('/') + file, items,
                                 [this](int n) { setstatus(QString::number(n) + QStringLiteral(" Items Imported")); });
            done = true;
        } catch (const ExportImportError& e) {
            dialogs().message(e.message(), e.title(), MsgButtons::OkOnly, MsgIcon::Exclamation);
        }
    }
    // From here on a failed import is treated like a finished one, except for the final status, so
    // the grid is refreshed from the file in both cases.
    setrunning(false);
    // The grid shows the file as it is now: the rows left, or nothing once the file is gone.
    if (QFileInfo::exists(exportfolder() + QLatin1Char('/') + file)) {
        extractiogrid(file);
    } else {
        // With m_attempted left set, iolistgrid_Click would ignore a later file of the same name.
        m_openfile.clear();
        m_attempted.clear();
        initializeiogrid(m_items);
        iogrid->applyColumnLayout();
        initializeiolistgrid();
    }
    setstatus(done ? QStringLiteral("Import Complete!") : QString());
}

// m_attempted is set before reading and m_openfile only after it has succeeded. After a failure
// the two differ: importinventory finds no open file, and the list does not try the same file
// again on the next signal.
void Inventoryioform::extractiogrid(const QString& fileName)
{
    m_openfile.clear();
    m_attempted = fileName;
    try {
        readitemtable(ZipArchive(exportfolder() + QLatin1Char('/') + fileName, kMaxListingFileBytes), m_items);
        m_openfile = fileName;
    } catch (const ZipArchiveError& e) {
        // The items of another file are never left under this one's name.
        initializeiogrid(m_items);
        dialogs().message(e.message(), QStringLiteral("Error Opening Export File"), MsgButtons::OkOnly, MsgIcon::Exclamation);
    }
    m_items.setEditable(false);
    iogrid->applyColumnLayout();
    // Scrolling comes before showinvicons, which reads the top and bottom rows in view to decide
    // what to dress.
    iogrid->scrollToTop();
    showinvicons();
}

void Inventoryioform::initializeiolistgrid()
{
    // Clearing and selecting rows can signal a selection change; the flag keeps iolistgrid_Click
    // from opening files meanwhile. Every AddItem is paired with one name in m_listfiles, which
    // keeps the two in step.
    m_filling = true;
    m_listfiles.clear();
    m_list.clearSelection();
    m_list.setRows(0);
    for (const ExportFileEntry& entry : listexportfiles()) {
        m_list.AddItem({entry.shown});
        m_listfiles << entry.fileName;
    }
    // Gives -1 when no file is open or the open one is no longer in the folder; the list then
    // stays without a selection.
    const int open = static_cast<int>(m_listfiles.indexOf(m_openfile));
    if (open >= 0) {
        m_list.setRow(open);
        m_list.setIsSelected(open, true);
    }
    iolistgrid->applyColumnLayout();
    m_filling = false;
}

void Inventoryioform::iolistgrid_Click()
{
    if (m_filling || m_running)
        return;
    const std::vector<int> selected = m_list.selectedRowsTopDown();
    // No selection becomes -1, which the range test below turns away together with rows that have
    // no file.
    const int row = selected.empty() ? -1 : selected.front();
    if (row < 0 || row >= static_cast<int>(m_listfiles.size()))
        return;
    // A click and the selection change it makes open the file once; a row moved to by the keyboard
    // opens its file too, so the grid always shows the items of the current row's file.
    if (m_listfiles[row] == m_attempted)
        return;
    // exportinventory reads its file name from this box, so after a choice in the list the next
    // export goes into that same file.
    Text1->setText(m_list.TextMatrix(row, 0));
    extractiogrid(m_listfiles[row]);
}

void Inventoryioform::iogrid_SelChange()
{
    setstatus(QString::number(selecteditemrows().size()) + QStringLiteral(" Items Selected"));
}

void Inventoryioform::showinvicons()
{
    if (m_items.Rows() <= 1)
        return;
    const int item = m_items.colIndexOf(invcol::Item);
    const int type = m_items.colIndexOf(invcol::Type);
    const int category = m_items.colIndexOf(invcol::Category);
    // Clamps the view to item rows. With 40 items (Rows() is 41), a top row of 0 becomes 1, and a
    // bottom row of 60 becomes 40. A bottom row above the top one is raised to it, so at least one
    // row is handled.
    const int first = std::max(1, iogrid->TopRow());
    const int last = std::min(m_items.Rows() - 1, std::max(first, iogrid->BottomRow()));
    for (int row = first; row <= last; ++row) {
        // A column that is missing has a negative index and is skipped. A type without a picture
        // key gets an empty pixmap, which replaces a picture left in the cell; a category without
        // a valid colour leaves the cell's colour alone.
        if (item >= 0 && type >= 0) {
            const QString key = inventorypicturekey(m_items.TextMatrix(row, type));
            m_items.setCellPicture(row, item, key.isEmpty() ? QPixmap() : pictureLists().ImageList2.picture(key));
        }
        if (category >= 0) {
            const QColor color = categorycolor(m_items.TextMatrix(row, category));
            if (color.isValid())
                m_items.setCellForeColor(row, category, color);
        }
    }
}

void showinventoryioform()
{
    Inventoryioform form;
    dialogs().exec(form);
}

} // namespace bm
