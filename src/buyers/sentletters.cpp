/*
 * Keeps a journal of letters so that one which may already have left is not sent again without a
 * question. sendRecorded writes a letter as planned and hands the route callbacks that move the
 * entry on as the sending proceeds. For a later sending, resendQuestion reads that entry and
 * decides whether to ask. A letter is identified by its title and item keys together, so the key
 * list must be in the same order each time, as letterkeys gives it.
 */
#include "buyers/sentletters.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "invoice/invoicestatus.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace bm {
namespace sentletters_detail {

// The journal's columns, in file order.
const QStringList kColumns = {QStringLiteral("Title"),     QStringLiteral("Keys"),  QStringLiteral("Recipient"),
                              QStringLiteral("Subject"),   QStringLiteral("Route"), QStringLiteral("State"),
                              QStringLiteral("Time"),      QStringLiteral("Logged")};
// These texts stand in the file, so changing one makes older entries read as EffectState::Sent.
// Codec::cells uses its match unchecked, so a state without a pair here must not reach it.
const std::array<std::pair<EffectState, QString>, 3> kStates = {{{EffectState::Planned, QStringLiteral("sending")},
                                                                 {EffectState::Sent, QStringLiteral("may have left")},
                                                                 {EffectState::Confirmed, QStringLiteral("sent")}}};

QString joinedKeys(const QStringList& keys)
{
    return keys.join(QLatin1Char(' '));
}

// The character 0x1f keeps title and keys apart. With a blank there, title "A 1" with key "2" and
// title "A" with keys "1" and "2" would both give "A 1 2".
QString keyOf(const QString& title, const QStringList& keys)
{
    return title + QChar(0x1f) + joinedKeys(keys);
}

// One row a letter; a file that is no journal of letters is kept aside and never written over.
struct Codec {
    using Entry = SentLetter;
    static constexpr EffectFile kFile = EffectFile::Table;
    static constexpr DamagedJournal kDamaged = DamagedJournal::KeptAside;
    static QString key(const SentLetter& letter) { return keyOf(letter.title, letter.keys); }
    static EffectState state(const SentLetter& letter) { return letter.state; }
    static QStringList columns() { return kColumns; }
    // The order has to match kColumns and the indices that `entry` reads.
    static QStringList cells(const SentLetter& letter)
    {
        const auto state = std::find_if(kStates.begin(), kStates.end(), [&letter](const auto& s) { return s.first == letter.state; });
        return {letter.title,
                joinedKeys(letter.keys),
                letter.recipient,
                letter.subject,
                letter.route,
                state->second,
                formatDateTimeText(letter.at),
                letter.logged ? QStringLiteral("1") : QStringLiteral("0")};
    }
    static SentLetter entry(const QStringList& cells)
    {
        SentLetter letter;
        letter.title = cells.at(0);
        // Splitting an empty cell gives a list holding one empty string, not an empty list;
        // forgetsentletters skips such a key.
        letter.keys = cells.at(1).split(QLatin1Char(' '));
        letter.recipient = cells.at(2);
        letter.subject = cells.at(3);
        letter.route = cells.at(4);
        const auto state = std::find_if(kStates.begin(), kStates.end(), [&cells](const auto& s) { return s.second == cells.at(5); });
        // A state this version does not know is taken as the one that sends nothing twice.
        letter.state = state == kStates.end() ? EffectState::Sent : state->first;
        // A time that cannot be read becomes an invalid QDateTime, which resendQuestion tests for
        // before comparing dates.
        letter.at = parseDateTimeText(cells.at(6)).value_or(QDateTime());
        letter.logged = cells.at(7) == QLatin1String("1");
        return letter;
    }
};

EffectJournal<Codec> journal()
{
    return EffectJournal<Codec>(sentletterspath());
}

std::function<void(const SentLetter&)>& probe()
{
    static std::function<void(const SentLetter&)> installed;
    return installed;
}

} // namespace sentletters_detail

namespace sld = sentletters_detail;

QString sentletterspath()
{
    return g().apppath + QStringLiteral("/Data/_sentletters.dat");
}

