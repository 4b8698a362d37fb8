// The stretch of a scrolled list that is in and near its view, kept up to
// date as the area scrolls or changes size: what a windowed list draws.
// Measured at most once a frame, however many scroll events arrive.

import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'
import { viewBand, type Band } from './windowing'

export interface ViewBand {
  /** In pixels from the start of the list (not of the scrolled area). */
  band: Ref<Band>
  /** For the area's scroll event: measures at the next frame. */
  scheduleMeasure: () => void
  /** Measures now, for a scroll the code itself just made. */
  measure: () => void
}

/**
 * `offsetOf()` is where the list starts within the scrolled content of
 * `area`; `axis` says which way it scrolls.
 */
export function useViewBand(
  area: Ref<HTMLElement | null>,
  overscan: number,
  offsetOf: () => number = () => 0,
  axis: 'vertical' | 'horizontal' = 'vertical',
): ViewBand {
  const vertical = axis === 'vertical'
  // Before the first measurement (or where nothing is laid out) assume a view the size of the window.
  const windowSize = (): number => (vertical ? window.innerHeight : window.innerWidth)
  const band = ref<Band>(viewBand(0, windowSize(), overscan))

  let frame = 0
  function measure(): void {
    frame = 0
    const element = area.value
    if (!element) return
    const scroll = vertical ? element.scrollTop : element.scrollLeft
    const client = vertical ? element.clientHeight : element.clientWidth
    const next = viewBand(scroll - offsetOf(), client > 0 ? client : windowSize(), overscan)
    if (next.from !== band.value.from || next.to !== band.value.to) band.value = next
  }

  function scheduleMeasure(): void {
    if (frame === 0) frame = requestAnimationFrame(measure)
  }

  let observer: ResizeObserver | null = null
  onMounted(() => {
    measure()
    if (area.value) {
      observer = new ResizeObserver(scheduleMeasure)
      observer.observe(area.value)
    }
  })

  onBeforeUnmount(() => {
    observer?.disconnect()
    cancelAnimationFrame(frame)
  })

  return { band, scheduleMeasure, measure }
}
