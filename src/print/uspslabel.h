#pragma once

#include "core/failure.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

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

// The label image on a UPS label sheet, fetched only from an http(s) address (any other is never
// read) and printed on the default printer when it is a picture of more than a thousand bytes. What
// the seller must hear when it could not be ("Error Printing Label").
[[nodiscard]] std::optional<Failure> printlabelimage(QString imageurl);

// The questions a label meets when its job and address were asked of the postal service before;
// the command fills them with the window's questions, a run of many labels with its own. True: ask
// the postal service for another label.
struct PriorityLabelAsker {
    // "A Priority Mail label with delivery confirmation `number` was already made for: `who` …
    // Make another label?" (No gives the number noted).
    std::function<bool(const QString& number, const QString& who)> alreadyMade;
    // "A Priority Mail label for: `who` may have been made … Ask the postal service for another label?"
    std::function<bool(const QString& who)> mayHaveBeenMade;
    // With the UPS label sheet set: "Be sure UPS Label Sheet is in Default Printer and Click OK",
    // asked once the addresses are read and before the postal service is asked (a label is paid for
    // once made). False (Cancel, or none given): no label is asked for.
    std::function<bool()> upsSheetReady;
};

// What came of one label: its confirmation number without blanks ("" when no label was made), what
// the seller must be told in the order met (a label made whose note could not be written is told and
// still gives its number), and a page the command opens once they are told (the help on addresses
// after one that could not be parsed; the label page as it came when it held no label).
struct PriorityLabel {
    QString number;
    std::vector<Failure> told;
    QString openAfter;
};

// Requests and prints the label for `address`; nothing while the seller's address is empty (the
// command asks for it before). Each request is noted in \Data\_PriorityLabels.txt by `job` (the
// invoice number) and address before it is sent and with its number once read; a label noted before
// for the same job and address is not asked for again without the asker's yes. With the UPS label
// sheet set, the asker is asked that the sheet is in the default printer before the request, and
// the label image goes there.
PriorityLabel uspsprioritylabel(const QString& address, const QString& day, const QString& job,
                                const PriorityLabelAsker& ask);

// The invoice window's "Priority LabelII" (ui/invoicewindowprint.h) asks the day of shipping from
// these days, offering the last one chosen.
const QStringList& priorityshipdays();
QString priorityshipdaypreset();
// Makes the label for `address` to go on the day `answer` (one of priorityshipdays, else sent as
// typed), remembered as the next preset; `fetching` told true before the request and false after
// it. No label when the answer is empty (the seller cancelled).
PriorityLabel priorityIIlabel(const QString& address, const QString& invoicenumber, const QString& answer,
                              const PriorityLabelAsker& ask, const std::function<void(bool)>& fetching);

} // namespace bm
