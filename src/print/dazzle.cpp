/*
 * Turns an invoice into the tagged package text, hands it to the label program through the
 * clipboard and typed keys, and reads the last number back from that program's log. On the way
 * out, handtodazzle has dazzlepackage build the text, keeps a copy on disk, fills the clipboard
 * and only then types. On the way back, getlastdcc gets the log's path from getdazzlefspec and
 * gives the bytes to lastdccoflog. The two directions share no state in memory; the log's place is
 * kept between calls in a one-line file under the program's folder.
 */
#include "print/dazzle.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "invoice/addresslines.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicetotals.h"
#include "platform/desktop.h"
#include "platform/labelprogram.h"
#include "platform/money.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "core/recordcolumnkeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bm {

namespace dazzle_detail {

const QString kTitle = QStringLiteral("DAZzle");
const QString kDefaultLog = QStringLiteral("C:\\Program Files\\Envelope Manager\\DAZzle\\Epostage.log");
constexpr qint64 kHeader = 50;
constexpr qint64 kRecord = 864;
constexpr qint64 kNumber = 23;

// A value as the package takes it: its markup characters would end or open an element.
QString value(QString text)
{
    return text.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
}

// The match is exact and case-sensitive. A shipping method outside the table still gets its
// element, but an empty one.
QString mailclass(const QString& shipvia)
{
    static const std::pair<const char*, const char*> classes[] = {{"Priority Mail", "PRIORITY"},
                                                                  {"1st Class Mail", "FIRST"},
                                                                  {"Parcel Post", "PARCELPOST"},
                                                                  {"Media Mail", "MEDIAMAIL"}};
    for (const auto& [via, mail] : classes) {
        if (shipvia == QLatin1String(via))
            return QStringLiteral("<MailClass>%1</MailClass>").arg(QLatin1String(mail));
    }
    return QStringLiteral("<MailClass></MailClass>");
}

QString locationfile()
{
    return g().apppath + QStringLiteral("/Config/DazzleLocation.cfg");
}

// Written in the local 8-bit encoding with CR LF at the end; getdazzlefspec decodes it the same
// way and trims the line end, so the two must change together.
void rememberlocation(const QString& path)
{
    const QByteArray line = path.toLocal8Bit() + "\r\n";
    try {
        SaveFile file(locationfile());
        file.write(line.constData(), line.size());
        file.commit();
    } catch (const TableFileError&) {
        // Not remembered: the log is looked for again at the next hand-off.
    }
}

// The log beside the label program's file the seller located; "" when none was.
QString logBeside(const QString& program)
{
    if (program.isEmpty())
        return QString();
    QString log = program;
    // Upper and lower case are alike here: "D:\Mail\DAZZLE.EXE" becomes "D:\Mail\Epostage.log".
    log.replace(QStringLiteral("Dazzle.exe"), QStringLiteral("Epostage.log"), Qt::CaseInsensitive);
    return log;
}

} // namespace dazzle_detail

namespace dzd = dazzle_detail;

QString dazzlepackage(const DazzleInvoice& invoice)
{
    const QString id = dzd::value(invoice.invoicenumber.isEmpty() ? QStringLiteral("N/A") : invoice.invoicenumber);
    const Cents insurance = Cents::ofCell(invoice.insurance.trimmed());
    const bool insured = insurance > Cents(0);
    QString destination = invoice.address;
    const qsizetype marker = invoice.notes.toUpper().indexOf(QStringLiteral("SHIP TO:"));
    // The marker is 8 characters long, and the two after it are dropped unseen: the CR LF when the
    // address starts on the next line. Everything from there to the end of the notes replaces the
    // address box; with two characters or fewer left, the address box stands.
    if (marker >= 0) {
        const QString after = invoice.notes.mid(marker + 8);
        if (after.size() > 2)
            destination = after.mid(2);
    }
    const AddressLines lines = splitaddress(destination);
    QString text = QStringLiteral("<DAZZLE><PackageID=%1>").arg(id) + dzd::mailclass(invoice.shipvia);
    text += QStringLiteral("<ReferenceID>%1</ReferenceID>").arg(id);
    text += QStringLiteral("<Description>%1</Description>").arg(dzd::value(invoice.description));
    text += QStringLiteral("<Value>%1</Value>").arg(dzd::value(invoice.totalcharges));
    // Self-insured parcels ask for no postal insurance, yet the second stamp still says INSURED,
    // because it depends on the amount alone.
    text += QStringLiteral("<Services InsuredMail=%1></Services>")
                .arg(insured && !invoice.selfinsured ? QStringLiteral("ON") : QStringLiteral("OFF"));
    text += QStringLiteral("<RubberStamp1>%1</RubberStamp1>").arg(id);
    text += insured ? QStringLiteral("<RubberStamp2>INSURED</RubberStamp2>") : QStringLiteral("<RubberStamp2></RubberStamp2>");
    text += QStringLiteral("<ToEmail>%1</ToEmail>").arg(dzd::value(invoice.email));
    text += QStringLiteral("<RubberStamp3>%1</RubberStamp3>").arg(dzd::value(invoice.email));
    // All six elements are written, empty lines too. The line number is filled in first and the
    // address text last, so a "%1" inside an address is not taken for a placeholder.
    for (int i = 0; i < 6; ++i)
        text += QStringLiteral("<ToAddress%1>%2</ToAddress%1>").arg(i + 1).arg(dzd::value(lines.line[i]));
    return text + QStringLiteral("</Package></DAZZLE>");
}

