#include "web/pagereads.h"

#include "web/webglobals.h"

namespace bm {
namespace pagereads_detail {

constexpr int kNamedInAMessage = 12;

unsigned bitOf(ItemPageKind kind)
{
    return 1u << static_cast<unsigned>(kind);
}

QString pageName(ItemPageKind kind)
{
    switch (kind) {
    case ItemPageKind::ItemPage:
        return QStringLiteral("the item page");
    case ItemPageKind::BidHistory:
        return QStringLiteral("the bid history");
    case ItemPageKind::Checkout:
        return QStringLiteral("the checkout page");
    case ItemPageKind::UnlistedTransaction:
        return QStringLiteral("the checkout page (no transaction listed)");
    case ItemPageKind::WinnersNotListed:
    case ItemPageKind::WinnersPartlyListed:
        return QStringLiteral("the winners table");
    case ItemPageKind::PrivateEmail:
        break;
    }
    return QStringLiteral("the bidder's e-mail page");
}

} // namespace pagereads_detail

namespace prd = pagereads_detail;

void beginitempagereads()
{
    WebGlobals& wg = webg();
    wg.unreadpages.clear();
    wg.unreaditems.clear();
    wg.silentpagekinds = 0;
}

bool itempagesanswer(ItemPageKind kind)
{
    return (webg().silentpagekinds & prd::bitOf(kind)) == 0;
}

void noteunreaditempage(ItemPageKind kind, const QString& itemnumber, const QString& buyer, bool timedOut)
{
    WebGlobals& wg = webg();
    if (timedOut)
        wg.silentpagekinds |= prd::bitOf(kind);
    const QString item = itemnumber.trimmed();
    QString text = prd::pageName(kind) + QStringLiteral(" of item ") + item;
    if (!buyer.isEmpty())
        text += QStringLiteral(" (buyer ") + buyer + QLatin1Char(')');
    if (kind == ItemPageKind::WinnersNotListed)
        text += QStringLiteral(" (no winner listed yet)");
    if (kind == ItemPageKind::WinnersPartlyListed)
        text += QStringLiteral(" (not every winner listed yet)");
    if (!wg.unreadpages.contains(text))
        wg.unreadpages.append(text);
    if (!wg.unreaditems.contains(item, Qt::CaseInsensitive))
        wg.unreaditems.append(item);
}

bool itemhasunreadpages(const QString& itemnumber)
{
    return webg().unreaditems.contains(itemnumber.trimmed(), Qt::CaseInsensitive);
}

void forgetunreaditem(const QString& itemnumber)
{
    WebGlobals& wg = webg();
    const QString item = itemnumber.trimmed();
    if (!wg.unreaditems.removeAll(item))
        return;
    const QString named = QStringLiteral(" of item ") + item;
    wg.unreadpages.removeIf(
        [&named](const QString& page) { return page.endsWith(named) || page.contains(named + QStringLiteral(" (")); });
}

QStringList unreaditempages()
{
    return webg().unreadpages;
}

QString unreaditempagelines()
{
    const QStringList& pages = webg().unreadpages;
    QStringList lines = pages.mid(0, prd::kNamedInAMessage);
    if (pages.size() > prd::kNamedInAMessage)
        lines.append(QStringLiteral("and %1 more").arg(pages.size() - prd::kNamedInAMessage));
    return lines.join(QLatin1Char('\n'));
}

std::optional<Failure> unreadItemPagesNotice(const QString& title)
{
    if (webg().unreadpages.isEmpty())
        return std::nullopt;
    return Failure::inMessageBox(unreadpagesmessage(), title);
}

QString unreadpagesmessage()
{
    const qsizetype pages = webg().unreadpages.size();
    return QStringLiteral("%1 eBay page%2 of items could not be read, so what %3 was not brought up to date; %4 "
                          "read again at the next refresh:\n")
               .arg(pages)
               .arg(pages == 1 ? QString() : QStringLiteral("s"))
               .arg(pages == 1 ? QStringLiteral("it holds") : QStringLiteral("they hold"))
               .arg(pages == 1 ? QStringLiteral("its item is") : QStringLiteral("their items are"))
           + unreaditempagelines();
}

} // namespace bm
