/*
 * Keeps the three grids in one heap object made at first use, hands out references into it, and on
 * a reset replaces the whole object and counts its number up.
 */
#include "core/recordgrids.h"

#include "core/folderjournal.h"

#include <memory>

namespace bm {

namespace recordgrids_detail {

struct RecordGridSet {
    Grid from, to, trans;
};

std::uint64_t& setNumber()
{
    static std::uint64_t number = 1;
    return number;
}

std::unique_ptr<RecordGridSet>& gridSet()
{
    static std::unique_ptr<RecordGridSet> instance = std::make_unique<RecordGridSet>();
    return instance;
}

} // namespace recordgrids_detail

Grid& fromgrid()
{
    return recordgrids_detail::gridSet()->from;
}

Grid& togrid()
{
    return recordgrids_detail::gridSet()->to;
}

Grid& transgrid()
{
    return recordgrids_detail::gridSet()->trans;
}

std::uint64_t recordGridSetNumber()
{
    return recordgrids_detail::setNumber();
}

void resetRecordGrids()
{
    // The old set is destroyed here, so a reference taken earlier from fromgrid, togrid or
    // transgrid must not be used afterwards.
    recordgrids_detail::gridSet() = std::make_unique<recordgrids_detail::RecordGridSet>();
    ++recordgrids_detail::setNumber();
    // What the grids saved into the change journal is the store's memory too.
    resetFolderJournal();
}

} // namespace bm
