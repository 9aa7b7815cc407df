#pragma once

#include "core/windowgeometry.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace bm {

// A window's remembered measures, in twips: each only when its line held a number above 0; otherwise
// the window keeps its own.
struct WindowPlace {
    std::optional<Twips> top;
    std::optional<Twips> left;
    std::optional<Twips> height;
    std::optional<Twips> width;
};
// A measure line of a window's settings file: the number at its start, blanks around it ignored;
// none when it holds none or one not above 0.
std::optional<Twips> windowmeasure(const QString& line);

// \Post\Config\post.cfg: where the poster window was left, and two flags read and written back.
// One value a line: flag 1, flag 2 ("True"/"False"), the window's top, left, height and width in
// twips, then ten lines "False".
struct PosterPrefs {
    bool flag1 = false;
    bool flag2 = false;
    // Each measure only when its line holds a number above 0; otherwise the window keeps its own.
    std::optional<Twips> top;
    std::optional<Twips> left;
    std::optional<Twips> height;
    std::optional<Twips> width;
};

// A file the poster cannot read: fewer than six lines, or a flag line that is no yes or no.
class PosterPrefsError : public std::runtime_error
{
public:
    explicit PosterPrefsError(const QString& what)
        : std::runtime_error(what.toStdString())
    {
    }
};

QString posterprefsfile();
// How much of the listing editor's small settings files (post.cfg, hiderows.cfg, CatSelector.cfg) is
// read: far more than any holds, so a damaged or foreign file is never read whole into memory.
inline constexpr qint64 kMaxPosterSettingsBytes = qint64(64) << 10;
// A flag line: "True" or "False" in any letter case, or a number (true when not 0); anything else
// throws. Measure lines: the number at their start, blanks around it ignored.
PosterPrefs parseposterprefs(const QByteArray& bytes);
// The sixteen lines, CR LF after each.
QByteArray posterprefsbytes(bool flag1, bool flag2, const WindowGeometry& place);
// Whether a window's place is worth remembering: neither minimised nor maximised, its top and left
// at most 3000 twips from the screen's corner, and at least 3000 twips high and wide.
bool posterplacekept(const WindowGeometry& place, bool normalState);

} // namespace bm
