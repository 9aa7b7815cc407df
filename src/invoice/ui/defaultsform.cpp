#include "invoice/ui/defaultsform.h"

#include "core/configfile.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/shippers.h"
#include "invoice/ui/shiprulesform.h"
#include "platform/dialogs.h"
#include "platform/textvalues.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include <optional>

namespace bm {
namespace defaultsform_detail {

std::optional<DecimalNumber> leadingnumber(const QString& text)
{
    return leadingDecimal(text, NumberRule::Plain);
}

// A limit on what the seller types into a box; a value the dialog writes there (a rate of 10.00 in
// the four-character commission box) is shown whole.
class TypedLength : public QValidator
{
public:
    TypedLength(int limit, QObject* parent)
        : QValidator(parent)
        , m_limit(limit)
    {
    }
    State validate(QString& input, int&) const override { return input.size() > m_limit ? Invalid : Acceptable; }

private:
    int m_limit;
};

// A number held in units of 10^-decimals, written with two decimals and the further ones it needs,
// without a leading zero (".00", "8.125", "-1.50").
QString decimaltext(std::int64_t scaled, int decimals)
{
    std::int64_t unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    const bool negative = scaled < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    const std::uint64_t whole = magnitude / static_cast<std::uint64_t>(unit);
    QString fraction = QStringLiteral("%1").arg(magnitude % static_cast<std::uint64_t>(unit), decimals, 10, QLatin1Char('0'));
    while (fraction.size() > 2 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + (whole == 0 ? QString() : QString::number(whole)) + QLatin1Char('.')
           + fraction;
}

} // namespace defaultsform_detail

namespace dfd = defaultsform_detail;

QString percentboxtext(Rate rate)
{
    // Millionths of the fraction are ten-thousandths of a percent: hundredths of a percent are
    // shown, as cents are, with two decimals and no leading zero.
    return dfd::decimaltext(rate.millionths(), 4);
}

QString moneyboxtext(Cents amount)
{
    return amount.settingsText();
}

QString reformattedboxtext(const QString& text, int decimals)
{
    const std::optional<DecimalNumber> number = wholeDecimal(text, NumberRule::Plain);
    if (!number)
        return text;
    if (decimals <= 2)
        return moneyText(*number);
    const std::optional<std::int64_t> scaled = number->scaled(decimals, Halves::AwayFromZero);
    return scaled ? dfd::decimaltext(*scaled, decimals) : moneyText(*number);
}

Rate rateofpercentbox(const QString& text, int percentDecimals)
{
    const std::optional<DecimalNumber> number = dfd::leadingnumber(text);
    if (!number || number->negative || number->isZero())
        return Rate();
    // percent / 100 in millionths is the percent in ten-thousandths.
    std::optional<std::int64_t> millionths;
    if (percentDecimals < 0) {
        millionths = number->scaled(4, Halves::AwayFromZero);
    } else {
        const std::optional<std::int64_t> rounded = number->scaled(percentDecimals, Halves::AwayFromZero);
        std::int64_t factor = 1;
        for (int i = percentDecimals; i < 4; ++i)
            factor *= 10;
        if (rounded && *rounded <= INT64_MAX / factor)
            millionths = *rounded * factor;
    }
    return millionths && *millionths > 0 ? Rate::fromMillionths(*millionths) : Rate();
}

Cents moneyofbox(const QString& text)
{
    const std::optional<DecimalNumber> number = dfd::leadingnumber(text);
    if (!number)
        return Cents(0);
    return Cents::fromDecimal(*number).value_or(Cents(0));
}

defaultsform::defaultsform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &defaultsform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &defaultsform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &defaultsform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &defaultsform::Command4_Click);
    for (QLineEdit* box : {Text1, Text2, Text3, Text4, Text6})
        box->setValidator(new dfd::TypedLength(5, box));
    Text5->setValidator(new dfd::TypedLength(4, Text5));
    for (QLineEdit* box : {Text1, Text2, Text3, Text4, Text5, Text6})
        connect(box, &QLineEdit::editingFinished, this, [this, box] { TextBox_LostFocus(*box); });
    loadshippers();
    initializeothers();
}

defaultsform::~defaultsform() = default;

void defaultsform::loadshippers()
{
    Combo1->clear();
    Combo1->addItems(shipperlist());
    // The default shipper is shown also when the list no longer holds it.
    Combo1->setEditText(settings().defaultshipper);
}

void defaultsform::initializeothers()
{
    const Settings& s = settings();
    Text1->setText(percentboxtext(s.salestaxrate));
    Text2->setText(moneyboxtext(s.defaultshipping));
    Text3->setText(moneyboxtext(s.defaultpacking));
    Text4->setText(moneyboxtext(s.defaultinsurance));
    Text5->setText(percentboxtext(s.commissionrate));
    Text6->setText(percentboxtext(s.othertaxrate));
    Check1->setChecked(s.taxshipping == 1);
    Check2->setChecked(s.promptfortaxrate == 1);
    Text7->setText(s.currencysymbol);
    Check3->setChecked(s.defaultselfinsured == 1);
}

void defaultsform::TextBox_LostFocus(QLineEdit& box)
{
    // The tax rates are kept to three decimals of a percent and the commission to four: a box
    // left shows what Apply will store, not a rounder number.
    const int decimals = &box == Text1 || &box == Text6 ? 3 : &box == Text5 ? 4 : 2;
    box.setText(reformattedboxtext(box.text(), decimals));
}

void defaultsform::Command1_Click()
{
    Settings& s = settings();
    // The boxes show what is stored: money in cents, the tax rates to three decimals of a percent.
    for (QLineEdit* box : {Text2, Text3, Text4})
        box->setText(moneyboxtext(moneyofbox(box->text())));
    s.defaultshipping = moneyofbox(Text2->text());
    s.defaultpacking = moneyofbox(Text3->text());
    s.defaultinsurance = moneyofbox(Text4->text());
    s.defaultshipper = Combo1->currentText();
    s.taxshipping = Check1->isChecked() ? 1 : 0;
    s.promptfortaxrate = Check2->isChecked() ? 1 : 0;
    s.currencysymbol = Text7->text();
    s.salestaxrate = rateofpercentbox(Text1->text(), 3);
    s.commissionrate = rateofpercentbox(Text5->text(), -1);
    s.othertaxrate = rateofpercentbox(Text6->text(), 3);
    s.defaultselfinsured = Check3->isChecked() ? 1 : 0;
    s.defaultsset = true;
    // A failed write has told the seller; the settings hold for this session and the dialog closes.
    saveconfig();
    accept();
}

void defaultsform::Command2_Click()
{
    reject();
}

void defaultsform::Command3_Click()
{
    showshiprulesform();
}

void defaultsform::Command4_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/defaults.htm"));
}

void showdefaultsform()
{
    defaultsform form;
    dialogs().exec(form);
}

} // namespace bm
