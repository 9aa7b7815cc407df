/*
 * Keeps what the main window shows in small models that code can write without touching a widget.
 * The property setters share one path: build or take the new value, return if it equals the stored
 * one, store it, then emit, so a receiver reading the model back finds the new value. Declaring a
 * new command or clearing a command model signals without that comparison. One set of models is
 * built at first use and lives until the program ends; a reset sends each model back through its
 * own methods, so bound widgets follow.
 */
#include "core/windowstate.h"

#include "core/globals.h"
#include "platform/dialogs.h"

#include <stdexcept>

namespace bm {

namespace windowstate_detail {

// A copy of the state with one field changed.
template <typename State, typename T>
State with(State state, T State::*field, const T& value)
{
    // The state came in by value, so the caller's stored one is untouched and can still be
    // compared with the result.
    state.*field = value;
    return state;
}

} // namespace windowstate_detail

namespace wsd = windowstate_detail;

// ---- CommandModel ----------------------------------------------------------------------------

CommandModel::CommandModel(QObject* parent)
    : QObject(parent)
{
}

// A key declared again keeps its enabled, checked, pressed and visible flags and its place in the
// order. Leaving the caption out then empties it, as the default argument is an empty string.
void CommandModel::declare(const QString& key, const QString& caption)
{
    const auto it = m_states.find(key);
    if (it != m_states.end()) {
        setCaption(key, caption);
        return;
    }
    CommandState state;
    state.caption = caption;
    // Both containers are filled before the signal: the hash finds a state by key but has no
    // order, so the list keeps the order of declaration.
    m_states.insert(key, state);
    m_keys.append(key);
    Q_EMIT commandsChanged();
}

void CommandModel::clear()
{
    m_states.clear();
    m_keys.clear();
    Q_EMIT commandsChanged();
}

// The reference points into the hash, so it must not be held across a declare() or clear().
const CommandState& CommandModel::state(const QString& key) const
{
    const auto it = m_states.constFind(key);
    if (it == m_states.cend())
        throw std::out_of_range("no command \"" + key.toStdString() + "\" was declared");
    return *it;
}

void CommandModel::set(const QString& key, const CommandState& next)
{
    // The setters call state(key) while building the argument, so an unknown key throws before
    // this point. Otherwise operator[] would insert a state whose key is missing from m_keys.
    CommandState& current = m_states[key]; // declared: the caller read state(key)
    if (current == next)
        return;
    current = next;
    Q_EMIT commandChanged(key);
}

void CommandModel::setEnabled(const QString& key, bool enabled)
{
    set(key, wsd::with(state(key), &CommandState::enabled, enabled));
}

void CommandModel::setChecked(const QString& key, bool checked)
{
    set(key, wsd::with(state(key), &CommandState::checked, checked));
}

void CommandModel::setPressed(const QString& key, bool pressed)
{
    set(key, wsd::with(state(key), &CommandState::pressed, pressed));
}

void CommandModel::setVisible(const QString& key, bool visible)
{
    set(key, wsd::with(state(key), &CommandState::visible, visible));
}

void CommandModel::setCaption(const QString& key, const QString& caption)
{
    set(key, wsd::with(state(key), &CommandState::caption, caption));
}

// ---- ProgressModel ---------------------------------------------------------------------------

ProgressModel::ProgressModel(QObject* parent)
    : QObject(parent)
{
}

void ProgressModel::setState(const State& state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT changed();
}

// The range and the value are not checked against each other: with the value at 80, a maximum of
// 50 leaves the value at 80.
void ProgressModel::setMinimum(int minimum)
{
    setState(wsd::with(m_state, &State::minimum, minimum));
}

void ProgressModel::setMaximum(int maximum)
{
    setState(wsd::with(m_state, &State::maximum, maximum));
}

void ProgressModel::setValue(int value)
{
    setState(wsd::with(m_state, &State::value, value));
}

void ProgressModel::setVisible(bool visible)
{
    setState(wsd::with(m_state, &State::visible, visible));
}

void ProgressModel::setColors(const QColor& bar, const QColor& back)
{
    // Both colours go into one copy, so changing the two sends a single signal. As invalid colours
    // are skipped here, going back to a default colour takes reset() or setState().
    State next = m_state;
    if (bar.isValid())
        next.bar = bar;
    if (back.isValid())
        next.back = back;
    setState(next);
}

// ---- StatusLineModel -------------------------------------------------------------------------

StatusLineModel::StatusLineModel(QObject* parent)
    : QObject(parent)
{
}

void StatusLineModel::reset()
{
    setText(QString());
    setTextColor(QColor());
    setEnabled(true);
    // A copy of the keys, because setPanel() writes to the map during the loop. The panels are
    // blanked before the map is cleared: on an empty map setPanel() would see no change and send
    // no signal, leaving the old text on show.
    const QList<int> panels = m_panels.keys();
    for (int index : panels)
        setPanel(index, QString());
    m_panels.clear();
}

void StatusLineModel::setText(const QString& shown)
{
    // A status text may carry an address or an error that carries a password.
    const QString text = maskedForShowing(shown);
    // Compared after masking, since m_text holds the masked form.
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged(text);
}

void StatusLineModel::setTextColor(const QColor& color)
{
    if (m_textColor == color)
        return;
    m_textColor = color;
    Q_EMIT textColorChanged(color);
}

void StatusLineModel::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged(enabled);
}

