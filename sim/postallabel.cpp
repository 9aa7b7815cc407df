/*
 * Answers the postal service's label form with a shipping label page and draws the picture that
 * page points to. renderLabel checks the request, records a label in the world and builds the
 * page; the number it derives also becomes the image's address, which leads on to renderImage. The
 * world's list of labels is the shared state: its length goes into each new number and picks the
 * page's layout. A rejected request changes nothing in the world. addPostalLabelPages puts both
 * pages, and the marker rows named in the label's markup, on the router.
 */
#include "sim/core.h"
#include "sim/format.h"
#include "sim/site.h"

#include <QBuffer>
#include <httplib.h>

#include <algorithm>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

namespace bm::sim {

namespace postallabel_detail {

// Names of query parameters, shown as they stand in the error line. fromFirm, fromAddress1 and
// toAddress1 are printed on the label too but may be empty, so they are not listed here.
const char* const kRequired[] = {"labelDate", "fromName", "fromAddress2", "fromCity", "fromState", "fromZip5",
                                 "toName",    "toAddress2", "toCity",     "toState",  "toZip5"};

// The label's delivery-confirmation number, the same for the same request: 22 digits in groups of four
// as the label prints them.
QString confirmationOf(const QString& query)
{
    // SHA-1 gives 20 bytes and 18 digits are needed after the fixed four, so each digit comes from
    // a byte of its own. The cast to unsigned keeps the remainder from 0 to 9 where char is
    // signed: the byte 0xC9 is 201 and gives 1.
    const QByteArray hash = QCryptographicHash::hash(query.toUtf8(), QCryptographicHash::Sha1);
    QString digits = QStringLiteral("9405");
    for (int i = 0; digits.size() < 22; ++i)
        digits += QChar(u'0' + static_cast<unsigned char>(hash.at(i % hash.size())) % 10);
    QString grouped;
    // 22 digits make five groups of four and a last one of two, with a blank before each group but
    // the first.
    for (int i = 0; i < digits.size(); i += 4)
        grouped += (i ? QStringLiteral(" ") : QString()) + digits.mid(i, 4);
    return grouped;
}

// Escapes the value because it goes straight into the page's markup. The label record in the world
// takes the raw parameter instead.
QString field(const Call& call, const char* name)
{
    return call.param(name).toHtmlEscaped();
}

void renderLabel(Call& call)
{
    QStringList missing;
    for (const char* name : kRequired) {
        if (call.param(name).trimmed().isEmpty())
            missing << QLatin1String(name);
    }
    // The form takes five-digit ZIP codes only.
    for (const char* zip : {"fromZip5", "toZip5"}) {
        // An empty ZIP was already reported by the loop above, so it is passed over here and its
        // name is not listed twice.
        const QString value = call.param(zip).trimmed();
        if (!value.isEmpty() && (value.size() != 5 || !std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.isDigit(); })))
            missing << QLatin1String(zip);
    }
    // The ship date is one character from 1 to 4 and is not trimmed. The length test is needed
    // because texts compare character by character: "10" also lies between "1" and "4".
    const QString day = call.param("labelDate");
    QString page = QStringLiteral("<HTML><HEAD><TITLE>Shipping Label</TITLE></HEAD>\n<BODY>\n");
    if (!missing.isEmpty() || day.size() != 1 || day < QStringLiteral("1") || day > QStringLiteral("4")) {
        page += QStringLiteral("<P class=\"error\">The label could not be made: %1.</P>\n")
                    .arg(missing.isEmpty() ? QStringLiteral("the ship date is not offered")
                                           : QStringLiteral("missing or not valid: ") + missing.join(QStringLiteral(", ")));
        call.html(page + QStringLiteral("</BODY></HTML>\n"));
        return;
    }
    // Every accepted request makes a label of its own (and is paid for), the same request again too.
    World& w = call.world;
    // The count of labels made so far is added to the request, which gives a repeated request
    // another number.
    const QString number = confirmationOf(QString::fromStdString(call.req.target) + QString::number(w.postalLabels.size()));
    const QString digits = QString(number).remove(QLatin1Char(' '));
    w.postalLabels.push_back({call.param("toName"), call.param("toZip5").trimmed(), digits});
    // A countdown: while it is above zero, each accepted label uses up one and prints no number.
    // Only the confirmation row and the receipt change; the stored record and the image's address
    // keep the digits.
    const bool withoutNumber = w.postalLabelsWithoutNumber > 0;
    if (withoutNumber)
        --w.postalLabelsWithoutNumber;
    // The form answers in two layouts by turns: the addresses, image and number in a different order,
    // the number grouped by blanks or in one run.
    const bool second = w.postalLabels.size() % 2 == 0;
    // The path has to fit the "/labels/" route of addPostalLabelPages, which takes digits only,
    // hence the number without its blanks.
    const QString image = call.sites.of(Site::Postal) + QStringLiteral("/labels/%1.gif").arg(digits);
    // One arg call with all the values fills the places in a single pass, so a "%2" typed into a
    // name stays text and is not replaced by a later value.
    const QString from = QStringLiteral("<TR><TD>FROM: %1 %2<BR>%3 %4<BR>%5, %6 %7</TD></TR>\n")
                             .arg(field(call, "fromName"), field(call, "fromFirm"), field(call, "fromAddress1"),
                                  field(call, "fromAddress2"), field(call, "fromCity"), field(call, "fromState"),
                                  field(call, "fromZip5"));
    const QString to = QStringLiteral("<TR><TD>SHIP TO: %1<BR>%2 %3<BR>%4, %5 %6</TD></TR>\n")
                           .arg(field(call, "toName"), field(call, "toAddress1"), field(call, "toAddress2"),
                                field(call, "toCity"), field(call, "toState"), field(call, "toZip5"));
    const QString picture = QStringLiteral("<TR>{prioritylabel_imageurl:1}{prioritylabel_imageurl:3}%1{prioritylabel_imageurl:4}"
                                           "<IMG src=\"%1\">{prioritylabel_imageurl:2}</TR>\n")
                                .arg(image.toHtmlEscaped());
    // The count now includes this label: in an empty world the first label has count 1 and shows
    // the grouped number, the next has count 2 and shows one run of digits.
    const QString shown = second ? digits : number;
    const QString confirmation
        = withoutNumber ? QStringLiteral("<TR><TD>Delivery Confirmation: will appear on your receipt.</TD></TR>\n")
                        : QStringLiteral("<TR><TD>%1: {prioritylabel_confirmation:1}{prioritylabel_confirmation:3}%2"
                                         "{prioritylabel_confirmation:4}{prioritylabel_confirmation:2}</TD></TR>\n")
                              .arg(second ? QStringLiteral("Delivery Confirmation Number") : QStringLiteral("Delivery Confirmation"),
                                   shown);
    page += QStringLiteral("<TABLE class=\"label\" height=600 width=400>\n");
    page += second ? confirmation + to + from + picture : from + to + picture + confirmation;
    page += QStringLiteral("</TABLE>\n{prioritylabel_reduce:4}\n<TABLE class=\"receipt\"><TR><TD>Receipt: keep for your records. "
                           "%1</TD></TR></TABLE>\n")
                .arg(withoutNumber ? QStringLiteral("Your delivery confirmation number will follow.") : QStringLiteral("Label ") + shown);
    call.html(page + QStringLiteral("</BODY></HTML>\n"));
}

