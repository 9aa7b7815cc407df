/*
 * Builds one table that ties the name of each listed setting to the address of the member holding
 * its value. The table is made on the first call and then shared by the search by name here and
 * the search by address in settingName. It stores pointers, not values, so a read or write through
 * a field acts on the live setting. Both searches walk the table from its start, and
 * settingFieldAddress reduces a field of whatever kind to a plain address for comparing.
 */
#include "core/settingfields.h"

#include "core/globals.h"
#include "core/settings.h"

#include <type_traits>

namespace bm {

const std::vector<RegisteredSetting>& registeredSettings()
{
    // The lambda runs once, at the first call; another thread arriving meanwhile waits for it.
    // Nothing run inside it may call registeredSettings(), because re-entering the initialisation
    // of a static is undefined.
    static const std::vector<RegisteredSetting> fields = [] {
        // The table keeps addresses inside these two objects, so both must stay where they are;
        // resetSettings overwrites the Settings object in place for that reason to hold.
        Settings& s = settings();
        Globals& gl = g();
// The member's spelling becomes the key and the pointer's type picks the alternative of
// SettingField: inettimeout gives "inettimeout" with an int*, csvheader gives "csvheader" with a
// std::int16_t*. Renaming a member therefore changes its key too, and a member whose type has no
// alternative does not compile.
#define BM_SETTING(owner, name)                                                                                        \
    RegisteredSetting                                                                                                  \
    {                                                                                                                  \
        QStringLiteral(#name), &owner.name, true                                                                       \
    }
// A plain address would be stored as Twips*, as it is for treewidth; the wrapper lets a reader of
// the variant tell a length written in inches from one that is not.
#define BM_SETTING_INCHES(owner, name)                                                                                 \
    RegisteredSetting                                                                                                  \
    {                                                                                                                  \
        QStringLiteral(#name), InchesField{&owner.name}, true                                                          \
    }
// Differs from BM_SETTING only in inConfigFile being false. The entry is still needed, because
// setSetting asks settingName for the member's name, which throws for an address not found here.
#define BM_SETTING_OUTSIDE_FILE(owner, name)                                                                           \
    RegisteredSetting                                                                                                  \
    {                                                                                                                  \
        QStringLiteral(#name), &owner.name, false                                                                      \
    }
        // Callers iterate in this order. Entries with gl point into Globals, the others into
        // Settings.
        return std::vector<RegisteredSetting>{
            BM_SETTING(s, treewidth),
            BM_SETTING(gl, splitposition),
            BM_SETTING(gl, viewmode),
            BM_SETTING_INCHES(s, printvoffset),
            BM_SETTING_INCHES(s, printhoffset),
            BM_SETTING(s, labelprinter),
            BM_SETTING(s, averylabeltype),
            BM_SETTING(s, labelreturnaddress),
            BM_SETTING(s, labelposition),
            BM_SETTING(s, prioritylabellandscape),
            BM_SETTING(s, inetaccesstype),
            BM_SETTING(s, inettimeout),
            BM_SETTING(s, refreshperiod),
            BM_SETTING(s, defaultinsurance),
            BM_SETTING(s, othertaxrate),
            BM_SETTING(s, salestaxrate),
            BM_SETTING(s, defaultpacking),
            BM_SETTING(s, defaultshipping),
            BM_SETTING(s, defaultshipper),
            BM_SETTING(s, reservepriceinfo),
            BM_SETTING(s, invoicelogo),
            BM_SETTING(s, printquality),
            BM_SETTING(s, invoicecopies),
            BM_SETTING(s, sellerphone),
            BM_SETTING(s, selleremail),
            BM_SETTING(s, invoicefooter),
            BM_SETTING(s, printersetupdone),
            BM_SETTING(s, ebayuserid),
            BM_SETTING(s, ebaypassword),
            BM_SETTING(s, rememberpassword),
            BM_SETTING(s, storeqtyone),
            BM_SETTING(s, showmailclient),
            BM_SETTING(s, refreshprefsset),
            BM_SETTING(s, commissionrate),
            BM_SETTING(s, defaultsset),
            BM_SETTING(s, emailsetupdone),
            BM_SETTING(s, soundenabled),
            BM_SETTING(s, autosortmode),
            BM_SETTING(s, autorefreshinterval),
            BM_SETTING(s, useebaymail),
            BM_SETTING(s, taxshipping),
            BM_SETTING(s, lastpixpath),
            BM_SETTING(s, promotead),
            BM_SETTING(s, keepsamefolder),
            BM_SETTING(s, promptfortaxrate),
            BM_SETTING(s, invoicefont),
            BM_SETTING(s, checkupdate),
            BM_SETTING(s, originzip),
            BM_SETTING(s, adultsigninenabled),
            BM_SETTING(s, ebayserver),
            BM_SETTING(s, wallpaperpath),
            BM_SETTING(s, wallpapercentered),
            BM_SETTING(s, blockedlistdownloaded),
            BM_SETTING(s, pmheight),
            BM_SETTING(s, pmreceipt),
            BM_SETTING(s, ebayvarsstamp),
            BM_SETTING(gl, configversion),
            BM_SETTING(s, updatecheckdate),
            BM_SETTING(s, queueinvoices),
            BM_SETTING(s, dontqueueprioritylabels),
            BM_SETTING(s, autocheckout),
            BM_SETTING(s, viewonselectedserver),
            BM_SETTING(s, footercolor),
            BM_SETTING(s, paypalemail),
            BM_SETTING(s, currencysymbol),
            BM_SETTING(s, postselectedserver),
            BM_SETTING(s, postcurrency),
            BM_SETTING(s, defaultselfinsured),
            BM_SETTING(s, defaultfoldersort),
            BM_SETTING(s, autofeedbackdownload),
            BM_SETTING(s, previewprioritylabel),
            BM_SETTING(s, paypallinktemplate),
            BM_SETTING(s, paypalpassword),
            BM_SETTING(s, paypalgetaddress),
            BM_SETTING(s, nopromptnonebay),
            BM_SETTING(s, tod),
            BM_SETTING(s, tipnumber),
            BM_SETTING(s, sellerlistchunk),
            BM_SETTING(s, dazzlepremium),
            BM_SETTING(s, printups),
            BM_SETTING(s, condensedinvoice),
            BM_SETTING(s, invoiceinventoryfield),
            BM_SETTING(s, refreshdisabled),
            BM_SETTING(s, networkemail),
            BM_SETTING(s, invoiceprefix),
            BM_SETTING(s, networksetupdone),
            BM_SETTING(s, networkautotransfer),
            BM_SETTING(s, keepsearchopen),
            BM_SETTING(s, searchallfolders),
            BM_SETTING(s, rememberlastfeedback),
            BM_SETTING(s, manualcategory),
            BM_SETTING(s, manualimagenames),
            BM_SETTING(s, reportfontsize),
            BM_SETTING(s, shiprulefirstitem),
            BM_SETTING(s, shipruleadditem),
            BM_SETTING(s, shipruleminsubtotal),
            BM_SETTING(s, shiprulecharge),
            BM_SETTING(s, shiprulesenabled),
            BM_SETTING(s, csvheader),
            BM_SETTING(s, pppmarkuncleared),
            BM_SETTING(s, pppapplyfees),
            BM_SETTING(s, randomfeedback),
            BM_SETTING(s, pppremember),
            BM_SETTING(s, dontrelistwithoutcredit),
            BM_SETTING(s, posttaxonshipping),
            BM_SETTING(s, feesdays),
            BM_SETTING(s, noinsurancecheckout),
            BM_SETTING(s, pppperiod),
            BM_SETTING(s, pppnofilter),
            BM_SETTING(s, showinvoicemodal),
            BM_SETTING(s, pppapplydiscount),
            BM_SETTING(s, ignoreauctiontype),
            BM_SETTING(s, convertusebin),
            BM_SETTING(s, failifnotinstock),
            BM_SETTING(s, inventoryasitemno),
            BM_SETTING(s, failifalreadyup),
            BM_SETTING(s, postsite),
            BM_SETTING(s, printpaper),
            BM_SETTING_OUTSIDE_FILE(s, defaultprinter),
            BM_SETTING_OUTSIDE_FILE(s, credentialhosts),
        };
#undef BM_SETTING
#undef BM_SETTING_INCHES
#undef BM_SETTING_OUTSIDE_FILE
    }();
    return fields;
}

// The result points at an element of the static table, which is const and never grows, so it stays
// valid after the call. The comparison is case-sensitive: "InetTimeout" gives nullptr, which the
// caller has to check for.
const RegisteredSetting* findRegisteredSetting(const QString& name)
{
    for (const RegisteredSetting& setting : registeredSettings()) {
        if (setting.name == name)
            return &setting;
    }
    return nullptr;
}

// For printvoffset this gives the address of the Twips inside Settings, the same one setSetting
// passes to settingName, so fields in inches are found like the rest.
const void* settingFieldAddress(const SettingField& field)
{
    // The return type is spelt out because std::visit needs one result type for all alternatives,
    // while the pointers differ in type.
    return std::visit(
        [](const auto& pointer) -> const void* {
            // InchesField is a struct that does not convert to const void*; if constexpr keeps the
            // other branch from being compiled for it.
            if constexpr (std::is_same_v<std::decay_t<decltype(pointer)>, InchesField>)
                return pointer.length;
            else
                return pointer;
        },
        field);
}

} // namespace bm
