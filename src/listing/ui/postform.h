#pragma once

#include "listing/valuelists.h"
#include "ui_postform.h"

#include <QDialog>
#include <QHash>
#include <QPixmap>
#include <QString>

#include <optional>

class QAction;

namespace bm {

class EventWait;

// Where a chooser's list lies over the poster grid, in twips: its top below the grid's top (or below
// the edited cell's top, `fromCell`), its height (a negative one: the grid's height less that much)
// and its width.
struct PosterListPlace {
    int top = 0;
    int height = 0;
    int width = 0;
    bool fromCell = false;
};

// The poster window: one listing (the poster grid `postgrid`, one row per field) under the toolbar
// `Toolbar1` and above the status bar `StatusBar1` (the upload progress bar `pb` over panel 1, the
// texts in panel 2). The value lists use the list box `List1`, laid over the grid beside the row.
// The listing itself and the toolbar's state live apart from the window (postgrid(),
// postermodel()); the window shows them and turns the seller's input into the procedures' calls.
class postform : public QDialog, private Ui::postform
{
    Q_OBJECT

public:
    explicit postform(QWidget* parent = nullptr);
    ~postform() override;

    // ---- load, activation, closing ----
    void Form_Load();
    void initposter();
    void loadposterprefs();
    void saveposterprefs();
    void Form_Activate();
    // False while a listing operation runs: the window refuses to close.
    bool Form_QueryUnload();
    // False while the posting transfer still runs; otherwise the listing type is cleared, the
    // window's place saved and the grid emptied.
    bool Form_Unload();
    void Form_KeyDown(int keyCode);

    // ---- the grid ----
    void showpostericons();
    void hiderows();
    void postgrid_RowChange(int oldRow, int oldCol, int newRow, int newCol);
    void postgrid_AfterScroll();
    // Starting an edit: the row's label decides (a typed edit, a check box flipped, a list, a chooser
    // or dialog, or nothing); `cancel` true when the cell's editor does not open.
    void postgrid_BeforeEdit(int row, int col, bool& cancel);
    // The end of a typed edit: the text cleaned and brought into its row's form.
    void postgrid_AfterEdit(int row, int col);
    // A key in the title rows' editor (its text as it now stands): their length in the status bar.
    void postgrid_EditKey(int row, int col, const QString& editorText);
    // The right button over the grid (x and y in twips in the grid): the template opened for editing
    // from its row, the shipping calculator and the HTML table editor for the cursor's row.
    void postgrid_MouseDown(int button, int shift, int x, int y);
    // The editor's length limit of the edit now open; 0 for none.
    int editLimit() const { return m_editLimit; }

    // ---- the value lists: each fills List1, waits until the seller picks an entry and answers it
    // (empty when the window closed meanwhile) ----
    QString showdurationlist(int row);
    QString showgalleryimagelist(int row);
    QString showcounterlist(int row);
    QString showlistingsitelist(int row);
    QString showinsurancelist(int row);
    QString showescrowlist(int row);
    QString showregionlist(int row);
    QString showcountrylist(int row);
    QString showshiptolist(int row);
    QString showgifticonlist(int row);
    // None when the entry chosen asks for a chooser this version does not have.
    std::optional<QString> showvaluelist(PosterList list, int row);
    // A chooser's list of entries over row `row` (its value cell made the current one), `selected`
    // chosen at first; waits until the seller picks one and answers its index, none when the window
    // closed meanwhile.
    std::optional<int> showentrylist(const QStringList& entries, int selected, int row, const PosterListPlace& place);
    // The toolbar and the grid taken out of (or given back to) the seller's hands.
    void enableediting(bool on);
    void List1_DblClick();
    void List1_KeyDown(int keyCode);

    // ---- the toolbar ----
    void Toolbar1_ButtonClick(const QString& key);
    void Toolbar1_ButtonMenuClick(const QString& key);

    // Whether the window is going (its waits end without writing to the grid).
    bool unloading() const { return m_unloading; }

    void reject() override;
    // Tells the poster's model whether the window is shown.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool startrowedit(int row);
    bool startlistedit(int row, const QString& name);
    bool startcategoryedit(int row);
    void buildToolbar();
    void followToolbar(const QString& key);
    void followAllToolbar();
    void placeGrid(int row, int topRow);
    void fitValueColumn();
    void placeList(PosterList list, int row);
    QPixmap picture(const QString& key) const;

    QHash<QString, QAction*> m_actions;
    QHash<QString, QPixmap> m_pictures;
    EventWait* m_listWait = nullptr;
    bool m_unloading = false;
    bool m_closed = false;
    bool m_placing = false;   // the program places the cursor: no row help
    int m_editLimit = 0;
    bool m_startingEdit = false;
    int m_editRow = -1;
    QString m_editBefore;     // the edited cell as its editor opened on it
};

// The one poster window, loaded (not shown) on first use, as other parts of the program refer to it.
postform& loadpostform();
// The loaded poster window, or nullptr.
postform* postformloaded();
// Unloads the loaded poster window (a shown one closes as its close box would); nothing when it
// is not loaded or refuses to close.
void unloadpostform();
// A new category file is on its way: the category selector and the poster, which hold the old
// categories, are hidden and unloaded.
void unloadcategorydata();
// Shows the poster modally and returns when it was hidden or closed; a closed window is released,
// so that the next use loads a fresh one with an empty grid.
void showpostform();
// The drop-down over the poster's row `row` (Store Category or Store Category II): the choice, or ""
// when there is nothing to choose.
QString showstorecatlist(int row);
// The sales-tax state list over the poster's row `row`: "none" or a state's code; "" when the poster
// is not shown.
QString showstatelist(int row);

} // namespace bm
