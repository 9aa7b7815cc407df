/*
 * Derives failures from a table file error or from another failure, working on a copy so the
 * original stays unchanged and calls can be chained.
 */
#include "core/failure.h"

#include "core/folderstore.h"
#include "platform/tablefile.h"

namespace bm {

Failure Failure::ofTableFile(const TableFileError& e, const QString& title)
{
    return inErrorBox(tablefileerrornumber(e), e.message(), title);
}

Failure Failure::followedBy(const QString& sentence) const
{
    Failure out = *this;
    // Only a space joins them, so the text must already end its own sentence.
    out.text += QLatin1Char(' ') + sentence;
    return out;
}

Failure Failure::openingAfter(const QString& opened) const
{
    Failure out = *this;
    out.offer = Offer::OpenPage;
    out.page = opened;
    return out;
}

QString Failure::shownText() const
{
    if (box == Box::Message)
        return text;
    // Number 62 with text "Damaged." gives "Error #62 | Damaged."
    return QStringLiteral("Error #") + QString::number(number) + QStringLiteral(" | ") + text;
}

} // namespace bm
