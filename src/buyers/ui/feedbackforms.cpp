/*
 * Fills and sizes the grid window that shows downloaded feedback, and runs the modal selector
 * where the seller picks the type and comment of feedback to leave. The grid window is a single
 * shared instance made on demand: a download run empties it, appends rows, fits the columns and
 * reports through the status bar, and webg().feedbackidle keeps it open meanwhile. The selector
 * lives for one choosefeedback call, which turns the dialog's result and g().dialogcancelled into
 * a choice or nothing. Comment list changes are saved at once, before the selector is applied or
 * cancelled.
 */
#include "buyers/ui/feedbackforms.h"

#include "buyers/feedbackcomments.h"
#include "core/configfile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "platform/windowdialogs.h"
#include "platform/windowplace.h"
#include "web/webglobals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>
#include <memory>

namespace bm {
namespace feedbackforms_detail {

struct FeedbackColumn {
    const char* key;
    int width;   // twips; 0 hides the column
    ColAlign align;
};

// The array order is the column order. Cells are filled by key, so each key must match the text
// callers pass to addentry.
const FeedbackColumn kColumns[] = {
    {"Item #", 1000, ColAlign::Right},    {"UserID", 1000, ColAlign::Left},     {"Rating", 600, ColAlign::Center},
    {"Type", 700, ColAlign::Center},      {"Response", 0, ColAlign::Center},    {"Followup", 0, ColAlign::Center},
    {"Date", 1000, ColAlign::Left},       {"R/L", 0, ColAlign::Center},         {"Comment", 2500, ColAlign::Left},
    {"Old", 0, ColAlign::General},        {"Email", 0, ColAlign::Center},       {"Requested", 0, ColAlign::Center},
    {"Processed", 0, ColAlign::General},
};

// Returned by reference so that getfeedbackform can fill the pointer and unloadfeedbackform can
// reset it.
std::unique_ptr<feedbackform>& instance()
{
    static std::unique_ptr<feedbackform> form;
    return form;
}

void tellloadfailure(const TableFileError& e)
{
    msgbox(QStringLiteral("Error # 75 | ") + e.message(), MsgButtons::OkOnly,
           QStringLiteral("Error Loading Feedback Comments"), MsgIcon::Exclamation);
}

bool asked(const QString& text, const QString& title)
{
    return msgbox(text, MsgButtons::YesNo, title, MsgIcon::Question) == MsgResult::Yes;
}

void toolong()
{
    msgbox(QStringLiteral("Feedback Comment too long !"), MsgButtons::OkOnly, QStringLiteral("Comment Exceeds 80 Characters"),
           MsgIcon::Exclamation);
}

} // namespace feedbackforms_detail

namespace fbf = feedbackforms_detail;

// ---- the feedback data window ------------------------------------------------------------------

feedbackform::feedbackform(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    setWindowFlag(Qt::Window);
    feedbackgrid->setGrid(&m_grid);
    feedbackgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    feedbackgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    feedbackgrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cyan with black text keeps a selected row apart from the pale green, grey and red the
    // download gives its rows.
    QPalette colours = feedbackgrid->palette();
    colours.setColor(QPalette::Highlight, QColor(0, 255, 255));
    colours.setColor(QPalette::HighlightedText, Qt::black);
    feedbackgrid->setPalette(colours);
    initializefeedbackgrid();
}

feedbackform::~feedbackform() = default;

void feedbackform::initializefeedbackgrid()
{
    {
        Grid::UpdateGuard guard(m_grid);
        m_grid.Clear();
        const int cols = static_cast<int>(std::size(fbf::kColumns));
        m_grid.setCols(cols);
        m_grid.setRows(1);
        m_grid.setFixedRows(1);
        m_grid.setFixedCols(0);
        for (int c = 0; c < cols; ++c) {
            const fbf::FeedbackColumn& column = fbf::kColumns[c];
            m_grid.setTextMatrix(0, c, QString::fromUtf8(column.key));
            m_grid.setColWidth(c, Twips(column.width));
            m_grid.setColAlignment(c, column.align);
        }
        // The keys are read from the header texts, so this must follow the loop; the "Date" lookup
        // below and addentry depend on it.
        m_grid.setColKeysFromRow0();
        m_grid.setColDataType(m_grid.colIndexOf(u"Date"), ColDataType::Date);
        m_grid.setRowHeight(0, Twips(450));
    }
    // Runs after the guard's block has ended, once the grid has its final columns.
    feedbackgrid->applyColumnLayout();
}

void feedbackform::setstatus(const QString& text)
{
    StatusBar1->showMessage(text);
}

QString feedbackform::status() const
{
    return StatusBar1->currentMessage();
}

void feedbackform::clearentries()
{
    // Row 0 is the header. Columns and keys stay, so new entries can be added without initializing
    // again.
    m_grid.setRows(1);
}

// The row is appended first and the cells then go into the last one: with only the header, Rows()
// goes from 1 to 2 and the entry lands in row 1. Callers that colour the entry rely on it being
// last.
void feedbackform::addentry(const QList<std::pair<QString, QString>>& cells)
{
    m_grid.setRows(m_grid.Rows() + 1);
    for (const auto& [key, text] : cells)
        m_grid.setText(m_grid.Rows() - 1, key, text);
}

// The columns come first, because the window is then measured from their new widths.
void feedbackform::fitcolumns()
{
    fitgridcolumns(*feedbackgrid, m_grid);
    fitWindowToColumns();
}

// Only ever widens the window. With columns of 900 pixels, 40 around them and room for 800, 940 is
// wanted: a comment column of 400 gives up 140 and becomes 260, and the window gets 800.
void feedbackform::fitWindowToColumns()
{
    int columns = 0;
    for (int c = 0; c < m_grid.Cols(); ++c) {
        if (!feedbackgrid->isColumnHidden(c))
            columns += feedbackgrid->columnWidth(c);
    }
    // The grid's frame, row header and scroll bar around the columns, and the window's frame.
    const int around = width() - feedbackgrid->viewport()->width();
    const QMargins frame = windowframe(*this);
    const int room = screenareafor(geometry()).width() - frame.left() - frame.right();
    int wanted = columns + around;
    if (room > 0 && wanted > room) {
        // A screen too narrow for every column whole: the comments wrap onto further lines of their
        // rows within what the other columns leave.
        const int comment = m_grid.colIndexOf(u"Comment");
        const QFontMetrics metrics(feedbackgrid->font());
        // The comment column keeps at least twelve average characters; when that floor applies,
        // the columns together stay wider than the window.
        const int narrower = std::max(feedbackgrid->columnWidth(comment) - (wanted - room), 12 * metrics.averageCharWidth());
        m_grid.setColWidth(comment, feedbackgrid->columnTwips(comment, narrower));
        feedbackgrid->setWordWrap(true);
        // The cell's margins, as fitgridcolumns counts them.
        const int margins = 2 * metrics.averageCharWidth();
        for (int r = m_grid.FixedRows(); r < m_grid.Rows(); ++r) {
            // The very tall rectangle leaves the height open, so the result is the height the
            // wrapped text really needs at this width.
            const QRect text = metrics.boundingRect(QRect(0, 0, narrower - margins, 1 << 20), Qt::TextWordWrap,
                                                    m_grid.TextMatrix(r, comment));
            // Half a line is added as padding: a text 48 pixels high in a font 16 high gets 56.
            const int lines = text.height() + metrics.height() / 2;
            // The view counts rows without the header, so grid row 1 is view row 0. Rows are only
            // made taller.
            if (lines > feedbackgrid->rowHeight(r - m_grid.FixedRows()))
                m_grid.setRowHeight(r, pixelsToTwips(lines));
        }
        feedbackgrid->applyColumnLayout();
        wanted = room;
    }
    if (wanted <= width())
        return;
    // Centred on the old middle, so the extra width is shared by both sides.
    QRect grown(QPoint(), QSize(wanted, height()));
    grown.moveCenter(geometry().center());
    placewindow(*this, grown);
}

void feedbackform::showovermain()
{
    if (!isVisible()) {
        // The form itself may be the active window and is no place to centre on. With no other
        // active window the position is left alone, as it is for a form already visible.
        if (const QWidget* main = QApplication::activeWindow(); main && main != this) {
            QRect wanted(QPoint(), size());
            wanted.moveCenter(main->geometry().center());
            placewindow(*this, wanted);
        }
    }
    // A failed page's box comes at once: it must stand over this window, not over the main window.
    bringToFront(*this);
}

void feedbackform::closeEvent(QCloseEvent* event)
{
    // A feedback run writes into this window while it yields: the window stays until it ends.
    if (!webg().feedbackidle) {
        event->ignore();
        return;
    }
    // Closing only hides the window; the instance stays, so the next getfeedbackform returns it
    // without entries.
    clearentries();
    event->accept();
}

feedbackform& getfeedbackform()
{
    auto& form = fbf::instance();
    if (!form)
        form = std::make_unique<feedbackform>();
    return *form;
}

bool feedbackformloaded()
{
    return fbf::instance() != nullptr;
}

// Hides instead of closing, so closeEvent and its refusal during a run are not involved.
// References taken from getfeedbackform end with the reset.
void unloadfeedbackform()
{
    auto& form = fbf::instance();
    if (!form)
        return;
    form->clearentries();
    form->hide();
    form.reset();
}

// ---- the feedback selector ---------------------------------------------------------------------

feedbackselectorform::feedbackselectorform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &feedbackselectorform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &feedbackselectorform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &feedbackselectorform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &feedbackselectorform::Command4_Click);
    // DEL can arrive at the box or at its inner edit field, so both are watched.
    Combo1->installEventFilter(this);
    Combo1->lineEdit()->installEventFilter(this);
    // Wider than the comment limit, so a comment that is too long is refused with a message on Add
    // or Apply, not cut while typing.
    Combo1->lineEdit()->setMaxLength(255);
    initialize();
}

