#include "platform/message_box.h"
#include "platform/win32/win32_internal.h"

#include <windows.h>

#include <cstdio>

namespace platform {

namespace {
UINT iconFlags(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Question:
        return MB_ICONQUESTION;
    case MessageIcon::Exclamation:
        return MB_ICONEXCLAMATION;
    case MessageIcon::Stop:
        return MB_ICONSTOP;
    case MessageIcon::Information:
        return MB_ICONINFORMATION;
    case MessageIcon::None:
        break;
    }
    return 0;
}
} // namespace

MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons,
                             MessageIcon icon) {
    bool question = buttons == MessageButtons::YesNo;
    // Once the game is quitting no box holds it up; what an OK box had to
    // say still reaches stderr.
    auto unanswered = [&](MessageAnswer answer) {
        if (!question) {
            std::fprintf(stderr, "%s: %s\n", caption, text);
        }
        return answer;
    };
    if (win32::quitRequested()) {
        return unanswered(MessageAnswer::Quit);
    }
    UINT flags = (question ? MB_YESNO : MB_OK) | iconFlags(icon);
    const int chosen = MessageBoxA(nullptr, text, caption, flags);
    // The quit message posted from the console ends the box's loop.
    if (win32::quitRequested()) {
        return unanswered(MessageAnswer::Quit);
    }
    switch (chosen) {
    case IDYES:
        return MessageAnswer::Yes;
    case IDNO:
        return MessageAnswer::No;
    case IDCANCEL: // Escape, where the system lets it close a yes/no box
        return question ? MessageAnswer::No : MessageAnswer::Ok;
    case IDOK:
        return MessageAnswer::Ok;
    default:
        // The box could not be shown.
        return unanswered(MessageAnswer::Failed);
    }
}

} // namespace platform
