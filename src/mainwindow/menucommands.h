#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// The commands of the menu bar and the toolbar, registered in the command table under the main
// window's name, each naming the function it calls (Command::procedure).
void registerMenuAndToolbarCommands();

// Menu items with steps of their own.
void setupinvoice_Click();
void quickpriority_Click();
void quickavery_Click();
void backdata_Click();
void fbr_Click();
void fbl_Click();
void createmailinglist_Click();
void searchbrowser_Click();
void htmlreport_Click();
void bidhist_Click();
void iupd_Click();
void viewemaillog_Click();
void helpcontents_Click();
void aboutbrind_Click();
void userdb_Click();
void sbug_Click();
void vnews_Click();
void wsvhelp_Click();
// "Restore Default Column &Widths": answered No changes no grid at all.
void restoredefaultcolwidths_Click();

// The About box's text.
QString abouttext();

} // namespace bm
