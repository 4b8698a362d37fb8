import type { HLJSApi, LanguageFn } from 'highlight.js'
import { describe, expect, it, vi } from 'vitest'
import { createLanguageLoader, fenceLanguages } from './highlightLanguages'

describe('languages named by fences', () => {
  it.each([
    ['```Dockerfile\nFROM x\n```', ['dockerfile']],
    ['```docker\n```\n~~~ps1\n~~~\n```pwsh\n```', ['dockerfile', 'powershell']],
    ['```tex\n```\n```hs {1,3}\n```\n```scala:Main.scala\n```', ['latex', 'haskell', 'scala']],
    ['   ```nginx\n```\n    ```dart\n', ['nginx']],
    ['```\nplain\n```\n```no-such-language\n```\n`python` inline', []],
    ['text ```python mid-line', []],
  ])('%j → %j', (markdown, languages) => {
    expect(fenceLanguages(markdown)).toEqual(languages)
  })
})

describe('loading language definitions', () => {
  function fakeHljs(loaded: string[]) {
    const known = new Set(loaded)
    return {
      known,
      api: {
        getLanguage: (name: string) => (known.has(name) ? {} : undefined),
        registerLanguage: vi.fn((name: string) => known.add(name)),
      } as unknown as HLJSApi & { registerLanguage: ReturnType<typeof vi.fn> },
    }
  }
  const definition = (() => ({})) as unknown as LanguageFn

  it('loads what is missing once, embedded languages first, and says whether to render again', async () => {
    const { api } = fakeHljs(['python'])
    const loaders = {
      dockerfile: vi.fn(async () => definition),
      bash: vi.fn(async () => definition),
      python: vi.fn(async () => definition),
    }
    const loader = createLanguageLoader(api, loaders)
    await expect(loader.ensure('```dockerfile\n```\n```python\n```')).resolves.toBe(true)
    expect(api.registerLanguage.mock.calls.map((c) => c[0])).toEqual(['bash', 'dockerfile'])
    await expect(loader.ensure('```docker\n```')).resolves.toBe(false)
    expect(loaders.dockerfile).toHaveBeenCalledTimes(1)
    expect(loaders.python).not.toHaveBeenCalled()
  })

  it('shares a load in progress and tries again after a failed one', async () => {
    const { api } = fakeHljs([])
    const scala = vi
      .fn<() => Promise<LanguageFn>>()
      .mockRejectedValueOnce(new Error('missing chunk'))
      .mockResolvedValue(definition)
    const loader = createLanguageLoader(api, { scala })
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    await expect(loader.ensure('```scala\n```')).resolves.toBe(false)
    expect(error).toHaveBeenCalledTimes(1)
    const [a, b] = await Promise.all([
      loader.ensure('```scala\n```'),
      loader.ensure('```scala\n```'),
    ])
    expect([a, b]).toEqual([true, true])
    expect(scala).toHaveBeenCalledTimes(2)
    error.mockRestore()
  })
})
