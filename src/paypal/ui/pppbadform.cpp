/*
 * Keeps one window, made on first use, whose grid lists payments and whose browser pane shows
 * either the fixed note or one payment's saved page. The constructor binds the view to m_grid and
 * calls initialize, which can be called again to empty the list before a run adds its rows. Column
 * keys tie the steps together: sorting finds the date by key, and a double-click turns the row's
 * hidden REF into a file name. The note is written to disk first, then loaded through showpage.
 */
#include "paypal/ui/pppbadform.h"

#include "core/globals.h"
#include "paypal/paymentdetails.h"
#include "platform/browser.h"
#include "platform/eventloop.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "web/netform.h"
#include "web/pagesafety.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPalette>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

namespace bm {

namespace pppbadform_detail {

// The window's sole owner, null until getpppbadform fills it and again after unloadpppbadform, so
// a reference from getpppbadform must not be kept across an unload.
std::unique_ptr<pppbadform>& instance()
{
    static std::unique_ptr<pppbadform> form;
    return form;
}

// Neighbouring literals without a comma join into one element, which makes six lines; writepppnote
// ends each element with a line break, so an extra comma would split a sentence.
const char* const kNoteLines[] = {
    "<html><body><font color=red size=3 face=Berling Antiqua><center><strong>UnProcessed PayPal "
    "Payments</strong></center></font>",
    "<p><font size=2 face=Berling Antiqua>Payments are not processed for the following reasons:</font></p>",
    "<ul><li><font size=2 face=Berling Antiqua>The buyer did not pay Referencing the Item # in a proper "
    "manner</font></li>",
    "<li><font size=2 face=Berling Antiqua>The buyer did not pay using the Brindlemark Invoice #</font></li>",
    "<li><font size=2 face=Berling Antiqua>Payment has not cleared yet</font></li>",
    "</ul><p><font color=red size=3 face=Berling Antiqua><center>Double-Click Item to View "
    "Details</center></font></p></body></html>",
};

} // namespace pppbadform_detail

pppbadform::pppbadform(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    setWindowFlag(Qt::Window);
    pppgrid->setGrid(&m_grid);
    pppgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pppgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    QFont font(QStringLiteral("Berling Antiqua"), 10);
    pppgrid->setFont(font);
    QPalette colours = pppgrid->palette();
    colours.setColor(QPalette::Highlight, QColor(250, 240, 240));
    colours.setColor(QPalette::HighlightedText, Qt::black);
    pppgrid->setPalette(colours);
    connect(pppgrid, &GridView::DblClick, this, &pppbadform::pppgrid_DblClick);
    initialize();
}

pppbadform::~pppbadform() = default;

void pppbadform::initialize()
{
    {
        // The guard's block closes before applyColumnLayout, so the view is laid out only once the
        // grid's update has ended.
        Grid::UpdateGuard guard(m_grid);
        m_grid.Clear();
        m_grid.setCols(4);
        m_grid.setRows(1);
        m_grid.setFixedRows(1);
        m_grid.setFixedCols(0);
        const QStringView keys[] = {pppcol::PaymentStatus, pppcol::DateOfPayment, pppcol::PaymentAmount, pppcol::REF};
        for (int c = 0; c < 4; ++c) {
            m_grid.setTextMatrix(0, c, keys[c].toString());
            m_grid.setColKey(c, keys[c].toString());
            m_grid.setColDataType(c, ColDataType::Text);
            m_grid.setColAlignment(c, ColAlign::Left);
        }
        // This and the date type override the loop's Left and Text defaults, so they must follow
        // it.
        m_grid.setColAlignment(2, ColAlign::Right);
        m_grid.setColDataType(1, ColDataType::Date);
        // Width 0 hides the reference but leaves it readable for pppgrid_DblClick.
        m_grid.setColWidth(3, Twips(0));
        m_grid.setColWidth(0, Twips(4400));
        m_grid.setColWidth(1, Twips(1600));
    }
    pppgrid->applyColumnLayout();
    // The widths were written for a smaller face than the one shown: a column whose width cannot
    // hold its caption is made just wide enough, the grid keeping its twips.
    std::vector<std::pair<QString, Twips>> columns;
    for (int c = 0; c < m_grid.Cols(); ++c)
        columns.emplace_back(m_grid.ColKey(c), m_grid.ColWidth(c));
    // Settles the style and font before the captions are measured, as the window may not have been
    // shown yet.
    pppgrid->ensurePolished();
    pppgrid->setColumnScales(columnscalestohold(*pppgrid, columns));
}

void pppbadform::sortnewestfirst()
{
    // The header counts as a row: at Rows() == 2 there is one payment and nothing to order.
    if (m_grid.Rows() > 2)
        m_grid.Sort(m_grid.colIndexOf(pppcol::DateOfPayment), SortOrder::GenericDescending);
}

void pppbadform::showpage(const QString& path)
{
    m_shown = path;
    WebBrowser1->showSavedPage(path);
}

void pppbadform::pppgrid_DblClick()
{
    const QModelIndex current = pppgrid->currentIndex();
    if (!current.isValid())
        return;
    // The view's rows leave out the fixed header: view row 0 is grid row 0 + 1 = 1, the first
    // payment.
    const int row = current.row() + m_grid.FixedRows();
    if (row < 1)
        return;
    const QString path =
        troubleshootingPath(referencefilename(m_grid.text(row, pppcol::REF)) + QStringLiteral(".htm"));
    // If the saved page cannot be opened, the pane and m_shown stay as they were.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The page came from PayPal: shown without what could run or reach out of it.
    m_shown = path;
    WebBrowser1->showHtml(defusehtml(QString::fromUtf8(file.readAll())), QUrl::fromLocalFile(path));
}

pppbadform& getpppbadform()
{
    auto& form = pppbadform_detail::instance();
    if (!form)
        form = std::make_unique<pppbadform>();
    return *form;
}

bool pppbadformloaded()
{
    return pppbadform_detail::instance() != nullptr;
}

void unloadpppbadform()
{
    auto& form = pppbadform_detail::instance();
    if (!form)
        return;
    form->close();
    form.reset();
}

QString pppbadnotepath()
{
    return g().apppath + QStringLiteral("/Troubleshooting/PPPbad.htm");
}

void writepppnote()
{
    QByteArray bytes;
    for (const char* line : pppbadform_detail::kNoteLines)
        bytes += QByteArray(line) + "\r\n";
    // The folder must exist before the file is written; a TableFileError returns before
    // getpppbadform, so a failed write makes no window.
    try {
        makePrivateFolder(QFileInfo(pppbadnotepath()).absolutePath());
        writeFileAtomically(pppbadnotepath(), bytes);
    } catch (const TableFileError&) {
        // The pane keeps what it showed.
        return;
    }
    getpppbadform().showpage(pppbadnotepath());
    doevents();
}

} // namespace bm
