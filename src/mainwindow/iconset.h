#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace bm {

class ImageList;

// The program's own pictures: simple shapes drawn here for this program. The folder tree's set is
// written into the application folder's \Icons\ as <key>.ico (first run; a removed file comes
// back), where the seller may replace or add pictures; the toolbar's and the record grid's are
// drawn into their list.
QStringList treeIconKeys();    // the pictures installed into the Icons folder
QStringList toolbarIconKeys(); // ImageList2: toolbar buttons and the record grid's indicators
QPixmap drawIcon(const QString& key);

// The folder tree's list holds at most this many pictures.
inline constexpr int kMaxTreeIcons = 51;

// Writes every picture of the tree's set missing from \Icons\. A file that cannot be written is
// left out.
void installicons();
// The key of an icon file: its name up to the first period, in lower case ("Paid.ico" is "paid").
QString iconkeyoffile(const QString& fileName);
// ImageList1 from the *.ico files of \Icons\, at most 51, each under its file's key (a file added
// later joins at the next start): the program's own set first, then the others in alphabetical
// order; a file that cannot be read ends the loading with the error box "Error Initializing
// Imagelist". ImageList2 from the drawn pictures.
void loadicons(ImageList& treePictures, ImageList& gridPictures);

} // namespace bm