// Sorting makes the list independent of the row order. It goes by text, so keys 9 and 10 come out
// as "10", "9". Blank keys are left out; duplicates stay.
QStringList letterkeys(const Grid& items)
{
    QStringList keys;
    for (int r = 1; r < items.Rows(); ++r) {
        const QString key = trimBlanks(items.text(r, col::Key));
        if (!key.isEmpty())
            keys.append(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::optional<SentLetter> findsentletter(const QString& title, const QStringList& keys)
{
    std::optional<SentLetter> letter = sld::journal().find(sld::keyOf(title, keys));
    // The caller's list replaces the one split from the file, which differs from it when the list
    // is empty.
    if (letter)
        letter->keys = keys;
    return letter;
}

// The probe runs after the entry was recorded; when recording throws, it is not called.
void recordsentletter(const SentLetter& letter)
{
    sld::journal().record(letter);
    if (sld::probe())
        sld::probe()(letter);
}

void setSentLetterProbeForTests(std::function<void(const SentLetter&)> probe)
{
    sld::probe() = std::move(probe);
}

void forgetsentletter(const QString& title, const QStringList& keys)
{
    const QString key = sld::keyOf(title, keys);
    sld::journal().forget([&key](const SentLetter& letter) { return sld::Codec::key(letter) == key; });
}

// One shared key is enough: forgetting key 7 also removes the letter stored for keys 7 and 9.
void forgetsentletters(const QStringList& keys)
{
    if (keys.isEmpty())
        return;
    sld::journal().forget([&keys](const SentLetter& letter) {
        return std::any_of(letter.keys.begin(), letter.keys.end(),
                           [&keys](const QString& k) { return !k.isEmpty() && keys.contains(k); });
    });
}

std::optional<ResendQuestion> resendQuestion(const QString& title, const QStringList& keys, const QString& letterstatus,
                                             const QString& storedstatus, const QString& storedstatusdate)
{
    std::optional<SentLetter> known = findsentletter(title, keys);
    // A planned entry never reached the step where the letter may have left, so it can be sent
    // without asking.
    if (!known || known->state == EffectState::Planned)
        return std::nullopt;
    const std::optional<QDate> stored = parseDateText(storedstatusdate);
    // The invoice already carries the letter's status, dated no earlier than the sending. For a
    // letter sent on 3 May at 14:00, a stored date of 3 May passes without a question, while 2 May
    // leads to one. An unreadable date on either side also leads to the question.
    if (known->state == EffectState::Confirmed && !letterstatus.isEmpty() && cleanstatus(storedstatus) == letterstatus
        && stored && known->at.isValid() && *stored >= known->at.date())
        return std::nullopt;
    const QString when = formatDateTimeText(known->at);
    ResendQuestion question;
    if (known->state == EffectState::Confirmed) {
        // Catches up on a log line that was not marked as written. The line goes first and the
        // mark second, so a stop between them can repeat the line but not lose it.
        if (known->route == kMemberMailRoute && !known->logged) {
            appendemaillog(emaillogline(known->at, known->recipient, known->subject));
            known->logged = true;
            recordsentletter(*known);
        }
        question.text = QStringLiteral("The \"%1\" letter was sent to %2 on %3, but the invoice was not stored with its "
                                       "status then.\r\nSend it again ?")
                            .arg(known->title, known->recipient, when);
        question.title = QStringLiteral("Letter Already Sent");
    } else {
        question.text = QStringLiteral("Brindlemark stopped while the \"%1\" letter to %2 was being sent on %3: it may "
                                       "have left.\r\nSend it again ?")
                            .arg(known->title, known->recipient, when);
        question.title = QStringLiteral("Letter May Have Been Sent");
    }
    // Moved from last, because the texts above still read `known`.
    question.known = *std::move(known);
    return question;
}

// Settles a letter that may have left as confirmed, so that later calls of resendQuestion treat it
// as sent. A confirmed one is not written again.
void keepAsSent(SentLetter known)
{
    if (known.state == EffectState::Confirmed)
        return;
    known.state = EffectState::Confirmed;
    recordsentletter(known);
}

// The callbacks refer to locals of this call, so the route must use them before it returns and
// must not keep them.
RecordedLetter sendRecorded(SentLetter letter, const std::function<MailSendResult(const MailSendSteps& steps)>& route)
{
    // Written outside the try below: if the plan cannot be recorded, the exception leaves before
    // the route is called and nothing is sent.
    letter.state = EffectState::Planned;
    recordsentletter(letter);
    RecordedLetter outcome;
    const auto record = [&letter, &outcome](EffectState state) {
        try {
            letter.state = state;
            recordsentletter(letter);
            return true;
        } catch (const TableFileError& e) {
            // Kept as text instead of thrown, since the letter may be gone by then. A later
            // success does not clear it.
            outcome.unrecorded = e.message();
            return false;
        }
    };
    MailSendSteps steps;
    // Answers false when the entry could not be written, which tells the route before the letter
    // goes. The other two callbacks drop that answer.
    steps.mayhaveleft = [&record] { return record(EffectState::Sent); };
    steps.left = [&record] { record(EffectState::Confirmed); };
    steps.logged = [&letter, &record] {
        letter.logged = true;
        record(EffectState::Confirmed);
    };
    MailSendResult sent = route(steps);
    outcome.sent = sent.sent;
    outcome.mayhaveleft = sent.mayhaveleft;
    outcome.told = std::move(sent.told);
    return outcome;
}

} // namespace bm
