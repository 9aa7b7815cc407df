#pragma once

// How GoogleTest shows the program's value types in a failure message (found by argument-dependent
// look-up): "1234 cents" instead of the object's bytes.

#include "platform/money.h"
#include "platform/twips.h"

#include <ostream>

namespace bm {

inline void PrintTo(const Cents& amount, std::ostream* os)
{
    *os << amount.count() << " cents (" << amount.text().toStdString() << ")";
}

inline void PrintTo(const Rate& rate, std::ostream* os)
{
    *os << rate.millionths() << " millionths (" << rate.text().toStdString() << ")";
}

inline void PrintTo(const Twips& length, std::ostream* os)
{
    *os << length.count() << " twips";
}

} // namespace bm
