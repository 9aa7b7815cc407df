#include "listing/listingkit.h"
#include "support/controls.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"

#include "editors/htmltable.h"
#include "editors/ui/tableform.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <vector>

// One failure, one box: the table editor's own files (a field's saved table, read as the editor
// opens, and written by Save Defaults), under a file that cannot be read or a disk that refuses the
// save, show the one box that says what failed.
namespace bm::editors_onebox_test {
namespace {

using test::containing;
using test::OneBoxRow;
using test::ScriptedDialogHost;

class TableEditorOneBox : public listing_test::ListingTest
{
protected:
    static constexpr int kField = 3;
    static QString defaults() { return tabledefaultsfile(kField); }
    static QByteArray defaultsBytes()
    {
        QFile file(defaults());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    // The editor opened for an empty field, as the poster's <MISC> row opens it.
    static void openEditor() { EXPECT_EQ(buildhtmltable(QString(), kField), QString()); }
};

TEST_F(TableEditorOneBox, EachFailureOfTheTableFileIsOneBox)
{
    const QByteArray saved = tablecsvtext(readtabledata(QStringLiteral("<TABLE><TR><TD>Maker</TD><TD>Acme</TD></TR></TABLE>")))
                                 .toLatin1();
    const auto savedDefaults = [saved] { listing_test::writeBytes(defaults(), saved); };
    bool shownEmpty = false;
    // The editor that opens after the box: empty, and left with Cancel.
    const auto thenEmptyEditor = [&shownEmpty](ScriptedDialogHost& host) {
        host.expectDialog(QStringLiteral("tableform"), [&shownEmpty](QDialog& d) {
            shownEmpty = test::control<QTableWidget>(d, "tablegrid").item(0, 0)->text().isEmpty();
            test::control<QPushButton>(d, "Command3").click();
            return d.result();
        });
    };
    // Save Defaults, confirmed, then Cancel.
    const auto saveDefaults = [](ScriptedDialogHost& host) {
        host.expectDialog(QStringLiteral("tableform"), [](QDialog& d) {
            test::control<QTableWidget>(d, "tablegrid").item(0, 0)->setText(QStringLiteral("Size"));
            test::control<QPushButton>(d, "Command1").click();
            test::control<QPushButton>(d, "Command3").click();
            return d.result();
        });
        host.expectMessage("Confirm Save Defaults", "Save Table Settings as Default Settings?", MsgResult::Yes);
    };
    const std::vector<OneBoxRow> rows = {
        {"open the editor over saved defaults that cannot be read", savedDefaults, {},
         [] { return test::unreadable(defaults()); }, &TableEditorOneBox::openEditor, "Error Initializing Table Editor",
         containing(QStringLiteral("Error #75")), thenEmptyEditor},
        {"save the defaults on a refusing disk", savedDefaults, saveDefaults,
         [] { return test::failingSaves(SaveStep::Write); }, &TableEditorOneBox::openEditor, "Error Saving Table Defaults",
         containing(QStringLiteral("Error #75")), {}, /*staysUntilTheEnd=*/true},
    };
    for (const OneBoxRow& row : rows) {
        test::runOneBoxRow(row);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(defaultsBytes(), saved) << "the saved defaults stay as they were";
    }
    EXPECT_TRUE(shownEmpty);
}

} // namespace
} // namespace bm::editors_onebox_test
