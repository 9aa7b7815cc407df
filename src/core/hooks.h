#pragma once

#include "platform/twips.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace bm {

// Calls from the core (and the web engine) up into a subsystem that sits above it: open a window of
// that subsystem, ask the main window something only it knows, run a start-up step it owns. Window
// state is not set through hooks: procedures write the models of core/windowstate.h instead.
//
// Every hook belongs to the subsystem that fills it (hooks().mainwindow.endProgram,
// hooks().invoice.unloadinvoiceform) and is either required or optional:
// - required: the program cannot do without it; calling it while it is empty throws HookError,
//   naming it, instead of answering a made-up value;
// - optional: the subsystem is not part of the program yet or the call may go unanswered; while
//   empty it does nothing, or answers the value given where it is declared.
// A hook is filled once (filling it again throws HookError): one owner, one answer.

class HookError : public std::logic_error
{
public:
    explicit HookError(const std::string& what)
        : std::logic_error(what)
    {
    }
};

enum class HookNeed { Required, Optional };

// How a hook is declared: `Required`, or `Optional` (with the value an empty non-void hook answers).
struct RequiredHook {};
struct OptionalHook {};
inline constexpr RequiredHook Required{};
inline constexpr OptionalHook Optional{};

class HookGroup;

// What every hook is, whatever its signature: walked by the test of the assembled program.
class HookBase
{
public:
    HookBase(const HookBase&) = delete;
    HookBase& operator=(const HookBase&) = delete;
    virtual ~HookBase() = default;

    const char* name() const { return m_name; }
    const char* owner() const;
    HookNeed need() const { return m_need; }
    bool required() const { return m_need == HookNeed::Required; }
    bool filled() const { return m_fills > 0; }
    // How often it was filled since the last reset (a second fill throws, so 0 or 1).
    int fills() const { return m_fills; }
    // "mainwindow.endProgram"
    std::string fullName() const;

protected:
    HookBase(HookGroup* group, const char* name, HookNeed need);
    // Checks and counts a fill; throws HookError for a second fill or an empty function.
    void countFill(bool empty);
    [[noreturn]] void throwMissing() const;

private:
    friend class HookGroup;
    virtual void clear() = 0;

    const HookGroup* m_group;
    const char* m_name;
    HookNeed m_need;
    int m_fills = 0;
};

// The hooks one subsystem fills, in the order declared.
class HookGroup
{
public:
    explicit HookGroup(const char* owner)
        : m_owner(owner)
    {
    }
    HookGroup(const HookGroup&) = delete;
    HookGroup& operator=(const HookGroup&) = delete;

    const char* owner() const { return m_owner; }
    const std::vector<HookBase*>& hooks() const { return m_hooks; }
    // Empties every hook of the group.
    void clear();

private:
    friend class HookBase;
    const char* m_owner;
    std::vector<HookBase*> m_hooks;
};

template <typename Signature>
class Hook;

template <typename R, typename... Args>
class Hook<R(Args...)> final : public HookBase
{
public:
    using Function = std::function<R(Args...)>;

    Hook(HookGroup* group, const char* name, RequiredHook)
        : HookBase(group, name, HookNeed::Required)
    {
    }
    Hook(HookGroup* group, const char* name, OptionalHook)
        requires std::is_void_v<R>
        : HookBase(group, name, HookNeed::Optional)
    {
    }
    template <typename Fallback>
        requires(!std::is_void_v<R> && std::is_convertible_v<Fallback, R>)
    Hook(HookGroup* group, const char* name, OptionalHook, Fallback&& fallback)
        : HookBase(group, name, HookNeed::Optional)
        , m_fallback(std::forward<Fallback>(fallback))
    {
    }

    // The owner's answer. Throws HookError when the hook is filled already.
    void fill(Function function)
    {
        countFill(!function);
        m_function = std::move(function);
    }

    R operator()(Args... args) const
    {
        if (m_function)
            return m_function(std::forward<Args>(args)...);
        if (required())
            throwMissing();
        if constexpr (std::is_void_v<R>)
            return;
        else
            return *m_fallback;
    }

private:
    void clear() override { m_function = nullptr; }

    Function m_function;
    std::conditional_t<std::is_void_v<R>, std::nullptr_t, std::optional<R>> m_fallback{};
};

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

