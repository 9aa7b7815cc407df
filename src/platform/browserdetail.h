#pragma once

#include <QString>
#include <QStringList>

class QWebEngineProfile;

// What the browser's files share of its insides: the cookie sharing its profile sets up, and the
// arguments of a script run in the page.
namespace bm::browser_detail {

void shareCookies(QWebEngineProfile* profile);
QString jsonArguments(const QStringList& values);

} // namespace bm::browser_detail
