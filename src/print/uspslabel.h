#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include <optional>

namespace bm {

// The priority-mail label with delivery confirmation from the postal service's label form: both
// addresses in one GET, the label image's address and the confirmation number cut from the answer,
// the page (or only the label image, on a UPS label sheet) printed, and the number put into the
// invoice window's Tracking # box with Ship Via "Priority Mail".

// An address as the label form takes it: line 1 the name, the street line(s), and the city line
// (line 3, else line 4, the first holding a comma) cut into city, state and ZIP.
struct PostalAddress {
    QString name;
    QString address2; // the street line (the buyer's longer one of two)
    QString address1; // the second street line, or ""
    QString city;
    QString state;
    QString zip;
};
enum class PostalParse { Parsed, NoCityLine, NoStateAndZip };
PostalParse parsepostaladdress(const QString& text, bool buyer, PostalAddress& out);

// The path and query of the label request; every value URL-encoded.
QString uspslabelquery(const PostalAddress& seller, const PostalAddress& buyer, const QString& day, const QString& firm);

// The label page as it is saved for showing or printing: no scripts, frames, objects, forms, event
// handlers or script addresses (also hidden behind character references or blanks, or in any
// address attribute: the received pages' `defusehtml` has the last word).
QString withoutactivepagecontent(QString page);

// The label image on a UPS label sheet, fetched only from an http(s) address (any other is told and
// never read) and printed on the default printer when it is a picture of more than a thousand bytes.
void printlabelimage(QString imageurl);

// Requests and prints the label for `address`; the confirmation number without blanks, or "" when
// no label was made. Each request is noted in \Data\_PriorityLabels.txt by `job` (the invoice number)
// and address before it is sent and with its number once read; a label noted before for the same
// job and address is not asked for again without the seller's yes (No gives the number noted).
QString uspsprioritylabel(const QString& address, const QString& day, const QString& job = QString());

// The invoice window's "Priority LabelII" (ui/invoicewindowprint.h) asks the day of shipping from
// these days, offering the last one chosen.
const QStringList& priorityshipdays();
QString priorityshipdaypreset();
// Makes the label for `address` to go on the day `answer` (one of priorityshipdays, else sent as
// typed), remembered as the next preset; `fetching` told true before the request and false after
// it. The confirmation number, or "" when the answer is empty (the seller cancelled) or no label was
// made.
QString priorityIIlabel(const QString& address, const QString& invoicenumber, const QString& answer,
                        const std::function<void(bool)>& fetching);

} // namespace bm
