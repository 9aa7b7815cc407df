#include "paypal/paymentjournal.h"

#include "core/globals.h"
#include "core/outsideeffects.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <optional>

namespace bm {

namespace paymentjournal_detail {

QJsonObject cellsObject(const QHash<QString, QString>& cells)
{
    QJsonObject out;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QHash<QString, QString> cellsOf(const QJsonObject& object)
{
    QHash<QString, QString> out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

QByteArray line(const AppliedPayment& payment)
{
    QJsonArray changes;
    for (const RecordChange& c : payment.changes) {
        changes.append(QJsonObject{{QStringLiteral("from"), c.from},
                                   {QStringLiteral("to"), c.to},
                                   {QStringLiteral("key"), c.key},
                                   {QStringLiteral("item"), c.item},
                                   {QStringLiteral("cells"), cellsObject(c.cells)},
                                   {QStringLiteral("buyer"), c.buyer},
                                   {QStringLiteral("address"), c.address},
                                   {QStringLiteral("was"), cellsObject(c.was)}});
    }
    QJsonArray added;
    for (const NewRecord& n : payment.added) {
        added.append(QJsonObject{{QStringLiteral("to"), n.to},
                                 {QStringLiteral("stock"), n.takesstock},
                                 {QStringLiteral("cells"), cellsObject(n.cells)},
                                 {QStringLiteral("buyer"), n.buyer},
                                 {QStringLiteral("address"), n.address}});
    }
    const QJsonObject entry{{QStringLiteral("ref"), payment.ref},
                            {QStringLiteral("changes"), changes},
                            {QStringLiteral("added"), added}};
    // Compact JSON holds no line break of its own: a line is one payment.
    return QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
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
    EffectJournal<pjd::Codec> journal{paymentjournalpath()};
};

PaymentJournalAppender::PaymentJournalAppender()
    : m_open(std::make_unique<Open>())
{
}

PaymentJournalAppender::~PaymentJournalAppender() = default;

void PaymentJournalAppender::append(const AppliedPayment& payment)
{
    m_open->journal.record(payment, AppendFile::Sync::WithNext);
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
