/*
 * Offers a category tree and a list of favourites, and leaves the choice in the listing global
 * chosencategory. pickcategory clears that global, loads the single window and runs it modally; a
 * choice from the tree or the favourites fills the global and hides the window. The tree and its
 * tables survive hiding, so later openings are quick, until unloadcatselectorform discards them.
 * The category table, the parent keys and the node map describe the same file and are renewed
 * together.
 */
#include "listing/ui/catselectorform.h"

#include "core/busyscope.h"
#include "core/settings.h"
#include "listing/categoryselector.h"
#include "listing/listingerrors.h"
#include "listing/listingglobals.h"
#include "listing/postermodel.h"
#include "listing/ui/windowplace.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "platform/tablefile.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeWidgetItem>

#include <algorithm>
#include <vector>

namespace bm {

namespace catselectorform_detail {

// The one loaded window, created by loadcatselectorform and deleted by unloadcatselectorform;
// nullptr in between.
catselectorform* g_selector = nullptr;

// The toolbar, left to right: key, caption, picture of ImageList1, tooltip.
struct Button {
    const char* key;
    const char* caption;
    const char* picture;
    const char* tooltip;
};
// Each key must match a branch of Toolbar1_ButtonClick, and each picture a name filled into
// m_pictures by initializebuttons.
const Button kButtons[] = {
    {"Select", "OK", "ok", "Select Current Category"},
    {"AddFavorite", "Add to Favorites", "add", "Add Current Category to Favorites List"},
    {"Remove", "Remove from Favorites", "remove", "Remove Selected Items from Favorites"},
    {"Cancel", "Cancel", "cancel", "Cancel Operation"},
};

// Tree items carry their node key under this role, which is how selectedEntry gets from an item
// back to its table entry.
constexpr int kKeyRole = Qt::UserRole;

} // namespace catselectorform_detail

namespace csf = catselectorform_detail;

catselectorform::catselectorform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    setObjectName(QStringLiteral("catselectorform"));
    StatusBar1->addWidget(Panel1, 1);
    Panel1->setContentsMargins(4, 0, 4, 0);

    initfavoritesgrid(m_favorites);
    favoritecatsgrid->setGrid(&m_favorites);
    favoritecatsgrid->horizontalHeader()->hide();
    favoritecatsgrid->verticalHeader()->hide();
    favoritecatsgrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    favoritecatsgrid->setShowGrid(false);
    // Resize events go to the viewport, while key presses go to the tree and the grid themselves,
    // so eventFilter is installed on all three.
    favoritecatsgrid->viewport()->installEventFilter(this);
    connect(favoritecatsgrid, &GridView::Click, this, &catselectorform::favoritecatsgrid_Click);
    connect(favoritecatsgrid, &GridView::DblClick, this, &catselectorform::favoritecatsgrid_DblClick);
    TreeView1->installEventFilter(this);
    favoritecatsgrid->installEventFilter(this);

    initializebuttons();
    loadselectorconfig();
    // A window only hidden when the program ends still leaves its place for the next run.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &catselectorform::saveselectorconfig);
}

catselectorform::~catselectorform()
{
    // unloadcatselectorform has cleared the pointer before it deletes the window; the test keeps a
    // newer window registered in the meantime from being dropped.
    if (csf::g_selector == this)
        csf::g_selector = nullptr;
}

