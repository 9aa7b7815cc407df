#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// The commands of the menu bar and the toolbar, registered in the command table. The main
// window's own are registered under its name; a command of a subsystem that is not part of the
// program yet is registered under that subsystem's name and ends in its hook (Command::procedure
// names it): while the hook is empty the command is not available and its control is shown
// disabled. The subsystem takes its commands over when it is built (removeOwner, then its own).
void registerMenuAndToolbarCommands();
// Every owner registerMenuAndToolbarCommands registered commands for.
QStringList menuAndToolbarCommandOwners();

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
