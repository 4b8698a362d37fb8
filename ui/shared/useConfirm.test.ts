import { mount } from '@vue/test-utils'
import { defineComponent, h } from 'vue'
import { describe, expect, it, vi } from 'vitest'
import ConfirmDialog from './ConfirmDialog.vue'
import { useConfirm } from './useConfirm'

describe('useConfirm', () => {
  it('starts hidden; show makes it visible', () => {
    const c = useConfirm<string>()
    expect(c.isVisible.value).toBe(false)
    c.show('id-1')
    expect(c.isVisible.value).toBe(true)
  })

  it('confirm runs onConfirm once with the payload, never onCancel, and closes', () => {
    const c = useConfirm<string>()
    const onConfirm = vi.fn()
    const onCancel = vi.fn()
    c.show('id-1', { onConfirm, onCancel })
    c.confirm()
    c.confirm()
    expect(onConfirm).toHaveBeenCalledTimes(1)
    expect(onConfirm).toHaveBeenCalledWith('id-1')
    expect(onCancel).not.toHaveBeenCalled()
    expect(c.isVisible.value).toBe(false)
  })

  it('cancel runs onCancel once with the payload, never onConfirm, and closes', () => {
    const c = useConfirm<number>()
    const onConfirm = vi.fn()
    const onCancel = vi.fn()
    c.show(0, { onConfirm, onCancel })
    c.cancel()
    c.cancel()
    expect(onCancel).toHaveBeenCalledTimes(1)
    expect(onCancel).toHaveBeenCalledWith(0)
    expect(onConfirm).not.toHaveBeenCalled()
    expect(c.isVisible.value).toBe(false)
  })

  it('confirm with a null payload closes and runs nothing', () => {
    const c = useConfirm<string | null>()
    const onConfirm = vi.fn()
    c.show(null, { onConfirm })
    c.confirm()
    expect(onConfirm).not.toHaveBeenCalled()
    expect(c.isVisible.value).toBe(false)
  })

  it('a second show replaces the pending request; the first one never runs', () => {
    const c = useConfirm<string>()
    const first = { onConfirm: vi.fn(), onCancel: vi.fn() }
    const second = { onConfirm: vi.fn() }
    c.show('a', first)
    c.show('b', second)
    c.confirm()
    expect(second.onConfirm).toHaveBeenCalledWith('b')
    expect(first.onConfirm).not.toHaveBeenCalled()
    expect(first.onCancel).not.toHaveBeenCalled()
  })

  it('a throwing callback still closes the dialog', () => {
    const c = useConfirm<string>()
    c.show('a', {
      onConfirm: () => {
        throw new Error('boom')
      },
    })
    expect(() => c.confirm()).toThrow('boom')
    expect(c.isVisible.value).toBe(false)
  })

  it('drives a ConfirmDialog: the overlay click cancels', async () => {
    const onCancel = vi.fn()
    const Owner = defineComponent({
      setup() {
        const c = useConfirm<string>()
        c.show('card-1', { onCancel })
        return () =>
          h(ConfirmDialog, {
            show: c.isVisible.value,
            message: '确定要删除这个待办事项吗？删除后可在回收站中恢复（保留30天）。',
            onConfirm: c.confirm,
            onCancel: c.cancel,
          })
      },
    })
    const wrapper = mount(Owner)
    await wrapper.find('.confirm-dialog').trigger('mousedown')
    await wrapper.find('.confirm-dialog').trigger('click')
    expect(onCancel).toHaveBeenCalledWith('card-1')
    expect(wrapper.find('.confirm-dialog').exists()).toBe(false)
  })
})
