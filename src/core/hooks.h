#pragma once

#include "core/failure.h"
#include "platform/money.h"

#include <QImage>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace bm {

// Calls from the work up into what sits above it, where the work must reach the screen in the middle
// of its own work: open a window, ask the main window something only it knows, ask the seller a
// question. Window state is not set through hooks: procedures write the models of
// core/windowstate.h instead.
//
// Every hook belongs to the subsystem that fills it (hooks().mainwindow.endProgram,
// hooks().invoice.unloadinvoiceform) and is either required or optional:
// - required: the program cannot do without it; calling it while it is empty throws HookError,
//   naming it, instead of answering a made-up value;
// - optional: the call may go unanswered (the work's own tests run without the windows); while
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
class Grid;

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

    // Fills the hook with a probe for tests of the assembled program that walk every hook: each call
    // runs `probe` and answers the hook's empty value (its fallback, else a default-made one).
    virtual void fillWithProbe(std::function<void()> probe) = 0;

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

    // A test's stand-in for the owner's answer, whether or not the owner filled the hook already.
    void replaceForTests(Function function)
    {
        if (!filled())
            countFill(!function);
        m_function = std::move(function);
    }

    void fillWithProbe(std::function<void()> probe) override
    {
        fill([this, probe = std::move(probe)](Args...) -> R {
            probe();
            if constexpr (!std::is_void_v<R>)
                return m_fallback ? *m_fallback : R{};
        });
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

// A key press for the page shown in the browser pane: TAB, shift+TAB, ENTER, or text typed as
// plain characters.
struct BrowserKey {
    enum class Kind { Tab, BackTab, Enter, Text };
    Kind kind = Kind::Tab;
    QString text;  // the characters of Kind::Text
    bool operator==(const BrowserKey&) const = default;
};

// ---- the main window (subsystem 2) ----------------------------------------------------------------
struct MainWindowHooks : HookGroup {
    MainWindowHooks()
        : HookGroup("mainwindow")
    {
    }
    // The record grid back to its top-left cell (a folder was loaded into it).
    Hook<void()> resetfromgridscroll{this, "resetfromgridscroll", Required};
    // Saves the shown folder and the settings before the program ends on an error it cannot go on from.
    Hook<void()> saveBeforeExit{this, "saveBeforeExit", Required};
    // Ends the program (the real program quits its event loop).
    Hook<void()> endProgram{this, "endProgram", Required};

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
    // Applies the view mode already stored in `viewmode` ("GRID", "SPLIT", "BROWSER").
    Hook<void()> setviewmode{this, "setviewmode", Optional};

    // The browser pane and the view modes, filled by the main window.
    Hook<void(const QString& address)> showbrowser{this, "showbrowser", Optional}; // "BROWSER" view on the page
    // The pane loads the page, whatever the view mode.
    Hook<void(const QString& address)> navigate{this, "navigate", Optional};
    Hook<void()> browserstop{this, "browserstop", Optional};       // the pane stops loading
    // The embedded browser pane, as the web engine's browser sign-in and the unpaid-item pages use
    // it. Its page-complete event sets g().pageloaded. Until the pane is built the browser is never
    // visible, so nothing is typed or opened.
    Hook<bool()> browservisible{this, "browservisible", Optional, false};
    Hook<void()> focustreeview{this, "focustreeview", Optional};       // the focus to the folder tree
    Hook<void()> browserfocus{this, "browserfocus", Optional};         // the focus to the pane's page
    Hook<QString()> browserlocationurl{this, "browserlocationurl", Optional, QString()}; // the shown address
    // One key press delivered to the page shown in the pane, and nowhere else (never to whatever
    // window is active); false when the page did not take it.
    Hook<bool(const BrowserKey& key)> browsersendkey{this, "browsersendkey", Optional, false};
};

// ---- the eBay web engine (subsystem 3) ------------------------------------------------------------
struct WebHooks : HookGroup {
    WebHooks()
        : HookGroup("web")
    {
    }
    // Fills curitem from the item's page; false when the page could not be read (curitem unchanged).
    Hook<bool(QString& item)> readitempage{this, "readitempage", Optional, false};
    // Modal: the eBay user ID and password, under `caption` ("" the window's own).
    Hook<void(const QString& caption)> showuseridform{this, "showuseridform", Optional};
    // eBay's image code at the sign-in: the picture at `picture` shown, the code the seller typed
    // into `typed`; false when the seller cancelled (or nobody can ask).
    Hook<bool(const QString& picture, QString& typed)> typeimagecode{this, "typeimagecode", Optional, false};
};

// ---- the buyers: the address book, buyer notes and card records, and the buyers' windows --------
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

    // The buyers' windows (ui/buyerwindowhooks.h). The form-letter editor, not modal: its title list, status list (the last entry empty), the
    // title edited, the status entry to select (-1: none), the body and the subject.
    Hook<void(const QStringList& titles, const QStringList& statuses, const QString& title, int statusIndex,
              const QString& body, const QString& subject)>
        showformletterform{this, "showformletterform", Optional};
};

