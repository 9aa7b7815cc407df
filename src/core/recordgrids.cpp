#include "core/recordgrids.h"

#include <memory>

namespace bm {

namespace recordgrids_detail {

struct RecordGridSet {
    Grid from, to, trans;
};

std::unique_ptr<RecordGridSet>& recordGridSet()
{
    static std::unique_ptr<RecordGridSet> instance = std::make_unique<RecordGridSet>();
    return instance;
}

} // namespace recordgrids_detail

Grid& fromgrid()
{
    return recordgrids_detail::recordGridSet()->from;
}
Grid& togrid()
{
    return recordgrids_detail::recordGridSet()->to;
}
Grid& transgrid()
{
    return recordgrids_detail::recordGridSet()->trans;
}

void resetRecordGrids()
{
    recordgrids_detail::recordGridSet() = std::make_unique<recordgrids_detail::RecordGridSet>();
}

} // namespace bm
