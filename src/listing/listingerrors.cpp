/*
 * Turns an exception into the numbered message the seller sees. listingFailure picks the number
 * and text and builds the failure, and showlistingerror passes that result straight to a message
 * box. Only table file errors are told apart, by their kind.
 */
#include "listing/listingerrors.h"

#include "core/helpers.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"

#include <QFileInfo>

namespace bm {

Failure listingFailure(const std::exception& error, const QString& title, KeepDamaged keep)
{
    int number = 5;
    QString description = QString::fromUtf8(error.what());
    if (const auto* file = dynamic_cast<const TableFileError*>(&error)) {
        description = file->message();
        switch (file->kind()) {
        case TableFileError::Kind::Damaged:
            number = 62;
            if (keep == KeepDamaged::Aside) {
                // This acts on the disk while the message is being built, so calling the function
                // is enough to move the file. An empty result means no copy was kept, and the
                // message then says nothing of one.
                const QString aside = keepDamagedFileAside(file->fileName());
                if (!aside.isEmpty())
                    description += QStringLiteral(" It was kept as %1.").arg(QFileInfo(aside).fileName());
            }
            break;
        case TableFileError::Kind::Unreadable:
            // The file is looked for now, after the failure: 75 if it is there, 53 if not.
            number = QFileInfo::exists(file->fileName()) ? 75 : 53;
            break;
        case TableFileError::Kind::Unwritable:
            number = 75;
            break;
        }
    }
    return Failure::inMessageBox(QStringLiteral("Error #") + QString::number(number) + QStringLiteral(" | ") + description,
                                 title, MsgIcon::Exclamation);
}

void showlistingerror(const std::exception& error, const QString& title, KeepDamaged keep)
{
    // Kept for the inventory's loads and saves, whose many callers below the windows have no
    // command to hand the failure to yet; every converted caller uses listingFailure.
    const Failure failure = listingFailure(error, title, keep);
    dialogs().message(failure.text, failure.title, MsgButtons::OkOnly, failure.icon);
}

} // namespace bm
