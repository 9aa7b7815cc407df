/*
 * Holds the one Globals object; resetting assigns into it, so references stay valid.
 */
#include "core/globals.h"

namespace bm {

namespace {
Globals& instance()
{
    static Globals globals;
    return globals;
}
} // namespace

Globals& g()
{
    return instance();
}

void resetGlobals()
{
    instance() = Globals{};
}

} // namespace bm
