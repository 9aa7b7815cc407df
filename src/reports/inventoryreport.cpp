/*
 * Builds a report on the selected inventory items as an HTML table and a CSV file with the same
 * columns. A fixed table says for each field name where its value comes from; Builder walks the
 * items, loads each one's listing through a function in the input, and makes page cell and CSV
 * value together. InventoryListings finds the listing files from one reading of their folder.
 * writeinventoryreport ties these to the grid, the progress bar and the settings, and writes the
 * files only after the whole report is built, so items that cannot be read are reported without
 * stopping it.
 */
#include "reports/inventoryreport.h"

#include "core/busyscope.h"
#include "core/casefile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "inventory/inventorygrid.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "platform/dialogs.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "publish/description.h"
#include "reports/researchreport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace bm {

namespace inventoryreport_detail {

const QString kCrLf = QStringLiteral("\r\n");

// Where a field's value comes from, and how its page cell shows it.
enum class Source { Listing, ListingCode, Inventory, StartBid, Bin, Description, TemplateDescription, Picture,
                    TemplateFilename };
enum class Form { Left, Right, DescriptionBox, PageBox, Picture };

// The source decides which members count: listing sources read `row`, Inventory reads `key`, and
// StartBid and Bin need both, the listing row and the inventory column that overrides it.
struct Field {
    const char* name;
    Source source;
    int row = 0;               // the listing row
    QStringView key = {};      // the inventory column
    Form form = Form::Left;
};

// The order here is the order in which inventoryreportfields gives the names. Entries live as long
// as the program, so the pointers fieldnamed hands out stay valid.
const std::vector<Field>& fieldtable()
{
    using enum Source;
    static const std::vector<Field> fields{
        {"Title", Listing, postrow::Title},
        {"Sub-Title", Listing, postrow::SubTitle},
        {"Type", Inventory, 0, invcol::Type},
        {"Duration", Listing, postrow::Duration},
        {"Description", Description, postrow::Description, {}, Form::DescriptionBox},
        {"Start Bid", StartBid, postrow::StartingBid, invcol::StartPrice, Form::Right},
        {"Qty", Listing, postrow::Quantity, {}, Form::Right},
        {"BIN", Bin, postrow::BuyItNow, invcol::BinPrice, Form::Right},
        {"Reserve", Listing, postrow::ReservePrice, {}, Form::Right},
        {"eBay Cat#", ListingCode, postrow::Category},
        {"eBay Cat#II", ListingCode, postrow::Category2},
        {"Store Cat", Listing, postrow::StoreCategory, {}, Form::Right},
        {"Inv Cat", Inventory, 0, invcol::Category},
        {"Vendor", Inventory, 0, invcol::Vendor},
        {"Catalog", Inventory, 0, invcol::Catalogue},
        {"Misc A", Inventory, 0, invcol::MiscA},
        {"Misc B", Inventory, 0, invcol::MiscB},
        {"Image 1", Picture, postrow::Image1, {}, Form::Picture},
        {"Image 2", Picture, postrow::Image1 + 1, {}, Form::Picture},
        {"Image 3", Picture, postrow::Image1 + 2, {}, Form::Picture},
        {"Image 4", Picture, postrow::Image4, {}, Form::Picture},
        {"Gallery", Picture, postrow::Gallery, {}, Form::Picture},
        {"Template Filename", TemplateFilename, postrow::TemplateFile},
        {"Template Description", TemplateDescription, postrow::TemplateFile, {}, Form::PageBox},
        {"Qty In", Inventory, 0, invcol::QtyIn, Form::Right},
        {"Qty Up", Inventory, 0, invcol::Up, Form::Right},
        {"Unit Cost", Inventory, 0, invcol::UnitCost, Form::Right},
        {"S&H 1st", Listing, postrow::ShippingFirst, {}, Form::Right},
        {"S&H add", Listing, postrow::ShippingAdditional, {}, Form::Right},
        {"Ins Opt", Listing, postrow::InsuranceOption},
        {"Insure", Listing, postrow::InsurancePerItem, {}, Form::Right},
        {"MISC1", Listing, postrow::Misc1},
        {"MISC2", Listing, postrow::Misc1 + 1},
        {"MISC3", Listing, postrow::Misc1 + 2},
        {"MISC4", Listing, postrow::Misc1 + 3},
        {"MISC5", Listing, postrow::Misc5},
        {"LF", Inventory, 0, invcol::LF},
    };
    return fields;
}

// Names are compared exactly, letter case included; a name the table does not hold gives none.
const Field* fieldnamed(const QString& name)
{
    for (const Field& field : fieldtable()) {
        if (name == QLatin1String(field.name))
            return &field;
    }
    return nullptr;
}

QString stripped(QString text, bool strip)
{
    // Takes out CR LF pairs and puts nothing in their place, so "red", a line end and "blue"
    // become "redblue". A single LF stays.
    if (strip)
        text.remove(kCrLf);
    return text;
}

// The file name of a template path: the text after its last folder separator (either kind: a
// listing made elsewhere names Windows paths).
QString filenameonly(const QString& path)
{
    // A missing separator gives -1, so the larger index is the last separator of either kind:
    // "C:\Ads/red.htm" gives "red.htm". A path that ends in a separator gives an empty name.
    const qsizetype at = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return at >= 0 ? path.mid(at + 1) : path;
}

// One cell: the page's markup and the CSV file's value.
struct Cell {
    // `page` is finished markup with its value already escaped; `csv` is the plain value, so page
    // escapes never get into the file.
    QString page;
    QString csv;
};

class Builder
{
public:
    // Only a reference to the input is kept, so the input must outlive the Builder. The font tag
    // is the same for every cell and is made once.
    explicit Builder(const InventoryReportInput& input)
        : m_in(input)
        , m_font(QStringLiteral("<font size=\"") + QString::number(input.fontSize) + QStringLiteral("\" face=\"Tahoma\">"))
    {
    }

