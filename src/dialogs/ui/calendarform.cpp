#include "dialogs/ui/calendarform.h"

#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/statusmoves.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/gridview.h"
#include "platform/textvalues.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>

namespace bm {
namespace calendarform_detail {

const char* const kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const QColor kPickedColor(0, 255, 255);

// Reads a year typed or picked in the year list: four digits and nothing else.
int yearOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() != 4)
        return 0;
    bool ok = false;
    const int year = t.toInt(&ok);
    return ok && year >= 1 ? year : 0;
}

} // namespace calendarform_detail

namespace cfd = calendarform_detail;

calendarform::calendarform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    calendargrid->setGrid(&m_days);
    calendargrid->setSelectionMode(QAbstractItemView::NoSelection);
    calendargrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    calendargrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    calendargrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    calendargrid->horizontalHeader()->setSectionsMovable(false);
    calendargrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    calendargrid->horizontalHeader()->setHighlightSections(false);
    m_days.setEditable(false);
    connect(calendargrid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        m_days.setRow(index.row() + m_days.FixedRows());
        m_days.setCol(index.column());
        calendargrid_Click();
    });
    // A click on the header picks nothing and sorts nothing; no day is typed over.
    connect(calendargrid, &GridView::BeforeSort, this, [](int, int&, bool& cancel) { cancel = true; });
    connect(calendargrid, &GridView::BeforeEdit, this, [](int, int, bool& cancel) { cancel = true; });
    connect(Combo1, &QComboBox::activated, this, &calendarform::Combo1_Click);
    connect(Combo2, &QComboBox::activated, this, &calendarform::Combo2_Click);
    connect(Command1, &QPushButton::clicked, this, &calendarform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &calendarform::Command2_Click);
}

calendarform::~calendarform()
{
    // The window going is a cancel to whoever looks at the flag afterwards.
    g().dialogcancelled = true;
}

void calendarform::layOutGrid()
{
    {
        const Grid::UpdateGuard guard(m_days);
        m_days.setRows(0);
        m_days.setCols(7);
        m_days.setFixedRows(1);
        m_days.setFixedCols(0);
        m_days.setRows(7);
        for (int c = 0; c < 7; ++c) {
            const QString header = QString::fromLatin1(cfd::kWeekdays[c]);
            m_days.setTextMatrix(0, c, header);
            m_days.setColKey(c, header);
            m_days.setColWidth(c, Twips(450));
            m_days.setColAlignment(c, ColAlign::Center);
        }
    }
    // 3200 twips wide; as high as seven header rows and 20 twips, each week a header row high.
    const int headerHeight = calendargrid->horizontalHeader()->sizeHint().height();
    for (int r = 1; r < 7; ++r)
        m_days.setRowHeight(r, pixelsToTwips(headerHeight));
    calendargrid->applyColumnLayout();
    const int frame = 2 * calendargrid->frameWidth();
    calendargrid->setFixedSize(twipsToPixels(Twips(3200)) + frame, 7 * headerHeight + twipsToPixels(Twips(20)) + frame);
}

void calendarform::initialize(const QString& startdate)
{
    const std::optional<QDate> start = parseDateText(startdate);
    if (!start || !start->isValid())
        return;   // a date that cannot be read ends the step; the window stays as it was
    layOutGrid();
    m_current = *start;
    const QString text = formatDateText(m_current);
    m_shownMonth = text.left(3);
    m_shownYear = text.right(4);
    fillcombos();
    fillcalendar();
    showcurrentdate();
}

void calendarform::fillcombos()
{
    if (Combo1->count() > 0)
        return;
    for (int m = 1; m <= 12; ++m)
        Combo1->addItem(englishMonthAbbrev(m));
    Combo1->setEditText(m_shownMonth);
    const int thisYear = clock().today().year();
    for (int y = thisYear - 7; y <= thisYear + 1; ++y)
        Combo2->addItem(QString::number(y));
    // Also a year the list does not hold.
    Combo2->setEditText(m_shownYear);
}

