#include "listing/listingkit.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"

#include "editors/htmltable.h"
#include "editors/ui/tableform.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace bm::tableform_test {

using test::ScriptedDialogHost;

HtmlTable tableOf(const std::vector<std::array<QString, kTableCols>>& rows,
                  const QString& colour = QStringLiteral("Default"))
{
    HtmlTable table;
    for (size_t r = 0; r < rows.size(); ++r)
        table.rows[r] = rows[r];
    table.colour = colour;
    return table;
}

void expectSameCells(const HtmlTable& got, const HtmlTable& want)
{
    EXPECT_EQ(got.colour, want.colour);
    for (int r = 0; r < kTableRows; ++r)
        for (int c = 0; c < kTableCols; ++c)
            EXPECT_EQ(got.rows[size_t(r)][size_t(c)], want.rows[size_t(r)][size_t(c)]) << "cell " << r << "," << c;
}

TEST(HtmlTableText, IsBuiltAsTheTemplateTagsExpectIt)
{
    const QString cell = QStringLiteral("<TD nowrap align=left>");
    EXPECT_EQ(htmltabletext(tableOf({{"Color", "Red", ""}, {"Size", "Large", ""}}, QStringLiteral("Peach"))),
              QStringLiteral("<TABLE bgcolor=#FEF0DB border=1 cellpadding=4 cellspacing=1 width=20%>")
                  + QStringLiteral("<TR>") + cell + "Color</TD>" + cell + "Red</TD></TR><TR>" + cell + "Size</TD>"
                  + cell + "Large</TD></TR></TABLE>");
    // "Default" has no colour; a plain colour name goes in as it is; a third cell anywhere makes
    // every row three cells; a row without its first cell is left out.
    EXPECT_EQ(htmltabletext(tableOf({{"A", "1", ""}, {"", "lost", "x"}, {"B", "2", "3"}})),
              QStringLiteral("<TABLE  border=1 cellpadding=4 cellspacing=1 width=20%><TR>") + cell + "A</TD>" + cell
                  + "1</TD>" + cell + "</TD></TR><TR>" + cell + "B</TD>" + cell + "2</TD>" + cell
                  + "3</TD></TR></TABLE>");
    EXPECT_TRUE(htmltabletext(tableOf({{"Black", "", ""}}, QStringLiteral("Black")))
                    .startsWith(QStringLiteral("<TABLE bgcolor=Black border=1")));
    EXPECT_EQ(htmltabletext(tableOf({{"", "only the second", ""}})), QString());
}

TEST(HtmlTableText, ReadsBackTheCellsAndColourItWasBuiltFrom)
{
    const std::vector<HtmlTable> tables = {
        tableOf({{"Color", "Red", ""}, {"Size", "Large", ""}}, QStringLiteral("Peach")),
        tableOf({{"Make", "Acme", "1950"}, {"Model", "B", ""}}, QStringLiteral("Light Yellow")),
        tableOf({{"Width", "10\"", ""}}, QStringLiteral("Teal")),
        // Cell text that would end the cell or the table, or read as markup.
        tableOf({{"5 < 6 & 7 > 2", "</TD><TD>", "<TR>"}, {"AT&amp;T", "a,b", "&lt;"}}, QStringLiteral("Default")),
        // A cell naming a colour leaves the table's own.
        tableOf({{"bgcolor=Red shade", "x", ""}}, QStringLiteral("Default")),
        // A line break typed into a cell, text beyond ASCII, markup-looking text that is already escaped.
        tableOf({{"two\nlines", "Caf\u00e9 \u20ac5", "&amp;lt;TD&amp;gt;"}, {"</TABLE>", "<TD>", "\"q\""}},
                QStringLiteral("Peach")),
    };
    for (const HtmlTable& table : tables) {
        SCOPED_TRACE(table.colour.toStdString());
        expectSameCells(readtabledata(htmltabletext(table)), table);
    }
}

TEST(HtmlTableText, ReadsTablesCountingCellsByTheFirstRow)
{
    // Two cells in the first row: two to a row, whatever the row tags say.
    const HtmlTable two = readtabledata(
        QStringLiteral("<TABLE><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD><TD>d</TD><TD>e</TD></TR></TABLE>"));
    expectSameCells(two, tableOf({{"a", "b", ""}, {"c", "d", ""}, {"e", "", ""}}));
    // Lower-case cell tags are not cells; text around the table is not read.
    const HtmlTable mixed = readtabledata(
        QStringLiteral("before<TABLE><TR><TD x=1>a</TD><td>no</td><TD>b</TD><TD>c</TD></TR></TABLE>after"));
    expectSameCells(mixed, tableOf({{"a", "b", "c"}}));
    // A text that is no table, or a cell without its end, gives what was read before it.
    expectSameCells(readtabledata(QStringLiteral("just words")), HtmlTable{});
    expectSameCells(readtabledata(QStringLiteral("<TR><TD>a</TD><TD>b</TR>")), tableOf({{"a", "", ""}}));
    // Beyond the grid's 50 rows nothing more is read.
    QString many = QStringLiteral("<TABLE>");
    for (int r = 0; r < 60; ++r)
        many += QStringLiteral("<TR><TD>r%1</TD><TD>v</TD></TR>").arg(r);
    const HtmlTable fifty = readtabledata(many + QStringLiteral("</TABLE>"));
    EXPECT_EQ(fifty.rows[49][0], QStringLiteral("r49"));
    EXPECT_EQ(fifty.rows.size(), size_t(kTableRows));
}

