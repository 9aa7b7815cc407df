#pragma once

#include "platform/prompttypes.h"

#include <QString>

namespace bm {

class TableFileError;

// What the seller must be told about a step that did not go through, as the work hands it to the
// command that started it: the work opens no box, and the command in ui/ shows the failure once
// (showFailure, dialogs/failurebox.h). A step answers it in its typed result (a run's outcome,
// std::optional<Failure> for a step that answers nothing else); a run that goes on after something
// the seller must hear (addresses that could not be stored) keeps it in its result's `told`, in the
// order met. One failure is one Failure: a step that hands on the failure of a step below it adds to
// its text what that means for the run ("No payment was processed."), never a second Failure.
struct Failure {
    // As the shorthands of platform/dialogs.h show them, so a box moves out of the work unchanged:
    // inErrorBox is showErrorBox's box, inFailureBox showFailureBox's, inMessageBox an OK-only msgbox.
    enum class Box {
        ErrorBox,   // "Error #" number " | " text, the critical icon: an operation that failed
        FailureBox, // the same with the exclamation icon: a failure the operation stops on
        Message,    // the text alone, with its own icon
    };
    // The question the box leads to, asked after it by the command that shows it.
    enum class Offer {
        Nothing,
        RestoreBackup, // a folder that could not be read: the backup's restore is offered
    };

    Box box = Box::ErrorBox;
    int number = 0; // ErrorBox and FailureBox: the error number shown
    QString title;
    QString text; // shown exactly as given, after "Error #" number " | " in the error and failure boxes
    MsgIcon icon = MsgIcon::Critical;
    Offer offer = Offer::Nothing;

    static Failure inErrorBox(int number, const QString& text, const QString& title)
    {
        return {Box::ErrorBox, number, title, text, MsgIcon::Critical, Offer::Nothing};
    }
    static Failure inFailureBox(int number, const QString& text, const QString& title)
    {
        return {Box::FailureBox, number, title, text, MsgIcon::Exclamation, Offer::Nothing};
    }
    static Failure inMessageBox(const QString& text, const QString& title, MsgIcon icon = MsgIcon::Exclamation)
    {
        return {Box::Message, 0, title, text, icon, Offer::Nothing};
    }
    // A table file that could not be read or written, as an error box: 62 damaged, 53 missing, 75 else.
    static Failure ofTableFile(const TableFileError& e, const QString& title);

    // The same failure with a sentence after its text: what it means for the run that met it.
    Failure followedBy(const QString& sentence) const;
    // The text as the box shows it.
    QString shownText() const;

    bool operator==(const Failure&) const = default;
};

} // namespace bm
