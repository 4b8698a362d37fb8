#pragma once

#include <string_view>

namespace vesk::bridge {

// Name of the page-to-host message channel.
inline constexpr std::string_view channel_name = "veskBridge";

// Runs before any page script of a UI document and installs the frozen
// `window.veskBridge` object. Calls travel as JSON text; the host answers
// with the command's result, or an error text the promise rejects with.
inline constexpr std::string_view page_script = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.veskBridge;
  if (!channel || window.veskBridge) return;
  const post = channel.postMessage.bind(channel);
  const invoke = (cmd, args = {}, options) =>
    post(JSON.stringify({ cmd: String(cmd), args, options: options === undefined ? null : options }))
      .catch((error) => Promise.reject(error instanceof Error ? error.message : error));
  Object.defineProperty(window, 'veskBridge', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();)JS";

} // namespace vesk::bridge
