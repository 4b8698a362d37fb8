// CPU time of a process as the kernel counts it, for the benchmarks that
// compare CPU rather than wall time (load changes it far less).

import { readFileSync } from 'node:fs'

/** User + system CPU ticks (USER_HZ) of `pid`; 0 once it has gone. */
export function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
    return Number(fields[11]) + Number(fields[12]) // utime + stime
  } catch {
    return 0
  }
}