// ---- the main window (subsystem 2) ----------------------------------------------------------------
struct MainWindowHooks : HookGroup {
    MainWindowHooks()
        : HookGroup("mainwindow")
    {
    }
    // What the start-up, the geometry file and config.cfg read from the window and write to it.
    Hook<void(const QString& caption)> setmaincaption{this, "setmaincaption", Required};
    Hook<QSize()> screensizetwips{this, "screensizetwips", Required};
    Hook<MainWindowPlacement()> mainwindowplacement{this, "mainwindowplacement", Required};
    Hook<void(const WindowGeometry& geometry)> setmainwindowgeometry{this, "setmainwindowgeometry", Required};
    Hook<bool()> mainwindowminimised{this, "mainwindowminimised", Required};
    Hook<int()> mainwindowinnerwidth{this, "mainwindowinnerwidth", Required};   // twips
    Hook<int()> mainwindowinnerheight{this, "mainwindowinnerheight", Required}; // twips
    Hook<int()> fromgridheight{this, "fromgridheight", Required};               // twips of the record grid
    Hook<QString()> currentprintername{this, "currentprintername", Required};
    // The record grid back to its top-left cell (a folder was loaded into it).
    Hook<void()> resetfromgridscroll{this, "resetfromgridscroll", Required};
    // Saves the shown folder and the settings before the program ends on an error it cannot go on from.
    Hook<void()> saveBeforeExit{this, "saveBeforeExit", Required};
    // Ends the program (the real program quits its event loop).
    Hook<void()> endProgram{this, "endProgram", Required};

    // Opens a web address in the program's own browser pane; while empty the caller opens it in
    // the seller's browser.
    Hook<void(const QString& address)> openaddress{this, "openaddress", Optional};
    // True when the icon list holds no icon under that key; until the icon list is built every key
    // counts as present.
    Hook<bool(const QString& iconKey)> iconmissing{this, "iconmissing", Optional, false};
    // The record grid's own set-up and its column layout files.
    Hook<void()> initfromgrid{this, "initfromgrid", Optional};
    Hook<void()> setheadericons{this, "setheadericons", Optional}; // header pictures of the key row
    Hook<void(const QString& folderKey)> savecolumnsettings{this, "savecolumnsettings", Optional};
    Hook<void(const QString& folderKey)> loadcolumnsettings{this, "loadcolumnsettings", Optional};
    Hook<void()> groupsort{this, "groupsort", Optional}; // end-state group sort of fromgrid
    Hook<void()> initbookmarks{this, "initbookmarks", Optional};
    // Start-up steps of the window's other parts.
    Hook<void()> setbrowsersilent{this, "setbrowsersilent", Optional};
    Hook<void()> hidebrowserpane{this, "hidebrowserpane", Optional};
    Hook<void()> loadicons{this, "loadicons", Optional};
    Hook<void()> inittoolbar{this, "inittoolbar", Optional};
    Hook<void()> initgrids{this, "initgrids", Optional};
    Hook<void()> setviewmode{this, "setviewmode", Optional};
    Hook<void()> showstartpage{this, "showstartpage", Optional};
    Hook<void()> applywallpaper{this, "applywallpaper", Optional};
};

// ---- the eBay web engine (subsystem 3) ------------------------------------------------------------
struct WebHooks : HookGroup {
    WebHooks()
        : HookGroup("web")
    {
    }
    Hook<void()> updateebayclock{this, "updateebayclock", Required}; // ebayclock := now moved to eBay time
    Hook<void()> applyinetsettings{this, "applyinetsettings", Required};
    Hook<void()> loadebayvars{this, "loadebayvars", Required};
    Hook<void(QString& item)> readitempage{this, "readitempage", Optional}; // fills curitem from the item's page
    Hook<void()> showuseridform{this, "showuseridform", Optional}; // modal: the eBay user ID and password
    // The refresh of seller data, which the auto-refresh countdown starts; filled when it is built.
    Hook<void()> refreshdata{this, "refreshdata", Optional};
    // Signs the transfer controls in to eBay (the clock check first); false when it did not.
    Hook<bool()> ebaysignin{this, "ebaysignin", Optional, false};
};

// ---- buyer communication (subsystem 9): the address book, buyer notes and card records ----------
struct BuyersHooks : HookGroup {
    BuyersHooks()
        : HookGroup("buyers")
    {
    }
    // "1" when the buyer has a stored address (with `store`, stores `address` first), else "".
    Hook<QString(const QString& userid, const QString& address, bool store)> addressmagic{this, "addressmagic",
                                                                                         Optional, QString()};
    // Writes the buyer's flag into "AR" of every record row of the buyer.
    Hook<void(const QString& userid, const QString& flag)> applyaddress{this, "applyaddress", Optional};
    Hook<QString(const QString& userid, const QString& notes, bool store)> usernotesmagic{this, "usernotesmagic",
                                                                                         Optional, QString()};
    Hook<void(const QString& userid, const QString& flag)> applyusernotes{this, "applyusernotes", Optional};
    // The card record is the buyer's own (its UserID field names the buyer, 35 characters).
    Hook<QString(const QString& userid, const QString& cardrecord, bool store)> creditcardmagic{
        this, "creditcardmagic", Optional, QString()};
    Hook<void(const QString& userid, const QString& flag)> applycreditcard{this, "applycreditcard", Optional};
};

