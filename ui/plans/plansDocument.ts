// The stored `plans` document.

import { defineDocument } from '../store/document'
import { parsePlans, type Plan } from './plans'

export const plansDocument = defineDocument<readonly Plan[]>(
  'plans',
  (value) => {
    const plans = parsePlans(value)
    return plans === null
      ? { ok: false, error: new TypeError('the stored value is not a list of plans') }
      : { ok: true, value: plans }
  },
  'Failed to parse plans:',
)
