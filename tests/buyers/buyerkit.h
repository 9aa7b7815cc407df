#pragma once

#include "buyers/buyerfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace bm::test {

// The folders of the buyer files and the name index, as the program's start makes them.
inline void makebuyerfolders()
{
    for (BuyerFile kind : {BuyerFile::Address, BuyerFile::UserNotes, BuyerFile::CreditCard})
        QDir().mkpath(QFileInfo(buyerfilepath(kind, QStringLiteral("a"))).path());
    QDir().mkpath(QFileInfo(nameindexpath(QStringLiteral("a"))).path());
}

inline void keeprecord(BuyerFile kind, const QString& userid, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(buyerfilepath(kind, userid)).path());
    putbuyerrecord(kind, userid, bytes);
}

// A buyer's record written into its buyer file byte for byte as the program writes one, with the
// text exactly as given (untrimmed, as an earlier version or another copy may have stored it).
inline void keepaddress(const QString& userid, const QString& address)
{
    keeprecord(BuyerFile::Address, userid, addressrecordbytes({userid, address}));
}
inline void keepusernotes(const QString& userid, const QString& notes)
{
    keeprecord(BuyerFile::UserNotes, userid, usernoterecordbytes({userid, notes}));
}
inline void keepcardnumber(const QString& userid, const QString& number)
{
    CreditCardRecord card;
    card.userid = userid;
    card.cardnumber = number;
    keeprecord(BuyerFile::CreditCard, userid, creditcardrecordbytes(card));
}

} // namespace bm::test
