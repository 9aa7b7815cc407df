/*
 * Switches the main window's models in and out of the busy state and keeps a second store
 * operation from starting inside a running one. BusyScope and StoreOperation work as guards: their
 * constructors raise counters held in function-local statics, unless the operation is refused, and
 * their destructors lower them again. isBusy combines those counters with the model's own flag,
 * and followBusy copies the answer to the folder tree, so it has to run after a change to any of
 * the three.
 */
#include "core/busyscope.h"

#include "core/globals.h"
#include "platform/eventloop.h"

namespace bm {

namespace busyscope_detail {

// The status line's text colour in the busy state.
const QColor kBusyTextColor(0, 60, 0);

int& scopeDepth()
{
    static int depth = 0;
    return depth;
}

// Kept apart from scopeDepth because a Keep scope counts there but must neither delay nor trigger
// enabletoolbar.
int& disablingDepth()
{
    static int depth = 0;
    return depth;
}

struct RunningStoreOperation {
    int depth = 0;      // nested parts of the one operation
    int yieldDepth = 0; // where it began: deeper is a yield's event arriving
    QString name;
};

RunningStoreOperation& storeOperation()
{
    static RunningStoreOperation op;
    return op;
}

// The tree ignores clicks exactly while something is busy; the flag is kept on the tree's model so
// that its view and its handlers need nothing else.
void followBusy()
{
    windowstate().tree.setIgnoresClicks(isBusy());
}

} // namespace busyscope_detail

namespace bsd = busyscope_detail;

void disabletoolbar()
{
    WindowState& ws = windowstate();
    ws.busy.setBusy(true);
    for (const QString& key : {commandkeys::Filemain, commandkeys::helpmain, commandkeys::editmain,
                               commandkeys::special, commandkeys::networkmain})
        ws.menus.setEnabled(key, false);
    ws.status.setTextColor(bsd::kBusyTextColor);
    // Disabled and enabled again at once: the box ends enabled (a caret left in it is dropped).
    ws.status.setEnabled(false);
    ws.status.setEnabled(true);
    ws.menus.setEnabled(commandkeys::reportsmain, false);
    ws.toolbar.setEnabled(commandkeys::AutoRefresh, g().autorefreshon);
    // AutoRefresh is left out because the test for Stop below would switch it off and undo the
    // line above.
    for (const QString& key : toolbarButtonKeys()) {
        if (key != commandkeys::AutoRefresh)
            ws.toolbar.setEnabled(key, key == commandkeys::Stop);
    }
    bsd::followBusy();
}

void enabletoolbar()
{
    if (g().autorefreshon)
        return;
    WindowState& ws = windowstate();
    for (const QString& key : topMenuKeys())
        ws.menus.setEnabled(key, true);
    ws.status.setTextColor(QColor());
    for (const QString& key : toolbarButtonKeys())
        ws.toolbar.setEnabled(key, true);
    ws.busy.setBusy(false);
    bsd::followBusy();
}

bool isBusy()
{
    return windowstate().busy.isBusy() || BusyScope::depth() > 0 || StoreOperation::running();
}

BusyScope::BusyScope(Commands commands)
    : m_commands(commands)
{
    WindowState& ws = windowstate();
    m_progress = ws.progress.state();
    m_treePointer = ws.pointer.shape(PointerTarget::FolderTree);
    m_gridPointer = ws.pointer.shape(PointerTarget::FromGrid);
    m_statusText = ws.status.text();
    ++bsd::scopeDepth();
    if (m_commands == Commands::Disable) {
        ++bsd::disablingDepth();
        disabletoolbar();
    }
    bsd::followBusy();
}

BusyScope::~BusyScope()
{
    WindowState& ws = windowstate();
    ws.progress.setState(m_progress);
    ws.pointer.setShape(PointerTarget::FolderTree, m_treePointer);
    ws.pointer.setShape(PointerTarget::FromGrid, m_gridPointer);
    ws.status.setText(m_statusText);
    --bsd::scopeDepth();
    // The && keeps a Keep scope from lowering a count it did not raise. With two nested Disable
    // scopes the count goes from 2 to 1 to 0, and enabletoolbar runs once, at 0.
    if (m_commands == Commands::Disable && --bsd::disablingDepth() == 0)
        enabletoolbar();
    // Needed even after enabletoolbar, which returns early while auto-refresh runs, and for a Keep
    // scope, which does not call it.
    bsd::followBusy();
}

void BusyScope::setExitStatusText(const QString& text)
{
    // Overwrites the text saved on entry, so an enclosing scope still puts back its own when it
    // ends.
    m_statusText = text;
}

int BusyScope::depth()
{
    return bsd::scopeDepth();
}

StoreBusyError::StoreBusyError(const QString& refused, const QString& running)
    : std::runtime_error("store operation \"" + refused.toStdString() + "\" refused while \"" + running.toStdString()
                         + "\" runs")
    , m_refused(refused)
    , m_running(running)
{
}

QString StoreBusyError::message() const
{
    return QStringLiteral("The records are being changed (%1). Please try again when that has finished.")
        .arg(m_running);
}

StoreOperation::StoreOperation(const QString& name)
    : m_name(name)
{
    bsd::RunningStoreOperation& op = bsd::storeOperation();
    if (op.depth == 0) {
        // For example, an operation begins at yield depth 0. A save it calls directly also sees 0
        // and raises depth to 2; a click handled inside its yield sees 1, and 1 > 0 refuses it.
        op.yieldDepth = yieldDepth();
        op.name = name;
    } else if (yieldDepth() > op.yieldDepth) {
        m_refused = true;
        return;
    }
    ++op.depth;
    bsd::followBusy();
}

StoreOperation::~StoreOperation()
{
    // A refused operation did not raise depth, so lowering it here would end the running
    // operation's count early.
    if (m_refused)
        return;
    bsd::RunningStoreOperation& op = bsd::storeOperation();
    if (--op.depth == 0) {
        op.name.clear();
        bsd::followBusy();
    }
}

void StoreOperation::throwIfRefused() const
{
    if (m_refused)
        throw StoreBusyError(m_name, runningName());
}

bool StoreOperation::running()
{
    return bsd::storeOperation().depth > 0;
}

QString StoreOperation::runningName()
{
    return bsd::storeOperation().name;
}

} // namespace bm
