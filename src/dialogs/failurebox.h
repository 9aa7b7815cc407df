#pragma once

#include "core/failure.h"

#include <vector>

namespace bm {

// Shows what the work handed back, once: the box as the failure gives it (masked as every box is),
// then the question it leads to (the backup's restore after a folder that could not be read) or the
// page it leads to (opened with shellx, which tells a page that opens nowhere itself). The
// command that started the step calls it (a window's, or the program's start); the work never does
// (CI counts every box a work file opens, this call among them).
void showFailure(const Failure& failure);
// Each of a run's `told`, in order.
void showFailures(const std::vector<Failure>& told);

} // namespace bm