QString lastdccoflog(const QByteArray& log)
{
    const qint64 length = log.size();
    // Whole records after the header, halves to the even count.
    const qint64 twice = 2 * (length - dzd::kHeader);
    qint64 records = (length - dzd::kHeader) / dzd::kRecord;
    // Twice the bytes left over, so that comparing with a whole record tests for half a record
    // without fractions. 1296 bytes after the header give 1 record and rest 864, and the odd 1
    // becomes 2; 2160 bytes give 2 and rest 864, and the even 2 stays.
    const qint64 rest = twice - 2 * records * dzd::kRecord;
    if (rest > dzd::kRecord || (rest == dzd::kRecord && records % 2 == 1))
        ++records;
    // A log of no record holds no number (its header is no record's end).
    if (records < 1)
        return QString();
    // With three records the log is 50 + 3 * 864 = 2642 bytes long, and the number is read from
    // 2619 to 2641.
    const qint64 start = dzd::kHeader + dzd::kRecord * records - dzd::kNumber;
    QString number;
    // Rounding up can put the start or the end of the number past the log's last byte, so the
    // log's length bounds the loop as well.
    for (qint64 i = start; i < start + dzd::kNumber && i < length; ++i) {
        if (log.at(i) != '\0')
            number += QChar::fromLatin1(log.at(i));
    }
    return number;
}

// The seller is asked through `locate` only when neither the remembered path nor the default one
// exists. A remembered path that has gone is passed over, and the next place found replaces it.
QString getdazzlefspec(const DazzleLocator& locate)
{
    QFile remembered(dzd::locationfile());
    if (remembered.open(QIODevice::ReadOnly)) {
        const QString path = QString::fromLocal8Bit(remembered.readLine()).trimmed();
        if (!path.isEmpty() && QFileInfo::exists(path))
            return path;
    }
    if (QFileInfo::exists(dzd::kDefaultLog)) {
        dzd::rememberlocation(dzd::kDefaultLog);
        return dzd::kDefaultLog;
    }
    const QString found = dzd::logBeside(locate());
    if (!found.isEmpty())
        dzd::rememberlocation(found);
    return found;
}

std::optional<QString> getlastdcc(const DazzleLocator& locate)
{
    const QString path = getdazzlefspec(locate);
    if (path.isEmpty())
        return std::nullopt;
    QFile log(path);
    if (!log.exists())
        return QString();
    // A log that exists but cannot be opened answers nothing rather than "", since "" says that
    // the log is known to hold no number.
    if (!log.open(QIODevice::ReadOnly))
        return std::nullopt;
    return lastdccoflog(log.readAll());
}

std::optional<Failure> handtodazzle(const DazzleInvoice& invoice)
{
    const QString package = dazzlepackage(invoice);

    const QString dump = g().apppath + QStringLiteral("/Troubleshooting/dazzle.xml");
    try {
        QDir().mkpath(QFileInfo(dump).absolutePath());
        const QByteArray bytes = package.toLocal8Bit() + "\r\n";
        SaveFile file(dump);
        file.write(bytes.constData(), bytes.size());
        file.commit();
    } catch (const TableFileError&) {
        // Only a copy for looking at; the hand-off goes on.
    }
    // Filled before the window is looked for, because the failure message below sends the seller
    // to the clipboard. Both choose by dazzlepremium and must agree.
    setClipboardText(settings().dazzlepremium ? package : invoice.address);

    QString why;
    // Keys are typed only once the window was activated; otherwise they would go to whatever
    // window has the focus. Whichever step fails leaves its reason in `why`.
    if (!activatelabelwindow(dzd::kTitle, &why) || !typeintofocusedwindow(
            {QStringLiteral("ctrl+Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}, &why)) {
        return Failure::inMessageBox(
            why + (settings().dazzlepremium ? QStringLiteral(" The package is on the clipboard: paste it into DAZzle yourself.")
                                            : QStringLiteral(" The address is on the clipboard: paste it into DAZzle yourself.")),
            QStringLiteral("DAZzle Not Reached"));
    }
    return std::nullopt;
}

} // namespace bm
