#pragma once

#include "core/storekit.h"

#include "core/globals.h"

#include <QByteArray>
#include <QDir>
#include <QString>

namespace bm::buyerskit {

// A fresh record store with the buyer files' folders, as the start-up makes them.
inline void freshBuyerFolders()
{
    storekit::freshRecordStore();
    for (const char* sub : {"AddressInfo", "UserNotes", "CreditCardData"})
        QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
}

inline QString appFile(const QString& relative)
{
    return g().apppath + QLatin1Char('/') + relative;
}

inline QByteArray fileAt(const char* relative)
{
    return storekit::fileBytes(appFile(QString::fromUtf8(relative)));
}

// A text field as the files hold it: the bytes, filled with blanks to the width.
inline QByteArray field(const QByteArray& bytes, int width)
{
    return bytes + QByteArray(width - bytes.size(), ' ');
}

} // namespace bm::buyerskit
