#pragma once

#include <string_view>

namespace vesk::bridge {

// Name of the page-to-host message channel.
inline constexpr std::string_view channel_name = "veskBridge";

// The channel lives in a script world of its own, injected into the top
// frame only: no frame and no page script can post to it directly. The
// page's calls reach it through DOM events the two worlds share.
inline constexpr std::string_view world_name = "vesk-bridge";

// Runs in the bridge world of the top frame. Each call event carries
// {id, text}: `text` goes to the host with what this world knows of its
// frame, and the answer comes back as an event {id, ok, value | error}.
inline constexpr std::string_view world_script = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.veskBridge;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const answer = (detail) =>
    document.dispatchEvent(new CustomEvent('vesk-bridge-answer', { detail: JSON.stringify(detail) }));
  document.addEventListener('vesk-bridge-call', (event) => {
    let call;
    try {
      call = JSON.parse(String(event.detail));
    } catch (error) {
      return;
    }
    if (!call || typeof call.id !== 'number' || typeof call.text !== 'string') return;
    const id = call.id;
    post({ top: window === window.top, url: String(location.href), call: call.text }).then(
      (value) => answer({ id, ok: true, value: value === undefined ? null : value }),
      (error) => answer({ id, ok: false, error: error instanceof Error ? error.message : String(error) }),
    );
  });
})();)JS";

// Runs before any page script of a UI document and installs the frozen
// `window.veskBridge` object. Calls travel as JSON text; the host answers
// with the command's result, or an error text the promise rejects with.
inline constexpr std::string_view page_script = R"JS((() => {
  if (window.veskBridge) return;
  const pending = new Map();
  let next = 1;
  document.addEventListener('vesk-bridge-answer', (event) => {
    let answer;
    try {
      answer = JSON.parse(String(event.detail));
    } catch (error) {
      return;
    }
    const waiting = answer && pending.get(answer.id);
    if (!waiting) return;
    pending.delete(answer.id);
    if (answer.ok) waiting.resolve(answer.value);
    else waiting.reject(answer.error);
  });
  const invoke = (cmd, args = {}, options) =>
    new Promise((resolve, reject) => {
      const id = next++;
      const text = JSON.stringify({ cmd: String(cmd), args, options: options === undefined ? null : options });
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent('vesk-bridge-call', { detail: JSON.stringify({ id, text }) }));
    });
  Object.defineProperty(window, 'veskBridge', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();)JS";

} // namespace vesk::bridge