TEST(HtmlTableText, ColourNamesMapExactlyBothWays)
{
    EXPECT_EQ(colorhex(QStringLiteral("Light Yellow")), QStringLiteral("EEEED1"));
    EXPECT_EQ(colorname(QStringLiteral("EEEED1")), QStringLiteral("Light Yellow"));
    EXPECT_EQ(colorhex(QStringLiteral("peach")), QStringLiteral("peach"));
    EXPECT_EQ(colorname(QStringLiteral("#fef0db")), QStringLiteral("#fef0db"));
    EXPECT_EQ(tablebgcolour(QStringLiteral("<TABLE bgcolor=#A4D3EE border=1>")), QStringLiteral("Light Sky Blue"));
    EXPECT_EQ(tablebgcolour(QStringLiteral("<TABLE bgcolor=#A4D3EE>")), QStringLiteral("Default"));
    EXPECT_EQ(tablecolournames().size(), 28);
}

TEST(HtmlTableText, DefaultsFileLoadsBackTheSameCells)
{
    const HtmlTable table = tableOf({{"a,b", "say \"hi\"", "two\nlines"}, {"", "", "last"}});
    const QString csv = tablecsvtext(table);
    EXPECT_EQ(csv.count(QStringLiteral("\r\n")), kTableRows);
    expectSameCells(tablefromcsv(csv), table);
}

// The window as the poster's <MISC> rows open it.
class TableEditor : public listing_test::ListingTest
{
protected:
    // Opens the editor over `text`; `act` works the window as the seller would.
    // `alsoExpect` adds what the window itself will ask.
    QString edit(ScriptedDialogHost& host, const QString& text, int n, const std::function<void(QDialog&)>& act,
                 const std::function<void()>& alsoExpect = {})
    {
        host.expectDialog(QStringLiteral("tableform"), [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Table Editor"));
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            act(dialog);
            return dialog.result();
        });
        if (alsoExpect)
            alsoExpect();
        return buildhtmltable(text, n);
    }
    static QTableWidget& grid(QDialog& d) { return test::control<QTableWidget>(d, "tablegrid"); }
    static void press(QDialog& d, const char* name)
    {
        QTest::mouseClick(&test::control<QPushButton>(d, name), Qt::LeftButton);
    }
    // Types into a cell through its editor, as the seller does.
    static void type(QDialog& d, int row, int col, const QString& text)
    {
        QTableWidget& g = grid(d);
        g.setFocus();
        g.setCurrentCell(row, col);
        QTest::keyClick(&g, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, &g);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
};

TEST_F(TableEditor, EditsAFieldsTableAndCancelOrAnEmptyFirstCellGiveNothing)
{
    const QString old = htmltabletext(tableOf({{"Color", "Red", ""}, {"Size", "Large", ""}}, QStringLiteral("Peach")));
    ScriptedDialogHost host;
    const QString edited = edit(host, old, 2, [](QDialog& d) {
        EXPECT_EQ(grid(d).item(1, 1)->text(), QStringLiteral("Large"));
        EXPECT_EQ(test::control<QComboBox>(d, "Combo1").currentText(), QStringLiteral("Peach"));
        type(d, 1, 1, QStringLiteral("X < L"));
        type(d, 2, 0, QStringLiteral("Age"));
        type(d, 2, 1, QStringLiteral("Old"));
        test::control<QComboBox>(d, "Combo1").setCurrentText(QStringLiteral("Azure"));
        press(d, "Command2");
    });
    expectSameCells(readtabledata(edited), tableOf({{"Color", "Red", ""}, {"Size", "X < L", ""}, {"Age", "Old", ""}},
                                                   QStringLiteral("Azure")));
    EXPECT_FALSE(g().dialogcancelled);

    EXPECT_EQ(edit(host, old, 2, [](QDialog& d) { press(d, "Command3"); }), QString());
    EXPECT_FALSE(g().dialogcancelled);
    EXPECT_EQ(edit(host, old, 2, [](QDialog& d) { d.close(); }), QString());
    EXPECT_EQ(edit(host, old, 2,
                   [](QDialog& d) {
                       grid(d).item(0, 0)->setText(QString());
                       press(d, "Command2");
                   }),
              QString());
}

TEST_F(TableEditor, SavedDefaultsFillAnEmptyFieldOfTheSameNumberOnly)
{
    ScriptedDialogHost host;
    edit(
        host, QString(), 3,
        [](QDialog& d) {
            type(d, 0, 0, QStringLiteral("Maker, Inc."));
            type(d, 0, 1, QStringLiteral("\"Acme\""));
            press(d, "Command1");
            EXPECT_FALSE(QFile::exists(tabledefaultsfile(3)));
            press(d, "Command1");
            press(d, "Command3");
        },
        [&] {
            host.expectMessage("Confirm Save Defaults", "Save Table Settings as Default Settings?", MsgResult::No);
            host.expectMessage("Confirm Save Defaults", "Save Table Settings as Default Settings?", MsgResult::Yes);
        });
    EXPECT_TRUE(QFile::exists(appFile(QStringLiteral("Post/Config/tabledefaults3.csv"))));

    edit(host, QString(), 3, [](QDialog& d) {
        EXPECT_EQ(grid(d).item(0, 0)->text(), QStringLiteral("Maker, Inc."));
        EXPECT_EQ(grid(d).item(0, 1)->text(), QStringLiteral("\"Acme\""));
        press(d, "Command3");
    });
    edit(host, QString(), 4, [](QDialog& d) {
        EXPECT_EQ(grid(d).item(0, 0)->text(), QString());
        press(d, "Command3");
    });
    // A field holding text uses its own cells, never the defaults.
    edit(host, QStringLiteral("no table here"), 3, [](QDialog& d) {
        EXPECT_EQ(grid(d).item(0, 0)->text(), QString());
        press(d, "Command3");
    });
}

} // namespace bm::tableform_test
