#include "buyers/cardsecrets.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "platform/recordfile.h"
#include "platform/secrets.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace bm {
namespace cardsecrets_detail {

const QString kNumber = QStringLiteral("number");
const QString kExpires = QStringLiteral("expires");
const QString kMisc = QStringLiteral("misc");

// A clear card record of an earlier version, made masked; false when the record holds no clear
// number (erased, empty, or masked already).
bool protectrecord(QByteArray& bytes, QSet<QString>& stored)
{
    const CreditCardRecord card = creditcardrecordof(bytes);
    const QString userid = fieldvalue(card.userid);
    const QString number = fieldvalue(card.cardnumber);
    if (userid.isEmpty() || number.isEmpty() || iscardnumbermasked(card.cardnumber))
        return false;
    // Only the buyer's first record is the one a look-up finds; a later one of the same buyer is
    // masked without replacing the secret of the first.
    if (!stored.contains(userid)) {
        storecardsecret(userid, {number, fieldvalue(card.expires), fieldvalue(card.misc)});
        stored.insert(userid);
    }
    // The UserID field stays as it was written: a look-up finds an earlier version's field (UTF-8
    // cut at its bytes) by the whole user ID, and the same ID written again would be another.
    const QByteArray useridField = bytes.left(kUserIdWidth);
    bytes = creditcardrecordbytes({userid, number, QString(), card.cardtype, QString()});
    bytes.replace(0, kUserIdWidth, useridField);
    return true;
}

const QString kNamePrefix = QStringLiteral("buyer-card:");

// Names a card's secret was filed under before it was named after the card record's user ID: the
// card window's name, the whole user ID; and the start-up conversion's for a record of 8-bit text,
// the ID's first 35 characters as that field held them, and a UTF-8 record's 35 bytes.
QStringList earliernames(const QString& userid)
{
    const QString name = cardsecretname(userid);
    const QString whole = userid.trimmed();
    QStringList names;
    for (const QString& id : {whole, whole.left(kUserIdWidth).trimmed(), earlieruseridfield(userid)}) {
        const QString earlier = kNamePrefix + id;
        if (earlier != name && !names.contains(earlier))
            names << earlier;
    }
    return names;
}

// The secret of a masked card record: under its name, else under an earlier one.
SecretStore::Lookup lookupsecret(const QString& userid)
{
    SecretStore::Lookup found = secrets().lookup(cardsecretname(userid));
    if (found.found != SecretStore::Found::Nothing)
        return found;
    for (const QString& name : earliernames(userid)) {
        const SecretStore::Lookup earlier = secrets().lookup(name);
        if (earlier.found == SecretStore::Found::Value)
            return earlier;
        if (earlier.found == SecretStore::Found::NoAnswer)
            found = earlier;
    }
    return found;
}

} // namespace cardsecrets_detail

namespace csd = cardsecrets_detail;

CardSecretError::CardSecretError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

QString cardsecretname(const QString& userid)
{
    return csd::kNamePrefix + recordeduserid(userid);
}

QString cardsecrettext(const CardSecret& secret)
{
    const QJsonObject object{{csd::kNumber, secret.number}, {csd::kExpires, secret.expires}, {csd::kMisc, secret.misc}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<CardSecret> cardsecretof(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(csd::kNumber).isString())
        return std::nullopt;
    return CardSecret{object.value(csd::kNumber).toString(), object.value(csd::kExpires).toString(),
                      object.value(csd::kMisc).toString()};
}

void storecardsecret(const QString& userid, const CardSecret& secret)
{
    if (!secrets().write(cardsecretname(userid), cardsecrettext(secret)))
        throw CardSecretError(QStringLiteral("The desktop's secret store did not keep the card data of \"%1\"; "
                                             "nothing was changed.")
                                  .arg(userid.trimmed()));
}

void removecardsecret(const QString& userid)
{
    secrets().remove(cardsecretname(userid));
    for (const QString& name : csd::earliernames(userid))
        secrets().remove(name);
}

CardLookup readcreditcard(const QString& userid)
{
    CardLookup lookup;
    const BuyerLookup<CreditCardRecord> found = searchcreditcard(userid);
    lookup.found = found.found;
    lookup.card = found.record;
    if (found.found != BuyerFound::Record || !iscardnumbermasked(found.record.cardnumber))
        return lookup;
    const SecretStore::Lookup secret = csd::lookupsecret(userid);
    if (secret.found == SecretStore::Found::NoAnswer) {
        lookup.secret = CardLookup::Secret::NoAnswer;
        return lookup;
    }
    const std::optional<CardSecret> card =
        secret.found == SecretStore::Found::Value ? cardsecretof(secret.value) : std::nullopt;
    if (!card) {
        // The number is gone (kept for an earlier session only): the masked one is all there is.
        lookup.secret = CardLookup::Secret::Missing;
        return lookup;
    }
    lookup.secret = CardLookup::Secret::Found;
    lookup.card.cardnumber = card->number;
    lookup.card.expires = card->expires;
    lookup.card.misc = card->misc;
    return lookup;
}

std::vector<Failure> protectcardfiles()
{
    std::vector<Failure> told;
    const QString folder = casefile(g().apppath, QStringLiteral("CreditCardData"));
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QSet<QString> stored;
    for (const QString& name : files) {
        if (!name.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        try {
            const RecordFile file(path, kCreditCardRecordLength, ShortLastRecord::Padded);
            QByteArray bytes;
            bool changed = false;
            for (int n = 1; n <= file.count(); ++n) {
                QByteArray record = file.get(n);
                changed = csd::protectrecord(record, stored) || changed;
                bytes += record;
            }
            if (!changed)
                continue;
            // Without a store that outlasts the session the numbers would be gone tomorrow: the file
            // stays as it is until a start finds one.
            if (!secrets().keepsAcrossSessions())
                return told;
            writeFileAtomically(path, bytes);
        } catch (const CardSecretError&) {
            return told;   // the store refuses: nothing more is tried now, every file stays as it is
        } catch (const std::exception& e) {
            told.push_back(Failure::inFailureBox(75, QString::fromUtf8(e.what()), QStringLiteral("Error Updating CreditCard Info")));
        }
    }
    return told;
}

} // namespace bm
