#pragma once

#include "core/failure.h"

#include <vector>

namespace bm {

// Shows what the work handed back, once: the box as the failure gives it (masked as every box is),
// then the question it leads to (the backup's restore after a folder that could not be read). The
// command in ui/ that started the step calls it; the work never does (it cannot include this header).
void showfailure(const Failure& failure);
// Each of a run's `told`, in order.
void showfailures(const std::vector<Failure>& told);

} // namespace bm
