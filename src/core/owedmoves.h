#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace bm {

// The moves a run of invoices owes: a record whose new status sends it to another folder stays in the
// shown folder until the run ends, so the moves are written down (\Data\owedmoves.journal) before the
// shown folder is saved with the new statuses. A program killed before the run's end finishes them at
// its next start (finishowedmoves); nothing else reads the file.
//
// The file is a first line "BMOWEDMOVES<TAB>2<TAB>shown folder", then notes, each what one invoice
// changed: "M<TAB><payload bytes><TAB><SHA-256 of the payload, hex>" and the payload, a line per
// record "key<TAB>folder" (cells escaped as in a table file; an empty folder: the record stays). A
// record's last note wins; a note whose length or checksum does not hold (an append a kill cut short)
// ends what is read, so the list is what the last whole note left, and the shown folder was saved
// only after that note was on the disk. A list written as a table file (version 1, "BMOWEDMOVES",
// "1" and the shown folder in its first row) is still read.
struct OwedMove {
    QString key;
    QString folderKey;   // empty in a note: the record no longer moves
    bool operator==(const OwedMove&) const = default;
};
struct OwedMoves {
    QString shownKey;
    std::vector<OwedMove> moves;
    bool operator==(const OwedMoves&) const = default;
};
QString owedmovespath();
// Writes the whole list at once, atomically (an empty one removes the file); throws TableFileError.
void writeowedmoves(const OwedMoves& owed);
// Appends the moves that changed since the list was written (an empty folderKey: the record stays) as
// one note, synced before it returns; a note that fails leaves the list as it was. Throws TableFileError.
void appendowedmoves(const std::vector<OwedMove>& changed);
// The moves, each record once (as first spelt, where its last note sends it; those that stay are
// left out), in the order records were first noted. Nothing when there is no file; throws
// TableFileError(Damaged) for a file that is no list of moves.
std::optional<OwedMoves> readowedmoves();

} // namespace bm
