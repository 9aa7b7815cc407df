#include "mainwindow/recordsearch.h"

#include "buyers/buyerfiles.h"
#include "core/configfile.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "dialogs/failurebox.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "mainwindow/settingssave.h"
#include "mainwindow/workarea.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/gridview.h"
#include "platform/linescan.h"
#include "platform/rowbytes.h"
#include "platform/tablefile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <exception>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace bm {
namespace recordsearch_detail {

QPointer<searchform>& loaded()
{
    static QPointer<searchform> form;
    return form;
}

// Shows another folder in the record grid as the search walks on, from the rows the walk read of
// it (`rows`: read again from its file only when it or the journal was written since). Its load lets
// no event run: the seller sees the folder with its matches selected, drawn once as the invoice
// window opens over it (or after the walk), where a yield in the load would redraw the whole window
// for the folder unsorted and again sorted, at about what the search of a hundred thousand records
// costs. What a load prepares for later commands (the refresh's item index) waits for the folder the
// walk ends on: the first, shown again from what was held of it when the walk left it, unless its
// file or the journal was written since. The file's digest is kept from the walk's reading of it, so
// that the save of an invoice opened over a folder of the walk does not read the file again for it.
// A folder of the walk that could not be loaded: the search stops on the load's own box.
struct FolderNotShown : std::runtime_error {
    explicit FolderNotShown(Failure why)
        : std::runtime_error("the folder could not be loaded")
        , failure(std::move(why))
    {
    }
    Failure failure;
};

void showSearchedFolder(const QString& key, HeldFolder rows, bool inPassing = true)
{
    g().currentfolderkey = key;
    std::optional<Failure> told;
    if (!loadfolderwithoutyielding(key, std::move(rows), told, inPassing)) {
        if (told)
            throw FolderNotShown(*told);
        throw std::runtime_error("the folder could not be loaded");
    }
    if (told)
        showFailure(*told);   // a damaged file kept aside: the folder starts empty and the walk goes on
    selectfoldernode();
}

void searchFailed(const std::exception& e, const QString& title)
{
    if (const auto* notShown = dynamic_cast<const FolderNotShown*>(&e)) {
        showFailure(notShown->failure);
        return;
    }
    msgbox(QStringLiteral("Error #5 | ") + QString::fromUtf8(e.what()), MsgButtons::OkOnly, title,
           MsgIcon::Exclamation);
}

// The record keys of the selected rows: what finds them again once the folder was read anew. A
// record without a key cannot be told from another one and is left out.
QSet<QString> selectedRecordKeys(const Grid& grid)
{
    QSet<QString> keys;
    const int column = grid.ColIndex(col::Key);
    if (column < 0)
        return keys;
    for (const int r : grid.selectedRowsTopDown()) {
        const QString key = grid.TextMatrix(r, column).trimmed();
        if (r >= grid.FixedRows() && !key.isEmpty())
            keys.insert(key);
    }
    return keys;
}

// A key cell of plain ASCII with no blank at either end is its key as it stands, so it is compared
// as bytes; any other cell goes through its text, trimmed as the selection's keys were. Most cells of
// a large folder so cost no conversion.
void selectRecordsByKey(Grid& grid, const QSet<QString>& keys)
{
    std::vector<int> rows;
    const int column = grid.ColIndex(col::Key);
    // The few keys sorted, looked up by bisection: no hash of every cell of a large folder.
    std::vector<QByteArray> keyBytes;
    for (const QString& key : keys)
        keyBytes.push_back(key.toUtf8());
    std::sort(keyBytes.begin(), keyBytes.end(), [](const QByteArray& a, const QByteArray& b) { return QByteArrayView(a) < QByteArrayView(b); });
    const auto isKey = [&keyBytes](QByteArrayView cell) {
        const auto at = std::lower_bound(keyBytes.cbegin(), keyBytes.cend(), cell,
                                         [](const QByteArray& key, QByteArrayView c) { return QByteArrayView(key) < c; });
        return at != keyBytes.cend() && QByteArrayView(*at) == cell;
    };
    const auto plain = [](QByteArrayView cell) {
        const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        return std::all_of(cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })
               && (cell.isEmpty() || (!blank(cell.front()) && !blank(cell.back())));
    };
    for (int r = grid.FixedRows(); column >= 0 && r < grid.Rows() && !keys.isEmpty(); ++r) {
        const QByteArrayView cell = grid.cellView(r, column);
        if (plain(cell) ? isKey(cell) : keys.contains(QString::fromUtf8(cell).trimmed()))
            rows.push_back(r);
    }
    grid.setSelectedRows(rows);
}

