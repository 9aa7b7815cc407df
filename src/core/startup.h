#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace bm {

// How the program's start-up (initprogram, src/start/) ended.
enum class StartupResult {
    Ready,          // every step ran; the main window may be shown
    Declined,       // the disclaimer was declined: end without saving anything
    Failed,         // a step failed (the seller was told, or is told the outcome's failure); end without saving
};
struct StartupOutcome {
    StartupResult result = StartupResult::Ready;
    // Failed by an error no step told: its description, for "Error Initializing! Reboot" (error 5).
    std::optional<QString> failure;
};

// A start-up step that told the seller why it cannot go on and asked the program to end: the
// start-up stops there without a message of its own.
class StartupStepEnded : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The window caption: the product name and a notice ending with the current year.
QString maincaption();

// The split position for a main window inner height in twips: height / 2.6 rounded halves to even,
// or the stored value when the window is 1000 twips high or less.
int startsplitposition(int innerHeightTwips, int stored);

} // namespace bm
