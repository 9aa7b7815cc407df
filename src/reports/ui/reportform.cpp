/*
 * Searches the sales data for items that match a field, a comparison and a period, gathers them in
 * a grid with totals, and turns selected rows into a web page. Command1 both starts and stops:
 * runreport() hands the search a set of callbacks that add rows and let events through, so clicks
 * arrive in the middle of a run. The flags m_running, m_stopAsked and m_closeAfterRun carry those
 * clicks to the running call. Row 0 of the grid holds the headings, from which the field list and
 * the report chooser are filled.
 */
#include "reports/ui/reportform.h"

#include "buyers/buyerfiles.h"
#include "core/busyscope.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/shippers.h"
#include "core/statustable.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/calendarform.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "reports/reportgrid.h"
#include "reports/reportvalues.h"
#include "reports/researchreport.h"
#include "reports/ui/reportsearchform.h"
#include "reports/ui/reportsetupform.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>

namespace bm {

namespace reportform_detail {

// A truth value of the criteria file: "True" or "False" (any letter case), or a number (not 0 is
// true).
std::optional<bool> truthValue(const QString& line)
{
    if (line.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (line.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<DecimalNumber> number = wholeDecimal(line, NumberRule::Plain))
        return !number->isZero();
    // Neither a truth word nor a number. loadreportconfig() then gives up the whole file.
    return std::nullopt;
}

// Writes the two words that truthValue() reads back.
QString truthText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace reportform_detail

namespace rfd = reportform_detail;

QString reporttoolconfigpath()
{
    return g().apppath + QStringLiteral("/Config/reporttool.cfg");
}

QString reporttoolhelppage()
{
    return vendorsite() + QStringLiteral("/Help/reporttool.htm");
}

reportform::reportform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    m_menu = new QMenuBar(this);
    QAction* closewin = m_menu->addAction(QStringLiteral("&Close"));
    closewin->setObjectName(QStringLiteral("closewin"));
    QAction* srch = m_menu->addAction(QStringLiteral("&Search"));
    srch->setObjectName(QStringLiteral("srch"));
    // A QDialog has no menu bar of its own; the layout reserves the room for this one above its
    // contents.
    mainLayout->setMenuBar(m_menu);
    connect(closewin, &QAction::triggered, this, &reportform::closewin_Click);
    connect(srch, &QAction::triggered, this, &reportform::srch_Click);

    QFont small = reportgrid->font();
    small.setPointSize(8);
    reportgrid->setFont(small);
    QPalette colours = reportgrid->palette();
    colours.setColor(QPalette::Base, QColor(200, 250, 250));
    colours.setColor(QPalette::AlternateBase, QColor(240, 255, 250));
    reportgrid->setPalette(colours);
    reportgrid->setAlternatingRowColors(true);
    reportgrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    reportgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    reportgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reportgrid->setGrid(&m_grid);
    // The grid is watched for the Delete key and the two date labels for clicks, as a QLabel has
    // no clicked signal. eventFilter() handles all three.
    reportgrid->installEventFilter(this);
    Label2->installEventFilter(this);
    Label4->installEventFilter(this);

    // activated is emitted for a choice by the user and not for setCurrentIndex(), so code that
    // sets the field must call Combo1_Click() itself.
    connect(Combo1, &QComboBox::activated, this, &reportform::Combo1_Click);
    connect(Command1, &QPushButton::clicked, this, &reportform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &reportform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &reportform::Command3_Click);
    connect(&m_grid, &Grid::selectionChanged, this, &reportform::showtotals);
    // order and cancel are references the view reads back. When sortselectedrange() returns true,
    // they call off the view's own sort, which would otherwise follow.
    connect(reportgrid, &GridView::BeforeSort, this, [this](int col, int& order, bool& cancel) {
        if (sortselectedrange(m_grid, col)) {
            order = static_cast<int>(SortOrder::None);
            cancel = true;
        }
    });
    Form_Load();
}

reportform::~reportform() = default;

void reportform::setStatusText(const QString& text)
{
    StatusBar2->setText(text);
}

void reportform::Form_Load()
{
    setStatusText(QStringLiteral("Set Criteria and Period and Click Start"));
    Text1->clear();
    Text2->clear();
    Combo2->setEditText(QString());
    Option4->setChecked(true);
    Option1->setChecked(true);
    const QDate today = clock().today();
    // The opening period reaches 30 days back: on 31 March it starts at 1 March.
    Label2->setText(formatDateText(today.addDays(-30)));
    Label4->setText(formatDateText(today));
    // The headings must exist before fillcombo() reads them, and the field list must be filled
    // before loadreportconfig() looks up the stored field in it. The stored criteria come last so
    // that they replace the defaults set above.
    initializereportgrid(m_grid);
    reportgrid->applyColumnLayout();
    fillcombo();
    loadreportconfig();
}

void reportform::Form_Unload()
{
    hide();
    g().dialogcancelled = false;
    // One row is left because row 0 holds the headings.
    m_grid.setRows(1);
}

// QDialog sends accept() and reject() through here, so Esc and the window's close button meet the
// same test as the Close menu. While a run is on, the call just leaves its request in the flags,
// because runreport() is still working on the grid further down the stack.
void reportform::done(int result)
{
    if (m_running) {
        // The run ends first; the window closes when it has.
        m_closeAfterRun = true;
        m_stopAsked = true;
        return;
    }
    Form_Unload();
    QDialog::done(result);
}

void reportform::closewin_Click()
{
    done(QDialog::Rejected);
}

void reportform::fillcombo()
{
    Combo1->clear();
    QStringList headings;
    for (int c = 0; c < m_grid.Cols(); ++c)
        headings.append(m_grid.TextMatrix(0, c));
    for (const QString& h : headings) {
        // With these three left out, an index in Combo1 is not a grid column. runreport()
        // therefore finds its sort column by heading text.
        if (h != QLatin1String("Item Notes") && h != QLatin1String("Auction End") && h != QLatin1String("Status Date"))
            Combo1->addItem(h);
    }
    Combo1->setCurrentIndex(0);
    Combo1_Click();
}

// Prepares the value box for the chosen field. It replaces what was in Combo2, so a value to be
// kept has to be set after this call, as loadreportconfig() does.
void reportform::Combo1_Click()
{
    const QString field = Combo1->currentText();
    if (field == QLatin1String("Status")) {
        loadstatuses();
        // A status search is fixed to Option1, which criterion() reads as Equal.
        Option1->setChecked(true);
        Frame3->setEnabled(false);
    } else if (field == QLatin1String("Ship Via")) {
        loadshippers();
    } else if (field == QLatin1String("Paid Via")) {
        loadpayers();
    } else {
        Combo2->clear();
        Combo2->setEditText(QString());
        Frame3->setEnabled(true);
    }
}

bool reportform::notincombo2(const QString& text) const
{
    // The comparison minds letter case, so "Paid" and "PAID" would count as two values.
    for (int i = 0; i < Combo2->count(); ++i)
        if (Combo2->itemText(i) == text)
            return false;
    return true;
}

void reportform::loadstatuses()
{
    Combo2->clear();
    const Grid& table = brindgrid();
    for (int r = 0; r < table.Rows(); ++r) {
        // Statuses stand in column 1. A table with fewer columns adds nothing, and the list then
        // holds just the two fixed entries below.
        const QString status = table.Cols() > 1 ? table.TextMatrix(r, 1) : QString();
        if (!status.isEmpty() && notincombo2(status))
            Combo2->addItem(status);
    }
    Combo2->addItem(QStringLiteral("Completed"));
    Combo2->addItem(blankstatustext());
    Combo2->setCurrentIndex(0);
}

void reportform::loadshippers()
{
    fillvaluelist(shippersfilepath());
}

void reportform::loadpayers()
{
    fillvaluelist(paymethodsfilepath());
}

void reportform::fillvaluelist(const QString& path)
{
    Combo2->clear();
    const std::optional<QStringList> lines = readchoicelist(path);
    // A missing or empty file leaves Combo2 without entries.
    if (lines && !lines->isEmpty()) {
        Combo2->addItems(*lines);
        Combo2->setCurrentIndex(0);
    }
}

void reportform::savereportconfig()
{
    const QString path = reporttoolconfigpath();
    // Gives the owner write permission back first, in case the file was marked read-only.
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    QStringList lines{Combo1->currentText(),
                      rfd::truthText(Option1->isChecked()),
                      rfd::truthText(Option2->isChecked()),
                      rfd::truthText(Option3->isChecked()),
                      rfd::truthText(Option4->isChecked()),
                      rfd::truthText(Option5->isChecked()),
                      rfd::truthText(Option6->isChecked()),
                      Combo2->currentText(),
                      Label2->text()};
    // Ten empty lines follow the nine values, 19 in all. Loading ignores everything after the
    // ninth.
    for (int i = 0; i < 10; ++i)
        lines.append(QString());
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    try {
        writeFileAtomically(path, bytes);
    } catch (const TableFileError&) {
        // The criteria are only a convenience: the search runs all the same.
    }
}

void reportform::loadreportconfig()
{
    const QString path = reporttoolconfigpath();
    if (!QFileInfo::exists(path))
        return;
    QStringList lines;
    try {
        // Room for the longest value the value box takes (32,767 characters of up to three bytes);
        // a cut value line would lose the whole file.
        QString text = QString::fromUtf8(readFileStart(path, 1024 * 1024));
        // Makes both kinds of line ending split alike; a leftover carriage return would spoil the
        // exact match of the field name.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines = text.split(QLatin1Char('\n'));
    } catch (const TableFileError&) {
        return;
    }
    // A file that cannot be used is deleted, so the next opening starts from the defaults and does
    // not stumble over it again.
    const auto fail = [&] { QFile::remove(path); };
    // Nine lines are read below. A file from savereportconfig() splits into 20 pieces, its 19
    // lines and the empty one after the last break.
    if (lines.size() < 9)
        return fail();
    const int field = Combo1->findText(lines[0], Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (field < 0)
        return fail();
    Combo1->setCurrentIndex(field);
    // Must come before the options and the value are restored, because it refills or clears Combo2
    // and can set Option1.
    Combo1_Click();
    QRadioButton* const options[] = {Option1, Option2, Option3, Option4, Option5, Option6};
    // Radio buttons of one frame exclude each other; a file may say none of a frame is chosen.
    for (QRadioButton* option : options)
        option->setAutoExclusive(false);
    bool ok = true;
    for (int i = 0; i < 6 && ok; ++i) {
        const std::optional<bool> value = rfd::truthValue(lines[i + 1]);
        if (!value)
            ok = false;
        else
            options[i]->setChecked(*value);
    }
    // Done before the test of ok, so the buttons exclude each other again even when the file is
    // rejected.
    for (QRadioButton* option : options)
        option->setAutoExclusive(true);
    if (!ok)
        return fail();
    Combo2->setEditText(lines[7]);
    // A From line that is no date would stop every search: the opening's From stays.
    if (parseDateText(lines[8]))
        Label2->setText(lines[8]);
}

// Connects the search to the window. The callbacks capture this form, so the sink must not outlive
// it; runreport() uses it up within one call.
ReportSearchSink reportform::searchSink()
{
    return {
        .criterion = [this] { return criterion(); },
        .counted =
            [this](long long items) { Text1->setText(QString::number(items) + QStringLiteral(" Items searched")); },
        .yieldAndCheckStop =
            [this] {
                // Clicks on Stop and Close are handled inside this call and set m_stopAsked, which
                // is why the flag is read after it.
                doevents();
                // The window's own flag: the shared cancel flag is also set by boxes the seller may
                // open meanwhile (the layout chooser's Cancel), which stop no search.
                return m_stopAsked;
            },
        .matched =
            [this](const std::vector<QByteArrayView>& row) {
                // Adds the row at the end. With headings alone, Rows() goes from 1 to 2, the match
                // fills row 1, and the count shows 2 - 1 = 1.
                m_grid.setRows(m_grid.Rows() + 1);
                m_grid.setRowCells(m_grid.Rows() - 1, row);
                Text2->setText(QString::number(m_grid.Rows() - 1) + QStringLiteral(" Matches found"));
            },
        .unreadable =
            [](const QString&, const QString& why) {
                dialogs().message(why, QStringLiteral("Error Loading Sales Data"), MsgButtons::OkOnly,
                                  MsgIcon::Critical);
            },
    };
}

// Reads the controls at the moment of the call. Options 4 and 5 play no part here, as the date
// basis is taken separately in runreport(). With none of the other four chosen, which a stored
// file can bring about, the comparison is None.
ReportCriterion reportform::criterion() const
{
    ReportCriterion c;
    c.field = Combo1->currentText();
    c.value = Combo2->currentText();
    c.comparison = Option1->isChecked()   ? ReportComparison::Equal
                   : Option2->isChecked() ? ReportComparison::AtLeast
                   : Option3->isChecked() ? ReportComparison::AtMost
                   : Option6->isChecked() ? ReportComparison::Contains
                                          : ReportComparison::None;
    return c;
}

// The same choice as in criterion(), as a number for the report title: 1 to 3 for the first three
// options, 4 for Option6 and 0 for none. A change to one needs the same change in the other.
int reportform::comparisonIndex() const
{
    return Option1->isChecked() ? 1 : Option2->isChecked() ? 2 : Option3->isChecked() ? 3 : Option6->isChecked() ? 4 : 0;
}

void reportform::Command1_Click()
{
    if (Combo2->currentText().isEmpty()) {
        dialogs().message(QStringLiteral("No Criteria Entered"), QStringLiteral("Insufficient Criteria"),
                          MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    doevents();
    if (m_running) {
        // The second role of the button. It stays disabled until runreport() has finished, so a
        // stop is asked for once.
        Command1->setEnabled(false);
        m_stopAsked = true;
        g().dialogcancelled = true;
        return;
    }
    // When comparisonatstart() turns the chosen Option6 into Equal, the button is moved to match.
    // This comes before the save, so the file, the search and the report title agree with what the
    // window shows.
    if (comparisonatstart(criterion()) == ReportComparison::Equal && Option6->isChecked())
        Option1->setChecked(true);
    savereportconfig();
    runreport();
}

// Runs one search from start to finish, and returns after the search has ended or was stopped.
// Events are handled meanwhile, so other methods of this form can run before it returns.
void reportform::runreport()
{
    BusyScope busy(BusyScope::Commands::Keep);
    g().dialogcancelled = false;
    m_stopAsked = false;
    // From here on Command1 means stop and done() waits.
    m_running = true;
    Text1->clear();
    Text2->clear();
    // A disabled grid also makes eventFilter() ignore Delete, so no rows are removed while the
    // search is adding some.
    reportgrid->setEnabled(false);
    const DateBasis basis = Option4->isChecked() ? DateBasis::AuctionEnd : DateBasis::StatusDate;
    m_grid.setRows(1);
    setStatusText(QStringLiteral("Searching Data Folders and Archives..."));
    doevents();
    const std::optional<QDate> from = parseDateText(Label2->text());
    const std::optional<QDate> to = parseDateText(Label4->text());
    Command1->setText(QStringLiteral("Stop"));
    reportgrid->setCursor(Qt::WaitCursor);
    // If either date cannot be read, the search is skipped, but the code below still runs and puts
    // the window back in order.
    if (from && to) {
        const ReportPeriod period{*from, *to};
        // Confined to this block so that the guard is gone before the grid is sorted and its
        // columns resized.
        Grid::UpdateGuard guard(m_grid);
        runreportsearch(reportsearchfiles(period), basis, period, searchSink());
    }
    if (m_grid.Rows() > 1) {
        // ColIndex() is asked for the heading because Combo1 lacks some columns; a negative result
        // leaves the rows in the order found.
        const int column = m_grid.ColIndex(Combo1->currentText());
        if (column >= 0)
            m_grid.Sort(column, SortOrder::GenericAscending);
        reportgrid->resizeColumnsToContents();
        doevents();
    }
    // Also reached after a stop: the rows found until then stay, sorted and totalled.
    showtotalsall();
    reportgrid->unsetCursor();
    Command1->setText(QStringLiteral("Start"));
    Command1->setEnabled(true);
    reportgrid->setEnabled(true);
    // Must be cleared before the done() below, which would otherwise take the run as still going
    // and put the closing off again.
    m_running = false;
    m_stopAsked = false;
    if (m_closeAfterRun) {
        m_closeAfterRun = false;
        done(QDialog::Rejected);
    }
}

void reportform::showtotalsall()
{
    setStatusText(reporttotalsall(m_grid).line());
}

void reportform::showtotals()
{
    // A text search changes the selection while it works, so the totals wait until srch_Click()
    // asks for them. With nothing selected the status line keeps its text.
    if (m_findinprogress || m_grid.SelectedRows() == 0)
        return;
    setStatusText(reporttotalsselected(m_grid).line());
}

void reportform::Command2_Click()
{
    shellx(reporttoolhelppage(), QStringLiteral("open"));
}

void reportform::Command3_Click()
{
    if (m_grid.Rows() < 2)
        return;
    // No selection means the whole report: with 4 grid rows, rows 1 to 3 are selected and row 0,
    // the headings, is left out. The rows stay selected afterwards.
    if (m_grid.SelectedRows() == 0) {
        std::vector<int> all;
        for (int r = 1; r < m_grid.Rows(); ++r)
            all.push_back(r);
        m_grid.setSelectedRows(all);
    }
    QStringList headings;
    for (int c = 0; c < m_grid.Cols(); ++c)
        headings.append(m_grid.TextMatrix(0, c));
    reportsetupform chooser(headings, this);
    chooser.hasselection = [this] { return m_grid.SelectedRows() > 0; };
    chooser.setstatus = [this](const QString& text) { setStatusText(text); };
    chooser.writereport = [this, &chooser] {
        // m_chooser points to a local object, so it is set just for the length of this call.
        // writehtmlreport() reads the chosen fields through it and does nothing when it is null.
        m_chooser = &chooser;
        writehtmlreport();
        m_chooser = nullptr;
    };
    dialogs().exec(chooser);
}

void reportform::writehtmlreport()
{
    if (!m_chooser)
        return;
    ResearchInput input;
    input.kind = ResearchKind::ReportTool;
    input.grid = &m_grid;
    // Top-down order makes the page follow the grid as it is sorted now, not the order in which
    // rows were selected.
    input.rows = m_grid.selectedRowsTopDown();
    input.fields = m_chooser->chosenFields();
    input.truncateEmails = m_chooser->truncateEmails();
    input.fontSize = settings().reportfontsize;
    input.title = researchtitle(Combo1->currentText(), Combo2->currentText(), comparisonIndex());
    // The file works as a switch by being there; its contents are not read here.
    input.filterNotes = QFileInfo::exists(g().apppath + QStringLiteral("/Config/filternotes.cfg"));
    input.storedAddress = [](const QString& userid) { return fieldvalue(searchaddress(userid).record.address); };
    std::vector<Failure> told;
    const bool written = writeresearchfiles(buildresearchreport(input), true, told);
    // Told before the page opens, and also when no page was written.
    showFailures(told);
    if (written)
        shellx(researchpagepath(), QStringLiteral("open"));
}

// Lets the seller change one end of the period. The date travels to the calendar and back through
// g().calendardate, and the label changes after a pick that can be read as a date.
void reportform::pickDate(QLabel* label, bool isFrom)
{
    g().dialogcancelled = false;
    g().calendardate = label->text();
    if (g().calendardate.isEmpty())
        return;
    bool picked = false;
    {
        calendarform calendar(this);
        calendar.initialize(g().calendardate);
        picked = dialogs().exec(calendar) == QDialog::Accepted && !g().dialogcancelled;
    }
    // The calendar going sets the shared flag; a pick or a cancel here is no stop of anything else.
    g().dialogcancelled = false;
    const std::optional<QDate> date = picked ? parseDateText(g().calendardate) : std::nullopt;
    if (!date)
        return;
    QLabel* other = isFrom ? Label4 : Label2;
    const std::optional<QDate> bound = parseDateText(other->text());
    // Picking 20 May as From while To is 10 May shows the message and sets From to 10 May, a
    // period of one day. Equal dates pass. If the other label holds no readable date there is no
    // bound, and the pick is taken as it is.
    if (isFrom && bound && *date > *bound) {
        dialogs().message(QStringLiteral("From Date must be earlier or equal to To Date"), QStringLiteral("Invalid Period"),
                          MsgButtons::OkOnly, MsgIcon::Exclamation);
        label->setText(other->text());
    } else if (!isFrom && bound && *date < *bound) {
        dialogs().message(QStringLiteral("To Date must be later or equal to From Date"), QStringLiteral("Invalid Period"),
                          MsgButtons::OkOnly, MsgIcon::Exclamation);
        label->setText(other->text());
    } else {
        label->setText(g().calendardate);
    }
}

void reportform::Label2_Click()
{
    pickDate(Label2, true);
}

void reportform::Label4_Click()
{
    pickDate(Label4, false);
}

void reportform::srch_Click()
{
    // Needs at least two items: with one, Rows() is 2 and 2 - 1 is below the limit.
    if (m_grid.Rows() - 1 < 2)
        return;
    QStringList fields;
    for (int i = 0; i < Combo1->count(); ++i)
        fields.append(Combo1->itemText(i));
    reportsearchform dialog(fields, this);
    const int answer = dialogs().exec(dialog);
    const QString words = dialog.words();
    if (answer != QDialog::Accepted || words.isEmpty())
        return;
    // Holds back showtotals() while findreportrows() changes the selection; the totals are then
    // shown once, below.
    m_findinprogress = true;
    const int found = findreportrows(m_grid, dialog.field(), words);
    m_findinprogress = false;
    if (found > 0) {
        reportgrid->scrollToTop();
        showtotals();
    }
}

bool reportform::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Label2 || watched == Label4) && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label2)
            Label2_Click();
        else
            Label4_Click();
        // The click is used up here and does not reach the label.
        return true;
    }
    // The test for an enabled grid keeps Delete from working during a run.
    if (watched == reportgrid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && reportgrid->isEnabled()) {
        if (dialogs().message(QStringLiteral("Remove Selected Items from Report?"),
                              QStringLiteral("Confirm Remove Items"), MsgButtons::YesNo, MsgIcon::Question)
            == MsgResult::Yes)
            removeselectedrows(m_grid);
        // The key counts as handled after a No as well, so the grid never acts on it itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void showreportform()
{
    // With no active window the parent is null and the form stands on its own.
    reportform form(QApplication::activeWindow());
    dialogs().exec(form);
}

} // namespace bm