// The first folder's matches as rows, for the end of a walk that shows the folder again from the
// rows it held of it (holdshownfolder): those come back selected as they were when the walk left,
// which are the matches while nothing changed the rows or the selection meanwhile (the invoice
// window opened over them). Then no key of the folder need be read to find them again; otherwise
// (the folder read anew, its rows or selection changed) they are found by their keys.
class FirstMatches
{
public:
    void found(const Grid& grid)
    {
        m_rows = grid.selectedRowsTopDown();
        m_version = grid.contentVersion();
    }
    // Just before the folder is held: whether its rows and selection are still the matches.
    void leaving(const Grid& grid)
    {
        m_held = grid.contentVersion() == m_version && grid.selectedRowsTopDown() == m_rows;
    }
    // Whether the folder shown again holds the matches selected as found.
    bool selectedAgain(const Grid& grid) const { return m_held && !m_rows.empty() && grid.selectedRowsTopDown() == m_rows; }

private:
    std::vector<int> m_rows;
    std::uint64_t m_version = 0;
    bool m_held = false;
};

// A description matches when it holds the upper-cased term anywhere, as QString's toUpper and
// contains read it. A plain ASCII cell is upper-cased byte by byte instead (toUpper changes nothing
// else in it, and it cannot hold a term with other characters), so most rows cost no conversion.
class DescriptionMatch
{
public:
    explicit DescriptionMatch(const QString& term)
        : m_upper(term.toUpper())
        , m_upperBytes(m_upper.toUtf8())
        , m_upperAscii(isAscii(m_upperBytes))
    {
    }

    bool operator()(const Grid& grid, int row, int column) const
    {
        const QByteArrayView cell = grid.cellView(row, column);
        if (!isAscii(cell))
            return QString::fromUtf8(cell).toUpper().contains(m_upper);
        if (!m_upperAscii)
            return false;
        m_folded.assign(cell.data(), static_cast<size_t>(cell.size()));
        for (char& c : m_folded)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - ('a' - 'A'));
        return m_folded.find(std::string_view(m_upperBytes.constData(), static_cast<size_t>(m_upperBytes.size())))
               != std::string::npos;
    }

private:
    static bool isAscii(QByteArrayView bytes)
    {
        return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }

    QString m_upper;
    QByteArray m_upperBytes;
    bool m_upperAscii;
    mutable std::string m_folded;
};

// Whether a column search's terms find a record in `column` of `grid`.
bool anyTermFound(const Grid& grid, int column, const QStringList& terms)
{
    return std::any_of(terms.cbegin(), terms.cend(), [&](const QString& t) {
        return !t.isEmpty() && grid.FindRow(t, 1, column, false, false) >= 1;
    });
}

// Whether a folder's rows may hold a record the search finds in the column keyed `columnKey`
// (`found` answers for the column of a grid of some of the folder's rows), told from its rows as they
// come, the key row first. Only the rows whose bytes may hold one of `texts` (LineTextScan) are
// parsed, into a small grid, and tested in batches as they come (the first at once, each next one
// twice as large, up to a few thousand), so the answer "yes" comes soon after the first match. Rows
// the load would read otherwise than these count as a possible match, so that the folder is shown and
// its load goes as it always went: a file without a key row (the load gives it the default columns),
// and a column missing or keyed twice (the seller's layout decides which one is searched).
template <typename Found>
class FolderMatch
{
public:
    FolderMatch(QStringView columnKey, const QStringList& texts, const Found& found)
        : m_columnKey(columnKey)
        , m_scan(texts)
        , m_found(found)
    {
    }