// ---- the listing editor -------------------------------------------------------------------------

// ---- the inventory ----------------------------------------------------------------------------
struct InventoryHooks : HookGroup {
    InventoryHooks()
        : HookGroup("inventory")
    {
    }
    Hook<void()> initinventorygrid{this, "initinventorygrid", Optional};
    Hook<void()> loadinventorygrid{this, "loadinventorygrid", Optional};
    // The poster's "Inventory" button: the listing in the poster added to the inventory, or its
    // inventory item (listingg().editinventoryrow) updated, and its listing file saved; what the
    // seller must be told instead is answered, for the command to show.
    Hook<std::optional<Failure>()> addtoinventory{this, "addtoinventory", Optional, std::optional<Failure>()};
    // The "Qty In" texts of the inventory records whose "Item" is the title (whole cell, letter case
    // ignored), in the inventory's order: the stock a second-chance offer may sell.
    Hook<QStringList(const QString& title)> stockofitem{this, "stockofitem", Optional, QStringList()};
};

struct InvoiceHooks : HookGroup {
    InvoiceHooks()
        : HookGroup("invoice")
    {
    }
    Hook<void()> unloadinvoiceform{this, "unloadinvoiceform", Optional}; // closes the invoice window when open
    // The invoice window over the selected records.
    Hook<void()> showinvoices{this, "showinvoices", Optional};
};

// ---- PayPal payments -----------------------------------------------------------------------------
struct PaypalHooks : HookGroup {
    PaypalHooks()
        : HookGroup("paypal")
    {
    }
    // The buyer's shipping address of a PayPal transaction; "" when PayPal gave none.
    Hook<QString(const QString& paypalid)> getpaypaladdress{this, "getpaypaladdress", Optional, QString()};
    // The buyer's address as PayPal gives it for one eBay item (found through the item's bid history
    // for a store item, `store` not empty, else through its checkout page); "" when not found, and a
    // PayPal sign-in that was stopped (maintenance, a refused address) in `told` for the caller to show.
    Hook<QString(const QString& userid, const QString& itemnumber, const QString& store, std::optional<Failure>& told)>
        getitempaypaladdress{this, "getitempaypaladdress", Optional, QString()};
};

struct ArchiveHooks : HookGroup {
    ArchiveHooks()
        : HookGroup("archive")
    {
    }
    Hook<void()> restoredata{this, "restoredata", Optional}; // offers to restore the data files from the backup
    Hook<void()> buildarchivetree{this, "buildarchivetree", Optional};
};

struct Hooks {
    MainWindowHooks mainwindow;
    WebHooks web;
    InventoryHooks inventory;
    InvoiceHooks invoice;
    PaypalHooks paypal;
    ArchiveHooks archive;
    BuyersHooks buyers;

    // Every group, and every hook of every group, in the order declared.
    std::vector<const HookGroup*> groups() const;
    std::vector<const HookBase*> all() const;
};

Hooks& hooks();
// Empties every hook (tests, and when the main window goes).
void resetHooks();

} // namespace bm
