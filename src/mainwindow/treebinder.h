#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace bm {

class FolderTreeModel;
class ImageList;

// Input that would choose an item or act on it (buttons, keys, context menus): what a view swallows
// while a long operation runs.
bool isChoosingInput(QEvent::Type type);

// Binds the folder tree `treeview` to the folder tree model: a node for every node of the model, in
// its place, with its caption and the picture of its icon key; the model's selection shown, and the
// seller's choice of a node written to the model; enabled as the model says. While the model
// ignores clicks (the busy state), the tree takes no mouse or key input at all, so a click that
// arrives inside a long operation's yield neither moves the selection nor reaches a handler.
class TreeBinder : public QObject
{
    Q_OBJECT

public:
    TreeBinder(QTreeWidget& tree, FolderTreeModel& model, const ImageList& pictures, QObject* parent = nullptr);

    // The tree's item of a node; null for a key the tree does not hold.
    QTreeWidgetItem* item(const QString& key) const { return m_items.value(key); }
    static QString keyOf(const QTreeWidgetItem* item);
    // Builds every node again from the model (after the pictures changed).
    void rebuild();
    // The record grid whose drags of rows the tree takes. A drag of the same kind from anywhere else
    // (another program, a second copy of this one) is refused: the drop would move the records
    // selected here, which were never dragged.
    void setRecordDragSource(const QObject* view) { m_recordDragSource = view; }

Q_SIGNALS:
    // The seller chose a node with the mouse or the keyboard; the model's selection is already that node.
    void NodeClick(const QString& key);
    void Expand(const QString& key);
    void Collapse(const QString& key);
    // A mouse button pressed over the tree: 1 left, 2 right, 4 middle, with the node under the
    // pointer ("" for none). A right press changes neither the selection nor anything else.
    void MouseDown(int button, const QString& key);
    // Rows dragged from the record grid were dropped on this node (a status folder). Sent once the
    // drag is over, never from inside it.
    void DragDrop(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addItem(const QString& key);
    void removeItem(const QString& key);
    void updateItem(const QString& key);
    void showSelection(const QString& key);
    void showExpansion(const QString& key, bool expanded);
    void rekeyItem(const QString& key, const QString& newKey);
    void reorderChildren(const QString& parentKey);
    void onCurrentItemChanged(QTreeWidgetItem* current);
    void onItemClicked(QTreeWidgetItem* item);
    void forget(QTreeWidgetItem* item);
    void showDropHighlight(const QString& key);
    // The drag of records over the tree: the status folder under it is marked as the target.
    bool dragEvent(QEvent* event);

    QTreeWidget& m_tree;
    FolderTreeModel& m_model;
    const ImageList& m_pictures;
    QHash<QString, QTreeWidgetItem*> m_items;
    bool m_syncing = false;
    bool m_mouseChoice = false; // the current change comes from a mouse press (a click may follow)
    QString m_pressedKey;       // the node under that press ("" for none)
    QString m_highlighted;      // the node showing the drop target's mark
    const QObject* m_recordDragSource = nullptr;
};

} // namespace bm
