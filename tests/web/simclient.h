#pragma once

#include "platform/transfer.h"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QString>
#include <QTimer>
#include <QUrl>

namespace bm::webtest {

// A reply with its status, for the simulator's own routes whose refusals the tests read.
struct SimReply {
    int status = 0;
    QString body;
};

// Sends one request through the program's shared network manager (and cookie jar), following
// redirects as it does (with `follow`, every redirect within the site, as a browser does); gives up
// after ten seconds.
inline SimReply simRequest(const QByteArray& verb, const QString& url, const QByteArray& body = QByteArray(),
                           const QByteArray& type = "application/x-www-form-urlencoded", bool follow = false)
{
    QNetworkRequest request{QUrl(url)};
    if (follow)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, type);
    QNetworkReply* reply = transferNetwork().sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    SimReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    return out;
}

// A page as its reader sees it, without the tags and comments that mark its values for the program
// (<SPAN class=...>, <I>, <DIV class=...> and their ends, <!--...-->).
inline QString withoutMarkers(const QString& page)
{
    static const QRegularExpression marks(
        QStringLiteral("<SPAN class=\"[^\"]*\">|</SPAN>|<I>|</I>|<DIV class=\"[^\"]*\">|</DIV>|<!--[^>]*-->"));
    return QString(page).remove(marks);
}

} // namespace bm::webtest
