#include "platform/host_page.h"
#include "platform/message_box.h"

#include <emscripten/emscripten.h>

// The page's side of these calls is its script (app/web/index.html):
// Module.showMessage, Module.offerDownload, Module.sessionEnded and
// Module.keepUserFiles.
namespace platform {

// A page cannot wait for an answer in the middle of a frame: a note is shown
// on the page and the program goes on at once. A question is asked by the
// page itself before the game starts, so one asked here cannot be answered.
MessageAnswer showMessageBox(const char* text, const char* caption, MessageButtons buttons,
                             MessageIcon) {
    if (buttons == MessageButtons::YesNo) {
        return MessageAnswer::Failed;
    }
    EM_ASM({ Module.showMessage(UTF8ToString($0), UTF8ToString($1)); }, caption, text);
    return MessageAnswer::Ok;
}

void offerDownload(const std::string& path, const std::string& name, const std::string& label) {
    EM_ASM({ Module.offerDownload(UTF8ToString($0), UTF8ToString($1), UTF8ToString($2)); },
           path.c_str(), name.c_str(), label.c_str());
}

void showSessionEnded(const std::string& text) {
    EM_ASM({ Module.sessionEnded(UTF8ToString($0)); }, text.c_str());
}

void keepUserFiles() {
    EM_ASM({ Module.keepUserFiles(); });
}

} // namespace platform
