import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { PaymentEditor } from './PaymentEditor';

function editor(amountPaid: number, amountDue: number, onSave = vi.fn(async (_amount: number) => {})) {
  const view = render(
    <PaymentEditor amountPaid={amountPaid} amountDue={amountDue} currencyCode="USD" currency="$" onSave={onSave} />,
  );
  return { ...view, onSave, field: screen.getByLabelText('Paid amount') as HTMLInputElement, save: screen.getByRole('button') };
}

/** Types into the field and leaves it, letting the blur's 0 ms timer run. */
async function typeAndLeave(field: HTMLInputElement, text: string) {
  const user = userEvent.setup();
  await user.click(field);
  await user.clear(field);
  if (text) await user.type(field, text);
  await act(async () => {
    field.blur();
    await new Promise((resolve) => setTimeout(resolve, 5));
  });
}

describe('PaymentEditor', () => {
  it('shows money while idle and two decimals while editing', async () => {
    const { field } = editor(1234.5, 2000);
    expect(field.value).toBe('$1,234.50');
    expect(field.title).toBe('Paid amount ($1,234.50)');
    fireEvent.focus(field);
    expect(field.value).toBe('1234.50');
  });

  it.each([
    ['above the amount due', 0, 100, '150', 100],
    ['negative after a payment', 40, 100, '-5', 0],
    ['only letters after a payment', 40, 100, 'abc', 0],
    ['a grouped European amount', 0, 5000, '1.234,56', 1234.56],
  ])('clamps and saves on leaving: %s', async (_name, paid, due, text, saved) => {
    const { field, onSave } = editor(paid, due);
    await typeAndLeave(field, text);
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(onSave).toHaveBeenCalledWith(saved);
  });

  it('is not dirty within half a cent, and never with nothing due', async () => {
    const { field, save, onSave, unmount } = editor(99.999, 200);
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: '100.00' } });
    expect(save).toHaveProperty('disabled', true);
    unmount();
    const zero = editor(0, 0);
    await typeAndLeave(zero.field, '50');
    expect(zero.onSave).not.toHaveBeenCalled();
    expect(onSave).not.toHaveBeenCalled();
  });

  it('offers a recalculated invoice its lower amount due at once', async () => {
    const { field, save, onSave } = editor(120, 100);
    expect(field.value).toBe('$100.00');
    expect(save).toHaveProperty('disabled', false);
    fireEvent.focus(field);
    await act(async () => {
      fireEvent.blur(field);
      await new Promise((resolve) => setTimeout(resolve, 5));
    });
    expect(onSave).toHaveBeenCalledWith(100);
  });

  it('saves once when Save takes the focus from the field, and shows Saving meanwhile', async () => {
    const user = userEvent.setup();
    let finish!: () => void;
    const onSave = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const { field, save } = editor(0, 100, onSave);
    await user.click(field);
    await user.clear(field);
    await user.type(field, '60');
    await user.click(save);
    await act(async () => new Promise((resolve) => setTimeout(resolve, 5)));
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(save.textContent).toBe('Saving');
    await act(async () => finish());
    expect(save.textContent).toBe('Save');
  });

  it('leaves the saving state after a failed save and keeps Save enabled', async () => {
    const onSave = vi.fn(async () => {
      throw 'Invoice not found';
    });
    const { field, save } = editor(0, 100, onSave);
    await typeAndLeave(field, '30');
    expect(save.textContent).toBe('Save');
    expect(save).toHaveProperty('disabled', false);
  });

  it('follows a reloaded paid amount', () => {
    const { field, rerender, onSave } = editor(0, 100);
    fireEvent.focus(field);
    rerender(<PaymentEditor amountPaid={25} amountDue={100} currencyCode="USD" currency="$" onSave={onSave} />);
    expect(field.value).toBe('25.00');
  });
});
