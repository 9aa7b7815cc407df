#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace bm {

class ImageList;

// The program's own pictures: simple shapes drawn here for this program, written once into the
// application folder's \Icons\ as <key>.ico and read from there, so that a seller may replace one.
QStringList treeIconKeys();    // ImageList1: the folder tree's nodes
QStringList toolbarIconKeys(); // ImageList2: toolbar buttons and the record grid's indicators
QPixmap drawIcon(const QString& key);

// Writes every picture missing from \Icons\ (first run; a removed file comes back). A file that
// cannot be written is left out: the list then takes the drawn picture.
void installicons();
// Fills both picture lists from \Icons\, a file that is missing or unreadable by the drawn picture.
void loadicons(ImageList& treePictures, ImageList& gridPictures);

} // namespace bm
