#include "sim/catalog.h"
#include "sim/core.h"
#include "sim/format.h"

namespace bm::sim {

namespace ebaysellform_detail {

const char* const kSellPath = "/ws/sell";
const char* const kStoreCatsPath = "/ws/storecategories";

QString top(const QString& title)
{
    return pageStart(title, QStringLiteral("eBay"), QStringLiteral("<A HREF=\"/myebay\">My eBay</A>"));
}

// The sell form's first page: a signed-in seller gets a new session id (with characters an address
// must carry encoded, as eBay's ids have); anyone else eBay's request to sign in first.
void renderSell(Call& call)
{
    if (call.user().isEmpty()) {
        call.html(top(QStringLiteral("Sell Your Item")) + QStringLiteral("<H2>{post_part1:2}</H2>\n") + QLatin1String(kPageEnd));
        return;
    }
    const QString id = QStringLiteral("SF%1+%2/x").arg(call.world.sellSessions.size() + 1).arg(call.world.now().toSecsSinceEpoch() % 9973);
    call.world.sellSessions.push_back(id);
    call.html(top(QStringLiteral("Sell Your Item: Choose a Selling Format"))
              + QStringLiteral("<FORM ACTION=\"/ws/sellformat\">\n<INPUT TYPE=\"hidden\" NAME=\"sid\" "
                               "VALUE=\"<!--sid-->%1<!--/sid-->\">\n<P>Choose how you want to sell your item.</P>\n</FORM>\n")
                    .arg(id)
              + QLatin1String(kPageEnd));
}

// The seller's store categories in the order the scenario lists them (eBay lists them as the seller
// arranged them, not by number), each as a choice with its number.
void renderStoreCategories(Call& call)
{
    // A session the sell form handed out, or one of the seller's own items being revised.
    const QString sid = call.param("sid");
    const auto& sessions = call.world.sellSessions;
    const SimItem* item = call.world.item(sid);
    if (std::find(sessions.begin(), sessions.end(), sid) == sessions.end() && !item) {
        call.html(top(QStringLiteral("Sell Your Item"))
                  + QStringLiteral("<P>Your selling session %1 has expired. Please start again.</P>\n").arg(sid.toHtmlEscaped())
                  + QLatin1String(kPageEnd));
        return;
    }
    QString list;
    for (const SimStoreCategory& category : call.world.storeCategories) {
        list += QStringLiteral("<LI><INPUT TYPE=\"radio\" NAME=\"storecat\" VALUE=\"%1\">%2<BR></LI>\n")
                    .arg(category.number)
                    .arg(category.name.toHtmlEscaped());
    }
    call.html(top(QStringLiteral("Sell Your Item: Store Category"))
              + QStringLiteral("<P>Selling session %1</P>\n<FORM NAME=\"storecats\" ACTION=\"/ws/sellstorecat\">\n<P>Choose a "
                               "category of your store:</P>\n<UL>\n%2</UL>\n</FORM>\n")
                    .arg(sid.toHtmlEscaped(), list)
              + QLatin1String(kPageEnd));
}

} // namespace ebaysellform_detail

void addEbaySellFormPages(SiteRouter& router)
{
    using namespace ebaysellform_detail;
    router.add({.path = QLatin1String(kSellPath),
                .sample = QLatin1String(kSellPath),
                .rows = {VarsRow::address(QStringLiteral("post_part1"),
                                          {QStringLiteral("{EBAY}") + QLatin1String(kSellPath),
                                           QStringLiteral("Please sign in to sell your item")},
                                          {{1, false}}),
                         VarsRow::markerGroup(QStringLiteral("post_sessionid"), QStringLiteral("NAME=\"sid\""),
                                              QStringLiteral("\">"), QStringLiteral("<!--sid-->"),
                                              QStringLiteral("<!--/sid-->"))},
                .render = renderSell});
    router.add({.path = QLatin1String(kStoreCatsPath),
                .signIn = true,
                .sample = QLatin1String(kStoreCatsPath) + QStringLiteral("?sid=[ITEMNUMBER]"),
                .rows = {VarsRow::address(QStringLiteral("storecats_url"),
                                          {QStringLiteral("{EBAY}") + QLatin1String(kStoreCatsPath)
                                           + QStringLiteral("?sid=[ITEMNUMBER]")},
                                          {{1, false}}),
                         VarsRow::markerGroup(QStringLiteral("storecats_trim"), QStringLiteral("<FORM NAME=\"storecats\""),
                                              QStringLiteral("</FORM>"), QStringLiteral("<UL>"), QStringLiteral("</UL>")),
                         VarsRow::markerGroup(QStringLiteral("storecats"), QStringLiteral("<LI>"), QStringLiteral("</LI>"),
                                              QStringLiteral("VALUE=\""), QStringLiteral("<BR>"))},
                .render = renderStoreCategories});
}

} // namespace bm::sim
