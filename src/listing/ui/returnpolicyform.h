#pragma once

#include "ui_returnpolicyform.h"

#include <QDialog>
#include <QString>

#include <optional>

namespace bm {

// "Return Policy": the return period (Combo1), the refund kind (Combo2, disabled for the UK site,
// which only knows money back) and the policy text (Text1, at most 500 characters). "Apply Return
// Policy" (Command1) only hides the window, so its caller reads it; "No Returns" (Command2) sets
// `noreturns`; it, "Cancel" (Command3) and the close box unload the window, which sets
// `dialogcancelled`.
class returnpolicyform : public QDialog, private Ui::returnpolicyform
{
    Q_OBJECT

public:
    explicit returnpolicyform(QWidget* parent = nullptr);

    // The lists at their defaults ("7 Days", "Money Back") and an empty policy text.
    void initialize();
    void setpolicytext(const QString& text);
    QString policytext() const;
    QString period() const;
    QString refund() const;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void reject() override;

private:
    void Text1_Change();
};

// The dialog over a policy text: Apply answers the text as typed and the fragment of the period and
// refund chosen, "No Returns" two empty texts (`noreturns` set), Cancel and the close box nothing
// (`dialogcancelled` set).
struct ReturnPolicyChoice {
    QString text;
    QString policy;
};
std::optional<ReturnPolicyChoice> askreturnpolicy(const QString& text);

// Row 52 of the poster's listing edited through the dialog: Apply writes the fragment and the policy
// text, "No Returns" empties both, Cancel leaves them.
void applyreturnpolicy();

} // namespace bm
