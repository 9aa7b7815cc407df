/*
 * Keeps the form letters' rows in the status table and puts the default letter bodies on disk. The
 * table has no heading row, so the searches start at row 0, and a row may hold a status without a
 * letter, its title then being empty. titlerefusal guards a title before addletterrow or
 * storeletterrow writes it, because the title also decides the body's file name. deleteletterrow
 * relies on moreitems to keep a status alive whose last letter goes.
 */
#include "buyers/formletterrows.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFile>

namespace bm {
namespace formletterrows_detail {

// Looser than letterrow, which compares exactly: " paid out" and "Paid Out" are one title here.
bool sametitle(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool samefile(const QString& a, const QString& b)
{
    return safefilename(a).compare(safefilename(b), Qt::CaseInsensitive) == 0;
}

} // namespace formletterrows_detail

namespace frd = formletterrows_detail;

// The list is built at the first call and lives as long as the program, so the reference stays
// valid. fillletterbody replaces these codes by their literal spelling, letter case included; a
// code changed here has to change there as well.
const std::vector<FormLetterCodeItem>& formlettercodes()
{
    static const std::vector<FormLetterCodeItem> codes = {
        {"insertbidder", "UserID (Bidder)", "<USERID>"},
        {"insertbuyername", "Buyer's Firstname", "<BUYERNAME>"},
        {"insertinvoicenumber", "Invoice Number", "<INVOICENUMBER>"},
        {"insertdescription", "Description", "<DESCRIPTION>"},
        {"insertenddate", "Auction End Date", "<ENDS>"},
        {"insertitemnumber", "Item Number", "<ITEMNUMBER>"},
        {"insertlist", "List of Items", "<LISTOFITEMS>", true},
        {"insertlink", "Link to Auction Page", "<LINK>"},
        {"inserttotalbids", "SubTotal", "<SUBTOTAL>"},
        {"insertshipping", "Shipping", "<SHIPPING>"},
        {"insertpacking", "Packing", "<PACKING>"},
        {"insertsh", "Shipping and Handling", "<S&H>"},
        {"insertinsurance", "Insurance", "<INSURANCE>"},
        {"insertsalestax", "Sales Tax", "<SALESTAX>"},
        {"insertotherfee", "Other Fee", "<OTHERFEE>"},
        {"inserttotalcharges", "Total Charges", "<TOTALCHARGE>"},
        {"inseramountpaid", "Amount Paid", "<AMOUNTPAID>"},
        {"insertpaidvia", "Paid Via", "<PAIDVIA>"},
        {"insertamountdue", "Amount Due", "<AMOUNTDUE>"},
        {"paypallink", "PayPal Payment Link", "<PAYPALLINK>", true},
        {"insertshippedvia", "Shipped Via", "<SHIPPEDVIA>"},
        {"inserttrackingnumber", "Tracking Number", "<TRACKINGNUMBER>"},
        {"insertsellersaddress", "Seller's Address", "<SELLERSADDRESS>", true},
        {"insertsellersname", "Seller's Name", "<SELLERNAME>"},
        {"insertsellerphone", "Seller's Phone Number", "<SELLERPHONE>"},
        {"insertbuyersaddress", "Buyer's Address", "<BUYERSADDRESS>", true},
        {"inserttodaysdate", "Today's Date", "<TODAYSDATE>"},
        {"dayssinceended", "Days Since Auction Ended", "<DAYSSINCEEND>"},
        {"insertdayssincecontact", "Days Since First Contacted", "<DAYSSINCECONTACT>"},
    };
    return codes;
}

// The order of the tests picks the message: a title equal to another one would mostly share its
// file too, so Exists is looked for in the whole table before SharesFile. With `row` -1 no row is
// left out; with a letter's own row its present title does not stand in its way.
TitleRefusal titlerefusal(const Grid& table, const QString& title, int row)
{
    if (title.trimmed().isEmpty())
        return TitleRefusal::Missing;
    for (int r = 0; r < table.Rows(); ++r) {
        if (r != row && frd::sametitle(table.TextMatrix(r, 0), title))
            return TitleRefusal::Exists;
    }
    return titlesharingfile(table, title, row).isEmpty() ? TitleRefusal::None : TitleRefusal::SharesFile;
}

QString titlesharingfile(const Grid& table, const QString& title, int row)
{
    for (int r = 0; r < table.Rows(); ++r) {
        const QString other = table.TextMatrix(r, 0);
        // A status-only row has an empty title and therefore no body file that could be shared.
        if (r != row && !other.trimmed().isEmpty() && frd::samefile(other, title))
            return other;
    }
    return QString();
}

void addletterrow(Grid& table, const QString& title, const QString& status, const QString& subject,
                  const QString& iconkey)
{
    // A table that is still narrower gets its four columns first, so that each of the new row's
    // cells has a place.
    if (table.Cols() < 4)
        table.setCols(4);
    table.AddItem({title.trimmed(), status.trimmed(), subject.trimmed(), iconkey});
}

void storeletterrow(Grid& table, int row, const QString& title, const QString& status, const QString& subject,
                    const QString& iconkey)
{
    table.setTextMatrix(row, 0, title.trimmed());
    // The trimmed status matters to moreitems, which compares exactly: "Paid " left as typed would
    // not count as another row of "Paid".
    table.setTextMatrix(row, 1, status.trimmed());
    table.setTextMatrix(row, 2, subject.trimmed());
    table.setTextMatrix(row, 3, iconkey);
}

bool moreitems(const Grid& table, int row, const QString& status)
{
    for (int r = 0; r < table.Rows(); ++r) {
        if (r != row && table.TextMatrix(r, 1) == status)
            return true;
    }
    return false;
}

bool deleteletterrow(Grid& table, int row, const QString& status, bool deletestatus)
{
    // With two rows of status "Paid", deleting either removes its row. With only one, and
    // `deletestatus` false, the row stays and just its title and subject are emptied, or "Paid"
    // would vanish from the table.
    if (deletestatus || status.isEmpty() || moreitems(table, row, status)) {
        table.RemoveItem(row);
        return true;
    }
    table.setTextMatrix(row, 0, QString());
    table.setTextMatrix(row, 2, QString());
    return false;
}

// Letter case and blanks count here. An empty title finds the first status-only row, if there is
// one.
int letterrow(const Grid& table, const QString& title)
{
    for (int r = 0; r < table.Rows(); ++r) {
        if (table.TextMatrix(r, 0) == title)
            return r;
    }
    return -1;
}

std::optional<Failure> createdefaultformletters()
{
    const QString folder = g().apppath + QStringLiteral("/FormLetters");
    std::optional<Failure> told;
    for (const char* name : {"Address_Request.txt", "Congratulatory.txt", "Item_Shipped.txt", "Not_Paid.txt",
                             "Payment_Received.txt"}) {
        // A body the seller keeps under another letter case is the same letter's.
        if (QFile::exists(casefile(g().apppath, QStringLiteral("FormLetters/") + QLatin1String(name))))
            continue;
        QFile source(QStringLiteral(":/buyers/formletters/") + QLatin1String(name));
        source.open(QIODevice::ReadOnly);
        // Bringing all line breaks to LF first keeps an existing CR LF from becoming CR CR LF:
        // "a\r\nb\n" turns into "a\nb\n" and then into "a\r\nb\r\n".
        QByteArray text = source.readAll();
        text.replace("\r\n", "\n");
        text.replace("\n", "\r\n");
        // Every line of the body ends with its line break, the last one too; the file then closes
        // with the CR LF `writeformletter` ends each letter file with, which reading takes off.
        text += "\r\n";
        // The folder is made only when a letter is missing, and inside the try, so that a
        // TableFileError from this step is reported like one from the writing.
        try {
            makePrivateFolder(folder);
            writeFileAtomically(folder + QLatin1Char('/') + QLatin1String(name), text);
        } catch (const TableFileError& e) {
            // The first failure is the one box: the letters after it mostly meet the same disk.
            if (!told)
                told = Failure::inFailureBox(75, e.message(), QStringLiteral("Error Creating Default Formletters"));
        }
    }
    return told;
}

} // namespace bm