feedbackselectorform::~feedbackselectorform() = default;

void feedbackselectorform::initialize()
{
    Option1->setChecked(true);
    loadcomments();
    Check1->setChecked(settings().randomfeedback == 1);
}

void feedbackselectorform::loadcomments()
{
    Combo1->clear();
    try {
        // The qualifier picks the free function; the bare name would be this method calling
        // itself.
        Combo1->addItems(bm::loadcomments());
    } catch (const TableFileError& e) {
        fbf::tellloadfailure(e);
    }
    // The first entry is only the fallback; a remembered last comment replaces the text below.
    // Setting the text does not move the current index, so text and index can disagree afterwards.
    Combo1->setEditText(Combo1->count() > 0 ? Combo1->itemText(0) : QString());
    if (const std::optional<QString> last = lastcomment())
        Combo1->setEditText(*last);
}

QStringList feedbackselectorform::comments() const
{
    QStringList all;
    for (int i = 0; i < Combo1->count(); ++i)
        all << Combo1->itemText(i);
    return all;
}

bool feedbackselectorform::randomize() const
{
    return Check1->isChecked();
}

// A failed save is reported but not passed on: the box keeps its changed list while the dialog is
// open.
void feedbackselectorform::keepcomments(const QStringList& comments)
{
    try {
        savecomments(comments);
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), QStringLiteral("Error Saving Feedback Comments"));
    }
}

