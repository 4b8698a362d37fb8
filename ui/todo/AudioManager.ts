// The one sound player of the UI: one audio element per asset path, so a
// sound started again while it plays restarts instead of playing twice.
//
// WebKit's media stack cannot read the app's own URL scheme, so each asset is
// fetched through the page and handed to its element as a blob URL.
//
// Preloading only fetches the bytes; the element gets its source at the first
// play. A media pipeline that is still starting up when the document goes
// (a reload right after start) can deadlock the web process, so none is
// started before a sound is actually wanted.

export class AudioManager {
  private static instance: AudioManager | null = null

  /** One element per path; entries are never evicted. */
  readonly audioCache = new Map<string, HTMLAudioElement>()
  /** The pending or finished load of each path: its blob URL. */
  private readonly loads = new Map<string, Promise<string>>()

  static getInstance(): AudioManager {
    AudioManager.instance ??= new AudioManager()
    return AudioManager.instance
  }

  /** The element for `path`; the first request starts loading it and returns at once. */
  preloadAudio(path: string): HTMLAudioElement {
    let audio = this.audioCache.get(path)
    if (!audio) {
      audio = new Audio()
      audio.preload = 'auto'
      this.audioCache.set(path, audio)
    }
    if (!this.loads.has(path)) this.startLoad(path)
    return audio
  }

  /** Rewinds and plays the sound at full volume; settles once playback has started. */
  async playAudio(path: string): Promise<void> {
    const audio = this.preloadAudio(path)
    try {
      const source = await this.loads.get(path)
      if (source !== undefined && audio.src !== source) audio.src = source
      audio.currentTime = 0
      audio.volume = 1.0
      await audio.play()
    } catch (error) {
      console.error('播放音频失败:', error)
      throw error
    }
  }

  private startLoad(path: string): void {
    const load = fetch(path)
      .then((response) => {
        if (!response.ok) throw new Error(`加载 ${path} 失败：HTTP ${response.status}`)
        return response.blob()
      })
      .then((blob) => URL.createObjectURL(blob))
    this.loads.set(path, load)
    // A failed load is tried again by the next play, on the same element.
    load.catch((error: unknown) => {
      this.loads.delete(path)
      console.error('加载音频失败:', error)
    })
  }
}