    InventoryReportOutput build()
    {
        InventoryReportOutput out;
        QString page = QStringLiteral("<HTML>") + kCrLf + QStringLiteral("<TITLE>Inventory Report</TITLE>") + kCrLf
                       + QStringLiteral("<BODY topmargin=\"0\" leftmargin=\"0\" rightmargin=\"0\">") + kCrLf
                       + QStringLiteral("<TABLE width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"1\">")
                       + kCrLf + QStringLiteral("<TR>");
        for (const QString& name : m_in.fields)
            page += QStringLiteral("<TD bgcolor=\"#BBF4A6\">") + m_font + QStringLiteral("<B>") + htmlAttribute(name)
                    + QStringLiteral("</B></font></TD>");
        page += QStringLiteral("</TR>") + kCrLf;
        // The field names are the first CSV row, so the file has one row more than there are
        // items.
        out.csvRows.push_back(m_in.fields);
        int done = 0;
        for (int row : m_in.rows) {
            page += itemrow(row, out);
            // Called once per item, also for one without a listing, so the count runs from 1 to
            // the number of rows and the bar reaches its end.
            if (m_in.progress)
                m_in.progress(++done);
        }
        page += QStringLiteral("</TABLE>") + kCrLf + QStringLiteral("</BODY>") + kCrLf + QStringLiteral("</HTML>")
                + kCrLf;
        out.page = page.toUtf8();
        return out;
    }

private:
    // The page line of one item ("" when it has no listing) and its CSV row (empty values then, so
    // the file's rows still match the selection one to one).
    QString itemrow(int row, InventoryReportOutput& out)
    {
        const Grid& inventory = *m_in.inventory;
        const QString item = invcell(inventory, row, invcol::Item);
        const QString type = invcell(inventory, row, invcol::Type);
        // A fresh grid for each item: cellof writes prices into it, and they must not carry over
        // to the next item.
        Grid listing;
        bool found = false;
        try {
            // Without a load function every item counts as having no listing.
            found = m_in.loadlisting && m_in.loadlisting(item, type, listing);
        } catch (const TableFileError& e) {
            // `found` is still false here, so an unreadable listing gives the same empty CSV row
            // as a missing one; only its message is kept, and the report goes on.
            out.unreadable << e.message();
        }
        QStringList values;
        if (!found) {
            for (qsizetype i = 0; i < m_in.fields.size(); ++i)
                values << QString();
            out.csvRows.push_back(values);
            return QString();
        }
        QString line = QStringLiteral("<TR>");
        // The chosen order matters, since a price field changes the listing that the fields after
        // it read.
        for (const QString& name : m_in.fields) {
            const Cell cell = cellof(name, inventory, row, listing);
            line += cell.page;
            values << cell.csv;
        }
        out.csvRows.push_back(values);
        return line + QStringLiteral("</TR>") + kCrLf;
    }

