#include "core/hooks.h"

namespace bm {

namespace {
Hooks& hooksInstance()
{
    static Hooks instance;
    return instance;
}
} // namespace

Hooks& hooks()
{
    return hooksInstance();
}

void resetHooks()
{
    hooksInstance() = Hooks{};
}

} // namespace bm
