#pragma once

#include "core/failure.h"

#include <QString>

#include <optional>

namespace bm {

// The version the vendor's update page publishes: the text after "<strong>Current" CR LF
// "Version is " up to the next "<", trimmed. Nothing when the marker is missing (a page that
// publishes no version); a marker without a following "<" is a broken page and throws
// std::runtime_error, so that the day is not counted as checked.
std::optional<QString> publishedversion(const QString& page);

// Versions compare as texts, character code by character code ("10.0" is older than "5.61").
bool versionisnewer(const QString& published, const QString& own);

// The daily update check of every eBay sign-in: brings the eBay variables table up to date and,
// when "Check for Updates Automatically" is on, reads the vendor's update page once a day. Answers
// the notice for the seller ("Please Update your Brindlemark!") when a newer program is published,
// leading to the vendor's update page (opened after it), and the sign-in must fail; nothing otherwise.
std::optional<Failure> checkforupdate();

} // namespace bm
