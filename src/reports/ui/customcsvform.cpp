/*
 * Lets the seller choose and order the columns of the custom CSV export, and starts that export.
 * The dialog keeps the choice in one FieldChoice; the list helper changes it in place and redraws
 * the widgets, so saving reads m_choice and not the lists on screen. Opening loads the stored
 * layout into that choice, and Command3 writes it back. The export command works from the other
 * end: it tries to write first and brings up the dialog when the run ended for want of a layout.
 */
#include "reports/ui/customcsvform.h"

#include "core/configfile.h"
#include "core/globals.h"
#include "core/settings.h"
#include "reports/csvexports.h"
#include "dialogs/failurebox.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace bm {

namespace customcsvform_detail {

// Spelled exactly as the first entry of customcsvfields(). Both the list buttons and the loading
// pass it to FieldChoice, so the two spellings must change together.
const QString kBlank = QStringLiteral("<BLANK>");

} // namespace customcsvform_detail

namespace ccd = customcsvform_detail;

const QStringList& customcsvfields()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. initialize() copies it, and moves in the window leave it untouched.
    static const QStringList fields{
        "<BLANK>",      "Buyer's Phone", "Today's Date",   "Country",       "Full Name",      "First Name",
        "Last Name",    "Street Address 1", "Street Address 2", "City",      "State",          "ZIPCODE",
        "Your Email",   "Your Phone",    "Description",    "Starting Bid",  "Current Bid",    "UserID",
        "Rating",       "Auction End",   "Status",         "Status Date",   "Invoice #",      "Email",
        "Qty",          "SubTotal",      "Shipping",       "Insurance",     "Packing Charge", "Sales Tax",
        "Other Charge", "Total Charges", "Amount Paid",    "Amount Due",    "Ship Via",       "Tracking #",
        "Item Notes",   "Item #",        "Paid Via",       "Check #",       "Commission",     "Item Cost",
        "eBay Fees",    "Misc Fees",     "Profit",         "Bids",          "Vendor ID",      "Stock ID",
        "Reserve Amount"};
    return fields;
}

customcsvform::customcsvform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // Has to follow setupUi(), which creates the two list widgets. The helper holds references to
    // them and to m_choice.
    m_lists.emplace(*List1, *List2, m_choice, ccd::kBlank);
    connect(Command1, &QPushButton::clicked, this, &customcsvform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &customcsvform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &customcsvform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &customcsvform::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &customcsvform::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &customcsvform::Command6_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &customcsvform::Command1_Click);
    connect(List2, &QListWidget::itemDoubleClicked, this, &customcsvform::Command2_Click);
    initialize();
}

void customcsvform::initialize()
{
    // Assigns into the existing object because m_lists refers to it. The available fields must be
    // in place before loadcustomcsv() chooses from them.
    m_choice = FieldChoice{};
    m_choice.available = customcsvfields();
    loadcustomcsv();
    Check1->setChecked(settings().csvheader != 0);
}

void customcsvform::loadcustomcsv()
{
    try {
        // No stored layout leaves the chosen list as it was, which is empty when called from
        // initialize(). The lists are shown below in that case and after a read error too.
        if (const std::optional<QStringList> lines = readfieldlayout(customcsvpath()))
            m_choice.choose(*lines, ccd::kBlank);
    } catch (const FieldLayoutError& e) {
        dialogs().message(e.message(), QStringLiteral("Custom CSV Layout Not Read"), MsgButtons::OkOnly,
                          MsgIcon::Exclamation);
    }
    m_lists->show();
}

void customcsvform::Command1_Click()
{
    m_lists->add();
}

void customcsvform::Command2_Click()
{
    m_lists->remove();
}

void customcsvform::Command3_Click()
{
    if (m_choice.chosen.isEmpty()) {
        // QFile::remove() just returns false when there is no file, so saving an empty choice
        // twice brings no message.
        QFile::remove(customcsvpath());
        return;
    }
    if (dialogs().message(QStringLiteral("Save Current Layout?"), QStringLiteral("Confirm Save CSV Layout"),
                          MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    try {
        writefieldlayout(customcsvpath(), m_choice.chosen);
    } catch (const FieldLayoutError& e) {
        dialogs().message(e.message(), QStringLiteral("Custom CSV Layout Not Saved"), MsgButtons::OkOnly,
                          MsgIcon::Exclamation);
        // A failed write also leaves the header setting alone, and the window stays open with the
        // choice intact.
        return;
    }
    const std::int16_t header = Check1->isChecked() ? 1 : 0;
    // The stored number is compared as it is, while initialize() ticks the box for anything but 0.
    // A stored 2 with the box still ticked therefore gives 1 != 2 and is rewritten as 1.
    if (header != settings().csvheader) {
        setSetting(&Settings::csvheader, header);
        saveconfig();
    }
}

void customcsvform::Command4_Click()
{
    m_lists->moveUp();
}

void customcsvform::Command5_Click()
{
    m_lists->moveDown();
}

void customcsvform::Command6_Click()
{
    // Empties the choice and both lists before closing, so chosenFields() and availableFields()
    // return nothing afterwards. The layout file is not touched.
    m_choice = FieldChoice{};
    m_lists->show();
    reject();
}

void showcustomcsvform()
{
    customcsvform form(QApplication::activeWindow());
    dialogs().exec(form);
}

void writeCustomCsvCommand()
{
    // The question goes in as a callback, so writecustomcsv() decides when to ask it.
    const CustomCsvRun run = writecustomcsv([] {
        return dialogs().message(QStringLiteral("Write custom.csv file to Brindlemark folder ?"),
                                 QStringLiteral("Confirm Write Custom CSV"), MsgButtons::YesNo, MsgIcon::Question)
               == MsgResult::Yes;
    });
    // Shown before the ending is looked at, so a failure is told whichever way the run ended.
    if (run.told)
        showFailure(*run.told);
    if (run.ending != CustomCsvRun::Ending::NoLayout)
        return;
    dialogs().message(QStringLiteral("Custom CSV Layout Not Defined"), QStringLiteral("Custom Layout Not Found"),
                      MsgButtons::OkOnly, MsgIcon::Exclamation);
    // Defining a layout here does not repeat the export; the seller starts the command again.
    showcustomcsvform();
}

} // namespace bm
