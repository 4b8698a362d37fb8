// Keys that belong to an input method. While pinyin or another input method
// is composing, Enter only confirms a candidate: it must not also submit,
// add or search. WebKit may end the composition before the keydown of that
// Enter arrives, so the key code 229 it still carries counts as well.

export function isImeCommit(event: KeyboardEvent): boolean {
  return event.isComposing || event.keyCode === 229
}
