#pragma once

#include "sim/site.h"

#include <QString>

namespace bm::sim {

// How eBay's item pages write what the table's markers cut.

// The row with its own sample address (the page where the contract test finds its markers).
VarsRow withSample(VarsRow row, const QString& sample);
// A single value: <SPAN class="key"><I>value</I></SPAN>, written only when there is a value.
VarsRow leaf(const QString& key, const QString& sample = QString());
QString leafText(const QString& key, const QString& value);
// A part of the page that holds values of its own: <DIV class="key"><!--key-->...<!--key end-->.
VarsRow part(const QString& key, const QString& sample = QString());
QString partText(const QString& key, const QString& content);

} // namespace bm::sim
