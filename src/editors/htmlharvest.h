#pragma once

#include "core/failure.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace bm {

// One picture a description page refers to: the file on this computer and the name it gets on the
// picture host.
struct HarvestedPicture {
    QString localpath;
    QString uploadname;
    bool operator==(const HarvestedPicture&) const = default;
};

// A page's pictures are at most this many.
inline constexpr int kMaxHarvestedPictures = 50;

// Whether a file name names a picture to harvest: by the ending of its name (.gif, .jpg, .jpeg,
// .bmp or .wav, any letter case), blanks around it ignored.
bool ispixfile(const QString& name);

// The body of a page (from "<body" through "</body>") with each reference to a local picture
// rewritten to `imagehost` followed by its upload name, and the pictures in the order met. A
// relative reference is taken from `folder`, the page's own. `rename`, when given, makes the upload
// name. Empty text when the page has no body tags; throws std::runtime_error beyond
// kMaxHarvestedPictures pictures.
struct Harvest {
    QString text;
    QList<HarvestedPicture> pictures;
};
Harvest harvestreferences(const QString& page, const QString& folder, const QString& imagehost,
                          const std::function<QString(const QString&)>& rename = {});

// The HTML file at `path` read for the poster (the command that asks the seller and sends the
// pictures: ui/htmlimport.h): its body with the picture references rewritten to the poster's image
// host, "" when the file has no body tags, kHarvestParseError after an error; the pictures of it
// that are there, each once; what the seller must be told (the error, the missing body, the
// pictures not found).
inline const QString kHarvestParseError = QStringLiteral("ERROR PARSING HTML");
struct HarvestedPage {
    QString text;
    QList<HarvestedPicture> present;
    std::vector<Failure> told;
};
HarvestedPage harvestHtmlPage(const QString& path);
// The pictures copied into \Post\Upload for the seller's own FTP program: each copy that failed,
// then "n Files Moved to Upload Folder"; a folder that refuses a copy (a full disk) ends it there,
// with that refusal alone after the failures before it.
std::vector<Failure> moveToUploadFolder(const QList<HarvestedPicture>& pictures);
// The pictures sent to the picture host over one connection: the failure that ended it, if any.
std::optional<Failure> sendHarvestedPictures(const QList<HarvestedPicture>& pictures);

} // namespace bm
