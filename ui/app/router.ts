// Client-side routes: real URL paths (history mode). The host answers any
// path that is no asset with index.html, so a reload reopens the route.

import {
  createRouter,
  createWebHistory,
  type Router,
  type RouteRecordRaw,
  type RouterHistory,
} from 'vue-router'
import DashboardPage from '../dashboard/DashboardPage.vue'
import NotesPage from '../notes/NotesPage.vue'
import PlansPage from '../plans/PlansPage.vue'
import SystemSettingsPage from '../settings/SystemSettingsPage.vue'
import TodoPage from '../todo/TodoPage.vue'
import TrashPage from '../trash/TrashPage.vue'

// No catch-all: an unknown path shows the frame with an empty content area.
export const routes: RouteRecordRaw[] = [
  { path: '/', name: 'dashboard', component: DashboardPage },
  // `date` (YYYY-MM-DD) opens the page on that day's cards, as the dashboard's
  // " 查看全部 " under a shortened agenda does.
  {
    path: '/todo',
    name: 'todo',
    component: TodoPage,
    props: (route) => ({ date: typeof route.query.date === 'string' ? route.query.date : '' }),
  },
  { path: '/notes', name: 'notes', component: NotesPage },
  { path: '/plans', name: 'plans', component: PlansPage },
  { path: '/system-settings', name: 'system-settings', component: SystemSettingsPage },
  { path: '/trash', name: 'trash', component: TrashPage },
]

export function createAppRouter(history: RouterHistory = createWebHistory()): Router {
  return createRouter({ history, routes })
}
