#pragma once

#include "core/foldertreemodel.h"
#include "core/windowgeometry.h"
#include "platform/twips.h"

#include <QColor>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace bm {

// Window state that the procedures below the main window touch lives in these small models. The
// procedures write to them, the main window binds its widgets to them (and follows their signals),
// and tests assert on them: no procedure reaches for a widget.

// Where a pointer shape is shown.
enum class PointerTarget { FolderTree, FromGrid };
enum class PointerShape { Default, Hourglass };

// What a toolbar button or a menu item shows.
struct CommandState {
    QString caption;
    bool enabled = true;
    bool checked = false; // check items of a menu
    bool pressed = false; // toolbar buttons that stay down ("RefreshData", "AutoRefresh")
    bool visible = true;
    bool operator==(const CommandState&) const = default;
};

// Commands by key, each declared once. Reading or writing a key that was never declared throws
// std::out_of_range, so a misspelt key fails its test instead of quietly changing nothing.
class CommandModel : public QObject
{
    Q_OBJECT

public:
    explicit CommandModel(QObject* parent = nullptr);

    // Declares a command with its caption; declaring a key again only sets its caption.
    void declare(const QString& key, const QString& caption = QString());
    bool contains(const QString& key) const { return m_states.contains(key); }
    // Declared keys in the order of declaration.
    const QStringList& keys() const { return m_keys; }
    // Forgets every command.
    void clear();

    const CommandState& state(const QString& key) const;
    bool isEnabled(const QString& key) const { return state(key).enabled; }
    bool isChecked(const QString& key) const { return state(key).checked; }
    bool isPressed(const QString& key) const { return state(key).pressed; }
    bool isVisible(const QString& key) const { return state(key).visible; }
    QString caption(const QString& key) const { return state(key).caption; }

    void setEnabled(const QString& key, bool enabled);
    void setChecked(const QString& key, bool checked);
    void setPressed(const QString& key, bool pressed);
    void setVisible(const QString& key, bool visible);
    void setCaption(const QString& key, const QString& caption);

Q_SIGNALS:
    // Any part of the command's state changed; the binder reads state(key) again.
    void commandChanged(const QString& key);
    // A command was declared or every command forgotten.
    void commandsChanged();

private:
    void set(const QString& key, const CommandState& next);

    QHash<QString, CommandState> m_states;
    QStringList m_keys;
};

// The progress bar. A colour left invalid is the bar's default one.
class ProgressModel : public QObject
{
    Q_OBJECT

public:
    struct State {
        int minimum = 0;
        int maximum = 100;
        int value = 0;
        bool visible = true;
        QColor bar;
        QColor back;
        bool operator==(const State&) const = default;
    };

    explicit ProgressModel(QObject* parent = nullptr);
    void reset() { setState(State{}); }

    const State& state() const { return m_state; }
    int minimum() const { return m_state.minimum; }
    int maximum() const { return m_state.maximum; }
    int value() const { return m_state.value; }
    bool isVisible() const { return m_state.visible; }
    QColor barColor() const { return m_state.bar; }
    QColor backColor() const { return m_state.back; }

    void setState(const State& state);
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setValue(int value);
    void setVisible(bool visible);
    // An invalid colour leaves that colour as it is (the way procedures set one of the two).
    void setColors(const QColor& bar, const QColor& back);

Q_SIGNALS:
    void changed();

private:
    State m_state;
};

// A long loop's count told to a progress model only when a bar could show the change: every
// thousandth of the total (no status bar's bar is that many pixels wide), and the total itself.
// Telling the model once per record made a move of 10,000 records send 10,000 signals for a bar
// that moves a few hundred pixels. A count never takes the bar back: where one way of doing the
// work gave way to another that counts the same records again, the bar stays where the first left
// it until the second passes it.
class ProgressCount
{
public:
    ProgressCount(ProgressModel& model, int total)
        : m_model(model)
        , m_total(total)
        , m_step(std::max(1, total / kSteps))
        , m_shown(model.state().value)
    {
    }

    void tell(int done)
    {
        if (done <= m_shown || (done < m_next && done != m_total))
            return;
        m_model.setValue(done);
        m_next = done + m_step;
    }

    static constexpr int kSteps = 1000;

private:
    ProgressModel& m_model;
    int m_total;
    int m_step;
    int m_shown; // what the bar showed when the count began
    int m_next = 0;
};

// The status line `browsertext` and the panels of the status bar (panel 2 eBay's time, panel 4 the
// seller's feedback score).
class StatusLineModel : public QObject
{
    Q_OBJECT

public:
    explicit StatusLineModel(QObject* parent = nullptr);
    void reset();

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Invalid: the system's button-text colour.
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QString panel(int index) const { return m_panels.value(index); }
    void setPanel(int index, const QString& text);

Q_SIGNALS:
    void textChanged(const QString& text);
    void textColorChanged(const QColor& color);
    void enabledChanged(bool enabled);
    void panelChanged(int index, const QString& text);

private:
    QString m_text;
    QColor m_textColor;
    bool m_enabled = true;
    QMap<int, QString> m_panels;
};

