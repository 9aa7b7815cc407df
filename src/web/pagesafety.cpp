#include "web/pagesafety.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "web/netform.h"
#include "web/webglobals.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

namespace bm {

namespace pagesafety_detail {

// Elements removed with everything inside them: what they hold is code, or only shown where the
// element itself would run.
bool dropsContent(const QString& tag)
{
    return tag == QLatin1String("script") || tag == QLatin1String("iframe") || tag == QLatin1String("object")
           || tag == QLatin1String("applet") || tag == QLatin1String("frameset") || tag == QLatin1String("noembed")
           || tag == QLatin1String("noscript") || tag == QLatin1String("noframes") || tag == QLatin1String("xmp");
}

// Elements whose content a browser reads as text up to their end tag, wherever that end tag
// stands (also inside what reads as an attribute elsewhere). Their content is kept as text, with
// each "<" written as "&lt;", so that no end tag but the real one can close them, and nothing in
// them becomes markup where a browser reads them as markup after all (inside SVG).
bool keepsTextOnly(const QString& tag)
{
    return tag == QLatin1String("style") || tag == QLatin1String("title") || tag == QLatin1String("textarea");
}

// Where a browser ends such an element: the first "</" and its name followed by a blank, "/" or
// ">" and closed by a ">"; the end of the page when there is none.
qsizetype textEnd(const QString& page, const QString& tag, qsizetype from)
{
    const QString opener = QStringLiteral("</") + tag;
    for (qsizetype at = page.indexOf(opener, from, Qt::CaseInsensitive); at >= 0;
         at = page.indexOf(opener, at + 1, Qt::CaseInsensitive)) {
        const qsizetype next = at + opener.size();
        if (next < page.size()) {
            const QChar c = page[next];
            if (c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ' || c == u'/' || c == u'>') {
                // An end tag the page never closes with ">" ends nothing: the text runs to the end.
                return page.indexOf(u'>', next) >= 0 ? at : page.size();
            }
        }
    }
    return page.size();
}

// Elements removed on their own (they have no content, or their content is harmless).
bool dropsTag(const QString& tag)
{
    return tag == QLatin1String("frame") || tag == QLatin1String("embed") || tag == QLatin1String("param")
           || tag == QLatin1String("base") || tag == QLatin1String("set") || tag == QLatin1String("animate");
}

// Character references as a browser reads them inside an attribute ("&#106;", "&#x6A", "&colon;"),
// so that an address cannot hide its scheme behind them.
QString decodeReferences(const QString& value)
{
    // A numeric reference takes all its digits, leading zeros too, as a browser reads it.
    static const QRegularExpression reference(
        QStringLiteral("&(#[xX]([0-9A-Fa-f]+)|#([0-9]+)|([A-Za-z]{2,8}));?"));
    static const QHash<QString, QString> named = {
        {QStringLiteral("colon"), QStringLiteral(":")},    {QStringLiteral("tab"), QStringLiteral("\t")},
        {QStringLiteral("newline"), QStringLiteral("\n")}, {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},       {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},    {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("sol"), QStringLiteral("/")},      {QStringLiteral("lpar"), QStringLiteral("(")},
        {QStringLiteral("rpar"), QStringLiteral(")")},
    };
    QString out;
    qsizetype from = 0;
    for (auto it = reference.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(value).mid(from, m.capturedStart() - from);
        const bool hex = m.capturedLength(2) > 0;
        if (hex || m.capturedLength(3) > 0) {
            QString digits = m.captured(hex ? 2 : 3);
            while (digits.size() > 1 && digits.front() == u'0')
                digits.remove(0, 1);
            bool ok = false;
            const uint code = digits.size() <= 8 ? digits.toUInt(&ok, hex ? 16 : 10) : 0;
            // What names no character is read as the replacement character.
            const bool valid = ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
            const char32_t character = valid ? code : 0xFFFD;
            out += QString::fromUcs4(&character, 1);
        } else {
            out += named.value(m.captured(4).toLower(), m.captured(0));
        }
        from = m.capturedEnd();
    }
    out += QStringView(value).mid(from);
    return out;
}

// An address is kept when it is relative or of a scheme that only leads to a page or a message.
bool unsafeAddress(const QString& value)
{
    // Browsers ignore blanks and control characters inside the scheme ("java\tscript:").
    QString squeezed;
    for (const QChar c : decodeReferences(value)) {
        if (c.unicode() > 0x20)
            squeezed += c.toLower();
    }
    const qsizetype colon = squeezed.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    for (const QChar c : QStringView(squeezed).left(colon)) {
        if (c == u'/' || c == u'?' || c == u'#')
            return false; // the colon is past the scheme's place: a relative address
    }
    static const QStringList safe = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                     QStringLiteral("ftp")};
    return !safe.contains(squeezed.left(colon));
}

struct Attribute {
    QString name;  // lower case
    QString text;  // as written, with its value
    QString value; // without quotes
};

// Reads the attributes of a tag from `at` (after its name) to its ">"; answers where it ended.
qsizetype readAttributes(const QString& page, qsizetype at, std::vector<Attribute>& out, bool& selfClosing)
{
    const qsizetype n = page.size();
    while (at < n) {
        while (at < n && (page[at].isSpace() || page[at] == u'/')) {
            selfClosing = page[at] == u'/';
            ++at;
        }
        if (at >= n || page[at] == u'>')
            return at;
        selfClosing = false;
        const qsizetype start = at;
        while (at < n && !page[at].isSpace() && page[at] != u'>' && page[at] != u'=' && page[at] != u'/')
            ++at;
        if (at == start) {
            // A stray "=": no attribute; it goes, so that it cannot join the next one's name.
            ++at;
            continue;
        }
        Attribute a;
        a.name = page.mid(start, at - start).toLower();
        qsizetype look = at;
        while (look < n && page[look].isSpace())
            ++look;
        if (look < n && page[look] == u'=') {
            at = look + 1;
            while (at < n && page[at].isSpace())
                ++at;
            if (at < n && (page[at] == u'"' || page[at] == u'\'')) {
                const QChar quote = page[at];
                const qsizetype close = page.indexOf(quote, at + 1);
                const qsizetype stop = close < 0 ? n : close;
                a.value = page.mid(at + 1, stop - at - 1);
                at = close < 0 ? n : close + 1;
            } else {
                const qsizetype vstart = at;
                while (at < n && !page[at].isSpace() && page[at] != u'>')
                    ++at;
                a.value = page.mid(vstart, at - vstart);
            }
        }
        a.text = page.mid(start, at - start);
        out.push_back(a);
    }
    return at;
}

bool isAddressAttribute(const QString& name)
{
    static const QStringList names = {
        QStringLiteral("href"),       QStringLiteral("src"),    QStringLiteral("action"),
        QStringLiteral("formaction"), QStringLiteral("data"),   QStringLiteral("background"),
        QStringLiteral("lowsrc"),     QStringLiteral("dynsrc"), QStringLiteral("codebase"),
        QStringLiteral("xlink:href"), QStringLiteral("poster"), QStringLiteral("srcdoc")};
    return names.contains(name);
}

} // namespace pagesafety_detail

