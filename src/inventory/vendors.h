#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace bm {

// The vendors of the stock, kept in \Data\vendor.dat: records of 320 bytes with no header, each five
// text fields left-aligned and filled with blanks to their widths (UTF-8, like the buyer files, and
// a field of an earlier version's 8-bit text read in the Windows code page; a text too long for its
// field is cut before the first character that would not fit whole). The
// inventory knows a vendor only by the name and phone written into its "Vendor" and "Vendor Phone".

inline constexpr int kVendorRecordLength = 320;
inline constexpr int kVendorNameWidth = 50;

struct VendorRecord {
    QString name;     // 50 bytes at 0
    QString phone;    // 20 at 50
    QString account;  // 25 at 70
    QString contact;  // 25 at 95
    QString address;  // 200 at 120
    // The bytes the record was read from: written back unchanged while the record is not replaced,
    // so a record of an earlier version (blanks before its name) stays as it was.
    QByteArray stored = {};
};

QString vendorfile();
// One record's bytes, and its fields read back (blanks at both ends removed, cut at a NUL).
QByteArray vendorrecordbytes(const VendorRecord& vendor);
VendorRecord parsevendorrecord(const QByteArray& bytes);
// The records of a file's bytes. A short last record of at least half a record's length counts as
// a record padded with blanks; a shorter tail is no record.
std::vector<VendorRecord> parsevendorfile(const QByteArray& bytes);
QByteArray vendorfilebytes(const std::vector<VendorRecord>& vendors);

// The first field of a vendor too long for the file (a text longer than its field is refused, never
// stored cut: letters beyond the Latin alphabets take more of a field than one byte each), with the
// characters the field would keep and the characters typed; none when every field fits.
enum class VendorField { Name, Phone, Account, Contact, Address };
struct VendorFieldTooLong {
    VendorField field;
    qsizetype kept;
    qsizetype typed;
};
std::optional<VendorFieldTooLong> vendorfieldtoolong(const VendorRecord& vendor);

// A name as the file keeps it: blanks at both ends removed, then cut to the name field. Two names
// are one vendor when these are equal, letter case counting ("Acme" and "ACME" are two vendors).
QString vendorname(const QString& typed);
// The index of the first (or the last) record of that name, as this version keeps it or as the
// previous one did (UTF-8 cut at the field's bytes); -1 when none has it.
int findvendor(const std::vector<VendorRecord>& vendors, const QString& name, bool last = false);

// Reads \Data\vendor.dat whole (none when it does not exist); throws std::runtime_error when it
// cannot be read. Writes it whole and atomically: an interrupted write leaves the old file whole.
std::vector<VendorRecord> loadvendors();
void savevendors(const std::vector<VendorRecord>& vendors);

} // namespace bm
