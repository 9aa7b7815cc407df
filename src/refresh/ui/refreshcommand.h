#pragma once

namespace bm {

struct RefreshFollowUps;

// What a refresh has the other features do, every one filled: the refresh preferences' and the
// invoice defaults' windows, the feedback download and its window's closing, the inventory's stock
// and cost updates, the relisted items' data (RefreshFollowUps, web/refreshdriver.h).
RefreshFollowUps programFollowUps();
// Refresh Data (toolbar, menu and the auto-refresh countdown): runs the refresh (runRefresh,
// web/refreshdriver.h) with programFollowUps() and shows what it told after its closing steps; why
// the sign-in stopped it is shown where it stopped, before them.
void refreshdata();

} // namespace bm
