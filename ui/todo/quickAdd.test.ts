import { describe, expect, it } from 'vitest'
import {
  parseQuickAdd,
  quickAddComplaint,
  quickAddDrafts,
  readNumber,
  type QuickAddChipKind,
} from './quickAdd'
import type { TodoDraft } from './types'

// Wednesday 2025-05-07, 10:00 local time.
const NOW = new Date(2025, 4, 7, 10, 0, 0)

/** The card one line makes: [type, datetime, day of week or month, title]. */
function card(line: string, dropped: QuickAddChipKind[] = []) {
  const parse = parseQuickAdd(line, NOW, new Set(dropped))
  return quickAddDrafts(parse, NOW, true).map((draft) => [
    draft.type,
    draft.datetime,
    draft.dayOfWeek ?? draft.dayOfMonth ?? null,
    draft.title,
  ])
}

describe('parseQuickAdd: each phrase → the card it makes (now: Wed 2025-05-07 10:00)', () => {
  it.each<[string, string, string, number | null, string]>([
    // dates
    ['今天 15:30 电话', 'normal', '2025-05-07 15:30:00', null, '电话'],
    ['明天下午3点 开会', 'normal', '2025-05-08 15:00:00', null, '开会'],
    ['后天晚上8点 看电影', 'normal', '2025-05-09 20:00:00', null, '看电影'],
    ['大后天 上午10点 体检', 'normal', '2025-05-10 10:00:00', null, '体检'],
    ['周五 交报告', 'normal', '2025-05-09 09:00:00', null, '交报告'],
    ['周三 10:30 复盘', 'normal', '2025-05-07 10:30:00', null, '复盘'],
    ['星期一 9点 例会', 'normal', '2025-05-12 09:00:00', null, '例会'],
    ['周日 打扫', 'normal', '2025-05-11 09:00:00', null, '打扫'],
    ['下周三 上午10点 评审', 'normal', '2025-05-14 10:00:00', null, '评审'],
    ['下周日 爬山', 'normal', '2025-05-18 09:00:00', null, '爬山'],
    ['5月20日 生日', 'normal', '2025-05-20 09:00:00', null, '生日'],
    ['3月1日 续费', 'normal', '2026-03-01 09:00:00', null, '续费'],
    ['十二月二十五日 圣诞', 'normal', '2025-12-25 09:00:00', null, '圣诞'],
    ['20号 交房租', 'normal', '2025-05-20 09:00:00', null, '交房租'],
    ['5号 交水费', 'normal', '2025-06-05 09:00:00', null, '交水费'],
    ['31号 对账', 'normal', '2025-05-31 09:00:00', null, '对账'],
    // times
    ['下午3点 开会', 'normal', '2025-05-07 15:00:00', null, '开会'],
    ['3点 开会', 'normal', '2025-05-07 15:00:00', null, '开会'],
    ['早上6点 晨跑', 'normal', '2025-05-08 06:00:00', null, '晨跑'],
    ['明天3点半 面试', 'normal', '2025-05-08 15:30:00', null, '面试'],
    ['明天下午3点半 开会', 'normal', '2025-05-08 15:30:00', null, '开会'],
    ['明天 15:30 开会', 'normal', '2025-05-08 15:30:00', null, '开会'],
    ['明天 9点一刻 站会', 'normal', '2025-05-08 09:15:00', null, '站会'],
    ['明天 十点 买菜', 'normal', '2025-05-08 10:00:00', null, '买菜'],
    ['今晚8点 追剧', 'normal', '2025-05-07 20:00:00', null, '追剧'],
    ['明早 8点 赶飞机', 'normal', '2025-05-08 08:00:00', null, '赶飞机'],
    ['明天中午 聚餐', 'normal', '2025-05-08 12:00:00', null, '聚餐'],
    ['9点 写日报', 'normal', '2025-05-08 09:00:00', null, '写日报'],
    // repeats
    ['每天 8点 跑步', 'day', '08:00:00', null, '跑步'],
    ['每日 吃药', 'day', '09:00:00', null, '吃药'],
    ['每周一 9点 例会', 'week', '09:00:00', 1, '例会'],
    ['每周日晚上8点 周报', 'week', '20:00:00', 0, '周报'],
    ['每周一3点 例会', 'week', '15:00:00', 1, '例会'],
    ['每月15号 还款', 'month', '09:00:00', 15, '还款'],
    ['每月1日 上午10点 交房租', 'month', '10:00:00', 1, '交房租'],
    // deadlines
    ['周五前 交报告', 'normal', '2025-05-09 18:00:00', null, '交报告'],
    ['明天下午3点前 交材料', 'normal', '2025-05-08 15:00:00', null, '交材料'],
    ['今天之前 报销', 'normal', '2025-05-07 18:00:00', null, '报销'],
    // nothing said: due now, as the full dialog would make it
    ['买牛奶', 'normal', '2025-05-07 10:00:00', null, '买牛奶'],
    // phrases in the middle, and words that are no dates
    ['跟产品 明天下午3点 开会', 'normal', '2025-05-08 15:00:00', null, '跟产品 开会'],
    ['坐1号线 明天', 'normal', '2025-05-08 09:00:00', null, '坐1号线'],
    ['开会，明天', 'normal', '2025-05-08 09:00:00', null, '开会'],
  ])('%s → %s %s %s "%s"', (line, type, datetime, day, title) => {
    expect(card(line)).toEqual([[type, datetime, day, title]])
  })

  it('工作日 makes one card due Monday to Friday', () => {
    expect(card('工作日 9点 站会')).toEqual([['week', '09:00:00', 1, '站会']])
    const [draft] = quickAddDrafts(parseQuickAdd('工作日 9点 站会', NOW), NOW, true)
    expect(draft.weekdays).toEqual([1, 2, 3, 4, 5])
  })

  // The schedule members of the draft, as the dialog would write them.
  it.each<[string, Partial<TodoDraft>, string, string]>([
    ['每两天 浇花', { type: 'day', interval: 2, startDate: '2025-05-07' }, '每2天', '浇花'],
    ['每3日 8点 换药', { type: 'day', interval: 3, startDate: '2025-05-07' }, '每3天', '换药'],
    [
      '每周一三五 7点 健身',
      { type: 'week', dayOfWeek: 1, weekdays: [1, 3, 5] },
      '每周一、三、五',
      '健身',
    ],
    [
      '每周六、日 10点 带娃',
      { type: 'week', dayOfWeek: 6, weekdays: [6, 0] },
      '每周六、日',
      '带娃',
    ],
    ['每周一3点 例会', { type: 'week', dayOfWeek: 1 }, '每周一', '例会'],
    [
      '每两周周三 复盘',
      { type: 'week', dayOfWeek: 3, interval: 2, startDate: '2025-05-07' },
      '每2周的周三',
      '复盘',
    ],
    [
      '每2周的周一 周会',
      { type: 'week', dayOfWeek: 1, interval: 2, startDate: '2025-05-07' },
      '每2周的周一',
      '周会',
    ],
    ['每月最后一天 对账', { type: 'month', dayOfMonth: -1 }, '每月最后一天', '对账'],
    ['每个月月底 交房租', { type: 'month', dayOfMonth: -1 }, '每月最后一天', '交房租'],
    [
      '每3个月1号 体检',
      { type: 'month', dayOfMonth: 1, interval: 3, startDate: '2025-05-07' },
      '每3个月1号',
      '体检',
    ],
    ['每年3月5日 纪念日', { type: 'year', dayOfMonth: 5, month: 3 }, '每年3月5日', '纪念日'],
    ['每年二月二十九号 生日', { type: 'year', dayOfMonth: 29, month: 2 }, '每年2月29日', '生日'],
  ])('%s → %o, read as %s', (line, schedule, label, title) => {
    const parse = parseQuickAdd(line, NOW)
    expect(parse.chips.find((chip) => chip.kind === 'repeat')?.label).toBe(label)
    const [draft] = quickAddDrafts(parse, NOW, false)
    const { tasks: _tasks, datetime: _datetime, title: made, ...rest } = draft
    expect([rest, made]).toEqual([schedule, title])
  })

  it.each(['每年2月30日 无此日', '每0天 不算', '每月32号 不算'])('%s is no repeat', (line) => {
    expect(parseQuickAdd(line, NOW).repeat).toBeNull()
  })

  it('shows what it understood as chips over the phrases they came from', () => {
    const line = '明天下午3点 开会'
    const parse = parseQuickAdd(line, NOW)
    expect(
      parse.chips.map((chip) => [chip.kind, chip.label, line.slice(chip.start, chip.end)]),
    ).toEqual([
      ['date', '5月8日 周四', '明天'],
      ['time', '15:00', '下午3点'],
    ])
    expect(
      parseQuickAdd('每周一 9点 例会', NOW).chips.map((chip) => [chip.kind, chip.label]),
    ).toEqual([
      ['repeat', '每周一'],
      ['time', '09:00'],
    ])
    expect(parseQuickAdd('周五前 交报告', NOW).chips[0].label).toBe('截止 5月9日 周五')
  })

  it.each<[string, QuickAddChipKind[], string, string]>([
    ['明天下午3点 开会', ['date'], '2025-05-07 15:00:00', '明天 开会'],
    ['明天下午3点 开会', ['time'], '2025-05-08 09:00:00', '下午3点 开会'],
    ['每天 8点 跑步', ['repeat'], '2025-05-08 08:00:00', '每天 跑步'],
  ])('%s without its %s chip → %s "%s"', (line, dropped, datetime, title) => {
    const [[, stored, , kept]] = card(line, dropped)
    expect([stored, kept]).toEqual([datetime, title])
  })

  it('the first phrase of each kind counts; a later one stays in the title', () => {
    expect(card('明天 3点 到 5点 值班')).toEqual([
      ['normal', '2025-05-08 15:00:00', null, '到 5点 值班'],
    ])
  })
})

describe('quickAddDrafts and quickAddComplaint', () => {
  it('the title is the first task only while mirroring is on', () => {
    const parse = parseQuickAdd('明天 开会', NOW)
    expect(quickAddDrafts(parse, NOW, true)[0].tasks).toEqual([
      { content: '开会', completed: false },
    ])
    expect(quickAddDrafts(parse, NOW, false)[0].tasks).toEqual([])
  })

  it.each([
    ['明天下午3点', '请输入待办标题'],
    ['   ', '请输入待办标题'],
    ['明天 一二三四五六七八九十一二三四五六七', '标题不能超过16个字符（现在17个）'],
    ['明天 一二三四五六七八九十一二三四五六', null],
  ])('%s → %s', (line, complaint) => {
    expect(quickAddComplaint(parseQuickAdd(line, NOW))).toBe(complaint)
  })
})

describe('readNumber', () => {
  it.each([
    ['3', 3],
    ['15', 15],
    ['三', 3],
    ['两', 2],
    ['十', 10],
    ['十五', 15],
    ['二十', 20],
    ['三十一', 31],
    ['十十', null],
    ['一二', null],
  ])('%s → %s', (text, value) => {
    expect(readNumber(text)).toBe(value)
  })
})
