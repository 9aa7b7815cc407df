#pragma once

#include "mainwindow/windowlayout.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QLineEdit;
class QMainWindow;

namespace bm {

class Browser;
class Grid;
class GridView;
class tipform;

// The main window's work area: the view modes and the window's layout, the browser pane
// `WebBrowser` with its address line `browsertext`, the troubleshooting views over the record
// grid and the grid's wallpaper. The main window makes one; the procedures below act on it and do
// nothing while there is none.
class WorkArea : public QObject
{
    Q_OBJECT

public:
    struct Parts {
        LayoutParts layout;
        Browser* webbrowser = nullptr;
        QLineEdit* browsertext = nullptr;
        GridView* fromgrid = nullptr;
    };
    WorkArea(QMainWindow& window, const Parts& parts, QObject* parent = nullptr);
    ~WorkArea() override;

    static WorkArea* current();

    WindowLayout& layout() { return *m_layout; }
    Browser& WebBrowser() { return *m_browser; }
    QLineEdit& browsertext() { return *m_browsertext; }
    GridView& fromgridView() { return *m_fromgrid; }

    // The troubleshooting views (the Ended list and the store winners over the record grid).
    GridView* endedgridView() const { return m_endedView; }
    GridView* newstorewinnersgridView() const { return m_winnersView; }
    void showTroubleViews();
    void hideTroubleViews();

    // The record grid's wallpaper: none, centred or tiled. False when the file is no picture.
    bool setWallpaper(const QString& path, bool centred);
    void clearWallpaper();
    bool hasWallpaper() const { return !m_wallpaper.isNull(); }
    bool wallpaperCentred() const { return m_wallpaperCentred; }

    // The tip of the day window while it is open.
    tipform* tipWindow() const;
    void setTipWindow(tipform* tip);

    // The start page the pane shows as showstartpage put it there (empty once another page was asked
    // for, the same address by another command included).
    QUrl shownStartPage() const { return m_startPage; }
    void navigateToStartPage(const QString& address);

    // The text the seller last looked for in the page (offered again by the next find).
    QString lastFind() const { return m_lastFind; }
    void setLastFind(const QString& text) { m_lastFind = text; }

    // The address line's events.
    void browsertext_Change();
    void browsertext_KeyDown(int keyCode, int shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onDownloadBegin();
    void onDownloadComplete();
    void onDocumentComplete();
    void onProgress(int percent);
    void paintWallpaper();
    void showWinnersSorted();

    WindowLayout* m_layout = nullptr;
    QPointer<Browser> m_browser;
    QPointer<QLineEdit> m_browsertext;
    QPointer<GridView> m_fromgrid; // watched until the window takes them down
    QPointer<QWidget> m_fromgridViewport; // compared by address: never asked of a grid that is going
    GridView* m_endedView = nullptr;
    GridView* m_winnersView = nullptr;
    Grid* m_winnersShown = nullptr; // the store-winner list as its view shows it, sorted
    bool m_winnersPending = false;
    QPixmap m_wallpaper;
    bool m_wallpaperCentred = false;
    QPointer<QWidget> m_tip;
    QString m_lastFind;
    QUrl m_startPage;
    bool m_startingPage = false;
};

// ---- view modes and layout ----
// Lays out every part for `viewmode` and the window's size, then yields to the event loop.
void resizescreen();
// Applies the view mode already stored in `viewmode` ("GRID", "SPLIT", "BROWSER").
void setviewmode();
// The record grid's height on the window now, in twips (0 without a main window).
int fromgridheight();
// The vendor's start page in the browser pane (the help page without an eBay user ID, the news page
// with one), unless the view is "GRID". setviewmode shows it again when the pane still shows the
// start page of a seller without a user ID and one has been set since (the first refresh's).
void showstartpage();
// The "BROWSER" view with `address`, or without one the page of the folder tree's selected node (a
// bookmark's address).
void showbrowser(const QString& address = QString());
// The start page's address for the eBay user ID set now.
QString startpageaddress();

// ---- the browser pane ----
// The browser pane's address and the shown page's title now ("" before the first page, or without
// a main window).
QString browserlocation();
QString browsertitle();
// Navigates the browser pane; false when there is no pane or the address cannot be opened.
bool navigatebrowser(const QString& address);
// A page the desktop could not open (no default browser), shown in the browser pane as a bookmark's
// page is; false without a main window or for an address the pane cannot show.
bool showpageinbrowserpane(const QUrl& url);
// The toolbar's browser buttons.
void browserback();
void browserforward();
void browserstop();
void browserrefresh();
// Finds a text the seller types in the page of the browser pane: the same text again marks the next
// match; the status line tells which match of how many, or that there is none.
void browserfind();

// The eBay item page's address for a number typed into the address line (the whole text after
// "item=").
QString itemviewaddress(const QString& typed);
// True when the number read from the start of the text (blanks skipped; 0 when none) is above one
// million: an item number typed into the address line.
bool typeditemnumber(const QString& typed);

// ---- browser pane services ----
// The browser pane; nullptr while there is no work area.
Browser* browserPane();
// Opens an item's page (itempageaddress, web/itempage.h) in the desktop's browser (external:
// openItemPageOutside, web/ui/itempageopen.h) or in the browser pane, which a "GRID" view then shows
// ("SPLIT").
void openitempage(const QString& itemnumber, bool external);
// A text without a dot becomes "www." text ".com"; one with a dot is returned as it is.
QString completeurl(const QString& text);
void showtroublegrids();
void hidetroublegrids();
// "Ends in d Days h Hours m Minutes" or "Ended d Days h Hours m Minutes Ago" between the eBay clock
// and the row's "Auction End" in fromgrid; empty when the cell holds no date.
QString gettimeleft(int row);
QString timelefttext(const QString& ebayclock, const QString& auctionEnd);

// ---- tip of the day, wallpaper, feedback popup ----
// The tip that follows `tipnumber` when the last tip is `maxtip` (back to 1 after it).
int nexttipnumber(int tipnumber, int maxtip);
QString tippageaddress(int tipnumber);
// Opens the tip of the day window (not modal) when `tod` is ticked. Without an eBay variables table
// and no way to download one it is skipped with a line in the status line.
void showtipoftheday();
void applywallpaper();
void choosewallpaper();
// The buyer's stored feedback for the row's item, as "<user ID> says : <comment>", or nothing.
std::optional<QString> feedbackreceivedtext(const QString& userid, const QString& itemnumber);
void showfeedbackreceived(int row);

} // namespace bm
