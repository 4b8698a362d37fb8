// The clock background presets, in display order. `value` is written to
// `clockBackground` as is; the first one is the default.

export interface GradientPreset {
  /** Emoji, a space and the name. */
  caption: string
  tooltip: string
  value: string
}

export const GRADIENT_PRESETS: readonly GradientPreset[] = [
  {
    caption: '🌈 彩虹',
    tooltip: '彩虹渐变',
    value: 'linear-gradient(135deg, #ff6b6b, #a866ee, #5b7fff, #33d9b2)',
  },
  { caption: '🟣 紫色', tooltip: '紫色渐变', value: 'linear-gradient(135deg, #a866ee, #d495ff)' },
  { caption: '🔵 蓝色', tooltip: '蓝色渐变', value: 'linear-gradient(135deg, #4a6cf7, #2541b2)' },
  { caption: '🔴 红橙', tooltip: '红橙渐变', value: 'linear-gradient(135deg, #ff6b6b, #ff9d6c)' },
  { caption: '🟢 绿色', tooltip: '绿色渐变', value: 'linear-gradient(135deg, #33d9b2, #7cffcb)' },
  { caption: '🌅 日落', tooltip: '日落渐变', value: 'linear-gradient(135deg, #ff9966, #ff5e62)' },
  { caption: '🌊 深海', tooltip: '深海渐变', value: 'linear-gradient(135deg, #1a2980, #26d0ce)' },
  { caption: '✨ 霓虹', tooltip: '霓虹渐变', value: 'linear-gradient(135deg, #fc00ff, #00dbde)' },
  { caption: '🍓 浆果', tooltip: '浆果渐变', value: 'linear-gradient(135deg, #f953c6, #b91d73)' },
  {
    caption: '🌌 宇宙',
    tooltip: '宇宙渐变',
    value: 'linear-gradient(135deg, #0f0c29, #302b63, #24243e)',
  },
  { caption: '🐬 海洋', tooltip: '海洋渐变', value: 'linear-gradient(135deg, #2193b0, #6dd5ed)' },
  { caption: '🌸 粉彩', tooltip: '粉彩渐变', value: 'linear-gradient(135deg, #ee9ca7, #ffdde1)' },
  { caption: '🌿 薄荷', tooltip: '薄荷渐变', value: 'linear-gradient(135deg, #11998e, #38ef7d)' },
  { caption: '🔥 火焰', tooltip: '火焰渐变', value: 'linear-gradient(135deg, #f12711, #f5af19)' },
  { caption: '🧙 魔幻', tooltip: '魔幻渐变', value: 'linear-gradient(135deg, #8e2de2, #4a00e0)' },
]

/** The index of the preset whose value is exactly `background`, or -1. */
export function activePresetIndex(background: unknown): number {
  return GRADIENT_PRESETS.findIndex((preset) => preset.value === background)
}
