// The sell form's later steps: the details (step 5), payment and shipping (step 6), the review and
// its preview, the submission (step 7) with its sign-in and the item-specifics repair, and the
// confirmation that lists the item.
#include "sim/ebaysellformdetail.h"

#include "sim/catalog.h"
#include "sim/core.h"
#include "sim/format.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace bm::sim {

namespace ebaysellform_detail {

// ---- step 5 ----

void showDetails(Call& call)
{
    // The session is looked up before its step is tested, because inTurn takes the session by
    // reference. When either test fails the handler returns and adds nothing of its own to the
    // call.
    SimSellSession* s = liveSession(call, call.param("sid"));
    if (!s || !inTurn(call, *s, 5))
        return;
    call.html(page(QStringLiteral("Sell Your Item: Pictures & Details"), detailsForm(*s), s->number));
}

// The scheduled start a step-5 body asks for (eBay time), or an invalid time.
QDateTime scheduledStart(const std::vector<std::pair<QString, QString>>& fields)
{
    // Day and time must match these patterns exactly once outer spaces are gone; if either fails,
    // the result is an invalid QDateTime, which postDetails reports. The clock reading is tagged
    // UTC as it stands, so the machine's own zone and daylight saving never shift it. listedItem
    // calls this again on the kept fields to set the item's start.
    const QDate day = QDate::fromString(valueOf(fields, "ListingStartDay").trimmed(), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(valueOf(fields, "ListingStartTime").trimmed(), QStringLiteral("HH:mm:ss"));
    return day.isValid() && time.isValid() ? QDateTime(day, time, Qt::UTC) : QDateTime();
}

// Takes the posted step 5 and gathers every problem before answering, so the seller sees them all
// at once. A refused post returns before keepFields and the step change; an accepted one is kept
// and answered directly with the step 6 form, without a redirect.
void postDetails(Call& call)
{
    const auto fields = formFields(QByteArray::fromStdString(call.req.body));
    SimSellSession* s = liveSession(call, valueOf(fields, "sid"));
    if (!s || !inTurn(call, *s, 5))
        return;
    QStringList problems;
    const QString duration = valueOf(fields, "ListingDuration").trimmed();
    // The format comes from the session, so the duration is judged against what was chosen earlier
    // and not against anything in this body.
    if (const QString problem = durationProblem(s->format, duration); !problem.isEmpty())
        problems << problem;
    if (const QString problem = pictureProblem(valueOf(fields, "PictureURL"), call.world.pictureHostsDown); !problem.isEmpty())
        problems << problem;
    bool quantityOk = false;
    // toInt sets the flag to false on empty, non-numeric or overflowing text, and the reserve
    // check below uses that flag too. Both ends of the range are allowed: 1 and 10000 pass, 0 and
    // 10001 do not.
    const int quantity = valueOf(fields, "QuantityListed").trimmed().toInt(&quantityOk);
    if (!quantityOk || quantity < 1 || quantity > kMaxQuantity)
        problems << QStringLiteral("Please enter a quantity of 1 to %1.").arg(countText(kMaxQuantity));
    // An unreadable amount gives an empty optional. The reserve and Buy It Now checks therefore
    // test start before they dereference it, and skip the comparison when there is no starting
    // price to compare with.
    const auto start = formMoney(valueOf(fields, "AuctionStartPrice"));
    if (!start || *start <= 0)
        problems << QStringLiteral("Please enter a starting price above 0.00.");
    // A wrong format or a quantity above one is reported first, and then the amount itself is not
    // examined. The quantity counts here only if it could be read, so a bad quantity is not
    // reported a second time as a reserve problem. The reserve must be strictly higher: a start of
    // 9.99 with a reserve of 9.99 is refused, 10.00 passes.
    if (has(fields, "AuctionReservePrice")) {
        const auto reserve = formMoney(valueOf(fields, "AuctionReservePrice"));
        if (!isAuction(s->format) || (quantityOk && quantity > 1))
            problems << QStringLiteral("A reserve price is for auctions of a single item only.");
        else if (!reserve || (start && *reserve <= *start))
            problems << QStringLiteral("The reserve price must be higher than the starting price.");
    }
    // The comparison with the starting price applies to auctions only; in the other formats the
    // field just has to read as an amount.
    if (has(fields, "AuctionBINPrice")) {
        const auto bin = formMoney(valueOf(fields, "AuctionBINPrice"));
        if (!bin || (start && isAuction(s->format) && *bin <= *start))
            problems << QStringLiteral("The Buy It Now price must be higher than the starting price.");
    }
    const QString scheduled = valueOf(fields, "ListingScheduledOption");
    // Option 2 is a scheduled start and needs a valid day and time; option 1 needs neither, and
    // listedItem then starts the item at the world's current time. Any other value is refused
    // below.
    if (scheduled == QLatin1String("2")) {
        const QDateTime at = scheduledStart(fields);
        // The clock is read once so that both limits use the same moment. A start equal to now is
        // too early, while one exactly 21 days ahead is still accepted.
        const QDateTime now = call.world.now();
        if (!at.isValid())
            problems << QStringLiteral("Please choose a start day and time.");
        else if (at <= now || at > now.addDays(21))
            problems << QStringLiteral("A listing can be scheduled to start up to three weeks ahead.");
    } else if (scheduled != QLatin1String("1")) {
        problems << QStringLiteral("Please choose when your listing starts.");
    }
    if (!problems.isEmpty()) {
        refuse(call, problems, s->number);
        return;
    }
    // Fields are kept only once all checks have passed, since listingBody and listedItem later
    // read them back without reporting errors.
    keepFields(*s, fields);
    s->step = 5;
    call.html(page(QStringLiteral("Sell Your Item: Payment & Shipping"), payShipForm(*s), s->number));
}

// ---- step 6 and the review ----

QString pictureOf(const SimSellSession& s)
{
    // An address of seven characters or fewer counts as no picture, so an empty field does too.
    // Escaping also covers double quotes, which keeps the address inside its SRC attribute.
    const QString url = s.field(QStringLiteral("PictureURL"));
    return url.size() > 7 ? QStringLiteral("<IMG SRC=\"%1\" ALT=\"\">").arg(url.toHtmlEscaped()) : QStringLiteral("(no picture)");
}

// What the review and the preview show of a listing: its title, description, price and terms.
QString listingBody(const SimSellSession& s)
{
    // toInt gives 0 for text that is not a number, so this function never fails on a bad field;
    // refusing bad input is the job of the step handlers.
    const int quantity = s.field(QStringLiteral("QuantityListed")).toInt();
    const int duration = s.field(QStringLiteral("ListingDuration")).toInt();
    const QString price = moneyText(formMoney(s.field(QStringLiteral("AuctionStartPrice"))).value_or(0));
    // Only an absent field reads as calculated shipping. A field that is there but holds no amount
    // shows as zero.
    const QString shipping = s.hasField(QStringLiteral("ShippingAndHandling1"))
                                 ? moneyText(formMoney(s.field(QStringLiteral("ShippingAndHandling1"))).value_or(0))
                                 : QStringLiteral("calculated by eBay");
    // All eight values go into one arg call, which fills the places in a single pass. With chained
    // calls, a title containing text such as %3 would be taken for a place to fill.
    return QStringLiteral("<H1>%1</H1>\n<P>%2</P>\n<TABLE>\n<TR><TD>Price:</TD><TD>US $%3</TD></TR>\n<TR><TD>Quantity:</TD><TD>%4</TD>"
                          "</TR>\n<TR><TD>Duration:</TD><TD>%5</TD></TR>\n<TR><TD>Shipping:</TD><TD>%6</TD></TR>\n</TABLE>\n"
                          "<DIV class=\"description\">%7</DIV>\n<P>%8</P>\n")
        .arg(s.field(QStringLiteral("Title")).toHtmlEscaped(), s.field(QStringLiteral("SubtitleText")).toHtmlEscaped(), price,
             plural(quantity, QStringLiteral("item"), QStringLiteral("items")),
             duration == 2147483647 ? QStringLiteral("Good 'Til Cancelled") : plural(duration, QStringLiteral("day"), QStringLiteral("days")),
             shipping, s.field(QStringLiteral("Description")), pictureOf(s));
}

// The review page step 6 answers with: eBay's own preview of the listing, with its scripts and
// the sequence id its full preview page is asked for with.
QString reviewPage(const SimSellSession& s, bool specifics)
{
    // The caller decides through the flag whether specifics are shown, because postPayShip may
    // hide them even though the session holds some. The comment markers around the sequence id set
    // it off within the hidden field's value, and renderPreview expects the same id back as its
    // seq parameter.
    QString body = QStringLiteral(
        "<SCRIPT type=\"text/javascript\">var sellTimer = setTimeout(\"keepAlive()\", 60000);</SCRIPT>\n"
        "<BODY {javafilter:1}>\n<H2>{post_part6:3}</H2>\n"
        "<P>Click an 'Edit page' link to make changes. When you do, you'll be directed to a page where you can make "
        "your desired changes.</P>\n<FORM METHOD=\"post\" ACTION=\"%1\">\n"
        "<INPUT TYPE=\"hidden\" NAME=\"seqid\" VALUE=\"<!--seqid-->%2<!--/seqid-->\">\n</FORM>\n"
        "<A HREF=\"{javafilter:2}\">Close</A>\n{post7_trim:1}\n");
    body = body.arg(QLatin1String(kSubmitPath), s.seqid);
    // The listing is appended after the arg call above, so percent signs in the seller's text are
    // never treated as places to fill.
    body += listingBody(s);
    if (specifics) {
        // Two renderings of the specifics' heading, as eBay's servers have shown them.
        body += s.number % 2 == 0 ? QStringLiteral("<P><B>{itemspecs_other:3}</B> ") : QStringLiteral("<DIV>{itemspecs_other:4}: ");
        QStringList shown;
        // Fields are shown in the order the session holds them, and a blank value still takes its
        // place between the commas.
        for (const auto& f : s.fields) {
            if (f.first.startsWith(QLatin1String("attr1")))
                shown << f.second.toHtmlEscaped();
        }
        // This parity test must match the one that chose the heading: an even number opened a P
        // and an odd one a DIV, and the closing tag has to agree.
        body += shown.join(QStringLiteral(", ")) + (s.number % 2 == 0 ? QStringLiteral("</P>\n") : QStringLiteral("</DIV>\n"));
    }
    // The arg call binds to this literal alone and not to the body built so far. The session id is
    // percent-encoded because it goes into a query string.
    body += QStringLiteral("<SCRIPT>document.write('<IMG SRC=\"/counter.gif\">');</SCRIPT>\n{post7_trim:2}\n"
                           "<P><A HREF=\"%1?sid=%2\">Edit page</A></P>\n")
                .arg(QLatin1String(kDescribePath), QString::fromLatin1(QUrl::toPercentEncoding(s.id)));
    return page(QStringLiteral("Sell Your Item: Review and Submit"), body, s.number);
}

// Looks at field names only, so a specific with a blank value counts. After renderRepair has
// dropped the blank ones, the answer can change from true to false.
bool hasSpecifics(const SimSellSession& s)
{
    return std::any_of(s.fields.begin(), s.fields.end(),
                       [](const auto& f) { return f.first.startsWith(QLatin1String("attr1")); });
}

// Serves the step 6 form on request; postDetails sends the same form straight after an accepted
// step 5.
void showPayShip(Call& call)
{
    SimSellSession* s = liveSession(call, call.param("sid"));
    if (!s || !inTurn(call, *s, 6))
        return;
    call.html(page(QStringLiteral("Sell Your Item: Payment & Shipping"), payShipForm(*s), s->number));
}

// Follows the pattern of postDetails: collect all problems, refuse with nothing kept, or else keep
// the fields and move the step. It also gives the session the sequence id that the review page
// carries and renderPreview checks.
void postPayShip(Call& call)
{
    const auto fields = formFields(QByteArray::fromStdString(call.req.body));
    SimSellSession* s = liveSession(call, valueOf(fields, "sid"));
    if (!s || !inTurn(call, *s, 6))
        return;
    QStringList problems;
    // These strings are matched against the posted field names, so they must stay the same as the
    // names in the form. One of them is enough.
    static const char* const methods[] = {"PaymentMethodPaypal", "PaymentMethodGenericMOCashiers", "PaymentMethodGenericCheck",
                                          "PaymentMethodGenericSeeItemDescription", "PaymentMethodCreditCardVisaMaster",
                                          "PaymentMethodCreditCardDiscover", "PaymentMethodCreditCardAmEx"};
    const bool anyMethod = std::any_of(std::begin(methods), std::end(methods), [&](const char* m) { return has(fields, m); });
    // PayPal is remembered separately because two further rules hang on it: it needs an e-mail
    // address, tested only for an @ sign, and immediate payment is refused without it.
    const bool paypal = has(fields, "PaymentMethodPaypal");
    if (!anyMethod)
        problems << QStringLiteral("Please choose at least one payment method.");
    if (paypal && !valueOf(fields, "PaymentMethodPaypalEmail").contains(QLatin1Char('@')))
        problems << QStringLiteral("Please enter the e-mail address of your PayPal account.");
    if (valueOf(fields, "AutoPayRequest") == QLatin1String("true") && !paypal)
        problems << QStringLiteral("Immediate payment needs PayPal as a payment method.");
    const QString specified = valueOf(fields, "ShippingCostsSpecified");
    // Value 2 is calculated shipping and needs an origin ZIP code of exactly five digits, so 9410
    // and 94103-1234 both fail. Values 1 and 3 need nothing more here, and anything else is
    // refused.
    if (specified == QLatin1String("2")) {
        // Being static, the pattern is built once and reused by later calls.
        static const QRegularExpression zip(QStringLiteral("^\\d{5}$"));
        if (!zip.match(valueOf(fields, "OriginatingZip").trimmed()).hasMatch())
            problems << QStringLiteral("Calculated shipping needs the ZIP code the item ships from.");
    } else if (specified != QLatin1String("1") && specified != QLatin1String("3")) {
        problems << QStringLiteral("Please say how shipping is charged.");
    }
    // A blank amount is accepted; only text that formMoney cannot read is a problem. The message
    // names the form field itself.
    for (const char* amount : {"ShippingAndHandling1", "AdditionalShippingAndHandling1", "ShippingInsurancePerItem"}) {
        if (has(fields, amount) && !valueOf(fields, amount).trimmed().isEmpty() && !formMoney(valueOf(fields, amount)))
            problems << QStringLiteral("%1 is not an amount.").arg(QLatin1String(amount));
    }
    if (has(fields, "ShippingInsuranceAvailability")
        && !QStringList{QStringLiteral("NONE"), QStringLiteral("OPTIONAL"), QStringLiteral("REQUIRED"), QStringLiteral("INCLUDED"),
                        QString()}
                .contains(valueOf(fields, "ShippingInsuranceAvailability")))
        problems << QStringLiteral("Please choose how insurance is offered.");
    if (has(fields, "TaxPercent")) {
        bool ok = false;
        const double tax = valueOf(fields, "TaxPercent").trimmed().toDouble(&ok);
        if (!ok || tax < 0 || tax > 100)
            problems << QStringLiteral("The sales tax is a percentage of 0 to 100.");
    }
    // Unlike the insurance and tax checks, this one is not guarded by has, so the field must
    // arrive with one of these three values.
    if (!QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}.contains(valueOf(fields, "ShipToType")))
        problems << QStringLiteral("Please say where you ship to.");
    if (!problems.isEmpty()) {
        refuse(call, problems, s->number);
        return;
    }
    // Must come before hasSpecifics below, which reads the session's fields and not the posted
    // ones.
    keepFields(*s, fields);
    s->step = 6;
    // The repair count makes the id change when step 6 is posted again after a repair. Session
    // number 3 gets 1000 + 21 + 0 = 1021 at first and 1022 after one repair, and a preview asked
    // for with 1021 then gets the expired page. Ids are compared within one session, so two
    // sessions may share one.
    s->seqid = QString::number(1000 + s->number * 7 + s->repairs);
    // Now and then eBay's servers dropped the specifics sent: the review shows none of them.
    bool specifics = hasSpecifics(*s);
    // The counter goes down only when there were specifics to drop. The session's fields are
    // untouched, so showReview still shows them and the listing goes ahead unchanged.
    if (specifics && call.world.specificsDropped > 0) {
        --call.world.specificsDropped;
        specifics = false;
    }
    call.html(reviewPage(*s, specifics));
}

// The review of a session, or of one of the seller's own items (a revision): the address the page's
// own links come back to.
void showReview(Call& call)
{
    // The parameter may be an item number or a session id. An item the seller owns is tried first;
    // an item owned by someone else falls through to the session lookup.
    const QString sid = call.param("sid");
    if (const SimItem* item = call.world.item(sid); item && call.world.owns(*item)) {
        // A temporary session lets reviewPage serve a revision too. It is never added to the
        // world, so showing the review changes neither the item nor the stored sessions.
        SimSellSession revision;
        revision.id = item->itemnumber;
        // The id is the last four characters of the item number, so an item ending in 56789 gives
        // 6789.
        revision.seqid = item->itemnumber.right(4);
        revision.fields = {{QStringLiteral("Title"), item->title},
                           {QStringLiteral("Description"), item->description},
                           {QStringLiteral("QuantityListed"), QString::number(item->quantity)},
                           {QStringLiteral("AuctionStartPrice"),
                            moneyText(item->format == ListingFormat::Auction ? item->startingbidCents : item->priceCents)
                                .remove(QLatin1Char(','))}};
        // The temporary session carries no attr1 fields, so there are no specifics to show.
        call.html(reviewPage(revision, false));
        return;
    }
    SimSellSession* s = liveSession(call, sid);
    if (!s || !inTurn(call, *s, 7))
        return;
    // The flag is worked out afresh from the stored fields, without touching the counter that
    // postPayShip uses up.
    call.html(reviewPage(*s, hasSpecifics(*s)));
}

// eBay's full preview page of a prepared listing: the site's frame, then the listing as buyers will
// see it after the table's trim marker.
void renderPreview(Call& call)
{
    SimSellSession* s = liveSession(call, call.param("sid"));
    if (!s || !inTurn(call, *s, 7))
        return;
    // The id must be the one last given by postPayShip; an older one gets the expired page even
    // though the session itself is still live.
    if (call.param("seq") != s->seqid) {
        call.html(expiredPage(s->id));
        return;
    }
    call.html(page(QStringLiteral("Preview Your Listing"),
                   QStringLiteral("<SCRIPT>window.onload = function() { self.focus(); };</SCRIPT>\n<P>This is a preview. "
                                  "Your listing has not been submitted yet.</P>\n{post_preview_trim:1}\n")
                       + listingBody(*s),
                   s->number));
}

// ---- step 7 ----

// The item a confirmed session lists: numbered after the highest number the site has given.
SimItem listedItem(const World& w, const SimSellSession& s)
{
    SimItem it;
    // Numbers that do not parse count as 0 and cannot win. With items 1001 and 1005 the new one is
    // 1006, and with no items it is 1. The item is only built here, so the caller must add it to
    // the world before asking for another, or both would get the same number.
    quint64 highest = 0;
    for (const SimItem& other : w.items)
        highest = std::max(highest, other.itemnumber.toULongLong());
    it.itemnumber = QString::number(highest + 1);
    it.title = s.field(QStringLiteral("Title")).trimmed();
    it.description = s.field(QStringLiteral("Description"));
    // Codes 7 and 9 pick the store and fixed-price formats; anything else becomes an auction.
    it.format = s.format == QLatin1String("7") ? ListingFormat::Store
                : s.format == QLatin1String("9") ? ListingFormat::FixedPrice
                                                  : ListingFormat::Auction;
    it.store = it.format == ListingFormat::Store;
    // The lower bound keeps a missing or unreadable quantity from listing an item with none to
    // sell.
    it.quantity = std::max(1, s.field(QStringLiteral("QuantityListed")).toInt());
    const std::int64_t price = formMoney(s.field(QStringLiteral("AuctionStartPrice"))).value_or(0);
    // An auction's current bid begins at its starting price, and a reserve of 0 stands for none.
    // The other formats use the same posted price field but store it as the item's price.
    if (it.format == ListingFormat::Auction) {
        it.startingbidCents = price;
        it.currentbidCents = price;
        it.reserveCents = formMoney(s.field(QStringLiteral("AuctionReservePrice"))).value_or(0);
    } else {
        it.priceCents = price;
    }
    // Calculated shipping, which has no amount, ends up as 0 here.
    it.shippingCents = formMoney(s.field(QStringLiteral("ShippingAndHandling1"))).value_or(0);
    const bool scheduled = s.field(QStringLiteral("ListingScheduledOption")) == QLatin1String("2");
    // The start is read from the kept fields and not checked again against the clock.
    it.startsAt = scheduled ? scheduledStart(s.fields) : w.now();
    const QString duration = s.field(QStringLiteral("ListingDuration"));
    // The end is counted from the start, not from the submission: a 7-day listing scheduled for
    // the 10th ends on the 17th. Good 'Til Cancelled gets 30 days, because its code taken as a
    // number would mean 2147483647 days.
    it.endsAt = it.startsAt.addDays(duration == QLatin1String(kGoodTillCancelled) ? 30 : duration.toInt());
    return it;
}

// The sell form's sign-in, with the address to go back to when it succeeds.
void signInPage(Call& call, const QString& ru, bool refused)
{
    // The return address travels in the hidden ru field, so a refused attempt shows the form again
    // with the same destination. It is escaped because it contains an ampersand and sits inside an
    // attribute.
    call.html(page(QStringLiteral("Sign In"),
                   QStringLiteral("<H2>{post_part7:3}</H2>\n%1<FORM METHOD=\"post\" ACTION=\"%2\">\n"
                                  "<INPUT TYPE=\"hidden\" NAME=\"ru\" VALUE=\"<!--ru-->%3<!--/ru-->\">\n"
                                  "<P>User ID <INPUT NAME=\"userid\"> Password <INPUT TYPE=\"password\" NAME=\"pass\"></P>\n"
                                  "</FORM>\n")
                       .arg(refused ? QStringLiteral("<P class=\"error\">Your user ID or password is not right.</P>\n") : QString(),
                            QLatin1String(kSellSignInPath), ru.toHtmlEscaped()),
                   0));
}

// The order of the tests matters. The session is looked up first because the sign-in's return
// address needs its number, then come the sign-in, the repeat of a finished submission, the live
// and in-turn checks and the specifics complaint. Only after all of these is an item created.
void renderSubmit(Call& call)
{
    World& w = call.world;
    // The return address of the sell form's sign-in names the session by a token of its own.
    const QString resume = call.param("resume");
    QString sid = call.param("sid");
    if (!resume.isEmpty()) {
        // The token is recomputed for each session instead of being stored. Number 12 gives 95028,
        // and number 13 gives 102947 % 100003 = 2944. The same formula builds the return address
        // below, so the two must change together. If nothing matches, the sid parameter stands.
        for (const SimSellSession& s : w.sellSessions) {
            if (QString::number(s.number * 7919 % 100003) == resume)
                sid = s.id;
        }
    }
    const SimSellSession* known = w.sellSession(sid);
    if (call.user().isEmpty()) {
        // The seller's eBay session ran out: eBay asks to sign in again, then comes back here.
        const QString token = known ? QString::number(known->number * 7919 % 100003) : QStringLiteral("0");
        signInPage(call, QStringLiteral("%1%2?resume=%3&ssPageName=STRK:SELL").arg(call.sites.of(Site::Ebay), QLatin1String(kSubmitPath), token),
                   false);
        return;
    }
    // Confirming again what is listed already shows its confirmation, without a second item.
    if (known && !known->itemnumber.isEmpty() && known->seller.compare(call.user(), Qt::CaseInsensitive) == 0) {
        // Redirecting here relies on the item number stored in the session by the first
        // submission. The seller is compared without regard to case, and another user's session
        // goes on to the usual checks instead.
        call.redirect(QStringLiteral("%1?item=%2").arg(QLatin1String(kConfirmPath), known->itemnumber));
        return;
    }
    SimSellSession* s = liveSession(call, sid);
    if (!s || !inTurn(call, *s, 7))
        return;
    // The complaint blocks every submission until renderRepair clears it, and nothing is listed
    // meanwhile.
    if (s->specificsComplaint) {
        call.html(page(QStringLiteral("Sell Your Item: Item Specifics"),
                       QStringLiteral("<P class=\"error\">{post_part7_syierror:2}: one or more of them has no value.</P>\n"),
                       s->number));
        return;
    }
    // The item is a local copy, so its number is still at hand for the redirect after push_back.
    // Storing that number in the session is what makes a second submission show the confirmation
    // instead of listing again.
    SimItem item = listedItem(w, *s);
    s->itemnumber = item.itemnumber;
    s->step = 7;
    w.items.push_back(item);
    call.redirect(QStringLiteral("%1?item=%2").arg(QLatin1String(kConfirmPath), item.itemnumber));
}

// The repair eBay offers for the specifics complaint: the empty specifics are dropped.
void renderRepair(Call& call)
{
    SimSellSession* s = liveSession(call, call.param("sid"));
    if (!s || !inTurn(call, *s, 7))
        return;
    // remove_if moves the fields to keep to the front in their old order, and erase cuts off the
    // rest. Values of spaces alone count as empty; fields outside the attr1 group stay even when
    // blank.
    s->fields.erase(std::remove_if(s->fields.begin(), s->fields.end(),
                                   [](const auto& f) { return f.first.startsWith(QLatin1String("attr1")) && f.second.trimmed().isEmpty(); }),
                    s->fields.end());
    // With the flag cleared, renderSubmit can pass. The sequence id stays as it was until step 6
    // is posted again, when the higher repair count enters it.
    s->specificsComplaint = false;
    ++s->repairs;
    call.html(page(QStringLiteral("Sell Your Item: Item Specifics"), QStringLiteral("<P>Your item specifics were updated.</P>\n"),
                   s->number));
}

// The sell form's sign-in: the user ID and password in the address (as the form's link sends them)
// or posted; right ones sign in and go back to the return address, on this site only.
void renderSellSignIn(Call& call)
{
    const QString ru = call.param("ru");
    // Without a user ID this is a first visit, so the plain form is shown and no failure is
    // counted.
    if (!call.hasParam("userid")) {
        signInPage(call, ru, false);
        return;
    }
    if (!call.world.acceptsSignIn(Site::Ebay, call.param("userid"), call.param("pass"))) {
        ++call.world.signin.failures;
        signInPage(call, ru, true);
        return;
    }
    // The call is signed in under the seller's ID as the world holds it, not as it was typed.
    call.signIn(call.world.sellerid);
    const QString own = call.sites.of(Site::Ebay);
    QString to = ru;
    // The address built by renderSubmit begins with the site's own base, which is cut off to leave
    // a path such as /ws/sellsubmit?resume=95028. The slash in the test prevents a host name that
    // merely begins like the site's own from matching.
    if (to.startsWith(own + QLatin1Char('/')))
        to = to.mid(own.size());
    // A path starting with two slashes would be read by a browser as another host, so it goes to
    // /myebay, as does an address that does not start with a slash.
    call.redirect(to.startsWith(QLatin1Char('/')) && !to.startsWith(QLatin1String("//")) ? to : QStringLiteral("/myebay"));
}

// The confirmation of a listing: its item number, or the time a scheduled one starts.
void renderConfirm(Call& call)
{
    const World& w = call.world;
    const SimItem* item = w.item(call.param("item"));
    // An unknown item and one that belongs to someone else get the same answer.
    if (!item || !w.owns(*item)) {
        call.html(page(QStringLiteral("Sell Your Item"), QStringLiteral("<P>We could not find this listing.</P>\n"), 0));
        return;
    }
    // There is no session here to take the page's number from, so the last digit of the item
    // number serves instead.
    const int n = item->itemnumber.right(1).toInt();
    QString body = QStringLiteral("<H2>{post_part7:2}</H2>\n");
    // The comparison is strict, so an item started at the current moment counts as listed. A
    // scheduled one shows its start time and not its item number.
    if (item->startsAt.isValid() && item->startsAt > w.now()) {
        body += QStringLiteral("<P>Your listing %1 is scheduled to start <B><!--starts-->%2<!--/starts--></B>.</P>\n")
                    .arg(item->title.toHtmlEscaped(), ebayDateText(item->startsAt));
    } else {
        body += QStringLiteral("<P>Your item is listed. Your item number is <B><!--itemnumber-->%1<!--/itemnumber--></B>.</P>\n"
                               "<P><A HREF=\"/itm?item=%1\">%2</A> ends %3.</P>\n")
                    .arg(item->itemnumber, item->title.toHtmlEscaped(), ebayDateText(item->endsAt));
    }
    call.html(page(QStringLiteral("Congratulations"), body, n));
}

} // namespace ebaysellform_detail

} // namespace bm::sim
