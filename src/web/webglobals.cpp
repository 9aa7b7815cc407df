#include "web/webglobals.h"

#include "core/globals.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/textvalues.h"
#include "platform/transfer.h"
#include "web/ebayvars.h"
#include "web/pagetext.h"

#include <QTimeZone>
#include <QUrl>

#include <algorithm>

namespace bm {

namespace webglobals_detail {

WebGlobals& instance()
{
    static WebGlobals globals;
    return globals;
}

QStringList& secrets()
{
    static QStringList list;
    return list;
}

// Percent-escapes with lower-case hex digits, as some encoders write them.
QString lowerHexEscapes(const QString& encoded)
{
    QString out = encoded;
    for (qsizetype i = 0; i + 2 < out.size(); ++i) {
        if (out[i] == u'%') {
            out[i + 1] = out[i + 1].toLower();
            out[i + 2] = out[i + 2].toLower();
        }
    }
    return out;
}

// A secret in every spelling the program sends it in or a page can show it in: as typed; percent-
// encoded by urlencode and by the standard encoding (either case of hex digits); form-encoded with
// "+" for a space; HTML-escaped (each way of writing the apostrophe); and its UTF-8 bytes read as
// Windows-1252, as a page without a declared charset is read.
void addForms(QStringList& list, const QString& value)
{
    if (value.isEmpty())
        return;
    const QString standard = QString::fromLatin1(QUrl::toPercentEncoding(value));
    const QString ours = urlencode(value);
    QStringList forms = {value, ours, standard};
    for (const QString& encoded : {ours, standard}) {
        QString form = encoded;
        form.replace(QStringLiteral("%20"), QStringLiteral("+"));
        forms << form << lowerHexEscapes(encoded) << lowerHexEscapes(form);
    }
    const QString misread = decodeWindows1252(value.toUtf8());
    for (const QString& text : {value, misread}) {
        forms << text;
        const QString escaped = text.toHtmlEscaped();
        forms << escaped;
        for (const char* apostrophe : {"&#39;", "&#039;", "&#x27;", "&apos;"}) {
            QString form = escaped;
            forms << form.replace(QLatin1Char('\''), QLatin1String(apostrophe));
        }
    }
    for (const QString& form : forms) {
        if (!form.isEmpty() && !list.contains(form))
            list.append(form);
    }
}

// The text the way the server reads it: every percent-escape decoded (as UTF-8 and as Windows-1252),
// with and without "+" read as a space.
QStringList decodedReadings(const QString& text)
{
    QStringList readings = {text};
    QString plusAsSpace = text;
    plusAsSpace.replace(QLatin1Char('+'), QLatin1Char(' '));
    for (const QString& form : {text, plusAsSpace}) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(form.toUtf8());
        readings << QString::fromUtf8(bytes) << decodeWindows1252(bytes);
    }
    readings.removeDuplicates();
    return readings;
}

// The registered secrets and the stored passwords, which are masked even where no caller registered
// them. Longest first, so that a secret inside another is not masked half.
QStringList allSecrets()
{
    QStringList list = secrets();
    addForms(list, settings().ebaypassword);
    addForms(list, settings().paypalpassword);
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return list;
}

} // namespace webglobals_detail

WebGlobals& webg()
{
    return webglobals_detail::instance();
}

void resetWebGlobals()
{
    webglobals_detail::instance() = WebGlobals{};
    webglobals_detail::secrets().clear();
    clearebayvars();
}

QString updateebayclock()
{
    const QDateTime local = clock().now();
    const QDateTime shifted = QDateTime(local.date(), local.time(), Qt::UTC).addSecs(qint64(g().ebayhouroffset) * 3600);
    webg().ebayclock = formatDateTimeText(shifted);
    return webg().ebayclock;
}

void registerSecret(const QString& value)
{
    QStringList& list = webglobals_detail::secrets();
    webglobals_detail::addForms(list, value);
}

QString maskSecrets(const QString& text)
{
    QString out = text;
    for (const QString& secret : webglobals_detail::allSecrets())
        out.replace(secret, QString(secret.size(), QLatin1Char('*')));
    return out;
}

bool carriesSecret(const QString& text)
{
    const QStringList secrets = webglobals_detail::allSecrets();
    for (const QString& reading : webglobals_detail::decodedReadings(text)) {
        for (const QString& secret : secrets) {
            if (reading.contains(secret))
                return true;
        }
    }
    return false;
}

} // namespace bm
