/*
 * Turns the toolbar table in the program's resources into a list of items and keeps the poster
 * window's state in one shared PosterModel. reset() runs in the constructor and walks those items,
 * so the toolbar is declared before a caller can reach the model. Tooltips and status text are
 * stored and signalled on change, while grid placement, scrolling, editing and unloading go out as
 * signals with nothing stored.
 */
#include "listing/postermodel.h"

#include "core/resourcetable.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace bm {

namespace postermodel_detail {

PosterToolbarItem::Style styleOf(const QString& text)
{
    using Style = PosterToolbarItem::Style;
    if (text == QLatin1String("button"))
        return Style::Button;
    if (text == QLatin1String("dropdown"))
        return Style::Dropdown;
    if (text == QLatin1String("menuentry"))
        return Style::MenuEntry;
    if (text == QLatin1String("menuseparator"))
        return Style::MenuSeparator;
    if (text == QLatin1String("separator"))
        return Style::Separator;
    throw std::runtime_error("the poster's toolbar table names an unknown style: " + text.toStdString());
}

QString cell(const QString& text)
{
    // A lone "-" marks an empty cell; reset() relies on this to pass over items without a key.
    return text == QLatin1String("-") ? QString() : text;
}

} // namespace postermodel_detail

namespace pmd = postermodel_detail;

const std::vector<PosterToolbarItem>& postertoolbaritems()
{
    // Built on the first call. If an exception leaves the lambda, as for an unknown style, the
    // static stays unset and the next call reads the table again.
    static const std::vector<PosterToolbarItem> items = [] {
        std::vector<PosterToolbarItem> out;
        for (const QStringList& cells : readResourceTable(QStringLiteral(":/listing/postertoolbar.tsv"), 5,
                                                          QStringLiteral("poster's toolbar table")))
            out.push_back({pmd::cell(cells[0]), pmd::styleOf(cells[1]), pmd::cell(cells[2]), pmd::cell(cells[3]),
                           pmd::cell(cells[4])});
        return out;
    }();
    return items;
}

PosterModel::PosterModel(QObject* parent)
    : QObject(parent)
{
    reset();
}

void PosterModel::reset()
{
    for (const PosterToolbarItem& item : postertoolbaritems()) {
        if (item.key.isEmpty())
            continue;
        m_toolbar.declare(item.key, item.caption);
        m_toolbar.setEnabled(item.key, true);
        setTooltip(item.key, item.tooltip);
    }
    setStatusText(QString());
    m_progress.reset();
    m_progress.setValue(0);
}

void PosterModel::setTooltip(const QString& key, const QString& tooltip)
{
    // value() gives an empty string for a missing key, which equals an empty tooltip, so
    // contains() is needed for a first empty tooltip to be stored and signalled.
    if (m_tooltips.value(key) == tooltip && m_tooltips.contains(key))
        return;
    m_tooltips.insert(key, tooltip);
    Q_EMIT tooltipChanged(key);
}

void PosterModel::setStatusText(const QString& text)
{
    if (m_statusText == text)
        return;
    m_statusText = text;
    Q_EMIT statusTextChanged(text);
}

void PosterModel::placeGrid(int row, int topRow)
{
    Q_EMIT gridPlaced(row, topRow);
}

void PosterModel::scrollGrid(int topRow)
{
    Q_EMIT gridScrolled(topRow);
}

void PosterModel::enableEditing(bool on)
{
    Q_EMIT editingEnabled(on);
}

void PosterModel::unloadWindow()
{
    Q_EMIT unloadRequested();
}

PosterModel& postermodel()
{
    static PosterModel model;
    return model;
}

void mFTP_FileTransferProgress(qint64 current, qint64 total)
{
    // Counts beyond an int are capped: a total of 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number.
    const auto clamp = [](qint64 n) { return static_cast<int>(std::clamp<qint64>(n, 0, INT32_MAX)); };
    for (ProgressModel* bar : {&postermodel().progress(), &windowstate().progress}) {
        bar->setMaximum(clamp(total));
        bar->setMinimum(0);
        // A report with current equal to total sets the range but no value.
        if (total > current)
            bar->setValue(clamp(current));
    }
}

} // namespace bm
