#pragma once
// The page's blocking boxes (alert, confirm) as the app shows them: an app
// dialog titled with the app's name and with Chinese buttons, instead of the
// engine's own box titled with the page address and English buttons.

#include <string_view>
#include <vector>

namespace vesk {

enum class script_dialog_kind { alert, confirm, prompt, before_unload };

enum class dialog_answer { cancel, ok };

struct dialog_button {
    std::string_view label;
    dialog_answer answer;
};

struct script_dialog_look {
    // False: the engine shows the box itself (the UI never asks for these).
    bool shown_by_app;
    std::string_view title;
    // A question starts with the focus on " 取消 ", so a plain Enter never answers it.
    bool question;
    std::vector<dialog_button> buttons; // left to right
};

script_dialog_look look_of(script_dialog_kind kind);

} // namespace vesk
