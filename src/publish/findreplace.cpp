/*
 * Replaces text in one field of the selected inventory listings. The field's name is first turned
 * into a listing row, then a callback passed to the shared rewrite loop edits one listing at a
 * time through the plain text replacement. For a title, the callback can refuse the step, or give
 * it a new path and a follow-up that renames the inventory record.
 */
#include "publish/findreplace.h"

#include "inventory/inventorygrid.h"
#include "inventory/inventoryposter.h"
#include "inventory/massedit.h"
#include "listing/postertable.h"
#include "publish/massedits.h"

#include <QRegularExpression>

namespace bm {

QString replaceoccurrences(const QString& text, const FindReplaceRule& rule)
{
    // Qt finds an empty search text between all characters, so the replacement would be inserted
    // throughout.
    if (rule.find.isEmpty())
        return text;
    const Qt::CaseSensitivity cs = rule.matchcase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!rule.wholewords)
        return QString(text).replace(rule.find, rule.replace, cs);
    // A word is letters, digits and underscores in any script: a match may not touch one on either side.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!rule.matchcase)
        options |= QRegularExpression::CaseInsensitiveOption;
    // Lookarounds rather than \b let a text that starts with a sign match: "$5" is found in "only
    // $5" but not in "$50".
    const QRegularExpression pattern(QStringLiteral("(?<!\\w)") + QRegularExpression::escape(rule.find)
                                         + QStringLiteral("(?!\\w)"),
                                     options);
    // Pieced together by hand so the replacement stays literal: Qt's own regex replace would read
    // "\1" in it as a captured group.
    QString result;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(from, match.capturedStart() - from);
        result += rule.replace;
        from = match.capturedEnd();
    }
    result += QStringView(text).mid(from);
    return result;
}

int findreplacerow(const QString& field)
{
    if (field == QLatin1String("Title"))
        return postrow::Title;
    if (field == QLatin1String("Description"))
        return postrow::Description;
    if (field == QLatin1String("PIC URL"))
        return postrow::PicUrl;
    if (field == QLatin1String("Gallery Image"))
        return postrow::Gallery;
    return -1;
}

std::vector<Failure> replaceInSelected(const QString& field, const FindReplaceRule& rule)
{
    if (!inventoryselectionshown())
        return {};
    const int listingrow = findreplacerow(field);
    const MassRewrite done = rewriteselectedlistings(
        QStringLiteral("the find and replace"), [&](Grid& listing, int row, const QString&, ListingRewrite& step) {
            if (listingrow < 0)
                return;
            const QString text = replaceoccurrences(listing.TextMatrix(listingrow, kValueCol), rule);
            if (listingrow == postrow::Title) {
                Grid& inventory = inventorygrid();
                const QString type = invcell(inventory, row, invcol::Type);
                // Titles in which nothing matched pass through these checks too.
                if (text.trimmed().isEmpty()) {
                    step.refused = QStringLiteral("the title would be empty");
                    return;
                }
                // Two records never share one listing file.
                if (inventoryrowoffile(inventory, text, type, row) >= 0) {
                    step.refused = QStringLiteral("another item has the title ") + text.trimmed();
                    return;
                }
                step.path = inventorylistingpath(text, type);
                // Row and text are captured by value, since both are gone once this callback
                // returns.
                step.saved = [&inventory, row, text] { setinvcell(inventory, row, invcol::Item, text); };
            }
            listing.setTextMatrix(listingrow, kValueCol, text);
        });
    if (!done.saved)
        return {};
    return massRewriteTold(done, donemessage(done), QStringLiteral("Find & Replace Complete"));
}

} // namespace bm
