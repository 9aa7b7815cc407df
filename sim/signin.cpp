/*
 * Gives a site its sign-in conversation: the form, the POST that checks it and the sign-out. The
 * return address travels along, from the GET's ru parameter into a hidden field and back with the
 * POST, and passes localReturn on both legs. A refused POST shows the form again with the same ru;
 * an accepted one opens a session through Call and redirects there.
 */
#include "sim/catalog.h"
#include "sim/core.h"

#include <httplib.h>

#include <QUrl>

namespace bm::sim {

namespace signin_detail {

// A return address on the same site only: a path, never another host.
QString localReturn(const QString& ru, const QString& home)
{
    if (ru.startsWith(QLatin1Char('/')) && !ru.startsWith(QLatin1String("//")) && ru.size() <= 2000)
        return ru;
    return home;
}

QString signInPage(const Call& call, const QString& ru, const QString& problem)
{
    const QString title = siteTitle(call.site);
    // PayPal's sign-in page is its "Member Log In".
    const QString heading = call.site == Site::PayPal ? QStringLiteral("Member Log In") : QStringLiteral("Sign in to ") + title;
    // The four-argument arg() fills the places in one pass, so a %1 inside ru stays plain text.
    // Escaping keeps a quote in ru from ending the value attribute.
    return QStringLiteral("<html><head><title>%1 Sign In</title></head><body>\n"
                          "<h2>%4</h2>\n%2"
                          "<form method=\"post\" action=\"/signin\">\n"
                          "<input type=\"hidden\" name=\"ru\" value=\"%3\">\n"
                          "<p>User ID <input type=\"text\" name=\"userid\" size=\"30\"></p>\n"
                          "<p>Password <input type=\"password\" name=\"pass\" size=\"30\"></p>\n"
                          "<p><input type=\"submit\" value=\"Sign In\"></p>\n"
                          "</form>\n</body></html>\n")
        .arg(title.toHtmlEscaped(),
             problem.isEmpty() ? QString() : QStringLiteral("<p><font color=\"red\">%1</font></p>\n").arg(problem.toHtmlEscaped()),
             ru.toHtmlEscaped(), heading.toHtmlEscaped());
}

} // namespace signin_detail

void addSignInPages(SiteRouter& router, const QString& home)
{
    using namespace signin_detail;
    router.add({.path = QStringLiteral("/signin"), .sample = QStringLiteral("/signin"), .render = [home](Call& call) {
                    const QString ru = localReturn(call.param("ru"), home);
                    // eBay's checkout pages sign a seller of a site abroad in on the regular site.
                    if (call.site == Site::Ebay && ru.startsWith(QLatin1String("/checkout"))
                        && call.world.site != QLatin1String("US"))
                        call.world.onRegularSite = true;
                    call.html(signInPage(call, ru, QString()));
                }});
    router.add({.method = "POST", .path = QStringLiteral("/signin"), .render = [home](Call& call) {
                    const QString ru = localReturn(call.param("ru"), home);
                    const QString userid = call.param("userid").trimmed();
                    // The user ID is passed on without surrounding blanks, the password exactly as
                    // posted.
                    if (!call.world.acceptsSignIn(call.site, userid, call.param("pass"))) {
                        call.html(signInPage(call, ru, QStringLiteral("The user ID or password you entered is not correct.")));
                        return;
                    }
                    call.signIn(userid);
                    // The session cookie goes out on this same response, so the request that
                    // follows the redirect already carries it.
                    call.redirect(ru);
                }});
    router.add({.path = QStringLiteral("/signout"), .sample = QStringLiteral("/signout"), .render = [](Call& call) {
                    call.signOut();
                    call.redirect(QStringLiteral("/signin"));
                }});
}

} // namespace bm::sim
