// Tag rules of the note form. Tags are exact texts: blanks are kept.

export interface TagEntry {
  selected: string[]
  /** The text left in the new-tag box. */
  typed: string
}

/** Appends the typed text and clears the box, unless it is empty or already selected. */
export function addTypedTag(selected: readonly string[], typed: string): TagEntry {
  if (typed === '' || selected.includes(typed)) return { selected: [...selected], typed }
  return { selected: [...selected, typed], typed: '' }
}

/** The tag index without the tags already selected, in index order. */
export function availableTags(tagIndex: readonly string[], selected: readonly string[]): string[] {
  return tagIndex.filter((tag) => !selected.includes(tag))
}
