#include "print/uspslabel.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "invoice/addresslines.h"
#include "platform/escapes.h"
#include "platform/printer.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/transfer.h"
#include "print/printerchoice.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagesafety.h"
#include "web/pagetext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace bm {

namespace uspslabel_detail {

const QStringList& shipdays()
{
    static const QStringList days{QStringLiteral("Ship Today"), QStringLiteral("Ship Tomorrow"), QStringLiteral("Day 3"),
                                  QStringLiteral("Day 4")};
    return days;
}

QString troubleshooting(const QString& name)
{
    return g().apppath + QStringLiteral("/Troubleshooting/") + name;
}

QString dayfile()
{
    return g().apppath + QStringLiteral("/Config/_PWLDay.cfg");
}

QString firstline(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(file.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

void writefile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    SaveFile file(path);
    file.write(bytes.constData(), bytes.size());
    file.commit();
}

QString helppage()
{
    return vendorsite() + QStringLiteral("/Help/parseaddress.htm");
}

void resetprogress()
{
    windowstate().progress.setValue(0);
}

// \Data\_PriorityLabels.txt: one line per label asked of the postal service, "key<TAB>number", the
// number empty from just before the request until its answer is read. Each request makes a label
// (and may cost postage), so the line is on disk before anything is sent: a label whose answer was
// lost (the program killed, the page cut off) is known afterwards as one that may have been made.
QString journalpath()
{
    return g().apppath + QStringLiteral("/Data/_PriorityLabels.txt");
}

QString journalkey(const QString& job, const PostalAddress& buyer)
{
    QString key = QStringList{job.trimmed(), buyer.name, buyer.address2, buyer.address1, buyer.city, buyer.state, buyer.zip}
                      .join(QLatin1Char('|'));
    key.replace(QRegularExpression(QStringLiteral("[\t\r\n]")), QStringLiteral(" "));
    return key;
}

// Throws TableFileError when the file is there but cannot be read: its lines are the only record of
// labels that may have been made, so they are neither taken as none nor written over.
std::vector<std::pair<QString, QString>> readjournal()
{
    std::vector<std::pair<QString, QString>> lines;
    QFile file(journalpath());
    if (!file.exists())
        return lines;
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, file.fileName(), file.errorString());
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            lines.emplace_back(line.left(tab), line.mid(tab + 1).trimmed());
    }
    return lines;
}

std::optional<QString> journalentry(const QString& key)
{
    for (const auto& [k, number] : readjournal()) {
        if (k == key)
            return number;
    }
    return std::nullopt;
}

// Puts the key's line (nullopt: takes it out); throws TableFileError when the file cannot be written.
void setjournalentry(const QString& key, const std::optional<QString>& number)
{
    auto lines = readjournal();
    std::erase_if(lines, [&key](const auto& line) { return line.first == key; });
    if (number)
        lines.emplace_back(key, *number);
    QByteArray bytes;
    for (const auto& [k, n] : lines)
        bytes += (k + QLatin1Char('\t') + n + QStringLiteral("\r\n")).toUtf8();
    writefile(journalpath(), bytes);
}

void forgetrequest(const QString& key)
{
    try {
        setjournalentry(key, std::nullopt);
    } catch (const TableFileError&) {
        // The line stays: the next label for this job asks the seller first, which is safe.
    }
}

void printtemplabel()
{
    const QString path = troubleshooting(QStringLiteral("TempLabel.htm"));
    shellx(path, settings().previewprioritylabel ? QStringLiteral("open") : QStringLiteral("print"));
}

} // namespace uspslabel_detail

namespace uld = uspslabel_detail;

