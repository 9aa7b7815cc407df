#pragma once

#include "listing/categoryfile.h"
#include "platform/grid.h"
#include "ui_catselectorform.h"

#include <QDialog>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <optional>

class QAction;
class QTreeWidgetItem;

namespace bm {

// The "eBay Category Selector": the category tree of the vendor's category file on the left
// (`TreeView1`), the seller's favourite categories on the right (`favoritecatsgrid` in the frame
// "Favorites"), the toolbar `Toolbar1` (OK, Add to Favorites, Remove from Favorites, Cancel) above and
// the status bar `StatusBar1` below. The chosen category comes back in `chosencategory`.
//
// Reading a large category file and building its tree costs time, so the window is set up once, on
// its first opening after it was loaded, and then only hidden between uses; it is unloaded (and the
// file read again at the next opening) when the site's file may have changed: a new download, the
// poster's UK preference, the eBay site preference, the main window closing.
class catselectorform : public QDialog, private Ui::catselectorform
{
    Q_OBJECT

public:
    explicit catselectorform(QWidget* parent = nullptr);
    ~catselectorform() override;

    // Sets the window up when it has not been since it was loaded, then shows it modally. False,
    // without showing it, when no category could be read (the category file is missing): the caller
    // unloads it.
    bool initialize();
    // The set-up of the first opening alone: toolbar, favourites, the category file and its tree.
    // False when no category could be read.
    bool setup();

    // ---- toolbar and favourites ----
    void Toolbar1_ButtonClick(const QString& key);
    void favoritecatsgrid_Click();
    void favoritecatsgrid_DblClick();

    // ---- its own procedures ----
    void initializebuttons();
    void initializefavoritesgrid();
    void initializecategorygrid();
    // Loads the category file of the site; false when there is none.
    bool initializecatgrid();
    void buildtree();
    // Whether the selected node can be chosen: a category with a number and no categories below it.
    // A node that cannot says why in the status bar.
    void iskeygood(bool& good);
    void addfavoritecat();
    void removefavorites();
    void loadselectorconfig();
    void saveselectorconfig();
    // The unloading's own part: the tree and the work table emptied, the place saved.
    void Form_Unload();

    // The tree's node of a node key, or nullptr.
    QTreeWidgetItem* node(const QString& key) const { return m_nodes.value(key); }
    const CategoryTable& categories() const { return m_categories; }
    const Grid& favorites() const { return m_favorites; }
    bool isSetUp() const { return m_setUp; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void select();
    void saveFavorites();
    void status(const QString& text);
    // The table entry of the selected node, or -1.
    int selectedEntry() const;

    CategoryTable m_categories; // the work table `categorygrid`: the category file as read
    QSet<QString> m_foldedParents;
    Grid m_favorites; // what the list `favoritecatsgrid` shows
    QHash<QString, QTreeWidgetItem*> m_nodes;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QPixmap> m_pictures; // ImageList1
    bool m_setUp = false;
};

// The selector, loaded (not shown) on first use; nullptr while it is not loaded.
catselectorform& loadcatselectorform();
catselectorform* catselectorformloaded();
// Hides the selector, lets the event loop run, empties its tree and work table, saves its place and
// releases it: the next use reads the category file of the site then chosen. Nothing when it is not
// loaded.
void unloadcatselectorform();

// Opens the category selector for the seller to choose a category: the choice (path, "|",
// number), "" when the seller cancelled, none when the selector could not open (no category file;
// the seller was told).
std::optional<QString> pickcategory();
// The same as the program's other parts call it: "" when cancelled or not opened.
QString choosecategory();

} // namespace bm