    // Takes the next row; false once the answer is known.
    bool add(int row, QByteArrayView line)
    {
        if (m_answer)
            return false;
        if (row == 0)
            return keyRow(line);
        if (!m_scan.mayHold(line))
            return true;
        m_pending.push_back(RowBytes::copyOf(line));
        if (static_cast<qsizetype>(m_pending.size()) >= m_batch) {
            test();
            m_batch = std::min<qsizetype>(2 * m_batch, 4096);
        }
        return !m_answer;
    }
    // The answer once every row was taken (a folder without rows may hold one: its load tells).
    bool mayHold()
    {
        if (!m_answer && m_cols == 0)
            return true;
        if (!m_answer)
            test();
        return m_answer.value_or(false);
    }

private:
    bool keyRow(QByteArrayView line)
    {
        Grid keys;
        m_keyRow = RowBytes::copyOf(line);
        m_cols = line.isEmpty() ? 1 : static_cast<int>(line.count('\t')) + 1;
        keys.replaceAll(1, m_cols, {m_keyRow});
        if (keys.TextMatrix(0, 0).isEmpty()) {
            m_answer = true;
            return false;
        }
        keys.setColKeysFromRow0();
        for (int c = 0; c < keys.Cols(); ++c) {
            if (keys.ColKey(c) != m_columnKey)
                continue;
            if (m_column >= 0) {
                m_answer = true;
                return false;
            }
            m_column = c;
        }
        if (m_column < 0) {
            m_answer = true;   // the layout the load applies decides what the field is
            return false;
        }
        return true;
    }
    void test()
    {
        if (m_pending.empty())
            return;
        std::vector<RowBytes> rows{m_keyRow};
        rows.insert(rows.end(), m_pending.begin(), m_pending.end());
        m_pending.clear();
        Grid grid;
        const int count = static_cast<int>(rows.size());
        grid.replaceAll(count, m_cols, std::move(rows));
        grid.setColKeysFromRow0();
        if (m_found(grid, m_column))
            m_answer = true;
    }

    QStringView m_columnKey;
    LineTextScan m_scan;
    const Found& m_found;
    RowBytes m_keyRow;
    int m_cols = 0;
    int m_column = -1;
    std::vector<RowBytes> m_pending;
    qsizetype m_batch = 1;
    std::optional<bool> m_answer;
};

// A folder the walk comes to: whether it may hold a match (FolderMatch), and then its rows as its
// load reads them, held so that the walk shows it without reading its file again. The walk shows only
// such folders: one that cannot hold a match would be sorted and shown for nothing, its invoice
// window getting no record. The file is looked at as it is read, a piece at a time, and read on
// whole from its first possible match, so that a folder holding one is read once; a folder whose
// changes wait in the change journal is read whole with them applied in memory, as its load reads
// it, and looked at then. Whatever cannot be read or is damaged counts as a possible match, and the
// folder is shown through its load, which tells the seller (and keeps a damaged file aside), as does
// a refused status name. A folder never saved holds no record.
template <typename Found>
WantedFolder readWalkedFolder(const QString& folderKey, QStringView columnKey, const QStringList& texts, const Found& found)
{
    FolderMatch match(columnKey, texts, found);
    return holdFolderFromFileIfWanted(
        folderKey, [&match](int row, QByteArrayView line) { return match.add(row, line); }, [&match] { return match.mayHold(); });
}

QString recordCount(int count)
{
    return count == 1 ? QStringLiteral("1 record") : QString::number(count) + QStringLiteral(" records");
}

