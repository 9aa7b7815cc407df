#pragma once

#include <QString>

class QObject;

namespace bm {

// The option items of the menus (check marks that hold settings), the folder sort and auto-sort
// items, and the PayPal payment processor's start. Each handler changes its setting through
// setSetting; the check marks follow the settings (showmenuoptionchecks), never the other way round.

// Gives every option and sort item of the menu model the check mark its setting says, and keeps
// them so while `context` lives. Items the menu model has not declared are left out.
void followmenuoptionchecks(QObject& context);
void showmenuoptionchecks();

// Option items, by menu item name.
void enablesound_Click();
void keepsame_Click();
void promotebm_Click();
void tod_Click();
void showinvmodal_Click();
void dazzlepremium_Click();
void checkupdate_Click();
void wallpapercentered_Click();
void nowallp_Click();
void pmheight_Click();
void pmreceipt_Click();
void previewprioritylabel_Click();
void printups_Click();
void autodownloadfeedback_Click();
void rememberlastfb_Click();
void dontrelist_Click();

// The auto-sort mode of "Current & Recent" after a refresh (0 to 4) and the default folder sort
// (0 to 6): an auto-sort item selects its mode; a folder sort direction item toggles (chosen again
// it disables the sort); "Disable Status Sorting" selects 0. Nothing is re-sorted and nothing is
// saved at once.
void chooseautosort(int mode);
void togglefoldersort(int mode);
void statussortdisable_Click();

// The PayPal payment processor: refused with a message without the PayPal e-mail and password;
// otherwise the record grid of the shown folder is put on screen and the processor opened.
void launchppp();

} // namespace bm
