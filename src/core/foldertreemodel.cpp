#include "core/foldertreemodel.h"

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

void FolderTreeModel::clear()
{
    const bool hadSelection = m_selected.has_value();
    m_nodes.clear();
    m_topLevel.clear();
    m_selected.reset();
    Q_EMIT cleared();
    if (hadSelection)
        Q_EMIT selectionChanged(QString());
}

void FolderTreeModel::addNode(const QString& parentKey, const QString& key, const QString& caption,
                              const QString& iconKey)
{
    if (key.isEmpty())
        throw std::invalid_argument("a tree node needs a key");
    if (m_nodes.contains(key))
        throw std::invalid_argument("the tree already has a node \"" + key.toStdString() + "\"");
    if (!parentKey.isEmpty() && !m_nodes.contains(parentKey))
        throw std::invalid_argument("the tree has no node \"" + parentKey.toStdString() + "\"");
    m_nodes.insert(key, Node{caption, iconKey, parentKey, {}});
    if (parentKey.isEmpty())
        m_topLevel.append(key);
    else
        m_nodes[parentKey].children.append(key);
    Q_EMIT nodeAdded(key);
}

void FolderTreeModel::removeNode(const QString& key)
{
    const auto it = m_nodes.constFind(key);
    if (it == m_nodes.cend())
        return;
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
    Q_EMIT nodeRemoved(key);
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

} // namespace bm
