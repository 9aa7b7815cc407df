#pragma once

#include "core/globals.h"
#include "core/hooks.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <vector>

namespace bm::webtest {

// A small browser for the pane's hooks: it loads pages from the simulator with a cookie jar of its
// own (so a signed-in pane is the doing of the keys it was sent), keeps the page's focusable controls in
// document order, and acts on key presses as a browser does: TAB and shift+TAB move the focus,
// text goes into the focused box, ENTER follows the focused link or submits the focused control's
// form. A loaded page is reported through g().pageloaded, as the pane's page-complete event does.
class FakeBrowser
{
public:
    struct Control {
        QString kind; // "a", "text", "password", "submit", "hidden", "select"
        QString name;
        QString value; // a link's address, or the control's value
        int form = -1;
    };
    struct Form {
        QString action;
        QString method;
    };

    bool visible = true;
    // Where the pane is, as it reports it; `pretend` replaces it (a page that moved elsewhere).
    QString address;
    QString pretend;
    QString html;
    std::vector<Control> controls;
    std::vector<Form> forms;
    int focus = -1;
    bool takesKeys = true; // false: the page does not answer the keys
    std::vector<BrowserKey> keys;
    QStringList navigations;
    QStringList calls; // focus, stop, tree focus, in order

    // Fills the pane's hooks of the main window group.
    void install()
    {
        MainWindowHooks& h = hooks().mainwindow;
        h.browservisible.fill([this] { return visible; });
        h.navigate.fill([this](const QString& a) {
            navigations << a;
            send(QNetworkRequest(QUrl(a)), QByteArray(), false);
        });
        h.browserlocationurl.fill([this] { return pretend.isEmpty() ? address : pretend; });
        h.browsersendkey.fill([this](const BrowserKey& k) {
            if (!takesKeys)
                return false;
            key(k);
            return true;
        });
        h.browserfocus.fill([this] { calls << QStringLiteral("browserfocus"); });
        h.browserstop.fill([this] { calls << QStringLiteral("browserstop"); });
        h.focustreeview.fill([this] { calls << QStringLiteral("focustreeview"); });
    }

    QString focusedValue(const QString& name) const
    {
        for (const Control& c : controls) {
            if (c.name == name)
                return c.value;
        }
        return QString();
    }

private:
    void send(QNetworkRequest request, const QByteArray& body, bool post)
    {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = post ? m_net.post(request, body) : m_net.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            address = reply->url().toString();
            html = QString::fromLatin1(reply->readAll());
            parse();
            reply->deleteLater();
            // The page-complete event arrives after the page is in place.
            QTimer::singleShot(0, [] { g().pageloaded = true; });
        });
    }

    void parse()
    {
        controls.clear();
        forms.clear();
        focus = -1;
        static const QRegularExpression tag(QStringLiteral("<(/?)(a|input|form|select)\\b([^>]*)>"),
                                            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression attribute(QStringLiteral("([A-Za-z-]+)\\s*=\\s*\"([^\"]*)\""));
        int form = -1;
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = m.captured(2).toLower();
            const bool closing = !m.captured(1).isEmpty();
            QHash<QString, QString> attrs;
            for (auto a = attribute.globalMatch(m.captured(3)); a.hasNext();) {
                const QRegularExpressionMatch am = a.next();
                attrs.insert(am.captured(1).toLower(), am.captured(2));
            }
            if (name == QLatin1String("form")) {
                if (closing) {
                    form = -1;
                } else {
                    forms.push_back(
                        {attrs.value(QStringLiteral("action")), attrs.value(QStringLiteral("method")).toLower()});
                    form = static_cast<int>(forms.size()) - 1;
                }
            } else if (!closing && name == QLatin1String("a") && attrs.contains(QStringLiteral("href"))) {
                controls.push_back({QStringLiteral("a"), QString(), attrs.value(QStringLiteral("href")), -1});
            } else if (!closing && name == QLatin1String("input")) {
                controls.push_back({attrs.value(QStringLiteral("type"), QStringLiteral("text")).toLower(),
                                    attrs.value(QStringLiteral("name")), attrs.value(QStringLiteral("value")), form});
            } else if (!closing && name == QLatin1String("select")) {
                controls.push_back({QStringLiteral("select"), attrs.value(QStringLiteral("name")), QString(), form});
            }
        }
    }

    bool focusable(int i) const { return controls[static_cast<size_t>(i)].kind != QLatin1String("hidden"); }

    void move(int step)
    {
        const int n = static_cast<int>(controls.size());
        for (int i = focus + step; i >= 0 && i < n; i += step) {
            if (focusable(i)) {
                focus = i;
                return;
            }
        }
    }

    void key(const BrowserKey& k)
    {
        keys.push_back(k);
        switch (k.kind) {
        case BrowserKey::Kind::Tab:
            move(1);
            break;
        case BrowserKey::Kind::BackTab:
            move(-1);
            break;
        case BrowserKey::Kind::Text:
            if (focus >= 0) {
                Control& c = controls[static_cast<size_t>(focus)];
                if (c.kind == QLatin1String("text") || c.kind == QLatin1String("password"))
                    c.value += k.text;
            }
            break;
        case BrowserKey::Kind::Enter:
            enter();
            break;
        }
    }

    void enter()
    {
        if (focus < 0)
            return;
        const Control& c = controls[static_cast<size_t>(focus)];
        const QUrl base(address);
        if (c.kind == QLatin1String("a")) {
            send(QNetworkRequest(base.resolved(QUrl(c.value))), QByteArray(), false);
            return;
        }
        if (c.form < 0)
            return;
        QByteArray body;
        for (const Control& f : controls) {
            if (f.form != c.form || f.name.isEmpty() || f.kind == QLatin1String("submit"))
                continue;
            if (!body.isEmpty())
                body += '&';
            body += QUrl::toPercentEncoding(f.name) + '=' + QUrl::toPercentEncoding(f.value);
        }
        const Form& form = forms[static_cast<size_t>(c.form)];
        QNetworkRequest request(base.resolved(QUrl(form.action)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        send(request, body, form.method == QLatin1String("post"));
    }

    QNetworkAccessManager m_net;
};

} // namespace bm::webtest