QString defusehtml(const QString& page)
{
    namespace psd = pagesafety_detail;
    QString out;
    out.reserve(page.size());
    const qsizetype n = page.size();
    qsizetype at = 0;
    while (at < n) {
        const qsizetype lt = page.indexOf(QLatin1Char('<'), at);
        if (lt < 0) {
            out += QStringView(page).mid(at);
            break;
        }
        out += QStringView(page).mid(at, lt - at);
        // Comments go (a conditional comment carries markup some browsers run, and browsers end a
        // comment in more ways than one); a document type stays; other declarations go.
        if (QStringView(page).mid(lt).startsWith(QLatin1String("<!--"))) {
            const qsizetype close = page.indexOf(QLatin1String("-->"), lt + 4);
            at = close < 0 ? n : close + 3;
            continue;
        }
        if (QStringView(page).mid(lt).startsWith(QLatin1String("<!"))
            || QStringView(page).mid(lt).startsWith(QLatin1String("<?"))) {
            const qsizetype close = page.indexOf(QLatin1Char('>'), lt);
            const qsizetype stop = close < 0 ? n : close + 1;
            const QStringView declaration = QStringView(page).mid(lt, stop - lt);
            if (declaration.startsWith(QLatin1String("<!doctype"), Qt::CaseInsensitive) && close >= 0)
                out += declaration;
            at = stop;
            continue;
        }
        qsizetype p = lt + 1;
        const bool closing = p < n && page[p] == u'/';
        if (closing)
            ++p;
        const qsizetype nameStart = p;
        while (p < n && (page[p].isLetterOrNumber() || page[p] == u'-' || page[p] == u':'))
            ++p;
        if (p == nameStart || !page[nameStart].isLetter()) {
            // Not a tag ("a < b"): written as text, so that nothing removed after it can join it
            // into a tag.
            out += QLatin1String("&lt;");
            at = lt + 1;
            continue;
        }
        const QString tag = page.mid(nameStart, p - nameStart).toLower();
        std::vector<psd::Attribute> attributes;
        bool selfClosing = false;
        const qsizetype end = psd::readAttributes(page, p, attributes, selfClosing);
        const qsizetype after = end < n ? end + 1 : n;
        if (psd::dropsContent(tag)) {
            at = after;
            if (!closing && !selfClosing) {
                // Everything up to the matching end tag (or the end of the page) goes.
                const qsizetype close = page.indexOf(QStringLiteral("</") + tag, after, Qt::CaseInsensitive);
                if (close < 0) {
                    at = n;
                } else {
                    const qsizetype gt = page.indexOf(QLatin1Char('>'), close);
                    at = gt < 0 ? n : gt + 1;
                }
            }
            continue;
        }
        if (psd::dropsTag(tag)) {
            at = after;
            continue;
        }
        if (tag == QLatin1String("meta") && !closing) {
            bool refresh = false;
            for (const psd::Attribute& a : attributes) {
                if (a.name == QLatin1String("http-equiv")
                    && psd::decodeReferences(a.value).trimmed().compare(QLatin1String("refresh"), Qt::CaseInsensitive)
                           == 0)
                    refresh = true;
            }
            if (refresh) {
                at = after;
                continue;
            }
        }
        out += QLatin1Char('<');
        if (closing)
            out += QLatin1Char('/');
        out += page.mid(nameStart, p - nameStart);
        for (const psd::Attribute& a : attributes) {
            if (a.name.startsWith(QLatin1String("on")))
                continue;
            if (a.name == QLatin1String("style") && a.value.contains(QLatin1String("expression"), Qt::CaseInsensitive))
                continue;
            if (psd::isAddressAttribute(a.name) && psd::unsafeAddress(a.value))
                continue;
            out += QLatin1Char(' ') + a.text;
        }
        if (selfClosing)
            out += QLatin1String(" /");
        if (end < n)
            out += QLatin1Char('>');
        at = after;
        if (!closing && end < n && psd::keepsTextOnly(tag)) {
            // A "/>" does not end these elements in a browser either.
            const qsizetype close = psd::textEnd(page, tag, after);
            QString text = page.mid(after, close - after);
            out += text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
            at = close;
        }
    }
    return out;
}

namespace pagesafety_detail {

// The defused copy written; its path, empty when it could not be written.
QString writeShownCopy(const QString& name, const QString& page)
{
    TroubleshootingDump(name, page);
    const QString file = QFileInfo(troubleshootingPath(name)).fileName();
    const QString folder = g().apppath + QStringLiteral("/Troubleshooting/Shown");
    const QString path = folder + QLatin1Char('/') + file;
    try {
        makePrivateFolder(folder);
        writeFileAtomically(path, maskSecrets(defusehtml(page)).toUtf8());
    } catch (const std::exception&) {
        return QString();
    }
    return path;
}

} // namespace pagesafety_detail

QString showreceivedpage(const QString& name, const QString& page)
{
    const QString path = pagesafety_detail::writeShownCopy(name, page);
    if (!path.isEmpty())
        shellx(QUrl::fromLocalFile(path).toString(), QStringLiteral("open"));
    return path;
}

QString keepReceivedPage(const QString& name, const QString& page)
{
    const QString path = pagesafety_detail::writeShownCopy(name, page);
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

} // namespace bm
