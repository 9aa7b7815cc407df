#pragma once

#include "core/failure.h"

#include <QString>

#include <optional>
#include <vector>

namespace bm {

// The picture host's settings, read from \Config\ftp.cfg at start-up and written back by the FTP
// Setup window's Apply. The password is never in the file: its line stays empty and the value is
// in the secret store under "ftp-password".
struct FtpSettings {
    QString ftphost;
    QString ftpusername;
    QString ftppassword;
    bool ftppasswordunknown = false;   // the secret store did not answer: not the same as no password
    QString ftpremotedir;              // "\" or "" stays in the login folder
    int ftpautorename = 1;
    bool ftpsetupdone = false;
    int ftpownclient = 0;
    int maxpixnumber = 500;
};
FtpSettings& ftpsettings();
void resetftpsettings();

QString ftpconfigpath();
// Reads the settings (the password from the secret store); what the seller must be told of moving an
// older file's password into the store is answered.
std::vector<Failure> loadftpconfig();
// The file's eleven lines as saveftpconfig writes them.
QByteArray ftpconfigbytes(const FtpSettings& s);
// Writes the file and the password; false when the file could not be written. What the seller must
// be told goes into `told`: a password the secret store did not take ("Password Storage"), a file
// that could not be written ("Error Saving FTP Settings").
bool saveftpconfig(std::vector<Failure>& told);

// The number at the start of a text (blanks first skipped), rounded to a whole number; none when
// the text starts with no number.
std::optional<long long> leadingwholenumber(const QString& text);

// The next generated upload name for a picture's file name: "bmk_" + the next number of
// \Post\Config\pixname.cfg (wrapping to 1 after maxpixnumber) + the name's last four characters,
// in lower case, a ".jpeg" ending written ".jpg". A counter file that cannot be read is told and
// left as it is, and the answer is `name` itself.
QString makepixname(const QString& name);
QString pixnamepath();

// The remote folder to enter after connecting; empty for "\" (the login folder).
QString ftpremotefolder();

// Whether an upload name is one file name, nothing that leaves the folder it is sent or copied to
// ("/", "\", "." or "..") nor a control character (a line break would end the server's command).
bool isuploadname(const QString& uploadname);

// Copies a picture into \Post\Upload\ under its upload name, for the seller's own FTP program:
// nothing when the copy is there, else why not ("Error Moving Pixes to Upload Folder"). `folderrefused`
// says whether the folder refused the copy (a full disk), which the next picture would meet too.
std::optional<Failure> copyintouploadfolder(const QString& uploadname, const QString& sourcepath,
                                            bool* folderrefused = nullptr);

} // namespace bm
