/*
 * Keeps the simulator's changeable state apart from the world: failure switches, the request log
 * and the signed-in sessions. Switches are stored under text keys and looked up from the narrowest
 * to the widest. The log and the session store are bounded and drop their oldest entries to make
 * room. Nothing here locks, so callers must hold the server's mutex.
 */
#include "sim/core.h"

#include <QRandomGenerator>

#include <algorithm>

namespace bm::sim {

namespace core_detail {

// The one list behind all three name functions below. A mode left out of it gets an empty name and
// cannot be asked for by name.
const struct {
    PageMode mode;
    const char* name;
} kModeNames[] = {
    {PageMode::Normal, "normal"},   {PageMode::Missing, "missing"},         {PageMode::Garbage, "garbage"},
    {PageMode::Short, "truncated"}, {PageMode::Slow, "slow"},               {PageMode::NeverAnswers, "never"},
    {PageMode::Maintenance, "maintenance"}, {PageMode::Down, "down"},   {PageMode::Cut, "cut"},
    {PageMode::SignedOut, "signedout"},
};

// An empty item gives the route's own key, such as "ebay /itm"; an item adds a third word, as in
// "ebay /itm 123".
QString switchKey(Site site, const QString& path, const QString& item = QString())
{
    return siteName(site) + QLatin1Char(' ') + path + (item.isEmpty() ? QString() : QLatin1Char(' ') + item);
}

} // namespace core_detail

QString pageModeName(PageMode mode)
{
    for (const auto& m : core_detail::kModeNames) {
        if (m.mode == mode)
            return QString::fromLatin1(m.name);
    }
    return QString();
}

QStringList pageModeNames()
{
    QStringList names;
    for (const auto& m : core_detail::kModeNames)
        names.append(QString::fromLatin1(m.name));
    return names;
}

std::optional<PageMode> pageModeFromName(const QString& name)
{
    for (const auto& m : core_detail::kModeNames) {
        if (name == QLatin1String(m.name))
            return m.mode;
    }
    return std::nullopt;
}

QString listPagePart(int page)
{
    return QStringLiteral("page=%1").arg(page);
}

void RequestLog::add(LoggedRequest entry)
{
    if (entry.body.size() > kMaxBody)
        entry.body.truncate(kMaxBody);
    while (m_entries.size() >= kMaxEntries)
        m_entries.pop_front();
    m_entries.push_back(std::move(entry));
}

void Switches::set(Site site, const QString& path, PageMode mode, const QString& item, int times)
{
    const QString key = core_detail::switchKey(site, path, item);
    // Normal is stored as no entry, so a route switched back falls under the site's "*" switch if
    // one is set.
    if (mode == PageMode::Normal)
        m_modes.remove(key);
    else
        m_modes.insert(key, Setting{mode, std::max(times, 0)});
}

QString Switches::keyFor(Site site, const QString& path, const QString& item) const
{
    if (!item.isEmpty()) {
        const QString ofItem = core_detail::switchKey(site, path, item);
        if (m_modes.contains(ofItem))
            return ofItem;
    }
    const QString own = core_detail::switchKey(site, path);
    if (m_modes.contains(own))
        return own;
    const QString whole = core_detail::switchKey(site, QStringLiteral("*"));
    return m_modes.contains(whole) ? whole : QString();
}

PageMode Switches::mode(Site site, const QString& path, const QString& item) const
{
    const QString key = keyFor(site, path, item);
    return key.isEmpty() ? PageMode::Normal : m_modes.value(key).mode;
}

PageMode Switches::take(Site site, const QString& path, const QString& item)
{
    const QString key = keyFor(site, path, item);
    if (key.isEmpty())
        return PageMode::Normal;
    Setting& setting = m_modes[key];
    // The mode is copied first because removing the entry ends the reference. With times=1 the
    // count drops from 1 to 0, the entry goes, and this request still gets the failure; a count of
    // 0 is never spent.
    const PageMode mode = setting.mode;
    if (setting.left > 0 && --setting.left == 0)
        m_modes.remove(key);
    return mode;
}

QString SessionStore::open(const QString& userid)
{
    QString token;
    // Each 64-bit number is padded to 16 hex digits, so a token always has 32.
    for (int i = 0; i < 2; ++i)
        token += QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, QLatin1Char('0'));
    while (m_order.size() >= kMaxSessions) {
        m_users.remove(m_order.front());
        m_order.pop_front();
    }
    m_users.insert(token, userid);
    m_order.push_back(token);
    return token;
}

void SessionStore::close(const QString& token)
{
    // Both containers hold the same tokens, so one found here is also in the order list and the
    // erase below has a valid position.
    if (m_users.remove(token) == 0)
        return;
    m_order.erase(std::find(m_order.begin(), m_order.end(), token));
}

void SessionStore::clear()
{
    m_users.clear();
    m_order.clear();
}

} // namespace bm::sim
