/*
 * Turns the two built-in layout tables into a live toolbar and menu bar. The table readers check
 * each row and return plain place lists; the build methods make a QAction for each button, item
 * and menu and tie most of them to a command model through one shared binding map. From then on
 * state flows from model to action: a change signal looks the action up by key and copies the
 * model's state onto it. A choice flows the other way, from the action through the command table,
 * and a check button first stores its pressed value in the model. Building needs the keys declared
 * and the menu commands registered beforehand.
 */
#include "mainwindow/commandsbinder.h"

#include "core/commandtable.h"
#include "core/resourcetable.h"
#include "core/windowstate.h"
#include "dialogs/ui/imagelist.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <stdexcept>

namespace bm {

namespace commandsbinder_detail {

// "-" stands for an empty cell in the layout tables, so that every line shows its columns.
QString cell(const QString& text)
{
    return text == QLatin1String("-") ? QString() : text;
}

// Matches the word exactly, case included. The caller passes the cell as read, so a "-" in the
// style column throws like any unknown word.
ToolbarPlace::Style toolbarStyle(const QString& word)
{
    using S = ToolbarPlace::Style;
    static const QHash<QString, S> styles = {{QStringLiteral("button"), S::Button},
                                             {QStringLiteral("check"), S::Check},
                                             {QStringLiteral("dropdown"), S::DropDown},
                                             {QStringLiteral("menuentry"), S::MenuEntry},
                                             {QStringLiteral("separator"), S::Separator}};
    const auto it = styles.constFind(word);
    if (it == styles.cend())
        throw std::runtime_error("the toolbar table names an unknown style: " + word.toStdString());
    return *it;
}

MenuPlace::Kind menuKind(const QString& word)
{
    using K = MenuPlace::Kind;
    // "check" and "item" give the same kind; menuBarLayout looks at the word again to set the
    // checkable flag.
    static const QHash<QString, K> kinds = {{QStringLiteral("item"), K::Item},
                                            {QStringLiteral("check"), K::Item},
                                            {QStringLiteral("submenu"), K::Submenu},
                                            {QStringLiteral("separator"), K::Separator}};
    const auto it = kinds.constFind(word);
    if (it == kinds.cend())
        throw std::runtime_error("the menu table names an unknown kind: " + word.toStdString());
    return *it;
}

} // namespace commandsbinder_detail

namespace cbd = commandsbinder_detail;

std::vector<ToolbarPlace> toolbarLayout()
{
    std::vector<ToolbarPlace> places;
    for (const QStringList& row :
         readResourceTable(QStringLiteral(":/mainwindow/toolbar.tsv"), 4, QStringLiteral("toolbar table"))) {
        const ToolbarPlace::Style style = cbd::toolbarStyle(row[1]);
        // A separator's key is dropped whatever the table holds, so refreshPictures finds no
        // button for it.
        places.push_back({style == ToolbarPlace::Style::Separator ? QString() : cbd::cell(row[0]), style,
                          cbd::cell(row[2]), cbd::cell(row[3])});
    }
    return places;
}

std::vector<MenuPlace> menuBarLayout()
{
    std::vector<MenuPlace> places;
    for (const QStringList& row :
         readResourceTable(QStringLiteral(":/mainwindow/menubar.tsv"), 5, QStringLiteral("menu table"))) {
        bool ok = false;
        const int level = row[1].toInt(&ok);
        // Levels count from 1. A level of 0 would leave buildMenuBar with an empty list of open
        // menus, from which it takes the last one.
        if (!ok || level < 1)
            throw std::runtime_error("the menu table has a broken level: " + row.join(QLatin1Char(' ')).toStdString());
        const MenuPlace::Kind kind = cbd::menuKind(row[2]);
        places.push_back({row[0], level, kind, kind == MenuPlace::Kind::Separator ? QString() : cbd::cell(row[3]),
                          cbd::cell(row[4]), row[2] == QLatin1String("check")});
    }
    return places;
}

// The models, the command table and the picture list are held by reference and must outlive the
// binder.
CommandsBinder::CommandsBinder(CommandModel& toolbarModel, CommandModel& menuModel, CommandTable& table,
                               const ImageList& pictures, QObject* parent)
    : QObject(parent)
    , m_toolbarModel(toolbarModel)
    , m_menuModel(menuModel)
    , m_table(table)
    , m_pictures(pictures)
{
    // The key may belong to no built button, in which case value() gives null and the change is
    // passed over.
    connect(&toolbarModel, &CommandModel::commandChanged, this, [this](const QString& key) {
        if (QAction* action = m_toolbarActions.value(key))
            show(action);
    });
    connect(&menuModel, &CommandModel::commandChanged, this, [this](const QString& key) {
        if (QAction* action = m_menuActions.value(key))
            show(action);
    });
    connect(&toolbarModel, &CommandModel::commandsChanged, this, [this] { showAll(&m_toolbarModel); });
    connect(&menuModel, &CommandModel::commandsChanged, this, [this] { showAll(&m_menuModel); });
}

// The binding is stored before show(), which reads it. It is removed again when the action is
// destroyed, so showAll() never meets a deleted action; the pointer serves there only as a key.
void CommandsBinder::bind(QAction* action, const Binding& binding)
{
    action->setObjectName(binding.key);
    m_bindings.insert(action, binding);
    connect(action, &QObject::destroyed, this, [this, action] { m_bindings.remove(action); });
    show(action);
}

void CommandsBinder::show(QAction* action)
{
    // Drop-down entries of the toolbar have no binding, and a key may be undeclared in its model:
    // both are left as they are.
    const auto it = m_bindings.constFind(action);
    if (it == m_bindings.cend() || !it->model->contains(it->key))
        return;
    const CommandState& state = it->model->state(it->key);
    // A button without a picture would show nothing at all: it shows its key as text instead.
    action->setText(state.caption.isEmpty() && action->icon().isNull() ? it->fallbackText : state.caption);
    action->setEnabled(state.enabled);
    action->setToolTip(it->toolTip);
    action->setVisible(state.visible);
    // A drop-down button's entries can be chosen exactly while the button can.
    if (QMenu* entries = action->menu()) {
        for (QAction* entry : entries->actions())
            entry->setEnabled(action->isEnabled());
    }
    const bool checked = it->pressable ? state.pressed : state.checked;
    // Checkable comes before checked because QAction ignores setChecked(true) while it is not
    // checkable. An action that is neither pressable nor checkable still becomes checkable as long
    // as its model has it checked. setChecked() emits toggled, not triggered, so showing a state
    // never runs the command.
    action->setCheckable(it->pressable || it->checkable || checked);
    action->setChecked(checked);
}

void CommandsBinder::showAll(CommandModel* model)
{
    // Both models share the one map, so the bindings of the other model are skipped.
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        if (it->model == model)
            show(it.key());
    }
}

