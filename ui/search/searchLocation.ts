// Where a search hit lives: the card on the todo page, the plan's detail,
// the note's viewer. Both search fields (Ctrl+K, the dashboard) open hits here.

import type { RouteLocationRaw } from 'vue-router'
import type { SearchHit } from './globalSearch'

/** `text`, the search as typed, goes with a note so that the notes page shows the same search. */
export function hitLocation(hit: SearchHit, text = ''): RouteLocationRaw {
  switch (hit.kind) {
    case 'card':
      return { path: '/todo', query: { card: hit.id } }
    case 'plan':
      return { path: '/plans', query: { plan: hit.id } }
    case 'note':
      return text.trim() === ''
        ? { path: '/notes', query: { noteId: hit.id, view: '1' } }
        : { path: '/notes', query: { q: text, noteId: hit.id, view: '1' } }
  }
}
