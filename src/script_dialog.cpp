/*
 * Maps each kind of page box to its title and buttons, or to a look that leaves the box to the
 * engine.
 */
#include "script_dialog.hpp"

#include "app_identity.hpp"

namespace vesk {

script_dialog_look look_of(script_dialog_kind kind) {
    constexpr dialog_button cancel{" 取消 ", dialog_answer::cancel};
    constexpr dialog_button ok{" 确定 ", dialog_answer::ok};
    switch (kind) {
    case script_dialog_kind::alert:
        return {true, identity::product_name, false, {ok}};
    case script_dialog_kind::confirm:
        return {true, identity::product_name, true, {cancel, ok}};
    // An empty look: with shown_by_app false there are no buttons.
    case script_dialog_kind::prompt:
    case script_dialog_kind::before_unload:
        break;
    }
    return {false, {}, false, {}};
}

} // namespace vesk