void feedbackselectorform::Command1_Click()
{
    const QString text = trimBlanks(Combo1->currentText());
    switch (commentrefusal(comments(), text)) {
    case CommentRefusal::Empty:
        return;
    case CommentRefusal::TooLong:
        fbf::toolong();
        return;
    case CommentRefusal::Listed:
        msgbox(QLatin1Char('"') + text + QStringLiteral("\" Already in List"), MsgButtons::OkOnly,
               QStringLiteral("Comment Already in List"), MsgIcon::Information);
        return;
    case CommentRefusal::None:
        break;
    }
    if (!fbf::asked(QStringLiteral("Add \"") + text + QStringLiteral("\" to Feedback Comments List ?"),
                    QStringLiteral("Confirm Add to Feedback Comments")))
        return;
    // Taken before addItem, since afterwards comments() would already hold the new text and it
    // would be saved twice.
    const QStringList before = comments();
    Combo1->addItem(text);
    keepcomments(before + QStringList{text});
}

void feedbackselectorform::deletecomment()
{
    const int index = Combo1->currentIndex();
    // The index alone does not prove a choice: with entry 0 current and other text typed over it,
    // nothing may be deleted.
    if (index < 0 || Combo1->currentText() != Combo1->itemText(index))
        return;
    const QString entry = Combo1->itemText(index);
    if (!fbf::asked(QStringLiteral("Delete \"") + entry + QStringLiteral("\" ?"),
                    QStringLiteral("Confirm Delete Feedback Text Item")))
        return;
    Combo1->removeItem(index);
    // Read after the removal, so the saved list lacks the entry.
    keepcomments(comments());
}

