#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace bm {

class ImageList;

// The program's pictures, from a real icon set: the desktop's Breeze icons, whose few files used here
// are copied unchanged into the program's resources (data/icons/, under the theme's own paths, with
// the set's licence beside them) and drawn at the sizes shown. The folder tree's set (24 pixels
// square) is written into the application folder's \Icons\ as <key>.ico (first run; a removed file
// comes back), where the seller may replace or add pictures; the toolbar's (22 pixels) and the
// record grid's (16) are drawn into their list. The keys are the program's own.
QStringList treeIconKeys();    // the pictures installed into the Icons folder
QStringList toolbarIconKeys(); // ImageList2: toolbar buttons and the record grid's indicators
QStringList otherwindowiconkeys(); // ImageList3: the pictures other windows' toolbars borrow
// A picture by its key: ImageList2's first (a key in both lists, "address", gives the grid's), then
// the tree's; drawTreeIcon the tree's only. Empty for another key.
QPixmap drawIcon(const QString& key);
QPixmap drawTreeIcon(const QString& key);
// The icon set's file a key's picture is drawn from (the tree's first), below :/mainwindow/icons/
// and below the theme's folder alike; empty for another key.
QString iconfile(const QString& key);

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
// Imagelist", the program's own pictures not loaded then drawn (the start goes on). ImageList2 from
// the drawn pictures.
void loadicons(ImageList& treePictures, ImageList& gridPictures);
// ImageList3 from the drawn pictures.
void loadotherwindowicons(ImageList& pictures);

} // namespace bm
