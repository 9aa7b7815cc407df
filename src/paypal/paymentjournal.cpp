#include "paypal/paymentjournal.h"

#include "core/globals.h"
#include "core/outsideeffects.h"
#include "platform/savefile.h"
#include "platform/sha256.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace bm {

namespace paymentjournal_detail {

QHash<QString, QString> cellsOf(const QJsonObject& object)
{
    QHash<QString, QString> out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

// A line is written straight as the JSON a QJsonDocument makes of the payment, compact, byte for
// byte (so journals stay as earlier versions wrote them): an object's keys in their order as
// strings, text as UTF-8 with '"', '\' and the controls escaped as that writer escapes them. A
// payment of a dozen changed cells made a tree of JSON values first, then its text.
void putString(QByteArray& out, QStringView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u >= 0x80) {
            char32_t point = u;
            if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
                point = QChar::surrogateToUcs4(u, *p++);
            } else if (QChar::isSurrogate(u)) {
                // Half a pair has no UTF-8: written as its escape, read back as the same half.
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += kHex[(u >> shift) & 0xf];
                continue;
            }
            if (point < 0x800) {
                out += static_cast<char>(0xc0 | (point >> 6));
            } else if (point < 0x10000) {
                out += static_cast<char>(0xe0 | (point >> 12));
                out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
            } else {
                out += static_cast<char>(0xf0 | (point >> 18));
                out += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
                out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
            }
            out += static_cast<char>(0x80 | (point & 0x3f));
            continue;
        }
        switch (u) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\b': out += "\\b"; break;
        case u'\f': out += "\\f"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += kHex[u >> 4];
                out += kHex[u & 0xf];
            } else {
                out += static_cast<char>(u);
            }
        }
    }
    out += '"';
}

// "name": with its separator from the member before it.
void putName(QByteArray& out, const char* name, bool first = false)
{
    if (!first)
        out += ',';
    out += '"';
    out += name;
    out += "\":";
}

void putCells(QByteArray& out, const QHash<QString, QString>& cells)
{
    std::vector<QHash<QString, QString>::const_iterator> ordered;
    ordered.reserve(static_cast<size_t>(cells.size()));
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        ordered.push_back(it);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.key() < b.key(); });
    out += '{';
    for (size_t i = 0; i < ordered.size(); ++i) {
        if (i > 0)
            out += ',';
        putString(out, ordered[i].key());
        out += ':';
        putString(out, ordered[i].value());
    }
    out += '}';
}

// An object's member of text, or of cells.
void putMember(QByteArray& out, const char* name, QStringView text)
{
    putName(out, name);
    putString(out, text);
}

void putMember(QByteArray& out, const char* name, const QHash<QString, QString>& cells)
{
    putName(out, name);
    putCells(out, cells);
}

// An element of a list of objects, opened with the members a change and a new record both begin
// with: the buyer's address, the buyer, the cells.
void openRecord(QByteArray& out, bool first, const QString& address, const QString& buyer, const QHash<QString, QString>& cells)
{
    out += first ? "{" : ",{";
    putName(out, "address", true);
    putString(out, address);
    putMember(out, "buyer", buyer);
    putMember(out, "cells", cells);
}

QByteArray line(const AppliedPayment& payment)
{
    // Each object's members in the order of their names.
    QByteArray out;
    out.reserve(512);
    out += '{';
    putName(out, "added", true);
    out += '[';
    for (size_t i = 0; i < payment.added.size(); ++i) {
        const NewRecord& n = payment.added[i];
        openRecord(out, i == 0, n.address, n.buyer, n.cells);
        putName(out, "stock");
        out += n.takesstock ? "true" : "false";
        putMember(out, "to", n.to);
        out += '}';
    }
    out += ']';
    putName(out, "changes");
    out += '[';
    for (size_t i = 0; i < payment.changes.size(); ++i) {
        const RecordChange& c = payment.changes[i];
        openRecord(out, i == 0, c.address, c.buyer, c.cells);
        putMember(out, "from", c.from);
        putMember(out, "item", c.item);
        putMember(out, "key", c.key);
        putMember(out, "to", c.to);
        putMember(out, "was", c.was);
        out += '}';
    }
    out += ']';
    putMember(out, "ref", payment.ref);
    // No line break of its own: a line is one payment.
    out += "}\n";
    return out;
}

std::optional<AppliedPayment> parse(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject entry = doc.object();
    AppliedPayment payment;
    payment.ref = entry.value(QStringLiteral("ref")).toString();
    if (payment.ref.isEmpty())
        return std::nullopt;
    for (const QJsonValue& v : entry.value(QStringLiteral("changes")).toArray()) {
        const QJsonObject c = v.toObject();
        payment.changes.push_back({c.value(QStringLiteral("from")).toString(), c.value(QStringLiteral("to")).toString(),
                                   c.value(QStringLiteral("key")).toString(), c.value(QStringLiteral("item")).toString(),
                                   cellsOf(c.value(QStringLiteral("cells")).toObject()),
                                   c.value(QStringLiteral("buyer")).toString(), c.value(QStringLiteral("address")).toString(),
                                   cellsOf(c.value(QStringLiteral("was")).toObject())});
    }
    for (const QJsonValue& v : entry.value(QStringLiteral("added")).toArray()) {
        const QJsonObject n = v.toObject();
        payment.added.push_back({n.value(QStringLiteral("to")).toString(), cellsOf(n.value(QStringLiteral("cells")).toObject()),
                                 n.value(QStringLiteral("stock")).toBool(), n.value(QStringLiteral("buyer")).toString(),
                                 n.value(QStringLiteral("address")).toString()});
    }
    return payment;
}

