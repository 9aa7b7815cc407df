#pragma once

#include "platform/prompttypes.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;

namespace bm {

// Every prompt of the program goes through the one installed DialogHost: message boxes, input
// boxes, file/colour/font choosers and the program's own modal windows. The real host shows Qt
// dialogs; tests install a scripted host that answers each expected prompt in turn. A modal window
// runs an event loop of its own: the real host counts it as a yield (YieldScope), so a click or a
// timer tick handled under it meets a running store operation as one handled in doevents() would.
class DialogHost
{
public:
    virtual ~DialogHost() = default;

    // defaultButton: 1 for the first button, 2 for the second, 3 for the third (what Enter answers).
    virtual MsgResult message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                              int defaultButton = 1) = 0;
    // Empty when cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title, const QString& preset) = 0;
    // Empty text when cancelled. `filter` uses Qt's "Text (*.txt);;All (*)" form.
    virtual QString openFileName(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& suggested, const QString& filter) = 0;
    virtual QString folderName(const QString& title, const QString& folder) = 0;
    virtual std::optional<QColor> color(const QColor& initial, const QString& title) = 0;
    virtual std::optional<QFont> font(const QFont& initial, const QString& title) = 0;
    // Shows one of the program's own windows modally and answers QDialog::exec()'s result. The
    // scripted host instead hands the window to the test, which fills it in and presses a button.
    virtual int exec(QDialog& dialog) = 0;
};

// A host for runs without a person (benchmarks, fuzzing, a test's child process): shows nothing; a
// message box gets the answer `answer` gives for its buttons (and title), every other prompt is
// cancelled.
class UnattendedDialogHost final : public DialogHost
{
public:
    explicit UnattendedDialogHost(std::function<MsgResult(MsgButtons)> answer)
        : m_answer([answer = std::move(answer)](const QString&, MsgButtons buttons) { return answer(buttons); })
    {
    }
    explicit UnattendedDialogHost(std::function<MsgResult(const QString& title, MsgButtons)> answer)
        : m_answer(std::move(answer))
    {
    }
    MsgResult message(const QString&, const QString& title, MsgButtons buttons, MsgIcon, int) override
    {
        return m_answer(title, buttons);
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    std::optional<QColor> color(const QColor&, const QString&) override { return std::nullopt; }
    std::optional<QFont> font(const QFont&, const QString&) override { return std::nullopt; }
    int exec(QDialog&) override { return 0; }

private:
    std::function<MsgResult(const QString& title, MsgButtons)> m_answer;
};

// Counts the message boxes shown while it lives, every prompt passed on to the host installed
// before it (which answers it as it would have): for a step that may or may not have told the seller
// why it stopped. A window or input box that only asked something is not counted.
class MessageCounter final : public DialogHost
{
public:
    MessageCounter();
    ~MessageCounter() override;
    MessageCounter(const MessageCounter&) = delete;
    MessageCounter& operator=(const MessageCounter&) = delete;
    int messages() const { return m_messages; }

    MsgResult message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                      int defaultButton) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& preset) override;
    QString openFileName(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& suggested, const QString& filter) override;
    QString folderName(const QString& title, const QString& folder) override;
    std::optional<QColor> color(const QColor& initial, const QString& title) override;
    std::optional<QFont> font(const QFont& initial, const QString& title) override;
    int exec(QDialog& dialog) override;

private:
    DialogHost& m_inner;
    DialogHost* m_before = nullptr;
    int m_messages = 0;
};

// The installed host; with none installed, the default one: the windows' host once the application
// put it in place (platform/windowdialogs.h), before that and in a program without windows an
// unattended host that shows nothing and backs out of every box.
DialogHost& dialogs();
// Installs a host; the caller keeps ownership. nullptr puts the default host back. Answers the host
// installed before (nullptr for the default one), so a scoped host can put it back.
DialogHost* installDialogHost(DialogHost* host);
void setDefaultDialogHost(DialogHost* host);

// The answers a box with these buttons offers, first button (the default) first; and the answer of
// a box closed without a button (Escape, the close box): the one that backs out and changes nothing.
std::vector<MsgResult> msgAnswers(MsgButtons buttons);
MsgResult msgBackOutAnswer(MsgButtons buttons);

// The width a window needs for its title in the window system's title bar (the title and the
// bar's buttons). The real host makes every modal window at least this wide, and offers no minimise
// or maximise button on it.
int titlebarwidth(const QString& title);

// What a message box or the status line shows passes this mask first. The web engine installs the
// masking of passwords and other secrets, so that an address or an error text that carries one
// (a request sent on elsewhere with the password in its address) never shows it. Without a mask
// the text is shown as it is.
void setShownTextMask(std::function<QString(const QString&)> mask);
QString maskedForShowing(const QString& text);

// Shorthands used across the program. The real host shows the program's name where a title is empty.
MsgResult msgbox(const QString& text, MsgButtons buttons = MsgButtons::OkOnly, const QString& title = QString(),
                 MsgIcon icon = MsgIcon::None, int defaultButton = 1);
// "Error #" number " | " description, critical icon, OK.
void showErrorBox(int number, const QString& description, const QString& title);
// The same with the exclamation icon: a failure the operation stops on, the program going on.
void showFailureBox(int number, const QString& description, const QString& title);

} // namespace bm
