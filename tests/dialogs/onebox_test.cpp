#include "support/controls.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"

#include "core/appfolders.h"
#include "core/globals.h"
#include "dialogs/ui/modaldialogs.h"
#include "platform/savefile.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

// One failure, one box: the shared windows' commands that write the seller's files, under a disk
// that refuses the save or a file that cannot be read, show the one box that says what failed.
namespace bm::dialogs_onebox_test {
namespace {

using test::containing;
using test::OneBoxRow;
using test::ScriptedDialogHost;

QString addressFile()
{
    return g().apppath + QStringLiteral("/Config/SellerAddress.cfg");
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// "Enter Your Address": the address typed is applied; its file is refused, once, and the address
// stays in use for this session (the labels and letters that asked for it go on with it) while the
// file keeps the address it had.
TEST(SellerAddressOneBox, AnAddressThatCannotBeSavedIsOneBox)
{
    setapppath();
    makefolders();
    const auto typeAddress = [](ScriptedDialogHost& host) {
        host.expectDialog("multientryform", [](QDialog& d) {
            test::control<QPlainTextEdit>(d, "Text1").setPlainText(QStringLiteral("Jo Seller\n2 Elm St"));
            test::control<QPushButton>(d, "Command1").click();
            return d.result();
        });
    };
    const auto savedBefore = [] {
        g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St");
        writeFileAtomically(addressFile(), "Jo Seller\r\n1 Main St\r\n");
    };
    const std::vector<OneBoxRow> rows = {
        {"a disk that refuses the address", savedBefore, typeAddress, [] { return test::failingSaves(SaveStep::Write); },
         &editselleraddress, "Error Saving Seller Address", containing(QStringLiteral("Error #75")), {},
         /*staysUntilTheEnd=*/true},
        {"an address file that cannot be read", savedBefore, typeAddress, [] { return test::unreadable(addressFile()); },
         &editselleraddress, "Error Saving Seller Address", containing(QStringLiteral("Error #75")), {},
         /*staysUntilTheEnd=*/true},
    };
    for (const OneBoxRow& row : rows) {
        test::runOneBoxRow(row);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(g().selleraddress, QStringLiteral("Jo Seller\r\n2 Elm St"));
        EXPECT_EQ(fileBytes(addressFile()), QByteArray("Jo Seller\r\n1 Main St\r\n"));
    }
}

} // namespace
} // namespace bm::dialogs_onebox_test
