#pragma once

#include "platform/twips.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace bm {

// A call from the core into a subsystem that sits above it (the main window, the invoice window,
// the archive). It is a std::function that may stay empty until that subsystem fills it at
// start-up; calling an empty hook does nothing and answers a default value.
template <typename Signature>
class Hook;

template <typename R, typename... Args>
class Hook<R(Args...)> : public std::function<R(Args...)>
{
public:
    using Base = std::function<R(Args...)>;
    using Base::Base;
    using Base::operator=;
    Hook() = default;

    R operator()(Args... args) const
    {
        if (!static_cast<const Base&>(*this)) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R();
        }
        return Base::operator()(std::forward<Args>(args)...);
    }
};

// Where a pointer shape is shown.
enum class PointerTarget { FolderTree, FromGrid };
enum class PointerShape { Default, Hourglass };

// A window's place on the screen, in twips.
struct WindowGeometry {
    Twips left;
    Twips top;
    Twips width;
    Twips height;
    bool operator==(const WindowGeometry&) const = default;
};

// The main window as the geometry file sees it: where it is, and whether it is in its normal state
// (neither minimised nor maximised).
struct MainWindowPlacement {
    WindowGeometry geometry;
    bool normalState = true;
};

struct Hooks {
    // ---- main window: record grid ----
    Hook<void()> decoratefromgrid;                 // redraws the rows of fromgrid from their cells
    Hook<void()> setheadericons;                   // header pictures of the key row
    Hook<void()> initfromgrid;                     // the shown grid's default set-up
    Hook<void(const QString& folderKey)> savecolumnsettings;
    Hook<void(const QString& folderKey)> loadcolumnsettings;
    Hook<void(bool visible)> showfromgrid;
    Hook<void()> resetfromgridscroll;              // back to the top-left cell
    Hook<void(PointerTarget target, PointerShape shape)> setpointer;

    // ---- main window: folder tree ----
    // The caption of the node keyed folderKey becomes the status name, " (", count and ")".
    Hook<void(const QString& folderKey, int count)> setnodecaption;
    // The node keyed folderKey becomes the selected node; no node with that key: nothing happens.
    Hook<void(const QString& folderKey)> selectfoldernode;
    // Keys of the tree's status-folder nodes (those containing "ST-"), in the tree's order.
    Hook<QStringList()> statusfoldernodekeys;

    // ---- main window: status line, progress bar, the window itself ----
    Hook<void(const QString& text)> browsertext;
    Hook<void(int maximum)> setprogressmax;
    Hook<void(int value)> setprogressvalue;
    Hook<void(const QColor& bar, const QColor& back)> setprogresscolors; // invalid colour: unchanged
    Hook<std::optional<MainWindowPlacement>()> mainwindowplacement;
    Hook<void(const WindowGeometry& geometry)> setmainwindowgeometry;
    // The screen's size in twips; when empty the primary screen's is used.
    Hook<QSize()> screensizetwips;
    // What the settings file reads from the window and the printer. Until the main window fills them
    // the window counts as not minimised and 0 twips big, and the printer is the system's default.
    Hook<bool()> mainwindowminimised;
    Hook<int()> mainwindowinnerwidth;              // twips
    Hook<int()> fromgridheight;                    // twips of the record grid
    Hook<QString()> currentprintername;

    Hook<void(const QString& text)> setstatuspanel2;   // panel 2 of the status bar (the eBay clock)
    Hook<void()> enabletoolbar;                    // ends the busy state
    Hook<void()> disabletoolbar;                   // starts the busy state
    Hook<void()> autorefreshoff;                   // Timer1 off, the AutoRefresh button released
    Hook<void()> releaserefreshbutton;             // the RefreshData button shown released

    // ---- the program as a whole ----
    // Opens a web address in the seller's browser; when empty, shellx opens it.
    Hook<void(const QString& address)> openaddress;
    // Saves the shown folder and the settings before the program ends on an error it cannot go on from.
    Hook<void()> saveBeforeExit;
    // Ends the program (the real program quits its event loop; tests record it).
    Hook<void()> endProgram;

    // ---- other windows and subsystems ----
    Hook<void()> unloadinvoiceform;                // closes the invoice window when it is open
    Hook<void()> restoredata;                      // offers to restore the data files from the backup

    // ---- status table, letters, refresh bookkeeping (statustable, formletters, refreshbook) ----
    // Adds a node as the last child of parentKey. iconKey "" adds it without a picture.
    Hook<void(const QString& parentKey, const QString& key, const QString& text, const QString& iconKey)> addtreenode;
    // True when the icon list holds no icon under that key (an empty hook: every key is there).
    Hook<bool(const QString& iconKey)> iconmissing;
    Hook<void(bool enabled)> enablefoldertree;
    Hook<void()> inittreeview;                     // clears the tree and makes its fixed nodes
    Hook<void()> initbookmarks;
    Hook<void()> buildarchivetree;
    Hook<void()> refreshfoldernodes;               // record counts on every status-folder node
    Hook<std::optional<QString>()> selectedtreenodekey;   // empty when no node is selected
    Hook<void(int tableRow)> showstatusform;       // status folder editor on that row (-1: none), modal
    // The form-letter editor, not modal: its title list, status list (the last entry empty), the
    // title edited, the status entry to select (-1: none), the body and the subject.
    Hook<void(const QStringList& titles, const QStringList& statuses, const QString& title, int statusIndex,
              const QString& body, const QString& subject)> showformletterform;
    Hook<void()> groupsort;                        // end-state group sort of fromgrid
    Hook<void()> loadinventorygrid;
    Hook<void(QString& item)> readitempage;        // fills curitem from the item's page

    // ---- start-up steps of other subsystems (initprogram runs them in order) ----
    Hook<void()> setbrowsersilent;
    Hook<void()> updateebayclock;                  // ebayclock := now moved to eBay time
    Hook<void(const QString& caption)> setmaincaption;
    Hook<void()> loadselleraddress;
    Hook<void()> hidebrowserpane;
    Hook<void()> createdefaultformletters;
    Hook<void()> loadicons;
    Hook<void()> inittoolbar;
    Hook<void()> initgrids;
    Hook<void()> initinventorygrid;
    Hook<void()> loadcsvaddressqueue;
    Hook<void()> loadftpconfig;
    Hook<void()> showuseridform;                   // modal: asks for the eBay user ID and password
    Hook<int()> mainwindowinnerheight;             // twips; 0 when unknown
    Hook<void()> setviewmode;
    Hook<void()> showstartpage;
    Hook<void()> applyinetsettings;
    Hook<void()> initprogressbar;                  // range 0..6, flat, light green
    Hook<void()> applywallpaper;
    Hook<void()> loadebayvars;
    Hook<void()> initrelistgrid;
    Hook<void()> loadcustomlabel;
    Hook<void()> loadcategorycolors;
    Hook<void()> removeoldspecifics;
};

Hooks& hooks();
// Empties every hook (tests, and before the main window fills them).
void resetHooks();

} // namespace bm
