/*
 * Turns the vendor file's bytes into records and back, and finds a vendor by name. Reading runs
 * from loadvendors through parsevendorfile and parsevendorrecord to fieldText; writing runs from
 * savevendors through vendorfilebytes, which prefers a record's stored bytes to its texts. The
 * field constants are the layout that both directions share. Code that changes the texts of a
 * loaded vendor has to empty its stored bytes as well, or the old record is written again.
 */
#include "inventory/vendors.h"

#include "core/globals.h"
#include "platform/recordfile.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"

#include <QFile>

#include <stdexcept>

namespace bm {

namespace {

// Offset and width count bytes, not characters. Each field starts where the one before it ends: 50
// + 20 = 70, 70 + 25 = 95, 95 + 25 = 120, and 120 + 200 = 320 fills the record exactly.
struct Field {
    int offset;
    int width;
};
constexpr Field kName{0, kVendorNameWidth};
constexpr Field kPhone{50, 20};
constexpr Field kAccount{70, 25};
constexpr Field kContact{95, 25};
constexpr Field kAddress{120, 200};

// A field as it is shown: blanks at both ends removed, then cut before its first NUL. Earlier
// versions wrote the Windows code page: a field that is no UTF-8 is read in it, so "Müller" stays
// "Müller" when its record is written back.
QString fieldText(const QByteArray& record, Field field)
{
    // The slice must lie inside the record, so callers pass a record already padded to its full
    // length, or for kName at least the 50 bytes of a name.
    QString text = decodeUtf8OrWindows1252(QByteArrayView(record).sliced(field.offset, field.width)).trimmed();
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

} // namespace

QString vendorfile()
{
    return g().apppath + QStringLiteral("/Data/vendor.dat");
}

QByteArray vendorrecordbytes(const VendorRecord& vendor)
{
    QByteArray record(kVendorRecordLength, ' ');
    writeTextField(record, kName.offset, kName.width, vendor.name);
    writeTextField(record, kPhone.offset, kPhone.width, vendor.phone);
    writeTextField(record, kAccount.offset, kAccount.width, vendor.account);
    writeTextField(record, kContact.offset, kContact.width, vendor.contact);
    writeTextField(record, kAddress.offset, kAddress.width, vendor.address);
    return record;
}

VendorRecord parsevendorrecord(const QByteArray& bytes)
{
    // A short record is filled with blanks before its fields are sliced. The padded bytes are also
    // what is kept as stored, so writing it back gives a whole record and the ones after it stay
    // aligned.
    QByteArray record = bytes.left(kVendorRecordLength);
    if (record.size() < kVendorRecordLength)
        record.append(QByteArray(kVendorRecordLength - record.size(), ' '));
    return VendorRecord{fieldText(record, kName),    fieldText(record, kPhone),   fieldText(record, kAccount),
                        fieldText(record, kContact), fieldText(record, kAddress), record};
}

std::vector<VendorRecord> parsevendorfile(const QByteArray& bytes)
{
    std::vector<VendorRecord> vendors;
    // With 800 bytes, records start at 0 and 320 and 160 bytes are left; 160 * 2 is not below 320,
    // so they become a third record. With 799 bytes the tail of 159 is dropped.
    for (qsizetype at = 0; at < bytes.size(); at += kVendorRecordLength) {
        const qsizetype left = bytes.size() - at;
        if (left < kVendorRecordLength && left * 2 < kVendorRecordLength)
            break;
        vendors.push_back(parsevendorrecord(bytes.mid(at, kVendorRecordLength)));
    }
    return vendors;
}

QByteArray vendorfilebytes(const std::vector<VendorRecord>& vendors)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(vendors.size()) * kVendorRecordLength);
    for (const VendorRecord& vendor : vendors)
        bytes += vendor.stored.isEmpty() ? vendorrecordbytes(vendor) : vendor.stored;
    return bytes;
}

std::optional<VendorFieldTooLong> vendorfieldtoolong(const VendorRecord& vendor)
{
    // The entries refer to the vendor's own strings and live only for this call. Their order
    // decides which field is reported when several are too long.
    const struct {
        const QString& text;
        Field field;
        VendorField which;
    } texts[] = {{vendor.name, kName, VendorField::Name},
                 {vendor.phone, kPhone, VendorField::Phone},
                 {vendor.account, kAccount, VendorField::Account},
                 {vendor.contact, kContact, VendorField::Contact},
                 {vendor.address, kAddress, VendorField::Address}};
    for (const auto& t : texts) {
        if (!fitsTextField(t.text, t.field.width))
            return VendorFieldTooLong{t.which, characterCount(textFieldPrefix(t.text, t.field.width)),
                                      characterCount(t.text)};
    }
    return std::nullopt;
}

QString vendorname(const QString& typed)
{
    // The name is written into a blank field and read back, so it compares equal to what a reload
    // of the file would give.
    QByteArray field(kVendorNameWidth, ' ');
    writeTextField(field, 0, kVendorNameWidth, textFieldPrefix(typed.trimmed(), kVendorNameWidth));
    return fieldText(field, kName);
}

int findvendor(const std::vector<VendorRecord>& vendors, const QString& name, bool last)
{
    const QString wanted = vendorname(name);
    // Without this test an empty name would match a record whose name field is blank.
    if (wanted.isEmpty())
        return -1;
    // The name as the previous version kept it (UTF-8, cut at the field's bytes) names the same vendor.
    const QString earlier = fieldText(earlierTextField(name.trimmed(), kVendorNameWidth), kName);
    // When the last record is wanted the loop runs on, and each later match overwrites the index.
    int found = -1;
    for (int i = 0; i < static_cast<int>(vendors.size()); ++i) {
        const QString stored = vendorname(vendors[static_cast<size_t>(i)].name);
        if (stored == wanted || stored == earlier) {
            found = i;
            if (!last)
                break;
        }
    }
    return found;
}

std::vector<VendorRecord> loadvendors()
{
    QFile file(vendorfile());
    // A missing file is an empty list, but one that cannot be opened throws, so a caller does not
    // take it for empty and save over it.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The vendor file cannot be read: " + file.errorString().toStdString());
    return parsevendorfile(file.readAll());
}

void savevendors(const std::vector<VendorRecord>& vendors)
{
    writeFileAtomically(vendorfile(), vendorfilebytes(vendors));
}

} // namespace bm