    QString textcell(const QString& value, bool right) const
    {
        // The no-break space after the value gives a cell some content even when the value is
        // empty.
        return (right ? QStringLiteral("<TD align=\"right\">") : QStringLiteral("<TD align=\"left\">")) + m_font
               + htmlAttribute(value) + QStringLiteral("&#160;</font></TD>");
    }

    // A text box holds its value as its content, escaped, so no value can end it early.
    static QString textbox(const QString& value, int rows, int cols)
    {
        return QStringLiteral("<TD align=\"left\"><textarea name=\"desc\" rows=\"") + QString::number(rows)
               + QStringLiteral("\" cols=\"") + QString::number(cols) + QStringLiteral("\" wrap=\"soft\">")
               + htmlAttribute(value) + QStringLiteral("</textarea></TD>");
    }

    Cell cellof(const QString& name, const Grid& inventory, int row, Grid& listing) const
    {
        const Field* field = fieldnamed(name);
        // A name outside the table still gets a blank cell and an empty value, so the columns
        // after it stay under their headers.
        if (!field)
            return {QStringLiteral("<TD align=\"right\">&#160;</TD>"), QString()};
        const auto listingvalue = [&listing](int r, int c = kValueCol) { return listing.TextMatrix(r, c); };
        QString value;
        switch (field->source) {
        case Source::Listing:
            value = listingvalue(field->row);
            break;
        case Source::ListingCode:
            // Read from the code column of the listing row, where the Listing source reads the
            // value column.
            value = listingvalue(field->row, kCodeCol);
            break;
        case Source::Inventory:
            value = invcell(inventory, row, field->key);
            break;
        case Source::StartBid:
        case Source::Bin: {
            // The inventory's price is the one the item is listed at; the listing's own stands in
            // only while the inventory has none. It is written into the listing read here, so the
            // description fields after it read it too.
            const QString price = invcell(inventory, row, field->key);
            // With 9.99 in the inventory and 12.00 in the listing, the cell shows 9.99 and the
            // listing holds 9.99 from here on. An empty inventory price leaves the 12.00.
            if (!price.isEmpty())
                listing.setTextMatrix(field->row, kValueCol, price);
            value = listingvalue(field->row);
            break;
        }
        case Source::Description: {
            QString text = listingvalue(postrow::Description);
            // Stripped before the value is used twice, so the text box and the CSV hold the same
            // text.
            value = stripped(processdescription(listing, text), m_in.stripReturns);
            return {textbox(value, 5, 30), value};
        }
        case Source::TemplateDescription: {
            const QString built = builddescription(listing, listingvalue(postrow::Description));
            // An empty result is taken as a listing without a template, and both outputs then say
            // so in words.
            if (built.isEmpty())
                return {QStringLiteral("<TD align=\"left\">No Template</TD>"), QStringLiteral("No Template")};
            value = stripped(built, m_in.stripReturns);
            return {textbox(value, 10, 50), value};
        }
        case Source::Picture: {
            const QString picture = listingvalue(field->row);
            // Without an entry there is no link or image tag, which would otherwise point at
            // nothing.
            if (picture.isEmpty())
                return {QStringLiteral("<TD>&#160;</TD>"), QString()};
            // The listing's entry is turned into an address first. The page uses it escaped, as
            // link and as image source; the CSV gets it unescaped.
            const QString address = picturereference(listing, picture);
            const QString attribute = htmlAttribute(address);
            return {QStringLiteral("<TD><a href=\"") + attribute + QStringLiteral("\" target=\"_blank\"><img src=\"")
                        + attribute + QStringLiteral("\" width=\"70\" height=\"60\"/></a></TD>"),
                    address};
        }
        case Source::TemplateFilename:
            value = filenameonly(listingvalue(field->row));
            break;
        }
        // The text sources meet here; descriptions and pictures have returned their own markup
        // above. The table's form decides whether the text stands right or left.
        return {textcell(value, field->form == Form::Right), value};
    }

    const InventoryReportInput& m_in;
    const QString m_font;
};

} // namespace inventoryreport_detail

namespace ird = inventoryreport_detail;

QString inventorypagepath()
{
    return g().apppath + QStringLiteral("/Post/Inventory.htm");
}

QString inventorycsvpath()
{
    return g().apppath + QStringLiteral("/Post/Inventory.csv");
}

