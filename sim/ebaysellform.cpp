// eBay's sell form: the selling session, the store categories and the steps up to the description
// and its item specifics, and the routes of every step.
#include "sim/ebaysellformdetail.h"

#include "sim/catalog.h"
#include "sim/core.h"
#include "sim/format.h"

#include <httplib.h>

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace bm::sim {

namespace ebaysellform_detail {

// Gives the head that page(), expiredPage(), renderSell() and renderStoreCategories() open with.
// It is joined on outside varied(), so the head of a page reads the same for every session number.
QString top(const QString& title)
{
    return pageStart(title, QStringLiteral("eBay"), QStringLiteral("<A HREF=\"/myebay\">My eBay</A>"));
}

// Pages vary as eBay's own do between servers and releases: every other session's pages write their
// tags in small letters and spread their rows over more lines. The markers the table serves are
// written apart from this, so the program must read the page, not one rendering of it.
QString varied(QString html, int number)
{
    // Even session numbers get the page as written, odd ones the changed form: session 2 keeps
    // "<TR>", session 3 gets "<tr>". A given session therefore sees one rendering through all its
    // steps, and a run can be repeated with the same result.
    if (number % 2 == 0)
        return html;
    // "<TABLE" and "<FORM" are left open so that tags carrying attributes match too. The others
    // match only in their bare form: on the refusal page "<H2 class=\"error\">" keeps its capitals
    // while its closing "</H2>" is lowered.
    static const char* const tags[] = {"<TABLE", "</TABLE>", "<TR>", "</TR>", "<TD>", "</TD>", "<P>", "</P>",
                                       "<H2>", "</H2>", "<UL>", "</UL>", "<LI>", "</LI>", "<FORM", "</FORM>"};
    for (const char* tag : tags)
        html.replace(QLatin1String(tag), QString::fromLatin1(tag).toLower());
    // This has to follow the loop, since it looks for the small-letter "<tr>" that the loop has
    // just made out of "<TR>".
    html.replace(QStringLiteral("<tr>"), QStringLiteral("\n   <tr>  "));
    return html;
}

QString page(const QString& title, const QString& body, int number)
{
    // Only the body is varied. Placeholders such as {post_part2:2} stand in the body as plain text
    // and match none of the tags, so they pass through unchanged.
    return top(title) + varied(body, number) + QLatin1String(kPageEnd);
}

// The fields of a form-encoded body as eBay reads them: "+" a blank, each value up to the next "&",
// text in UTF-8 when it is, else in the Windows code page the seller's browser sends.
std::vector<std::pair<QString, QString>> formFields(const QByteArray& body)
{
    // Names and values go through the same decoding. A body may mix both encodings, because the
    // choice between UTF-8 and the fallback is made anew for each name and each value.
    const auto decode = [](QByteArray bytes) {
        // Plus signs must become blanks before the percent codes are resolved, or an encoded plus
        // would be lost: "a%2Bb+c" becomes "a%2Bb c" and then "a+b c". A session id, which
        // contains a plus, depends on this.
        bytes.replace('+', ' ');
        const QByteArray raw = QByteArray::fromPercentEncoding(bytes);
        // Stateless makes a sequence cut off at the end of the bytes count as an error as well,
        // rather than being held back for a next call. Such bytes then take the Latin-1 reading,
        // one character for each byte.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(raw);
        return utf8.hasError() ? QString::fromLatin1(raw) : text;
    };
    std::vector<std::pair<QString, QString>> out;
    // The body is split before anything is decoded, so an "&" sent as %26 stays inside its value.
    // Empty parts, as in "a=1&&b=2", are dropped; the order of the fields and repeated names are
    // kept.
    for (const QByteArray& part : body.split('&')) {
        if (part.isEmpty())
            continue;
        // Only the first "=" divides name from value, so "x=a=b" gives "a=b" for x. A part without
        // "=" becomes a name with an empty value.
        const qsizetype eq = part.indexOf('=');
        out.emplace_back(decode(eq < 0 ? part : part.left(eq)), eq < 0 ? QString() : decode(part.mid(eq + 1)));
    }
    return out;
}

// A money amount as the form takes it ("12.50", "12", ".50"): whole cents, or nothing.
std::optional<std::int64_t> formMoney(const QString& text)
{
    // Up to nine digits, then optionally a point with one or two more. Signs, thousands
    // separators, "12." and "1.234" do not match. The largest amount, 999999999.99, is 99999999999
    // cents, which is beyond 32 bits and needs the 64-bit result.
    static const QRegularExpression amount(QStringLiteral("^(\\d{0,9})(?:\\.(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = amount.match(text.trimmed());
    // Both parts of the pattern may be absent, so empty text matches it; the second half of the
    // test turns that into no amount instead of zero.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return std::nullopt;
    const std::int64_t whole = m.captured(1).isEmpty() ? 0 : m.captured(1).toLongLong();
    // One digit after the point means tens of cents, so it is padded on the right: "12.5" gives
    // "50" and 1250 cents, "12.05" gives 1205. With no point the padding yields "00".
    const QString cents = m.captured(2).leftJustified(2, QLatin1Char('0'));
    return whole * 100 + cents.toLongLong();
}

// The answer liveSession() and renderStoreCategories() give for an id they do not accept. The id
// comes from the request and may be anything, so it is escaped before it is put in the page. There
// is no session number to vary by here, and page() is not used.
QString expiredPage(const QString& sid)
{
    return top(QStringLiteral("Sell Your Item"))
           + QStringLiteral("<P>Your selling session %1 has expired. Please start again.</P>\n").arg(sid.toHtmlEscaped())
           + QLatin1String(kPageEnd);
}

// eBay's page of a step it refused: the problems, each on a line; none of the steps' success markers.
void refuse(Call& call, const QStringList& problems, int number)
{
    QString list;
    // Callers pass plain text and the escaping is done here, so a problem may quote what the
    // seller typed.
    for (const QString& p : problems)
        list += QStringLiteral("<LI>%1</LI>\n").arg(p.toHtmlEscaped());
    const QString heading = problems.size() == 1 ? QStringLiteral("Please correct the error below")
                                                 : QStringLiteral("Please correct the %1 errors below").arg(problems.size());
    // Heading and list go in through one arg() call. With two chained calls, a "%2" quoted inside
    // a problem could be taken for a place to fill.
    call.html(page(QStringLiteral("Sell Your Item: Error"),
                   QStringLiteral("<H2 class=\"error\">%1</H2>\n<UL>\n%2</UL>\n").arg(heading, list), number));
}

// The session a step names, when it is one the form handed out to the signed-in seller and still
// lives; otherwise eBay's expiry page has been sent and nothing is returned.
SimSellSession* liveSession(Call& call, const QString& sid)
{
    // Nothing is sent when the session is live, and the caller goes on to answer; on nullptr the
    // answer has gone out already and the caller must return at once. Callers write the step's
    // results straight into the session through this pointer.
    SimSellSession* s = call.world.sellSession(sid);
    // The seller's name is compared without regard to case. A session that already carries an item
    // number is finished and counts as expired, so its steps cannot be run again. A session
    // exactly kSessionSeconds old still lives.
    const bool live = s && s->seller.compare(call.user(), Qt::CaseInsensitive) == 0 && s->itemnumber.isEmpty()
                      && s->openedAt.secsTo(call.world.now()) <= kSessionSeconds;
    if (!live) {
        call.html(expiredPage(sid));
        return nullptr;
    }
    return s;
}

// A step that comes before its turn (the steps before it not accepted) is refused as eBay does:
// the form asks to start again.
bool inTurn(Call& call, const SimSellSession& s, int step)
{
    // The test is for at least the step before, so a seller may go back: step 3 is open with step
    // 2, 3 or 4 accepted. An accepted step sets s.step to its own number, so redoing step 3 after
    // step 4 brings the session back to 3 and step 5 waits for step 4 again.
    if (s.step >= step - 1)
        return true;
    // The session is left as it was, so the seller can still go on from the last step accepted. As
    // with liveSession(), the answer has been sent when false is returned.
    refuse(call, {QStringLiteral("This page was reached out of order. Please start again from the beginning.")}, s.number);
    return false;
}

// Keeps what a step sent: the step's earlier fields (a retry) give way to the new ones.
void keepFields(SimSellSession& s, const std::vector<std::pair<QString, QString>>& fields)
{
    // The names are gathered first and the old fields removed in one pass, before the new ones are
    // added. A name sent twice in the same form thus keeps both of its entries, while fields of
    // other names, from other steps, stay untouched.
    QSet<QString> names;
    for (const auto& f : fields)
        names.insert(f.first);
    s.fields.erase(std::remove_if(s.fields.begin(), s.fields.end(), [&](const auto& f) { return names.contains(f.first); }),
                   s.fields.end());
    // New fields go to the end, which is the end valueOf() searches from.
    s.fields.insert(s.fields.end(), fields.begin(), fields.end());
}

// Searches from the back, so the last of several fields with one name wins. An absent field and
// one sent empty both come back empty; has() tells them apart.
QString valueOf(const std::vector<std::pair<QString, QString>>& fields, const char* name)
{
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        if (it->first == QLatin1String(name))
            return it->second;
    }
    return QString();
}

// Asks only whether the field was sent, whatever its value. That matters for a checkbox, which a
// browser leaves out of the form when it is not ticked.
bool has(const std::vector<std::pair<QString, QString>>& fields, const char* name)
{
    return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == QLatin1String(name); });
}

// Everything but "7" and "9" counts as an auction, an empty format included. durationProblem()
// relies on the same split, taking the auction durations for any other code.
bool isAuction(const QString& format)
{
    return format != QLatin1String("7") && format != QLatin1String("9");
}

// Only exactly 1 takes the singular; 0 takes the plural. The caller supplies both words, so no
// ending is made up here.
QString plural(int n, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(countText(n), n == 1 ? one : many);
}

// The currencies a site's sell form offers: the site's own default ("0", or none chosen), US dollars
// ("1") on the US and Canadian sites, Canadian dollars ("2") on the Canadian site only.
bool currencyFits(const QString& currency, const QString& site)
{
    // The values are compared as text. On the UK site only the default passes, since "1" and "2"
    // are tied to the other sites; a code such as "3" falls through to the last line and is
    // refused everywhere.
    if (currency.isEmpty() || currency == QLatin1String("0"))
        return true;
    if (currency == QLatin1String("1"))
        return site == QLatin1String("US") || site == QLatin1String("CA");
    return currency == QLatin1String("2") && site == QLatin1String("CA");
}

// The durations a format may run: an auction 1 to 10 days, a fixed-price listing 3 to 30 days or
// good 'til cancelled, a store item 30 days or good 'til cancelled.
QString durationProblem(const QString& format, const QString& duration)
{
    // An empty result from this function means the duration is accepted; any other is the sentence
    // to show the seller.
    const bool gtc = duration == QLatin1String(kGoodTillCancelled);
    const QStringList days = format == QLatin1String("7")   ? QStringList{QStringLiteral("30")}
                             : format == QLatin1String("9") ? QStringList{QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("7"),
                                                                          QStringLiteral("10"), QStringLiteral("30")}
                                                            : QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5"),
                                                                          QStringLiteral("7"), QStringLiteral("10")};
    // Good 'til cancelled is settled before the day lists are consulted, because it is in none of
    // them and would otherwise be reported as a wrong duration for store and fixed-price listings
    // too.
    if (gtc)
        return isAuction(format) ? QStringLiteral("Good 'Til Cancelled is for fixed-price and store listings only.") : QString();
    if (days.contains(duration))
        return QString();
    // The number itself is not needed here, only whether the text is one. Text that is no number
    // means nothing usable was chosen; a number outside the list gets the message naming the
    // choices.
    bool number = false;
    duration.toInt(&number);
    if (!number)
        return QStringLiteral("Please choose a listing duration.");
    const char* kind = format == QLatin1String("7") ? "A store listing" : format == QLatin1String("9") ? "A fixed-price listing" : "An auction";
    // For format "9" and duration "1" the sentence is built from "A fixed-price listing", the
    // singular "day" and the list "3, 5, 7, 10, 30", and ends with the offer of Good 'Til
    // Cancelled. An auction with "30" gets the plural and no such offer.
    return QStringLiteral("%1 cannot run %2; choose %3 days%4.")
        .arg(QLatin1String(kind), plural(duration.toInt(), QStringLiteral("day"), QStringLiteral("days")), days.join(QStringLiteral(", ")),
             isAuction(format) ? QString() : QStringLiteral(" or Good 'Til Cancelled"));
}

