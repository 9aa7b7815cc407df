#pragma once

#include "core/failure.h"
#include "platform/tablefile.h"

#include <QString>

#include <optional>

// What the folder store's files share of its insides: the folder file a key names, the failure
// path of its loads and saves, and its refusal to save a grid not loaded whole.
namespace bm {

class Grid;

namespace folderstore_detail {

// The folder file of a key as the store itself finds it to save it: not checkpointed.
QString folderFileOf(const QString& folderKey, QString* why);
QString folderFileIn(const QString& apppath, const QString& folderKey, QString* why);

const QString kSavingTitle = QStringLiteral("Error Saving Data");

int fileErrorNumber(const TableFileError& e);

// Who tells the seller of a failed load or save. Without a teller the store shows it at once (and
// empties the transfer list and closes the invoice window: no half-done transfer goes on). A command
// that tells the seller itself hands one in: the failure goes into *told instead of a box, the
// transfers stopped as before unless `quiet` (a caller that goes on and asks, as the invoice run does,
// keeps them and the window).
struct Teller {
    std::optional<Failure>* told = nullptr;
    bool quiet = false;
};
void stopTransfers(const Failure& failure, const Teller* teller = nullptr);
// Shows a failure of a store form without `told` at once.
void tellNow(const Failure& failure);
bool refuseUnloadedGrid(const Grid& grid, const Teller* teller = nullptr);

} // namespace folderstore_detail

} // namespace bm