std::optional<Failure> printlabelimage(QString imageurl)
{
    imageurl = imageurl.trimmed();
    if (imageurl.isEmpty())
        return std::nullopt;
    const QString title = QStringLiteral("Error Printing Label");
    const QUrl url(imageurl);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return Failure::inFailureBox(5, QStringLiteral("The label image's address %1 is no web address.").arg(imageurl), title);
    const QString path = uld::troubleshooting(QStringLiteral("Label.GIF"));
    QFile::remove(path);
    try {
        const QByteArray bytes = inetGetBytes(*getnetform().Inet3, imageurl);
        uld::writefile(path, bytes);
        if (bytes.size() <= 1000)
            return std::nullopt;
        QImage picture;
        if (!picture.loadFromData(bytes) || picture.height() <= 0)
            return std::nullopt;
        // The label is paid for once made: a printer that cannot be chosen is told, and the label
        // still goes to the printer in use.
        std::optional<Failure> chosen;
        setprinter(settings().defaultprinter, chosen);
        Printer& p = printer();
        p.setDocumentName(QStringLiteral("Priority Mail Label"));
        p.paintPicture(picture, Twips(1), Twips(1), Twips(12960), Twips(7200));
        p.EndDoc();
        return chosen;
    } catch (const TransferError& e) {
        printer().KillDoc();
        return Failure::inFailureBox(e.number(), e.description(), title);
    } catch (const PrinterError& e) {
        printer().KillDoc();
        return Failure::inFailureBox(e.number(), e.description(), title);
    } catch (const std::exception& e) {
        printer().KillDoc();
        return Failure::inFailureBox(5, QString::fromStdString(e.what()), title);
    }
}

PostalParse parsepostaladdress(const QString& text, bool buyer, PostalAddress& out)
{
    AddressLines lines = splitaddress(text);
    int cityline = 0;
    if (lines.line[2].contains(QLatin1Char(',')))
        cityline = 3;
    else if (lines.line[3].contains(QLatin1Char(',')))
        cityline = 4;
    if (cityline == 0)
        return PostalParse::NoCityLine;
    QString city = lines.line[cityline - 1];
    city.replace(QChar(0xA0), QLatin1Char(' '));
    city.remove(QLatin1Char('#'));
    const qsizetype comma = city.indexOf(QLatin1Char(','));
    out = PostalAddress();
    out.name = lines.line[0];
    out.city = city.left(comma).trimmed();
    const QString rest = city.mid(comma + 1).trimmed();
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return PostalParse::NoStateAndZip;
    out.state = rest.left(blank);
    out.zip = rest.mid(blank).trimmed();
    out.address2 = lines.line[1];
    if (cityline == 4) {
        out.address1 = lines.line[2];
        if (buyer && out.address1.size() > out.address2.size())
            std::swap(out.address1, out.address2);
    }
    return PostalParse::Parsed;
}

QString uspslabelquery(const PostalAddress& seller, const PostalAddress& buyer, const QString& day, const QString& firm)
{
    const auto e = [](const QString& value) { return urlencode(value); };
    return QStringLiteral("/cgi-bin/api/shipping_label.cgi?labelDate=") + e(day) + QStringLiteral("&sampleLabel=0&fromName=")
           + e(seller.name) + QStringLiteral("&fromFirm=") + e(firm) + QStringLiteral("&fromAddress2=") + e(seller.address2)
           + QStringLiteral("&fromAddress1=") + e(seller.address1) + QStringLiteral("&fromCity=") + e(seller.city)
           + QStringLiteral("&fromState=") + e(seller.state) + QStringLiteral("&fromZip5=") + e(seller.zip)
           + QStringLiteral("&toName=") + e(buyer.name) + QStringLiteral("&toFirm=&toAddress2=") + e(buyer.address2)
           + QStringLiteral("&toAddress1=") + e(buyer.address1) + QStringLiteral("&toCity=") + e(buyer.city)
           + QStringLiteral("&toState=") + e(buyer.state) + QStringLiteral("&toZip5=") + e(buyer.zip)
           + QStringLiteral("&option=3&weightInOunces=32&imageType=JPG&serviceType=Priority&submit.x=14&submit.y=7");
}

