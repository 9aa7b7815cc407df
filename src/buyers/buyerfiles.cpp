#include "buyers/buyerfiles.h"

#include "buyers/cardsecrets.h"
#include "core/casefile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "invoice/buyerpanel.h"
#include "platform/dialogs.h"
#include "core/failure.h"
#include "platform/grid.h"
#include "platform/recordfile.h"
#include "platform/textdecoding.h"

#include <QFile>
#include <QHash>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace bm {
namespace buyerfiles_detail {

struct KindInfo {
    const char* folder;
    int length;
};

KindInfo info(BuyerFile kind)
{
    switch (kind) {
    case BuyerFile::Address:
        return {"AddressInfo", kAddressRecordLength};
    case BuyerFile::UserNotes:
        return {"UserNotes", kUserNoteRecordLength};
    case BuyerFile::CreditCard:
        return {"CreditCardData", kCreditCardRecordLength};
    }
    return {"AddressInfo", kAddressRecordLength};
}

// Error numbers as the seller has always seen them: a file that cannot be opened or written.
constexpr int kFileAccessError = 75;

QString describe(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The first record of the file whose `width` bytes at its start are the field of `text`, as this
// version writes it or as an earlier one did; 0 for none.
int findin(const RecordFile& file, const QString& text, int width)
{
    QByteArray key;
    writeTextField(key, 0, width, textFieldPrefix(text, width));
    const QByteArray earlier = earlierTextField(text, width);
    for (int n = 1; n <= file.count(); ++n) {
        const QByteArray field = file.get(n).left(width);
        if (field == key || field == earlier)
            return n;
    }
    return 0;
}

// Records put into one file by the text of the field at their start, read and written once: each
// over the first record findin finds for its text, or after the last (where a later one of the same
// text then goes). Answers their numbers.
std::vector<int> putbyfield(const QString& path, int length, int width,
                            const std::vector<std::pair<QString, QByteArray>>& records)
{
    RecordFile file(path, length, ShortLastRecord::Padded);
    // The first record of each field, so that many look-ups cost one pass over the file.
    QHash<QByteArray, int> first;
    for (int n = file.count(); n >= 1; --n)
        first.insert(file.get(n).left(width), n);
    int next = file.count() + 1;
    std::vector<std::pair<int, QByteArray>> puts;
    std::vector<int> numbers;
    for (const auto& [text, bytes] : records) {
        QByteArray key;
        writeTextField(key, 0, width, textFieldPrefix(text, width));
        const int current = first.value(key);
        const int earlier = first.value(earlierTextField(text, width));
        int n = current == 0 || (earlier != 0 && earlier < current) ? earlier : current;
        if (n == 0) {
            n = next++;
            first.insert(key, n);
        }
        puts.emplace_back(n, bytes);
        numbers.push_back(n);
    }
    file.putAll(puts);
    return numbers;
}

QByteArray record(int length)
{
    return QByteArray(length, ' ');
}

// A stored address or note, written for the buyer; false, with the failure in `told`, when it could
// not be.
bool writetext(BuyerFile kind, const QString& userid, const QByteArray& bytes, const QString& title,
               std::optional<Failure>& told)
{
    try {
        putbuyerrecord(kind, userid, bytes);
        return true;
    } catch (const std::exception& e) {
        told = Failure::inFailureBox(kFileAccessError, describe(e), title);
        return false;
    }
}

// Whether a text to be stored fits its field. One that does not is refused whole, and the seller is
// told, with the text, so that it can be shortened by hand: cut, an address loses the end a label
// needs. The windows the seller types in cut and tell before they get here.
bool fits(const QString& userid, const QString& text, int width, const QString& what, const QString& title,
          std::optional<Failure>& told)
{
    if (fitsTextField(text, width))
        return true;
    told = Failure::inMessageBox(QStringLiteral("%1 Too Long for %2. Not Stored:\r\n\r\n%3").arg(what, userid, text), title);
    return false;
}

template <typename Step>
auto toldAtOnce(Step step)
{
    std::optional<Failure> told;
    auto answer = step(told);
    if (told)
        tellBuyerFailureNow(*told);
    return answer;
}

void applyflag(const QString& userid, QStringView key, const QString& flag)
{
    Grid& grid = fromgrid();
    // An empty user ID is no buyer's: it must not mark every row without one.
    if (grid.Rows() < 2 || userid.isEmpty())
        return;
    const int userCol = grid.ColIndex(col::UserID);
    const int flagCol = grid.ColIndex(key);
    if (userCol < 0 || flagCol < 0)
        return;
    for (int r = grid.FindRow(userid, 1, userCol, true, true); r >= 1; r = grid.FindRow(userid, r + 1, userCol, true, true))
        grid.setTextMatrix(r, flagCol, flag);
}

} // namespace buyerfiles_detail

namespace bfd = buyerfiles_detail;

BuyerBuffers& buyerg()
{
    static BuyerBuffers buffers;
    return buffers;
}

void resetBuyerGlobals()
{
    buyerg() = BuyerBuffers();
}

void tellBuyerFailureNow(const Failure& failure)
{
    // Kept in the work for the callers below the windows that have no result of their own to carry
    // the failure yet: the print runs, the custom CSV, the network export, and the refresh's checkout
    // and the sale mails through the buyers' hooks. Each moves to the told forms with its run; then
    // this goes.
    msgbox(failure.shownText(), MsgButtons::OkOnly, failure.title, failure.icon);
}

// ---- file names ------------------------------------------------------------------------------------

QString buyerfilekey(const QString& userid)
{
    QString id = userid.trimmed();
    if (id.size() < 2)
        id += QLatin1Char('x');
    id = id.toLower();
    // Two characters, not two halves of one: a character beyond the 16-bit range is kept whole.
    const qsizetype take = id.at(1).isHighSurrogate() && id.size() > 2 ? 3 : 2;
    return safefilename(id.left(take));
}

QString buyerfilepath(BuyerFile kind, const QString& userid)
{
    return casefile(g().apppath, QLatin1String(bfd::info(kind).folder) + QLatin1Char('/') + buyerfilekey(userid)
                                     + QStringLiteral(".dat"));
}

QString nameindexpath(const QString& name)
{
    const QString upper = name.trimmed().toUpper();
    const qsizetype take = !upper.isEmpty() && upper.at(0).isHighSurrogate() ? 2 : 1;
    return casefile(g().apppath,
                    QStringLiteral("AddressInfo/") + safefilename(upper.left(take)) + QStringLiteral("_name.idx"));
}

// ---- fields ----------------------------------------------------------------------------------------

QString fieldtext(const QByteArray& record, int offset, int width)
{
    QByteArray bytes = record.mid(offset, width);
    while (!bytes.isEmpty() && bytes.back() == ' ')
        bytes.chop(1);
    return decodeUtf8OrWindows1252(bytes);
}

QString fieldvalue(const QString& stored)
{
    return trimnul(stored.trimmed()).trimmed();
}

QByteArray useridfield(const QString& userid)
{
    QByteArray field;
    // Only the first characters of an ID that the field holds take part: its start is the rule.
    writeTextField(field, 0, kUserIdWidth, textFieldPrefix(userid.trimmed(), kUserIdWidth));
    return field;
}

QString earlieruseridfield(const QString& userid)
{
    return fieldvalue(fieldtext(earlierTextField(userid.trimmed(), kUserIdWidth), 0, kUserIdWidth));
}

QString recordeduserid(const QString& userid)
{
    return fieldvalue(fieldtext(useridfield(userid), 0, kUserIdWidth));
}

bool exceedsfield(const QString& text, int width)
{
    return !fitsTextField(text, width);
}

QByteArray addressrecordbytes(const AddressRecord& record)
{
    QByteArray bytes = bfd::record(kAddressRecordLength);
    bytes.replace(0, kUserIdWidth, useridfield(record.userid));
    writeTextField(bytes, kUserIdWidth, kAddressWidth, record.address);
    return bytes;
}

AddressRecord addressrecordof(const QByteArray& bytes)
{
    return {fieldtext(bytes, 0, kUserIdWidth), fieldtext(bytes, kUserIdWidth, kAddressWidth)};
}

QByteArray usernoterecordbytes(const UserNoteRecord& record)
{
    QByteArray bytes = bfd::record(kUserNoteRecordLength);
    bytes.replace(0, kUserIdWidth, useridfield(record.userid));
    writeTextField(bytes, kUserIdWidth, kNotesWidth, record.notes);
    return bytes;
}

UserNoteRecord usernoterecordof(const QByteArray& bytes)
{
    return {fieldtext(bytes, 0, kUserIdWidth), fieldtext(bytes, kUserIdWidth, kNotesWidth)};
}

namespace buyerfiles_detail {
constexpr int kCardNumberAt = kUserIdWidth;
constexpr int kExpiresAt = kCardNumberAt + kCardNumberWidth;
constexpr int kCardTypeAt = kExpiresAt + kExpiresWidth;
constexpr int kMiscAt = kCardTypeAt + kCardTypeWidth;
} // namespace buyerfiles_detail

QByteArray creditcardrecordbytes(const CreditCardRecord& record)
{
    QByteArray bytes = bfd::record(kCreditCardRecordLength);
    const QString number = fieldvalue(record.cardnumber);
    bytes.replace(0, kUserIdWidth, useridfield(record.userid));
    writeTextField(bytes, bfd::kCardNumberAt, kCardNumberWidth, number.isEmpty() ? QString() : maskcardnumber(number));
    writeTextField(bytes, bfd::kCardTypeAt, kCardTypeWidth, record.cardtype);
    return bytes;
}

CreditCardRecord creditcardrecordof(const QByteArray& bytes)
{
    return {fieldtext(bytes, 0, kUserIdWidth), fieldtext(bytes, bfd::kCardNumberAt, kCardNumberWidth),
            fieldtext(bytes, bfd::kExpiresAt, kExpiresWidth), fieldtext(bytes, bfd::kCardTypeAt, kCardTypeWidth),
            fieldtext(bytes, bfd::kMiscAt, kMiscWidth)};
}

QByteArray nameindexrecordbytes(const NameIndexRecord& record)
{
    QByteArray bytes = bfd::record(kNameIndexRecordLength);
    writeTextField(bytes, 0, kNameWidth, record.name);
    bytes.replace(kNameWidth, kUserIdWidth, useridfield(record.userid));
    return bytes;
}

NameIndexRecord nameindexrecordof(const QByteArray& bytes)
{
    return {fieldtext(bytes, 0, kNameWidth), fieldtext(bytes, kNameWidth, kUserIdWidth)};
}

QString maskcardnumber(const QString& number)
{
    return QString(12, QLatin1Char('*')) + number.trimmed().right(4);
}

bool iscardnumbermasked(const QString& stored)
{
    return fieldvalue(stored).startsWith(QLatin1Char('*'));
}

// ---- look-ups and writes ---------------------------------------------------------------------------

BuyerRecordSlot findbuyerrecord(BuyerFile kind, const QString& userid)
{
    if (userid.trimmed().isEmpty())
        return {};
    const QString path = buyerfilepath(kind, userid);
    RecordFile file(path, bfd::info(kind).length, ShortLastRecord::Padded);
    if (!QFile::exists(path)) {
        try {
            file.ensureExists();
        } catch (const RecordFileError&) {
            // A look-up needs no file: one that cannot be made holds no record either.
        }
        return {};
    }
    const int n = bfd::findin(file, userid.trimmed(), kUserIdWidth);
    return n == 0 ? BuyerRecordSlot() : BuyerRecordSlot{n, file.get(n)};
}

int putbuyerrecord(BuyerFile kind, const QString& userid, const QByteArray& bytes)
{
    return bfd::putbyfield(buyerfilepath(kind, userid), bfd::info(kind).length, kUserIdWidth,
                           {{userid.trimmed(), bytes}})
        .front();
}

BuyerLookup<AddressRecord> searchaddress(const QString& userid, std::optional<Failure>& told)
{
    try {
        const BuyerRecordSlot slot = findbuyerrecord(BuyerFile::Address, userid);
        if (slot.number == 0)
            return {};
        return {BuyerFound::Record, addressrecordof(slot.bytes)};
    } catch (const std::exception& e) {
        told = Failure::inFailureBox(bfd::kFileAccessError, bfd::describe(e), QStringLiteral("Error SearchAddress"));
        return {BuyerFound::Unknown, {}};
    }
}

BuyerLookup<AddressRecord> searchaddress(const QString& userid)
{
    return bfd::toldAtOnce([&](std::optional<Failure>& told) { return searchaddress(userid, told); });
}

BuyerLookup<UserNoteRecord> searchusernotes(const QString& userid, std::optional<Failure>& told)
{
    try {
        const BuyerRecordSlot slot = findbuyerrecord(BuyerFile::UserNotes, userid);
        if (slot.number == 0)
            return {};
        return {BuyerFound::Record, usernoterecordof(slot.bytes)};
    } catch (const std::exception& e) {
        told = Failure::inFailureBox(bfd::kFileAccessError, bfd::describe(e), QStringLiteral("Error UserNotesMagic"));
        return {BuyerFound::Unknown, {}};
    }
}

BuyerLookup<UserNoteRecord> searchusernotes(const QString& userid)
{
    return bfd::toldAtOnce([&](std::optional<Failure>& told) { return searchusernotes(userid, told); });
}

BuyerLookup<CreditCardRecord> searchcreditcard(const QString& userid)
{
    const BuyerRecordSlot slot = findbuyerrecord(BuyerFile::CreditCard, userid);
    if (slot.number == 0)
        return {};
    return {BuyerFound::Record, creditcardrecordof(slot.bytes)};
}

std::optional<QString> buyeraddresstext(const QString& userid, std::optional<Failure>& told)
{
    const BuyerLookup<AddressRecord> found = searchaddress(userid, told);
    if (found.found == BuyerFound::Unknown)
        return std::nullopt;
    return fieldvalue(found.record.address);
}

std::optional<QString> buyeraddresstext(const QString& userid)
{
    return bfd::toldAtOnce([&](std::optional<Failure>& told) { return buyeraddresstext(userid, told); });
}

std::optional<QString> buyernotestext(const QString& userid, std::optional<Failure>& told)
{
    const BuyerLookup<UserNoteRecord> found = searchusernotes(userid, told);
    if (found.found == BuyerFound::Unknown)
        return std::nullopt;
    return fieldvalue(found.record.notes);
}

std::optional<QString> buyernotestext(const QString& userid)
{
    return bfd::toldAtOnce([&](std::optional<Failure>& told) { return buyernotestext(userid, told); });
}

QString buyercardnumber(const QString& userid)
{
    try {
        return fieldvalue(searchcreditcard(userid).record.cardnumber);
    } catch (const RecordFileError&) {
        return QString();
    }
}

// ---- the magic operations --------------------------------------------------------------------------

void storeaddress(const QString& userid, const QString& address)
{
    const AddressRecord stored{userid.trimmed(), address.trimmed()};
    putbuyerrecord(BuyerFile::Address, stored.userid, addressrecordbytes(stored));
    buyerg().addressrec = stored;
    updatenameindex(stored.userid, stored.address);
}

void storeusernotes(const QString& userid, const QString& notes)
{
    const UserNoteRecord stored{userid.trimmed(), notes.trimmed()};
    putbuyerrecord(BuyerFile::UserNotes, stored.userid, usernoterecordbytes(stored));
    buyerg().usernoterec = stored;
}

QString addressmagic(const QString& userid, const QString& address, bool clear, std::optional<Failure>& told)
{
    buyerg().addressrec = AddressRecord();
    const QString id = userid.trimmed();
    const QString text = address.trimmed();
    if (id.isEmpty())
        return QString();
    try {
        if (!text.isEmpty()) {
            if (!bfd::fits(id, text, kAddressWidth, QStringLiteral("Address"), QStringLiteral("Address Exceeds 105 Characters"),
                           told)) {
                // The look-up's answer; a look-up that fails too is the second thing to say, and
                // the refusal is the one the seller must act on.
                std::optional<Failure> lookup;
                return addressmagic(id, QString(), false, lookup);
            }
            try {
                storeaddress(id, text);
            } catch (const std::exception& e) {
                told = Failure::inFailureBox(bfd::kFileAccessError, bfd::describe(e), QStringLiteral("Error WriteAddress"));
                return QString();
            }
            return QStringLiteral("1");
        }
        const BuyerLookup<AddressRecord> found = searchaddress(id, told);
        if (found.found != BuyerFound::Record)
            return QString();
        buyerg().addressrec = found.record;
        if (fieldvalue(found.record.address).isEmpty())
            return QString();
        if (clear) {
            // The record stays, with its user ID and no address: the name index keeps its entry.
            const AddressRecord erased{id, QString()};
            if (bfd::writetext(BuyerFile::Address, id, addressrecordbytes(erased), QStringLiteral("Error WriteAddress"), told))
                buyerg().addressrec = erased;
            return QString();
        }
        return QStringLiteral("1");
    } catch (const std::exception& e) {
        told = Failure::inFailureBox(bfd::kFileAccessError, bfd::describe(e), QStringLiteral("Error AddressMagic"));
        return QString();
    }
}

QString addressmagic(const QString& userid, const QString& address, bool clear)
{
    return bfd::toldAtOnce([&](std::optional<Failure>& told) { return addressmagic(userid, address, clear, told); });
}

QString usernotesmagic(const QString& userid, const QString& notes, bool clear, std::optional<Failure>& told)
{
    buyerg().usernoterec = UserNoteRecord();
    const QString id = userid.trimmed();
    const QString text = notes.trimmed();
    if (id.isEmpty())
        return QString();
    const QString title = QStringLiteral("Error UserNotesMagic");
    if (!text.isEmpty()) {
        if (!bfd::fits(id, text, kNotesWidth, QStringLiteral("Notes"), QStringLiteral("Notes Exceed 75 Characters"), told)) {
            std::optional<Failure> lookup;
            return usernotesmagic(id, QString(), false, lookup);
        }
        try {
            storeusernotes(id, text);
        } catch (const std::exception& e) {
            told = Failure::inFailureBox(bfd::kFileAccessError, bfd::describe(e), title);
            return QString();
        }
        return QStringLiteral("1");
    }
    const BuyerLookup<UserNoteRecord> found = searchusernotes(id, told);
    if (found.found != BuyerFound::Record)
        return QString();
    buyerg().usernoterec = found.record;
    if (fieldvalue(found.record.notes).isEmpty())
        return QString();
    if (clear) {
        const UserNoteRecord erased{id, QString()};
        if (bfd::writetext(BuyerFile::UserNotes, id, usernoterecordbytes(erased), title, told))
            buyerg().usernoterec = erased;
        return QString();
    }
    return QStringLiteral("1");
}

QString usernotesmagic(const QString& userid, const QString& notes, bool clear)
{
    return bfd::toldAtOnce([&](std::optional<Failure>& told) { return usernotesmagic(userid, notes, clear, told); });
}

QString creditcardmagic(const QString& userid, const CreditCardRecord& card, bool clear)
{
    buyerg().creditcardrec = CreditCardRecord();
    const QString id = userid.trimmed();
    const QString number = fieldvalue(card.cardnumber);
    if (id.isEmpty())
        return QString();
    if (!number.isEmpty()) {
        CreditCardRecord stored = card;
        stored.userid = id;
        stored.cardnumber = number;
        // The secret first: a card the store would not keep leaves the file as it was.
        storecardsecret(id, {number, card.expires, card.misc});
        putbuyerrecord(BuyerFile::CreditCard, id, creditcardrecordbytes(stored));
        buyerg().creditcardrec = stored;
        return QStringLiteral("1");
    }
    const BuyerRecordSlot slot = findbuyerrecord(BuyerFile::CreditCard, id);
    if (slot.number == 0)
        return QString();
    const CreditCardRecord stored = creditcardrecordof(slot.bytes);
    buyerg().creditcardrec = stored;
    if (fieldvalue(stored.cardnumber).isEmpty())
        return QString();
    if (clear) {
        // Erased whole, user ID included: no search finds the slot again, a later card is appended.
        RecordFile file(buyerfilepath(BuyerFile::CreditCard, id), kCreditCardRecordLength, ShortLastRecord::Padded);
        file.put(slot.number, QByteArray(kCreditCardRecordLength, '\0'));
        removecardsecret(id);
        buyerg().creditcardrec = CreditCardRecord();
        return QString();
    }
    return QStringLiteral("1");
}

// ---- the name index ----------------------------------------------------------------------------------

namespace buyerfiles_detail {

// A buyer's name index entry, filed by the name its address starts with.
struct NameEntry {
    QString path;
    QString name;
    QByteArray bytes;
};

// Nothing for an address without a name (blank, or nothing but line ends).
std::optional<NameEntry> nameentry(const QString& userid, const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty() || QString(text).remove(QStringLiteral("\r\n")).isEmpty())
        return std::nullopt;
    // The name is the start of the address, as much of its first 20 characters as the field holds.
    const QString name = text.toUpper().left(kNameWidth);
    return NameEntry{nameindexpath(text), name, nameindexrecordbytes({textFieldPrefix(name, kNameWidth), userid})};
}

// An entry is found by its name: a buyer whose address changes gets a further entry, and two buyers
// whose addresses begin alike share the one of the buyer stored last. Fails silently: the index only
// serves the name search, which then does not find these buyers by name.
void putnameentries(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries)
{
    try {
        putbyfield(path, kNameIndexRecordLength, kNameWidth, entries);
    } catch (const std::exception&) {
    }
}

} // namespace buyerfiles_detail