void catselectorform::initializebuttons()
{
    const auto icon = [this](QStyle::StandardPixmap which) { return style()->standardIcon(which).pixmap(20); };
    // The pictures must be in place before the loop below looks them up by name.
    m_pictures = {
        {QStringLiteral("ok"), icon(QStyle::SP_DialogOkButton)},
        {QStringLiteral("add"), icon(QStyle::SP_FileDialogNewFolder)},
        {QStringLiteral("remove"), icon(QStyle::SP_TrashIcon)},
        {QStringLiteral("cancel"), icon(QStyle::SP_DialogCancelButton)},
    };
    Toolbar1->clear();
    m_actions.clear();
    for (const csf::Button& button : csf::kButtons) {
        const QString key = QString::fromLatin1(button.key);
        QAction* action = Toolbar1->addAction(QIcon(m_pictures.value(QString::fromLatin1(button.picture))),
                                              QString::fromLatin1(button.caption));
        action->setObjectName(key);
        action->setToolTip(QString::fromLatin1(button.tooltip));
        // The lambda holds its own copy of the key, since the loop variable is gone when the
        // button is pressed.
        connect(action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        m_actions.insert(key, action);
    }
}

bool catselectorform::initialize()
{
    // After a partial or failed reading m_setUp is still false, so the next opening runs the whole
    // set-up again.
    if (!m_setUp && !setup())
        return false;
    status(QStringLiteral("Select Category from Tree and Click OK or Double Click on Favorite"));
    TreeView1->setFocus();
    dialogs().exec(*this);
    return true;
}

bool catselectorform::setup()
{
    // Reading the favourites again at a repeated set-up is meant to find earlier changes in the
    // file, as each change is followed by saveFavorites.
    initializefavoritesgrid();
    BusyScope scope(BusyScope::Commands::Keep);
    if (!initializecatgrid())
        return false;
    buildtree();
    return true;
}

void catselectorform::initializefavoritesgrid()
{
    try {
        loadfavorites(m_favorites, favoritesfilepath());
    } catch (const std::exception& e) {
        // The next favourite added would write over the file: what it still holds is kept aside first.
        showlistingerror(e, QStringLiteral("Error Loading Favorites"), KeepDamaged::Aside);
        // Starts again from an empty grid, whatever the failed loading had put into it.
        initfavoritesgrid(m_favorites);
    }
    // The column is at least 5000 twips wide here; a later resize in eventFilter sets it to the
    // viewport's width without that minimum.
    m_favorites.setColWidth(0, std::max(Twips(5000), pixelsToTwips(favoritecatsgrid->viewport()->width())));
}

void catselectorform::initializecategorygrid()
{
    // The parent keys are derived from the table, so neither may outlive the other.
    m_categories = CategoryTable{};
    m_foldedParents.clear();
}

bool catselectorform::initializecatgrid()
{
    initializecategorygrid();
    postermodel().setStatusText(QStringLiteral("Loading Categories..."));
    QString path = categoryfilepath(settings().postsite);
    if (!QFileInfo::exists(path)) {
        dialogs().message(QStringLiteral("Close Poster Screen and Download eBay Categories"),
                          QStringLiteral("eBay Category Datafile Missing"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        // The seller may have saved the file while the message was up.
        path = categoryfilepath(settings().postsite);
        if (!QFileInfo::exists(path))
            return false;
    }
    bool whole = false;
    try {
        // A damaged file yields a table and a problem together: the entries read before the damage
        // are still shown, after the seller has been told.
        std::optional<TableFileError> problem;
        m_categories = readcategorytableupto(path, problem);
        if (problem)
            showlistingerror(*problem, QStringLiteral("Error Loading eBay Categories"), KeepDamaged::No);
        whole = !problem;
    } catch (const std::exception& e) {
        showlistingerror(e, QStringLiteral("Error Loading eBay Categories"), KeepDamaged::No);
    }
    // Made once for the whole table, so that iskeygood can tell whether a node has categories
    // below it without searching the entries.
    m_foldedParents = foldedparentkeys(m_categories);
    // A file read only in part is read again at the next opening; a whole one is kept until unloaded.
    m_setUp = whole;
    // True even when the reading failed: the window then opens with the entries it has, perhaps
    // none, and the favourites remain usable.
    return true;
}

void catselectorform::buildtree()
{
    TreeView1->setCursor(Qt::WaitCursor);
    TreeView1->clear();
    // Clearing the tree has deleted its items, so the pointers kept here must go as well.
    m_nodes.clear();
    m_nodes.reserve(static_cast<qsizetype>(m_categories.entries.size()));
    // The items are made and joined to their parents before any is in the tree, so the tree hears of
    // them once; a parent always comes before its children in the file.
    QList<QTreeWidgetItem*> topLevel;
    for (const CategoryEntry& entry : m_categories.entries) {
        const QString key = entry.nodeKey();
        auto* item = new QTreeWidgetItem(QStringList{entry.name});
        item->setData(0, csf::kKeyRole, key);
        // An entry with a blank parent becomes a root. Any other is attached to an item that an
        // earlier pass put in m_nodes, which is why the file's order matters.
        if (entry.parent.trimmed().isEmpty())
            topLevel.append(item);
        else
            m_nodes.value(entry.parent)->addChild(item);
        m_nodes.insert(key, item);
    }
    TreeView1->addTopLevelItems(topLevel);
    postermodel().setStatusText(QString());
    TreeView1->unsetCursor();
    doevents();
}

int catselectorform::selectedEntry() const
{
    const QTreeWidgetItem* item = TreeView1->currentItem();
    // The current item can be unselected, for instance when it only marks the keyboard position;
    // it then does not count as a choice.
    if (!item || !item->isSelected())
        return -1;
    return m_categories.indexOfKey.value(item->data(0, csf::kKeyRole).toString(), -1);
}

void catselectorform::iskeygood(bool& good)
{
    // The answer is no until both tests are passed, so each early return below refuses the node.
    // Without a selection nothing is reported; an unsuitable node puts its reason in the status
    // bar.
    good = false;
    const int entry = selectedEntry();
    if (entry < 0)
        return;
    const QString problem =
        categoryproblem(m_categories.entries[static_cast<size_t>(entry)].nodeKey(), m_foldedParents);
    if (!problem.isEmpty()) {
        status(problem);
        return;
    }
    good = true;
}

void catselectorform::select()
{
    bool good = false;
    iskeygood(good);
    if (!good)
        return;
    // The choice must be stored before hide, because hiding ends the modal loop and pickcategory
    // then reads it.
    listingg().chosencategory = categorychoice(m_categories, selectedEntry());
    hide();
}

void catselectorform::addfavoritecat()
{
    bool good = false;
    iskeygood(good);
    // The file is written only when addfavorite reports that it changed the list.
    if (good && addfavorite(m_favorites, m_categories, selectedEntry()))
        saveFavorites();
}

void catselectorform::removefavorites()
{
    // With no rows selected the seller is not asked at all.
    const std::vector<int> rows = m_favorites.selectedRowsTopDown();
    if (rows.empty())
        return;
    if (dialogs().message(QStringLiteral("Delete Selected Favorites ?"), QStringLiteral("Confirm Delete Favorites"),
                          MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // The qualifier picks the free function; the plain name would mean this member.
    bm::removefavorites(m_favorites, rows);
    saveFavorites();
}

void catselectorform::saveFavorites()
{
    try {
        saveTableFile(favoritesfilepath(), m_favorites);
    } catch (const std::exception& e) {
        // The list on screen has the change; the seller must know the file has not.
        showlistingerror(e, QStringLiteral("Error Saving Favorites"), KeepDamaged::No);
    }
}

void catselectorform::status(const QString& text)
{
    Panel1->setText(text);
}

void catselectorform::Toolbar1_ButtonClick(const QString& key)
{
    // Select and Cancel both end by hiding the window; only Select stores a category first, and
    // only if the node passes iskeygood.
    if (key == QLatin1String("Select"))
        select();
    else if (key == QLatin1String("AddFavorite"))
        addfavoritecat();
    else if (key == QLatin1String("Remove"))
        removefavorites();
    else if (key == QLatin1String("Cancel"))
        hide();
}

void catselectorform::favoritecatsgrid_Click()
{
    const int row = favoritecatsgrid->currentIndex().row();
    // The current row is -1 when the grid has none, and then the status text is left alone.
    if (m_favorites.Rows() > 0 && row >= 0 && row < m_favorites.Rows())
        status(m_favorites.TextMatrix(row, 0));
}

void catselectorform::favoritecatsgrid_DblClick()
{
    const int row = favoritecatsgrid->currentIndex().row();
    if (m_favorites.Rows() == 0 || row < 0 || row >= m_favorites.Rows())
        return;
    // The choice is built from the favourites row alone, without the tree or iskeygood, so it
    // works even when no category could be read.
    listingg().chosencategory = favoritechoice(m_favorites, row);
    hide();
}

void catselectorform::loadselectorconfig()
{
    const QString path = catselectorconfigpath();
    if (!QFileInfo::exists(path))
        return;
    try {
        // At most kMaxPosterSettingsBytes are read, so an overlong file cannot hold up the
        // opening.
        applywindowplace(*this, parsecatselectorconfig(readFileStart(path, kMaxPosterSettingsBytes)));
    } catch (const TableFileError&) {
        // The window keeps its design place.
    }
}

void catselectorform::saveselectorconfig()
{
    // A minimised window has no useful place to store, so the file keeps the earlier one.
    if (isMinimized())
        return;
    try {
        writeFileAtomically(catselectorconfigpath(), catselectorconfigbytes(windowplaceof(*this)));
    } catch (const TableFileError&) {
        // The file keeps the place last written.
    }
}

void catselectorform::Form_Unload()
{
    TreeView1->clear();
    m_nodes.clear();
    initializecategorygrid();
    // Makes the next initialize run the set-up again, as the tree and table are now empty.
    m_setUp = false;
    saveselectorconfig();
}

void catselectorform::reject()
{
    // The base class is not called: the window stays set up, and chosencategory remains empty as
    // pickcategory left it, which means cancelled.
    hide();
}

void catselectorform::closeEvent(QCloseEvent* event)
{
    // The close box is Cancel: the window is only hidden, with its tree.
    event->ignore();
    hide();
}

bool catselectorform::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter chooses what the keyboard is on, as OK or a double click would.
            if (watched == TreeView1) {
                select();
                // Returning true ends the key here, so the dialog does not also act on Enter, for
                // example by pressing a default button.
                return true;
            }
            if (watched == favoritecatsgrid) {
                favoritecatsgrid_DblClick();
                return true;
            }
        }
    } else if (event->type() == QEvent::Resize && watched == favoritecatsgrid->viewport()) {
        const Twips width = pixelsToTwips(favoritecatsgrid->viewport()->width());
        // The favourites column follows the viewport; an unchanged width is not set again, which
        // spares a needless update of the grid.
        if (m_favorites.ColWidth(0) != width)
            m_favorites.setColWidth(0, width);
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the one window ----------------------------------------------------------------------------

catselectorform& loadcatselectorform()
{
    if (!csf::g_selector)
        csf::g_selector = new catselectorform();
    return *csf::g_selector;
}

catselectorform* catselectorformloaded()
{
    return csf::g_selector;
}

void unloadcatselectorform()
{
    catselectorform* selector = csf::g_selector;
    if (!selector)
        return;
    // Cleared before doevents, so anything run by the event loop sees the selector as unloaded and
    // cannot pick up the window about to be deleted.
    csf::g_selector = nullptr;
    selector->hide();
    doevents();
    selector->Form_Unload();
    delete selector;
}

std::optional<QString> pickcategory()
{
    ListingGlobals& lg = listingg();
    // An earlier choice would otherwise be returned when the seller cancels.
    lg.chosencategory.clear();
    const bool opened = loadcatselectorform().initialize();
    // Nothing could be set up, so the window is released and the next call starts with a new one.
    if (!opened)
        unloadcatselectorform();
    // When the category file is missing, buildtree is never reached and the loading message would
    // otherwise stay in the poster's status bar.
    postermodel().setStatusText(QString());
    if (!opened)
        return std::nullopt;
    return lg.chosencategory;
}

QString choosecategory()
{
    // Callers that need to tell a cancelled choice from a selector that did not open must use
    // pickcategory.
    return pickcategory().value_or(QString());
}

} // namespace bm