// The categories of a site's category file: each number, and whether another category lists it as
// its parent (a category with subcategories takes no listing).
struct SiteCategories {
    // Numbers are kept as the text in the file, so a lookup must use the same spelling: "0267"
    // would not find "267".
    QSet<QString> all;
    QSet<QString> parents;
};

// Reads the tab-separated file into the two sets. Every site but the UK uses the general file,
// Canada included. A file with no more than two lines gives empty sets, and then categoryProblem()
// knows no category at all.
SiteCategories categoriesOf(const QString& site)
{
    SiteCategories out;
    const QString file = site == QLatin1String("UK") ? QStringLiteral("vendor/ebaycats_UK.dat") : QStringLiteral("vendor/ebaycats.dat");
    const QList<QByteArray> lines = fixture(file).split('\n');
    // The first two lines are the table's header and its column names.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // Trimming the line also strips tabs at its end, so a row whose last cells are empty comes
        // out shorter; hence the size checks before each cell. The third cell is the category's
        // number and the fourth its parent's. A row with 267 and 1 there adds 267 to all and 1 to
        // parents.
        const QList<QByteArray> cells = lines.at(i).trimmed().split('\t');
        if (cells.size() >= 3 && !cells.at(2).trimmed().isEmpty())
            out.all.insert(QString::fromLatin1(cells.at(2).trimmed()));
        if (cells.size() >= 4 && !cells.at(3).trimmed().isEmpty())
            out.parents.insert(QString::fromLatin1(cells.at(3).trimmed()));
    }
    return out;
}

