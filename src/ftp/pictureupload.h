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
// and grid stay disabled until ftpdisconnect. False (the seller told) when that failed.
bool ftpconnect();
void ftpdisconnect();
// Sends one picture under its upload name; true when it arrived.
bool uploadpix(const QString& remotefile, const QString& Filename);

// Lets the seller pick a picture and confirm it in the preview: its upload name, "|" and its full
// path; "" when none was chosen.
QString choosepicture();
// Whether any picture row of the listing in the poster still waits to be sent (column 2).
bool haspixestoupload();
// Sends (or copies into \Post\Upload\ for the seller's own FTP program) every waiting picture of
// the listing in the poster. A picture that arrived leaves column 2 empty; one that did not keeps
// its path there, so that the next upload tries it again.
void uploadpostpixes();
// Sends pictures (each its local path and its upload name) over one connection that it opens and
// closes; the first failure is told and ends the run.
void uploadpictures(const QList<QPair<QString, QString>>& pictures);

} // namespace bm
