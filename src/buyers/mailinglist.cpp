#include "buyers/mailinglist.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "platform/textvalues.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace bm {
namespace mailinglist_detail {

constexpr qint64 kStatusEveryMs = 100;

// The list's own failure box, its number written into the text as it always was.
Failure listFailure(const QString& description, const QString& title)
{
    return Failure::inMessageBox(QStringLiteral("Error # 75 | ") + description, title, MsgIcon::Exclamation);
}


bool isBlank(QByteArrayView utf8)
{
    return std::all_of(utf8.begin(), utf8.end(), [](char c) { return c == ' '; });
}

char foldedAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kTopBits = kEveryByte * 0x80;

// Eight bytes of plain ASCII with their capital letters made small, all at once: a byte at 'A' or
// above and below '[' gets its 0x20 bit (no byte carries into the next, each being below 0x80).
std::uint64_t foldedAsciiWord(std::uint64_t bytes)
{
    const std::uint64_t fromA = bytes + kEveryByte * (0x80 - 'A');
    const std::uint64_t pastZ = bytes + kEveryByte * (0x80 - '[');
    return bytes | ((fromA & ~pastZ & kTopBits) >> 2);
}

bool isPlainAscii(QByteArrayView line)
{
    std::uint64_t seen = 0;
    qsizetype i = 0;
    for (; i + 8 <= line.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + i, 8);
        seen |= word;
    }
    for (; i < line.size(); ++i)
        seen |= static_cast<unsigned char>(line[i]);
    return (seen & kTopBits) == 0;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool canBeInANumber(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// A line's key in the list's order where the grid's ascending sort orders it as text (it is
// neither blank nor wholly a number: those come before all text): the text with its letter case
// folded as the grid folds it (plain ASCII byte by byte, other text by Unicode), each UTF-16 unit
// written as UTF-8 writes a code point, so that the bytes order as the grid compares the units. A
// plain ASCII line is its own key, folded as it is read.
struct OrderKey {
    const char* bytes = nullptr;
    size_t size = 0;
    bool foldsAscii = false;

    char at(size_t i) const { return foldsAscii ? foldedAscii(bytes[i]) : bytes[i]; }
};

// Whether the grid orders a plain ASCII line as text.
bool asciiOrderedAsText(QByteArrayView line)
{
    qsizetype first = 0;
    while (first < line.size() && isAsciiSpace(line[first]))
        ++first;
    if (first == line.size())
        return false;
    // Most lines cannot be a number from their first letter on; the others are read as the grid
    // reads them.
    if (!canBeInANumber(line[first]))
        return true;
    qsizetype last = line.size() - 1;
    while (isAsciiSpace(line[last]))
        --last;
    const QByteArrayView trimmed = line.sliced(first, last - first + 1);
    return !std::all_of(trimmed.begin(), trimmed.end(), canBeInANumber)
        || !wholeDecimal(QString::fromLatin1(trimmed), NumberRule::Scientific);
}

// The key of a line of other text than plain ASCII, appended to `unicodeKeys`; false for a line the
// grid orders otherwise.
bool unicodeOrderKey(QByteArrayView line, std::string& unicodeKeys)
{
    const QString text = QString::fromUtf8(line);
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty() || wholeDecimal(trimmed, NumberRule::Scientific))
        return false;
    for (const QChar unit : text.toCaseFolded()) {
        const char16_t u = unit.unicode();
        if (u < 0x80) {
            unicodeKeys.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            unicodeKeys.push_back(static_cast<char>(0xC0 | (u >> 6)));
            unicodeKeys.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            unicodeKeys.push_back(static_cast<char>(0xE0 | (u >> 12)));
            unicodeKeys.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            unicodeKeys.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return true;
}

// The first sixteen bytes of a key as two numbers that order as the bytes do, zero past its end.
std::pair<std::uint64_t, std::uint64_t> keyHead(const OrderKey& key)
{
    char head[16] = {};
    std::memcpy(head, key.bytes, std::min<size_t>(key.size, 16));
    std::uint64_t hi, lo;
    std::memcpy(&hi, head, 8);
    std::memcpy(&lo, head + 8, 8);
    if (key.foldsAscii) {
        hi = foldedAsciiWord(hi);
        lo = foldedAsciiWord(lo);
    }
    return {qFromBigEndian(hi), qFromBigEndian(lo)};
}

// The lines' order when every one of them is ordered as text: by their keys, equal keys in the
// order given (the grid's sort is stable). Empty when a line is ordered otherwise.
std::optional<std::vector<std::uint32_t>> textOrder(const std::vector<QByteArrayView>& lines)
{
    std::string unicodeKeys;
    std::vector<size_t> unicodeAt;   // per line of other text, where its key starts
    std::vector<OrderKey> keys(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        if (isPlainAscii(line)) {
            if (!asciiOrderedAsText(line))
                return std::nullopt;
            keys[i] = {line.data(), static_cast<size_t>(line.size()), true};
            continue;
        }
        const size_t at = unicodeKeys.size();
        if (!unicodeOrderKey(line, unicodeKeys))
            return std::nullopt;
        unicodeAt.push_back(at);
        keys[i] = {nullptr, unicodeKeys.size() - at, false};
    }
    // The first sixteen bytes of a key and its size up to seventeen sort most lines; two keys that
    // tie on them are told apart by the rest of their bytes.
    struct Item {
        std::uint64_t hi, lo;
        std::uint32_t size, index;
    };
    std::vector<Item> items;
    items.reserve(lines.size());
    size_t unicode = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        OrderKey& key = keys[i];
        if (!key.foldsAscii)
            key.bytes = unicodeKeys.data() + unicodeAt[unicode++];
        const auto [hi, lo] = keyHead(key);
        items.push_back({hi, lo, static_cast<std::uint32_t>(std::min<size_t>(key.size, 17)), static_cast<std::uint32_t>(i)});
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.hi != b.hi)
            return a.hi < b.hi;
        if (a.lo != b.lo)
            return a.lo < b.lo;
        if (a.size != b.size)
            return a.size < b.size;
        if (a.size == 17) {
            const OrderKey& x = keys[a.index];
            const OrderKey& y = keys[b.index];
            const size_t n = std::min(x.size, y.size);
            for (size_t i = 16; i < n; ++i) {
                const auto p = static_cast<unsigned char>(x.at(i));
                const auto q = static_cast<unsigned char>(y.at(i));
                if (p != q)
                    return p < q;
            }
            if (x.size != y.size)
                return x.size < y.size;
        }
        return a.index < b.index;
    });
    std::vector<std::uint32_t> order;
    order.reserve(items.size());
    for (const Item& item : items)
        order.push_back(item.index);
    return order;
}

