#include "sim/catalog.h"
#include "sim/core.h"

#include <httplib.h>

#include <QRegularExpression>

namespace bm::sim {

namespace testpages_detail {

// A reply of at most about a megabyte, however many copies are asked for.
constexpr int kMaxRepeat = 10000;

void echo(Call& call)
{
    const httplib::Request& req = call.req;
    QByteArray page = "method=" + QByteArray::fromStdString(req.method) + "\ncookie="
                      + QByteArray::fromStdString(req.get_header_value("Cookie")) + "\ncontent-type="
                      + QByteArray::fromStdString(req.get_header_value("Content-Type")) + "\nbody="
                      + QByteArray::fromStdString(req.body);
    if (req.has_param("repeat")) {
        bool ok = false;
        const int repeat = QString::fromStdString(req.get_param_value("repeat")).toInt(&ok);
        if (!ok || repeat < 0 || repeat > kMaxRepeat) {
            call.fail(400, QStringLiteral("repeat takes a count from 0 to %1").arg(kMaxRepeat));
            return;
        }
        page = page.repeated(repeat);
    }
    call.text(page);
}

} // namespace testpages_detail

// Pages for the transfer layer's tests: a cookie set by one request and sent back with the next,
// an echo of what was sent, and raw bytes in a given charset.
void addTestPages(SiteRouter& router)
{
    router.add({.path = QStringLiteral("/sim/setcookie"), .render = [](Call& call) {
                    // Nothing that could split the header or start another cookie.
                    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
                    static const QRegularExpression value(QStringLiteral("^[^;,\\s]{0,256}$"));
                    if (!name.match(call.param("name")).hasMatch() || !value.match(call.param("value")).hasMatch()) {
                        call.fail(400, QStringLiteral("a cookie name is a word, its value has no blanks, commas or semicolons"));
                        return;
                    }
                    call.res.set_header("Set-Cookie", (call.param("name") + QLatin1Char('=') + call.param("value") + QStringLiteral("; Path=/")).toStdString());
                    call.text("cookie set");
                }});
    router.add({.path = QStringLiteral("/sim/echo"), .render = testpages_detail::echo});
    router.add({.method = "POST", .path = QStringLiteral("/sim/echo"), .render = testpages_detail::echo});
    // A redirect to any address, for the transfer layer's redirect rules.
    const auto redirect = [](Call& call) {
        bool ok = true;
        const int code = call.req.has_param("code") ? call.param("code").toInt(&ok) : 302;
        if (!ok || code < 300 || code > 399) {
            call.fail(400, QStringLiteral("code takes a redirect status from 300 to 399"));
            return;
        }
        call.res.status = code;
        call.res.set_header("Location", call.param("to").toStdString());
    };
    router.add({.path = QStringLiteral("/sim/redirect"), .render = redirect});
    router.add({.method = "POST", .path = QStringLiteral("/sim/redirect"), .render = redirect});
    router.add({.path = QStringLiteral("/sim/bytes"), .render = [](Call& call) {
                    const QByteArray bytes = QByteArray::fromHex(call.param("hex").toLatin1());
                    const std::string charset = call.param("charset").toStdString();
                    call.res.set_content(bytes.toStdString(), charset.empty() ? "text/html" : ("text/html; charset=" + charset).c_str());
                }});
}

} // namespace bm::sim
