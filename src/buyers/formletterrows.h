#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QString>

#include <optional>
#include <vector>

namespace bm {

// The form letters' rows of the status table (column 0 title, 1 status, 2 subject, 3 icon key) as the
// form-letter editor changes them, the codes its Insert menu types, and the five default letters.

// One item of the Insert menu: its name, its caption and the code it types; a code that stands on a
// line of its own is typed between two line breaks.
struct FormLetterCodeItem {
    const char* name;
    const char* caption;
    const char* code;
    bool ownLine = false;
};
const std::vector<FormLetterCodeItem>& formlettercodes();

// Why a title cannot be given to the letter of row `row` (-1 for a new letter): empty when it can.
// A title is taken when another letter's title is the same, letter case and the blanks at its ends
// ignored, or when the two titles would share one body file (their safe file names alike, letter
// case ignored: "Paid Out" and "Paid_Out").
enum class TitleRefusal { None, Missing, Exists, SharesFile };
TitleRefusal titlerefusal(const Grid& table, const QString& title, int row);
// The letter whose file a title would share, for the message; empty when none.
QString titlesharingfile(const Grid& table, const QString& title, int row);

// A new letter, appended: its title and subject trimmed, its status and icon key as given.
void addletterrow(Grid& table, const QString& title, const QString& status, const QString& subject,
                  const QString& iconkey);
// The letter of row `row` stored over: title, status and subject trimmed.
void storeletterrow(Grid& table, int row, const QString& title, const QString& status, const QString& subject,
                    const QString& iconkey);
// Whether a row other than `row` has that status.
bool moreitems(const Grid& table, int row, const QString& status);
// Deletes the letter of row `row` whose status is `status` (as the editor shows it): the row goes
// when the status goes with it, when it has none or when another row keeps it; otherwise the row
// stays as a status-only row (title and subject emptied, its status and icon kept). Answers whether
// the row went.
bool deleteletterrow(Grid& table, int row, const QString& status, bool deletestatus);
// The first row whose title is exactly `title`, or -1.
int letterrow(const Grid& table, const QString& title);

// Writes the body of each default letter (Address_Request.txt, Congratulatory.txt, Item_Shipped.txt,
// Not_Paid.txt, Payment_Received.txt) into \FormLetters\ where it is missing; an existing file is left
// as it is. Answers the first body that could not be written, as the one box for the start to show
// ("Error Creating Default Formletters"); the others are still tried.
std::optional<Failure> createdefaultformletters();

} // namespace bm
