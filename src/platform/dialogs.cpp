#include "platform/dialogs.h"

#include "platform/eventloop.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLayout>
#include <QVariant>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>
#include <utility>
#include <vector>

namespace bm {
namespace dialogs_detail {

// Prompts belong to whatever window is in front, so they stay on top of it and modal to it.
QWidget* promptParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QString shownTitle(const QString& title)
{
    return title.isEmpty() ? QApplication::applicationName() : title;
}

// A modal window offers its title and a close button, and nothing to minimise, maximise or ask for
// help with: a minimised modal window would leave the seller with a program that takes no input.
void decorateModal(QWidget& window)
{
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint);
}

// A window at least as wide as its title needs: a box sized to a short question would cut a long
// title off ("Confirm Delete Selected Database Records"). A window whose layout sets its size (a
// message box, an input box) is held wide by a spacer in the layout, kept with the window and
// resized to each title it is shown with; another one by its minimum width.
void fitTitle(QDialog& window)
{
    const int needed = titlebarwidth(window.windowTitle());
    QLayout* layout = window.layout();
    if (layout && layout->sizeConstraint() != QLayout::SetDefaultConstraint) {
        auto* spacer = static_cast<QSpacerItem*>(window.property("bmTitleSpacer").value<void*>());
        if (!spacer) {
            spacer = new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
            if (auto* grid = qobject_cast<QGridLayout*>(layout))
                grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
            else
                layout->addItem(spacer);
            window.setProperty("bmTitleSpacer", QVariant::fromValue(static_cast<void*>(spacer)));
        }
        spacer->changeSize(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        layout->invalidate();
        layout->activate();
        return;
    }
    if (window.minimumWidth() < needed && window.maximumWidth() >= needed)
        window.setMinimumWidth(needed);
    // A minimum set here sets the layout's own aside: the window would open at its default width (two
    // thirds of the screen) though its controls need more, and its panels would cut them.
    if (layout) {
        layout->activate();
        window.setMinimumSize(window.minimumSize().expandedTo(layout->totalMinimumSize()).boundedTo(window.maximumSize()));
    }
    // A wrapped label needs more lines the narrower the window is, and the layout's minimum height
    // does not know it: the window would open squeezing the boxes above the label. At its narrowest
    // the window needs the most height, so that height holds at every width it may have.
    if (layout && layout->hasHeightForWidth()) {
        layout->activate();
        const int narrowest = std::max(window.minimumWidth(), layout->minimumSize().width());
        const int tallest = layout->totalHeightForWidth(narrowest);
        if (tallest > window.minimumHeight() && tallest <= window.maximumHeight())
            window.setMinimumHeight(tallest);
    }
}

// Fits the title once the window is shown: some windows make their layout only then (an input box).
class TitleFitter final : public QObject
{
public:
    explicit TitleFitter(QDialog& window)
        : m_window(window)
    {
        window.installEventFilter(this);
    }
    ~TitleFitter() override { m_window.removeEventFilter(this); }
    TitleFitter(const TitleFitter&) = delete;
    TitleFitter& operator=(const TitleFitter&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show)
            fitTitle(m_window);
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog& m_window;
};

// Shows a modal window as every modal window of the program is shown.
int execModal(QDialog& window)
{
    decorateModal(window);
    fitTitle(window);
    const TitleFitter fitter(window);
    YieldScope modal;
    return window.exec();
}

// Each set of buttons with its answers, first button first, and the answer of a box closed without
// a button (Escape, the close box): the one that backs out.
struct MsgButtonSet {
    MsgButtons buttons;
    std::vector<MsgResult> answers;
    MsgResult backOut;
};

const MsgButtonSet& buttonSetOf(MsgButtons buttons)
{
    using R = MsgResult;
    static const MsgButtonSet sets[] = {
        {MsgButtons::OkOnly, {R::Ok}, R::Ok},
        {MsgButtons::OkCancel, {R::Ok, R::Cancel}, R::Cancel},
        {MsgButtons::AbortRetryIgnore, {R::Abort, R::Retry, R::Ignore}, R::Abort},
        {MsgButtons::YesNoCancel, {R::Yes, R::No, R::Cancel}, R::Cancel},
        {MsgButtons::YesNo, {R::Yes, R::No}, R::No},
        {MsgButtons::RetryCancel, {R::Retry, R::Cancel}, R::Cancel},
    };
    for (const MsgButtonSet& set : sets) {
        if (set.buttons == buttons)
            return set;
    }
    return sets[0];
}

QMessageBox::StandardButton standardButtonOf(MsgResult answer)
{
    using B = QMessageBox::StandardButton;
    static const std::pair<MsgResult, B> buttons[] = {
        {MsgResult::Ok, B::Ok},       {MsgResult::Cancel, B::Cancel}, {MsgResult::Abort, B::Abort},
        {MsgResult::Retry, B::Retry}, {MsgResult::Ignore, B::Ignore}, {MsgResult::Yes, B::Yes},
        {MsgResult::No, B::No},
    };
    for (const auto& [result, button] : buttons) {
        if (result == answer)
            return button;
    }
    return B::Ok;
}

QMessageBox::Icon iconOf(MsgIcon icon)
{
    static const std::pair<MsgIcon, QMessageBox::Icon> icons[] = {
        {MsgIcon::Critical, QMessageBox::Critical},
        {MsgIcon::Question, QMessageBox::Question},
        {MsgIcon::Exclamation, QMessageBox::Warning},
        {MsgIcon::Information, QMessageBox::Information},
    };
    for (const auto& [ours, qt] : icons) {
        if (ours == icon)
            return qt;
    }
    return QMessageBox::NoIcon;
}

class QtDialogHost final : public DialogHost
{
public:
    MsgResult message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                      int defaultButton) override
    {
        QMessageBox box(promptParent());
        box.setWindowTitle(shownTitle(title));
        box.setText(text);
        box.setTextFormat(Qt::PlainText); // texts carry buyers' names and page snippets, never markup
        box.setIcon(iconOf(icon));
        const std::vector<MsgResult> answers = msgAnswers(buttons);
        for (const MsgResult answer : answers)
            box.addButton(standardButtonOf(answer));
        const size_t chosen = defaultButton >= 1 && static_cast<size_t>(defaultButton) <= answers.size()
            ? static_cast<size_t>(defaultButton - 1)
            : 0;
        box.setDefaultButton(standardButtonOf(answers[chosen]));
        execModal(box);
        const auto clicked = box.standardButton(box.clickedButton());
        for (const MsgResult answer : answers) {
            if (standardButtonOf(answer) == clicked)
                return answer;
        }
        return msgBackOutAnswer(buttons);
    }

    std::optional<QString> input(const QString& prompt, const QString& title, const QString& preset) override
    {
        QInputDialog dialog(promptParent());
        decorateModal(dialog);
        dialog.setWindowTitle(shownTitle(title));
        dialog.setLabelText(prompt);
        dialog.setTextValue(preset);
        if (execModal(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }

    QString openFileName(const QString& title, const QString& folder, const QString& filter) override
    {
        YieldScope modal;
        return QFileDialog::getOpenFileName(promptParent(), title, folder, filter);
    }

    QString saveFileName(const QString& title, const QString& suggested, const QString& filter) override
    {
        YieldScope modal;
        return QFileDialog::getSaveFileName(promptParent(), title, suggested, filter);
    }

    QString folderName(const QString& title, const QString& folder) override
    {
        YieldScope modal;
        return QFileDialog::getExistingDirectory(promptParent(), title, folder);
    }

    std::optional<QColor> color(const QColor& initial, const QString& title) override
    {
        QColorDialog dialog(initial, promptParent());
        if (!title.isEmpty())
            dialog.setWindowTitle(title);
        if (execModal(dialog) != QDialog::Accepted || !dialog.selectedColor().isValid())
            return std::nullopt;
        return dialog.selectedColor();
    }

    std::optional<QFont> font(const QFont& initial, const QString& title) override
    {
        QFontDialog dialog(initial, promptParent());
        if (!title.isEmpty())
            dialog.setWindowTitle(title);
        if (execModal(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.selectedFont();
    }

    // The program's own windows are made modal here; their parent stays as the window made them.
    int exec(QDialog& dialog) override
    {
        return execModal(dialog);
    }
};

DialogHost*& installedHost()
{
    static DialogHost* host = nullptr;
    return host;
}

std::function<QString(const QString&)>& shownTextMask()
{
    static std::function<QString(const QString&)> mask;
    return mask;
}

} // namespace dialogs_detail

DialogHost& dialogs()
{
    if (DialogHost* host = dialogs_detail::installedHost())
        return *host;
    static dialogs_detail::QtDialogHost real;
    return real;
}

DialogHost* installDialogHost(DialogHost* host)
{
    return std::exchange(dialogs_detail::installedHost(), host);
}

int titlebarwidth(const QString& title)
{
    // The window system's title font is not known here: the application's, bold and a point larger,
    // stands in, with room for the window's icon and its close button beside the title.
    QFont font = QApplication::font();
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 1);
    constexpr int kButtonsAndIcon = 100;
    return QFontMetrics(font).horizontalAdvance(title) + kButtonsAndIcon;
}

std::vector<MsgResult> msgAnswers(MsgButtons buttons)
{
    return dialogs_detail::buttonSetOf(buttons).answers;
}

MsgResult msgBackOutAnswer(MsgButtons buttons)
{
    return dialogs_detail::buttonSetOf(buttons).backOut;
}

MessageCounter::MessageCounter()
    : m_inner(dialogs())
{
    m_before = installDialogHost(this);
}

MessageCounter::~MessageCounter()
{
    installDialogHost(m_before);
}

MsgResult MessageCounter::message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                                  int defaultButton)
{
    ++m_messages;
    return m_inner.message(text, title, buttons, icon, defaultButton);
}

std::optional<QString> MessageCounter::input(const QString& prompt, const QString& title, const QString& preset)
{
    return m_inner.input(prompt, title, preset);
}

QString MessageCounter::openFileName(const QString& title, const QString& folder, const QString& filter)
{
    return m_inner.openFileName(title, folder, filter);
}

QString MessageCounter::saveFileName(const QString& title, const QString& suggested, const QString& filter)
{
    return m_inner.saveFileName(title, suggested, filter);
}

QString MessageCounter::folderName(const QString& title, const QString& folder)
{
    return m_inner.folderName(title, folder);
}

std::optional<QColor> MessageCounter::color(const QColor& initial, const QString& title)
{
    return m_inner.color(initial, title);
}

std::optional<QFont> MessageCounter::font(const QFont& initial, const QString& title)
{
    return m_inner.font(initial, title);
}

int MessageCounter::exec(QDialog& dialog)
{
    return m_inner.exec(dialog);
}

void setShownTextMask(std::function<QString(const QString&)> mask)
{
    dialogs_detail::shownTextMask() = std::move(mask);
}

QString maskedForShowing(const QString& text)
{
    const auto& mask = dialogs_detail::shownTextMask();
    return mask ? mask(text) : text;
}

MsgResult msgbox(const QString& text, MsgButtons buttons, const QString& title, MsgIcon icon, int defaultButton)
{
    return dialogs().message(maskedForShowing(text), maskedForShowing(title), buttons, icon, defaultButton);
}

void showErrorBox(int number, const QString& description, const QString& title)
{
    dialogs().message(maskedForShowing(QStringLiteral("Error #") + QString::number(number) + QStringLiteral(" | ")
                                       + description),
                      maskedForShowing(title), MsgButtons::OkOnly, MsgIcon::Critical);
}

void showFailureBox(int number, const QString& description, const QString& title)
{
    msgbox(QStringLiteral("Error #") + QString::number(number) + QStringLiteral(" | ") + description, MsgButtons::OkOnly,
           title, MsgIcon::Exclamation);
}

} // namespace bm
