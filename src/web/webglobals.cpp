#include "web/webglobals.h"

#include "core/globals.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/escapes.h"
#include "platform/textvalues.h"
#include "platform/transfer.h"
#include "web/ebayvars.h"
#include "web/pagetext.h"

#include <QTimeZone>

#include <algorithm>
#include <vector>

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
// "+" for a space; HTML-escaped (each way escapers write the two quotes); and its UTF-8 bytes read as
// Windows-1252, as a page without a declared charset is read.
void addForms(QStringList& list, const QString& value)
{
    if (value.isEmpty())
        return;
    const QString standard = percentEncoded(value);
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
        const QString escaped = htmlText(text);
        forms << escaped;
        // Escapers differ in how they write the two quotes (&#39; with &#34;, &#x27; with &quot;...).
        for (const char* quote : {"&quot;", "&#34;", "&#034;", "&#x22;"}) {
            for (const char* apostrophe : {"'", "&#39;", "&#039;", "&#x27;", "&apos;"}) {
                QString form = escaped;
                form.replace(QLatin1String("&quot;"), QLatin1String(quote));
                forms << form.replace(QLatin1Char('\''), QLatin1String(apostrophe));
            }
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

QStringList& credentials()
{
    static QStringList list;
    return list;
}

// The eBay password and the registered credentials, in every spelling.
// A registered list with the spellings of the stored passwords added, made again only when the list
// or a password changed: every request and every troubleshooting copy asks for it.
struct PasswordForms {
    QStringList registered;
    QStringList passwords;
    QStringList forms;
    bool made = false;
};

QStringList withPasswordForms(PasswordForms& kept, const QStringList& registered, const QStringList& passwords)
{
    if (!kept.made || kept.registered != registered || kept.passwords != passwords) {
        QStringList forms = registered;
        for (const QString& password : passwords)
            addForms(forms, password);
        kept = PasswordForms{registered, passwords, forms, true};
    }
    return kept.forms;
}

QStringList allCredentials()
{
    static PasswordForms kept;
    return withPasswordForms(kept, credentials(), {settings().ebaypassword, settings().paypalpassword});
}

bool carriesAny(const QStringList& values, const QString& text)
{
    for (const QString& reading : decodedReadings(text)) {
        for (const QString& value : values) {
            if (reading.contains(value))
                return true;
        }
    }
    return false;
}

// The registered secrets and the stored passwords, which are masked even where no caller registered
// them.
QStringList allSecrets()
{
    static PasswordForms kept;
    return withPasswordForms(kept, secrets(), {settings().ebaypassword, settings().paypalpassword});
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
    webglobals_detail::credentials().clear();
    clearebayvars();
    installsecretmasking();
}

void installsecretmasking()
{
    setShownTextMask([](const QString& text) { return maskSecrets(text); });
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
    // Every match of every spelling is found in the text as it is, overlapping ones too, and all
    // of them are masked together: masking one match at a time would break up a match that
    // overlaps it and leave the rest of that password in view.
    // A text that carries none (nearly every page a batch keeps a copy of) comes back as it is.
    std::vector<bool> masked;
    for (const QString& secret : webglobals_detail::allSecrets()) {
        for (qsizetype at = text.indexOf(secret); at >= 0; at = text.indexOf(secret, at + 1)) {
            if (masked.empty())
                masked.assign(static_cast<size_t>(text.size()), false);
            std::fill_n(masked.begin() + at, secret.size(), true);
        }
    }
    if (masked.empty())
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (masked[static_cast<size_t>(i)])
            out[i] = QLatin1Char('*');
    }
    return out;
}

bool carriesSecret(const QString& text)
{
    return webglobals_detail::carriesAny(webglobals_detail::allSecrets(), text);
}

void registerCredential(const QString& value)
{
    registerSecret(value);
    webglobals_detail::addForms(webglobals_detail::credentials(), value);
}

bool carriesCredential(const QString& text)
{
    return webglobals_detail::carriesAny(webglobals_detail::allCredentials(), text);
}

} // namespace bm
