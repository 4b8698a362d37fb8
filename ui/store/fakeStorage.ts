// Test support: an in-memory Web Storage that can be told to refuse writes,
// installed in place of localStorage with `vi.stubGlobal`.

export class FakeStorage implements Storage {
  private readonly items = new Map<string, string>()

  /** When set and it returns an error for a key, writes to that key throw it. */
  refuse: ((key: string) => unknown) | null = null

  get length(): number {
    return this.items.size
  }

  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null
  }

  getItem(key: string): string | null {
    return this.items.get(key) ?? null
  }

  setItem(key: string, value: string): void {
    const error = this.refuse?.(key)
    if (error) throw error
    this.items.set(key, String(value))
  }

  removeItem(key: string): void {
    this.items.delete(key)
  }

  clear(): void {
    this.items.clear()
  }

  keys(): string[] {
    return [...this.items.keys()]
  }
}

export function quotaExceeded(): DOMException {
  return new DOMException('The quota has been exceeded.', 'QuotaExceededError')
}
