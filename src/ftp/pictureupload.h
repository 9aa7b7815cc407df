#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace bm {

class cFTP;

// The poster window's FTP client, for its picture upload; its progress moves the poster's bar and
// the main window's.
cFTP& posterftp();

// Connects the poster's client with the settings and enters the remote folder; the poster's toolbar
// and grid stay disabled until ftpdisconnect. "" when connected, else what failed (the seller told
// in a box when `tell`).
QString ftpconnect(bool tell);
void ftpdisconnect();
// Sends one picture under its upload name: "" when it arrived, else why not (the seller told in a
// box when `tell`). A failed transfer closes the connection.
QString uploadpix(const QString& remotefile, const QString& Filename, bool tell);

// Whether any picture row of the listing in the poster still waits to be sent (column 2).
bool haspixestoupload();
// Sends (or copies into \Post\Upload\ for the seller's own FTP program) every waiting picture of
// the listing in the poster. A picture that arrived leaves column 2 empty; one that did not keeps
// its path there, so that the next upload tries it again, and so do the pictures after a failed
// transfer, which are not tried. Answers "" when every picture tried arrived, else the first
// failure's text. While the poster is shown each failure is told in a box; a batch (the poster
// hidden) is told none, so that it goes on: its caller names the item at its end.
QString uploadpostpixes();
// Sends pictures (each its local path and its upload name) over one connection that it opens and
// closes; the first failure is told and ends the run.
void uploadpictures(const QList<QPair<QString, QString>>& pictures);

} // namespace bm
