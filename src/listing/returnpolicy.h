#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// A listing's return policy: row 52 holds the seller's policy text (column 1) and the sell-form
// attributes of the return period and the refund kind (column 2),
// "&attr2135_3803=32040&attr2135_3804=[DAYS]&attr2135_3805=[SPEC]"; an empty code cell means no
// return policy.

// The return periods offered ("3 Days" not for the UK site) and the refund kinds, in order.
QStringList returnperiods(bool uk);
QStringList returnrefunds();
inline constexpr int kReturnPolicyTextLimit = 500;
// The fragment of a period and a refund kind as the lists name them.
QString returnpolicystring(const QString& period, const QString& refund);

} // namespace bm
