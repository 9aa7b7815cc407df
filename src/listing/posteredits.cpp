/*
 * Turns what the seller types into a poster row into the text that row may hold. A resource table
 * gives each row label an editor kind and a rule for the end of an edit; aftereditrow looks the
 * label up, sends the number rules through typednumbertext and handles the text rules itself,
 * writing straight into the grid. A refused number puts the earlier text back and comes out as a
 * message for the seller, while an unknown word in the table is thrown as an exception. Choosers'
 * answers go in through splitintorow, which sets the value and code columns together.
 */
#include "listing/posteredits.h"

#include "core/helpers.h"
#include "core/resourcetable.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "platform/money.h"
#include "platform/textvalues.h"

#include <QHash>

#include <stdexcept>

namespace bm {

namespace posteredits_detail {

// Throws on an unknown word instead of falling back to a default, so a misspelt table entry shows
// up when the table is first read and not as a row that quietly cannot be edited. `what` only
// names the kind of word in the message.
template <typename Value>
Value lookUp(const QHash<QString, Value>& names, const QString& text, const char* what)
{
    const auto it = names.find(text);
    if (it == names.end())
        throw std::runtime_error(std::string("the poster's edit table names an unknown ") + what + ": "
                                 + text.toStdString());
    return *it;
}

PosterEditor::Kind kindOf(const QString& text)
{
    using Kind = PosterEditor::Kind;
    static const QHash<QString, Kind> kinds = {
        {QStringLiteral("typed"), Kind::Typed},
        {QStringLiteral("title"), Kind::Title},
        {QStringLiteral("check"), Kind::Check},
        {QStringLiteral("list"), Kind::List},
        {QStringLiteral("description"), Kind::Description},
        {QStringLiteral("category"), Kind::Category},
        {QStringLiteral("picurl"), Kind::PicUrl},
        {QStringLiteral("template"), Kind::Template},
        {QStringLiteral("image"), Kind::Image},
        {QStringLiteral("storecategory"), Kind::StoreCategory},
        {QStringLiteral("returnpolicy"), Kind::ReturnPolicy},
        {QStringLiteral("advancedshipping"), Kind::AdvancedShipping},
        {QStringLiteral("salestax"), Kind::SalesTax},
    };
    return lookUp(kinds, text, "editor");
}

PosterEditor::After afterOf(const QString& text)
{
    using After = PosterEditor::After;
    static const QHash<QString, After> rules = {
        {QStringLiteral("-"), After::None},
        {QStringLiteral("vendor"), After::Vendor},
        {QStringLiteral("catalogue"), After::Catalogue},
        {QStringLiteral("title"), After::Title},
        {QStringLiteral("subtitle"), After::SubTitle},
        {QStringLiteral("lotsize"), After::LotSize},
        {QStringLiteral("hosturl"), After::HostUrl},
        {QStringLiteral("price"), After::Price},
        {QStringLiteral("shipping"), After::Shipping},
        {QStringLiteral("quantity"), After::Quantity},
        {QStringLiteral("unitcost"), After::UnitCost},
        {QStringLiteral("stock"), After::Stock},
        {QStringLiteral("insurance"), After::Insurance},
        {QStringLiteral("percent"), After::Percent},
        {QStringLiteral("category"), After::Category},
        {QStringLiteral("image"), After::Image},
        {QStringLiteral("picurl"), After::PicUrl},
        {QStringLiteral("gallery"), After::Gallery},
    };
    return lookUp(rules, text, "rule after an edit");
}

// The number of a typed text by the cell rule (blanks around it, a "$", thousands separators between
// groups of three), and nothing else in the text.
std::optional<DecimalNumber> wholeNumber(const QString& text)
{
    // An emptied cell takes the same path as a typed 0, so the form decides what is written: ".00"
    // for Money, nothing for Quantity.
    if (text.isEmpty())
        return DecimalNumber{};
    std::optional<DecimalNumber> number = wholeDecimal(text, NumberRule::Cell);
    // A minus sign is tolerated on zero alone: "-0" passes and loses its sign below, "-1" is
    // refused.
    if (!number || (number->negative && !number->isZero()))
        return std::nullopt;
    number->negative = false;
    return number;
}

// "##.000": three decimals rounded half away from zero, no zero before the point.
std::optional<QString> threeDecimals(const DecimalNumber& number)
{
    // 7.25 becomes 7250 thousandths, hence "7" and "250"; 0.5 becomes 500 and is written ".500".
    // The remainder is padded to three digits, so 12.005 keeps its zeros. A number too large for
    // the scaled integer gives none.
    const std::optional<std::int64_t> thousandths = number.scaled(3, Halves::AwayFromZero);
    if (!thousandths)
        return std::nullopt;
    const QString units = *thousandths >= 1000 ? QString::number(*thousandths / 1000) : QString();
    return units + QLatin1Char('.') + QStringLiteral("%1").arg(*thousandths % 1000, 3, 10, QLatin1Char('0'));
}

bool isAmount(TypedNumber form)
{
    return form == TypedNumber::Money || form == TypedNumber::MoneyOrEmpty;
}

// The picture and PIC URL rows: one line, no blanks around it.
QString pictureName(const QString& text)
{
    QString name = text;
    // Only CR LF pairs are taken out of the middle of the name; trimmed then drops whitespace at
    // both ends.
    name.remove(QStringLiteral("\r\n"));
    return name.trimmed();
}

// Tells aftereditrow which way to go: a form means the row holds a number and its text must parse,
// none means a text rule or no rule at all. A new numeric After value has to be listed here, or
// its text is never checked as a number.
std::optional<TypedNumber> numberFormOf(PosterEditor::After after)
{
    using After = PosterEditor::After;
    switch (after) {
    case After::Price:
    case After::Shipping:
    case After::UnitCost:
        return TypedNumber::Money;
    case After::Insurance:
        return TypedNumber::MoneyOrEmpty;
    case After::Quantity:
    case After::Stock:
        return TypedNumber::Quantity;
    case After::Percent:
        return TypedNumber::Percent;
    case After::LotSize:
        return TypedNumber::LotSize;
    default:
        return std::nullopt;
    }
}

void setIfChanged(Grid& grid, int row, int col, const QString& text)
{
    if (grid.TextMatrix(row, col) != text)
        grid.setTextMatrix(row, col, text);
}

} // namespace posteredits_detail

namespace ped = posteredits_detail;

PosterEditor postereditor(const QString& label)
{
    // The table is read once, on the first call, and kept for the life of the program. If reading
    // it throws, the static stays uninitialised and the next call tries again.
    static const QHash<QString, PosterEditor> editors = [] {
        QHash<QString, PosterEditor> out;
        // The four cells are the label, the editor, the value list ("-" for no list) and the rule
        // after an edit. When a label occurs twice, the later line replaces the earlier.
        for (const QStringList& cells :
             readResourceTable(QStringLiteral(":/listing/posteredits.tsv"), 4, QStringLiteral("poster's edit table")))
            out.insert(cells[0],
                       PosterEditor{ped::kindOf(cells[1]), cells[2] == QLatin1String("-") ? QString() : cells[2],
                                    ped::afterOf(cells[3])});
        return out;
    }();
    // A label outside the table gives a default PosterEditor, with kind None and rule None, so
    // aftereditrow leaves such a row as it is.
    return editors.value(label);
}

QString cleantext(QString& text)
{
    QString cleaned = trimBlanks(text);
    cleaned.remove(QStringLiteral("\r\n"));
    cleaned.replace(QChar(0xA0), QLatin1Char(' '));
    text = cleaned;
    return cleaned;
}

QString nextpicurl(const QString& current)
{
    const QString riroved = QStringLiteral("Riroved Ide");
    const QString image1 = QStringLiteral("Use Image1 Pix");
    // The comparison is exact, so any text other than the Image1 choice, a typed address included,
    // is replaced by that choice.
    return current.isEmpty() || current == image1 ? riroved : image1;
}

std::optional<QString> typednumbertext(const QString& typed, TypedNumber form)
{
    QString text = typed;
    cleantext(text);
    // One sign is dropped, after cleaning, so that a trailing blank does not hide it. In "7.25 %"
    // the blank left behind is accepted by the cell rule.
    if (form == TypedNumber::Percent && text.endsWith(QLatin1Char('%')))
        text.chop(1);
    // A "$" belongs to amounts only: "$3" is no quantity.
    if (!ped::isAmount(form) && text.contains(QLatin1Char('$')))
        return std::nullopt;
    if (ped::isAmount(form)) {
        const QString bare = typedAmountText(text);
        // Signs with no number are no amount: only an empty row reads as 0.
        if (!text.isEmpty() && bare.trimmed().isEmpty())
            return std::nullopt;
        text = bare;
    }
    const std::optional<DecimalNumber> number = ped::wholeNumber(text);
    if (!number)
        return std::nullopt;
    switch (form) {
    case TypedNumber::Money:
    case TypedNumber::MoneyOrEmpty: {
        const std::optional<Cents> amount = Cents::fromDecimal(*number);
        if (!amount)
            return std::nullopt;
        // The test is on the amount in cents, not on the number as typed, so whatever comes to no
        // cents at all empties the row as well.
        if (form == TypedNumber::MoneyOrEmpty && *amount <= Cents(0))
            return QString();
        return amount->text();
    }
    case TypedNumber::Quantity: {
        // Rounded before the test for zero: 2.5 becomes "3", while 0.4 becomes 0 and empties the
        // row.
        const std::optional<std::int64_t> whole = number->scaled(0, Halves::AwayFromZero);
        if (!whole)
            return std::nullopt;
        return *whole == 0 ? QString() : QString::number(*whole);
    }
    case TypedNumber::Percent:
        return ped::threeDecimals(*number);
    // A lot size is not rounded: 1.9 has the whole part 1 and empties the row instead of becoming
    // 2.
    case TypedNumber::LotSize:
        // Below 2 exactly: its whole part (written without leading zeros) is none or 1.
        if (number->whole.empty() || number->whole == "1")
            return QString();
        return number->plainText();
    }
    return std::nullopt;
}

void splitintorow(Grid& grid, int row, const QString& answer, bool atLastBar)
{
    // For "Toys|Cars|12" the first bar gives "Toys" and "Cars|12", the last bar "Toys|Cars" and
    // "12".
    const qsizetype bar = atLastBar ? answer.lastIndexOf(QLatin1Char('|')) : answer.indexOf(QLatin1Char('|'));
    grid.setTextMatrix(row, kValueCol, bar < 0 ? answer : answer.left(bar));
    // Without a bar the code column is emptied, so that no code of an earlier answer stays beside
    // the new text.
    grid.setTextMatrix(row, kCodeCol, bar < 0 ? QString() : answer.mid(bar + 1));
}

void emptyrow(Grid& grid, int row)
{
    grid.setTextMatrix(row, kValueCol, QString());
    grid.setTextMatrix(row, kCodeCol, QString());
}

AfterEditOutcome aftereditrow(Grid& grid, int row, const QString& before, QString& vendor, QString& stock)
{
    using After = PosterEditor::After;
    AfterEditOutcome outcome;
    // The code column must exist too, since several rules write it; otherwise nothing is touched
    // and the outcome has no message.
    if (row < 0 || row >= grid.Rows() || grid.Cols() <= kCodeCol)
        return outcome;
    const QString label = grid.TextMatrix(row, kLabelCol);
    const PosterEditor editor = postereditor(label);
    QString text = grid.TextMatrix(row, kValueCol);
    const bool changed = text != before;

    // Number rules are finished inside this block, each path returning, so the switch further down
    // sees text rules only.
    if (const std::optional<TypedNumber> form = ped::numberFormOf(editor.after)) {
        // An editor opened and closed without a change leaves the row as it was, whatever it holds
        // (the shipping calculator's "eBay Shipping Calculator" included).
        if (!changed)
            return outcome;
        const std::optional<QString> written = typednumbertext(text, *form);
        if (!written) {
            // The row gets its earlier text back, but the message still quotes what was typed,
            // because `text` was read before this write.
            grid.setTextMatrix(row, kValueCol, before);
            const bool amount = ped::isAmount(*form);
            outcome.title = amount ? QStringLiteral("Invalid Amount") : QStringLiteral("Invalid Number");
            outcome.message = QStringLiteral("\"%1\" is not %2.\r\nType %3; %4 keeps its value.")
                                  .arg(text, amount ? QStringLiteral("an amount") : QStringLiteral("a number"),
                                       amount ? QStringLiteral("an amount such as 1250.50 or $1,250.50")
                                              : QStringLiteral("a number such as 3"),
                                       label);
            return outcome;
        }
        // Written even when the typed form differs only in layout: "3" in a price row becomes
        // "3.00". A shipping charge of 0 leaves the advanced shipping code in place.
        ped::setIfChanged(grid, row, kValueCol, *written);
        // A fixed charge replaces the advanced shipping.
        if (editor.after == After::Shipping && Cents::ofCell(*written) > Cents(0))
            ped::setIfChanged(grid, postrow::AdvancedShipping, kCodeCol, QString());
        return outcome;
    }

    switch (editor.after) {
    // The inventory link takes the text exactly as it stands in the cell, with no cleaning, and
    // the row itself is not rewritten.
    case After::Vendor:
        vendor = text;
        break;
    case After::Catalogue:
        stock = text;
        break;
    case After::Title:
        cleantext(text);
        // A title names its listing file: one line, no control characters.
        ped::setIfChanged(grid, row, kValueCol, cleanlistingtitle(text));
        break;
    case After::HostUrl: {
        cleantext(text);
        // An empty host stays empty: a lone "/" would read as an address.
        if (text.isEmpty()) {
            ped::setIfChanged(grid, row, kValueCol, text);
        } else if (!text.endsWith(QLatin1Char('/'))) {
            ped::setIfChanged(grid, row, kValueCol, text + QLatin1Char('/'));
        } else {
            // The address is stored before its scheme is checked, so the message leaves it in the
            // row for correction, unlike a refused number.
            ped::setIfChanged(grid, row, kValueCol, text);
            if (!text.contains(QLatin1String("http://")) && !text.contains(QLatin1String("https://"))) {
                outcome.title = QStringLiteral("Invalid Host URL");
                outcome.message = QStringLiteral("Please Enter the Host URL for your Pixes.\r\n"
                                                 "This is the default internal path to your pixes.\r\n"
                                                 "It must begin with http:// and end with /");
            }
        }
        break;
    }
    case After::Category:
        cleantext(text);
        // Both columns get the typed text, so a code from an earlier choice cannot remain beside a
        // different category.
        ped::setIfChanged(grid, row, kValueCol, text);
        ped::setIfChanged(grid, row, kCodeCol, text);
        break;
    case After::Image:
    case After::Gallery:
        // The cleaned name is what gets compared with `before` below: typing only a blank after
        // "a.jpg" is no new name, and the local file in the code column is kept.
        ped::setIfChanged(grid, row, kValueCol, ped::pictureName(text));
        // A name typed by hand is a picture already on the host: the local file chosen before it
        // must not be uploaded under the new name.
        if (ped::pictureName(text) != before)
            ped::setIfChanged(grid, row, kCodeCol, QString());
        // The gallery picture the inventory's mass edit set aside goes once the seller sets one.
        if (editor.after == After::Gallery)
            ped::setIfChanged(grid, postrow::TemplateFile, kCodeCol, QString());
        break;
    case After::PicUrl:
        ped::setIfChanged(grid, row, kValueCol, ped::pictureName(text));
        break;
    // SubTitle and rows with no rule end here with their text as typed.
    default:
        break;
    }
    return outcome;
}

} // namespace bm