// The first folder shown again at the walk's end is laid out before the search returns, so that the
// window draws it once (WorkArea's view, GridView::layOutPendingRows).
void layOutShownRows()
{
    if (WorkArea* area = WorkArea::current())
        area->fromgridView().layOutPendingRows();
}

// The outcome of a search, told on the status line once the first folder is shown again with its
// matches selected, and the first of them brought into view.
void tellFound(int found, bool allfolders)
{
    Grid& grid = fromgrid();
    const int here = grid.SelectedRows();
    QString text;
    if (found == 0)
        text = allfolders ? QStringLiteral("No records found in any folder") : QStringLiteral("No records found");
    else if (!allfolders)
        text = recordCount(found) + QStringLiteral(" found");
    else
        text = recordCount(found) + QStringLiteral(" found in all folders, ") + QString::number(here)
               + QStringLiteral(" of them in this folder");
    windowstate().status.setText(text);
    if (here == 0)
        return;
    if (WorkArea* area = WorkArea::current()) {
        GridView& view = area->fromgridView();
        const int first = grid.selectedRowsTopDown().front();
        view.scrollTo(grid.index(first - grid.FixedRows(), std::max(view.LeftCol(), 0)));
    }
}

} // namespace recordsearch_detail

namespace rsearch = recordsearch_detail;

QStringList searchfolderlist(bool allfolders)
{
    QStringList folders{g().currentfolderkey};
    if (!allfolders)
        return folders;
    // A folder is its file: statuses that share one ("Paid" and "paid", "Paid Out" and "Paid_Out")
    // are searched once, under the first of their names, so no buyer's invoice comes up twice.
    QStringList files{storedfolderfile(g().currentfolderkey)};
    for (const QString& key : statusfoldernodekeys()) {
        if (key == g().currentfolderkey)
            continue;
        const QString file = storedfolderfile(key);
        if (!file.isEmpty() && files.contains(file, Qt::CaseInsensitive))
            continue;
        folders.append(key);
        files.append(file);
    }
    return folders;
}

QStringList searchterms(const QString& text)
{
    return text.trimmed().split(QLatin1Char(','));
}

searchform::searchform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    Combo1->addItems({QStringLiteral("Invoice #"), QStringLiteral("UserID"), QStringLiteral("Item #"),
                      QStringLiteral("Description"), QStringLiteral("Email"), QStringLiteral("Bidder's Name")});
    Combo1->setCurrentIndex(0);
    connect(Command1, &QPushButton::clicked, this, &searchform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &searchform::Command2_Click);
    // An editable field box keeps Enter to itself instead of handing it to the default button: a
    // seller who typed or chose the field there and pressed Enter means Search.
    connect(Combo1->lineEdit(), &QLineEdit::returnPressed, this, &searchform::Command1_Click);
}

void searchform::Form_Activate()
{
    Text1->selectAll();
    Text1->setFocus();
    Check2->setChecked(settings().keepsearchopen == 1);
    Check1->setChecked(settings().searchallfolders == 1);
}

void searchform::Command1_Click()
{
    const std::int16_t keep = Check2->isChecked() ? 1 : 0;
    const std::int16_t all = Check1->isChecked() ? 1 : 0;
    if (keep != settings().keepsearchopen || all != settings().searchallfolders) {
        setSetting(&Settings::keepsearchopen, keep);
        setSetting(&Settings::searchallfolders, all);
        saveSettings();
    }
    accept();
}

void searchform::Command2_Click()
{
    reject();
}

void searchform::reject()
{
    g().dialogcancelled = true;
    QDialog::reject();
}

QString searchform::searchText() const
{
    return Text1->text();
}

QString searchform::field() const
{
    return Combo1->currentText();
}

searchform& searchforminstance()
{
    QPointer<searchform>& form = rsearch::loaded();
    if (!form)
        form = new searchform();
    return *form;
}

void unloadsearchform()
{
    delete rsearch::loaded().data();
    rsearch::loaded() = nullptr;
}

