#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace bm {

class CommandModel;
class CommandTable;
class ImageList;

// One place of the toolbar, as toolbar.tsv lists them.
struct ToolbarPlace {
    enum class Style { Button, Check, DropDown, MenuEntry, Separator };
    QString key;
    Style style = Style::Button;
    QString pictureKey;
    QString toolTip; // a menu entry's text
};

// One place of a top menu, as menubar.tsv lists them.
struct MenuPlace {
    enum class Kind { Item, Submenu, Separator };
    QString menu; // the top menu's name
    int level = 1;
    Kind kind = Kind::Item;
    QString name;
    QString caption;        // a submenu's; an item takes its command's
    bool checkable = false; // an item that carries a check mark (an option, a choice of a group)
};

// The program's toolbar and menu bar, read from the built-in tables. A broken table throws
// std::runtime_error.
std::vector<ToolbarPlace> toolbarLayout();
std::vector<MenuPlace> menuBarLayout();

// Binds the toolbar `Toolbar1` and the menu bar to the command models and the command table. Each
// button and menu item is a QAction named after its key; it shows its model's caption, enabled,
// checked (a menu item) or pressed (a check button) and visible state, and choosing it runs the
// command of its key through the table, which refuses what the busy rules refuse. A check button's
// press is its model's pressed value before the command runs (the command reads it); a menu item's
// check mark stays as its model says, since its command decides. A menu item that carries a check
// mark is checkable whether ticked or not, so that screen readers announce it as a toggle.
class CommandsBinder : public QObject
{
    Q_OBJECT

public:
    CommandsBinder(CommandModel& toolbarModel, CommandModel& menuModel, CommandTable& table, const ImageList& pictures,
                   QObject* parent = nullptr);

    // Fills the toolbar, the buttons, gaps and drop-down menus of an earlier fill removed first. The
    // buttons' keys must be declared in the toolbar model; a button whose command is not registered
    // does nothing when pressed.
    void buildToolbar(QToolBar& toolbar, const std::vector<ToolbarPlace>& places);
    // Gives the built buttons their pictures again (after the picture list was loaded).
    void refreshPictures(const std::vector<ToolbarPlace>& places);
    // Fills the top menus of the menu bar (declared in the menu model) with their items. Every item
    // must have a registered command, which gives it its caption and shortcut; submenus and items
    // are declared in the menu model. Throws std::invalid_argument for an item without a command,
    // a top menu that is not declared or a level that skips one.
    void buildMenuBar(QMenuBar& menuBar, const std::vector<MenuPlace>& places);

    // The action of a toolbar button or drop-down entry, and of a menu, submenu or menu item; null
    // for a key it does not hold.
    QAction* toolbarAction(const QString& key) const { return m_toolbarActions.value(key); }
    QAction* menuAction(const QString& name) const { return m_menuActions.value(name); }
    QStringList menuItemNames() const { return m_menuItems; }

private:
    struct Binding {
        CommandModel* model = nullptr;
        QString key;
        bool pressable = false; // a check button: its model's pressed value is the action's checked
        QString fallbackText;   // shown where the button has neither caption nor picture
        bool checkable = false; // a menu item that carries a check mark
        QString toolTip;        // a button's own tool tip
    };

    void bind(QAction* action, const Binding& binding);
    void show(QAction* action);
    void showAll(CommandModel* model);
    void runToolbarCommand(QAction* action, bool checked);
    void runMenuCommand(QAction* action);

    CommandModel& m_toolbarModel;
    CommandModel& m_menuModel;
    CommandTable& m_table;
    const ImageList& m_pictures;
    QHash<QAction*, Binding> m_bindings;
    QHash<QString, QAction*> m_toolbarActions;
    QHash<QString, QAction*> m_menuActions;
    QStringList m_menuItems;
};

} // namespace bm
