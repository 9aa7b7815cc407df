#pragma once

#include <QString>

namespace bm {

// The embedded browser pane signs in on its own, as a person would: it opens eBay's sign-in page
// and the user ID and password are typed into that page with TAB presses between the fields (the
// counts come from "webbrowser_signin"). The key presses go to the pane's page only, and only while
// the pane shows a page of a host that may receive the password (credentialhostallowed).

// True when signed in (the browser's address shows one of the "browser_signin" texts).
bool webbrowsersignin();
bool isbrowsersignedin();

// The unpaid-item pages, opened in the pane in the "BROWSER" view after the browser sign-in: the
// dispute form of one item and the dispute overview. Nothing is opened when the sign-in fails.
void openunpaiditem(const QString& itemnumber);
void openunpaidpage();

// A TAB count of "webbrowser_signin": the number at the start of the cell, at least 1 and at most
// 50 (an unreadable or smaller count sends one press).
int browsertabcount(const QString& cell);

} // namespace bm
