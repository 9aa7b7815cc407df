#include "uspskit.h"

#include "core/globals.h"
#include "support/onebox.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <vector>

// One failure, one box: the print commands that make a label of the postal service, started from the
// invoice window as the seller starts them, under a note of labels that cannot be written or read,
// show the one box that says what the seller can do, and nothing after it.
namespace bm::print_onebox_test {
namespace {

using test::containing;
using test::OneBoxRow;

class PriorityLabelOneBox : public uspskit::UspsLabelWindow
{
protected:
    static QString journal() { return g().apppath + QStringLiteral("/Data/_PriorityLabels.txt"); }
};

TEST_F(PriorityLabelOneBox, EachFailureOfThePriorityLabelIsOneBox)
{
    const auto pick = [](test::ScriptedDialogHost& host) { pickDay(host, QStringLiteral("Ship Today")); };
    const auto print = [this] { choose("Print Label", QStringLiteral("Priority LabelII")); };
    // A label made before for another invoice puts a note there, so the file exists to be unreadable.
    size_t made = 0;
    const auto noted = [this, &made] {
        ASSERT_FALSE(makeLabel(form->addresstext(), QStringLiteral("1"), QStringLiteral("9")).isEmpty());
        made = server->state().postalLabels.size();
    };
    const std::vector<OneBoxRow> rows{
        {"the note of labels cannot be written", {}, pick, [] { return test::failingSaves(SaveStep::Write); }, print,
         "Priority Label Failed", containing(QStringLiteral("_PriorityLabels.txt")), {}},
        {"the note of labels cannot be read", noted, pick, [] { return test::unreadable(journal()); }, print,
         "Priority Label Failed", containing(QStringLiteral("_PriorityLabels.txt")), {}},
    };
    for (const OneBoxRow& row : rows) {
        made = server->state().postalLabels.size();
        test::runOneBoxRow(row);
        EXPECT_EQ(server->state().postalLabels.size(), made) << row.name << ": no label asked for";
        EXPECT_TRUE(ctl<QLineEdit>("Text1").text().isEmpty()) << row.name;
    }
}

} // namespace
} // namespace bm::print_onebox_test
