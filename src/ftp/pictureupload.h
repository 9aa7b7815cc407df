#pragma once

#include "core/failure.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

namespace bm {

class cFTP;

// The poster window's FTP client, for its picture upload; its progress moves the poster's bar and
// the main window's.
cFTP& posterftp();

// Connects the poster's client with the settings and enters the remote folder; the poster's toolbar
// and grid stay disabled until ftpdisconnect. Nothing when connected, else what failed ("FTP ERROR").
std::optional<Failure> ftpconnect();
void ftpdisconnect();
// Sends one picture under its upload name: nothing when it arrived, else why not. A failed transfer
// closes the connection.
std::optional<Failure> uploadpix(const QString& remotefile, const QString& Filename);

// Whether any picture row of the listing in the poster still waits to be sent (column 2).
bool haspixestoupload();
// Sends (or copies into \Post\Upload\ for the seller's own FTP program) every waiting picture of
// the listing in the poster. A picture that arrived leaves column 2 empty; one that did not keeps
// its path there, so that the next upload tries it again, and so do the pictures after a failed
// transfer, which are not tried. Answers each failure as the seller at the poster is told it, and
// the first one's text ("" when every picture tried arrived): a batch (the poster hidden) shows none,
// so that it goes on, and names the item at its end. `inventory`: the inventory item of the listing
// could not take the pictures' new state (the seller is told, batch or not).
struct PictureUpload {
    QString failure;
    std::vector<Failure> told;
    std::optional<Failure> inventory;
    // Everything the seller at the poster is told, in order.
    std::vector<Failure> all() const;
};
PictureUpload uploadpostpixes();
// Sends pictures (each its local path and its upload name) over one connection that it opens and
// closes; the first failure ends the run and is answered.
std::optional<Failure> uploadpictures(const QList<QPair<QString, QString>>& pictures);

} // namespace bm
