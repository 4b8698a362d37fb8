// Where the one search reads its records: the only place that knows where
// cards, plans and notes are kept today, so a change of store touches this
// file alone.

import { plansDocument } from '../plans/plansDocument'
import { AppStore } from '../store/AppStore'
import { todoListDocument } from '../todo/todoDocument'
import { isRecord } from '../shared/isRecord'
import type { SearchCard, SearchNote, SearchPlan } from './globalSearch'

function listOf<T>(read: { kind: string; value?: unknown }): T[] {
  return read.kind === 'ok' && Array.isArray(read.value)
    ? (read.value.filter(isRecord) as unknown as T[])
    : []
}

export interface SearchSources {
  cards: SearchCard[]
  plans: SearchPlan[]
  notes: SearchNote[]
}

export function readSearchSources(): SearchSources {
  return {
    cards: listOf<SearchCard>(todoListDocument.load()),
    plans: listOf<SearchPlan>(plansDocument.load()),
    notes: AppStore.state.notes,
  }
}
