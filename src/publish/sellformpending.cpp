// The description builder and the local preview are being written beside the sell form; until they
// are in, posting sends the listing's own description text and the local preview says it is missing.
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "platform/grid.h"

#include <QString>

namespace bm {

QString composedescription(const Grid& poster)
{
    return poster.TextMatrix(postrow::Description, kValueCol);
}

void previewlisting()
{
    postermodel().setStatusText(QStringLiteral("The local preview is not available in this version yet"));
}

} // namespace bm
