#pragma once

#include "core/storekit.h"

#include "buyers/buyershooks.h"
#include "buyers/mailsettings.h"
#include "core/appfolders.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/statustable.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "support/testenv.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

// The copies of the program a network test runs: their application folders, the record store, and
// the network set up to mail through a test SMTP server.
namespace bm::netexchange_test {

using storekit::Cells;

inline const QString kCurrent = QStringLiteral("ST-Current & Recent");

// One copy of the program: its own application folder, the record store and buyer files ready,
// the network set up to mail to the other copy through the SMTP server at `smtpPort`.
inline void useCopy(const QString& name, int smtpPort)
{
    storekit::freshRecordStore();
    g().apppath = test::dataHome() + QLatin1Char('/') + name;
    makefolders();
    fillbuyershooks();
    inittreeview();
    initformletters();
    resetRefreshBook();
    Settings& s = settings();
    s.networksetupdone = 1;
    s.networkemail = QStringLiteral("other.copy@example.net");
    s.networkautotransfer = 0;
    s.keepsamefolder = false;
    s.showmailclient = 0;
    s.selleremail = QStringLiteral("seller@example.com");
    savemailsettings(MailSettings{QStringLiteral("127.0.0.1"), smtpPort, SmtpSecurity::None, QString()}, std::nullopt);
    clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    g().currentfolderkey = kCurrent;
}

inline void showCurrent(const std::vector<Cells>& records)
{
    Grid grid;
    writeDefaultKeyRow(grid);
    for (const Cells& r : records)
        storekit::addRecord(grid, r);
    saveTableFile(folderfilepath(kCurrent), grid);
    ASSERT_TRUE(loadfolder(kCurrent));
}

inline int rowOfKey(const char* key)
{
    const QStringList keys = storekit::columnTexts(fromgrid(), "Key");
    return static_cast<int>(keys.indexOf(QLatin1String(key))) + 1;
}

inline QStringList column(const QString& path, const char* key)
{
    return storekit::columnTexts(*storekit::readFolderFile(path), key);
}

} // namespace bm::netexchange_test
