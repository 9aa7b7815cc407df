#pragma once

namespace bm {

// Buttons, icons and answers of a message box, numbered as the program has always numbered them.
// They are the words of every prompt, also of a failure the work hands to its command (core/failure.h)
// and of an asker a command hands to the work, so they need no window library.
enum class MsgButtons { OkOnly = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class MsgResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The default button of a Yes/No question whose Yes loses something (deletes, restores over): Enter,
// pressed by habit, answers No.
inline constexpr int kNoByDefault = 2;

} // namespace bm
