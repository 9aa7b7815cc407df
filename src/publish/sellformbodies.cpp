/*
 * Builds the request bodies for steps of eBay's sell form and cuts a returned page down to a
 * preview. Each body starts from a template whose placeholders are filled, then gains
 * "&name=value" fields, in steps 5 and 6 mostly read from the poster grid, where a row has a value
 * cell and a code cell. Those two builders also hand back, through their values argument, the
 * amounts the record should show. The small number helpers decide which optional fields are sent,
 * so a cell's leading number matters as much as its text.
 */
#include "publish/sellformbodies.h"

#include "listing/postertable.h"
#include "platform/escapes.h"
#include "platform/money.h"
#include "platform/textvalues.h"
#include "publish/description.h"
#include "web/pagetext.h"

namespace bm {

namespace sellformbodies_detail {

QString value(const Grid& poster, int row)
{
    return poster.TextMatrix(row, kValueCol);
}

// A code cell is appended to a body without encoding, and for some rows it holds whole
// "&name=value" fields, so it has to be in form-ready shape already.
QString code(const Grid& poster, int row)
{
    return poster.TextMatrix(row, kCodeCol);
}

// An unchecked option is still sent, with an empty value.
QString onoff(bool on)
{
    return on ? QStringLiteral("on") : QString();
}

// The number at the start of a cell in plain decimal form ("3 lots" gives "3").
QString leadingplain(const QString& cell)
{
    const auto number = leadingDecimal(cell, NumberRule::Cell);
    return number ? number->plainText() : QStringLiteral("0");
}

// Compares digits as text, so there is no rounding. It relies on the whole part having no leading
// zeros and being empty for zero, because any text there other than "1" counts as above one. With
// "1" the fraction decides: "50" is above one, "00" is not.
bool aboveone(const DecimalNumber& number)
{
    if (number.negative || number.whole.empty())
        return false;
    if (number.whole != "1")
        return true;
    return number.fraction.find_first_not_of('0') != std::string::npos;
}

// A cell with no number at its start counts as zero. A negative amount such as "-2" is neither at
// zero here nor above zero in startsabovezero.
bool startsatzero(const QString& cell)
{
    const auto number = leadingDecimal(cell, NumberRule::Cell);
    return !number || number->isZero();
}

} // namespace sellformbodies_detail

namespace sfb = sellformbodies_detail;

// The re-post addresses use this too, so a session id is encoded the same way in addresses and
// bodies.
QString sessionfield(const QString& sessionid)
{
    return urlencode(sessionid);
}

// Only the start of the cell has to be a number; blank, non-numeric, zero and negative cells all
// answer false. The callers use it to leave an optional field out.
bool startsabovezero(const QString& cell)
{
    const auto number = leadingDecimal(cell, NumberRule::Cell);
    return number && !number->negative && !number->isZero();
}

bool startsaboveone(const QString& cell)
{
    const auto number = leadingDecimal(cell, NumberRule::Cell);
    return number && sfb::aboveone(*number);
}

QString postpart4body(const QString& bodyTemplate, const QString& sessionid, const QString& currency,
                      const QString& title, const QString& description, const QString& subtitle,
                      const QString& itemspecifics)
{
    QString body = bodyTemplate;
    body.replace(QStringLiteral("[SESSIONID]"), sessionfield(sessionid));
    body.replace(QStringLiteral("[CURRENCY]"), currency);
    body.replace(QStringLiteral("[SALEFORMAT]"), QStringLiteral("1"));
    body.replace(QStringLiteral("[TITLE]"), urlencode(title));
    body.replace(QStringLiteral("[DESCRIPTION]"), urlencode(description));
    body += QStringLiteral("&SubtitleText=") + urlencode(subtitle);
    // The item specifics come as finished fields and are appended unencoded. Text without "attr"
    // holds none and is dropped.
    if (itemspecifics.contains(QLatin1String("attr")))
        body += itemspecifics;
    return body;
}

// values.postformat is both input and output: it comes in as the chosen format and may leave as
// "Dutch". The format has to be settled before the price fields, since it decides which cell gives
// the price and whether a reserve is sent. A quantity that is not a number throws StepValueError
// instead of returning a body.
QString postpart5body(const Grid& poster, const QString& bodyTemplate, const QString& sessionid,
                      const QString& schedstartday, const QString& schedstarttime, Step5Values& values)
{
    using sfb::code;
    using sfb::value;
    QString body = bodyTemplate;
    body.replace(QStringLiteral("[SESSIONID]"), sessionfield(sessionid));
    body += QStringLiteral("&StoreCategory=") + code(poster, postrow::StoreCategory);
    body += QStringLiteral("&StoreCategory2=") + code(poster, postrow::StoreCategory2);
    const QString duration = code(poster, postrow::Duration);
    body += QStringLiteral("&ListingDuration=")
            + (duration == QLatin1String("GTC") ? QStringLiteral("2147483647") : duration);
    // An empty start day selects option 1, and a start time given without a day is then not sent.
    if (!schedstartday.isEmpty())
        body += QStringLiteral("&ListingScheduledOption=2&ListingStartDay=") + schedstartday
                + QStringLiteral("&ListingStartTime=") + schedstarttime;
    else
        body += QStringLiteral("&ListingScheduledOption=1");
    // The quantity, the prices and the picture names are cells the seller typed: encoded, so that
    // a "&" or "+" in one stays in its field instead of starting another or turning into a blank.
    const QString quantity = value(poster, postrow::Quantity);
    body += QStringLiteral("&QuantityListed=") + urlencode(quantity);
    // Only the leading number goes out here, while the quantity is sent as typed. A lot size that
    // is blank, zero or negative leaves the field out.
    if (startsabovezero(value(poster, postrow::LotSize)))
        body += QStringLiteral("&LotSize=") + sfb::leadingplain(value(poster, postrow::LotSize));

    // Stored before the check, so the caller has the typed quantity even when the next step
    // throws.
    values.postquantity = quantity;
    const auto pieces = wholeDecimal(quantity, NumberRule::Cell);
    if (!pieces)
        throw StepValueError(13, QStringLiteral("Type mismatch: the quantity \"%1\" is not a number").arg(quantity));
    // A "Regular" listing of 5 with a reserve of 20.00 becomes "Dutch" here; the test for
    // "Regular" below then fails, so no reserve is sent and postreserve ends up empty.
    if (values.postformat == QLatin1String("Regular") && sfb::aboveone(*pieces))
        values.postformat = QStringLiteral("Dutch");

    const bool fixedPrice = values.postformat == QLatin1String("Fixed Price");
    // A fixed price is kept in the Buy It Now cell but travels in the start price field.
    values.postprice = value(poster, fixedPrice ? postrow::BuyItNow : postrow::StartingBid);
    body += QStringLiteral("&AuctionStartPrice=") + urlencode(values.postprice);
    if (values.postformat == QLatin1String("Regular")) {
        values.postreserve = value(poster, postrow::ReservePrice);
        if (startsabovezero(values.postreserve))
            body += QStringLiteral("&AuctionReservePrice=") + urlencode(values.postreserve);
    } else {
        // No reserve goes to eBay for any other format, so the record must not show one.
        values.postreserve.clear();
    }
    // Only "Store" is excluded, so a "Fixed Price" listing with 9.99 in its Buy It Now cell sends
    // 9.99 both as the start price and as this field.
    if (values.postformat != QLatin1String("Store") && startsabovezero(value(poster, postrow::BuyItNow)))
        body += QStringLiteral("&AuctionBINPrice=") + urlencode(value(poster, postrow::BuyItNow));
    body += QStringLiteral("&ItemCityState=") + urlencode(value(poster, 45)) + QStringLiteral("&ItemRegion=0");
    body += QStringLiteral("&ItemCountry=") + code(poster, postrow::Country);

    const QString picurl = value(poster, postrow::PicUrl);
    // The bare prefix is what goes out when there is no picture. A cell without a dot is not taken
    // for a picture name, apart from the fixed choice that points to the Image1 cell.
    QString picture = QStringLiteral("http://");
    if (picurl == QLatin1String("Use Image1 Pix"))
        picture = picturereference(poster, value(poster, postrow::Image1));
    else if (!picurl.isEmpty() && picurl.contains(QLatin1Char('.')))
        picture = picturereference(poster, picurl);
    body += QStringLiteral("&PictureURL=") + urlencode(picture);
    body += QStringLiteral("&DescriptionContainsPhoto=true");
    const QString gallery = value(poster, postrow::Gallery);
    if (!gallery.isEmpty())
        body += QStringLiteral("&GalleryURL=") + urlencode(picturereference(poster, gallery))
                + QStringLiteral("&Gallery=1");
    else
        body += QStringLiteral("&GalleryURL=&Gallery=0");

    body += QStringLiteral("&SuperFeaturedOption=") + sfb::onoff(postchecked(poster, 26));
    // Either of two poster rows turns each of the next three options on, for example row 27 or row
    // 31 for this one.
    body += QStringLiteral("&FeaturedOption=") + sfb::onoff(postchecked(poster, 27) || postchecked(poster, 31));
    body += QStringLiteral("&HighlightOption=") + sfb::onoff(postchecked(poster, 28) || postchecked(poster, 32));
    body += QStringLiteral("&BoldOption=") + sfb::onoff(postchecked(poster, 29) || postchecked(poster, 33));
    const QString counter = code(poster, postrow::CounterStyle);
    body += QStringLiteral("&CounterStyle=") + (startsabovezero(counter) ? counter : QStringLiteral("0"));
    return body;
}

// The poster is not const because the additional shipping cell may be rewritten on the way.
// values.postshipping and values.postinsurance are set only in the branches that send those
// amounts; otherwise they keep what the caller put there.
QString postpart6body(Grid& poster, const QString& bodyTemplate, const QString& sessionid,
                      const QString& postsite, bool taxonshipping, Step6Values& values)
{
    using sfb::code;
    using sfb::value;
    const bool immediate = postchecked(poster, postrow::ImmediatePayment);
    const bool uk = postsite == QLatin1String("UK");
    QString body = bodyTemplate;
    body.replace(QStringLiteral("[SESSIONID]"), sessionfield(sessionid));

    // The e-mail address is the seller's own text: encoded, so that a "&" or "+" in it stays in the
    // address instead of starting another field or turning into a blank.
    const QString paypal = value(poster, postrow::PayPalEmail);
    if (postchecked(poster, postrow::PayPal) && paypal.contains(QLatin1Char('@')))
        body += QStringLiteral("&PaymentMethodPaypal=Paypal&PaymentMethodPaypalEmail=") + urlencode(paypal);
    // Immediate payment leaves out every method in this table, while the PayPal fields above are
    // sent either way.
    if (!immediate) {
        const struct {
            int row;
            const char* field;
        } methods[] = {{58, "&PaymentMethodGenericMOCashiers=MOCashiers"},
                       {59, "&PaymentMethodGenericCheck=Check"},
                       {64, "&PaymentMethodGenericSeeItemDescription=SeeItemDescription"},
                       {61, "&PaymentMethodCreditCardVisaMaster=VisaMaster"},
                       {62, "&PaymentMethodCreditCardDiscover=Discover"},
                       {63, "&PaymentMethodCreditCardAmEx=AmEx"}};
        for (const auto& method : methods)
            if (postchecked(poster, method.row))
                body += QLatin1String(method.field);
    }

    const QString first = value(poster, postrow::ShippingFirst);
    const QString advanced = code(poster, postrow::AdvancedShipping);
    // An advanced shipping code is complete field text and takes precedence over the first-item
    // cost. Otherwise a positive cost is sent with a shipping method that depends on the site, and
    // anything else sends only the bare cost flag.
    if (!advanced.isEmpty()) {
        body += advanced;
    } else if (startsabovezero(first)) {
        // The record gets the amount as money text, while the form gets the cell as typed.
        values.postshipping = cellMoneyText(first);
        body += QStringLiteral("&ShippingCostsSpecified=1&ShippingAndHandling1=") + urlencode(first)
                + (uk ? QStringLiteral("&ShippingMethod1=310") : QStringLiteral("&ShippingMethod1=14"));
    } else {
        body += QStringLiteral("&ShippingCostsSpecified=1");
    }
    // With more than one piece, a blank or zero additional cost is written into the grid as ".00",
    // so the field below and later readers of the poster see the same amount. With a single piece
    // a blank cell stays blank and the field is sent empty.
    if (startsaboveone(value(poster, postrow::Quantity)) && sfb::startsatzero(value(poster, postrow::ShippingAdditional)))
        poster.setTextMatrix(postrow::ShippingAdditional, kValueCol, QStringLiteral(".00"));
    body += QStringLiteral("&AdditionalShippingAndHandling1=") + urlencode(value(poster, postrow::ShippingAdditional));
    // The calculator's text is not an amount, so without an advanced code the branch above has
    // added the bare cost flag. That flag, and a variant with 3 from the template or the advanced
    // code, are cut out before the calculator's own fields go in. The removed text must match the
    // appended text exactly.
    if (first == QLatin1String("eBay Shipping Calculator")) {
        body.remove(QStringLiteral("&ShippingCostsSpecified=1"));
        body.remove(QStringLiteral("&ShippingCostsSpecified=3"));
        body += code(poster, postrow::ShippingFirst);
    }
    body += QStringLiteral("&ApplyShippingDiscount=1");

    const QString option = code(poster, postrow::InsuranceOption);
    QString word;
    if (option == QLatin1String("0"))
        word = QStringLiteral("NONE");
    else if (option == QLatin1String("1"))
        word = QStringLiteral("OPTIONAL");
    else if (option == QLatin1String("2"))
        word = QStringLiteral("REQUIRED");
    else if (option == QLatin1String("3"))
        word = QStringLiteral("INCLUDED");
    const QString perItem = value(poster, postrow::InsurancePerItem);
    // An optional or required insurance without an amount sends neither field: option "1" with
    // "0.00" is skipped, while "1" with "1.30" is sent as OPTIONAL. The other options are sent
    // whatever the amount, and an unknown code goes out as an empty word.
    if (!((word == QLatin1String("OPTIONAL") || word == QLatin1String("REQUIRED")) && sfb::startsatzero(perItem))) {
        values.postinsurance = cellMoneyText(perItem);
        body += QStringLiteral("&ShippingInsuranceAvailability=") + word + QStringLiteral("&ShippingInsurancePerItem=")
                + values.postinsurance;
    }

    const QString region = value(poster, postrow::SalesTaxOption);
    const QString percent = value(poster, 40);
    body += QStringLiteral("&TaxRegion=") + (region == QLatin1String("none") ? QString() : urlencode(region));
    body += QStringLiteral("&TaxPercent=") + (percent.isEmpty() ? QStringLiteral("0.000") : urlencode(percent));
    if (taxonshipping)
        body += QStringLiteral("&TaxAppliesToShipping=true");
    body += QStringLiteral("&PaymentInstructions=") + urlencode(value(poster, 66));

    // An unknown or empty code falls to the last branch, which names no location.
    const QString shipto = code(poster, postrow::ShipTo);
    if (shipto == QLatin1String("worldwide"))
        body += QStringLiteral("&ShipToType=2&GlobalShipToLocation=REGION_WORLDWIDE");
    else if (shipto == QLatin1String("usacanada"))
        body += QStringLiteral("&ShipToType=1&GlobalShipToLocation=COUNTRY_CAN");
    else if (shipto == QLatin1String("europe"))
        body += QStringLiteral("&ShipToType=1&GlobalShipToLocation=CONTINENT_EUROPE");
    else
        body += QStringLiteral("&ShipToType=0");

    // The code cell holds the policy's finished fields, and the value cell supplies the free text
    // after them. Without a code the same fields are sent with -10 and an empty text.
    const QString policy = code(poster, postrow::ReturnPolicy).trimmed();
    if (!policy.isEmpty())
        body += policy + QStringLiteral("&attr_t2135_3806=") + urlencode(value(poster, postrow::ReturnPolicy));
    else
        body += QStringLiteral("&attr2135_3803=-10&attr2135_3804=-10&attr2135_3805=-10&attr_t2135_3806=");
    // Must follow the policy fields, since it renames them in the finished text: "&attr2135_3803"
    // becomes "&attr2183_3803". The text field has a different prefix and needs its own
    // replacement.
    if (uk) {
        body.replace(QStringLiteral("&attr2135"), QStringLiteral("&attr2183"));
        body.replace(QStringLiteral("&attr_t2135"), QStringLiteral("&attr_t2183"));
    }
    body += immediate ? QStringLiteral("&AutoPayRequest=true") : QStringLiteral("&AutoPayRequest=false");
    return body;
}

QString removefilters(const QString& text, const QStringList& filters)
{
    QString result = text;
    for (const QString& filter : filters) {
        // The first empty filter ends the list, so filters after it are not applied.
        if (filter.isEmpty())
            break;
        result.remove(filter, Qt::CaseSensitive);
    }
    return result;
}

// The steps depend on their order: the page is cut after the note, scripts are removed, then the
// start and end markers bound what is left, and the filters run last over the result, including
// the cleanup text.
QString previewfromreply(const QString& page, const QString& startMarker, const QString& endMarker,
                         const QString& cleanup, const QStringList& filters)
{
    static const QString note = QStringLiteral(
        "Click an 'Edit page' link to make changes. When you do, you'll be directed to a page where you can make your "
        "desired changes.");
    QString preview = page;
    const qsizetype at = preview.indexOf(note);
    if (at >= 0)
        preview = preview.mid(at + note.size());
    preview.prepend(QStringLiteral("<HTML><BODY>"));
    while (true) {
        const qsizetype open = preview.indexOf(QLatin1String("<script"));
        if (open < 0)
            break;
        // The search starts at the opening tag, so a stray end tag before it is passed over.
        const qsizetype close = preview.indexOf(QLatin1String("/script>"), open);
        // A script without its end stays with the rest of the page: the confirm window defuses it.
        if (close < 0)
            break;
        // The 8 is the length of "/script>": with the opening at 100 and the end tag found at 150,
        // 58 characters go. Removal is by text, so identical scripts elsewhere on the page go in
        // the same pass.
        preview.remove(preview.mid(open, close + 8 - open));
    }
    // Up to two cuts are made, so with two markers only the text after the second is kept. The
    // second cut also drops the first copy of the cleanup text, provided that text does not
    // contain the marker itself. Each cut discards the opening tags added above, and the cleanup
    // text takes their place.
    for (int cut = 0; cut < 2 && !startMarker.isEmpty(); ++cut) {
        const qsizetype start = preview.indexOf(startMarker);
        if (start < 0)
            break;
        preview = cleanup + preview.mid(start + startMarker.size());
    }
    if (!endMarker.isEmpty()) {
        // Searched after the start cuts, so an end marker in the part already dropped cannot
        // match. The closing tags are added only when one is found.
        const qsizetype end = preview.indexOf(endMarker);
        if (end >= 0)
            preview = preview.left(end) + QStringLiteral("<BR></BODY></HTML>");
    }
    return removefilters(preview, filters);
}

QString encodereturnaddress(QString address)
{
    // The order matters. "&amp;" goes first so that it becomes one "%26" and not "%26amp;", and
    // the password placeholder goes before "=", which would otherwise break its match. For
    // example, "a?x=1&amp;y=2" becomes "a%3Fx%3D1%26y%3D2". A "%" already in the address is left
    // alone.
    const std::pair<const char*, const char*> steps[] = {
        {"&amp;", "%26"}, {":", "%3A"}, {"/", "%2F"}, {"?", "%3F"}, {"&", "%26"},
        {"pass={_pass_}", "pass%3D%7B_pass_%7D%"}, {"=", "%3D"}};
    for (const auto& [from, to] : steps)
        address.replace(QLatin1String(from), QLatin1String(to));
    return address;
}

} // namespace bm
