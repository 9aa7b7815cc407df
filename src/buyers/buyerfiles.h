#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace bm {

// The buyer files: what the program keeps of a buyer beyond the sale records, by eBay user ID, in
// fixed-length record files (platform/recordfile) under the application folder:
//
//   \AddressInfo\<key>.dat       140 bytes: UserID 35, Address 105 (lines joined by CR LF, name first)
//   \UserNotes\<key>.dat         110 bytes: UserID 35, Notes 75
//   \CreditCardData\<key>.dat    100 bytes: UserID 35, CardNumber 20, Expires 5, CardType 20, Misc 20
//   \AddressInfo\<c>_name.idx     55 bytes: Name 20, UserID 35
//
// A file is nothing but its records, numbered from 1. A text field is left-aligned and filled with
// blanks; a field never given a value holds NUL bytes (a card record erased whole). Fields are
// written by the record files' text rule (platform/recordfile.h: a character a byte in the Latin
// alphabets, UTF-8 for other scripts), so the 105 characters of an address fit its 105 bytes; the
// fields of earlier versions (8-bit, or UTF-8) read as written, and a record is found by the UserID
// field an earlier version wrote too. A text too long for its field is never cut: the address and
// notes windows cut it and say so, every other road is refused and told (addressmagic,
// usernotesmagic); the user ID and the name index keep the start their field holds, as their rule is. The buyers of one file are those whose
// trimmed, lower-cased user IDs start with the same two characters (`buyerfilekey`); a buyer's
// record is the first whose UserID field holds exactly the trimmed user ID (letter case counts: the
// key is the same for JohnDoe and johndoe, the buyer is not). The file itself is found whatever the
// letter case of its name on disk.
//
// The card number, the expiry and the misc text of a card are no longer in the card file: they are
// in the desktop's secret store (cardsecrets.h); the card record keeps its layout, with the card
// number masked ("************1234") and the expiry and misc fields blank.

inline constexpr int kUserIdWidth = 35;
inline constexpr int kAddressRecordLength = 140;
inline constexpr int kAddressWidth = 105;
inline constexpr int kUserNoteRecordLength = 110;
inline constexpr int kNotesWidth = 75;
inline constexpr int kCreditCardRecordLength = 100;
inline constexpr int kCardNumberWidth = 20;
inline constexpr int kExpiresWidth = 5;
inline constexpr int kCardTypeWidth = 20;
inline constexpr int kMiscWidth = 20;
inline constexpr int kNameIndexRecordLength = 55;
inline constexpr int kNameWidth = 20;

// The kinds of .dat file, each in its folder of the application folder.
enum class BuyerFile { Address, UserNotes, CreditCard };

struct AddressRecord {
    QString userid;
    QString address;
    bool operator==(const AddressRecord&) const = default;
};
struct UserNoteRecord {
    QString userid;
    QString notes;
    bool operator==(const UserNoteRecord&) const = default;
};
// A card as the seller sees it: the number, expiry and misc text from the secret store.
struct CreditCardRecord {
    QString userid;
    QString cardnumber;
    QString expires;
    QString cardtype;
    QString misc;
    bool operator==(const CreditCardRecord&) const = default;
};
struct NameIndexRecord {
    QString name;
    QString userid;
};

// The records the last magic operation of each kind found or wrote (empty: none), as the program's
// other parts read them right after their call.
struct BuyerBuffers {
    AddressRecord addressrec;
    UserNoteRecord usernoterec;
    CreditCardRecord creditcardrec;
};
BuyerBuffers& buyerg();
void resetBuyerGlobals();

// ---- file names ----
// The two characters that name a buyer's file: the trimmed user ID ("x" appended to one of a single
// character), lower-cased, its first two characters, made a safe file name.
QString buyerfilekey(const QString& userid);
// The .dat file of that kind for the buyer, found ignoring letter case.
QString buyerfilepath(BuyerFile kind, const QString& userid);
// \AddressInfo\<c>_name.idx for a name: its first character, upper-cased, made a safe file name.
QString nameindexpath(const QString& name);

// ---- fields ----
// The text of a field as stored: blanks at its end dropped, NULs kept (`fieldvalue` cuts there).
QString fieldtext(const QByteArray& record, int offset, int width);
// A stored value: the text before its first NUL, without blanks around it.
QString fieldvalue(const QString& stored);
// The UserID field a buyer's record holds: the trimmed user ID, filled with blanks to 35 bytes.
QByteArray useridfield(const QString& userid);
// The user ID as a record's UserID field gives it back: trimmed, cut to the field.
QString recordeduserid(const QString& userid);
// The same as the UserID field of earlier versions gave it back (UTF-8, cut to its 35 bytes).
QString earlieruseridfield(const QString& userid);
// Whether a text is longer than the field that keeps it (it would be cut).
bool exceedsfield(const QString& text, int width);

QByteArray addressrecordbytes(const AddressRecord& record);
AddressRecord addressrecordof(const QByteArray& bytes);
QByteArray usernoterecordbytes(const UserNoteRecord& record);
UserNoteRecord usernoterecordof(const QByteArray& bytes);
// The card file's bytes of a card: its number masked, its expiry and misc left to the secret store.
QByteArray creditcardrecordbytes(const CreditCardRecord& record);
// The card record as the file holds it (a clear number in a file older than the secret store).
CreditCardRecord creditcardrecordof(const QByteArray& bytes);
QByteArray nameindexrecordbytes(const NameIndexRecord& record);
NameIndexRecord nameindexrecordof(const QByteArray& bytes);
// A card number as the card file keeps it: twelve stars and its last four characters.
QString maskcardnumber(const QString& number);
// Whether the card file's number is a masked one (a clear number never begins with a star).
bool iscardnumbermasked(const QString& stored);

