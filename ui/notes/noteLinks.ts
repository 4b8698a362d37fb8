// Links inside a rendered note never move the app: web and mail addresses go
// to the user's browser (the host hands any top-level navigation to such an
// address to the desktop and keeps the page), a "#heading" link scrolls
// within the note, and anything else does nothing.

export type LinkAction =
  { kind: 'browser'; url: string } | { kind: 'heading'; id: string } | { kind: 'none' }

const WEB_ADDRESS = /^(https?:\/\/|mailto:)/i

/** Whether a note may keep `href` on a link at all. */
export function isKeptLinkAddress(href: string): boolean {
  const address = href.trim()
  return WEB_ADDRESS.test(address) || address.startsWith('#')
}

export function linkAction(href: string | null): LinkAction {
  const address = (href ?? '').trim()
  if (WEB_ADDRESS.test(address)) return { kind: 'browser', url: address }
  if (address.startsWith('#') && address.length > 1) {
    let id = address.slice(1)
    try {
      id = decodeURIComponent(id)
    } catch {
      // Not percent-encoded after all: use it as written.
    }
    return { kind: 'heading', id }
  }
  return { kind: 'none' }
}

function openInBrowser(url: string): void {
  window.location.assign(url)
}

/**
 * Click handler for an element holding rendered notes: takes over every
 * link click inside it.
 */
export function followNoteLink(
  event: MouseEvent,
  open: (url: string) => void = openInBrowser,
): void {
  const target = event.target
  if (!(target instanceof Element)) return
  const link = target.closest('a')
  const box = event.currentTarget
  if (!link || !(box instanceof Element) || !box.contains(link)) return
  event.preventDefault()
  const action = linkAction(link.getAttribute('href') ?? link.getAttribute('xlink:href'))
  if (action.kind === 'browser') open(action.url)
  else if (action.kind === 'heading') {
    const heading = Array.from(box.querySelectorAll('[id]')).find((el) => el.id === action.id)
    heading?.scrollIntoView({ behavior: 'smooth', block: 'start' })
  }
}
