#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

// The body of a form letter lives in \FormLetters\<safe title>.txt, written as UTF-8. The file ends
// with the one CR LF its writer adds, and the reader gives the body without it: a body read and
// written back leaves a UTF-8 file byte for byte as it was. A body an earlier version wrote as
// 8-bit Windows text (bytes that are not valid UTF-8) is read as Windows-1252 and written back as
// UTF-8.
QString formletterpath(const QString& title);
// The body of the letter titled `title`; empty when it has no file. Throws TableFileError when the
// file exists but cannot be read.
QString readformletter(const QString& title);
// Writes `body` and one CR LF as the letter's file; an empty body changes nothing. Throws
// TableFileError when the file cannot be written (the old file is then untouched).
void writeformletter(const QString& title, const QString& body);

// What the form-letter editor shows for one letter.
struct FormLetterEditorState {
    QStringList titles;        // every letter title, in table order
    QStringList statuses;      // the statuses, each once, "Completed" once, then one empty entry
    QString title;
    int statusIndex = -1;      // the entry of the letter's status; -1 selects nothing
    QString body;
    QString subject;
};

// The editor's contents for `nodeKey` ("FL-" and a title; any text without "FL-" means the first
// letter of the table). nodeKey holds the bare title afterwards, also when no row has that title;
// that throws std::runtime_error.
FormLetterEditorState editorStateForLetter(const Grid& table, QString& nodeKey);
// Opens the form-letter editor on one letter; nodeKey holds the bare title afterwards. Answers why
// it could not be opened, for the main window to show.
std::optional<Failure> editformletter(QString& nodeKey);

} // namespace bm
