#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

// The folder tree as the program sees it: nodes with unique keys (letter case counts), each with a
// caption, an icon key and a parent, children in the order they were added. Procedures change it;
// the main window's tree shows it and follows its signals; tests read it.
class FolderTreeModel : public QObject
{
    Q_OBJECT

public:
    explicit FolderTreeModel(QObject* parent = nullptr);

    // Every node removed, nothing selected, enabled, clicks taken.
    void reset();
    // Removes every node.
    void clear();

    // Adds a node as the last child of parentKey ("" for the top level). Throws
    // std::invalid_argument for an empty key, a key already in the tree or a parent that is not.
    void addNode(const QString& parentKey, const QString& key, const QString& caption,
                 const QString& iconKey = QString());
    // Removes the node and its subtree; a key not in the tree changes nothing. A removed selected
    // node leaves nothing selected.
    void removeNode(const QString& key);

    bool contains(const QString& key) const { return m_nodes.contains(key); }
    int count() const { return static_cast<int>(m_nodes.size()); }
    // Empty for a key not in the tree.
    QString caption(const QString& key) const;
    QString iconKey(const QString& key) const;
    QString parentKey(const QString& key) const;
    // The captions from the top-level node down to this one, joined by "\".
    QString fullPath(const QString& key) const;
    QStringList children(const QString& parentKey = QString()) const;
    // Every key, parents before their children, siblings in order (the order the tree shows).
    QStringList keysInOrder() const;
    // Every key in the order the nodes were made (a node whose key changed keeps its place).
    QStringList keysInCreationOrder() const;

    // Gives a node another key, keeping its caption, picture, children and place. Throws
    // std::invalid_argument for an empty key or one another node holds; false for a key not in the tree.
    bool setKey(const QString& key, const QString& newKey);

    // Whether the node shows its children. Setting it announces expansionChanged only on a change.
    bool isExpanded(const QString& key) const;
    bool setExpanded(const QString& key, bool expanded);
    // From now on a child added under this node goes to its place in caption order (letter case
    // ignored first); a caption changed later is put back in order only by sortChildren.
    void setSortsChildren(const QString& key, bool sorts);
    bool sortsChildren(const QString& key) const;
    void sortChildren(const QString& key);

    // False, with nothing changed, for a key not in the tree.
    bool setCaption(const QString& key, const QString& caption);
    bool setIconKey(const QString& key, const QString& iconKey);

    std::optional<QString> selectedKey() const { return m_selected; }
    // Selects the node; a key not in the tree changes nothing and answers false.
    bool select(const QString& key);
    void clearSelection();

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // While set, the tree's click handlers do nothing (the busy state, a running store operation).
    bool ignoresClicks() const { return m_ignoresClicks; }
    void setIgnoresClicks(bool ignore);

    // The node marked as the target of records dragged over the tree ("" for none). It is only a mark:
    // the selection stays where it is. A key not in the tree changes nothing and answers false.
    QString dropHighlight() const { return m_dropHighlight; }
    bool setDropHighlight(const QString& key);
    void clearDropHighlight();

Q_SIGNALS:
    void nodeAdded(const QString& key);
    // Sent once for the removed node; its subtree went with it.
    void nodeRemoved(const QString& key);
    // Caption or icon key.
    void nodeChanged(const QString& key);
    void cleared();
    // The selected key, or "" when nothing is selected.
    void selectionChanged(const QString& key);
    void enabledChanged(bool enabled);
    void ignoresClicksChanged(bool ignore);
    void expansionChanged(const QString& key, bool expanded);
    // The node's key became newKey (the selection follows it).
    void nodeRekeyed(const QString& key, const QString& newKey);
    // The children of the node (the top level for "") are in a new order.
    void childrenReordered(const QString& parentKey);
    // The drop target's mark moved to the node ("" when no node is marked).
    void dropHighlightChanged(const QString& key);

private:
    struct Node {
        QString caption;
        QString iconKey;
        QString parent;
        QStringList children;
        quint64 made = 0; // creation order
        bool expanded = false;
        bool sortsChildren = false;
    };
    void collect(const QString& key, QStringList& out) const;
    bool captionBefore(const QString& a, const QString& b) const;

    QHash<QString, Node> m_nodes;
    QStringList m_topLevel;
    std::optional<QString> m_selected;
    bool m_enabled = true;
    bool m_ignoresClicks = false;
    QString m_dropHighlight;
    quint64 m_made = 0;
};

} // namespace bm
