// Test support: a valid "all-data.json" and an older stored state to import
// it over, both with Chinese text, emoji and every card type.

export function sampleAllData() {
  return {
    systemSettings: {
      siteName: '导入的便利贴 📒',
      logo: '/vesk-logo.svg',
      todoTasksWhiteBackground: true,
      navbarBackgroundColor: '#123456',
      timelineHeaderBackgroundColor: '#abcdef',
      todoListHeaderBackgroundColor: '#fedcba',
      reminderTimes: [
        { time: 1800, enabled: true },
        { time: 180, enabled: false },
      ],
      clockBackground: 'linear-gradient(135deg, #8e2de2, #4a00e0)',
      syncFirstTaskWithTitle: false,
      muteFinishedTodos: false,
      backgroundMode: true,
      remindAtDue: false,
      appearance: 'dark',
    },
    todoList: [
      {
        id: '1718000000000',
        title: '交报告 📄',
        datetime: '2024-06-10 09:00:00',
        type: 'normal',
        tasks: [
          { id: '1718000000000k3j9x', content: '写摘要', completed: true },
          { id: '1718000000001p0q2r', content: '检查格式', completed: false },
        ],
        icon: '📝',
        bgColor: '#FFD6E7',
      },
      {
        id: '1718000000100',
        title: '周会',
        datetime: '10:00:00',
        type: 'week',
        tasks: [],
        icon: '🛠️',
        bgColor: '#C7CEEA',
        dayOfWeek: 1,
      },
      {
        id: '1718000000200',
        title: '交房租',
        datetime: '08:00:00',
        type: 'month',
        tasks: [{ id: '1718000000200aaaa', content: '转账', completed: false }],
        icon: '💼',
        bgColor: '#FEF9A7',
        dayOfMonth: null,
      },
    ],
    notes: [
      {
        id: 'note-1718000000000-4fzyo82mv',
        createdAt: 1718000000000,
        updatedAt: 1718000000500,
        title: '读书笔记',
        content: '# 第一章\n\n- 要点 ✨',
        tags: ['读书', '学习'],
      },
      {
        id: 'note-1718000000900-a1b2c3d4e',
        createdAt: 1718000000900,
        updatedAt: 1718000000900,
        title: '空笔记',
        content: '',
        tags: [],
      },
    ],
  }
}

/** Stored texts of a user who already has data (as the app writes them). */
export function storedBefore(): Record<'systemSettings' | 'todoList' | 'notes' | 'plans', string> {
  return {
    systemSettings: JSON.stringify({
      siteName: '旧名字',
      logo: '/vesk-logo.svg',
      todoTasksWhiteBackground: false,
      navbarBackgroundColor: '#aa80c6',
      timelineHeaderBackgroundColor: '#6bc0f5',
      todoListHeaderBackgroundColor: '#6bc0f5',
      reminderTimes: [{ time: 3600, enabled: true }],
      clockBackground: 'linear-gradient(135deg, #ff6b6b, #a866ee, #5b7fff, #33d9b2)',
      syncFirstTaskWithTitle: true,
      muteFinishedTodos: true,
      backgroundMode: false,
      remindAtDue: true,
      appearance: 'system',
    }),
    todoList: JSON.stringify([
      {
        id: '1700000000000',
        title: '旧待办',
        datetime: '09:30:00',
        type: 'day',
        tasks: [{ id: '1700000000000zzz', content: '旧任务', completed: false }],
        icon: '⭐',
        bgColor: '#FFADAD',
      },
    ]),
    notes: JSON.stringify([
      {
        id: 'note-1700000000000-oldoldold',
        createdAt: 1700000000000,
        updatedAt: 1700000000000,
        title: '旧笔记',
        content: '旧内容',
        tags: ['旧标签', '读书'],
      },
    ]),
    plans: JSON.stringify([{ id: 1, createTime: 1, name: '计划', items: [], completed: 0 }]),
  }
}