void searchentry()
{
    // Each round shows the dialog once; the seller ends the rounds with Cancel or an empty text.
    for (;;) {
        if (g().viewmode == QLatin1String("BROWSER"))
            return;   // the record grid is not shown
        fromgrid().clearSelection();
        g().dialogcancelled = false;
        searchform& form = searchforminstance();
        form.Form_Activate();
        dialogs().exec(form);
        if (g().dialogcancelled) {
            unloadsearchform();
            return;
        }
        QString text = form.searchText().trimmed();
        const bool allfolders = settings().searchallfolders == 1;
        if (text.isEmpty())
            return;
        QString field = form.field();
        if (field == QLatin1String("Bidder's Name")) {
            if (const std::optional<Failure> refused = nameSearchRefusal(text)) {
                showFailure(*refused);
            } else if (const QString userid = namesearch(text); !userid.isEmpty()) {
                text = userid;
                field = QStringLiteral("UserID");
            }
        }
        if (field == QLatin1String("Description"))
            searchdescription(text, allfolders);
        else
            searchcolumn(text, field, allfolders);
        if (settings().keepsearchopen != 1)
            return;
        // The dialog comes back over the main window, which the seller may have minimised meanwhile.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<QMainWindow*>(window); main && main->isMinimized())
                main->showNormal();
    }
}

void searchdescription(const QString& term, bool allfolders)
{
    try {
        g().dialogcancelled = false;
        const QStringList folders = searchfolderlist(allfolders);
        const rsearch::DescriptionMatch matchesTerm(term);
        Grid& grid = fromgrid();
        // The first folder's matches, found again by their keys once it is read anew at the end.
        QSet<QString> firstMatches;
        rsearch::FirstMatches firstRows;
        HeldFolder heldFirst;
        int found = 0;
        qsizetype walked = 0;
        // Each folder's file is read into the memory of the one shown before it.
        RowBlockReuse reuse;
        for (qsizetype i = 0; i < folders.size(); ++i) {
            if (i > 0) {
                if (walked > 0)
                    releaseShownRows();   // saved, and nothing is drawn before the next is shown
                WantedFolder next = rsearch::readWalkedFolder(folders[i], col::Description, {term}, [&](const Grid& file, int column) {
                    for (int r = 1; r < file.Rows(); ++r)
                        if (matchesTerm(file, r, column))
                            return true;
                    return false;
                });
                if (!next.wanted)
                    continue;
                if (walked == 0) {
                    firstRows.leaving(grid);
                    heldFirst = holdshownfolder();
                }
                rsearch::showSearchedFolder(folders[i], std::move(next.rows));
                walked = i;
            }
            const int column = grid.colIndexOf(col::Description);
            std::vector<int> matches;
            for (int r = 1; r < grid.Rows(); ++r)
                if (matchesTerm(grid, r, column))
                    matches.push_back(r);
            grid.setSelectedRows(matches);
            found += static_cast<int>(matches.size());
            if (i == 0) {
                firstMatches = rsearch::selectedRecordKeys(grid);
                firstRows.found(grid);
            }
            hooks().invoice.showinvoices();
            const bool stopped = std::exchange(g().dialogcancelled, false);
            // A folder that could not be saved stays shown (the seller was told): loading another
            // over it would lose what the invoices changed in it. One they left unchanged is not
            // written again, nor one whose load failed (it holds nothing; the load told it).
            if (std::optional<Failure> told;
                gridloadedwhole(grid) && !saveFolderIfChanged(g().currentfolderkey, told)) {
                if (told)
                    showFailure(*told);
                return;
            }
            if (stopped)
                break;
        }
        // The grid holds the first folder as just saved when the walk never left it: reading it
        // again would only lose the selection the search made.
        if (walked > 0) {
            rsearch::showSearchedFolder(folders.front(), std::move(heldFirst), false);
            if (!firstRows.selectedAgain(grid))
                rsearch::selectRecordsByKey(grid, firstMatches);
        }
        rsearch::layOutShownRows();
        rsearch::tellFound(found, allfolders);
    } catch (const std::exception& e) {
        rsearch::searchFailed(e, QStringLiteral("Error Searching Description"));
    }
}