void CommandsBinder::refreshPictures(const std::vector<ToolbarPlace>& places)
{
    for (const ToolbarPlace& place : places) {
        if (QAction* action = m_toolbarActions.value(place.key); action && !place.pictureKey.isEmpty())
            action->setIcon(m_pictures.icon(place.pictureKey));
    }
}

void CommandsBinder::buildToolbar(QToolBar& toolbar, const std::vector<ToolbarPlace>& places)
{
    using S = ToolbarPlace::Style;
    // The toolbar owns its buttons and drop-down menus: removing them from it alone would keep them.
    for (QAction* old : toolbar.actions()) {
        // The menu is a child of the toolbar, not of its action, and setMenu() takes no ownership,
        // so it is deleted on its own, its entries with it. For an action without a menu this
        // deletes null, which does nothing.
        delete old->menu();
        delete old;
    }
    m_toolbarActions.clear();
    // The menu that takes the entries that follow. A separator leaves it open, any button closes
    // it: after dropdown A, entry a1, separator, entry a2, both entries land in A's menu, while an
    // entry after a plain button B throws.
    QMenu* dropDown = nullptr;
    for (const ToolbarPlace& place : places) {
        if (place.style == S::Separator) {
            toolbar.addSeparator();
            continue;
        }
        if (place.style == S::MenuEntry) {
            if (!dropDown)
                throw std::invalid_argument("the toolbar entry \"" + place.key.toStdString()
                                            + "\" follows no drop-down button");
            QAction* entry = dropDown->addAction(place.toolTip);
            entry->setObjectName(place.key);
            m_toolbarActions.insert(place.key, entry);
            // The key is copied into the lambda, since the list of places may be gone by the time
            // the entry is chosen.
            connect(entry, &QAction::triggered, this, [this, key = place.key] {
                if (m_table.contains(key))
                    m_table.run(key);
            });
            continue;
        }
        if (!m_toolbarModel.contains(place.key))
            throw std::invalid_argument("the toolbar button \"" + place.key.toStdString() + "\" is not declared");
        auto* action = new QAction(&toolbar);
        // The picture is set before bind(), whose show() falls back to the key as text when the
        // icon is null.
        action->setIcon(m_pictures.icon(place.pictureKey));
        bind(action, {&m_toolbarModel, place.key, place.style == S::Check, place.key, false, place.toolTip});
        m_toolbarActions.insert(place.key, action);
        toolbar.addAction(action);
        connect(action, &QAction::triggered, this,
                [this, action](bool checked) { runToolbarCommand(action, checked); });
        dropDown = nullptr;
        if (place.style == S::DropDown) {
            dropDown = new QMenu(&toolbar);
            dropDown->setToolTipsVisible(true);
            action->setMenu(dropDown);
            // The toolbar makes the button widget in addAction(), so it can be looked up only
            // after that call. With this popup mode the arrow opens the menu and the button itself
            // still runs its command.
            if (auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(action)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    showAll(&m_toolbarModel); // the drop-down entries, added after their button was shown
}

void CommandsBinder::runToolbarCommand(QAction* action, bool checked)
{
    // A copy, not a reference: a command that rebuilt the toolbar would remove the entry from the
    // map while this method still needs it.
    const Binding binding = m_bindings.value(action);
    // The click has already toggled the action, so `checked` is the new value. Example: a released
    // button is clicked, the model gets true and the command runs; if it is refused as busy, the
    // model goes back to false.
    if (binding.pressable)
        m_toolbarModel.setPressed(binding.key, checked);
    if (!m_table.contains(binding.key))
        return;
    // A press the busy rules refuse leaves the button as it was.
    if (m_table.run(binding.key) == CommandResult::RefusedBusy && binding.pressable)
        m_toolbarModel.setPressed(binding.key, !checked);
}

void CommandsBinder::runMenuCommand(QAction* action)
{
    // Choosing a checkable item toggles its action; the check mark is the model's, set by the command.
    show(action);
    // Needs no test for a registered command, since buildMenuBar refuses an item without one. A
    // refusal needs no undoing either, because nothing was stored in the model before the run.
    m_table.run(m_bindings.value(action).key);
}

// Makes all top menus first, in the order of topMenuKeys(), then places the items, so the table's
// order of top menus does not decide the bar's. Nothing of an earlier fill is removed, unlike in
// buildToolbar.
void CommandsBinder::buildMenuBar(QMenuBar& menuBar, const std::vector<MenuPlace>& places)
{
    using K = MenuPlace::Kind;
    QHash<QString, QMenu*> topMenus;
    for (const QString& name : topMenuKeys()) {
        auto* menu = menuBar.addMenu(QString());
        menu->setObjectName(name);
        topMenus.insert(name, menu);
        m_menuActions.insert(name, menu->menuAction());
        bind(menu->menuAction(), {&m_menuModel, name, false, QString(), false, QString()});
    }
    std::vector<QMenu*> open; // open[i]: the menu that takes items of level i + 1
    QString currentTop;
    for (const MenuPlace& place : places) {
        QMenu* top = topMenus.value(place.menu);
        if (!top)
            throw std::invalid_argument("the menu table names a top menu that is not declared: "
                                        + place.menu.toStdString());
        // A change of top menu forgets the open submenus. A top menu named again later in the
        // table takes further items at its end, starting from level 1.
        if (place.menu != currentTop) {
            open.assign(1, top);
            currentTop = place.menu;
        }
        if (place.level > static_cast<int>(open.size()))
            throw std::invalid_argument("the menu item \"" + place.name.toStdString() + "\" skips a level");
        // Closes the deeper submenus. With a submenu just added at level 1, two menus are open: a
        // level 2 item goes into it, a following level 1 item cuts the list back to the top menu,
        // and a level 3 item would have thrown above. The size never grows here, so no null menu
        // gets in.
        open.resize(static_cast<size_t>(place.level));
        QMenu* menu = open.back();
        switch (place.kind) {
        case K::Separator:
            menu->addSeparator();
            break;
        case K::Submenu: {
            QMenu* sub = menu->addMenu(QString());
            sub->setObjectName(place.name);
            sub->setToolTipsVisible(true);
            // Declared before bind(), since show() passes over a key the model does not hold and
            // the caption would stay empty.
            m_menuModel.declare(place.name, place.caption);
            m_menuActions.insert(place.name, sub->menuAction());
            bind(sub->menuAction(), {&m_menuModel, place.name, false, QString(), false, QString()});
            open.push_back(sub);
            break;
        }
        case K::Item: {
            if (!m_table.contains(place.name))
                throw std::invalid_argument("the menu item \"" + place.name.toStdString() + "\" has no command");
            const Command& command = m_table.command(place.name);
            m_menuModel.declare(place.name, command.caption);
            auto* action = menu->addAction(QString());
            // Set once here; show() does not touch the shortcut.
            action->setShortcut(command.shortcut);
            m_menuActions.insert(place.name, action);
            m_menuItems.append(place.name);
            bind(action, {&m_menuModel, place.name, false, QString(), place.checkable, QString()});
            connect(action, &QAction::triggered, this, [this, action] { runMenuCommand(action); });
            break;
        }
        }
    }
}

} // namespace bm