// Returns an empty string for a category that can take a listing. Being unknown is tested first,
// so a number gets one complaint at most.
QString categoryProblem(const QString& category, const QString& site)
{
    // Both files are read on the first call, whichever site asks, and kept for the rest of the
    // program's run. A file changed afterwards has no effect until the next start.
    static const SiteCategories us = categoriesOf(QStringLiteral("US"));
    static const SiteCategories uk = categoriesOf(QStringLiteral("UK"));
    const SiteCategories& known = site == QLatin1String("UK") ? uk : us;
    if (!known.all.contains(category))
        return QStringLiteral("Category %1 is not a category of this site.").arg(category);
    if (known.parents.contains(category))
        return QStringLiteral("Category %1 has subcategories; please choose one of them.").arg(category);
    return QString();
}

// A picture address eBay can fetch: http or https with a host, not on one of the hosts that do
// not answer.
QString pictureProblem(const QString& address, const QStringList& hostsDown)
{
    // No picture: nothing, or the bare "http://" a listing without one sends (as the review reads it).
    if (address.trimmed().size() <= 7)
        return QString();
    const QUrl url(address.trimmed());
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || url.host().isEmpty())
        return QStringLiteral("The picture address %1 is not a web address.").arg(address.trimmed().toHtmlEscaped());
    // Nothing is fetched here: a picture fails only because its host is listed. The host is looked
    // up in small letters, so the entries of hostsDown must be in small letters to match.
    if (hostsDown.contains(url.host().toLower()))
        return QStringLiteral("The picture at %1 could not be fetched.").arg(address.trimmed().toHtmlEscaped());
    return QString();
}


// ---- step 1 and the store categories ----

// The sell form's first page: a signed-in seller gets a new session id (with characters an address
// must carry encoded, as eBay's ids have); anyone else eBay's request to sign in first.
void renderSell(Call& call)
{
    // The route does not ask for a sign-in, so the case is handled here. The placeholder names a
    // row of the table and a column counted from 1: the second value of post_part1, which is the
    // request to sign in.
    if (call.user().isEmpty()) {
        call.html(top(QStringLiteral("Sell Your Item")) + QStringLiteral("<H2>{post_part1:2}</H2>\n") + QLatin1String(kPageEnd));
        return;
    }
    auto& sessions = call.world.sellSessions;
    // Counts on from the newest session and not from how many there are, so a number is not given
    // twice after old sessions have been dropped from the front.
    const int number = sessions.empty() ? 1 : sessions.back().number + 1;
    SimSellSession s;
    // For session 3 at a moment whose seconds leave 120 after the division, the id is "SF3+120/x".
    // Sent on without encoding, its plus would be read as a blank and the session would not be
    // found.
    s.id = QStringLiteral("SF%1+%2/x").arg(number).arg(call.world.now().toSecsSinceEpoch() % 9973);
    s.seller = call.user();
    s.openedAt = call.world.now();
    s.number = number;
    sessions.push_back(s);
    // One session is added per call, so dropping a single one is enough to keep the limit. It is
    // the oldest that goes, and a step that still names it gets the expiry page. The local copy s
    // stays usable for the page below.
    if (sessions.size() > World::kMaxSellSessions)
        sessions.erase(sessions.begin());
    // The id stands between the two sid comments because the post_sessionid row of the route cuts
    // it out there, starting from NAME="sid". Changing this field means changing that row with it.
    call.html(top(QStringLiteral("Sell Your Item: Choose a Selling Format"))
              + QStringLiteral("<FORM ACTION=\"%2\">\n<INPUT TYPE=\"hidden\" NAME=\"sid\" "
                               "VALUE=\"<!--sid-->%1<!--/sid-->\">\n<P>Choose how you want to sell your item.</P>\n</FORM>\n")
                    .arg(s.id, QLatin1String(kFormatPath))
              + QLatin1String(kPageEnd));
}

