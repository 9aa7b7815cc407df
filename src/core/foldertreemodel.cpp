/*
 * Keeps the folder tree as a hash of nodes by key, with the order held apart in key lists: one for
 * the top level and one in each node for its children. Parent links are keys too, so adding,
 * removing or rekeying a node has to update the hash and the lists together. The empty key belongs
 * to no node, which lets it stand for the top level, for no selection and for no drop mark.
 * Changes are written before their signal goes out, and a setter given the value already held
 * stays silent.
 */
#include "core/foldertreemodel.h"

#include <algorithm>
#include <stdexcept>

namespace bm {

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QObject(parent)
{
}

void FolderTreeModel::reset()
{
    clear();
    setEnabled(true);
    setIgnoresClicks(false);
}

// Leaves the enabled and click states alone, so a rebuild can clear the tree and disable it
// separately. The creation counter also runs on.
void FolderTreeModel::clear()
{
    const bool hadSelection = m_selected.has_value();
    m_nodes.clear();
    m_topLevel.clear();
    m_selected.reset();
    m_dropHighlight.clear();
    Q_EMIT cleared();
    if (hadSelection)
        Q_EMIT selectionChanged(QString());
}

void FolderTreeModel::addNode(const QString& parentKey, const QString& key, const QString& caption,
                              const QString& iconKey)
{
    // All three checks come before the first write, so a throw leaves the tree as it was. A
    // duplicate let through would replace the node in the hash, lose its children list and put its
    // key into the order lists twice.
    if (key.isEmpty())
        throw std::invalid_argument("a tree node needs a key");
    if (m_nodes.contains(key))
        throw std::invalid_argument("the tree already has a node \"" + key.toStdString() + "\"");
    if (!parentKey.isEmpty() && !m_nodes.contains(parentKey))
        throw std::invalid_argument("the tree has no node \"" + parentKey.toStdString() + "\"");
    // Inserted before the sibling lists are touched: captionBefore looks the new key up in the
    // hash, and an insert after taking the parent reference below could leave that reference
    // dangling.
    m_nodes.insert(key, Node{caption, iconKey, parentKey, {}, ++m_made});
    if (parentKey.isEmpty()) {
        m_topLevel.append(key);
    } else {
        Node& parent = m_nodes[parentKey];
        if (parent.sortsChildren) {
            // The binary search relies on children already being in caption order. Equal captions
            // go after those present; "beta" added to "alpha", "Beta" lands last, since the
            // letter-case tie-break puts "B" before "b".
            const auto at = std::upper_bound(parent.children.begin(), parent.children.end(), key,
                                             [this](const QString& a, const QString& b) { return captionBefore(a, b); });
            parent.children.insert(at, key);
        } else {
            parent.children.append(key);
        }
    }
    Q_EMIT nodeAdded(key);
}

void FolderTreeModel::removeNode(const QString& key)
{
    const auto it = m_nodes.constFind(key);
    if (it == m_nodes.cend())
        return;
    // Copied, because the iterator does not outlive the removals below, and the subtree is
    // gathered while its nodes can still be looked up.
    const QString parent = it->parent;
    QStringList subtree;
    collect(key, subtree);
    if (parent.isEmpty())
        m_topLevel.removeOne(key);
    else
        m_nodes[parent].children.removeOne(key);
    const bool selectionGone = m_selected && subtree.contains(*m_selected);
    for (const QString& k : subtree)
        m_nodes.remove(k);
    // At this signal the selection and the drop mark may still name a removed node; their own
    // signals follow.
    Q_EMIT nodeRemoved(key);
    if (subtree.contains(m_dropHighlight))
        clearDropHighlight();
    if (selectionGone) {
        m_selected.reset();
        Q_EMIT selectionChanged(QString());
    }
}

QString FolderTreeModel::caption(const QString& key) const
{
    const auto it = m_nodes.constFind(key);
    return it == m_nodes.cend() ? QString() : it->caption;
}

QString FolderTreeModel::iconKey(const QString& key) const
{
    const auto it = m_nodes.constFind(key);
    return it == m_nodes.cend() ? QString() : it->iconKey;
}

QString FolderTreeModel::parentKey(const QString& key) const
{
    const auto it = m_nodes.constFind(key);
    return it == m_nodes.cend() ? QString() : it->parent;
}

QString FolderTreeModel::fullPath(const QString& key) const
{
    QStringList parts;
    // Climbs by parent key until the lookup fails, which happens above a top-level node because
    // its parent is "". With the fixed nodes, "ST-Current & Recent" gives "Auction Data\Current &
    // Recent".
    for (auto it = m_nodes.constFind(key); it != m_nodes.cend(); it = m_nodes.constFind(it->parent))
        parts.prepend(it->caption);
    return parts.join(QLatin1Char('\\'));
}

QStringList FolderTreeModel::children(const QString& parentKey) const
{
    if (parentKey.isEmpty())
        return m_topLevel;
    const auto it = m_nodes.constFind(parentKey);
    return it == m_nodes.cend() ? QStringList() : it->children;
}

void FolderTreeModel::collect(const QString& key, QStringList& out) const
{
    out.append(key);
    // The loop binds directly to a member of the temporary node, which keeps that copy alive until
    // the loop ends.
    for (const QString& child : m_nodes.value(key).children)
        collect(child, out);
}

QStringList FolderTreeModel::keysInOrder() const
{
    QStringList out;
    out.reserve(m_nodes.size());
    for (const QString& key : m_topLevel)
        collect(key, out);
    return out;
}

QStringList FolderTreeModel::keysInCreationOrder() const
{
    QStringList out = keysInOrder();
    std::stable_sort(out.begin(), out.end(),
                     [this](const QString& a, const QString& b) {
                         return m_nodes.constFind(a)->made < m_nodes.constFind(b)->made;
                     });
    return out;
}

// Both keys must be in the tree, as the lookups are not checked. Ignoring case first puts "apple"
// before "Banana"; the case-sensitive comparison only settles captions that differ in case alone.
bool FolderTreeModel::captionBefore(const QString& a, const QString& b) const
{
    const QString& ca = m_nodes.constFind(a)->caption;
    const QString& cb = m_nodes.constFind(b)->caption;
    const int folded = QString::compare(ca, cb, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : QString::compare(ca, cb, Qt::CaseSensitive) < 0;
}

bool FolderTreeModel::setKey(const QString& key, const QString& newKey)
{
    if (!m_nodes.contains(key))
        return false;
    // Must precede the duplicate check, which would otherwise find the node itself and throw.
    if (key == newKey)
        return true;
    if (newKey.isEmpty())
        throw std::invalid_argument("a tree node needs a key");
    if (m_nodes.contains(newKey))
        throw std::invalid_argument("the tree already has a node \"" + newKey.toStdString() + "\"");
    // Taking the node out whole keeps its creation number. The sibling list is edited before the
    // node goes back in, since that insert may move the hash's contents and invalidate the
    // reference.
    Node node = m_nodes.take(key);
    QStringList& siblings = node.parent.isEmpty() ? m_topLevel : m_nodes[node.parent].children;
    siblings[siblings.indexOf(key)] = newKey;
    for (const QString& child : node.children)
        m_nodes[child].parent = newKey;
    m_nodes.insert(newKey, node);
    // No selectionChanged or dropHighlightChanged is sent here; nodeRekeyed covers both.
    if (m_selected == key)
        m_selected = newKey;
    if (m_dropHighlight == key)
        m_dropHighlight = newKey;
    Q_EMIT nodeRekeyed(key, newKey);
    return true;
}

bool FolderTreeModel::isExpanded(const QString& key) const
{
    const auto it = m_nodes.constFind(key);
    return it != m_nodes.cend() && it->expanded;
}

bool FolderTreeModel::setExpanded(const QString& key, bool expanded)
{
    auto it = m_nodes.find(key);
    if (it == m_nodes.end())
        return false;
    // The result tells whether the node exists, not whether anything changed. The icon is left to
    // setnodeexpanded.
    if (it->expanded != expanded) {
        it->expanded = expanded;
        Q_EMIT expansionChanged(key, expanded);
    }
    return true;
}

void FolderTreeModel::setSortsChildren(const QString& key, bool sorts)
{
    // Children already present are not reordered; sortChildren does that.
    if (auto it = m_nodes.find(key); it != m_nodes.end())
        it->sortsChildren = sorts;
}

bool FolderTreeModel::sortsChildren(const QString& key) const
{
    const auto it = m_nodes.constFind(key);
    return it != m_nodes.cend() && it->sortsChildren;
}

void FolderTreeModel::sortChildren(const QString& key)
{
    auto it = m_nodes.find(key);
    if (it == m_nodes.end())
        return;
    // Sorts a copy so that it can be compared with the present order, and the signal goes out only
    // if a child really moved. The key "" finds no node, so the top level is never sorted here.
    QStringList children = it->children;
    std::stable_sort(children.begin(), children.end(),
                     [this](const QString& a, const QString& b) { return captionBefore(a, b); });
    if (children == m_nodes[key].children)
        return;
    m_nodes[key].children = children;
    Q_EMIT childrenReordered(key);
}

bool FolderTreeModel::setCaption(const QString& key, const QString& caption)
{
    auto it = m_nodes.find(key);
    if (it == m_nodes.end())
        return false;
    if (it->caption != caption) {
        it->caption = caption;
        Q_EMIT nodeChanged(key);
    }
    return true;
}

bool FolderTreeModel::setIconKey(const QString& key, const QString& iconKey)
{
    auto it = m_nodes.find(key);
    if (it == m_nodes.end())
        return false;
    if (it->iconKey != iconKey) {
        it->iconKey = iconKey;
        Q_EMIT nodeChanged(key);
    }
    return true;
}

bool FolderTreeModel::select(const QString& key)
{
    if (!m_nodes.contains(key))
        return false;
    // With nothing selected the comparison is unequal, so a first selection always signals.
    if (m_selected != key) {
        m_selected = key;
        Q_EMIT selectionChanged(key);
    }
    return true;
}

void FolderTreeModel::clearSelection()
{
    if (!m_selected)
        return;
    m_selected.reset();
    Q_EMIT selectionChanged(QString());
}

// Only records and announces the state: nodes can still be changed while the tree is disabled, as
// inittreeview does.
void FolderTreeModel::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged(enabled);
}

void FolderTreeModel::setIgnoresClicks(bool ignore)
{
    if (m_ignoresClicks == ignore)
        return;
    m_ignoresClicks = ignore;
    Q_EMIT ignoresClicksChanged(ignore);
}

bool FolderTreeModel::setDropHighlight(const QString& key)
{
    // An empty key is refused here too, so removing the mark goes through clearDropHighlight.
    if (!m_nodes.contains(key))
        return false;
    if (m_dropHighlight != key) {
        m_dropHighlight = key;
        Q_EMIT dropHighlightChanged(key);
    }
    return true;
}

void FolderTreeModel::clearDropHighlight()
{
    if (m_dropHighlight.isEmpty())
        return;
    m_dropHighlight.clear();
    Q_EMIT dropHighlightChanged(QString());
}

} // namespace bm
