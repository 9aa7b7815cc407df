#pragma once

// What the grid's tests' parts share: their headers and the names they use unqualified.

#include "platform/grid.h"

#include "gridtestutil.h"
#include "support/valueprinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using bm::CellCheck;
using bm::ColDataType;
using bm::Grid;
using bm::SortOrder;
using bm::Twips;
using bm::test::columnTexts;
using bm::test::fillGrid;

} // namespace