void updatenameindex(const QString& userid, const QString& address)
{
    try {
        if (const std::optional<bfd::NameEntry> entry = bfd::nameentry(userid, address))
            bfd::putnameentries(entry->path, {{entry->name, entry->bytes}});
    } catch (const std::exception&) {
        // A name that cannot be filed (its file's name cannot be made) is not found by name.
    }
}

void storebuyertexts(const std::vector<BuyerTexts>& texts)
{
    // Every record made first, by file, in the order of the texts: a text that does not fit throws
    // before anything is written.
    using Records = std::map<QString, std::vector<std::pair<QString, QByteArray>>>;
    Records addresses, notes, names;
    std::optional<AddressRecord> lastAddress;
    std::optional<UserNoteRecord> lastNote;
    for (const BuyerTexts& t : texts) {
        const QString id = t.userid.trimmed();
        if (id.isEmpty())
            continue;
        if (!t.address.trimmed().isEmpty()) {
            lastAddress = AddressRecord{id, t.address.trimmed()};
            addresses[buyerfilepath(BuyerFile::Address, id)].emplace_back(id, addressrecordbytes(*lastAddress));
            if (const std::optional<bfd::NameEntry> entry = bfd::nameentry(id, lastAddress->address))
                names[entry->path].emplace_back(entry->name, entry->bytes);
        }
        if (!t.notes.trimmed().isEmpty()) {
            lastNote = UserNoteRecord{id, t.notes.trimmed()};
            notes[buyerfilepath(BuyerFile::UserNotes, id)].emplace_back(id, usernoterecordbytes(*lastNote));
        }
    }
    for (const auto& [path, records] : addresses)
        bfd::putbyfield(path, kAddressRecordLength, kUserIdWidth, records);
    for (const auto& [path, records] : notes)
        bfd::putbyfield(path, kUserNoteRecordLength, kUserIdWidth, records);
    for (const auto& [path, entries] : names)
        bfd::putnameentries(path, entries);
    if (lastAddress)
        buyerg().addressrec = *lastAddress;
    if (lastNote)
        buyerg().usernoterec = *lastNote;
}

