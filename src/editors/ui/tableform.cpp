/*
 * Runs a modal grid editor for one table and turns the result into HTML. The constructor fills the
 * grid and the colour box from the text passed in or, when that is empty, from the field's
 * defaults file. After the window closes, buildhtmltable reads the cells and colour back through
 * table(). Apply and cancel are told apart by the shared dialogcancelled flag, not by the result
 * of exec, so the flag has to be cleared before the window opens.
 */
#include "editors/ui/tableform.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "platform/dialogs.h"
#include "platform/gridview.h"
#include "platform/tablefile.h"
#include "platform/twips.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>

namespace bm {

namespace tableform_detail {

// Each column is 2000 twips wide.
constexpr Twips kColumnWidth{2000};

} // namespace tableform_detail
namespace tfd = tableform_detail;

tableform::tableform(const QString& tabletext, int miscnumber, QWidget* parent)
    : QDialog(parent)
    , m_miscnumber(miscnumber)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &tableform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &tableform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &tableform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &tableform::Command4_Click);
    initialize(tabletext);
}

void tableform::initialize(const QString& tabletext)
{
    // The colours must be listed before the grid is filled, because showtable looks the table's
    // colour up in Combo1.
    initializecombo();
    initializegrid(tabletext);
}

void tableform::initializecombo()
{
    Combo1->clear();
    Combo1->addItems(tablecolournames());
    Combo1->setCurrentIndex(0);
}

void tableform::initializegrid(const QString& tabletext)
{
    tablegrid->setColumnCount(kTableCols);
    tablegrid->setRowCount(kTableRows);
    tablegrid->horizontalHeader()->hide();
    tablegrid->verticalHeader()->hide();
    for (int c = 0; c < kTableCols; ++c)
        tablegrid->setColumnWidth(c, twipsToPixels(tfd::kColumnWidth));
    // The grid is as wide as its three columns, however wide the window.
    tablegrid->setFixedWidth(kTableCols * twipsToPixels(tfd::kColumnWidth)
                             + tablegrid->verticalScrollBar()->sizeHint().width() + 2 * tablegrid->frameWidth());
    tablegrid->setStyleSheet(QStringLiteral("QTableWidget { background-color: rgb(200, 250, 200); }"));
    // The blank table gives each cell an item first; it is what stays on screen when there is
    // neither text nor a defaults file that opens.
    showtable(HtmlTable{});
    if (!tabletext.isEmpty()) {
        showtable(readtabledata(tabletext));
        return;
    }
    // Reached only for a field without text, so saved defaults do not replace a table that is
    // being edited.
    const QString path = tabledefaultsfile(m_miscnumber);
    if (!QFile::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showErrorBox(75, file.errorString(), QStringLiteral("Error Initializing Table Editor"));
        return;
    }
    showtable(tablefromcsv(QString::fromLatin1(file.readAll())));
}

void tableform::showtable(const HtmlTable& table)
{
    for (int r = 0; r < kTableRows; ++r)
        for (int c = 0; c < kTableCols; ++c) {
            // The grid takes ownership in setItem and deletes the item it replaces, so showtable
            // can run twice in a row, as it does when the window opens with text.
            auto* item = new QTableWidgetItem(table.rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            tablegrid->setItem(r, c, item);
        }
    const int at = Combo1->findText(table.colour);
    // A colour the box does not list (typed into a table by hand) shows as the default.
    Combo1->setCurrentIndex(at < 0 ? 0 : at);
}

HtmlTable tableform::table() const
{
    HtmlTable table;
    for (int r = 0; r < kTableRows; ++r)
        for (int c = 0; c < kTableCols; ++c) {
            const QTableWidgetItem* item = tablegrid->item(r, c);
            table.rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = item ? item->text() : QString();
        }
    table.colour = Combo1->currentText();
    return table;
}

void tableform::Command1_Click()
{
    if (msgbox(QStringLiteral("Save Table Settings as Default Settings?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Save Defaults"), MsgIcon::Question)
        == MsgResult::No)
        return;
    try {
        // The file is Latin-1 on both sides: initializegrid reads it back with fromLatin1.
        writeFileAtomically(tabledefaultsfile(m_miscnumber), tablecsvtext(table()).toLatin1());
    } catch (const std::exception& e) {
        showErrorBox(75, QString::fromUtf8(e.what()), QStringLiteral("Error Saving Table Defaults"));
    }
}

void tableform::Command2_Click()
{
    // Leaves dialogcancelled false, which buildhtmltable takes as Apply; the dialog object
    // outlives its closing there, so the cells can still be read.
    accept();
}

void tableform::Command3_Click()
{
    reject();
}

void tableform::Command4_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/tableeditor.htm"), QStringLiteral("open"));
}

void tableform::reject()
{
    // Escape and the close box reach this override as well as Cancel, so each of them marks the
    // edit as cancelled.
    g().dialogcancelled = true;
    QDialog::reject();
}

QString buildhtmltable(const QString& text, int miscnumber)
{
    g().dialogcancelled = false;
    tableform dialog(text, miscnumber);
    dialogs().exec(dialog);
    if (g().dialogcancelled) {
        // Cleared once it has been read, so that later code looking at the shared flag does not
        // take this cancel for its own.
        g().dialogcancelled = false;
        return QString();
    }
    return htmltabletext(dialog.table());
}

} // namespace bm