const QStringList& inventoryreportfields()
{
    // Built from the field table on the first call and kept, so a field added to the table appears
    // here without further change.
    static const QStringList names = [] {
        QStringList list;
        for (const ird::Field& field : ird::fieldtable())
            list << QString::fromUtf8(field.name);
        return list;
    }();
    return names;
}

InventoryReportOutput buildinventoryreport(const InventoryReportInput& input)
{
    return ird::Builder(input).build();
}

// Reads the folder once, so finding a listing needs no search of the disk for each item. A file
// added later is not found by this object; make a new one for each report.
InventoryListings::InventoryListings()
    : m_folder(casefile(g().apppath, QStringLiteral("Post/Data")))
{
    // Sorted by name, because the loop below lets the first of several equal names win.
    const QStringList entries =
        QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        m_names.insert(entry);
        // The first entry in name order wins, as casefile picks it.
        const QString folded = entry.toCaseFolded();
        // insert would replace an earlier entry. Of "AB" and "ab" only the first in order answers
        // a folded look-up, while each is still found by its exact name.
        if (!m_byFolded.contains(folded))
            m_byFolded.insert(folded, entry);
    }
}

bool InventoryListings::load(const QString& item, const QString& type, Grid& listing) const
{
    const QString name = postfilename(item, inventorytypecode(type));
    // An exact match goes before one that differs in letter case. A name in neither collection
    // gives an empty string, the sign for no listing.
    const QString entry = m_names.contains(name) ? name : m_byFolded.value(name.toCaseFolded());
    if (entry.isEmpty())
        return false;
    const QString path = m_folder + QLatin1Char('/') + entry;
    // The folder reading also took in subfolders, and a file may be gone since; both count as no
    // listing. Errors in reading the record itself are not caught here but pass to itemrow.
    if (!QFileInfo(path).isFile())
        return false;
    readpostrecord(listing, path);
    return true;
}

InventoryReportWritten writeinventoryreport(const QStringList& fields, bool stripReturns, std::vector<Failure>& told)
{
    const Grid& inventory = inventorygrid();
    std::vector<int> rows;
    for (int row : inventory.selectedRowsTopDown()) {
        if (row >= 1)
            rows.push_back(row);
    }
    // Checked before the busy state begins, so a hidden inventory grid or an empty selection
    // touches neither the progress bar nor the earlier files.
    if (!windowstate().workarea.shows(WorkAreaGrid::Inventory) || rows.empty())
        return InventoryReportWritten::Nothing;
    InventoryReportOutput out;
    {
        BusyScope scope;
        ProgressModel& progress = windowstate().progress;
        progress.setMinimum(0);
        // Matches the count that build reports, one step per selected item.
        progress.setMaximum(static_cast<int>(rows.size()));
        progress.setValue(0);
        windowstate().status.setText(QStringLiteral("Writing Inventory Report..."));
        InventoryReportInput input;
        input.inventory = &inventory;
        input.rows = rows;
        input.fields = fields;
        input.stripReturns = stripReturns;
        input.fontSize = settings().reportfontsize;
        // The function below holds a reference to this object, so it must live until
        // buildinventoryreport has returned; both stay inside this block.
        const InventoryListings listings;
        input.loadlisting = [&listings](const QString& item, const QString& type, Grid& listing) {
            return listings.load(item, type, listing);
        };
        input.progress = [&progress](int done) {
            progress.setValue(done);
            // The bar moves on the screen; the main window's commands wait in the busy state.
            if (done % 16 == 0)
                doevents();
        };
        // `out` is declared outside the block, so the busy state ends before the messages are
        // gathered and the files written.
        out = buildinventoryreport(input);
    }
    // All unreadable listings go into one message, added to `told` before the files are written;
    // it does not keep the report from being written.
    if (!out.unreadable.isEmpty())
        told.push_back(
            Failure::inMessageBox(QStringLiteral("These listings could not be read; their items are left empty in the report:\n")
                                      + out.unreadable.join(QLatin1Char('\n')),
                                  QStringLiteral("Listing Not Read")));
    // The answer tells the caller whether there is a page to show. `told` is passed along so the
    // writing can add its own failures.
    return writereportfiles(inventorypagepath(), out.page, inventorycsvpath(), &out.csvRows, told)
               ? InventoryReportWritten::WithPage
               : InventoryReportWritten::WithoutPage;
}

} // namespace bm
