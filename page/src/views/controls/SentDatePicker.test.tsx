import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { opensUpward, SentDatePicker } from './SentDatePicker';

function picker(value = '2026-05-03', disabled = false) {
  const onChange = vi.fn();
  const view = render(
    <div>
      <span>outside</span>
      <SentDatePicker value={value} onChange={onChange} disabled={disabled} dateFormat="us" weekStartDay={1} />
    </div>,
  );
  return { ...view, onChange, button: screen.getByTitle('Sent date') };
}

describe('SentDatePicker', () => {
  it.each([
    ['near the bottom and far down: up', { top: 600, bottom: 630 }, 800, true],
    ['room below: down', { top: 400, bottom: 430 }, 800, false],
    ['top at most 320 px: down even without room', { top: 320, bottom: 350 }, 500, false],
    ['bottom exactly 300 px above the window bottom: down', { top: 400, bottom: 500 }, 800, false],
  ])('opens %s', (_name, box, height, up) => expect(opensUpward(box, height)).toBe(up));

  it('shows the date, opens on a click and chooses a day', async () => {
    const user = userEvent.setup();
    const { button, onChange } = picker();
    expect(button.textContent).toBe('May 3');
    await user.click(button);
    expect(screen.getByText('May 2026')).toBeTruthy();
    expect(screen.getByRole('button', { name: '2026-05-03' }).getAttribute('aria-pressed')).toBe('true');
    await user.click(screen.getByText('Next'));
    expect(screen.getByText('June 2026')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: '2026-06-09' }));
    expect(onChange).toHaveBeenCalledWith('2026-06-09');
    expect(screen.queryByRole('dialog')).toBeNull();
    // Closed without choosing keeps the month shown last until the value changes.
    await user.click(button);
    expect(screen.getByText('June 2026')).toBeTruthy();
  });

  it.each([
    ['a press outside', () => fireEvent.mouseDown(screen.getByText('outside'))],
    ['Escape', () => fireEvent.keyDown(document, { key: 'Escape' })],
    ['the button again', () => fireEvent.click(screen.getByTitle('Sent date'))],
  ])('closes on %s', async (_name, close) => {
    const user = userEvent.setup();
    const { button } = picker();
    await user.click(button);
    expect(screen.getByRole('dialog')).toBeTruthy();
    close();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('does nothing while disabled', async () => {
    const user = userEvent.setup();
    const { button } = picker('2026-05-03', true);
    await user.click(button);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
