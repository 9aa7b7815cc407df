#pragma once

#include "core/windowstate.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <vector>

namespace bm {

// One item of the poster's toolbar as the data lists it (listing/data/postertoolbar.tsv).
struct PosterToolbarItem {
    enum class Style { Button, Dropdown, MenuEntry, MenuSeparator, Separator };
    QString key;
    Style style = Style::Button;
    QString picture;
    QString caption;
    QString tooltip; // a menu entry's text
};
const std::vector<PosterToolbarItem>& postertoolbaritems();

// The poster window's state that the listing procedures write and the window shows: the toolbar's
// buttons (enabled, caption, tooltip), the status bar's second panel, the upload progress bar, where
// the grid's cursor and top row go, whether the seller may edit, and whether the window is shown.
// Procedures never hold the window.
class PosterModel : public QObject
{
    Q_OBJECT

public:
    explicit PosterModel(QObject* parent = nullptr);
    // Everything back to the toolbar as built: captions and tooltips of the data, every button
    // enabled, an empty status panel, the progress bar at 0.
    void reset();

    CommandModel& toolbar() { return m_toolbar; }
    const CommandModel& toolbar() const { return m_toolbar; }
    QString tooltip(const QString& key) const { return m_tooltips.value(key); }
    void setTooltip(const QString& key, const QString& tooltip);
    // Panel 2 of the status bar.
    QString statusText() const { return m_statusText; }
    void setStatusText(const QString& text);
    // The progress bar `pb` over panel 1.
    ProgressModel& progress() { return m_progress; }

    // The grid's cursor to `row`, its top row to `topRow`, and the focus to it.
    void placeGrid(int row, int topRow);
    // The grid scrolled so that `topRow` is its top row.
    void scrollGrid(int topRow);
    // The toolbar and the grid of a loaded poster taken out of (or given back to) the seller's hands.
    void enableEditing(bool on);
    // The loaded poster unloaded, as its close box would: its place saved, the listing emptied. Nothing
    // when none is loaded.
    void unloadWindow();

    // Whether the poster window is shown (the window tells it): a hidden poster is a batch's, which
    // shows no box of its steps.
    bool shown() const { return m_shown; }
    void setShown(bool shown) { m_shown = shown; }

Q_SIGNALS:
    void tooltipChanged(const QString& key);
    void statusTextChanged(const QString& text);
    void gridPlaced(int row, int topRow);
    void gridScrolled(int topRow);
    void editingEnabled(bool on);
    void unloadRequested();

private:
    CommandModel m_toolbar;
    QHash<QString, QString> m_tooltips;
    QString m_statusText;
    ProgressModel m_progress;
    bool m_shown = false;
};

PosterModel& postermodel();

// The poster's FTP client's progress during an upload, on the poster's bar and the main window's
// (their models: no poster window needs to be loaded for it, a batch's upload runs without one).
void mFTP_FileTransferProgress(qint64 current, qint64 total);

} // namespace bm