std::optional<Failure> nameSearchRefusal(const QString& text)
{
    if (text.trimmed().size() >= kNameSearchLeast)
        return std::nullopt;
    return Failure::inMessageBox(QStringLiteral("You must enter at least 3 characters for a Name Search\r\n"
                                                "              Name Search is Not Case Sensitive"),
                                 QStringLiteral("Insufficient Parameter Supplied"), MsgIcon::Exclamation);
}

QString namesearch(const QString& text)
{
    const QString wanted = text.trimmed().toUpper();
    // The search window refuses a shorter text before it gets here.
    if (wanted.size() < kNameSearchLeast)
        return QString();
    try {
        const QString path = nameindexpath(wanted);
        RecordFile file(path, kNameIndexRecordLength, ShortLastRecord::Padded);
        for (int n = 1; n <= file.count(); ++n) {
            const NameIndexRecord entry = nameindexrecordof(file.get(n));
            if (entry.name.toUpper().contains(wanted))
                return fieldvalue(entry.userid);
        }
    } catch (const std::exception&) {
        // An index that cannot be read finds nobody.
    }
    return QString();
}

// ---- the flags of the shown folder -------------------------------------------------------------------

void applyaddress(const QString& userid, const QString& flag)
{
    bfd::applyflag(userid, col::AR, flag);
}

void applyusernotes(const QString& userid, const QString& flag)
{
    bfd::applyflag(userid, col::UNR, flag);
}

void applycreditcard(const QString& userid, const QString& flag)
{
    bfd::applyflag(userid, col::CCR, flag);
}

} // namespace bm
