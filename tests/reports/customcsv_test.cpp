/*
 * Drives the window that edits the custom CSV layout through its own controls and click handlers,
 * then checks the layout file and the header setting it saves. A second window opened on the saved
 * file shows that the layout reads back as it was written.
 */
#include "reportkit.h"

#include "core/settings.h"
#include "reports/ui/customcsvform.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>

namespace bm::customcsv_test {

using reports_test::ReportTest;
using test::control;
using test::ScriptedDialogHost;

class CustomCsvLayout : public ReportTest
{
protected:
    // Chooses a field by its name. The name must still be in the available list: otherwise indexOf
    // gives -1 and no row is selected.
    static void add(customcsvform& form, const char* name)
    {
        control<QListWidget>(form, "List1").setCurrentRow(
            static_cast<int>(form.availableFields().indexOf(QString::fromUtf8(name))));
        form.Command1_Click();
    }
};

TEST_F(CustomCsvLayout, BlankColumnsMayBeChosenAnyNumberOfTimesAndSaveAsksFirst)
{
    customcsvform form;
    EXPECT_EQ(form.availableFields().size(), 49);
    add(form, "<BLANK>");
    add(form, "UserID");
    add(form, "<BLANK>");
    add(form, "<BLANK>");
    EXPECT_TRUE(form.availableFields().contains(QStringLiteral("<BLANK>")));
    EXPECT_FALSE(form.availableFields().contains(QStringLiteral("UserID")));
    control<QCheckBox>(form, "Check1").setChecked(true);

    ScriptedDialogHost host;
    host.expectMessage("Confirm Save CSV Layout", "Save Current Layout?", MsgResult::No);
    // Answering No keeps both halves back, the file and the header setting.
    form.Command3_Click();
    EXPECT_FALSE(QFile::exists(customcsvpath()));
    EXPECT_EQ(settings().csvheader, 0);

    host.expectMessage("Confirm Save CSV Layout", "Save Current Layout?", MsgResult::Yes);
    form.Command3_Click();
    EXPECT_EQ(storekit::fileBytes(customcsvpath()), QByteArray("<BLANK>\r\nUserID\r\n<BLANK>\r\n<BLANK>\r\n"));
    EXPECT_EQ(settings().csvheader, 1);

    // Read again: "<BLANK>" takes nothing out of the available list; the tick follows the setting.
    customcsvform again;
    EXPECT_EQ(again.chosenFields(), (QStringList{"<BLANK>", "UserID", "<BLANK>", "<BLANK>"}));
    // One fewer than the 49 of a new layout, since just "UserID" has left the list.
    EXPECT_EQ(again.availableFields().size(), 48);
    EXPECT_TRUE(control<QCheckBox>(again, "Check1").isChecked());

    // Removing "<BLANK>" drops it; an emptied list deletes the file without a question.
    control<QListWidget>(again, "List2").setCurrentRow(0);
    again.Command2_Click();
    EXPECT_EQ(again.availableFields().count(QStringLiteral("<BLANK>")), 1);
    // The chosen list shrinks with each removal, so row 0 is the next one to take.
    while (!again.chosenFields().isEmpty()) {
        control<QListWidget>(again, "List2").setCurrentRow(0);
        again.Command2_Click();
    }
    again.Command3_Click();
    EXPECT_FALSE(QFile::exists(customcsvpath()));
    // Deleting the layout leaves the header setting as it was.
    EXPECT_EQ(settings().csvheader, 1);
}

} // namespace bm::customcsv_test
