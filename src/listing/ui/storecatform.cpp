/*
 * Offers the seller's stored eBay store categories for choosing, and fetches a new set from eBay.
 * choosestorecategory() reads the stored lines, fills the dialog from them and returns the choice
 * as text. retrievestorecategories() signs in, gets a session, loads the category page, parses it
 * and writes the lines that the chooser later reads. A scope object holds the poster's controls
 * still for the whole retrieval, and failures that throw end in the handlers at its close.
 */
#include "listing/ui/storecatform.h"

#include "core/busyscope.h"
#include "core/globals.h"
#include "dialogs/failurebox.h"
#include "listing/listingglobals.h"
#include "listing/postercommands.h"
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "listing/sellform.h"
#include "listing/storecategories.h"
#include "listing/ui/postform.h"
#include "platform/dialogs.h"
#include "platform/escapes.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

namespace bm {

namespace storecatform_detail {

const QString kTitle = QStringLiteral("eBay Store Categories");

// The poster's toolbar and grid stay still while the retrieval signs in and fetches, whatever way it
// ends.
class PosterStill
{
public:
    // loadpostform() creates the window if need be, while the destructor only looks for a loaded
    // one, so a window closed during the retrieval is not brought back.
    PosterStill() { loadpostform().enableediting(false); }
    ~PosterStill()
    {
        if (postform* window = postformloaded())
            window->enableediting(true);
        // Reset here so that each early return and exception in retrievestorecategories() ends the
        // posting state it set.
        webg().postinginprogress = false;
    }
    PosterStill(const PosterStill&) = delete;
    PosterStill& operator=(const PosterStill&) = delete;
};

// Clears the first flag, and the second only when `both` is set, as after a missing session. The
// preferences are saved only through a loaded poster window; without one the change stays in
// memory.
void forgetflags(bool both)
{
    ListingGlobals& globals = listingg();
    globals.postcfgflag1 = false;
    if (both)
        globals.postcfgflag2 = false;
    if (postform* window = postformloaded())
        window->saveposterprefs();
}

} // namespace storecatform_detail

namespace scf = storecatform_detail;

storecatform::storecatform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Command2, &QPushButton::clicked, this, &storecatform::reject);
}

// `m_numbers` runs parallel to the box: entry i of one belongs to entry i of the other. Both are
// cleared and filled together, and sorting or inserting into the box alone would pair names with
// wrong numbers.
void storecatform::fill(const QStringList& lines)
{
    Combo1->clear();
    m_numbers.clear();
    for (const StoreCategoryOffer& offer : storecategoryoffers(lines)) {
        Combo1->addItem(offer.name);
        m_numbers << offer.number;
    }
    Combo1->setCurrentIndex(Combo1->count() > 0 ? 0 : -1);
}

QString storecatform::choice() const
{
    // A cancelled window is read as a fresh one: nothing chosen, the box clear.
    if (m_cancelled)
        return QString();
    // The tick outranks the box, which still has its first entry selected from fill().
    if (Check1->isChecked())
        return QStringLiteral("UNCHANGED");
    const int index = Combo1->currentIndex();
    // Covers an empty list, where the index is -1, and text that matches no entry.
    if (index < 0 || index >= m_numbers.size())
        return QString();
    return StoreCategoryOffer{Combo1->itemText(index), m_numbers[index]}.choice();
}

void storecatform::reject()
{
    m_cancelled = true;
    QDialog::reject();
}

QString choosestorecategory()
{
    // No stored lines at all brings a message, whereas lines without a named category give ""
    // silently. A caller sees the same empty text for both and for a cancel.
    const std::optional<QStringList> lines = readstorecategories();
    if (!lines) {
        dialogs().message(QStringLiteral("You need to Download your eBay Store Categories First!"),
                          QStringLiteral("Store Categories Missing"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return QString();
    }
    if (storecategoryoffers(*lines).empty())
        return QString();
    storecatform dialog;
    dialog.fill(*lines);
    dialogs().exec(dialog);
    return dialog.choice();
}

void retrievestorecategories()
{
    if (dialogs().message(QStringLiteral("Retrieve your eBay Store Categories ?"), QStringLiteral("Store Categories Required"),
                          MsgButtons::YesNo, MsgIcon::Question)
        == MsgResult::No)
        return;
    BusyScope busy;
    // Declared after `busy`, so it is destroyed first: the poster's controls come back before the
    // busy state ends.
    scf::PosterStill still;
    g().dialogcancelled = false;
    webg().postinginprogress = true;
    try {
        if (!ebaysignin()) {
            scf::forgetflags(false);
            return;
        }
        postermodel().setStatusText(QStringLiteral("Retrieving Store Categories..."));
        std::optional<Failure> signinrefused;
        const QString session = postpart1(signinrefused);
        if (session.isEmpty()) {
            // An empty session ends the retrieval and clears both flags; a failed sign-in above
            // clears only the first. A box appears only if postpart1() filled in a refusal.
            scf::forgetflags(true);
            if (signinrefused)
                showFailure(*signinrefused);
            return;
        }
        QString address = getebayvar(QStringLiteral("storecats_url"), 1);
        // Whatever the placeholder's name suggests, it takes the session text here, encoded so
        // that its characters can't break the address.
        address.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(session));
        address = sitefix(address);
        const QString page = inetGetText(*getnetform().Inet1, address);
        // Dumped ahead of the check, so that a page cut short is handed over as well.
        TroubleshootingDump(QStringLiteral("ebaystorecats.htm"), page);
        // A page cut short may have lost categories on its way: it is not the store's list.
        if (!pageiswhole(page))
            throw StoreCategoryError(QStringLiteral("The page eBay sent was cut short."));
        const QStringList lines = storecategorylines(storecategoryentries(normalizehtml(page)));
        postermodel().setStatusText(QString());
        // Leaves before the write, so a page without named categories doesn't replace the stored
        // list.
        if (storecategoryoffers(lines).empty()) {
            dialogs().message(QStringLiteral("Could not retrieve Store Categories"), scf::kTitle, MsgButtons::OkOnly,
                              MsgIcon::Exclamation);
            return;
        }
        // A failed write is thrown so that it shares the handler below with the short page: first
        // flag cleared, reason shown.
        if (!writestorecategories(lines))
            throw StoreCategoryError(QStringLiteral("%1 could not be written.").arg(storecatsfile()));
        dialogs().message(QStringLiteral("Store Categories Retrieved"), scf::kTitle, MsgButtons::OkOnly,
                          MsgIcon::Information);
    } catch (const EbayVarsStop&) {
        // This stop ends the retrieval without a message from here, unlike the two handlers that
        // follow.
        scf::forgetflags(false);
    } catch (const StoreCategoryError& error) {
        scf::forgetflags(false);
        dialogs().message(QStringLiteral("Could not retrieve Store Categories\n\n") + error.text()
                              + QStringLiteral("\nYour store categories were left as they were."),
                          scf::kTitle, MsgButtons::OkOnly, MsgIcon::Exclamation);
    } catch (const std::exception& error) {
        scf::forgetflags(false);
        dialogs().message(QStringLiteral("Could not retrieve Store Categories\n\n") + QString::fromStdString(error.what())
                              + QStringLiteral("\nYour store categories were left as they were."),
                          scf::kTitle, MsgButtons::OkOnly, MsgIcon::Exclamation);
    }
}

} // namespace bm
