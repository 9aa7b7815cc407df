/*
 * Keeps the one set of hooks and the bookkeeping behind it. Each hook enters itself in its group's
 * list when built, and walking or resetting the set goes through those lists.
 */
#include "core/hooks.h"

namespace bm {

namespace hooks_detail {

Hooks& instance()
{
    static Hooks hooks;
    return hooks;
}

// Every group of the set, in the order declared; const or not as the set is.
template <typename Set>
auto groupsOf(Set& set)
{
    using Group = std::conditional_t<std::is_const_v<Set>, const HookGroup*, HookGroup*>;
    // A group left out of this list would be skipped by groups(), all() and resetHooks().
    return std::vector<Group>{&set.mainwindow, &set.web,     &set.inventory, &set.invoice,
                              &set.paypal,     &set.archive, &set.buyers};
}

} // namespace hooks_detail

HookBase::HookBase(HookGroup* group, const char* name, HookNeed need)
    : m_group(group)
    , m_name(name)
    , m_need(need)
{
    // The group is the base of the struct that holds the hook, so its list exists before the first
    // hook is built.
    group->m_hooks.push_back(this);
}

const char* HookBase::owner() const
{
    return m_group->owner();
}

std::string HookBase::fullName() const
{
    return std::string(owner()) + '.' + m_name;
}

void HookBase::countFill(bool empty)
{
    // Both checks come before the count and before fill() stores the function, so a refused fill
    // leaves the hook as it was.
    if (empty)
        throw HookError("the hook " + fullName() + " was given nothing to call");
    if (m_fills > 0)
        throw HookError("the hook " + fullName() + " is filled twice; its owner fills it once");
    ++m_fills;
}

void HookBase::throwMissing() const
{
    throw HookError("the required hook " + fullName() + " was called, but " + owner()
                    + " has not filled it: that part of the program is not set up");
}

void HookGroup::clear()
{
    for (HookBase* hook : m_hooks) {
        hook->clear();
        // Without the zeroed count the next fill would throw as a second one.
        hook->m_fills = 0;
    }
}

std::vector<const HookGroup*> Hooks::groups() const
{
    return hooks_detail::groupsOf(*this);
}

std::vector<const HookBase*> Hooks::all() const
{
    std::vector<const HookBase*> out;
    for (const HookGroup* group : groups())
        out.insert(out.end(), group->hooks().begin(), group->hooks().end());
    return out;
}

Hooks& hooks()
{
    return hooks_detail::instance();
}

void resetHooks()
{
    // The groups cannot be copied, so the set is emptied in place instead of being replaced by a
    // new one.
    for (HookGroup* group : hooks_detail::groupsOf(hooks_detail::instance()))
        group->clear();
}

} // namespace bm
