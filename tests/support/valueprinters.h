#pragma once

// How GoogleTest shows the program's value types in a failure message (found by argument-dependent
// look-up): "1234 cents" instead of the object's bytes.

#include "platform/money.h"
#include "platform/twips.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Qt's strings as their text, so that a failed comparison shows what the cells held.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        *os << (i ? ", " : "");
        PrintTo(texts[i], os);
    }
    *os << '}';
}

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