// The label image: a picture of the label's bars, well over a thousand bytes.
void renderImage(Call& call)
{
    const QString number = call.req.matches.size() > 1 ? QString::fromStdString(call.req.matches[1]) : QString();
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Each step of 3 pixels takes the next digit, starting at the fourth and wrapping at the end.
    // A bar is drawn where digit plus x is even, and is shorter for a higher digit: at x = 13 a
    // digit 5 gives 18, so a bar 80 - 20 = 60 high.
    for (int x = 10; x < 590; x += 3) {
        const int digit = number.isEmpty() ? 5 : number.at((x / 3) % number.size()).digitValue();
        if ((digit + x) % 2 == 0)
            painter.fillRect(x, 280, 2, 80 - digit * 4, Qt::black);
    }
    painter.drawText(QRect(10, 10, 580, 60), Qt::AlignLeft, QStringLiteral("PRIORITY MAIL ") + number);
    // The painter has to let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt reads GIF but does not write it; the bytes are PNG, sent under the type that the .gif
    // address suggests.
    image.save(&buffer, "PNG");
    call.text(bytes, "image/gif");
}

} // namespace postallabel_detail

void addPostalLabelPages(SiteRouter& router)
{
    using namespace postallabel_detail;
    // Fills every required field and has two five-digit ZIP codes and a ship date of 1, so it
    // passes renderLabel's checks.
    const QString sample = QStringLiteral(
        "/cgi-bin/api/shipping_label.cgi?labelDate=1&sampleLabel=0&fromName=Jo%20Seller&fromFirm=&fromAddress2=1%20Main%20St"
        "&fromAddress1=&fromCity=Anytown&fromState=CA&fromZip5=90210&toName=Tinker%20Bell&toFirm=&toAddress2=12%20Elm%20St"
        "&toAddress1=&toCity=Reno&toState=NV&toZip5=89501&option=3&weightInOunces=32&imageType=JPG&serviceType=Priority"
        "&submit.x=14&submit.y=7");
    router.add({.path = QStringLiteral("/cgi-bin/api/shipping_label.cgi"),
                .sample = sample,
                .rows = {VarsRow::markerGroup(QStringLiteral("prioritylabel_imageurl"), QStringLiteral("<TD class=\"image\">"),
                                              QStringLiteral("</TD>"), QStringLiteral("<!--image "),
                                              QStringLiteral(" image-->")),
                         VarsRow::markerGroup(QStringLiteral("prioritylabel_confirmation"),
                                              QStringLiteral("<SPAN class=\"dc\">"), QStringLiteral("</SPAN>"),
                                              QStringLiteral("<B>"), QStringLiteral("</B>")),
                         VarsRow::value(QStringLiteral("prioritylabel_reduce"),
                                        {QStringLiteral("height=600"), QStringLiteral("height=480"), QString(),
                                         QStringLiteral("<!-- receipt -->")})},
                .render = renderLabel});
    // The path is a pattern. Its one group captures the digits that renderImage reads as
    // matches[1].
    router.add({.path = QStringLiteral("/labels/([0-9]+)\\.gif"), .sample = QStringLiteral("/labels/9405503699300001234567.gif"),
                .render = renderImage});
}

} // namespace bm::sim