void calendarform::fillcalendar()
{
    const MonthLayout layout = monthLayout(m_current.year(), m_current.month());
    const Grid::UpdateGuard guard(m_days);
    for (int r = 1; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            m_days.setTextMatrix(r, c, layout.at(r, c) ? QString::number(layout.at(r, c)) : QString());
}

void calendarform::showcurrentdate()
{
    const QString day = QString::number(m_current.day());
    for (int r = 1; r < 7; ++r) {
        for (int c = 0; c < 7; ++c) {
            if (m_days.TextMatrix(r, c) != day)
                continue;
            m_days.setCellBackColor(r, c, cfd::kPickedColor);
            m_days.setRow(r);
            m_days.setCol(c);
            calendargrid->setCurrentIndex(m_days.index(r - m_days.FixedRows(), c));
            m_pickedDay = day;
            return;
        }
    }
}

void calendarform::calendargrid_Click()
{
    const Grid::UpdateGuard guard(m_days);
    for (int r = 1; r < m_days.Rows(); ++r)
        for (int c = 0; c < m_days.Cols(); ++c)
            m_days.setCellBackColor(r, c, QColor());
    const int row = m_days.Row();
    const int col = m_days.Col();
    const bool onDay = row >= 1 && row < m_days.Rows() && col >= 0 && col < m_days.Cols()
        && !m_days.TextMatrix(row, col).isEmpty();
    if (!onDay) {
        showcurrentdate();   // the day picked before stays marked
        return;
    }
    const QDate picked(cfd::yearOf(m_shownYear), monthFromAbbrev(m_shownMonth), m_days.TextMatrix(row, col).toInt());
    if (!picked.isValid()) {
        showcurrentdate();
        return;
    }
    m_days.setCellBackColor(row, col, cfd::kPickedColor);
    m_pickedDay = m_days.TextMatrix(row, col);
    Combo1->setEditText(m_shownMonth);
    Combo2->setEditText(m_shownYear);
    m_current = picked;
}

void calendarform::Combo1_Click()
{
    const int month = monthFromAbbrev(Combo1->currentText());
    const int year = cfd::yearOf(m_shownYear);
    if (month == 0 || year == 0)
        return;
    m_shownMonth = englishMonthAbbrev(month);
    // Another month starts at its 1st.
    initialize(formatDateText(QDate(year, month, 1)));
    calendargrid->setFocus();
    calendargrid_Click();
}

void calendarform::Combo2_Click()
{
    const int year = cfd::yearOf(Combo2->currentText());
    const int month = monthFromAbbrev(m_shownMonth);
    if (year == 0 || month == 0)
        return;
    m_shownYear = QString::number(year);
    // The picked day stays; a day the month of that year does not have (the 29th of February in
    // another year) becomes the month's last day.
    const int last = lastday(QDate(year, month, 1));
    const int day = std::min(std::max(m_pickedDay.toInt(), 1), last);
    initialize(formatDateText(QDate(year, month, day)));
    Combo2->setEditText(m_shownYear);
    calendargrid->setFocus();
}

void calendarform::Command1_Click()
{
    // A window whose start date could not be read has no date to give: calendardate stays.
    if (m_current.isValid())
        g().calendardate = formatDateText(m_current);
    accept();
}

void calendarform::Command2_Click()
{
    reject();
}

void calendarform::reject()
{
    g().dialogcancelled = true;
    QDialog::reject();
}

void editstatusdate(int row)
{
    Grid& grid = fromgrid();
    if (row < 1 || row >= grid.Rows())
        return;
    // A cell that holds no date the calendar can show opens it at today, as an empty one does.
    const QString shown = grid.text(row, col::StatusDate);
    g().calendardate = parseDateText(shown) ? shown : formatDateText(clock().today());
    g().dialogcancelled = false;
    calendarform calendar;
    calendar.initialize(g().calendardate);
    dialogs().exec(calendar);
    // The modal window yielded: the record may have gone meanwhile.
    if (g().dialogcancelled || row >= grid.Rows())
        return;
    grid.setText(row, col::StatusDate, g().calendardate);
    QString history = grid.text(row, col::StatusHistory);
    grid.setText(row, col::StatusHistory,
                 updatestatushistory(grid.text(row, col::Status), grid.text(row, col::StatusDate), history));
}

} // namespace bm
