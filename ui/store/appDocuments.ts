// The two documents AppStore holds: the settings record and the notes.

import { documents } from './documents'

export {
  NOTES_FAILURE,
  SETTINGS_FAILURE,
  parseStoredNotes,
  parseStoredSettings,
} from './appParsers'

export const settingsDocument = documents.systemSettings
export const notesDocument = documents.notes