// The seller's store categories in the order the scenario lists them (eBay lists them as the seller
// arranged them, not by number), each as a choice with its number.
void renderStoreCategories(Call& call)
{
    // A session the sell form handed out, or one of the seller's own items being revised.
    const QString sid = call.param("sid");
    const SimItem* item = call.world.item(sid);
    if (!call.world.sellSession(sid) && !item) {
        call.html(expiredPage(sid));
        return;
    }
    QString list;
    for (const SimStoreCategory& category : call.world.storeCategories) {
        // Each entry runs from VALUE=" to <BR> inside one <LI>, the form the storecats row takes
        // apart, so number and name are read from the same piece. The name is filled in last, so a
        // percent sign in it is not taken for a place to fill.
        list += QStringLiteral("<LI><INPUT TYPE=\"radio\" NAME=\"storecat\" VALUE=\"%1\">%2<BR></LI>\n")
                    .arg(category.number)
                    .arg(category.name.toHtmlEscaped());
    }
    // Sent without page(), so <UL>, <LI> and <BR> keep the capitals in which the storecats and
    // storecats_trim rows spell their markers.
    call.html(top(QStringLiteral("Sell Your Item: Store Category"))
              + QStringLiteral("<P>Selling session %1</P>\n<FORM NAME=\"storecats\" ACTION=\"/ws/sellstorecat\">\n<P>Choose a "
                               "category of your store:</P>\n<UL>\n%2</UL>\n</FORM>\n")
                    .arg(sid.toHtmlEscaped(), list)
              + QLatin1String(kPageEnd));
}

// ---- the form pages each step's reply is ----

QString categoryForm(const SimSellSession& s)
{
    // The heading is the second value of post_part2, the row that also holds the address of the
    // step before. Finding it on the reply to the format step shows that the step was accepted.
    return QStringLiteral("<H2>{post_part2:2}</H2>\n<FORM ACTION=\"%1\">\n<INPUT TYPE=\"hidden\" NAME=\"sid\" VALUE=\"%2\">\n"
                          "<P>Main category: <INPUT NAME=\"cat1\" SIZE=\"8\"> Second category (optional): <INPUT NAME=\"cat2\" "
                          "SIZE=\"8\"></P>\n</FORM>\n")
        .arg(QLatin1String(kCategoryPath), s.id.toHtmlEscaped());
}

// The title and description form, under one of the four headings eBay's servers have shown it with.
QString describeForm(const SimSellSession& s)
{
    static const char* const headings[] = {"<H2>{post_test3:1}</H2>", "<h2 class=\"title\">{post_test3:2}</h2>",
                                           "<H2>Sell Your Item: {post_test3:3}</H2>",
                                           "<H3 style=\"margin:0\">Step 3 of 5: {post_test3:4}</H3>"};
    // The heading follows from the session number: session 5 leaves 1 when divided by 4 and gets
    // the second heading, session 8 gets the first. The post_test3 row lists all four, so a reader
    // must accept any of them.
    return QLatin1String(headings[s.number % 4])
           + QStringLiteral("\n<FORM METHOD=\"post\" ACTION=\"%1\">\n<INPUT TYPE=\"hidden\" NAME=\"sid\" VALUE=\"%2\">\n"
                            "<P>Category: %3%4</P>\n<P>Title <INPUT NAME=\"Title\" MAXLENGTH=\"%5\"> Subtitle <INPUT "
                            "NAME=\"SubtitleText\"></P>\n<P><A HREF=\"%6?sid=%7\">Item specifics</A></P>\n<TEXTAREA "
                            "NAME=\"Description\"></TEXTAREA>\n</FORM>\n")
                 .arg(QLatin1String(kDescribePath), s.id.toHtmlEscaped(), s.category1.toHtmlEscaped(),
                      s.category2.isEmpty() ? QString() : QStringLiteral(", ") + s.category2.toHtmlEscaped())
                 .arg(kMaxTitle)
                 .arg(QLatin1String(kSpecificsPath), QString::fromLatin1(QUrl::toPercentEncoding(s.id)));
}

// The reply to an accepted step 4, given by postDescribe() directly or by renderSpecificsDone()
// after the specifics. Its heading is the third value of post_part4, the mark that the description
// was taken.
QString detailsForm(const SimSellSession& s)
{
    return QStringLiteral("<H2>{post_part4:3}</H2>\n<FORM METHOD=\"post\" ACTION=\"%1\">\n<INPUT TYPE=\"hidden\" NAME=\"sid\" "
                          "VALUE=\"%2\">\n<TABLE>\n<TR><TD>Duration</TD><TD><SELECT NAME=\"ListingDuration\"><OPTION>7</OPTION>"
                          "</SELECT></TD></TR>\n<TR><TD>Quantity</TD><TD><INPUT NAME=\"QuantityListed\"></TD></TR>\n<TR><TD>"
                          "Starting price</TD><TD><INPUT NAME=\"AuctionStartPrice\"></TD></TR>\n<TR><TD>Picture</TD><TD><INPUT "
                          "NAME=\"PictureURL\"></TD></TR>\n</TABLE>\n</FORM>\n")
        .arg(QLatin1String(kDetailsPath), s.id.toHtmlEscaped());
}

