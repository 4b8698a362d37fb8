// The stored `plans` document.

import { documents } from '../store/documents'

export const plansDocument = documents.plans
