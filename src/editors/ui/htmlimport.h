#pragma once

#include <QString>

namespace bm {

// The description editor's import of an HTML page (the reading: htmlharvest.h).

// Reads the HTML file at `path`, rewrites its picture references to the poster's image host and
// copies its pictures to \Post\Upload or, after "Upload Pixes ?", sends them. The rewritten body; ""
// when the file has no body tags (told); "ERROR PARSING HTML" after an error (told).
QString harvesthtmlpixes(const QString& path);

// Lets the seller pick an HTML file and answers harvesthtmlpixes of it; "" when none was picked or
// the file could not be read or parsed (told).
QString choosehtmlforpixes();

} // namespace bm
