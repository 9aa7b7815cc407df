#include "mainwindow/treebinder.h"

#include "core/foldertree.h"
#include "core/foldertreemodel.h"
#include "dialogs/ui/imagelist.h"
#include "platform/gridview.h"

#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace bm {

namespace treebinder_detail {

constexpr int kKeyRole = Qt::UserRole;

} // namespace treebinder_detail

namespace tbd = treebinder_detail;

// Scrolling and the pointer's movement stay possible.
bool isChoosingInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

TreeBinder::TreeBinder(QTreeWidget& tree, FolderTreeModel& model, const ImageList& pictures, QObject* parent)
    : QObject(parent)
    , m_tree(tree)
    , m_model(model)
    , m_pictures(pictures)
{
    tree.setHeaderHidden(true);
    tree.setColumnCount(1);
    tree.setSelectionMode(QAbstractItemView::SingleSelection);
    tree.installEventFilter(this);
    tree.viewport()->installEventFilter(this);
    // Records are dropped on a folder; the tree's own drag and drop of its items stays off.
    tree.viewport()->setAcceptDrops(true);

    connect(&model, &FolderTreeModel::nodeAdded, this, &TreeBinder::addItem);
    connect(&model, &FolderTreeModel::nodeRemoved, this, &TreeBinder::removeItem);
    connect(&model, &FolderTreeModel::nodeChanged, this, &TreeBinder::updateItem);
    connect(&model, &FolderTreeModel::cleared, this, &TreeBinder::rebuild);
    connect(&model, &FolderTreeModel::selectionChanged, this, &TreeBinder::showSelection);
    connect(&model, &FolderTreeModel::enabledChanged, &tree, &QWidget::setEnabled);
    connect(&model, &FolderTreeModel::expansionChanged, this, &TreeBinder::showExpansion);
    connect(&model, &FolderTreeModel::nodeRekeyed, this, &TreeBinder::rekeyItem);
    connect(&model, &FolderTreeModel::childrenReordered, this, &TreeBinder::reorderChildren);
    connect(&model, &FolderTreeModel::dropHighlightChanged, this, &TreeBinder::showDropHighlight);

    // A window takes its tree down before its binders: from then on the model has no one to show it.
    connect(&tree, &QObject::destroyed, this, [this] { disconnect(&m_model, nullptr, this, nullptr); });
    connect(&tree, &QTreeWidget::currentItemChanged, this, &TreeBinder::onCurrentItemChanged);
    connect(&tree, &QTreeWidget::itemClicked, this, &TreeBinder::onItemClicked);
    // The seller's opening or closing of a node; the program's own goes through the model.
    connect(&tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!m_syncing)
            Q_EMIT Expand(keyOf(item));
    });
    connect(&tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (!m_syncing)
            Q_EMIT Collapse(keyOf(item));
    });

    rebuild();
}

QString TreeBinder::keyOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, tbd::kKeyRole).toString() : QString();
}

void TreeBinder::rebuild()
{
    m_syncing = true;
    m_tree.clear();
    m_items.clear();
    m_syncing = false;
    for (const QString& key : m_model.keysInOrder())
        addItem(key);
    for (const QString& key : m_model.keysInOrder())
        showExpansion(key, m_model.isExpanded(key));
    m_tree.setEnabled(m_model.isEnabled());
    showSelection(m_model.selectedKey().value_or(QString()));
    m_highlighted.clear();
    showDropHighlight(m_model.dropHighlight());
}

void TreeBinder::addItem(const QString& key)
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, tbd::kKeyRole, key);
    m_items.insert(key, item);
    updateItem(key);
    const QString parentKey = m_model.parentKey(key);
    const int place = static_cast<int>(m_model.children(parentKey).indexOf(key));
    QTreeWidgetItem* parent = parentKey.isEmpty() ? m_tree.invisibleRootItem() : m_items.value(parentKey);
    if (!parent)
        parent = m_tree.invisibleRootItem();
    m_syncing = true;
    parent->insertChild(place < 0 ? parent->childCount() : std::min(place, parent->childCount()), item);
    m_syncing = false;
}

void TreeBinder::showExpansion(const QString& key, bool expanded)
{
    QTreeWidgetItem* item = m_items.value(key);
    if (!item)
        return;
    m_syncing = true;
    item->setExpanded(expanded);
    m_syncing = false;
}

void TreeBinder::rekeyItem(const QString& key, const QString& newKey)
{
    QTreeWidgetItem* item = m_items.take(key);
    if (!item)
        return;
    item->setData(0, tbd::kKeyRole, newKey);
    m_items.insert(newKey, item);
    if (m_highlighted == key)
        m_highlighted = newKey;
}

void TreeBinder::reorderChildren(const QString& parentKey)
{
    QTreeWidgetItem* parent = parentKey.isEmpty() ? m_tree.invisibleRootItem() : m_items.value(parentKey);
    if (!parent)
        return;
    m_syncing = true;
    const QList<QTreeWidgetItem*> taken = parent->takeChildren();
    QList<QTreeWidgetItem*> ordered;
    for (const QString& key : m_model.children(parentKey)) {
        if (QTreeWidgetItem* item = m_items.value(key); item && taken.contains(item))
            ordered.append(item);
    }
    parent->addChildren(ordered);
    for (QTreeWidgetItem* item : ordered)
        item->setExpanded(m_model.isExpanded(keyOf(item)));
    m_syncing = false;
    showSelection(m_model.selectedKey().value_or(QString()));
}