// One payment a line, each applied (its record changes decided) when it is written: the start
// replays every one, so no entry waits for an answer.
struct Codec {
    using Entry = AppliedPayment;
    static constexpr EffectFile kFile = EffectFile::AppendedLog;
    static QString key(const Entry& payment) { return referencekey(payment.ref); }
    static EffectState state(const Entry&) { return EffectState::Confirmed; }
    static QByteArray line(const Entry& payment) { return paymentjournal_detail::line(payment); }
    static std::vector<Entry> parse(const QByteArray& bytes)
    {
        std::vector<Entry> out;
        for (qsizetype start = 0, end = bytes.indexOf('\n'); end >= 0; start = end + 1, end = bytes.indexOf('\n', start)) {
            // A line without its end was being written when the run stopped: that payment was not
            // recorded, and nothing of it reached a folder.
            if (std::optional<AppliedPayment> payment = paymentjournal_detail::parse(bytes.mid(start, end + 1 - start)))
                out.push_back(std::move(*payment));
        }
        return out;
    }
};

EffectJournal<Codec> journal()
{
    return EffectJournal<Codec>(paymentjournalpath());
}

} // namespace paymentjournal_detail

namespace pjd = paymentjournal_detail;

QString paymentjournalpath()
{
    return g().apppath + QStringLiteral("/Data/ppp_applying.journal");
}

void appendpaymentjournal(const AppliedPayment& payment)
{
    pjd::journal().record(payment, AppendFile::Sync::WithNext);
}

struct PaymentJournalAppender::Open {
    QString path = paymentjournalpath();
    // Opened at the first append, as an appended log is (a last line an earlier program left cut
    // short is ended first).
    std::unique_ptr<AppendFile> log;
    // The bytes appended through `log`, and their digest while they are the whole file.
    Sha256 digest;
    qint64 appended = 0;
    bool whole = true;
};

PaymentJournalAppender::PaymentJournalAppender()
    : m_open(std::make_unique<Open>())
{
}

PaymentJournalAppender::~PaymentJournalAppender() = default;

void PaymentJournalAppender::append(const AppliedPayment& payment)
{
    Open& o = *m_open;
    if (!o.log) {
        // A file with bytes before the run's (an earlier journal left, however it came to stay)
        // has a digest the lines alone do not give.
        o.whole = QFileInfo(o.path).size() == 0;
        o.log = outsideeffects_detail::openJournalLog(o.path);
    }
    const QByteArray line = pjd::line(payment);
    try {
        o.log->append(line.constData(), line.size(), AppendFile::Sync::WithNext);
    } catch (...) {
        // The file ends where it ended before or, where even that failed, somewhere unknown.
        o.whole = false;
        throw;
    }
    if (!o.whole)
        return;
    try {
        o.digest.add(line);
        o.appended += line.size();
    } catch (const std::exception&) {
        // The line is in the journal all the same: its digest is then read from the file.
        o.whole = false;
    }
}

QByteArray PaymentJournalAppender::digest()
{
    Open& o = *m_open;
    if (!o.log || !o.whole || QFileInfo(o.path).size() != o.appended)
        return QByteArray();
    o.whole = false;
    try {
        return o.digest.hex();
    } catch (const std::exception&) {
        return QByteArray();
    }
}

void syncpaymentjournal()
{
    pjd::journal().sync();
}

std::vector<AppliedPayment> readpaymentjournal()
{
    return pjd::journal().entries();
}

void removepaymentjournal()
{
    QFile::remove(paymentjournalpath());
}

QString appliedpaymentspath()
{
    return g().apppath + QStringLiteral("/Data/_ppp_applied.dat");
}

QString referencekey(const QString& ref)
{
    // A reference is one line of the file: a line break in one (which no page gives) is a blank.
    QString key = ref.trimmed().toUpper();
    key.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return key;
}

QSet<QString> loadappliedpayments()
{
    QSet<QString> out;
    QFile file(appliedpaymentspath());
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString ref = referencekey(QString::fromUtf8(line));
        if (!ref.isEmpty())
            out.insert(ref);
    }
    return out;
}

void addappliedpayments(const QStringList& refs)
{
    QSet<QString> known = loadappliedpayments();
    QByteArray bytes;
    {
        QFile file(appliedpaymentspath());
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += "\r\n";
    bool added = false;
    for (const QString& ref : refs) {
        const QString key = referencekey(ref);
        if (key.isEmpty() || known.contains(key))
            continue;
        known.insert(key);
        bytes += key.toUtf8() + "\r\n";
        added = true;
    }
    if (added)
        writeFileAtomically(appliedpaymentspath(), bytes);
}

} // namespace bm
