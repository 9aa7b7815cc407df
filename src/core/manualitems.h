#pragma once

#include "platform/grid.h"

#include <QString>

#include <vector>

namespace bm {

// The items the refresh reads again by number: the "Item #" texts of the rows of `grid` whose
// "Manually Added" cell is "1", each once (empty ones left out), in the order of the first row that
// holds it. Kept with the grid: read whole at the first look after a load (or a column change), then
// kept by every text its "Item #" and "Manually Added" cells take and lose, so a refresh looks at
// the marked rows instead of every row of the folder.
std::vector<QString> manuallyaddeditems(Grid& grid);

} // namespace bm