// ---- look-ups and writes (throw RecordFileError when a file cannot be read or written) ----
// Where the buyer's record is in its file: its number (0: none) and bytes. An empty user ID has no
// record. A missing file is created empty, as it always was by a look-up.
struct BuyerRecordSlot {
    int number = 0;
    QByteArray bytes;
};
BuyerRecordSlot findbuyerrecord(BuyerFile kind, const QString& userid);
// Writes the record in place of the buyer's record, or appends it; answers its number.
int putbuyerrecord(BuyerFile kind, const QString& userid, const QByteArray& bytes);

// What a look-up learnt: the buyer's record, no record, or nothing (the file could not be read, and
// the seller was told): never taken for "no record".
enum class BuyerFound { Record, None, Unknown };
template <typename Record>
struct BuyerLookup {
    BuyerFound found = BuyerFound::None;
    Record record;
};
// searchaddress and searchusernotes: the failure put into `told` under their own titles ("Error
// SearchAddress", "Error UserNotesMagic"). Every look-up and magic operation below has a form with
// `told` for a caller that tells the seller itself, and one without it that tells at once (for the
// callers not moved yet).
// The box of a failure of the buyer files, shown at once: the forms without `told`, and the buyers'
// hooks, whose callers below the windows carry no result of their own yet.
void tellBuyerFailureNow(const Failure& failure);
BuyerLookup<AddressRecord> searchaddress(const QString& userid, std::optional<Failure>& told);
BuyerLookup<UserNoteRecord> searchusernotes(const QString& userid, std::optional<Failure>& told);
BuyerLookup<AddressRecord> searchaddress(const QString& userid);
BuyerLookup<UserNoteRecord> searchusernotes(const QString& userid);
// The card as the file holds it (no secret asked for). Throws RecordFileError.
BuyerLookup<CreditCardRecord> searchcreditcard(const QString& userid);
// The buyer's stored address (lines joined by CR LF), as the address book holds it; empty for a
// buyer without one, nothing when the address book could not be read (why in `told`), so that an
// address not known is never taken for no address and written over.
std::optional<QString> buyeraddresstext(const QString& userid, std::optional<Failure>& told);
std::optional<QString> buyeraddresstext(const QString& userid);
// The buyer's user note as the notes file holds it (CR LF between lines); empty for none, nothing
// when the notes file could not be read.
std::optional<QString> buyernotestext(const QString& userid, std::optional<Failure>& told);
std::optional<QString> buyernotestext(const QString& userid);
// The card number as the card file holds it (masked: the number itself is in the secret store),
// all the invoice window shows of a card; empty for a buyer without a card or an unreadable file.
QString buyercardnumber(const QString& userid);

// Stores the buyer's address or notes (trimmed; the address filed in the name index too), telling
// nobody: throws RecordFileError when the file cannot be written. The magic operations below tell
// the seller of each failure; an import that stores many buyers' texts tells once for the import.
void storeaddress(const QString& userid, const QString& address);
void storeusernotes(const QString& userid, const QString& notes);
// The texts of many buyers (an import's), stored as storeaddress and storeusernotes would store them
// one after another (a blank text stores nothing; a later text of a buyer wins), with each buyer file
// and name index read and written once. A text too long for its field throws std::length_error
// before any file is written; a file that cannot be written throws RecordFileError, the files
// before it written.
struct BuyerTexts {
    QString userid;
    QString address;
    QString notes;
};
void storebuyertexts(const std::vector<BuyerTexts>& texts);

// ---- the magic operations: the one road to the buyer records ----
// A text given: stored for the buyer ("1"). No text: a look-up, "1" when the buyer has a stored,
// non-empty value; with `clear` that value is erased (the record keeps its user ID) and the answer
// is "". A text longer than its field is not stored: `told` says so ("Address Exceeds 105
// Characters", "Notes Exceed 75 Characters") and the answer is the look-up's. An empty user ID
// answers "" and touches no file. A failure answers "" with `told` ("Error AddressMagic",
// "Error SearchAddress", "Error WriteAddress"; "Error UserNotesMagic").
QString addressmagic(const QString& userid, const QString& address, bool clear, std::optional<Failure>& told);
QString usernotesmagic(const QString& userid, const QString& notes, bool clear, std::optional<Failure>& told);
QString addressmagic(const QString& userid, const QString& address, bool clear);
QString usernotesmagic(const QString& userid, const QString& notes, bool clear);
// The same for cards, decided by the card number: a number stores the card (its number, expiry and
// misc text into the secret store); a card without one is a look-up, and with `clear` the buyer's
// record becomes NUL bytes whole and its secret goes. Throws on failure (RecordFileError, or
// CardSecretError when the secret store refused); the card window tells the seller.
QString creditcardmagic(const QString& userid, const CreditCardRecord& card, bool clear);

// Files the first 20 characters of a stored address (upper-cased, CR LF included) in the name index,
// over an entry of the same name or appended. Fails silently: the index only serves the name search.
void updatenameindex(const QString& userid, const QString& address);
// The user ID of the first index entry whose name contains the text (letter case ignored); "" for
// none, and for a text (trimmed) of fewer than kNameSearchLeast characters, which the search window
// refuses before it asks (nameSearchRefusal).
inline constexpr int kNameSearchLeast = 3;
QString namesearch(const QString& text);
// The box the search window shows for a name too short to search by; nothing when it may search.
std::optional<Failure> nameSearchRefusal(const QString& text);

// Writes the flag into "AR", "UNR" or "CCR" of every row of the shown folder whose "UserID" is the
// user ID exactly.
void applyaddress(const QString& userid, const QString& flag);
void applyusernotes(const QString& userid, const QString& flag);
void applycreditcard(const QString& userid, const QString& flag);

} // namespace bm
