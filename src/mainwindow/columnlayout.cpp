#include "mainwindow/columnlayout.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordmodel.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace bm {

namespace columnlayout_detail {

// A number line: blanks around the digits are allowed; an empty line reads 0.
std::optional<double> numberOf(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Widths and alignment codes are 16-bit whole numbers.
std::optional<int> shortOf(const QByteArray& line)
{
    const std::optional<double> v = numberOf(line);
    if (!v)
        return std::nullopt;
    const double r = std::round(*v);
    if (r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<int>(r);
}

// Every code is kept as written: one the program does not set itself (a layout written by another
// copy, or by hand) must come back unchanged from a load and a save.
ColAlign alignOf(int code)
{
    return static_cast<ColAlign>(code);
}

void applyDefaults(Grid& grid)
{
    applydefaultwidths(grid);
    if (grid.Cols() > 2)
        grid.setFixedCols(2);
}

struct LayoutFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace columnlayout_detail

namespace cld = columnlayout_detail;

void applydefaultwidths(Grid& grid)
{
    try {
        applyFromGridWidths(grid);
    } catch (const std::exception&) {
        // a grid that lacks a record column keeps the widths it has
    }
}

QString columnlayoutpath(const QString& folderKey)
{
    const QString status = statusnameofkey(folderKey);
    // A status refused a folder file (named like one of the program's own files) has no layout file
    // either.
    if (!statusnameallowed(status, {}, nullptr))
        return {};
    QString name = safefilename(status);
    // "Archive" and "Inventory" would be the archive grid's and the inventory grid's own layouts. Such a
    // status keeps its layout under a name with a blank, which no status's safe file name holds.
    for (const char* grid : {"Archive", "Inventory"}) {
        if (name.compare(QLatin1String(grid), Qt::CaseInsensitive) == 0)
            name = QStringLiteral("Status ") + name;
    }
    return g().apppath + QStringLiteral("/Config/") + name + QStringLiteral("_Set.cfg");
}

QByteArray columnlayouttext(const Grid& grid, int leftCol)
{
    QByteArray out;
    const auto line = [&out](const QByteArray& text) {
        out += text;
        out += "\r\n";
    };
    for (int c = 0; c < grid.Cols(); ++c) {
        line(grid.Rows() > 0 ? grid.TextMatrix(0, c).toUtf8() : QByteArray());
        line(QByteArray::number(grid.ColWidth(c).count()));
        line(QByteArray::number(static_cast<int>(grid.ColAlignment(c))));
    }
    line(QByteArray::number(grid.FixedCols()));
    line(QByteArray::number(leftCol));
    for (int i = 0; i < 4; ++i)
        line({});
    return out;
}

void savecolumnsettings(const Grid& grid, const QString& folderKey, int leftCol)
{
    const QString path = columnlayoutpath(folderKey);
    if (path.isEmpty())
        return;
    try {
        // Saved at every save of the folder: a layout the file holds already is not written again.
        writeFileIfChanged(path, columnlayouttext(grid, leftCol));
    } catch (const TableFileError&) {
        QFile::remove(path);
    }
}

int loadcolumnsettings(Grid& grid, const QString& folderKey)
{
    const QString path = columnlayoutpath(folderKey);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        cld::applyDefaults(grid);
        return 0;
    }
    try {
        QByteArray bytes = readWholeFile(path);
        QList<QByteArray> lines = bytes.split('\n');
        for (QByteArray& l : lines) {
            if (l.endsWith('\r'))
                l.chop(1);
        }
        qsizetype at = 0;
        const auto next = [&]() -> const QByteArray& {
            if (at >= lines.size())
                throw cld::LayoutFault("the layout ends early");
            return lines[at++];
        };
        for (int i = 0; i < grid.Cols(); ++i) {
            const QString key = QString::fromUtf8(next());
            int from = -1;
            for (int c = i; c < grid.Cols(); ++c) {
                if (grid.TextMatrix(0, c) == key) {
                    from = c;
                    break;
                }
            }
            if (from < 0)
                throw cld::LayoutFault("a key the grid lacks");
            if (from != i)
                grid.moveCol(from, i);
            const std::optional<int> width = cld::shortOf(next());
            const std::optional<int> align = cld::shortOf(next());
            if (!width || !align)
                throw cld::LayoutFault("a number that does not fit");
            grid.setColWidth(i, Twips(std::max(0, *width)));
            grid.setColAlignment(i, cld::alignOf(*align));
        }
        const std::optional<double> frozen = cld::numberOf(next());
        const std::optional<double> left = cld::numberOf(next());
        if (!frozen || !left)
            throw cld::LayoutFault("a number that does not fit");
        const int fixedCols = static_cast<int>(std::clamp(std::round(*frozen), 0.0, double(grid.Cols())));
        grid.setFixedCols(fixedCols);
        return static_cast<int>(std::clamp(std::round(*left), 0.0, double(std::max(0, grid.Cols() - 1))));
    } catch (const cld::LayoutFault&) {
    } catch (const TableFileError&) {
    }
    QFile::remove(path);
    cld::applyDefaults(grid);
    return 0;
}

} // namespace bm
