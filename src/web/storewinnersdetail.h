#pragma once

#include "core/curitem.h"
#include "platform/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// What the store winners' files share: the sale a page lists and its identity beside its winner key,
// and the steps of recording one that each takes of the other.
namespace bm {

class Grid;

namespace storewinners_detail {

QString& saleIdentity();
QString piecesOf(const QString& quantity);
int firstRowOfItem(const Grid& grid, const QString& item, int from = 1);
void writeSaleCharges(int row);

const QString kAwaitsCharges = QStringLiteral("charges");

// A sale's identity beside its winner key (the list's third column): "t:<transaction id>" when the
// page gives one, and always "q:<quantity> p:<price>". Purchases of one buyer in one minute share a
// winner key; these tell them apart whatever order the page lists them in.
struct SaleIdentity {
    QString transid;
    QString amounts;
    // The sale's checkout page could not be read when it was recorded: its row waits for its charges.
    bool awaitsCharges = false;

    static SaleIdentity of(const QString& transid, const QString& quantity, const QString& price)
    {
        return {transid.trimmed(), amountsOf(piecesOf(quantity), Cents::ofCell(price).text())};
    }
    static SaleIdentity parse(const QString& text)
    {
        SaleIdentity id;
        for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (part.startsWith(QLatin1String("t:")))
                id.transid = part.mid(2);
            else if (part == kAwaitsCharges)
                id.awaitsCharges = true;
            else
                id.amounts = canonicalAmounts(part);
        }
        return id;
    }
    static QString amountsOf(const QString& pieces, const QString& price)
    {
        return QStringLiteral("q:") + pieces + QStringLiteral(" p:") + price;
    }
    // The amounts as this version writes them: an earlier version's pieces kept the page's
    // thousands separator ("q:1,200 p:2.00").
    static QString canonicalAmounts(const QString& part)
    {
        const qsizetype price = part.indexOf(QLatin1String(" p:"));
        if (!part.startsWith(QLatin1String("q:")) || price < 0)
            return part;
        return amountsOf(piecesOf(part.mid(2, price - 2)), part.mid(price + 3));
    }
    QString text() const
    {
        QStringList parts;
        if (!transid.isEmpty())
            parts << QStringLiteral("t:") + transid;
        parts << amounts;
        if (awaitsCharges)
            parts << kAwaitsCharges;
        return parts.join(QLatin1Char(';'));
    }
    bool legacy() const { return transid.isEmpty() && amounts.isEmpty(); }
};

// One purchase of an item as its page lists it.
struct PageSale {
    CurItem fields;   // curitem as it stood when the purchase was read
    QString key;
    SaleIdentity identity;
};

QString storewinnerkeyof(const QString& userid, QDateTime when);
QString saleKey(const QString& userid, const QString& purchasedate);
QString saleKey();
SaleIdentity currentSaleIdentity();
QString baseKey(const QString& entry);
std::vector<int> recordedSales(const std::vector<PageSale>& sales, const QString& itemnumber);
void fillPendingCharges(int entry);

} // namespace storewinners_detail

} // namespace bm
