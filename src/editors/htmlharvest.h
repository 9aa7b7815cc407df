#pragma once

#include <QList>
#include <QString>

#include <functional>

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

// Reads the HTML file at `path`, rewrites its picture references to the poster's image host and
// copies its pictures to \Post\Upload or, after asking, sends them. The rewritten body; "" when the
// file has no body tags (told); "ERROR PARSING HTML" after an error (told).
QString harvesthtmlpixes(const QString& path);

// Lets the seller pick an HTML file and answers harvesthtmlpixes of it; "" when none was picked.
QString choosehtmlforpixes();

} // namespace bm
