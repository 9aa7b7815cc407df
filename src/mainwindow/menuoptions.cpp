/*
 * Turns clicks on the option items into changed settings, and draws check marks from those
 * settings. A handler writes its new value through setSetting, while the signals of
 * settingChanges() lead to showmenuoptionchecks, which copies the settings' state onto the menu
 * model. followmenuoptionchecks has to run first for that link to exist. Handlers that go on to
 * ask, tell or clear other options read the setting back after changing it, so their steps depend
 * on that order.
 */
#include "mainwindow/menuoptions.h"

#include "core/configfile.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "mainwindow/folderswitch.h"
#include "mainwindow/settingssave.h"
#include "mainwindow/workarea.h"
#include "paypal/ui/paypalpaymentsform.h"
#include "platform/dialogs.h"

#include <QObject>

#include <cstdint>

namespace bm {

namespace menuoptions_detail {

template <typename T>
void flip(T Settings::*member)
{
    setSetting(member, !(settings().*member));
}

// A 16-bit setting that keeps the check state itself: -1 checked, 0 not.
void flipCheckState(std::int16_t Settings::*member)
{
    // Any value other than 0 counts as checked, so a stored 1 or -1 becomes 0, and 0 becomes -1.
    setSetting(member, static_cast<std::int16_t>(settings().*member != 0 ? 0 : -1));
}

} // namespace menuoptions_detail

namespace mod = menuoptions_detail;

void showmenuoptionchecks()
{
    CommandModel& menus = windowstate().menus;
    // Goes through the whole list whichever setting changed, so options that were cleared as a
    // side effect of another are brought up to date too.
    for (const MenuCheck& check : optionmenuchecks(settings())) {
        if (menus.contains(check.item))
            menus.setChecked(check.item, check.checked);
    }
}

void followmenuoptionchecks(QObject& context)
{
    QObject::connect(&settingChanges(), &SettingsNotifier::changed, &context, [] { showmenuoptionchecks(); });
    QObject::connect(&settingChanges(), &SettingsNotifier::reloaded, &context, [] { showmenuoptionchecks(); });
    // The signals report later changes only, so the marks for the settings as they stand now are
    // set here.
    showmenuoptionchecks();
}

void enablesound_Click()
{
    mod::flip(&Settings::soundenabled);
}

void keepsame_Click()
{
    mod::flip(&Settings::keepsamefolder);
    if (!settings().keepsamefolder)
        return;
    // The option is already on while the question is open, and only the answer No takes it back.
    // Switching the option off asks nothing.
    if (dialogs().message(QStringLiteral("You want to Keep All Data in the Same Folder ?"),
                          QStringLiteral("Confirm Data Folder Option"), MsgButtons::YesNo, MsgIcon::Exclamation)
        == MsgResult::No)
        setSetting(&Settings::keepsamefolder, false);
}

void promotebm_Click()
{
    mod::flip(&Settings::promotead);
    // Read after the flip, so the text answers the new choice.
    const QString text = settings().promotead
                             ? QStringLiteral("Thanks for Supporting Brindlemark! :-)\nA Small Ad will appear at "
                                              "the bottom of auctions posted with Brindlemark")
                             : QStringLiteral("Ok, no ad will appear at the bottom of your auctions. :-(");
    dialogs().message(text, QStringLiteral("Support Brindlemark Option"), MsgButtons::OkOnly, MsgIcon::Exclamation);
}

void tod_Click()
{
    mod::flip(&Settings::tod);
}

void showinvmodal_Click()
{
    // Only 1 counts as on here: 1 becomes 0 and any other value becomes 1.
    setSetting(&Settings::showinvoicemodal, static_cast<std::int16_t>(settings().showinvoicemodal == 1 ? 0 : 1));
}

void dazzlepremium_Click()
{
    mod::flip(&Settings::dazzlepremium);
}

void checkupdate_Click()
{
    mod::flip(&Settings::checkupdate);
}

void wallpapercentered_Click()
{
    mod::flip(&Settings::wallpapercentered);
    applywallpaper();
}

void nowallp_Click()
{
    windowstate().menus.setChecked(QStringLiteral("nowallp"), true);
    setSetting(&Settings::wallpaperpath, QString());
    applywallpaper();
}

// The Priority Mail label items: the UPS sheet excludes the other three.
void pmheight_Click()
{
    mod::flip(&Settings::pmheight);
    // Switching this on clears the UPS sheet; switching it off leaves printups as it was.
    if (settings().pmheight)
        setSetting(&Settings::printups, false);
    saveSettings();
}

void pmreceipt_Click()
{
    mod::flip(&Settings::pmreceipt);
    if (settings().pmreceipt)
        setSetting(&Settings::printups, false);
    saveSettings();
}

void previewprioritylabel_Click()
{
    mod::flip(&Settings::previewprioritylabel);
    if (settings().previewprioritylabel)
        setSetting(&Settings::printups, false);
    saveSettings();
}

void printups_Click()
{
    mod::flip(&Settings::printups);
    if (!settings().printups)
        return;
    // Reached only when printups has just been switched on. With pmheight and pmreceipt on, for
    // example, one click leaves printups as the only one of the four that is set.
    setSetting(&Settings::pmheight, false);
    setSetting(&Settings::pmreceipt, false);
    setSetting(&Settings::previewprioritylabel, false);
    saveSettings();
}

void autodownloadfeedback_Click()
{
    setSetting(&Settings::autofeedbackdownload,
               static_cast<std::int16_t>(settings().autofeedbackdownload == 1 ? 0 : 1));
    saveSettings();
}

void rememberlastfb_Click()
{
    mod::flip(&Settings::rememberlastfeedback);
}

void dontrelist_Click()
{
    mod::flipCheckState(&Settings::dontrelistwithoutcredit);
}

void chooseautosort(int mode)
{
    setSetting(&Settings::autosortmode, static_cast<std::int16_t>(mode));
}

void togglefoldersort(int mode)
{
    // Choosing the mode already in force gives 0, another mode replaces it: with 3 stored,
    // choosing 3 stores 0 and choosing 4 stores 4.
    const std::int16_t next = settings().defaultfoldersort == mode ? 0 : static_cast<std::int16_t>(mode);
    setSetting(&Settings::defaultfoldersort, next);
}

void statussortdisable_Click()
{
    setSetting(&Settings::defaultfoldersort, static_cast<std::int16_t>(0));
}

void launchppp()
{
    const Settings& s = settings();
    if (s.paypalemail.isEmpty() || s.paypalpassword.isEmpty()) {
        dialogs().message(QStringLiteral("You must supply your PayPal email and password to use this feature\n"
                                         "Go to File - Setup PayPal Preferences"),
                          QStringLiteral("PayPal Information Missing"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    if (g().viewmode == QLatin1String("BROWSER")) {
        // setviewmode takes no argument, so the new mode has to be in g() before the call. View
        // modes other than BROWSER are left alone.
        g().viewmode = QStringLiteral("SPLIT");
        setviewmode();
    }
    // The shown folder's records are on screen while payments are processed.
    showfromgrid();
    showpaypalpaymentsform();
}

} // namespace bm
