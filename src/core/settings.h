#pragma once

#include "platform/money.h"
#include "platform/twips.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace bm {

// The settings of config.cfg, under the names the program uses. Each member starts at the value a
// first start (no config.cfg) gives it; \Config\config.cfg's line table (core/data/configlines.tsv)
// says which line holds which member, how it is read and corrected, and its value without a file.
// Each member a line names is registered once, by its name, in settings.cpp; the line table is
// refused at start when it names a member that is not registered, or leaves one out.
//
// Kinds: whole numbers keep the file's width (std::int16_t for its 16-bit lines, int for its 32-bit
// ones). Amounts of money are Cents, rates Rate, lengths Twips. Yes/no settings are bool: every
// reader only asks on or off. The 0/1 settings stay whole numbers because their readers compare with
// 1 (a menu is checked when `autofeedbackdownload` is 1, not when it is merely non-zero).
//
// Code that changes a setting after loadconfig does so through setSetting, so that the windows and
// menus that show it hear of the change (settingChanges()).
struct Settings {
    // Width of the folder tree `treeview`. The main window applies it after loadconfig and stores the
    // tree's width here before every saveconfig.
    Twips treewidth;

    // printing: offsets written in inches
    Twips printvoffset;
    Twips printhoffset;
    QString defaultprinter;             // device name for everything but label sheets; not in the file
    QString labelprinter;               // device name for label sheets
    QString averylabeltype;
    QString printpaper;                 // the seller's paper: "Letter", "A4", or empty for the printer's own
    std::int16_t labelreturnaddress = 0;
    std::int16_t labelposition = 0;     // next label position on the sheet
    std::int16_t prioritylabellandscape = 0;
    std::int16_t printquality = -3;     // -2 low, -3 medium, -4 high
    std::int16_t invoicecopies = 1;
    QString invoicelogo;                // picture file of the invoice header
    QString invoicefooter = QStringLiteral(
        "Thank you for your Bids ! I hope you are Happy with our transaction and will leave me appropriate Feedback :)");
    QString invoicefont = QStringLiteral("Times New Roman");
    std::int32_t footercolor = 0;       // colour reference: red in the low byte, then green, blue
    bool printersetupdone = false;
    std::int16_t queueinvoices = 0;
    std::int16_t dontqueueprioritylabels = 0;
    std::int16_t condensedinvoice = 0;
    std::int16_t invoiceinventoryfield = 0; // 0 none, 1 vendor ID, 2 catalogue number
    std::int16_t reportfontsize = 2;    // 1 to 5

    // seller, charges and taxes
    QString refreshperiod = QStringLiteral("7"); // days of the seller list, as text
    Cents defaultinsurance;
    Rate othertaxrate;                  // a fraction: 0.0825 is 8.25 %
    Rate salestaxrate;                  // a fraction
    Cents defaultpacking;
    Cents defaultshipping;
    QString defaultshipper;             // default Ship Via
    std::int16_t reservepriceinfo = 0;  // 0 never, 1 at auction end, 2 at every bid
    QString sellerphone;
    QString selleremail;
    QString ebayuserid;                 // lower case
    // Filled in at start-up from the secret store only while `rememberpassword` is not 0; never
    // written to config.cfg.
    QString ebaypassword;
    std::int16_t rememberpassword = 0;
    std::int16_t storeqtyone = 0;
    std::int16_t showmailclient = 1;
    bool refreshprefsset = false;
    Rate commissionrate;                // a fraction
    bool defaultsset = false;
    bool emailsetupdone = false;
    std::int16_t autosortmode = 0;      // 0 to 4
    std::int32_t autorefreshinterval = 600; // seconds
    std::int16_t useebaymail = 0;
    std::int16_t taxshipping = 0;
    QString lastpixpath;
    bool promotead = true;
    bool keepsamefolder = false;
    std::int16_t promptfortaxrate = 0;
    QString originzip;
    std::int16_t adultsigninenabled = 0;
    QString wallpaperpath;
    bool blockedlistdownloaded = false;
    QString updatecheckdate;            // "mmm-dd-yyyy" of the last update check, or empty
    std::int16_t autocheckout = 1;
    QString paypalemail;
    QString currencysymbol;
    std::int16_t postselectedserver = 0;
    QString postcurrency;
    std::int16_t defaultselfinsured = 0;
    std::int16_t defaultfoldersort = 0; // 0 to 6
    std::int16_t autofeedbackdownload = 0;
    // Payment link with [EMAIL], [INVOICE] and [AMOUNT] in it.
    QString paypallinktemplate = QStringLiteral(
        "https://www.paypal.com/cgi-bin/webscr?cmd=_xclick&business=[EMAIL]&item_name=[INVOICE]&amount=[AMOUNT]");
    QString paypalpassword;             // from the secret store; never written to config.cfg
    std::int16_t paypalgetaddress = 0;
    std::int16_t nopromptnonebay = 0;
    std::int16_t tipnumber = 0;         // the next tip of the day
    std::int16_t refreshdisabled = 0;
    QString networkemail;
    QString invoiceprefix;
    std::int16_t networksetupdone = 0;
    std::int16_t networkautotransfer = 0;
    std::int16_t keepsearchopen = 0;
    std::int16_t searchallfolders = 0;
    bool rememberlastfeedback = false;
    std::int16_t manualcategory = 0;
    std::int16_t manualimagenames = 0;
    Cents shiprulefirstitem;
    Cents shipruleadditem;
    Cents shipruleminsubtotal;
    Cents shiprulecharge;
    std::int16_t shiprulesenabled = 0;
    std::int16_t csvheader = 0;
    std::int16_t pppmarkuncleared = 1;
    std::int16_t pppapplyfees = 0;
    std::int16_t randomfeedback = 0;
    std::int16_t pppremember = 0;
    std::int16_t dontrelistwithoutcredit = 0;
    std::int16_t posttaxonshipping = 0;
    std::int16_t feesdays = 7;          // days of eBay fees to retrieve
    std::int16_t noinsurancecheckout = 0;
    std::int16_t pppperiod = 0;         // 0 past 24 hours, 1 past week, 2 past month
    std::int16_t pppnofilter = 0;
    std::int16_t showinvoicemodal = 0;
    std::int16_t pppapplydiscount = 1;
    std::int16_t ignoreauctiontype = 0;
    std::int16_t convertusebin = 0;
    std::int16_t failifnotinstock = 0;
    std::int16_t inventoryasitemno = 0;
    std::int16_t failifalreadyup = 0;