// The list file's text: the lines in the order a grid's ascending sort gives them (the order the
// seller's file has always had), each as comma-separated text of one cell. A list of addresses
// alone is put in that order by its keys; one with a blank line or a number goes through a grid, as
// a loaded file's rows do, slices of one block.
QByteArray listFileText(const std::vector<QByteArrayView>& lines)
{
    if (const std::optional<std::vector<std::uint32_t>> order = textOrder(lines)) {
        qsizetype total = 0;
        for (QByteArrayView line : lines)
            total += line.size() + 2;
        QByteArray out;
        out.reserve(total + total / 8);
        for (const std::uint32_t index : *order) {
            appendCommaCell(out, lines[index]);
            out.append("\r\n");
        }
        return out;
    }
    const int rows = static_cast<int>(lines.size());
    qsizetype total = 0;
    for (QByteArrayView line : lines)
        total += tableline::escapedSize(line);
    RowBlock block(std::max<qsizetype>(total, 1));
    std::vector<qsizetype> ends;
    ends.reserve(lines.size());
    char* const start = block.data();
    char* at = start;
    for (QByteArrayView line : lines) {
        at = tableline::writeEscaped(at, line);
        ends.push_back(at - start);
    }
    std::vector<RowBytes> packed;
    packed.reserve(lines.size());
    qsizetype from = 0;
    for (qsizetype end : ends) {
        packed.push_back(end > from ? block.slice(from, end - from) : RowBytes());
        from = end;
    }
    Grid grid;
    grid.replaceAll(rows, 1, std::move(packed));
    if (rows >= 2)
        grid.Sort(0, SortOrder::GenericAscending);
    QByteArray out;
    out.reserve(total + 2 * static_cast<qsizetype>(rows));
    for (int row = 0; row < rows; ++row) {
        appendCommaCell(out, grid.cellView(row, 0));
        out.append("\r\n");
    }
    return out;
}

} // namespace mailinglist_detail

