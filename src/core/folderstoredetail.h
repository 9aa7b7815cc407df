#pragma once

#include "platform/tablefile.h"

#include <QString>

// What the folder store's files share of its insides: the folder file a key names, the failure
// path of its loads and saves, and its refusal to save a grid not loaded whole.
namespace bm {

class Grid;

namespace folderstore_detail {

// The folder file of a key as the store itself finds it to save it: not checkpointed.
QString folderFileOf(const QString& folderKey, QString* why);

const QString kSavingTitle = QStringLiteral("Error Saving Data");

int fileErrorNumber(const TableFileError& e);
void stopTransfers(int number, const QString& description, const QString& title);
bool refuseUnloadedGrid(const Grid& grid, QString* quiet = nullptr);

} // namespace folderstore_detail

} // namespace bm
