#pragma once

#include "core/failure.h"
#include "core/windowgeometry.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace bm {

// ---- the application folder ----
// The per-user data folder of the program (Qt's AppDataLocation), without a trailing slash.
QString applicationfolder();
// g().apppath := applicationfolder().
void setapppath();
// The 34 folders under apppath, each parent before its children, with '/' between parts.
const QStringList& applicationfolders();
// Creates apppath and every missing application folder, each readable by the seller alone (0700);
// what cannot be made is skipped.
void makefolders();
// The program's own sounds, "bid", "gavel" and "done", written into \Sounds\ as <name>.wav where
// missing (the first start, or one that went missing); a sound the seller replaced is kept. A file
// that cannot be written is skipped: the sound then stays silent.
QStringList programsoundnames();
void installsounds();
// The archive's year folders: every folder directly in \Archive\ whose name is four digits (the
// only ones the program makes there), as full paths in name order.
QStringList archiveyearfolders();
// Whether `name` is an archive month file's name as the program writes it: the month's English
// abbreviation as the date format writes it, then "_Archive.dat" ("Jan_Archive.dat").
bool isarchivemonthfilename(const QString& name);
// Deletes the temporary files that saves interrupted before their rename left in apppath, the
// application folders, the archive's year folders and those of its backup, but none in a folder that
// leads out of apppath through a symbolic link; answers how many.
int removeleftoversaves();
// Empties \Troubleshooting\ (files only) and removes \Config\Templates\ with its files; a file that
// cannot be deleted stays. Either folder, when it is a symbolic link, goes as the link (a
// \Troubleshooting\ of the program's own made in its place), never emptied; one reached out of
// apppath through a link above it stays as it is.
void cleartroubleshooting();

// ---- first run ----
// A run is a first run while \agreed.txt is missing from apppath.
bool isfirstrun();
// The folder the first run puts its launcher in: the user's desktop, unless a test chose another.
QString desktopfolder();
void setDesktopFolderForTests(const QString& folder);   // empty: the user's desktop again
// The launcher file that starts `executable`.
QByteArray launcherfile(const QString& executable);
// On a first run, the desktop launcher "Brindlemark.desktop" for this program's executable;
// failures are ignored.
void createshortcuts();
// On a first run, asks the disclaimer question through `agrees` (the start's askDisclaimer, which
// shows disclaimertext). Answers false when the seller did not agree: the caller ends the program
// at once, and nothing has been written under apppath. On Yes \agreed.txt is written (apppath
// created when missing) and it answers true; a failure to write it throws TableFileError. Not a
// first run: answers true and asks nothing.
bool showdisclaimer(const std::function<bool()>& agrees);
QString disclaimertext();

// ---- \Config\Screen.cfg: the main window's place, four lines of twips ----
// The screen's size in twips: the main window's screen, or the primary screen when it names none.
QSize screentwips();
// 5 % and 5 % of the screen for left and top, 90 % and 85 % for width and height.
WindowGeometry defaultwindowgeometry(const QSize& screenTwips);
// The file's values over `defaults`: a missing line or one that is not a number keeps its default.
WindowGeometry parsescreencfg(const QByteArray& bytes, const WindowGeometry& defaults);
QByteArray screencfgbytes(const WindowGeometry& geometry);
// Only a window in its normal state, at least 4000 twips wide and high, with left and top at most
// 3000 twips, is written; otherwise the old file stays.
bool screencfgsavable(const MainWindowPlacement& placement);
// The main window's stored place (or the default place), for the start-up to give the window.
WindowGeometry loadscreencfg(std::optional<Failure>& told);
// Writes the main window's place when screencfgsavable; failures are ignored.
void savescreencfg();

// ---- \Config\_listofitems.cfg: the <LISTOFITEMS> line and description width ----
struct ListOfItemsConfig {
    QString line;
    int desclen = 45;
};
// Missing lines take "<QTY> <ITEMNUMBER> <DESCRIPTION> <SUBTOTAL> <LINK>" and "45"; the width is the
// number at the start of line 2, rounded, at least 30 and at most 32767.
ListOfItemsConfig parselistofitemscfg(const QByteArray& bytes);
QByteArray listofitemscfgbytes(const QString& line, int desclen);
// Reads the file into listofitemsline and listofitemsdesclen; an unreadable or short file takes the
// defaults for what is missing. A missing file is written with the defaults (throws TableFileError
// when it cannot be).
void loadlistofitemscfg();
// Writes listofitemsline and listofitemsdesclen; throws TableFileError.
void savelistofitemscfg();

} // namespace bm
