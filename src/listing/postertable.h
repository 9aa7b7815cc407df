#pragma once

#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace bm {

// The listing record: one listing is a fixed table of 82 rows and 3 columns held in the poster grid,
// the row number being the field. Column 0 holds the row's label (also what the poster's editing
// goes by, so it is exact to the character), column 1 the value the seller sees, column 2 a code or
// hidden value that is never shown. A check-box row keeps its value as the check state of its
// column-1 cell. The rows, their labels and help texts are data (listing/data/posterrows.tsv).
inline constexpr int kPosterRows = 82;
inline constexpr int kPosterCols = 3;
inline constexpr int kLabelCol = 0;
inline constexpr int kValueCol = 1;
inline constexpr int kCodeCol = 2;

// The rows other code reads or writes by number.
namespace postrow {
inline constexpr int Title = 0;
inline constexpr int Description = 1;
inline constexpr int Duration = 2;
inline constexpr int SubTitle = 3;
inline constexpr int Quantity = 4;
inline constexpr int LotSize = 5;
inline constexpr int StartingBid = 6;
inline constexpr int ReservePrice = 7;
inline constexpr int BuyItNow = 8;
inline constexpr int Category = 10;
inline constexpr int Category2 = 11;
inline constexpr int Image1 = 13;
inline constexpr int Image4 = 16;
inline constexpr int PicUrl = 17;
inline constexpr int Gallery = 18;
// The rows of the pictures that are sent to the picture host: column 1 the upload name, column 2
// the local path while the picture waits to be sent.
inline constexpr std::array<int, 5> Pictures = {Image1, Image1 + 1, Image1 + 2, Image4, Gallery};
inline constexpr int ItemSpecifics = 19;
inline constexpr int CounterStyle = 21;
inline constexpr int AuctionType = 23;
inline constexpr int StoreCategory = 24;
inline constexpr int StoreCategory2 = 25;
inline constexpr int AdvancedShipping = 34;
inline constexpr int ShippingFirst = 35;
inline constexpr int ShippingAdditional = 36;
inline constexpr int InsuranceOption = 37;
inline constexpr int InsurancePerItem = 38;
inline constexpr int SalesTaxOption = 39;
inline constexpr int Escrow = 42;
inline constexpr int ImageHostUrl = 44;
inline constexpr int Region = 46;
inline constexpr int Country = 47;
inline constexpr int ShippingHeader = 48;
inline constexpr int ShipTo = 49;
inline constexpr int ReturnPolicy = 52;
inline constexpr int PaymentHeader = 55;
inline constexpr int PayPal = 56;
inline constexpr int PayPalEmail = 57;
inline constexpr int ImmediatePayment = 65;
inline constexpr int TemplateHeader = 68;
inline constexpr int TemplateFile = 69;
inline constexpr int Misc1 = 70;
inline constexpr int Misc5 = 74;
inline constexpr int Vendor = 75;
inline constexpr int Catalogue = 76;
inline constexpr int QtyIn = 80;
inline constexpr int UnitCost = 81;
} // namespace postrow

enum class PosterRowKind {
    Field,  // a value typed or chosen
    Check,  // a check box in column 1
    Header, // a section header: a label and a column-1 text
    Spacer, // no label of its own: the label is never written, so a file may bring one
    Blank,  // the label "" is written
};

struct PosterRow {
    int row = 0;
    PosterRowKind kind = PosterRowKind::Field;
    QString label;
    QString headerText; // column 1 of a header row
    // The status bar's help: the text ("" empties the bar), or one of the marks "=keep",
    // "=manualcategory", "=manualimagenames".
    QString help;
};

// The 82 rows, by row number.
const std::vector<PosterRow>& posterrows();

// The grid that holds the poster's listing. It lives apart from the poster window, so that the
// operations that work on a saved listing without showing it (batch posting, mass edits) use it
// as their work area; the window shows it. The listing code changes it cell by cell, never inside a
// Grid::UpdateGuard, whose closing reset would take the seller's cursor back to the top.
Grid& postgrid();

// Gives the grid the shape and look of an empty listing: 3 columns, 82 rows, column 0 fixed and
// 2500 twips wide, column 2 hidden, every label and header text, the row heights and colours, rows
// 19, 23, 42, 51, 54 and 60 hidden. It writes only column 0, the header texts and the formats: the
// values of columns 1 and 2 and the check states stay, so it is also applied after a load.
void initpostgrid(Grid& grid);
void initpostgrid();
// Writes every label of its own (the spacer rows are left as they are) and the header texts.
void writeposterlabels(Grid& grid);

// What the view draws beyond the grid's own formats: the font size of a cell in points and its
// alignment.
int postercellpoints(int row, int col);
Qt::Alignment postercellalignment(int row, int col);

// The web address of a picture the picture host keeps under `name` (blanks around it dropped, as
// the upload drops them): `imagehost` (the "Image Host URL" row, its own "/" at the end) as it is,
// followed by the name percent-encoded, so that a "#", "?", "%", '"' or blank in the name names the
// file instead of ending the address or the attribute around it. A plain name stays as it is.
QString pictureaddress(const QString& imagehost, const QString& name);

// A check-box row's value: state 1 is ticked, any other state is not.
bool postchecked(const Grid& grid, int row);
// Ticks an unticked box and unticks anything else (a ticked box, or a cell without one, which then
// gets an unticked box).
void togglepostcheck(Grid& grid, int row);
void togglepostcheck(int row);

// The status bar's help for a row's label; empty optional: the bar keeps what it shows.
std::optional<QString> posterrowhelp(const QString& label, bool manualcategory, bool manualimagenames);

// ---- hidden rows ----
// \Post\Config\hiderows.cfg: the labels the seller chose to hide, one a line, from the file's first
// kMaxPosterSettingsBytes; nothing when the file does not exist or cannot be read.
QString hiddenrowsfile();
std::optional<QStringList> readhiddenrowlabels();
// Hides each listed row (its label found from row 1 on, whole text, letter case ignored), the
// section headers whose rows are all hidden, and every row from 1 on whose label is empty. It never
// shows a row.
void hiderows(Grid& grid, const QStringList& lines);
// Whether the row's own label is among the listed ones.
bool rowlistedhidden(const Grid& grid, int row, const QStringList& hidden);
// A row shown is given the normal height, unless its own label is listed hidden; it never takes
// another row's height, so hiding one row hides that row only.
void showposterrow(Grid& grid, int row, const QStringList& hidden);
void hideposterrow(Grid& grid, int row);
bool posterrowhidden(const Grid& grid, int row);

} // namespace bm
