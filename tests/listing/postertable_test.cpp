/*
 * Checks the poster table on a bare Grid, without a window: the labels and look that initpostgrid
 * gives it, what a second call keeps or rewrites, the tick boxes, the help texts and the hiding of
 * rows. Each grid goes through initpostgrid first, because toggling, hiding and showing work on
 * the rows it lays out. Hiding goes by label and not by row number, so the labels tie a seller's
 * list to the table.
 */
#include "listingkit.h"

#include "listing/postertable.h"

#include <QColor>

namespace bm::postertable_test {

using listing_test::ListingTest;
using listing_test::writeBytes;

TEST(PosterTable, HoldsEightyTwoRowsWithTheirLabelsInPlace)
{
    Grid grid;
    initpostgrid(grid);
    ASSERT_EQ(grid.Rows(), 82);
    ASSERT_EQ(grid.Cols(), 3);
    // A sample of the 82 rows from top to bottom. Other code addresses rows by number, so a row
    // inserted or moved would put values beside the wrong labels, and this list would show where
    // the shift begins.
    const struct {
        int row;
        const char* label;
    } rows[] = {
        {0, "Title"},          {1, "Description"},          {2, "Duration of Auction"},   {4, "Quantity for Sale"},
        {6, "Starting Bid"},   {8, "Buy it Now Price"},     {10, "Category"},             {13, "Image 1"},
        {16, "Image 4"},       {17, "PIC URL"},             {18, "Gallery Image"},        {19, "Item Specifics"},
        {21, "Counter Style"}, {23, "Auction Type"},        {24, "Store Category"},       {33, "Bold Font Store"},
        {34, "Advanced Shipping"}, {35, "S&H-1st Item"},    {42, "Escrow"},               {44, "Image Host URL"},
        {47, "Country"},       {48, "Shipping"},            {49, "Ship To Locations"},    {52, "Return Policy"},
        {55, "Payment"},       {57, "PayPal Email Address"}, {63, "America Express"},     {65, "Immediate Payment Req"},
        {68, "Template"},      {69, "Template File"},       {70, "<MISC1>"},              {74, "<MISC5>"},
        {75, "Vendor"},        {76, "Catalogue #"},         {80, "Qty In"},               {81, "Unit Cost"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(grid.TextMatrix(r.row, kLabelCol), QString::fromUtf8(r.label)) << r.row;
    // These rows are gaps without a label. No list can name them, yet four of them are checked as
    // hidden once a list applies, in a test further down.
    for (const int spacer : {9, 12, 20, 22, 30, 41, 43, 50, 51, 53, 54})
        EXPECT_EQ(grid.TextMatrix(spacer, kLabelCol), QString()) << spacer;
    EXPECT_EQ(grid.TextMatrix(48, kValueCol), QStringLiteral("Terms"));
    EXPECT_EQ(grid.TextMatrix(55, kValueCol), QStringLiteral("Terms"));
    EXPECT_EQ(grid.TextMatrix(68, kValueCol), QStringLiteral("Data"));
    // The row constants other code uses name these rows.
    EXPECT_EQ(grid.TextMatrix(postrow::PayPalEmail, kLabelCol), QStringLiteral("PayPal Email Address"));
    EXPECT_EQ(grid.TextMatrix(postrow::ImmediatePayment, kLabelCol), QStringLiteral("Immediate Payment Req"));
    EXPECT_EQ(grid.TextMatrix(postrow::TemplateFile, kLabelCol), QStringLiteral("Template File"));
}

TEST(PosterTable, InitKeepsEveryValueAndCheckStateAndOnlyRewritesLabelsAndLook)
{
    Grid grid;
    initpostgrid(grid);
    grid.setTextMatrix(0, kValueCol, QStringLiteral("Blue Vase"));
    grid.setTextMatrix(13, kValueCol, QStringLiteral("vase1.jpg"));       // the name on the picture host
    grid.setTextMatrix(13, kCodeCol, QStringLiteral("/home/me/vase1.jpg")); // the local file still to upload
    grid.setTextMatrix(postrow::TemplateFile, kCodeCol, QStringLiteral("gallery-aside.jpg"));
    // One box is ticked, one is unticked, and row 58 is left alone, so the second call is checked
    // against Checked, Unchecked and None.
    grid.setCellChecked(26, kValueCol, CellCheck::Checked);
    grid.setCellChecked(56, kValueCol, CellCheck::Unchecked);
    grid.setTextMatrix(9, kLabelCol, QStringLiteral("Gift Icon"));  // an older layout's label on a spacer
    grid.setTextMatrix(2, kLabelCol, QStringLiteral("Something else"));
    grid.setTextMatrix(postrow::PaymentHeader, kValueCol, QStringLiteral("Terms "));   // a header's text changed
    grid.setTextMatrix(postrow::PaymentHeader, kLabelCol, QString());
    // Eight rows too many, which the second call must cut back to 82 without touching the values
    // above them.
    grid.setRows(90);

    initpostgrid(grid);
    EXPECT_EQ(grid.Rows(), 82);
    EXPECT_EQ(grid.TextMatrix(0, kValueCol), QStringLiteral("Blue Vase"));
    EXPECT_EQ(grid.TextMatrix(13, kValueCol), QStringLiteral("vase1.jpg"));
    EXPECT_EQ(grid.TextMatrix(13, kCodeCol), QStringLiteral("/home/me/vase1.jpg"));
    EXPECT_EQ(grid.TextMatrix(postrow::TemplateFile, kCodeCol), QStringLiteral("gallery-aside.jpg"));
    EXPECT_EQ(grid.CellChecked(26, kValueCol), CellCheck::Checked);
    EXPECT_EQ(grid.CellChecked(56, kValueCol), CellCheck::Unchecked);
    EXPECT_EQ(grid.CellChecked(58, kValueCol), CellCheck::None) << "a state-0 cell shows no check box";
    EXPECT_EQ(grid.TextMatrix(9, kLabelCol), QStringLiteral("Gift Icon")) << "spacer labels are never written";
    EXPECT_EQ(grid.TextMatrix(2, kLabelCol), QStringLiteral("Duration of Auction"));
    // A header's value column holds fixed text and nothing of the seller's, so it is rewritten
    // where other rows keep their values.
    EXPECT_EQ(grid.TextMatrix(postrow::PaymentHeader, kValueCol), QStringLiteral("Terms"));
    EXPECT_EQ(grid.TextMatrix(postrow::PaymentHeader, kLabelCol), QStringLiteral("Payment"));
}

TEST(PosterTable, InitGivesTheLayout)
{
    Grid grid;
    initpostgrid(grid);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(grid.ColWidth(0), Twips(2500));
    // Column 2 carries codes and local paths that go with the value, so it keeps its content at
    // width 0.
    EXPECT_EQ(grid.ColWidth(2), Twips(0)) << "column 2 is never shown";
    EXPECT_EQ(grid.RowHeight(0), Twips(300));
    EXPECT_TRUE(grid.CellFontBold(0, 1));
    EXPECT_EQ(grid.RowHeight(1), Twips(1000));
    // The three section headers stand out by their height, 450 against the title row's 300, by
    // their colour, and by 12 point text against 10 in row 47.
    for (const int header : {48, 55, 68}) {
        EXPECT_EQ(grid.RowHeight(header), Twips(450));
        EXPECT_EQ(grid.CellBackColor(header, 1), QColor(230, 230, 250));
        // Text size and alignment are worked out from row and column alone, so no grid is passed
        // in.
        EXPECT_EQ(postercellpoints(header, 0), 12);
    }
    EXPECT_EQ(postercellpoints(47, 1), 10);
    EXPECT_EQ(grid.RowHeight(66), Twips(500));
    EXPECT_EQ(grid.RowHeight(67), Twips(1000));
    EXPECT_EQ(grid.CellBackColor(40, 0), QColor(240, 245, 250));
    EXPECT_EQ(grid.CellBackColor(77, 0), QColor(230, 250, 230));
    EXPECT_EQ(grid.CellBackColor(81, 0), QColor(200, 250, 200));
    // Hidden by initpostgrid itself, before any list of labels is applied.
    for (const int hidden : {19, 23, 42, 51, 54, 60})
        EXPECT_TRUE(posterrowhidden(grid, hidden)) << hidden;
    EXPECT_FALSE(posterrowhidden(grid, 69));
    EXPECT_EQ(postercellalignment(1, 0), Qt::AlignRight | Qt::AlignTop);
    EXPECT_EQ(postercellalignment(5, 1), Qt::AlignLeft | Qt::AlignVCenter);
}

TEST(PosterTable, ToggleTicksAnUntickedBoxAndUnticksAnythingElse)
{
    Grid grid;
    initpostgrid(grid);
    // A cell without a box needs two toggles to become ticked: None turns to Unchecked, then to
    // Checked. From there the two states alternate.
    togglepostcheck(grid, 26);
    EXPECT_EQ(grid.CellChecked(26, 1), CellCheck::Unchecked) << "no box yet: an unticked one";
    togglepostcheck(grid, 26);
    EXPECT_EQ(grid.CellChecked(26, 1), CellCheck::Checked);
    EXPECT_TRUE(postchecked(grid, 26));
    togglepostcheck(grid, 26);
    EXPECT_EQ(grid.CellChecked(26, 1), CellCheck::Unchecked);
    EXPECT_FALSE(postchecked(grid, 26));
}

TEST(PosterTable, RowHelpFollowsTheLabelAndThePreferences)
{
    // Three answers are kept apart: a text, an empty text and nullopt, so a blank help line is not
    // the same as no answer for the label. With its preference on, a category or image row says
    // "Enter" where it otherwise says "Select".
    const struct {
        const char* label;
        bool manualcategory, manualimagenames;
        std::optional<QString> help;
    } cases[] = {
        {"Title", false, false, QStringLiteral("Enter the Title (55 characters Max. No HTML)")},
        {"Category", false, false, QStringLiteral("Select Category")},
        {"Category II", true, false, QStringLiteral("Enter Category Number")},
        {"Image 3", false, true, QStringLiteral("Enter Image Name")},
        {"Gallery Image", false, false, QStringLiteral("Select Image")},
        {"Highlighted Store", false, false, QStringLiteral("Check if Highlighted")},
        {"S&H-1st Item", false, false,
         QStringLiteral("Enter Shipping Charge or Right Click to use eBay Shipping Calculator")},
        {"<MISC4>", false, false, QStringLiteral("Enter code or right click for Table Editor")},
        {"Sub-Title", false, false, QString()},
        {"PayPal", false, false, QString()},
        {"Gift Icon", false, false, QString()},
        {"Shipping", false, false, QString()},
        {"Description", false, false, std::nullopt},
        {"Auction Type", false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(posterrowhelp(QString::fromUtf8(c.label), c.manualcategory, c.manualimagenames), c.help);
    }
}

TEST(PosterTable, HiddenRowsListHidesItsRowsAndEmptySectionsAndNeverShowsOne)
{
    // A line must match the whole label, though not its case: "pic url" hides row 17, but
    // "Gallery" does not hide "Gallery Image" in row 18. The title stays even when it is listed. A
    // section's header goes once its rows are hidden, as row 68 does with the template rows and
    // row 55 with the payment rows.
    const struct {
        const char* name;
        QStringList lines;
        std::vector<int> hidden;
        std::vector<int> shown;
    } cases[] = {
        {"two rows, one in small letters", {"pic url", "Gallery Image"}, {17, 18}, {13, 16, 44, 0}},
        {"only a first word, and the title", {"Gallery", "Title", "", "  "}, {}, {0, 18}},
        {"the template section", {"Template File", "<MISC1>", "<MISC2>", "<MISC3>", "<MISC4>", "<MISC5>"}, {68, 69, 74}, {67}},
        {"the payment section (COD is hidden already)",
         {"PayPal", "PayPal Email Address", "Money Order", "Checks", "Visa/Mastercard", "Discover", "America Express",
          "See Description", "Immediate Payment Req"},
         {55, 56, 65},
         {66}},
        {"the picture host alone", {"Image Host URL"}, {44}, {69, 4}},
        {"the quantity alone", {"Quantity for Sale"}, {4}, {6, 7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh grid for each case, since applying another list does not bring hidden rows back.
        Grid grid;
        initpostgrid(grid);
        hiderows(grid, c.lines);
        for (const int row : c.hidden)
            EXPECT_TRUE(posterrowhidden(grid, row)) << row;
        for (const int row : c.shown)
            EXPECT_FALSE(posterrowhidden(grid, row)) << row;
        // Rows without a label are hidden whenever the list applies.
        for (const int spacer : {9, 12, 50, 53})
            EXPECT_TRUE(posterrowhidden(grid, spacer)) << spacer;
    }
}

TEST_F(ListingTest, TheHiddenRowsFileIsReadWhenItExists)
{
    // Asked before the file is written, as a missing file must give nullopt and not an empty list.
    EXPECT_EQ(readhiddenrowlabels(), std::nullopt);
    listing_test::writeBytes(appFile(QStringLiteral("Post/Config/hiderows.cfg")), "PIC URL\r\nRegion\r\n\r\n");
    // The file ends with a blank line and its line break, so the split gives two empty strings at
    // the end, and they are kept in the list.
    EXPECT_EQ(readhiddenrowlabels(), (QStringList{"PIC URL", "Region", "", ""}));
}

TEST(PosterTable, ARowShownTakesTheNormalHeightUnlessItsOwnLabelIsHidden)
{
    Grid grid;
    initpostgrid(grid);
    // The same list goes to hiderows and to both showposterrow calls, because showing a row first
    // checks that row's own label against it. Row 4 stays hidden, as neither call names it.
    const QStringList hidden = {"Quantity for Sale", "Reserve Price"};
    hiderows(grid, hidden);
    showposterrow(grid, 6, hidden);   // "Starting Bid": shown, though row 4 is hidden
    showposterrow(grid, 7, hidden);   // "Reserve Price": the seller hides it
    EXPECT_EQ(grid.RowHeight(6), Grid::kDefaultRowHeight);
    EXPECT_TRUE(posterrowhidden(grid, 7));
    EXPECT_TRUE(posterrowhidden(grid, 4));
}

} // namespace bm::postertable_test
