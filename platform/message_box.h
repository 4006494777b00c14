// Modal message boxes: the start question, failure reports and shutdown
// errors. Called by the shell on the main thread only, before the message
// loop runs or after it has ended (and for failures during start-up).
#pragma once

namespace platform {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Question, Exclamation, Stop, Information };
// `Failed` is what a box that could not be shown returns: nobody answered,
// and the caller decides what that means.
enum class MessageAnswer { Failed, Ok, Yes, No };

// Shows `text` under `caption` and waits for a button. Return picks the first
// button (Yes or OK), Escape picks No (or OK). When an OK box cannot be shown
// its caption and text go to stderr so the message is not lost; a question
// that cannot be shown prints nothing, as the caller says what it did instead.
MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons,
                             MessageIcon icon);

} // namespace platform
