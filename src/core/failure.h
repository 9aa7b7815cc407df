#pragma once

#include "platform/prompttypes.h"

#include <QString>

#include <functional>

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
    // The question the box leads to, asked after it by the command that shows it, or the page it
    // leads to, opened once the seller has read the box.
    enum class Offer {
        Nothing,
        RestoreBackup, // a folder that could not be read: the backup's restore is offered
        OpenPage,      // `page` (an address or a local file) is opened in its program
    };

    Box box = Box::ErrorBox;
    int number = 0; // ErrorBox and FailureBox: the error number shown
    QString title;
    QString text; // shown exactly as given, after "Error #" number " | " in the error and failure boxes
    MsgIcon icon = MsgIcon::Critical;
    Offer offer = Offer::Nothing;
    QString page; // OpenPage: what is opened after the box

    static Failure inErrorBox(int number, const QString& text, const QString& title)
    {
        return {Box::ErrorBox, number, title, text, MsgIcon::Critical, Offer::Nothing, {}};
    }
    static Failure inFailureBox(int number, const QString& text, const QString& title)
    {
        return {Box::FailureBox, number, title, text, MsgIcon::Exclamation, Offer::Nothing, {}};
    }
    static Failure inMessageBox(const QString& text, const QString& title, MsgIcon icon = MsgIcon::Exclamation)
    {
        return {Box::Message, 0, title, text, icon, Offer::Nothing, {}};
    }
    // A table file that could not be read or written, as an error box: 62 damaged, 53 missing, 75 else.
    static Failure ofTableFile(const TableFileError& e, const QString& title);

    // The same failure with a sentence after its text: what it means for the run that met it.
    Failure followedBy(const QString& sentence) const;
    // The same failure leading to `page`, opened after its box (eBay's answer, the update page).
    Failure openingAfter(const QString& page) const;
    // The text as the box shows it.
    QString shownText() const;

    bool operator==(const Failure&) const = default;
};

// For a run that meets something the seller must hear before it goes on (a notice before the effect
// it warns of, the sign-in's stop before the items are read anyway): the command hands it in, filled
// with its window's showFailure, and the run calls it there. Everything else still comes back in
// the run's result, shown after it.
using FailureTeller = std::function<void(const Failure&)>;

} // namespace bm
