// What the dashboard reads and writes: the stored `todoList` as it is in memory.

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

export function saveTodoCopy(cards: readonly unknown[]): Promise<boolean> {
  return todoListDocument.save([...cards])
}