// ---- PayPal payments (subsystem 11) ---------------------------------------------------------------
struct PayPalHooks : HookGroup {
    PayPalHooks()
        : HookGroup("paypal")
    {
    }
    // The buyer's shipping address of a PayPal transaction; "" when PayPal gave none.
    Hook<QString(const QString& paypalid)> getpaypaladdress{this, "getpaypaladdress", Optional, QString()};
};

// ---- the other subsystems, none of them part of the program yet -----------------------------------
struct ListingHooks : HookGroup {
    ListingHooks()
        : HookGroup("listing")
    {
    }
    Hook<void()> removeoldspecifics{this, "removeoldspecifics", Optional};
};

struct InventoryHooks : HookGroup {
    InventoryHooks()
        : HookGroup("inventory")
    {
    }
    Hook<void()> initinventorygrid{this, "initinventorygrid", Optional};
    Hook<void()> loadinventorygrid{this, "loadinventorygrid", Optional};
    Hook<void()> loadcategorycolors{this, "loadcategorycolors", Optional};
};

struct PublicationHooks : HookGroup {
    PublicationHooks()
        : HookGroup("publication")
    {
    }
    Hook<void()> loadftpconfig{this, "loadftpconfig", Optional};
    Hook<void()> initrelistgrid{this, "initrelistgrid", Optional};
};

struct InvoiceHooks : HookGroup {
    InvoiceHooks()
        : HookGroup("invoice")
    {
    }
    Hook<void()> unloadinvoiceform{this, "unloadinvoiceform", Optional}; // closes the invoice window when open
};

struct LettersHooks : HookGroup {
    LettersHooks()
        : HookGroup("letters")
    {
    }
    Hook<void()> createdefaultformletters{this, "createdefaultformletters", Optional};
    // The form-letter editor, not modal: its title list, status list (the last entry empty), the
    // title edited, the status entry to select (-1: none), the body and the subject.
    Hook<void(const QStringList& titles, const QStringList& statuses, const QString& title, int statusIndex,
              const QString& body, const QString& subject)>
        showformletterform{this, "showformletterform", Optional};
};

struct PrintingHooks : HookGroup {
    PrintingHooks()
        : HookGroup("printing")
    {
    }
    Hook<void()> loadselleraddress{this, "loadselleraddress", Optional};
    Hook<void()> loadcsvaddressqueue{this, "loadcsvaddressqueue", Optional};
    Hook<void()> loadcustomlabel{this, "loadcustomlabel", Optional};
};

struct ArchiveHooks : HookGroup {
    ArchiveHooks()
        : HookGroup("archive")
    {
    }
    Hook<void()> restoredata{this, "restoredata", Optional}; // offers to restore the data files from the backup
    // On a Sunday, the copy of every \Data\*.dat into \Safe\ (other days nothing).
    Hook<void()> datasafebackup{this, "datasafebackup", Optional};
    // The backup offer at shut-down (Yes, No, Cancel): false when the seller cancelled or the backup
    // failed, which keeps the program running.
    Hook<bool(bool atShutdown)> backupdata{this, "backupdata", Optional, true};
    Hook<void()> buildarchivetree{this, "buildarchivetree", Optional};
};

// The status folder editor, a window of the core's own that is not written yet.
struct StatusEditorHooks : HookGroup {
    StatusEditorHooks()
        : HookGroup("statuseditor")
    {
    }
    Hook<void(int tableRow)> showstatusform{this, "showstatusform", Optional}; // modal, on that row (-1: none)
};

struct Hooks {
    MainWindowHooks mainwindow;
    WebHooks web;
    ListingHooks listing;
    InventoryHooks inventory;
    PublicationHooks publication;
    InvoiceHooks invoice;
    LettersHooks letters;
    PrintingHooks printing;
    ArchiveHooks archive;
    StatusEditorHooks statuseditor;
    BuyersHooks buyers;
    PayPalHooks paypal;

    // Every group, and every hook of every group, in the order declared.
    std::vector<const HookGroup*> groups() const;
    std::vector<const HookBase*> all() const;
};

Hooks& hooks();
// Empties every hook (tests, and when the main window goes).
void resetHooks();

} // namespace bm