void TreeBinder::forget(QTreeWidgetItem* item)
{
    m_items.remove(keyOf(item));
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
}

void TreeBinder::removeItem(const QString& key)
{
    QTreeWidgetItem* item = m_items.value(key);
    if (!item)
        return;
    forget(item);
    m_syncing = true;
    delete item; // takes its children with it and leaves the tree
    m_syncing = false;
}

void TreeBinder::updateItem(const QString& key)
{
    QTreeWidgetItem* item = m_items.value(key);
    if (!item)
        return;
    item->setText(0, m_model.caption(key));
    item->setIcon(0, m_pictures.icon(m_model.iconKey(key)));
}

void TreeBinder::showSelection(const QString& key)
{
    m_syncing = true;
    QTreeWidgetItem* item = m_items.value(key);
    if (item) {
        m_tree.setCurrentItem(item);
        m_tree.scrollToItem(item);
    } else {
        m_tree.setCurrentItem(nullptr);
        m_tree.clearSelection();
    }
    m_syncing = false;
}

void TreeBinder::showDropHighlight(const QString& key)
{
    // The mark is the selection's colours on the node, so that the seller sees where the records go
    // while the selection stays on the folder shown.
    if (QTreeWidgetItem* was = m_items.value(m_highlighted)) {
        was->setData(0, Qt::BackgroundRole, QVariant());
        was->setData(0, Qt::ForegroundRole, QVariant());
    }
    m_highlighted = key;
    if (QTreeWidgetItem* item = m_items.value(key)) {
        const QPalette palette = m_tree.palette();
        item->setBackground(0, palette.brush(QPalette::Active, QPalette::Highlight));
        item->setForeground(0, palette.brush(QPalette::Active, QPalette::HighlightedText));
    }
}

bool TreeBinder::dragEvent(QEvent* event)
{
    if (event->type() == QEvent::DragLeave) {
        m_model.clearDropHighlight();
        return true;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    // The drop takes the rows from the record grid's selection, so the drag must be that grid's own:
    // the source is known only for drags of this program.
    const bool records = m_recordDragSource && drop->source() == m_recordDragSource && drop->mimeData()
        && drop->mimeData()->hasFormat(GridView::kRowsMimeType);
    const QString key = keyOf(m_tree.itemAt(drop->position().toPoint()));
    // Only a status folder takes records, and none while a long operation runs.
    if (!records || m_model.ignoresClicks() || nodekind(key) != NodeKind::StatusFolder) {
        m_model.clearDropHighlight();
        // Entering is taken all the same, or the tree would hear nothing of the drag moving on.
        if (event->type() == QEvent::DragEnter && records)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    if (event->type() != QEvent::Drop) {
        m_model.setDropHighlight(key);
        drop->acceptProposedAction();
        return true;
    }
    drop->acceptProposedAction();
    // The drag still runs its own event loop: the move (with its question) waits until it is over.
    QTimer::singleShot(0, this, [this, key] { Q_EMIT DragDrop(key); });
    return true;
}

void TreeBinder::onCurrentItemChanged(QTreeWidgetItem* current)
{
    // A mouse choice is made by the click that ends it (so that clicking the chosen node again is a
    // choice too): the press, or a drag across nodes, only moves the view's highlight until then. A
    // choice by the keyboard has no click.
    if (m_syncing || !current || m_mouseChoice)
        return;
    const QString key = keyOf(current);
    m_model.select(key);
    Q_EMIT NodeClick(key);
}

void TreeBinder::onItemClicked(QTreeWidgetItem* item)
{
    m_mouseChoice = false;
    if (m_model.ignoresClicks() || !item)
        return;
    const QString key = keyOf(item);
    m_model.select(key);
    Q_EMIT NodeClick(key);
}

bool TreeBinder::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (watched == m_tree.viewport())
            return dragEvent(event);
        break;
    default:
        break;
    }
    if (!isChoosingInput(event->type()))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease && m_mouseChoice) {
        // A press let go away from its node is no click and chooses nothing: the highlight goes back
        // to the model's selection, so it never names a node that was not shown. A release on the
        // pressed node is left to the view, whose click then chooses it.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QString released = watched == m_tree.viewport() ? keyOf(m_tree.itemAt(at)) : QString();
        if (m_pressedKey.isEmpty() || released != m_pressedKey)
            showSelection(m_model.selectedKey().value_or(QString()));
    }
    if (m_model.ignoresClicks())
        return true;
    if (event->type() == QEvent::MouseButtonPress) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QString under = watched == m_tree.viewport() ? keyOf(m_tree.itemAt(at)) : QString();
        if (button == Qt::RightButton) {
            Q_EMIT MouseDown(2, under);
            return true;
        }
        m_mouseChoice = true;
        m_pressedKey = under;
        Q_EMIT MouseDown(button == Qt::MiddleButton ? 4 : 1, under);
    }
    else if (event->type() == QEvent::KeyPress)
        m_mouseChoice = false;
    return QObject::eventFilter(watched, event);
}

} // namespace bm
