// What the dashboard reads and writes: its copy of `todoList`.

import { todoListDocument } from '../todo/todoDocument'

export interface TodoCopy {
  /** The stored list as it is, entries that are no card included. */
  cards: unknown[]
  /** False when the stored text could not be read as a list: it is never written over. */
  writable: boolean
}

export function loadTodoCopy(): TodoCopy {
  const read = todoListDocument.loadLogged()
  switch (read.kind) {
    case 'absent':
      return { cards: [], writable: true }
    case 'unreadable':
      return { cards: [], writable: false }
    case 'ok':
      return { cards: read.value, writable: true }
  }
}

export function saveTodoCopy(cards: readonly unknown[]): boolean {
  return todoListDocument.save([...cards])
}