QString withoutactivepagecontent(QString page)
{
    static const QRegularExpression elements(
        QStringLiteral("<(script|style|iframe|frame|frameset|object|embed|applet|form)\\b.*?(</\\1\\s*>|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lone(QStringLiteral("<(script|iframe|frame|object|embed|applet|meta|base|link)\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression handlers(QStringLiteral("\\s+on[a-z]+\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scripturls(QStringLiteral("(href|src|action)\\s*=\\s*([\"']?)\\s*(javascript|vbscript|data):"),
                                               QRegularExpression::CaseInsensitiveOption);
    page.remove(elements);
    page.remove(lone);
    page.remove(handlers);
    page.replace(scripturls, QStringLiteral("\\1=\\2#blocked:"));
    // What a plain look misses (a scheme behind character references or with a blank inside it, an
    // address in another attribute) goes through the received pages' own defusing.
    return defusehtml(page);
}

PriorityLabel uspsprioritylabel(const QString& address, const QString& day, const QString& job,
                                const PriorityLabelAsker& ask)
{
    PriorityLabel label;
    netform& net = getnetform();
    if (net.Inet3->StillExecuting())
        return label;
    Globals& gl = g();
    if (gl.selleraddress.isEmpty())
        return label;
    const QString cannot = QStringLiteral("Cannot Find City,State");
    const auto unparsed = [&label, &cannot](const QString& text) {
        label.told.push_back(Failure::inMessageBox(text, cannot));
        label.openAfter = uld::helppage();
        return label;
    };
    PostalAddress seller;
    const PostalParse sellerparse = parsepostaladdress(gl.selleraddress, false, seller);
    if (sellerparse == PostalParse::NoCityLine)
        return unparsed(QStringLiteral("Cannot Parse Seller's Address"));
    if (address.trimmed().isEmpty())
        return label;
    PostalAddress buyer;
    const PostalParse buyerparse = parsepostaladdress(address, true, buyer);
    if (buyerparse == PostalParse::NoCityLine)
        return unparsed(QStringLiteral("Cannot Parse Buyer's Address"));
    const auto problem = [&label] {
        uld::resetprogress();
        label.told.push_back(Failure::inMessageBox(QStringLiteral("Problem Parsing Address"),
                                                   QStringLiteral("Couldn't Parse Address")));
        return label;
    };
    if (sellerparse != PostalParse::Parsed || buyerparse != PostalParse::Parsed)
        return problem();
    const QString firm = uld::firstline(gl.apppath + QStringLiteral("/Config/company.txt")).trimmed();
    const QString request = postalsite() + uspslabelquery(seller, buyer, day, firm);
    const QString templabel = uld::troubleshooting(QStringLiteral("TempLabel.htm"));
    const QString failed = QStringLiteral("Priority Label Failed");
    // A label asked for before for this job and address is not asked for again without the seller's yes.
    const QString key = uld::journalkey(job, buyer);
    std::optional<QString> earlier;
    try {
        earlier = uld::journalentry(key);
    } catch (const TableFileError& e) {
        label.told.push_back(Failure::inFailureBox(75, e.message(), failed));
        return label;
    }
    if (earlier) {
        const QString who = address.trimmed();
        if (!earlier->isEmpty()) {
            if (!ask.alreadyMade(*earlier, who)) {
                label.number = *earlier;
                return label;
            }
        } else if (!ask.mayHaveBeenMade(who)) {
            return label;
        }
    }
    // Asked after what costs nothing passed and before the label is paid for: a Cancel after it was
    // made would lose the label.
    if (settings().printups && !(ask.upsSheetReady && ask.upsSheetReady()))
        return label;
    try {
        uld::setjournalentry(key, QString());
    } catch (const TableFileError& e) {
        // Without the line on disk a label whose answer got lost would be asked for twice.
        label.told.push_back(Failure::inFailureBox(75, e.message(), failed));
        return label;
    }
    QFile::remove(templabel);
    WindowState& ws = windowstate();
    ws.progress.setMaximum(6);
    ws.progress.setColors(QColor(150, 255, 150), QColor());
    ws.status.setText(QStringLiteral("Accessing USPS to Retrieve Label...Be Patient Please"));
    QString page;
    QString imageurl;
    QString number;
    try {
        page = normalizehtml(inetGetText(*net.Inet3, request));
        imageurl = parsepagevalue(page, QStringLiteral("prioritylabel_imageurl"));
        number = parsepagevalue(page, QStringLiteral("prioritylabel_confirmation")).remove(QLatin1Char(' '));
    } catch (const TransferError& e) {
        // The page was not read: said as such, not as an address that could not be parsed. When the
        // site answered with an error, or nothing was sent, no label was made; otherwise (no answer,
        // or one cut off) it may have been, and its line stays.
        if (!e.page().isEmpty() || e.number() == kTransferRefused || e.number() == kTransferBusy)
            uld::forgetrequest(key);
        uld::resetprogress();
        label.told.push_back(Failure::inFailureBox(
            e.number(), QStringLiteral("The postal service's label page could not be read: %1").arg(e.description()), failed));
        return label;
    } catch (const std::exception&) {
        return problem();
    }
    if (!number.isEmpty()) {
        try {
            uld::setjournalentry(key, number);
        } catch (const TableFileError& e) {
            // The label is made: its number still goes to the invoice; only the note of it is missing.
            label.told.push_back(Failure::inFailureBox(75, e.message(), QStringLiteral("Priority Label")));
        }
    }
    ws.status.setText(QString());
    uld::resetprogress();
    if (settings().printups && !imageurl.trimmed().isEmpty()) {
        if (const std::optional<Failure> failure = printlabelimage(imageurl))
            label.told.push_back(*failure);
        ws.status.setText(QString());
        uld::resetprogress();
        label.number = number;
        return label;
    }
    try {
        if (settings().pmheight) {
            const QString from = getebayvar(QStringLiteral("prioritylabel_reduce"), 1);
            if (!from.isEmpty())
                page.replace(from, getebayvar(QStringLiteral("prioritylabel_reduce"), 2));
        }
        const QString receipt = getebayvar(QStringLiteral("prioritylabel_reduce"), 4);
        if (settings().pmreceipt && !receipt.isEmpty() && page.contains(receipt))
            page = page.left(page.indexOf(receipt)) + QStringLiteral("</body></html>");
        // The page's own charset went with its head's other elements: the byte-order mark tells the
        // browser the file's UTF-8, so a buyer's name beyond Latin prints as typed.
        uld::writefile(templabel, QByteArrayLiteral("\xEF\xBB\xBF") + withoutactivepagecontent(page).toUtf8());
    } catch (const std::exception&) {
        return problem();
    }
    if (!QFileInfo::exists(templabel))
        return label;
    if (!number.isEmpty()) {
        uld::printtemplabel();
        label.number = number;
        return label;
    }
    label.told.push_back(Failure::inMessageBox(QStringLiteral("Couldn't Retrieve Label."), failed));
    // The page as it came is shown; asking the address again in a browser would make another label.
    label.openAfter = templabel;
    return label;
}

const QStringList& priorityshipdays()
{
    return uld::shipdays();
}

QString priorityshipdaypreset()
{
    const QString last = uld::firstline(uld::dayfile());
    return last.trimmed().isEmpty() ? uld::shipdays().front() : last;
}

PriorityLabel priorityIIlabel(const QString& address, const QString& invoicenumber, const QString& answer,
                              const PriorityLabelAsker& ask, const std::function<void(bool)>& fetching)
{
    if (answer.isEmpty())
        return {};
    try {
        uld::writefile(uld::dayfile(), answer.toLocal8Bit() + "\r\n");
    } catch (const TableFileError&) {
        // The choice is offered again next time as it was; the label is made all the same.
    }
    const qsizetype index = uld::shipdays().indexOf(answer);
    // A typed day the form does not offer goes as it is; the form then refuses it on its page.
    const QString code = index >= 0 ? QString::number(index + 1) : answer;
    fetching(true);
    PriorityLabel label = uspsprioritylabel(address, code, invoicenumber, ask);
    fetching(false);
    windowstate().progress.setValue(0);
    return label;
}

} // namespace bm
