// An Enter that only confirms an input-method candidate (pinyin and the like)
// must not also submit or add anything.
export function isImeCommit(event: KeyboardEvent): boolean {
  return event.isComposing || event.keyCode === 229
}
