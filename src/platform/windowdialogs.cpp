#include "platform/windowdialogs.h"

#include "platform/eventloop.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace bm {
namespace windowdialogs_detail {

// The window the program last brought to the front, until the focus goes to a window that is not
// its own. The window system makes such a window active only a moment later; a prompt that came in
// between (a page that failed at once) would belong to the window active before, which comes up
// with its prompt and stays over the window just brought up once the prompt is answered.
QPointer<QWidget>& frontWindow()
{
    static QPointer<QWidget> front;
    return front;
}

// Whether `window` is `front` or one of its own windows (a box over it).
bool isOwnWindowOf(const QWidget* window, const QWidget* front)
{
    for (; window; window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (window == front)
            return true;
    }
    return false;
}

void forgetFrontWhenTheFocusGoesElsewhere()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* focus) {
        // No window of the program focused (the focus on its way, or in another program): the front
        // one stays what it is.
        QPointer<QWidget>& front = frontWindow();
        if (!front || !focus)
            return;
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            if (window->windowHandle() == focus) {
                if (!isOwnWindowOf(window, front))
                    front = nullptr;
                return;
            }
        }
    });
}

// Prompts belong to whatever window is in front, so they stay on top of it and modal to it.
QWidget* promptParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // A front window hidden since is forgotten: shown again some other way, it is not brought up.
    QPointer<QWidget>& front = frontWindow();
    if (front && !front->isVisible())
        front = nullptr;
    if (front)
        return front;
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

} // namespace windowdialogs_detail

void bringToFront(QWidget& window)
{
    windowdialogs_detail::forgetFrontWhenTheFocusGoesElsewhere();
    window.show();
    window.raise();
    window.activateWindow();
    windowdialogs_detail::frontWindow() = &window;
}

void useWindowDialogs()
{
    setDefaultDialogHost(&windowDialogHost());
}

DialogHost& windowDialogHost()
{
    static windowdialogs_detail::QtDialogHost real;
    return real;
}

} // namespace bm
