#include "inventory/massedit.h"

#include "core/busyscope.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "listing/catselectorform.h"
#include "listing/listingerrors.h"
#include "listing/posteredits.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "listing/storecatform.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/money.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFileInfo>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace bm {
namespace massedit_detail {

// "Positive": the number the text starts with is above 0.
bool positive(const QString& text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Cell);
    return number && !number->negative && !number->isZero();
}

// A reserve, Buy It Now or shipping charge: money when positive, otherwise nothing.
QString chargeText(const QString& text)
{
    return positive(text) ? formatmoney(text) : QString();
}

// A category text: before the first "|" the name, after it the number; without one, both.
void setCategory(Grid& listing, int row, const QString& text)
{
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    listing.setTextMatrix(row, kValueCol, bar < 0 ? text : text.left(bar));
    listing.setTextMatrix(row, kCodeCol, bar < 0 ? text : text.mid(bar + 1));
}

void setCheck(Grid& listing, int row, bool ticked)
{
    listing.setCellChecked(row, kValueCol, ticked ? CellCheck::Checked : CellCheck::Unchecked);
}

int miscRow(const QString& key)
{
    static const QString keys[] = {QStringLiteral("<MISC1>"), QStringLiteral("<MISC2>"), QStringLiteral("<MISC3>"),
                                   QStringLiteral("<MISC4>"), QStringLiteral("<MISC5>")};
    for (int i = 0; i < 5; ++i) {
        if (key == keys[i])
            return postrow::Misc1 + i;
    }
    return -1;
}

// Whether a quantity is a lot: the number it starts with is above 1.
bool aboveOne(const QString& text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Cell);
    if (!number || number->negative || number->whole.empty())
        return false;
    // The whole digits have no leading zero: two or more digits, or one above 1, or 1 and a fraction.
    if (number->whole.size() > 1 || number->whole > "1")
        return true;
    return number->fraction.find_first_not_of('0') != std::string::npos;
}

// The category tree's choice ("" when cancelled), the status line saying so while the tree loads.
QString pickCategory()
{
    StatusLineModel& status = windowstate().status;
    status.setText(QStringLiteral("Loading Categories..."));
    doevents();
    const QString choice = choosecategory();
    status.setText(QString());
    return choice;
}

// A number of days: digits alone.
bool allDigits(const QString& text)
{
    return !text.isEmpty()
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A typed value that is not one of its kind: the seller is told, and the box is ready to be typed again.
void refuseTyped(QLineEdit* box, const QString& text, const QString& title)
{
    dialogs().message(text, title, MsgButtons::OkOnly, MsgIcon::Exclamation);
    box->setFocus();
    box->selectAll();
}

const QString kConfirmTitle = QStringLiteral("Confirm Edit Inventory");
inline constexpr int kSalesTaxPercent = 40;
inline constexpr int kPaymentInstructions = 66;

} // namespace massedit_detail

namespace med = massedit_detail;

