// What the settings group "同步" says: the last sync, the outcome of a round
// and the questions of the safety rules, in plain Chinese.

import { localDateTimeText } from '../shared/dateFormat'
import type { Question, RoundResult } from './syncRound'
import type { LastSync } from './syncState'

export function lastSyncText(last: LastSync | null): string {
  if (last === null) return '尚未同步'
  const time = localDateTimeText(new Date(last.at))
  if (last.from.length === 0) return `上次同步：${time}（还没有其他电脑加入）`
  return `上次同步：${time}，与 ${last.from.map((name) => `「${name}」`).join('、')}`
}

/** The line under " 立即同步 " after a round; empty when there is nothing to say. */
export function roundText(result: RoundResult | null): string {
  if (result === null || result.kind === 'ask') return ''
  if (result.kind === 'failed' || result.kind === 'refused') return result.message
  const parts: string[] = []
  const applied = result.application
  if (applied) {
    const counts = [
      applied.added > 0 ? `新增 ${applied.added} 项` : '',
      applied.changed > 0 ? `更新 ${applied.changed} 项` : '',
      applied.removed > 0 ? `${applied.removed} 项移到了回收站` : '',
      applied.revived > 0 ? `${applied.revived} 项从回收站恢复` : '',
    ].filter(Boolean)
    if (counts.length > 0) parts.push(`同步完成：${counts.join('，')}。`)
  }
  if (parts.length === 0) parts.push('同步完成。')
  return [...parts, ...result.notices].join(' ')
}

export interface QuestionText {
  title: string
  message: string
}

export function questionText(question: Question): QuestionText {
  switch (question.question) {
    case 'setUpFresh':
      return {
        title: '建立同步',
        message:
          '所选位置还没有 Vesk备忘录 的同步数据。要用这台电脑的数据在此建立同步吗？不会删除任何数据。',
      }
    case 'join':
      return {
        title: '加入同步',
        message:
          '所选位置已有其他电脑的同步数据。要加入并合并两边的数据吗？本机数据不会被删除；选择“取消”则不同步。',
      }
    case 'removals':
      return {
        title: '确认同步删除',
        message: `其他电脑上删除了 ${question.removed} 项（本机共 ${question.total} 项）。同步会把它们移到本机的回收站（保留30天）。确定继续吗？`,
      }
  }
}

export const SESSION_PASSWORD_TEXT =
  '系统钥匙环不可用：密码只在本次运行期间保存，下次启动后需要重新输入。'