namespace mld = mailinglist_detail;

bool MailingList::add(const QString& address)
{
    const QByteArray utf8 = address.toUtf8();
    Candidate candidate;
    return prepare(utf8, candidate) && take(candidate, false);
}

void MailingList::keep(const QString& address)
{
    const QByteArray utf8 = address.toUtf8();
    Candidate candidate;
    if (prepare(utf8, candidate))
        take(candidate, true);
}

bool MailingList::prepare(QByteArrayView utf8, Candidate& candidate)
{
    if (mld::isBlank(utf8))
        return false;
    // Plain ASCII folds byte by byte. Anything else is read as a string reads it (a stray byte
    // that is no UTF-8 is kept as the string keeps it) and folded by Unicode.
    candidate.address = utf8;
    candidate.key.resize(static_cast<size_t>(utf8.size()));
    char* key = candidate.key.data();
    qsizetype i = 0;
    for (; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            break;
        key[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    if (i < utf8.size()) {
        const QString text = QString::fromUtf8(utf8);
        candidate.read = text.toUtf8();
        candidate.address = candidate.read;
        const QByteArray folded = text.toCaseFolded().toUtf8();
        candidate.key.assign(folded.constData(), static_cast<size_t>(folded.size()));
    }
    candidate.hash = static_cast<quint32>(qHashBits(candidate.key.data(), candidate.key.size()));
    return true;
}

bool MailingList::take(const Candidate& candidate, bool evenIfSeen)
{
    if (!insertKey(candidate) && !evenIfSeen)
        return false;
    m_lines.push_back({static_cast<qsizetype>(m_bytes.size()), candidate.address.size()});
    m_bytes.append(candidate.address.data(), static_cast<size_t>(candidate.address.size()));
    return true;
}

bool MailingList::insertKey(const Candidate& candidate)
{
    reserveKeys(1);
    const std::string& key = candidate.key;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = candidate.hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.size == 0) {
            slot = {candidate.hash, static_cast<quint32>(m_keyBytes.size()), static_cast<quint32>(key.size())};
            m_keyBytes.append(key);
            ++m_keyCount;
            return true;
        }
        if (slot.hash == candidate.hash && slot.size == key.size()
            && std::memcmp(m_keyBytes.data() + slot.at, key.data(), key.size()) == 0)
            return false;
    }
}

void MailingList::prefetchSlot(const Candidate& candidate) const
{
#if defined(__GNUC__)
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[candidate.hash & (m_slots.size() - 1)]);
#else
    Q_UNUSED(candidate);
#endif
}

void MailingList::reserveKeys(qsizetype more)
{
    const size_t wanted = 2 * (m_keyCount + static_cast<size_t>(more));
    if (wanted <= m_slots.size())
        return;
    size_t size = 64;
    while (size < wanted)
        size *= 2;
    std::vector<Slot> grown(size);
    const size_t mask = size - 1;
    for (const Slot& slot : m_slots) {
        if (slot.size == 0)
            continue;
        size_t i = slot.hash & mask;
        while (grown[i].size != 0)
            i = (i + 1) & mask;
        grown[i] = slot;
    }
    m_slots.swap(grown);
}

void MailingList::addrecords(const Grid& records)
{
    const int email = records.colIndexOf(col::Email);
    const int rows = records.Rows();
    reserveKeys(rows);
    // The set is larger than the processor's cache, and a look-up that waits for memory costs more
    // than the rest of a record's work: each record is prepared a few rows ahead of its look-up,
    // and its slot asked for then.
    constexpr int kAhead = 8;
    std::array<Candidate, kAhead> ahead;
    std::array<bool, kAhead> listable{};
    const auto prepareRow = [&](int row) {
        Candidate& candidate = ahead[static_cast<size_t>(row % kAhead)];
        listable[static_cast<size_t>(row % kAhead)] = prepare(records.cellView(row, email), candidate);
        if (listable[static_cast<size_t>(row % kAhead)])
            prefetchSlot(candidate);
    };
    for (int row = 1; row < rows && row <= kAhead; ++row)
        prepareRow(row);
    // The status line names an address added, a few times a second: no one reads more, and
    // telling each of fifty thousand (or reading the clock for each) would cost more than finding
    // them.
    QElapsedTimer told;
    told.start();
    unsigned added = 0;
    for (int row = 1; row < rows; ++row) {
        const auto at = static_cast<size_t>(row % kAhead);
        const bool taken = listable[at] && take(ahead[at], false);
        if (row + kAhead < rows)
            prepareRow(row + kAhead);
        if (taken && ++added % 64 == 0 && told.elapsed() >= mld::kStatusEveryMs) {
            windowstate().status.setText(QStringLiteral("Adding ") + QString::fromUtf8(bytesAt(count() - 1))
                                         + QStringLiteral(" to mailing list"));
            told.restart();
        }
    }
}

