#include "platform/message_box.h"
#include "platform/sdl/sdl_internal.h"

#include <SDL.h>

#include <cstdio>

namespace platform {

namespace {
enum ButtonId { kYes = 1, kNo = 2, kOk = 3 };

// SDL knows three icons; a question is shown as information.
Uint32 iconFlags(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Stop:
        return SDL_MESSAGEBOX_ERROR;
    case MessageIcon::Exclamation:
        return SDL_MESSAGEBOX_WARNING;
    case MessageIcon::Question:
    case MessageIcon::Information:
        return SDL_MESSAGEBOX_INFORMATION;
    case MessageIcon::None:
        break;
    }
    return 0;
}
} // namespace

MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons,
                             MessageIcon icon) {
    const SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kYes, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kNo, "No"},
    };
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kOk,
         "OK"},
    };
    bool question = buttons == MessageButtons::YesNo;
    SDL_MessageBoxData data{};
    data.flags = iconFlags(icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.title = caption;
    data.message = text;
    data.numbuttons = question ? 2 : 1;
    data.buttons = question ? yesNo : ok;

    // Once the game is quitting no box holds it up; what an OK box had to
    // say still reaches stderr.
    auto unanswered = [&](MessageAnswer answer) {
        if (!question) {
            std::fprintf(stderr, "%s: %s\n", caption, text);
        }
        return answer;
    };
    if (sdl::quitRequested()) {
        return unanswered(MessageAnswer::Quit);
    }
    int chosen = -1;
    const int shown = sdl::runBox([&] { return SDL_ShowMessageBox(&data, &chosen); });
    if (sdl::quitRequested()) {
        return unanswered(MessageAnswer::Quit);
    }
    if (shown != 0) {
        return unanswered(MessageAnswer::Failed);
    }
    switch (chosen) {
    case kYes:
        return MessageAnswer::Yes;
    case kNo:
        return MessageAnswer::No;
    case kOk:
        return MessageAnswer::Ok;
    default:
        // No button: the window manager closed the box, which asks the
        // game to quit as closing its window does.
        sdl::requestQuitFromBox();
        return unanswered(MessageAnswer::Quit);
    }
}

} // namespace platform