void feedbackselectorform::Command2_Click()
{
    // The length check comes before anything is stored, so a refused text leaves the dialog open
    // and the settings untouched.
    const QString text = Combo1->currentText();
    if (text.size() > kMostFeedbackCommentChars) {
        fbf::toolong();
        return;
    }
    m_type = Option1->isChecked()   ? QStringLiteral("positive")
             : Option2->isChecked() ? QStringLiteral("neutral")
                                    : QStringLiteral("negative");
    m_comment = text;
    // Only positive comments are saved here. A failed save is shown but does not stop the dialog
    // from being applied.
    if (m_type == QLatin1String("positive")) {
        try {
            savecomment(text);
        } catch (const TableFileError& e) {
            showFailureBox(75, e.message(), QStringLiteral("Error Saving Feedback Comments"));
        }
    }
    const std::int16_t random = Check1->isChecked() ? 1 : 0;
    // The config file is written only when the tick differs from the stored setting.
    if (random != settings().randomfeedback) {
        setSetting(&Settings::randomfeedback, random);
        saveconfig();
    }
    g().dialogcancelled = false;
    accept();
}

void feedbackselectorform::Command3_Click()
{
    reject();
}

void feedbackselectorform::Command4_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/feedback.htm"), QStringLiteral("open"));
}

void feedbackselectorform::reject()
{
    // Cancel, Escape and the close box alike.
    g().dialogcancelled = true;
    QDialog::reject();
}

// DEL removes a list entry only while the text equals the current entry. Returning true swallows
// the key, so the edit field does not also delete a character; after any edit to the text, DEL
// works as usual.
bool feedbackselectorform::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Combo1 || watched == Combo1->lineEdit()) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && Combo1->currentIndex() >= 0
        && Combo1->currentText() == Combo1->itemText(Combo1->currentIndex())) {
        deletecomment();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<FeedbackChoice> choosefeedback()
{
    // Cleared first so that a cancel left over from another dialog does not count against this
    // one.
    g().dialogcancelled = false;
    feedbackselectorform form;
    const int result = dialogs().exec(form);
    if (result != QDialog::Accepted || g().dialogcancelled) {
        // The flag is reset because the empty result already tells the caller about the cancel.
        g().dialogcancelled = false;
        return std::nullopt;
    }
    // Passes on at most the first 25 comments: of 30 the last five are left out, of 10 all go.
    FeedbackChoice choice{form.feedbacktype(), form.feedbackcomment(), form.randomize(), form.comments().mid(0, 25)};
    return choice;
}

} // namespace bm
