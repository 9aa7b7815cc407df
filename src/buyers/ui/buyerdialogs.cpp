#include "buyers/ui/buyerdialogs.h"

#include "buyers/buyerfiles.h"
#include "buyers/cardsecrets.h"
#include "buyers/ui/ccform.h"
#include "core/busyscope.h"
#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/recordfile.h"

#include <optional>

namespace bm {
namespace buyerdialogs_detail {

// Several lines edited in the multi-line window: the text the seller applied, or nothing.
std::optional<QString> editlines(const QString& title, const QString& frame, const QString& text, bool centred)
{
    std::optional<QString> edited;
    multientryform form;
    form.setWindowTitle(title);
    form.setFrameCaption(frame);
    form.setCentred(centred);
    form.setEntryText(text);
    g().dialogcancelled = false;
    dialogs().exec(form);
    if (!g().dialogcancelled)
        edited = form.entryText();
    return edited;
}

// The user ID of a record of the shown folder, as its cell holds it; empty for none.
QString rowuserid(int row)
{
    const Grid& grid = fromgrid();
    if (row < 1 || row >= grid.Rows())
        return QString();
    return grid.text(row, col::UserID);
}

// A text the buyer file cannot hold whole is cut to what it holds, and the seller is told how much is
// kept: the field's width in characters, or fewer where letters beyond the Latin alphabets take more.
QString cuttofit(const QString& text, int width, const QString& what, const QString& title)
{
    if (!exceedsfield(text, width))
        return text;
    const QString kept = textFieldPrefix(text, width).trimmed();
    msgbox(QStringLiteral("%1 Too Long. Trimmed to %2 Characters").arg(what).arg(characterCount(kept)), MsgButtons::OkOnly,
           title, MsgIcon::Exclamation);
    return kept;
}

// The status line and the hourglass while a buyer file is written; both come back at the end.
class Updating
{
public:
    explicit Updating(const QString& text)
    {
        m_busy.setExitStatusText(QString());
        WindowState& ws = windowstate();
        ws.pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
        ws.status.setText(text);
        doevents();
    }

private:
    BusyScope m_busy{BusyScope::Commands::Keep};
};

// Two cards differ when a field the seller sees differs (blanks at a field's end are the file's).
bool samecard(const CreditCardRecord& a, const CreditCardRecord& b)
{
    const auto same = [](const QString& x, const QString& y) { return fieldvalue(x) == fieldvalue(y); };
    return same(a.cardnumber, b.cardnumber) && same(a.expires, b.expires) && same(a.cardtype, b.cardtype)
        && same(a.misc, b.misc);
}

} // namespace buyerdialogs_detail

namespace bdd = buyerdialogs_detail;

void editaddress(int row)
{
    try {
        const QString userid = bdd::rowuserid(row);
        if (userid.trimmed().isEmpty())
            return;
        std::optional<Failure> told;
        const BuyerLookup<AddressRecord> found = searchaddress(userid, told);
        if (found.found == BuyerFound::Unknown) {
            showFailure(*told);
            return;
        }
        const QString shown = found.found == BuyerFound::Record ? fieldvalue(found.record.address) : QString();
        const std::optional<QString> edited = bdd::editlines(QStringLiteral("Address for : ") + userid,
                                                             QStringLiteral("Edit Address"), shown, true);
        if (edited) {
            const QString text = bdd::cuttofit(edited->trimmed(), kAddressWidth, QStringLiteral("Address"),
                                               QStringLiteral("Address Exceeds 105 Characters"));
            const bdd::Updating updating(QStringLiteral("Updating Address Info"));
            applyaddress(userid, addressmagic(userid, text, true, told));
            if (told)
                showFailure(*told);
        }
        doevents();
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Updating AddressBook Info"));
    }
}

void editusernotes(int row)
{
    try {
        const QString userid = bdd::rowuserid(row);
        if (userid.trimmed().isEmpty())
            return;
        std::optional<Failure> told;
        const BuyerLookup<UserNoteRecord> found = searchusernotes(userid, told);
        if (found.found == BuyerFound::Unknown) {
            showFailure(*told);
            return;
        }
        const QString shown = found.found == BuyerFound::Record ? fieldvalue(found.record.notes) : QString();
        const std::optional<QString> edited =
            bdd::editlines(QStringLiteral("Notes : ") + userid, QStringLiteral("Edit Notes"), shown, false);
        if (edited) {
            const QString text = edited->trimmed();
            QString flag = shown.isEmpty() ? QString() : QStringLiteral("1");
            if (text != shown) {
                const QString kept =
                    bdd::cuttofit(text, kNotesWidth, QStringLiteral("Notes"), QStringLiteral("Notes Exceed 75 Characters"));
                const bdd::Updating updating(QStringLiteral("Updating User Notes"));
                flag = usernotesmagic(userid, kept, true, told);
                applyusernotes(userid, flag);
                if (told)
                    showFailure(*told);
            } else {
                applyusernotes(userid, flag);
            }
        }
        doevents();
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Updating User Notes"));
    }
}

void editcreditcard(const QString& userid)
{
    const QString title = QStringLiteral("Error Updating CreditCard Info");
    try {
        ccform form;
        form.initialize();
        const QString id = userid.trimmed();
        if (id.isEmpty())
            return;
        const CardLookup lookup = readcreditcard(id);
        if (lookup.secret == CardLookup::Secret::NoAnswer) {
            showFailureBox(75,
                           QStringLiteral("The card data of \"%1\" could not be read from the desktop's secret store; "
                                          "nothing was changed.")
                               .arg(id),
                           title);
            return;
        }
        const bool stored = lookup.found == BuyerFound::Record;
        CreditCardRecord shown = stored ? lookup.card : CreditCardRecord();
        shown.userid = id;
        form.showcard(shown);
        g().dialogcancelled = false;
        dialogs().exec(form);
        if (g().dialogcancelled)
            return;
        CreditCardRecord typed = form.card();
        typed.userid = id;
        // A buyer without a card record always goes on: a card typed is stored, and otherwise his
        // rows' flag is set to what the file holds.
        if (stored && bdd::samecard(typed, shown))
            return;
        const bdd::Updating updating(QStringLiteral("Updating Credit Card Info"));
        applycreditcard(userid, creditcardmagic(id, typed, true));
    } catch (const CardSecretError& e) {
        showFailureBox(75, e.message(), title);
    } catch (const std::exception& e) {
        showFailureBox(75, QString::fromUtf8(e.what()), title);
    }
}

} // namespace bm