// Its heading is the third value of post_part5, so this form is the sign that the details step was
// accepted, as detailsForm() is for the step before it.
QString payShipForm(const SimSellSession& s)
{
    return QStringLiteral("<H2>{post_part5:3}</H2>\n<FORM METHOD=\"post\" ACTION=\"%1\">\n<INPUT TYPE=\"hidden\" NAME=\"sid\" "
                          "VALUE=\"%2\">\n<TABLE>\n<TR><TD><INPUT TYPE=\"checkbox\" NAME=\"PaymentMethodPaypal\"> PayPal</TD>"
                          "</TR>\n<TR><TD>Shipping and handling <INPUT NAME=\"ShippingAndHandling1\"></TD></TR>\n</TABLE>\n"
                          "</FORM>\n")
        .arg(QLatin1String(kPayShipPath), s.id.toHtmlEscaped());
}

// ---- step 2 ----

void renderFormat(Call& call)
{
    // There is no inTurn() here, since only the session itself comes before this step. The step
    // can be repeated at any time while the session lives.
    SimSellSession* s = liveSession(call, call.param("sid"));
    if (!s)
        return;
    const QString format = call.param("format").trimmed();
    const QString currency = call.param("currency").trimmed();
    static const QRegularExpression code(QStringLiteral("^[1-9]$"));
    // Problems are gathered and sent together, so the seller sees all of them in one reply. The
    // session is written to only once the list is known to be empty.
    QStringList problems;
    if (!code.match(format).hasMatch())
        problems << QStringLiteral("Please choose a selling format.");
    if (!currencyFits(currency, call.world.site))
        problems << QStringLiteral("The currency you chose is not available on this site.");
    // Format "7" passes the pattern above and is refused only for a seller without a store, so the
    // two format complaints cannot appear together.
    if (format == QLatin1String("7") && !call.world.sellerHasStore)
        problems << QStringLiteral("The Store Inventory format is for sellers with an eBay Store.");
    if (!problems.isEmpty()) {
        refuse(call, problems, s->number);
        return;
    }
    s->format = format;
    s->currency = currency;
    // Set outright, not raised: choosing a format again late in the form puts the session back to
    // step 2, and the category must be sent again before the description.
    s->step = 2;
    call.html(page(QStringLiteral("Sell Your Item: Select Category"), categoryForm(*s), s->number));
}

// ---- step 3 ----

void renderCategory(Call& call)
{
    SimSellSession* s = liveSession(call, call.param("sid"));
    if (!s || !inTurn(call, *s, 3))
        return;
    static const QRegularExpression number(QStringLiteral("^\\d{1,9}$"));
    const QString cat1 = call.param("cat1").trimmed();
    const QString cat2 = call.param("cat2").trimmed();
    QStringList problems;
    if (!number.match(cat1).hasMatch())
        problems << QStringLiteral("Please select a main category.");
    // The second category may be empty but, when sent, must be a number like the first.
    if (!cat2.isEmpty() && !number.match(cat2).hasMatch())
        problems << QStringLiteral("The second category is not a category of this site.");
    if (call.world.categoriesChecked) {
        for (const QString& cat : {cat1, cat2}) {
            // Only text that is a number is looked up. An empty or malformed category has had its
            // complaint above, or is an absent second one, and would otherwise be reported as
            // unknown.
            if (number.match(cat).hasMatch()) {
                if (const QString problem = categoryProblem(cat, call.world.site); !problem.isEmpty())
                    problems << problem;
            }
        }
    }
    if (!problems.isEmpty()) {
        refuse(call, problems, s->number);
        return;
    }
    s->category1 = cat1;
    // The main category named twice counts as one, so the seller gets the description form
    // directly and not the page about a second category.
    s->category2 = cat2 == cat1 ? QString() : cat2;
    s->step = 3;
    // The step is already accepted when this page is shown. It only stands between the seller and
    // the description form, which the link fetches through renderSecondCategory().
    if (!s->category2.isEmpty()) {
        // A second category costs a second insertion fee: eBay asks the seller to go on.
        call.html(page(QStringLiteral("Sell Your Item: Second Category"),
                       QStringLiteral("<P>{post_part3:5} (%1). Listing in two categories doubles most listing fees.</P>\n"
                                      "<P><A HREF=\"%2?sid=%3\">Continue</A></P>\n")
                           .arg(s->category2.toHtmlEscaped(), QLatin1String(kSecondCategoryPath),
                                QString::fromLatin1(QUrl::toPercentEncoding(s->id))),
                       s->number));
        return;
    }
    call.html(page(QStringLiteral("Sell Your Item: Describe Your Item"), describeForm(*s), s->number));
}

// Shows the description form after the notice about two categories. It asks for step 3 to be
// accepted, as the description itself does, and changes nothing in the session, so it can be
// loaded again.
void renderSecondCategory(Call& call)
{
    SimSellSession* s = liveSession(call, call.param("sid"));
    if (!s || !inTurn(call, *s, 4))
        return;
    call.html(page(QStringLiteral("Sell Your Item: Describe Your Item"), describeForm(*s), s->number));
}

// ---- step 4 ----