// The mouse pointer over the folder tree and over the record grid.
class PointerModel : public QObject
{
    Q_OBJECT

public:
    explicit PointerModel(QObject* parent = nullptr);
    void reset();

    PointerShape shape(PointerTarget target) const;
    void setShape(PointerTarget target, PointerShape shape);

Q_SIGNALS:
    void shapeChanged(PointerTarget target, PointerShape shape);

private:
    PointerShape m_tree = PointerShape::Default;
    PointerShape m_grid = PointerShape::Default;
};

// The program-wide `busy` flag of the main window's busy state.
class BusyModel : public QObject
{
    Q_OBJECT

public:
    explicit BusyModel(QObject* parent = nullptr);
    void reset() { setBusy(false); }

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    bool m_busy = false;
};

// Which record grid the work area shows in the record grid's place: the shown folder's records, the
// inventory's or an archive month's. One at a time: showing one hides the other two. The main window
// shows the grid named here (its binders follow the signal); the commands that act on the selected
// records read it.
enum class WorkAreaGrid { Folder, Inventory, Archive };

class WorkAreaModel : public QObject
{
    Q_OBJECT

public:
    explicit WorkAreaModel(QObject* parent = nullptr);
    void reset() { show(WorkAreaGrid::Folder); }

    WorkAreaGrid shown() const { return m_shown; }
    bool shows(WorkAreaGrid grid) const { return m_shown == grid; }
    void show(WorkAreaGrid grid);
    // The folder's records back in the place of `grid`; nothing while another grid is shown.
    void hide(WorkAreaGrid grid);

Q_SIGNALS:
    void shownChanged(WorkAreaGrid shown);

private:
    WorkAreaGrid m_shown = WorkAreaGrid::Folder;
};

// The main window as the settings and the geometry file read it: the room the screen gives windows,
// its place, whether it is minimised, and the sizes two settings of a first start are made from. The
// main window writes it as it changes (moved, resized, minimised or maximised, its record grid
// resized, the screen changed) and after each of its start-up steps, while it is still hidden;
// without a main window it keeps its starting state: no screen (the primary screen's size is used),
// a place 0 twips big (no geometry file is written from it), not minimised.
class MainWindowModel : public QObject
{
    Q_OBJECT

public:
    struct State {
        QSize screenTwips; // the primary screen's room for windows, in twips; empty: unknown
        MainWindowPlacement placement;
        bool minimised = false;
        Twips innerWidth; // the window's client area
        Twips gridHeight; // the record grid
        bool operator==(const State&) const = default;
    };

    explicit MainWindowModel(QObject* parent = nullptr);
    void reset() { setState(State{}); }

    const State& state() const { return m_state; }
    void setState(const State& state);

Q_SIGNALS:
    void changed();

private:
    State m_state;
};

// The toolbar's buttons and the top menus, by the keys and names the program uses for them.
namespace commandkeys {
inline const QString Close = QStringLiteral("Close");
inline const QString AutoRefresh = QStringLiteral("AutoRefresh");
inline const QString RefreshData = QStringLiteral("RefreshData");
inline const QString PPP = QStringLiteral("PPP");
inline const QString Delete = QStringLiteral("Delete");
inline const QString Print = QStringLiteral("Print");
inline const QString Invoice = QStringLiteral("Invoice");
inline const QString ViewMode = QStringLiteral("View Mode");
inline const QString Back = QStringLiteral("Back");
inline const QString Forward = QStringLiteral("Forward");
inline const QString Stop = QStringLiteral("Stop");
inline const QString Refresh = QStringLiteral("Refresh");
inline const QString Bookmark = QStringLiteral("Bookmark");
inline const QString Signin = QStringLiteral("Signin");
inline const QString Search = QStringLiteral("Search");

inline const QString Filemain = QStringLiteral("Filemain");
inline const QString editmain = QStringLiteral("editmain");
inline const QString reportsmain = QStringLiteral("reportsmain");
inline const QString special = QStringLiteral("special");
inline const QString helpmain = QStringLiteral("helpmain");
inline const QString networkmain = QStringLiteral("networkmain");
} // namespace commandkeys

// The fifteen toolbar buttons, in the toolbar's order.
const QStringList& toolbarButtonKeys();
// The six top menus, in the menu bar's order.
const QStringList& topMenuKeys();

// The set of models, one per program.
struct WindowState {
    FolderTreeModel tree;
    CommandModel toolbar; // Toolbar1's buttons by key
    CommandModel menus;   // menus and menu items by name
    ProgressModel progress;
    StatusLineModel status;
    PointerModel pointer;
    BusyModel busy;
    WorkAreaModel workarea;
    MainWindowModel mainwindow;
};

WindowState& windowstate();
// Every model back to its starting state (tests, and a fresh start-up); the toolbar buttons and
// the top menus are declared again. The models stay the same objects, so bindings hold.
void resetWindowState();

} // namespace bm
