// The five pages in the order the navigation bar shows them (plans come
// before notes); Ctrl+1 … Ctrl+5 follow the same order.

export interface NavEntry {
  label: string
  path: string
  routeName: string
}

export const NAV_ENTRIES: readonly NavEntry[] = [
  { label: '首页', path: '/', routeName: 'dashboard' },
  { label: '待办', path: '/todo', routeName: 'todo' },
  { label: '计划', path: '/plans', routeName: 'plans' },
  { label: '笔记', path: '/notes', routeName: 'notes' },
  { label: '系统设置', path: '/system-settings', routeName: 'system-settings' },
]