void StatusLineModel::setPanel(int index, const QString& text)
{
    // A panel never set reads as an empty string, so blanking it adds no entry and sends no
    // signal.
    if (m_panels.value(index) == text)
        return;
    m_panels.insert(index, text);
    Q_EMIT panelChanged(index, text);
}

// ---- PointerModel ----------------------------------------------------------------------------

PointerModel::PointerModel(QObject* parent)
    : QObject(parent)
{
}

void PointerModel::reset()
{
    setShape(PointerTarget::FolderTree, PointerShape::Default);
    setShape(PointerTarget::FromGrid, PointerShape::Default);
}

PointerShape PointerModel::shape(PointerTarget target) const
{
    return target == PointerTarget::FolderTree ? m_tree : m_grid;
}

void PointerModel::setShape(PointerTarget target, PointerShape shape)
{
    PointerShape& current = target == PointerTarget::FolderTree ? m_tree : m_grid;
    if (current == shape)
        return;
    current = shape;
    Q_EMIT shapeChanged(target, shape);
}

// ---- BusyModel -------------------------------------------------------------------------------

BusyModel::BusyModel(QObject* parent)
    : QObject(parent)
{
}

void BusyModel::setBusy(bool busy)
{
    // The global keeps the same value for code that reads it by its program name.
    g().busy = busy;
    // Tested only after the global is written, so a global changed elsewhere is brought back in
    // line even when the model itself does not change.
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

// ---- WorkAreaModel ---------------------------------------------------------------------------

WorkAreaModel::WorkAreaModel(QObject* parent)
    : QObject(parent)
{
}

void WorkAreaModel::show(WorkAreaGrid grid)
{
    if (m_shown == grid)
        return;
    m_shown = grid;
    Q_EMIT shownChanged(grid);
}

void WorkAreaModel::hide(WorkAreaGrid grid)
{
    // Hiding a grid that is not shown must not disturb the one that is: hide(Archive) while
    // Inventory is shown does nothing.
    if (m_shown == grid)
        show(WorkAreaGrid::Folder);
}

MainWindowModel::MainWindowModel(QObject* parent)
    : QObject(parent)
{
}

void MainWindowModel::setState(const State& state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT changed();
}

// ---- the set ---------------------------------------------------------------------------------

const QStringList& toolbarButtonKeys()
{
    namespace k = commandkeys;
    static const QStringList keys = {k::Close, k::AutoRefresh, k::RefreshData, k::PPP,    k::Delete,
                                     k::Print, k::Invoice,     k::ViewMode,    k::Back,   k::Forward,
                                     k::Stop,  k::Refresh,     k::Bookmark,    k::Signin, k::Search};
    return keys;
}

const QStringList& topMenuKeys()
{
    namespace k = commandkeys;
    static const QStringList keys = {k::Filemain, k::editmain, k::reportsmain, k::special, k::helpmain, k::networkmain};
    return keys;
}

namespace windowstate_detail {
void declareStandardCommands(WindowState& ws)
{
    for (const QString& key : toolbarButtonKeys())
        ws.toolbar.declare(key);
    // Paired with topMenuKeys() by position: index 2 gives reportsmain the caption "&Reports". A
    // key added there needs its caption at the same place here, or the loop reads past the end of
    // the array.
    const char* const captions[] = {"&File", "&Edit", "&Reports", "&Special", "&Help", "&Network"};
    for (int i = 0; i < topMenuKeys().size(); ++i)
        ws.menus.declare(topMenuKeys()[i], QString::fromLatin1(captions[i]));
}

} // namespace windowstate_detail

WindowState& windowstate()
{
    static WindowState* state = [] {
        auto* ws = new WindowState; // never destroyed: widgets may still be bound to it at exit
        windowstate_detail::declareStandardCommands(*ws);
        return ws;
    }();
    return *state;
}

void resetWindowState()
{
    WindowState& ws = windowstate();
    ws.tree.reset();
    // Cleared before declaring, because declare() on a key still present would keep its old flags.
    // This also forgets menu items declared beyond the standard ones; their keys throw until they
    // are declared again.
    ws.toolbar.clear();
    ws.menus.clear();
    windowstate_detail::declareStandardCommands(ws);
    ws.progress.reset();
    ws.status.reset();
    ws.pointer.reset();
    ws.busy.reset();
    ws.workarea.reset();
    ws.mainwindow.reset();
}

} // namespace bm
