#include "core/recordgrids.h"

#include <memory>

namespace bm {

namespace {
struct Grids {
    Grid from, to, trans;
};
std::unique_ptr<Grids>& grids()
{
    static std::unique_ptr<Grids> instance = std::make_unique<Grids>();
    return instance;
}
} // namespace

Grid& fromgrid() { return grids()->from; }
Grid& togrid() { return grids()->to; }
Grid& transgrid() { return grids()->trans; }

void resetRecordGrids()
{
    grids() = std::make_unique<Grids>();
}

} // namespace bm