void searchcolumn(const QString& term, const QString& field, bool allfolders)
{
    try {
        g().dialogcancelled = false;
        windowstate().status.setText(QStringLiteral("Searching..."));
        const QStringList folders = searchfolderlist(allfolders);
        QStringList terms = term.split(QLatin1Char(','));
        const bool byInvoice = field == QLatin1String("Invoice #");
        Grid& grid = fromgrid();
        // Whether the walk showed another folder: only then is the first one read again at the end.
        bool left = false;
        HeldFolder heldFirst;
        QSet<QString> firstMatches;
        rsearch::FirstMatches firstRows;
        int found = 0;
        // Each folder's file is read into the memory of the one shown before it.
        RowBlockReuse reuse;
        for (qsizetype i = 0; i < folders.size(); ++i) {
            if (std::none_of(terms.cbegin(), terms.cend(), [](const QString& t) { return !t.isEmpty(); }))
                break;
            if (i > 0) {
                if (left)
                    releaseShownRows();   // saved, and nothing is drawn before the next is shown
                QStringList sought;
                std::copy_if(terms.cbegin(), terms.cend(), std::back_inserter(sought), [](const QString& t) { return !t.isEmpty(); });
                WantedFolder next = rsearch::readWalkedFolder(folders[i], field, sought, [&](const Grid& file, int column) {
                    return rsearch::anyTermFound(file, column, terms);
                });
                if (!next.wanted)
                    continue;
                if (!left) {
                    firstRows.leaving(grid);
                    heldFirst = holdshownfolder();
                }
                rsearch::showSearchedFolder(folders[i], std::move(next.rows));
                left = true;
            }
            // A field that is no column key finds nothing.
            const int column = grid.ColIndex(field);
            std::vector<int> matches;
            for (QString& t : terms) {
                if (t.isEmpty() || column < 0)
                    continue;
                bool found = false;
                for (int r = grid.FindRow(t, 1, column, false, false); r >= 1;
                     r = grid.FindRow(t, r + 1, column, false, false)) {
                    matches.push_back(r);
                    found = true;
                }
                // An invoice number belongs to one buyer: later folders are not searched for it.
                if (found && byInvoice)
                    t.clear();
            }
            grid.setSelectedRows(matches);
            // A row two terms both match is one record found.
            found += grid.SelectedRows();
            if (i == 0) {
                firstMatches = rsearch::selectedRecordKeys(grid);
                firstRows.found(grid);
            }
            hooks().invoice.showinvoices();
            if (std::optional<Failure> told;
                allfolders && gridloadedwhole(grid) && !saveFolderIfChanged(g().currentfolderkey, told)) {
                windowstate().status.setText(QString());
                if (told)
                    showFailure(*told);
                return;
            }
            if (g().dialogcancelled) {
                g().dialogcancelled = false;
                break;
            }
        }
        g().currentfolderkey = folders.front();
        // The grid holds the first folder as just saved when the walk never left it: reading it
        // again would only lose the selection the search made. (Terms that are all empty, ","
        // typed, search no folder: the shown one, with whatever the seller changed in it, stays.)
        if (left) {
            rsearch::showSearchedFolder(folders.front(), std::move(heldFirst), false);
            if (!firstRows.selectedAgain(grid))
                rsearch::selectRecordsByKey(grid, firstMatches);
        }
        rsearch::layOutShownRows();
        rsearch::tellFound(found, allfolders);
    } catch (const std::exception& e) {
        windowstate().status.setText(QStringLiteral("Error Searching Data"));
        rsearch::searchFailed(e, QStringLiteral("Error Searching Database"));
    }
}

} // namespace bm
