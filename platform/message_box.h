// Modal message boxes: the start question, failure reports and shutdown
// errors. Called by the shell on the main thread only, before the message
// loop runs or after it has ended (and for failures during start-up).
#pragma once

namespace platform {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Question, Exclamation, Stop, Information };
// `Failed` is what a box that could not be shown returns: nobody answered,
// and the caller decides what that means. `Quit` is what a box returns when
// the program was asked to end while it was up, or before it could be shown:
// a quit signal (SIGINT, SIGTERM; on Windows the console's Ctrl+C or close)
// or, where the system allows it, the box closed by the window manager. The
// box is gone by then, and the next getEvent() of the message loop reports
// a Close: the caller goes on as quickly as it can to the orderly quit.
enum class MessageAnswer { Failed, Ok, Yes, No, Quit };

// Shows `text` under `caption` and waits for a button. Return picks the first
// button (Yes or OK), Escape picks No (or OK). When an OK box cannot be shown,
// or goes without its OK, its caption and text go to stderr so the message
// is not lost; a question that cannot be shown prints nothing, as the caller
// says what it did instead. Once a quit was asked for, no box is shown any
// more: each returns Quit at once.
MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons,
                             MessageIcon icon);

} // namespace platform