QStringList MailingList::addresses() const
{
    QStringList addresses;
    addresses.reserve(count());
    for (qsizetype i = 0; i < count(); ++i)
        addresses.append(QString::fromUtf8(bytesAt(i)));
    return addresses;
}

QString mailinglistpath()
{
    return g().apppath + QStringLiteral("/Mailing_List.txt");
}

MailingList readmailinglist(const QString& path)
{
    MailingList list;
    if (!QFile::exists(path))
        return list;
    for (const QStringList& cells : parseCommaText(readWholeFile(path)))
        list.keep(cells.join(QLatin1Char(',')));
    return list;
}

void savemailinglist(const QString& path, const MailingList& list)
{
    std::vector<QByteArrayView> lines;
    lines.reserve(static_cast<size_t>(list.count()));
    for (qsizetype i = 0; i < list.count(); ++i)
        lines.push_back(list.bytesAt(i));
    writeFileAtomically(path, mld::listFileText(lines));
}

void savemailinglist(const QString& path, const QStringList& addresses)
{
    std::vector<QByteArray> texts;
    texts.reserve(static_cast<size_t>(addresses.size()));
    for (const QString& address : addresses)
        texts.push_back(address.toUtf8());
    writeFileAtomically(path, mld::listFileText({texts.begin(), texts.end()}));
}

std::vector<Failure> createmailinglist()
{
    BusyScope scope;
    StatusLineModel& status = windowstate().status;
    std::vector<Failure> told;
    const auto keep = [&told](std::optional<Failure>& said) {
        if (said)
            told.push_back(*std::move(said));
        said.reset();
    };
    std::optional<Failure> said;
    // The walk meets the shown folder as its file holds it: changes not saved yet go there first (a
    // folder that holds its file unchanged is not written again, nor one whose load failed: it holds
    // nothing, and its load told it).
    if (gridloadedwhole(fromgrid()) && !saveFolderIfChanged(g().currentfolderkey, said)) {
        keep(said);
        return told;
    }
    status.setText(QStringLiteral("Creating Mailing List..."));
    doevents();
    const QString path = mailinglistpath();
    MailingList list;
    try {
        list = readmailinglist(path);
    } catch (const TableFileError& e) {
        // Going on would replace the file without the lines only it holds.
        scope.setExitStatusText(QString());
        told.push_back(mld::listFailure(e.message(), QStringLiteral("Error Creating Mailing List")));
        return told;
    }
    for (const QString& key : statusfoldernodekeys()) {
        // The shown folder, held as its file holds it row for row, is read where it is held: a
        // load would read the same rows in the same order.
        if (holdsfolder(fromgrid(), key)) {
            setnodecaption(key, fromgrid().Rows() - 1);
            list.addrecords(fromgrid());
            continue;
        }
        const bool loaded = loadtogrid(key, said);
        // The update offers no restore of the backup, as it never did: opening the folder does.
        if (said)
            said->offer = Failure::Offer::Nothing;
        keep(said);
        if (!loaded) {
            // The store's failure says which folder; a list without its buyers is not saved.
            togrid().setRows(1);
            scope.setExitStatusText(QStringLiteral("Mailing List not updated: ") + key.mid(3)
                                    + QStringLiteral(" could not be read"));
            return told;
        }
        list.addrecords(togrid());
    }
    togrid().setRows(std::min(togrid().Rows(), 1));
    status.setText(QString());
    try {
        savemailinglist(path, list);
        scope.setExitStatusText(QStringLiteral("Mailing List Updated!"));
    } catch (const TableFileError& e) {
        scope.setExitStatusText(QString());
        told.push_back(mld::listFailure(e.message(), QStringLiteral("Error Saving Mailing List")));
    }
    if (QFile::exists(path))
        shellx(path, QStringLiteral("open"));
    return told;
}

} // namespace bm
