/*
 * Stores form-letter bodies as text files and gathers what their editor shows. When a letter is
 * opened, editformletter has editorStateForLetter turn the node key into a title and collect the
 * lists, status and subject from the grid, then reads the body from disk by that title and hands
 * everything to the buyers' window hook. Exceptions from those steps end there as a Failure for
 * the caller to show.
 */
#include "core/formletters.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/statustable.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace bm {

QString formletterpath(const QString& title)
{
    // A title such as "Re: sale" gives Re__sale.txt, and a slash in a title cannot lead into
    // another folder.
    return g().apppath + QStringLiteral("/FormLetters/") + safefilename(title) + QStringLiteral(".txt");
}

QString readformletter(const QString& title)
{
    const QString path = formletterpath(title);
    QFile file(path);
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    QByteArray bytes = file.readAll();
    // Only one CR LF is cut, so a body that ends with its own line break keeps it: "Hi\r\n\r\n"
    // gives "Hi\r\n".
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    return decodeUtf8OrWindows1252(bytes);
}

void writeformletter(const QString& title, const QString& body)
{
    if (body.isEmpty())
        return;
    const QString path = formletterpath(title);
    // The folder has to be there before the file can be written into it.
    makePrivateFolder(QFileInfo(path).absolutePath());
    writeFileAtomically(path, body.toUtf8() + QByteArrayLiteral("\r\n"));
}

FormLetterEditorState editorStateForLetter(const Grid& table, QString& nodeKey)
{
    if (!nodeKey.contains(QLatin1String("FL-"))) {
        for (int r = 0; r < table.Rows(); ++r) {
            const QString trimmed = table.TextMatrix(r, 0).trimmed();
            if (!trimmed.isEmpty()) {
                nodeKey = QStringLiteral("FL-") + trimmed;
                break;
            }
        }
    }
    FormLetterEditorState state;
    const qsizetype at = nodeKey.indexOf(QLatin1String("FL-"));
    // A key without "FL-" (no letter in the table) is read from its third character on.
    state.title = at >= 0 ? nodeKey.mid(at + 3) : nodeKey.mid(2);
    nodeKey = state.title;

    int row = -1;
    // The loop stops at the first match, so of two rows with the same title the upper one gives
    // the status and subject.
    for (int r = 0; r < table.Rows() && row < 0; ++r)
        if (table.TextMatrix(r, 0) == state.title)
            row = r;
    if (row < 0)
        throw std::runtime_error("No form letter is titled \"" + state.title.toStdString() + "\"");
    const QString status = table.TextMatrix(row, 1);
    state.subject = table.TextMatrix(row, 2);

    for (int r = 0; r < table.Rows(); ++r) {
        if (!table.TextMatrix(r, 0).trimmed().isEmpty())
            state.titles.append(table.TextMatrix(r, 0));
        const QString trimmedStatus = table.TextMatrix(r, 1).trimmed();
        if (!trimmedStatus.isEmpty() && !state.statuses.contains(trimmedStatus))
            state.statuses.append(trimmedStatus);
    }
    if (!state.statuses.contains(QStringLiteral("Completed")))
        state.statuses.append(QStringLiteral("Completed"));
    // The empty entry comes last and is what a letter without a status selects: with "Open",
    // "Completed" and "" its index is 2.
    state.statuses.append(QString());
    state.statusIndex = static_cast<int>(state.statuses.indexOf(status));
    return state;
}

std::optional<Failure> editformletter(QString& nodeKey)
{
    try {
        const FormLetterEditorState state = editorStateForLetter(brindgrid(), nodeKey);
        const QString body = readformletter(state.title);
        // While this optional hook is unfilled the call does nothing, and the answer is still
        // empty, meaning no failure.
        hooks().buyers.showformletterform(state.titles, state.statuses, state.title, state.statusIndex, body, state.subject);
    } catch (const TableFileError& e) {
        return Failure::inMessageBox(QStringLiteral("Error #75 | ") + e.message(), QStringLiteral("Error Editing Formletter"),
                                     MsgIcon::Exclamation);
    } catch (const std::exception& e) {
        return Failure::inMessageBox(QStringLiteral("Error #9 | ") + QString::fromUtf8(e.what()),
                                     QStringLiteral("Error Editing Formletter"), MsgIcon::Exclamation);
    }
    return std::nullopt;
}

} // namespace bm
