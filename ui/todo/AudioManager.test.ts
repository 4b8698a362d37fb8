import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { AudioManager } from './AudioManager'

function deferred<T>() {
  let resolve!: (value: T) => void
  let reject!: (error: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

function wavResponse(): Response {
  return new Response(new Blob([new Uint8Array([82, 73, 70, 70])], { type: 'audio/wav' }))
}

describe('AudioManager', () => {
  let play: ReturnType<typeof vi.fn>
  let createObjectURL: ReturnType<typeof vi.fn>

  beforeEach(() => {
    play = vi.fn(() => Promise.resolve())
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(play as () => Promise<void>)
    vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => undefined)
    createObjectURL = vi.fn(() => 'blob:vesk/1')
    vi.stubGlobal('URL', Object.assign(URL, { createObjectURL }))
    vi.spyOn(console, 'error').mockImplementation(() => undefined)
  })

  afterEach(() => {
    vi.restoreAllMocks()
    vi.unstubAllGlobals()
  })

  it('is one instance', () => {
    expect(AudioManager.getInstance()).toBe(AudioManager.getInstance())
  })

  it('keeps one element per path, fetched once, playing from a blob URL', async () => {
    const fetchMock = vi.fn((_path: string) => Promise.resolve(wavResponse()))
    vi.stubGlobal('fetch', fetchMock)
    const audio = new AudioManager()
    const first = audio.preloadAudio('/sounds/dingdong.wav')
    expect(audio.preloadAudio('/sounds/dingdong.wav')).toBe(first)
    expect(audio.preloadAudio('/sounds/other.wav')).not.toBe(first)
    await Promise.resolve()
    // Preloading fetches the bytes but starts no media pipeline.
    expect(first.getAttribute('src')).toBeNull()
    await audio.playAudio('/sounds/dingdong.wav')
    expect(fetchMock.mock.calls.map((call) => call[0])).toEqual([
      '/sounds/dingdong.wav',
      '/sounds/other.wav',
    ])
    expect(first.src).toBe('blob:vesk/1')
    expect(audio.audioCache.size).toBe(2)
  })

  it('waits for the load before it rewinds and plays at full volume', async () => {
    const response = deferred<Response>()
    vi.stubGlobal(
      'fetch',
      vi.fn(() => response.promise),
    )
    const audio = new AudioManager()
    const element = audio.preloadAudio('/a.wav')
    element.currentTime = 3
    element.volume = 0.2
    const playing = audio.playAudio('/a.wav')
    await Promise.resolve()
    expect(play).not.toHaveBeenCalled()
    response.resolve(wavResponse())
    await playing
    expect(play).toHaveBeenCalledTimes(1)
    expect(element.currentTime).toBe(0)
    expect(element.volume).toBe(1)
  })

  it('restarts the same element when played twice', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(() => Promise.resolve(wavResponse())),
    )
    const audio = new AudioManager()
    await Promise.all([audio.playAudio('/a.wav'), audio.playAudio('/a.wav')])
    expect(play).toHaveBeenCalledTimes(2)
    expect(new Set(play.mock.contexts).size).toBe(1)
  })

  it('logs refused playback and fails with the same error', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(() => Promise.resolve(wavResponse())),
    )
    const refusal = new DOMException('not allowed', 'NotAllowedError')
    play.mockImplementation(() => Promise.reject(refusal))
    const audio = new AudioManager()
    await expect(audio.playAudio('/a.wav')).rejects.toBe(refusal)
    expect(console.error).toHaveBeenCalledWith('播放音频失败:', refusal)
  })

  it('loads again after a failed load, into the same element', async () => {
    const fetchMock = vi
      .fn()
      .mockResolvedValueOnce(new Response('', { status: 404 }))
      .mockResolvedValue(wavResponse())
    vi.stubGlobal('fetch', fetchMock)
    const audio = new AudioManager()
    const element = audio.preloadAudio('/a.wav')
    await expect(audio.playAudio('/a.wav')).rejects.toThrow('404')
    await audio.playAudio('/a.wav')
    expect(fetchMock).toHaveBeenCalledTimes(2)
    expect(audio.preloadAudio('/a.wav')).toBe(element)
    expect(play).toHaveBeenCalledTimes(1)
  })
})
