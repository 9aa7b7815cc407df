/*
 * Lets scripts and tests steer a running simulator over HTTP: load a world, move its clock, make
 * routes fail, end sessions, change the vendor's release data and read the request log. The
 * handlers that take parameters first refuse unknown ones, then check values, change the shared
 * Core or its World, and answer with one line that states the result. A refusal is a 400 with its
 * reason as plain text. The registration function at the end ties the handlers to their methods
 * and paths.
 */
#include "sim/catalog.h"
#include "sim/core.h"
#include "sim/format.h"
#include "sim/scenario.h"
#include "sim/worldgen.h"

#include <httplib.h>

#include <initializer_list>

namespace bm::sim {

namespace control_detail {

// Ten times 366 days, so ten calendar years fit however many leap days they hold. It limits one
// step, not the sum of several.
constexpr qint64 kMaxClockStep = 10LL * 366 * 86400;  // ten years, either way

const char* const kHelp =
    "The simulator's control route (loopback callers only):\n"
    "POST   /sim/control/scenario?name=demo      load a built-in scenario or a generated world (name=generated:SEED),\n"
    "                                            or POST its JSON as application/json\n"
    "POST   /sim/control/clock?advance=SECONDS   move the world's clock (negative goes back)\n"
    "POST   /sim/control/clock?set=mmm-dd-yyyy hh:mm:ss|real\n"
    "POST   /sim/control/failure?site=ebay&path=/itm&mode=garbage[&item=ITEMNUMBER|&page=N][&slowms=2000][&times=1]\n"
    "         site: vendor, ebay, paypal, postal; path: a page of the site or *; item: that item's page only\n"
    "         (on paypal a payment's transaction ID); page: that page of a list only;\n"
    "         times: answer that many requests so, then normally again;\n"
    "         mode: normal, missing, garbage, truncated, cut, slow, never, maintenance, down, signedout\n"
    "POST   /sim/control/session?endsAfter=N[&site=paypal]  the seller's eBay (or PayPal) session ends after N more\n"
    "                                            signed-in requests (0: never)\n"
    "POST   /sim/control/vendor?version=5.62&stamp=mmm-dd-yyyy hh:mm:ss\n"
    "GET    /sim/control/requests?last=100[&bodies=1]  the newest requests, oldest first; bodies=1 adds each\n"
    "                                            body sent (a sell-form step's fields) on a line of its own\n"
    "DELETE /sim/control/requests               forget them\n";

// Control replies are plain text, for scripts and people alike.
void reply(Call& call, const QString& text)
{
    call.text(text.toUtf8() + '\n');
}

// For a request that cannot be carried out. The caller must return right after it, because the
// reply is already written.
void refuse(Call& call, const QString& why)
{
    call.res.status = 400;
    reply(call, why);
}

// Refuses a request with a parameter the route does not know, naming it.
bool onlyParams(Call& call, std::initializer_list<const char*> known)
{
    // On false the refusal has already been sent, so a handler just returns. The first unknown
    // name ends the check, and the reply lists the names the route takes, so a misspelt parameter
    // is reported instead of being ignored.
    for (const QString& name : call.paramNames()) {
        bool found = false;
        for (const char* k : known)
            found = found || name == QLatin1String(k);
        if (!found) {
            QStringList names;
            for (const char* k : known)
                names.append(QLatin1String(k));
            refuse(call, QStringLiteral("unknown parameter \"%1\" (this route takes: %2)").arg(name, names.join(QStringLiteral(", "))));
            return false;
        }
    }
    return true;
}

// Takes the world either from a name or from a posted JSON body; when a name is given the body is
// not looked at. The scenario is read completely before it is applied, so a ScenarioError raised
// while reading becomes a 400 and leaves the running world as it was.
void loadScenario(Call& call)
{
    if (!onlyParams(call, {"name"}))
        return;
    try {
        Scenario scenario;
        if (call.hasParam("name")) {
            const QString name = call.param("name");
            // Built-in scenarios and generated worlds only: the control route reads no files.
            if (!builtInScenarios().contains(name) && !generatedSeed(name)) {
                refuse(call, QStringLiteral("no built-in scenario \"%1\" (built in: %2; generated:SEED)")
                                   .arg(name, builtInScenarios().join(QStringLiteral(", "))));
                return;
            }
            // Only a prefix of the Content-Type is compared below, so "application/json;
            // charset=utf-8" is accepted too.
            scenario = readScenario(scenarioText(name), name, call.catalog);
        } else if (QByteArray::fromStdString(call.req.get_header_value("Content-Type")).startsWith("application/json")) {
            scenario = readScenario(QByteArray::fromStdString(call.req.body), QStringLiteral("(posted)"), call.catalog);
        } else {
            refuse(call, QStringLiteral("give a built-in scenario's name, or post its JSON as application/json"));
            return;
        }
        applyScenario(call.core, scenario);
        reply(call, QStringLiteral("loaded scenario %1: seller %2, %3 items").arg(scenario.name, scenario.world.sellerid,
                                                                                 QString::number(scenario.world.items.size())));
    } catch (const ScenarioError& e) {
        refuse(call, QString::fromStdString(e.what()));
    }
}

// Changes the world's clock by a step or to a given time, then reports the time that now holds, so
// a script can see the result without a second request.
void setClock(Call& call)
{
    if (!onlyParams(call, {"advance", "set"}))
        return;
    SimClock& clock = call.world.clock;
    // The two answers are equal when both parameters are given and when neither is, so this one
    // test refuses both cases.
    if (call.hasParam("advance") == call.hasParam("set")) {
        refuse(call, QStringLiteral("give either advance=SECONDS or set=TIME"));
        return;
    }
    if (call.hasParam("advance")) {
        bool ok = false;
        const qint64 secs = call.param("advance").toLongLong(&ok);
        // The range is checked before the seconds are added to a time, which keeps the sum below
        // within reach of the date arithmetic.
        if (!ok || secs < -kMaxClockStep || secs > kMaxClockStep) {
            refuse(call, QStringLiteral("advance takes whole seconds, at most ten years either way"));
            return;
        }
        // Several allowed steps can add up to far more than ten years, so the resulting time is
        // checked as well, before the clock moves.
        if (!writableTime(clock.now().addSecs(secs))) {
            refuse(call, QStringLiteral("the clock would leave the years 0001 to 9999"));
            return;
        }
        clock.advance(secs);
    } else if (call.param("set") == QLatin1String("real")) {
        // A new clock replaces the old one whole, so a fixed time set earlier is gone along with
        // it.
        clock = SimClock();
    } else {
        const auto when = readDateTimeText(call.param("set"));
        if (!when) {
            refuse(call, QStringLiteral("set takes \"mmm-dd-yyyy hh:mm:ss\" or \"real\""));
            return;
        }
        clock.fixed = *when;
    }
    reply(call, QStringLiteral("eBay time %1").arg(dateTimeText(clock.now())));
}

// Sets one failure switch. The optional item or page narrows it to a part of the route; with
// neither, the part stays empty and the switch holds for the whole path.
void setFailure(Call& call)
{
    if (!onlyParams(call, {"site", "path", "mode", "slowms", "item", "times", "page"}))
        return;
    try {
        QString part = call.param("item");
        if (call.hasParam("page")) {
            bool ok = false;
            const int page = call.param("page").toInt(&ok);
            // An item and a list page share the one part of a switch's key, so a request may name
            // only one of them. For page=3 the part becomes "page=3".
            if (!ok || page < 1 || page > 100000 || !part.isEmpty()) {
                refuse(call, QStringLiteral("page takes 1 to 100000, without item"));
                return;
            }
            part = listPagePart(page);
        }
        const SwitchSetting s = checkedSwitch(call.param("site"), call.param("path"), call.param("mode"), call.catalog, part);
        if (call.hasParam("slowms")) {
            bool ok = false;
            const int ms = call.param("slowms").toInt(&ok);
            if (!ok || ms < 0 || ms > Core::kMaxSlowMs) {
                refuse(call, QStringLiteral("slowms takes 0 to %1").arg(Core::kMaxSlowMs));
                return;
            }
            call.core.slowMs = ms;
        }
        // Zero stands for no count, so a switch set without times holds until it is changed. An
        // explicit times=0 is refused, which leaves leaving it out as the one way to ask for that.
        int times = 0;
        if (call.hasParam("times")) {
            bool ok = false;
            times = call.param("times").toInt(&ok);
            if (!ok || times < 1 || times > 1000) {
                refuse(call, QStringLiteral("times takes 1 to 1000"));
                return;
            }
        }
        call.core.switches.set(s.site, s.path, s.mode, s.item, times);
        // A list page's part already says "page=3" and is shown as it is, while an item's bare
        // number gets the word "item" before it, as in "ebay /itm item 123: garbage".
        reply(call, QStringLiteral("%1 %2%3: %4")
                        .arg(siteName(s.site), s.path,
                             s.item.isEmpty()                       ? QString()
                             : s.item.startsWith(QLatin1String("page=")) ? QLatin1Char(' ') + s.item
                                                                        : QStringLiteral(" item ") + s.item,
                             pageModeName(s.mode)));
    } catch (const ScenarioError& e) {
        refuse(call, QString::fromStdString(e.what()));
    }
}

// Sets after how many more signed-in requests a site's session ends. The limit is kept in the
// world and the count in Core, separately for eBay and PayPal.
void setSessionEnd(Call& call)
{
    if (!onlyParams(call, {"endsAfter", "site"}))
        return;
    bool ok = false;
    const int after = call.param("endsAfter").toInt(&ok);
    if (!ok || after < 0 || after > 1000000) {
        refuse(call, QStringLiteral("endsAfter takes 0 to 1000000 requests"));
        return;
    }
    const QString site = call.hasParam("site") ? call.param("site") : QStringLiteral("ebay");
    if (site == QLatin1String("paypal")) {
        call.world.paypalSessionEndsAfter = after;
        // The count restarts with the limit. If 40 signed-in requests were already made,
        // endsAfter=3 still allows three more instead of being long passed.
        call.core.paypalSignedInRequests = 0;
    } else if (site == QLatin1String("ebay")) {
        call.world.sessionEndsAfter = after;
        call.core.signedInRequests = 0;
    } else {
        refuse(call, QStringLiteral("a session ends on ebay or paypal"));
        return;
    }
    reply(call, after == 0 ? QStringLiteral("the session never ends")
                           : QStringLiteral("the session ends after %1 signed-in requests").arg(after));
}

// Changes the version, the stamp or both. With no parameters it changes nothing and just reports
// the values that hold.
void setVendor(Call& call)
{
    if (!onlyParams(call, {"version", "stamp"}))
        return;
    SimVendor& v = call.world.vendor;
    if (call.hasParam("version")) {
        if (!isVersionText(call.param("version"))) {
            refuse(call, QStringLiteral("a version is a number such as 5.62"));
            return;
        }
        v.version = call.param("version");
    }
    if (call.hasParam("stamp")) {
        if (!readDateTimeText(call.param("stamp"))) {
            refuse(call, QStringLiteral("stamp takes \"mmm-dd-yyyy hh:mm:ss\""));
            return;
        }
        // The stamp is kept as the text that was sent; parsing it above only proves that it can be
        // read. Setting a stamp also empties needvarsBody, which setting the version alone does
        // not.
        v.stamp = call.param("stamp");
        v.needvarsBody.clear();
    }
    reply(call, QStringLiteral("version %1, stamp %2").arg(v.version, v.stamp));
}

// Writes one line for each of the newest requests, 100 unless last says otherwise. The body size
// shown is that of the logged body, which the log cuts at RequestLog::kMaxBody.
void readRequests(Call& call)
{
    if (!onlyParams(call, {"last", "bodies"}))
        return;
    const bool bodies = call.param("bodies") == QLatin1String("1");
    int last = 100;
    if (call.hasParam("last")) {
        bool ok = false;
        last = call.param("last").toInt(&ok);
        if (!ok || last < 1 || last > static_cast<int>(RequestLog::kMaxEntries)) {
            refuse(call, QStringLiteral("last takes 1 to %1").arg(RequestLog::kMaxEntries));
            return;
        }
    }
    const std::vector<LoggedRequest> all = call.core.log.entries();
    QByteArray text;
    // Starts so that at most the last entries remain. With 150 logged and last=100 it starts at
    // index 50; with 30 logged it starts at 0, and the test before the subtraction keeps the
    // unsigned difference from wrapping round.
    for (size_t i = all.size() > static_cast<size_t>(last) ? all.size() - static_cast<size_t>(last) : 0; i < all.size(); ++i) {
        const LoggedRequest& r = all[i];
        text += QStringLiteral("%1 %2 %3 cookie=%4 body=%5 bytes\n")
                    .arg(r.site, r.method, r.path, r.cookie, QString::number(r.body.size()))
                    .toUtf8();
        // A body on one line of its own, indented: a form's fields stay as they were sent, a body
        // with line breaks of its own gets them escaped.
        if (bodies && !r.body.isEmpty())
            text += "    " + QByteArray(r.body).replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r") + '\n';
    }
    call.text(text);
}

} // namespace control_detail

// The control route on the vendor's address, for tests, scripts and people driving the standalone
// simulator. Never logged, never switched off, loopback callers only.
void addControlPages(SiteRouter& router)
{
    using namespace control_detail;
    router.add({.path = QStringLiteral("/sim/control"), .control = true, .render = [](Call& call) {
                    call.text(kHelp);
                }});
    router.add({.method = "POST", .path = QStringLiteral("/sim/control/scenario"), .control = true, .render = loadScenario});
    router.add({.method = "POST", .path = QStringLiteral("/sim/control/clock"), .control = true, .render = setClock});
    router.add({.method = "POST", .path = QStringLiteral("/sim/control/failure"), .control = true, .render = setFailure});
    router.add({.method = "POST", .path = QStringLiteral("/sim/control/session"), .control = true, .render = setSessionEnd});
    router.add({.method = "POST", .path = QStringLiteral("/sim/control/vendor"), .control = true, .render = setVendor});
    router.add({.path = QStringLiteral("/sim/control/requests"), .control = true, .render = readRequests});
    router.add({.method = "DELETE", .path = QStringLiteral("/sim/control/requests"), .control = true, .render = [](Call& call) {
                    call.core.log.clear();
                    reply(call, QStringLiteral("request log cleared"));
                }});
}

} // namespace bm::sim