// The form by address (a link back to it, or a revision of one of the seller's items).
void showDescribe(Call& call)
{
    SimSellSession* s = liveSession(call, call.param("sid"));
    if (!s || !inTurn(call, *s, 4))
        return;
    call.html(page(QStringLiteral("Sell Your Item: Describe Your Item"), describeForm(*s), s->number));
}

// Takes step 4. Everything is checked before anything is kept, so a refused description leaves the
// fields and step of the session as they were.
void postDescribe(Call& call)
{
    // The session id is one of the posted fields, so the body has to be read before the session
    // can be looked up.
    const auto fields = formFields(QByteArray::fromStdString(call.req.body));
    SimSellSession* s = liveSession(call, valueOf(fields, "sid"));
    if (!s || !inTurn(call, *s, 4))
        return;
    // Title and subtitle are measured without the blanks around them, so these do not count
    // against the limit. The fields kept in the session are the ones sent, blanks included.
    const QString title = valueOf(fields, "Title").trimmed();
    QStringList problems;
    if (title.isEmpty())
        problems << QStringLiteral("Please enter a title for your item.");
    else if (title.size() > kMaxTitle)
        problems << QStringLiteral("Your title is %1 characters long; it may have at most %2.").arg(title.size()).arg(kMaxTitle);
    const QString subtitle = valueOf(fields, "SubtitleText").trimmed();
    if (subtitle.size() > kMaxSubtitle)
        problems << QStringLiteral("Your subtitle is %1 characters long; it may have at most %2.").arg(subtitle.size()).arg(kMaxSubtitle);
    // Not trimmed, unlike the title: blanks alone count as no description, but blanks around real
    // text do count towards kMaxDescription.
    const QString description = valueOf(fields, "Description");
    if (description.trimmed().isEmpty())
        problems << QStringLiteral("Please describe your item.");
    else if (description.size() > kMaxDescription)
        problems << QStringLiteral("Your description is %1 characters long; it may have at most %2.")
                        .arg(countText(description.size()), countText(kMaxDescription));
    if (!problems.isEmpty()) {
        refuse(call, problems, s->number);
        return;
    }
    keepFields(*s, fields);
    s->step = 4;
    bool specifics = false;
    // Item specifics arrive in the same form as the title, told apart by a name that starts with
    // "attr", such as attr1_10244. One of them is enough to bring up the extra page.
    for (const auto& f : fields) {
        if (!f.first.startsWith(QLatin1String("attr")))
            continue;
        specifics = true;
        // A specific left without a value is one eBay complains about when the listing is submitted.
        if (f.second.trimmed().isEmpty())
            s->specificsComplaint = true;
    }
    // Step 4 is already recorded, so the link on this page passes the test for step 5 in
    // renderSpecificsDone(), which then shows the same details form as below.
    if (specifics) {
        // The specifics sent are shown once more before the form goes on.
        call.html(page(QStringLiteral("Sell Your Item: Item Specifics"),
                       QStringLiteral("<P>{itemspecs_other:1}.</P>\n<P><A HREF=\"%1?sid=%2\">Continue</A></P>\n")
                           .arg(QLatin1String(kSpecificsDonePath), QString::fromLatin1(QUrl::toPercentEncoding(s->id))),
                       s->number));
        return;
    }
    call.html(page(QStringLiteral("Sell Your Item: Pictures & Details"), detailsForm(*s), s->number));
}

// The category's item specifics (the program looks for the words "Item specifics" on it).
void renderSpecifics(Call& call)
{
    SimSellSession* s = liveSession(call, call.param("sid"));
    if (!s || !inTurn(call, *s, 4))
        return;
    // The field name begins with "attr", which is how postDescribe() recognises a specific. Its
    // first option has an empty value, so leaving the choice alone counts there as a specific
    // without a value.
    call.html(page(QStringLiteral("Sell Your Item: Item Specifics"),
                   QStringLiteral("<H2>Item specifics</H2>\n<P>Category %1</P>\n<FORM METHOD=\"post\" ACTION=\"%2\">\n<TABLE>\n"
                                  "<TR><TD>Condition</TD><TD><SELECT NAME=\"attr1_10244\"><OPTION VALUE=\"\">-</OPTION>"
                                  "<OPTION VALUE=\"10425\">New</OPTION><OPTION VALUE=\"10426\">Used</OPTION></SELECT></TD></TR>\n"
                                  "</TABLE>\n</FORM>\n")
                       .arg(s->category1.toHtmlEscaped(), QLatin1String(kDescribePath)),
                   s->number));
}

// Passes from the specifics to the details form. It needs step 4 accepted, which postDescribe()
// records before it shows the page that links here.
void renderSpecificsDone(Call& call)
{
    SimSellSession* s = liveSession(call, call.param("sid"));
    if (!s || !inTurn(call, *s, 5))
        return;
    call.html(page(QStringLiteral("Sell Your Item: Pictures & Details"), detailsForm(*s), s->number));
}

} // namespace ebaysellform_detail