QString masstaxrate(const QString& typed)
{
    const std::optional<DecimalNumber> number = leadingDecimal(typed, NumberRule::Cell);
    const std::optional<std::int64_t> thousandths = number ? number->scaled(3, Halves::AwayFromZero) : 0;
    if (!thousandths)
        return typed;   // beyond any rate: left as typed, and written as typed
    const std::int64_t value = *thousandths;
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::uint64_t whole = magnitude / 1000;
    QString text = value < 0 ? QStringLiteral("-") : QString();
    if (whole > 0)
        text += QString::number(whole);
    return text + QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

void applymassedit(Grid& listing, const QString& code, const MassEditFields& f)
{
    using namespace postrow;
    const QString oldhost = listing.TextMatrix(ImageHostUrl, kValueCol);
    listing.setTextMatrix(AuctionType, kCodeCol, code);
    if (!f.duration.isEmpty()) {
        const bool gtc = f.duration.compare(QLatin1String("GTC"), Qt::CaseInsensitive) == 0;
        listing.setTextMatrix(Duration, kValueCol, gtc ? QStringLiteral("GTC") : f.duration + QStringLiteral(" Days"));
        listing.setTextMatrix(Duration, kCodeCol, gtc ? QStringLiteral("GTC") : f.duration);
    }
    if (!f.taxrate.isEmpty()) {
        if (f.taxrate == QLatin1String(".000")) {
            listing.setTextMatrix(med::kSalesTaxPercent, kValueCol, QString());
            listing.setTextMatrix(SalesTaxOption, kValueCol, QStringLiteral("none"));
        } else {
            listing.setTextMatrix(med::kSalesTaxPercent, kValueCol, f.taxrate);
        }
    }
    if (!f.startingbid.isEmpty() && med::positive(f.startingbid))
        listing.setTextMatrix(StartingBid, kValueCol, formatmoney(f.startingbid));
    if (!f.misc.isEmpty()) {
        const int row = med::miscRow(f.misckey);
        if (row >= 0)
            listing.setTextMatrix(row, kValueCol, f.misc == QLatin1String("0") ? QString() : f.misc);
    }
    if (!f.paypal.isEmpty()) {
        const bool off = f.paypal.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0;
        listing.setTextMatrix(PayPalEmail, kValueCol, off ? QString() : f.paypal);
        med::setCheck(listing, PayPal, !off);
    }
    if (!f.instructions.isEmpty())
        listing.setTextMatrix(med::kPaymentInstructions, kValueCol, f.instructions);
    if (!f.reserve.isEmpty())
        listing.setTextMatrix(ReservePrice, kValueCol, med::chargeText(f.reserve));
    if (!f.binprice.isEmpty())
        listing.setTextMatrix(BuyItNow, kValueCol, med::chargeText(f.binprice));
    if (!f.shipfirst.isEmpty())
        listing.setTextMatrix(ShippingFirst, kValueCol, med::chargeText(f.shipfirst));
    if (!f.shipadditional.isEmpty())
        listing.setTextMatrix(ShippingAdditional, kValueCol, med::chargeText(f.shipadditional));
    if (f.gallery == QLatin1String("NO")) {
        // Set aside, so "Gallery Picture" brings the same picture back.
        listing.setTextMatrix(TemplateFile, kCodeCol, listing.TextMatrix(Gallery, kValueCol).trimmed());
        listing.setTextMatrix(Gallery, kValueCol, QString());
    } else if (f.gallery == QLatin1String("YES")) {
        QString gallery = listing.TextMatrix(Gallery, kValueCol).trimmed();
        if (gallery.isEmpty()) {
            const QString aside = listing.TextMatrix(TemplateFile, kCodeCol);
            gallery = !aside.isEmpty() ? aside : listing.TextMatrix(Image1, kValueCol).trimmed();
        }
        listing.setTextMatrix(Gallery, kValueCol, gallery);
    }
    if (!f.category.isEmpty())
        med::setCategory(listing, Category, f.category);
    if (!f.category2.isEmpty()) {
        if (f.category2 == QLatin1String("0")) {
            listing.setTextMatrix(Category2, kValueCol, QString());
            listing.setTextMatrix(Category2, kCodeCol, QString());
        } else {
            med::setCategory(listing, Category2, f.category2);
        }
    }
    if (!f.quantity.isEmpty())
        listing.setTextMatrix(Quantity, kValueCol, f.quantity);
    if (!f.hosturl.isEmpty()) {
        const QString host = f.hosturl.endsWith(QLatin1Char('/')) ? f.hosturl : f.hosturl + QLatin1Char('/');
        listing.setTextMatrix(ImageHostUrl, kValueCol, host);
        if (!oldhost.isEmpty())
            listing.setTextMatrix(Description, kValueCol,
                                  listing.TextMatrix(Description, kValueCol).replace(oldhost, host, Qt::CaseSensitive));
    }
    if (f.immediatepay == QLatin1String("YES"))
        med::setCheck(listing, ImmediatePayment, true);
    else if (f.immediatepay == QLatin1String("NO"))
        med::setCheck(listing, ImmediatePayment, false);
}

void applymassedittorecord(Grid& inventory, int row, const QString& code, const MassEditFields& f)
{
    if (!f.startingbid.isEmpty() && med::positive(f.startingbid))
        setinvcell(inventory, row, invcol::StartPrice, formatmoney(f.startingbid));
    if (!f.binprice.isEmpty())
        setinvcell(inventory, row, invcol::BinPrice, med::chargeText(f.binprice));
    if (!f.quantity.isEmpty() && code == QLatin1String("0"))
        setinvcell(inventory, row, invcol::Type, med::aboveOne(f.quantity) ? QStringLiteral("Dutch") : QStringLiteral("Regular"));
}

MassRewrite rewriteselecteditems(const QString& operation,
                                 const std::function<void(Grid& listing, int row, const QString& code)>& change)
{
    return rewriteselectedlistings(operation, [&](Grid& listing, int row, const QString& code, ListingRewrite&) {
        change(listing, row, code);
    });
}

MassRewrite rewriteselectedlistings(
    const QString& operation,
    const std::function<void(Grid& listing, int row, const QString& code, ListingRewrite& step)>& change)
{
    MassRewrite result;
    Grid& inventory = inventorygrid();
    const std::vector<int> rows = inventory.selectedRowsTopDown();
    result.selected = static_cast<int>(rows.size());
    if (inventorysaverefused())
        return result;
    BusyScope busy;
    try {
        // The listings and the records change in one store change, all of them or none.
        RecordStoreTransaction records(operation);
        records.enlist(inventory, inventorydatafile());
        for (const int row : rows) {
            if (row < 1 || row >= inventory.Rows())
                continue;
            const QString item = invcell(inventory, row, invcol::Item);
            const QString code = inventorytypecode(invcell(inventory, row, invcol::Type));
            setinvcell(inventory, row, invcol::PostNumber, QString());
            const QString path = inventorylistingpath(item, invcell(inventory, row, invcol::Type));
            if (!QFileInfo::exists(path)) {
                result.failed << item.trimmed() + QStringLiteral(": no saved listing");
                continue;
            }
            try {
                // A table larger than a listing is some other file: the listing's rows and columns
                // alone would be saved over it.
                const auto [filerows, filecols] = readTableFileSize(path);
                if (filerows > kPosterRows || filecols > kPosterCols)
                    throw TableFileError(TableFileError::Kind::Damaged, path,
                                         QStringLiteral("it holds %1 rows of %2 cells, more than a listing")
                                             .arg(filerows)
                                             .arg(filecols));
                Grid listing;
                initpostgrid(listing);
                loadpostfile(listing, path);
                ListingRewrite step;
                step.path = path;
                change(listing, row, code, step);
                if (!step.refused.isEmpty()) {
                    result.failed << item.trimmed() + QStringLiteral(": ") + step.refused;
                    continue;
                }
                if (!step.save)
                    continue;
                // Staged, and switched with the records when they are committed: after a kill at any
                // moment every item has its old listing and record, or its new ones (a read-only
                // listing is replaced all the same).
                records.stageFile(step.path, [&listing](const QString& staged) { savepostfile(listing, staged); });
                if (step.saved)
                    step.saved();
                ++result.changed;
            } catch (const TableFileError& e) {
                result.failed << item.trimmed() + QStringLiteral(": ") + e.message();
            }
        }
        records.commit();
        inventory.markUnchangedFrom(inventorydatafile());
        result.saved = true;
    } catch (const std::exception& e) {
        showlistingerror(e, QStringLiteral("Error Saving Inventory Grid"), KeepDamaged::No);
        return result;
    }
    saveinventorylayout();
    return result;
}

void showrewritefailures(const MassRewrite& done)
{
    if (!done.failed.isEmpty())
        dialogs().message(QStringLiteral("These listings could not be changed:\n") + done.failed.join(u'\n'),
                          QStringLiteral("Error Editing Inventory"), MsgButtons::OkOnly, MsgIcon::Exclamation);
}

void massedititems()
{
    Grid& inventory = inventorygrid();
    if (!inventoryview().shown() || inventory.SelectedRows() == 0)
        return;
    inventoryeditform form;
    if (dialogs().exec(form) != QDialog::Accepted) {
        if (form.handover())
            form.handover()();
        return;
    }
    const MassEditFields fields = form.fields();
    if (dialogs().message(QStringLiteral("Apply Changes to Selected Inventory Items?"), med::kConfirmTitle,
                          MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    const MassRewrite done =
        rewriteselecteditems(QStringLiteral("the mass edit"), [&](Grid& listing, int row, const QString& code) {
            applymassedit(listing, code, fields);
            applymassedittorecord(inventorygrid(), row, code, fields);
        });
    if (!done.saved)
        return;
    windowstate().status.setText(QStringLiteral("Done"));
    showrewritefailures(done);
    dialogs().message(QStringLiteral("Changes Applied to %1 of %2 Selected Items").arg(done.changed).arg(done.selected),
                      QStringLiteral("Inventory Changes Applied"), MsgButtons::OkOnly, MsgIcon::Information);
}

void editstorecategory(bool second)
{
    if (inventorygrid().SelectedRows() == 0)
        return;
    const int listingrow = second ? postrow::StoreCategory2 : postrow::StoreCategory;
    const QString choice = choosestorecategory();
    if (choice.isEmpty() || choice == QLatin1String("UNCHANGED"))
        return;
    if (dialogs().message(QStringLiteral("Edit Store Category for Selected Items?"),
                          QStringLiteral("Confirm Edit Store Category"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    const MassRewrite done =
        rewriteselecteditems(QStringLiteral("the store category edit"), [&](Grid& listing, int, const QString&) {
            med::setCategory(listing, listingrow, choice);
        });
    if (!done.saved)
        return;
    showrewritefailures(done);
    dialogs().message(
        QStringLiteral("Store Category Changed for %1 of %2 Selected Items").arg(done.changed).arg(done.selected),
        QStringLiteral("Store Categories Changed"), MsgButtons::OkOnly, MsgIcon::Information);
}

inventoryeditform::inventoryeditform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &inventoryeditform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &inventoryeditform::Command2_Click);
    connect(Command5, &QPushButton::clicked, this, &inventoryeditform::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &inventoryeditform::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, [] { editstorecategory(false); });
    connect(Command9, &QPushButton::clicked, this, [] { editstorecategory(true); });
    PublicationHooks& pub = hooks().publication;
    const std::pair<QPushButton*, Hook<void()>*> handovers[] = {
        {Command3, &pub.masseditreturnpolicy},
        {Command10, &pub.masseditadvshipping},
        {Command4, &pub.changetemplateselected},
        {Command8, &pub.findreplaceform},
    };
    for (const auto& [button, hook] : handovers)
        connect(button, &QPushButton::clicked, this, [this, hook] { handOver([hook] { (*hook)(); }); });
    Form_Load();
}

void inventoryeditform::Form_Load()
{
    for (QLineEdit* box : {Text1, Text2, Text3, Text4, Text5, Text6, Text7, Text8, Text9, Text10, Text11, Text12,
                           Text13, Text14})
        box->clear();
    Combo1->clear();
    for (int i = 1; i <= 5; ++i)
        Combo1->addItem(QStringLiteral("<MISC%1>").arg(i));
    Combo1->setCurrentIndex(0);
    Option1->setChecked(true);
    Option4->setChecked(true);
}

void inventoryeditform::Command1_Click()
{
    // A price, a charge or a quantity that is no number, or a duration that is neither "GTC" nor a
    // number of days, would be written into every selected listing as something else (a reserve
    // of "12abc" as none at all): it is said at once, and the dialog stays open on its box.
    const struct {
        QLineEdit* box;
        const char* field;
        TypedNumber form;
    } numbers[] = {
        {Text3, "Starting Bid", TypedNumber::Money},       {Text4, "Reserve", TypedNumber::Money},
        {Text5, "BIN Price", TypedNumber::Money},          {Text6, "S&H 1st Item", TypedNumber::Money},
        {Text7, "S&H Additional Items", TypedNumber::Money}, {Text8, "Quantity", TypedNumber::Quantity},
    };
    for (const auto& n : numbers) {
        const QString typed = n.box->text().trimmed();
        if (typed.isEmpty() || typednumbertext(typed, n.form))
            continue;
        const bool amount = n.form == TypedNumber::Money;
        med::refuseTyped(n.box,
                         QStringLiteral("\"%1\" is not %2 for the %3.\r\nType %4.")
                             .arg(typed, amount ? QStringLiteral("an amount") : QStringLiteral("a number"),
                                  QString::fromUtf8(n.field),
                                  amount ? QStringLiteral("an amount such as 1250.50 or $1,250.50")
                                         : QStringLiteral("a number such as 3")),
                         amount ? QStringLiteral("Invalid Amount") : QStringLiteral("Invalid Number"));
        return;
    }
    const QString duration = Text1->text().trimmed();
    if (!duration.isEmpty() && duration.compare(QLatin1String("GTC"), Qt::CaseInsensitive) != 0
        && !med::allDigits(duration)) {
        med::refuseTyped(Text1,
                         QStringLiteral("\"%1\" is not a duration.\r\nType a number of days such as 7, or GTC.")
                             .arg(duration),
                         QStringLiteral("Invalid Number"));
        return;
    }
    if (!Text13->text().isEmpty())
        Text13->setText(masstaxrate(Text13->text()));
    accept();
}

void inventoryeditform::Command2_Click()
{
    reject();
}

void inventoryeditform::Command5_Click()
{
    Text9->setText(med::pickCategory());
}

void inventoryeditform::Command6_Click()
{
    Text10->setText(med::pickCategory());
}

MassEditFields inventoryeditform::fields() const
{
    MassEditFields f;
    f.duration = Text1->text().trimmed();
    f.hosturl = Text2->text().trimmed();
    // The amounts as the poster's rows read them: every "$" dropped.
    f.startingbid = Text3->text().isEmpty() ? QString() : formatmoney(typedAmountText(Text3->text()));
    f.reserve = typedAmountText(Text4->text()).trimmed();
    f.binprice = typedAmountText(Text5->text()).trimmed();
    f.paypal = Text11->text().trimmed();
    f.instructions = Text12->text().trimmed();
    f.misckey = Combo1->currentText();
    f.misc = Text14->text().trimmed();
    f.taxrate = Text13->text();
    f.shipfirst = typedAmountText(Text6->text()).trimmed();
    f.shipadditional = typedAmountText(Text7->text()).trimmed();
    f.quantity = Text8->text().trimmed();
    f.gallery = Option2->isChecked() ? QStringLiteral("YES") : Option3->isChecked() ? QStringLiteral("NO") : QString();
    f.category = Text9->text().trimmed();
    f.category2 = Text10->text().trimmed();
    f.immediatepay =
        Option5->isChecked() ? QStringLiteral("YES") : Option6->isChecked() ? QStringLiteral("NO") : QString();
    return f;
}

void inventoryeditform::handOver(const std::function<void()>& operation)
{
    // The fields typed so far are not applied: the dialog closes as cancelled, then the operation runs.
    m_handover = operation;
    reject();
}

} // namespace bm