    bool soundenabled = false;          // shown by the menu item "enablesound"

    // Settings held by a main-window menu item's check mark, named after the item: the main window
    // binds each item's check mark to its member, and the code that uses the setting reads it here.
    bool checkupdate = true;            // "Check for Updates Automatically"
    bool wallpapercentered = false;     // "&Centered"
    bool pmheight = false;              // "Reduce Label Height by 20% "
    bool pmreceipt = false;             // "Do Not Include Receipt Portion"
    bool previewprioritylabel = false;  // "Preview Label before Printing"
    bool tod = true;                    // "Enable &Tip of the Day Feature"
    bool dazzlepremium = false;         // "Dazzle Premium Service"
    bool printups = false;              // "Print to UPS Label Sheet (2 per sheet)"

    // Lines no part of the program uses, by line number, in written form: read, kept, written back.
    std::map<int, QString> passthrough;

    // Passwords the program does not know: the secret store did not answer at start-up, or Remember
    // Password (off until the file says otherwise) kept the eBay password from being filled in. An
    // unknown password that is empty is left in the store as it is; one that is saved becomes known,
    // and a form that lets the seller clear a password makes it known.
    bool ebaypasswordunknown = true;
    bool paypalpasswordunknown = false;
    // Lines 29 and 85 of an older config.cfg (a scrambled password), written back as they were for as
    // long as the secret store has not taken the password; empty otherwise.
    QString ebaypasswordline;
    QString paypalpasswordline;
    // The password the secret store last did not take (an empty one: did not remove), so that the
    // seller is told once, not at every save; nothing once the store has taken the password.
    std::optional<QString> ebaypasswordrefused;
    std::optional<QString> paypalpasswordrefused;

    // ---- web engine settings: begin ----
    int inetaccesstype = 1;            // 0 the system's internet settings (proxy), 1 direct
    int inettimeout = 60;              // request time-out in whole seconds (the fee download has its own)
    int sellerlistchunk = 200;         // items per seller-list page: 50, 100 or 200
    QString ebayvarsstamp;             // stamp of the installed ebayvars3.dat; empty: a download is due
    QString ebayserver;                // "" US, "CA", "UK" or "AU"
    int viewonselectedserver = 0;      // 1: dates of the selected site stay in that site's time
    QString postsite;                  // "UK" while listings go to the UK site, else ""
    // The hosts that may receive the eBay password or the pass value (a host matches a name or ends
    // in "." and the name), separated by commas or blanks; only over https, except this computer
    // (the simulator). Not in config.cfg.
    QString credentialhosts = QStringLiteral("ebay.com, ebay.co.uk, ebay.ca, ebay.com.au, paypal.com");
    // ---- web engine settings: end ----

    bool operator==(const Settings&) const = default;
};

Settings& settings();
// Back to the first-start values; announced as reloaded().
void resetSettings();

// Tells windows and menus that settings changed, so that they follow without being re-applied by
// hand.
class SettingsNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // One setting changed through setSetting; `member` is its name ("inettimeout").
    void changed(const QString& member);
    // Every setting may have changed: config.cfg was read, or the settings were reset.
    void reloaded();
};

SettingsNotifier& settingChanges();

// The registered name of a member of settings() (or of a global that config.cfg holds), by its
// address; throws std::logic_error for one that is not registered.
QString settingName(const void* member);

// Gives a setting a new value; when the value differs, settingChanges() sends changed() with the
// member's name. Throws std::logic_error for a member that is not registered.
template <typename T, typename V>
void setSetting(T Settings::*member, V&& value)
{
    T& slot = settings().*member;
    const QString name = settingName(&slot);
    if (slot == value)
        return;
    slot = std::forward<V>(value);
    Q_EMIT settingChanges().changed(name);
}

} // namespace bm
