#include "web/browsersignin.h"

#include "core/busyscope.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/textvalues.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webhooks.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace bm {

namespace browsersignin_detail {

constexpr int kAttempts = 2;
constexpr int kMaxPresses = 50;

MainWindowHooks& pane()
{
    return hooks().mainwindow;
}

// Stop pressed while the sign-in waits (it sets dialogcancelled and stops the pane's page, which
// then reports its stopped load as complete) ends the sign-in before anything more is typed: the
// page on the screen may be the one shown before the sign-in page, not the sign-in page.
struct Stopped {
};

void stopifasked()
{
    if (g().dialogcancelled)
        throw Stopped{};
}

// Waits for the pane's page-complete event, at most as long as a request may take: a pane that
// never reports a loaded page must not hold the program for ever.
void waitforpage()
{
    bool late = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&late] { late = true; });
    timer.start(requesttimeoutseconds(settings().inettimeout) * 1000);
    doeventsUntil([&late] { return g().pageloaded || late; });
    stopifasked();
    if (!g().pageloaded)
        throw std::runtime_error("The browser did not finish loading the page.");
}

// The user ID and the password are typed only into a page of a host that may receive them.
void ensurecredentialpage()
{
    const QUrl shown(pane().browserlocationurl());
    if (credentialhostallowed(shown))
        return;
    throw std::runtime_error(QStringLiteral("The browser shows %1, which is not a secure (https) page of a site on the "
                                            "credential list: nothing was typed.")
                                 .arg(shown.host().isEmpty() ? QStringLiteral("no page") : shown.host())
                                 .toStdString());
}

void send(const BrowserKey& key)
{
    stopifasked();
    if (!pane().browsersendkey(key))
        throw std::runtime_error("The browser's page did not take the key presses.");
}

void press(BrowserKey::Kind kind, int count)
{
    for (int i = 0; i < count; ++i)
        send(BrowserKey{kind, QString()});
}

void type(const QString& text)
{
    ensurecredentialpage();
    send(BrowserKey{BrowserKey::Kind::Text, text});
}

// The attempts of webbrowsersignin, in its busy state.
bool signinattempts();

void showbrowserview()
{
    if (g().viewmode != QLatin1String("BROWSER")) {
        g().viewmode = QStringLiteral("BROWSER");
        pane().setviewmode();
        doevents();
    }
}

} // namespace browsersignin_detail

int browsertabcount(const QString& cell)
{
    const std::optional<DecimalNumber> number = leadingDecimal(cell, NumberRule::Plain);
    const std::optional<std::int64_t> whole = number ? number->rounded() : std::nullopt;
    if (!whole)
        return 1;
    return static_cast<int>(std::clamp<std::int64_t>(*whole, 1, browsersignin_detail::kMaxPresses));
}

bool isbrowsersignedin()
{
    const QString address = browsersignin_detail::pane().browserlocationurl().toUpper();
    for (int col = 1; col <= 4; ++col) {
        const QString text = getebayvar(QStringLiteral("browser_signin"), col);
        if (!text.isEmpty() && address.contains(text.toUpper()))
            return true;
    }
    return false;
}

bool webbrowsersignin()
{
    using namespace browsersignin_detail;
    MainWindowHooks& h = pane();
    if (g().viewmode == QLatin1String("GRID")) {
        g().viewmode = QStringLiteral("SPLIT");
        h.setviewmode();
        doevents();
    }
    if (!h.browservisible())
        return false;
    // Busy while it waits for pages: a click that arrives in a wait (the sign-in button again, a
    // dispute page) would otherwise start a second sign-in whose pages this one then types into.
    BusyScope busy;
    const bool signedIn = signinattempts();
    busy.setExitStatusText(windowstate().status.text());
    return signedIn;
}

namespace browsersignin_detail {

bool signinattempts()
{
    MainWindowHooks& h = pane();
    g().dialogcancelled = false;
    try {
        for (int attempt = 1; attempt <= kAttempts; ++attempt) {
            h.focustreeview();
            doevents();
            h.browserstop();
            doevents();
            QString address = getebayvar(QStringLiteral("signinurl"), 1);
            if (settings().viewonselectedserver == 1)
                address = sitefix(address);
            // The page is loaded twice, as eBay's sign-in page settles only on the second load.
            for (int load = 0; load < 2; ++load) {
                g().pageloaded = false;
                h.navigate(address);
                waitforpage();
            }
            g().pageloaded = false;
            h.browserfocus();
            doevents();
            const int before = browsertabcount(getebayvar(QStringLiteral("webbrowser_signin"), 1));
            const int back = browsertabcount(getebayvar(QStringLiteral("webbrowser_signin"), 2));
            const int toPassword = browsertabcount(getebayvar(QStringLiteral("webbrowser_signin"), 3));
            const int toButton = browsertabcount(getebayvar(QStringLiteral("webbrowser_signin"), 4));
            press(BrowserKey::Kind::Tab, before);
            press(BrowserKey::Kind::BackTab, back);
            type(settings().ebayuserid);
            press(BrowserKey::Kind::Tab, toPassword);
            type(settings().ebaypassword);
            press(BrowserKey::Kind::Tab, toButton);
            press(BrowserKey::Kind::Enter, 1);
            waitforpage();
            if (isbrowsersignedin()) {
                webStatus(h.browserlocationurl());
                return true;
            }
        }
        return false;
    } catch (const EbayVarsStop&) {
        return false;
    } catch (const Stopped&) {
        // The flag stays up for the operation that asked for the sign-in.
        return false;
    } catch (const std::exception& e) {
        webStatus(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace browsersignin_detail

void openunpaiditem(const QString& itemnumber)
{
    browsersignin_detail::showbrowserview();
    try {
        if (!webbrowsersignin())
            return;
        QString address = getebayvar(QStringLiteral("unpaid_dispute_url"), 1);
        address.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(itemnumber));
        browsersignin_detail::pane().navigate(address);
    } catch (const EbayVarsStop&) {
        // The seller was told what the table lacks.
    }
}

void openunpaidpage()
{
    browsersignin_detail::showbrowserview();
    try {
        const QString address = getebayvar(QStringLiteral("unpaid_url"), 3);
        if (webbrowsersignin())
            browsersignin_detail::pane().navigate(address);
    } catch (const EbayVarsStop&) {
        // The seller was told what the table lacks.
    }
}

} // namespace bm
