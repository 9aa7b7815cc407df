/*
 * Carries changes of the window's status models to the status bar's widgets and to the pointer
 * over the folder tree and the record grid. The constructor connects the models to the widgets it
 * was given, then shows the current values once, since a signal tells only of later changes. Busy
 * texts and plain progress values may be held back by single-shot timers, whose slots read the
 * model again and so show the latest state. The first bound widget destroyed cuts the binder's own
 * slots off from the models.
 */
#include "mainwindow/statusbinder.h"

#include "core/windowstate.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>

namespace bm {

StatusBinder::StatusBinder(const StatusWidgets& widgets, WindowState& state, QObject* parent)
    : QObject(parent)
    , m_widgets(widgets)
    , m_state(state)
{
    StatusLineModel& status = state.status;
    if (QLineEdit* line = m_widgets.browsertext) {
        m_textPalette = line->palette();
        m_textLater.setSingleShot(true);
        connect(&m_textLater, &QTimer::timeout, this, &StatusBinder::showTextNow);
        connect(&state.busy, &BusyModel::busyChanged, this, [this](bool busy) {
            if (!busy && m_textLater.isActive())
                showTextNow();
        });
        connect(&status, &StatusLineModel::textChanged, this, &StatusBinder::showText);
        connect(&status, &StatusLineModel::textColorChanged, this, &StatusBinder::showTextColor);
        connect(&status, &StatusLineModel::enabledChanged, line, &QWidget::setEnabled);
        // The status line is also the address line: what the seller types is its text.
        connect(line, &QLineEdit::textEdited, &status, &StatusLineModel::setText);
        showText(status.text());
        showTextColor(status.textColor());
        line->setEnabled(status.isEnabled());
    }
    connect(&status, &StatusLineModel::panelChanged, this, &StatusBinder::showPanel);
    for (auto it = m_widgets.panels.cbegin(); it != m_widgets.panels.cend(); ++it)
        showPanel(it.key(), status.panel(it.key()));

    if (QProgressBar* bar = m_widgets.progressBar) {
        m_progressPalette = bar->palette();
        bar->setTextVisible(false);
        m_progressLater.setSingleShot(true);
        m_progressLater.setInterval(kProgressRepaintMs);
        connect(&m_progressLater, &QTimer::timeout, this, &StatusBinder::showProgress);
        connect(&state.progress, &ProgressModel::changed, this, &StatusBinder::showProgress);
        showProgress();
    }

    connect(&state.pointer, &PointerModel::shapeChanged, this, &StatusBinder::showPointer);
    // A window takes its widgets down before its binders: from then on the models have no one to show them.
    QList<QWidget*> bound = {m_widgets.browsertext, m_widgets.progressBar, m_widgets.treePointer,
                             m_widgets.gridPointer};
    for (QLabel* panel : std::as_const(m_widgets.panels))
        bound.append(panel);
    for (QWidget* widget : std::as_const(bound)) {
        if (widget)
            connect(widget, &QObject::destroyed, this, &StatusBinder::stopFollowing);
    }
    for (PointerTarget target : {PointerTarget::FolderTree, PointerTarget::FromGrid})
        showPointer(target, state.pointer.shape(target));
}

// The other widgets may go in any order after the first, and m_widgets keeps its pointers, so
// neither a model signal nor a waiting timer may still run a slot that uses them. Disconnecting by
// receiver also removes the busy lambda, which has this object as its context. Running again for a
// later widget changes nothing.
void StatusBinder::stopFollowing()
{
    for (QObject* model :
         std::initializer_list<QObject*>{&m_state.status, &m_state.progress, &m_state.pointer, &m_state.busy})
        disconnect(model, nullptr, this, nullptr);
    m_progressLater.stop();
    m_textLater.stop();
}

void StatusBinder::showText(const QString& text)
{
    QLineEdit* line = m_widgets.browsertext;
    // Typing sets the model, which comes back here: leave the box (and its caret) alone then.
    if (line->text() == text) {
        // The model is back at the shown text, so an older change still waiting has nothing left
        // to show.
        m_textLater.stop();
        return;
    }
    if (m_state.busy.isBusy() && m_textShownSince.isValid()) {
        const qint64 since = m_textShownSince.elapsed();
        if (since < kBusyTextRepaintMs) {
            // With a text shown at 0 ms, one arriving at 50 ms starts the timer with 150 ms; one
            // at 120 ms leaves it running, so steady changes cannot push the repaint back.
            if (!m_textLater.isActive())
                m_textLater.start(int(kBusyTextRepaintMs - since));
            return;
        }
    }
    m_textLater.stop();
    m_textShownSince.start();
    line->setText(text);
}

void StatusBinder::showTextNow()
{
    m_textLater.stop();
    m_textShownSince.start();
    QLineEdit* line = m_widgets.browsertext;
    const QString text = m_state.status.text();
    if (line->text() != text)
        line->setText(text);
}

void StatusBinder::showTextColor(const QColor& color)
{
    QPalette palette = m_textPalette;
    // Idle, the status line shows the system's button-text colour.
    palette.setColor(QPalette::Text, color.isValid() ? color : m_textPalette.color(QPalette::ButtonText));
    m_widgets.browsertext->setPalette(palette);
}

void StatusBinder::showPanel(int index, const QString& text)
{
    if (QLabel* panel = m_widgets.panels.value(index))
        panel->setText(text);
}

void StatusBinder::showProgress()
{
    QProgressBar* bar = m_widgets.progressBar;
    const ProgressModel::State& s = m_state.progress.state();
    // A long operation moves the value once per record, and every move the bar can show is a
    // repaint done there and then; the colours change once per operation, and a new palette makes
    // the bar work out its whole style again.
    const bool sameOtherwise = m_progressShown && s.minimum == m_progressShown->minimum
                            && s.maximum == m_progressShown->maximum && s.visible == m_progressShown->visible
                            && s.bar == m_progressShown->bar && s.back == m_progressShown->back;
    // The ends are put in order here because minimum may exceed maximum. With 0 and 100, the
    // values 0 and 100 skip the wait, so a start or finish shows at once.
    const bool atAnEnd = s.value <= std::min(s.minimum, s.maximum) || s.value >= std::max(s.minimum, s.maximum);
    if (sameOtherwise && !atAnEnd && m_progressShownSince.isValid()
        && m_progressShownSince.elapsed() < kProgressRepaintMs) {
        // With a value shown at 0 ms, one held back at 15 ms follows at about 55 ms, unless a
        // change after 40 ms gets through first and stops the timer.
        if (!m_progressLater.isActive())
            m_progressLater.start();
        return;
    }
    m_progressLater.stop();
    m_progressShownSince.start();
    // Compared before m_progressShown is overwritten; afterwards the colours would always seem to
    // be shown already.
    const bool coloursShown = m_progressShown && s.bar == m_progressShown->bar && s.back == m_progressShown->back;
    m_progressShown = s;
    const int minimum = std::min(s.minimum, s.maximum);
    // The range goes first, as the clamp below reads it back from the bar. Minimum 100, maximum 0
    // and value 120 give the range 0 to 100 and the value 100.
    bar->setRange(minimum, std::max(s.minimum, s.maximum));
    // The bar cannot show a value outside its range; it shows the nearest end.
    bar->setValue(std::clamp(s.value, bar->minimum(), bar->maximum()));
    bar->setVisible(s.visible);
    if (coloursShown)
        return;
    // Starts from the bar's own palette, so a colour that turns invalid falls back to its default
    // instead of keeping the last one set.
    QPalette palette = m_progressPalette;
    palette.setColor(QPalette::Highlight, s.bar.isValid() ? s.bar : m_progressPalette.color(QPalette::Highlight));
    palette.setColor(QPalette::Base, s.back.isValid() ? s.back : m_progressPalette.color(QPalette::Base));
    palette.setColor(QPalette::Window, s.back.isValid() ? s.back : m_progressPalette.color(QPalette::Window));
    bar->setPalette(palette);
}

void StatusBinder::showPointer(PointerTarget target, PointerShape shape)
{
    QWidget* widget = target == PointerTarget::FolderTree ? m_widgets.treePointer : m_widgets.gridPointer;
    if (!widget)
        return;
    // unsetCursor drops the widget's own shape so that it follows its parent's again; setting an
    // arrow would pin one.
    if (shape == PointerShape::Hourglass)
        widget->setCursor(Qt::WaitCursor);
    else
        widget->unsetCursor();
}

} // namespace bm