// Ties each address of the form to its function and to the table rows describing that page. Texts
// and markers in the rows must agree with the HTML the functions write; changing either alone
// leaves the table describing a page that is not served.
void addEbaySellFormPages(SiteRouter& router)
{
    using namespace ebaysellform_detail;
    const QString ebay = QStringLiteral("{EBAY}");
    const auto path = [](const char* p) { return QLatin1String(p); };
    // No sign-in is asked for here, because renderSell() answers a visitor who is not signed in
    // with a page of its own, marked by the second value of post_part1.
    router.add({.path = path(kSellPath),
                .sample = path(kSellPath),
                .rows = {VarsRow::address(QStringLiteral("post_part1"),
                                          {ebay + path(kSellPath), QStringLiteral("Please sign in to sell your item")},
                                          {{1, false}}),
                         VarsRow::markerGroup(QStringLiteral("post_sessionid"), QStringLiteral("NAME=\"sid\""),
                                              QStringLiteral("\">"), QStringLiteral("<!--sid-->"),
                                              QStringLiteral("<!--/sid-->")),
                         // Put under a posted description (column 1) and under a letter sent through the
                         // seller's own mail (column 2): what the listing or letter was made with.
                         VarsRow::value(QStringLiteral("promote"),
                                        {QStringLiteral("<P align=\"center\"><FONT size=\"1\">Listed with <A href=\"{VENDOR}/\" "
                                                        "onClick=\"window.status='Brindlemark'\">Brindlemark</A></FONT></P>"),
                                         QStringLiteral("Sent with Brindlemark, the invoices, letters and labels of an eBay "
                                                        "business: <A href=\"{VENDOR}/\" onClick=\"window.status='Brindlemark'\">"
                                                        "{VENDOR}/</A><SCRIPT>window.open('{VENDOR}/news.htm')</SCRIPT>")})},
                .render = renderSell});
    // The sample address carries an item number as its sid, which works because
    // renderStoreCategories() takes an item's number as well as a session id.
    router.add({.path = path(kStoreCatsPath),
                .signIn = true,
                .sample = path(kStoreCatsPath) + QStringLiteral("?sid=[ITEMNUMBER]"),
                .rows = {VarsRow::address(QStringLiteral("storecats_url"),
                                          {ebay + path(kStoreCatsPath) + QStringLiteral("?sid=[ITEMNUMBER]")}, {{1, false}}),
                         VarsRow::markerGroup(QStringLiteral("storecats_trim"), QStringLiteral("<FORM NAME=\"storecats\""),
                                              QStringLiteral("</FORM>"), QStringLiteral("<UL>"), QStringLiteral("</UL>")),
                         VarsRow::markerGroup(QStringLiteral("storecats"), QStringLiteral("<LI>"), QStringLiteral("</LI>"),
                                              QStringLiteral("VALUE=\""), QStringLiteral("<BR>"))},
                .render = renderStoreCategories});
    // The first value is the address with the three parameters renderFormat() reads. The second is
    // the heading of categoryForm(), which only an accepted format brings up.
    router.add({.path = path(kFormatPath),
                .signIn = true,
                .sample = path(kFormatPath),
                .rows = {VarsRow::address(QStringLiteral("post_part2"),
                                          {ebay + path(kFormatPath) + QStringLiteral("?sid=[SESSIONID]&currency=[CURRENCY]&format=[FORMAT]"),
                                           QStringLiteral("Choose a category for your item")},
                                          {{1, false}})},
                .render = renderFormat});
    // The empty second and third values hold their places, so that the second category's address
    // stays column 4 and its notice column 5, as {post_part3:5} expects. Columns 1 and 4 are the
    // ones listed as addresses.
    router.add({.path = path(kCategoryPath),
                .signIn = true,
                .sample = path(kCategoryPath),
                .rows = {VarsRow::address(QStringLiteral("post_part3"),
                                          {ebay + path(kCategoryPath) + QStringLiteral("?sid=[SESSIONID]&cat1=[CATEGORY1]&cat2=[CATEGORY2]"),
                                           QString(), QString(), ebay + path(kSecondCategoryPath) + QStringLiteral("?sid=[SESSIONID]"),
                                           QStringLiteral("You chose a second category")},
                                          {{1, false}, {4, false}}),
                         VarsRow::value(QStringLiteral("post_test3"),
                                        {QStringLiteral("Describe your item"), QStringLiteral("Describe Your Item"),
                                         QStringLiteral("Title and Description"), QStringLiteral("Title and description")})},
                .render = renderCategory});
    // Has no rows of its own: its address is the fourth value of post_part3.
    router.add({.path = path(kSecondCategoryPath), .signIn = true, .render = renderSecondCategory});
    // Fetching this address shows the form, posting to it takes the step; the posting route is
    // added separately below. In itemspecs_other the address is the second value, so column 2 is
    // listed there and not column 1.
    router.add({.path = path(kDescribePath),
                .signIn = true,
                .sample = path(kDescribePath),
                .rows = {VarsRow::address(QStringLiteral("post_part4"),
                                          {ebay + path(kDescribePath),
                                           QStringLiteral("sid=[SESSIONID]&currency=[CURRENCY]&format=[SALEFORMAT]&Title=[TITLE]"
                                                          "&Description=[DESCRIPTION]"),
                                           QStringLiteral("Add pictures and item details")},
                                          {{1, false}}),
                         VarsRow::address(QStringLiteral("itemspecs_other"),
                                          {QStringLiteral("Check the item specifics you chose"),
                                           ebay + path(kSpecificsDonePath) + QStringLiteral("?sid=[SESSIONID]"),
                                           QStringLiteral("Item specifics chosen:"), QStringLiteral("Item Specifics")},
                                          {{2, false}})},
                .render = showDescribe});
    router.add({.method = "POST", .path = path(kDescribePath), .signIn = true, .render = postDescribe});
    router.add({.path = path(kSpecificsPath),
                .signIn = true,
                .sample = path(kSpecificsPath),
                .rows = {VarsRow::address(QStringLiteral("post_itemspecifics"),
                                          {ebay + path(kSpecificsPath) + QStringLiteral("?sid=[SESSIONID]")}, {{1, false}})},
                .render = renderSpecifics});
    router.add({.path = path(kSpecificsDonePath), .signIn = true, .render = renderSpecificsDone});
    // The row follows the pattern of the other posted steps: address, start of the body to send,
    // and the text of the next form as the mark of success, here the heading of payShipForm().
    router.add({.path = path(kDetailsPath),
                .signIn = true,
                .sample = path(kDetailsPath),
                .rows = {VarsRow::address(QStringLiteral("post_part5"),
                                          {ebay + path(kDetailsPath), QStringLiteral("sid=[SESSIONID]"),
                                           QStringLiteral("Choose payment and shipping")},
                                          {{1, false}})},
                .render = showDetails});
    router.add({.method = "POST", .path = path(kDetailsPath), .signIn = true, .render = postDetails});
    router.add({.path = path(kPayShipPath),
                .signIn = true,
                .sample = path(kPayShipPath),
                .rows = {VarsRow::address(QStringLiteral("post_part6"),
                                          {ebay + path(kPayShipPath), QStringLiteral("sid=[SESSIONID]"),
                                           QStringLiteral("Review your listing")},
                                          {{1, false}})},
                .render = showPayShip});
    router.add({.method = "POST", .path = path(kPayShipPath), .signIn = true, .render = postPayShip});
    router.add({.path = path(kReviewPath),
                .signIn = true,
                .sample = path(kReviewPath) + QStringLiteral("?sid=[ITEMNUMBER]"),
                .rows = {VarsRow::markerGroup(QStringLiteral("post_preview_seqid"), QStringLiteral("NAME=\"seqid\""),
                                              QStringLiteral("\">"), QStringLiteral("<!--seqid-->"), QStringLiteral("<!--/seqid-->")),
                         VarsRow::value(QStringLiteral("post7_trim"),
                                        {QStringLiteral("<!-- listing preview -->"), QStringLiteral("<!-- end of listing preview -->")}),
                         VarsRow::value(QStringLiteral("post_part6_cleanup"),
                                        {QStringLiteral("<HTML><HEAD><BASE target=\"_blank\"></HEAD><BODY>")}),
                         // What the review carries that is no use outside eBay's own window.
                         VarsRow::value(QStringLiteral("javafilter"),
                                        {QStringLiteral("onLoad=\"sellPreviewInit();\""), QStringLiteral("javascript:window.close();")})},
                .render = showReview});
    router.add({.path = path(kPreviewPath),
                .signIn = true,
                .sample = path(kPreviewPath),
                .rows = {VarsRow::address(QStringLiteral("post_preview_url"),
                                          {ebay + path(kPreviewPath) + QStringLiteral("?sid=[SESSIONID]&amp;seq=[SEQID]")},
                                          {{1, false}}),
                         VarsRow::value(QStringLiteral("post_preview_trim"), {QStringLiteral("<!-- preview of the listing -->")})},
                .render = renderPreview});
    // Like the first page, this one is open without a sign-in, and its row holds a text asking for
    // one as the third value. The second row gives the address that leads to the repair page.
    router.add({.path = path(kSubmitPath),
                .sample = path(kSubmitPath),
                .rows = {VarsRow::address(QStringLiteral("post_part7"),
                                          {ebay + path(kSubmitPath) + QStringLiteral("?sid=[SESSIONID]"),
                                           QStringLiteral("Thank you for listing with eBay"),
                                           QStringLiteral("Please sign in to submit your listing")},
                                          {{1, false}}),
                         VarsRow::address(QStringLiteral("post_part7_syierror"),
                                          {ebay + path(kRepairPath) + QStringLiteral("?sid=[SESSIONID]"),
                                           QStringLiteral("Please review your item specifics")},
                                          {{1, false}})},
                .render = renderSubmit});
    router.add({.path = path(kRepairPath), .signIn = true, .render = renderRepair});
    // The sample's ru value is an encoded address: it decodes to /ws/sellsubmit?resume=0. Encoding
    // keeps its own "?" and "=" from being read as part of the outer address.
    router.add({.path = path(kSellSignInPath),
                .sample = path(kSellSignInPath) + QStringLiteral("?ru=%2Fws%2Fsellsubmit%3Fresume%3D0"),
                .rows = {VarsRow::address(QStringLiteral("post2_signin"),
                                          {ebay + path(kSellSignInPath) + QStringLiteral("?ru=[RU]&userid=[USERID]&pass=[PASSWORD]")},
                                          {{1, false}}),
                         VarsRow::markerGroup(QStringLiteral("post2_ru"), QStringLiteral("NAME=\"ru\""), QStringLiteral("\">"),
                                              QStringLiteral("<!--ru-->"), QStringLiteral("<!--/ru-->"))},
                .render = renderSellSignIn});
    // Both methods lead to the same function, unlike the steps above, where showing a form and
    // taking it are separate functions.
    router.add({.method = "POST", .path = path(kSellSignInPath), .render = renderSellSignIn});
    router.add({.path = path(kConfirmPath),
                .signIn = true,
                .sample = path(kConfirmPath) + QStringLiteral("?item=[ITEMNUMBER]"),
                .rows = {VarsRow::markerGroup(QStringLiteral("post_itemnumber"), QStringLiteral("Your item number is"),
                                              QStringLiteral("</B>"), QStringLiteral("<!--itemnumber-->"),
                                              QStringLiteral("<!--/itemnumber-->")),
                         [] {
                             // Only a listing that starts later shows it.
                             VarsRow row = VarsRow::markerGroup(QStringLiteral("post_scheduled"),
                                                                QStringLiteral("is scheduled to start"), QStringLiteral("</B>"),
                                                                QStringLiteral("<!--starts-->"), QStringLiteral("<!--/starts-->"));
                             // The route's own sample shows an ordinary item, on which these
                             // markers would not be found, so this row names a sample address of
                             // its own. That is why it is built in a function and not written in
                             // place.
                             row.sample = QStringLiteral("/ws/sellconfirm?item=[SCHEDULEDITEM]");
                             return row;
                         }()},
                .render = renderConfirm});
}

} // namespace bm::sim
