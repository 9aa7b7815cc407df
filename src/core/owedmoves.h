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
// The file is a first line "BMOWEDMOVES<TAB>3<TAB>shown folder<TAB>list id", then notes, each what
// one invoice changed: "M<TAB><payload bytes><TAB><SHA-256 of the payload, hex>" and the payload, a
// line per record "key<TAB>folder" (cells escaped as in a table file; an empty folder: the record
// stays). A record's last note wins; a note whose length or checksum does not hold (an append a kill
// cut short) ends what is read, so the list is what the last whole note left. The id (32 hex digits,
// new with each list) ties notes carried elsewhere to this list: a later note may reach the disk in
// the change journal's entry that saves the new statuses (carryOwedMoves), one sync for both, with
// the place in the list it was appended at, and is put back there by the start's replay of that
// journal where the list lost it (restoreCarriedOwedMoves). Either
// way a status reaches the disk no earlier than its note. Lists of earlier versions are still read:
// version 2 (the same without an id) and version 1 (a table file, "BMOWEDMOVES", "1" and the shown
// folder in its first row).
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
// Appends the note as appendowedmoves does, but without waiting for the disk: the change journal's
// next entry carries it (pendingOwedNotes), and the page cache keeps it through a kill. Before the
// shown folder is saved by anything but a journal entry, and before the change journal goes, the
// list is synced (settleOwedMoves). Throws TableFileError.
void carryOwedMoves(const std::vector<OwedMove>& changed);
// The notes of this program's list that no journal entry carries yet: its id, and the notes as the
// list holds them from its byte `from` on.
struct CarriedOwedNotes {
    QByteArray id;
    qint64 from = 0;
    QByteArray notes;
};
std::optional<CarriedOwedNotes> pendingOwedNotes();
// A journal entry carrying the pending notes is on the disk.
void owedNotesCarried();
// Brings notes appended without waiting to the disk (nothing to do when there are none). Throws
// TableFileError.
void settleOwedMoves();
// A start: notes journal entries carried (in the journal's order) go back to their places in the
// list whose id they name, synced. Notes the list holds at their place stand, with every note after
// them (a later note synced by other means outranks them); notes it lost are put back at their
// place, the list cut back to it. Notes of another list (one whose run ended) are passed over.
// Throws TableFileError.
void restoreCarriedOwedMoves(const std::vector<CarriedOwedNotes>& carried);
// The moves, each record once (as first spelt, where its last note sends it; those that stay are
// left out), in the order records were first noted. Nothing when there is no file; throws
// TableFileError(Damaged) for a file that is no list of moves.
std::optional<OwedMoves> readowedmoves();

} // namespace bm
