import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { pendingEdits } from '../store';
import { handedOver } from '../testing/fixtures';
import { HoursCell } from './HoursCell';
import { filterHoursInput, hoursPattern, settleHoursText } from './hoursInput';

/** A cell whose value lives in a parent, as the grid's store holds it. */
function Harness({ initial = '', onChange }: { initial?: string; onChange?: (text: string) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <HoursCell
        cellId="0-3"
        value={value}
        onChange={(text) => {
          onChange?.(text);
          setValue(text);
        }}
        onKeyDown={() => {}}
        compactView={false}
      />
      <button type="button">elsewhere</button>
      <output data-testid="stored">{value}</output>
    </>
  );
}

const field = () => screen.getByRole('textbox') as HTMLInputElement;
const stored = () => screen.getByTestId('stored').textContent;

describe('HoursCell typing and leaving', () => {
  // keys typed one after another into an empty cell; what it shows; what it settles on
  const cases: [string, string, string][] = [
    ['1.5', '1.5', '1.5'],
    ['.5', '5', '5'],
    ['1.5m', '1.5', '1.5'],
    ['90m', '90m', '1h 30m'],
    ['60m', '60m', '1h'],
    ['45m', '45m', '45m'],
    ['0m', '0m', '0m'],
    ['1h30', '1h30', '1h30m'],
    ['1h 30', '1h 30', '1h 30m'],
    ['1h 60', '1h 6', '1h 6m'],
    ['1h 590', '1h 59', '1h 59m'],
    ['2h 0', '2h 0', '2h'],
    ['0h 0', '0h 0', ''],
    ['24h 1', '24h ', '24h'],
    ['24h 0', '24h 0', '24h'],
    ['25h', '25', ''],
    ['24.5h', '24.5', '24.5'],
    ['1.', '1.', '1.'],
    ['1H 30M', '1h 30m', '1h 30m'],
    ['10h 30mx', '10h 30m', '10h 30m'],
    ['  ', '', ''],
    ['999m', '999m', '16h 39m'],
    ['99', '99', ''],
    ['24.9', '24.9', '24.9'],
  ];

  it.each(cases)('typing %j shows %j and settles on %j', async (keys, shows, settles) => {
    const user = userEvent.setup();
    render(<Harness />);
    await user.click(field());
    await user.keyboard(keys);
    expect(field().value).toBe(shows);
    await handedOver();
    expect(stored()).toBe(shows);
    await user.click(screen.getByRole('button', { name: 'elsewhere' }));
    expect(field().value).toBe(settles);
    await handedOver();
    expect(stored()).toBe(settles);
  });

  it('gives back the focus text for a refused text, not the empty text', async () => {
    const user = userEvent.setup();
    render(<Harness initial="2h" />);
    await user.click(field());
    await user.clear(field());
    await user.keyboard('99');
    await user.click(screen.getByRole('button', { name: 'elsewhere' }));
    expect(field().value).toBe('2h');
    await handedOver();
    expect(stored()).toBe('2h');
  });

  it.each([
    ['1,5', '15', '15'],
    ['2:30', '230', '7h'],
    ['1.5h 30m', '1.5h 30', '1.5h 30m'],
  ])('pasting %j shows %j and settles on %j', async (pasted, shows, settles) => {
    const user = userEvent.setup();
    render(<Harness initial="7h" />);
    await user.click(field());
    await user.clear(field());
    await user.paste(pasted);
    expect(field().value).toBe(shows);
    await user.click(screen.getByRole('button', { name: 'elsewhere' }));
    expect(field().value).toBe(settles);
  });

  it('keeps a stored text the filter would not produce when the user only passes through', async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Harness initial="1,5" onChange={onChange} />);
    expect(field().value).toBe('1,5');
    await user.click(field());
    await user.click(screen.getByRole('button', { name: 'elsewhere' }));
    expect(field().value).toBe('1,5');
    await handedOver();
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledWith('1,5');
  });

  it('reports a refused key with the unchanged text', async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Harness initial="90m" onChange={onChange} />);
    await user.click(field());
    await user.keyboard('{End}x');
    expect(field().value).toBe('90m');
    await handedOver();
    expect(onChange).toHaveBeenLastCalledWith('90m');
  });

  it('shows keys at once and hands them over after the next frame, each as an edit of its own', async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    await user.click(field());
    fireEvent.change(field(), { target: { value: '1' } });
    fireEvent.change(field(), { target: { value: '1.' } });
    fireEvent.change(field(), { target: { value: '1.5' } });
    expect(field().value).toBe('1.5');
    expect(onChange).not.toHaveBeenCalled();
    await handedOver();
    expect(onChange.mock.calls).toEqual([['1'], ['1.'], ['1.5']]);
    expect(stored()).toBe('1.5');
  });

  it('hands over a waiting key and then the settled text when it loses the focus, and a waiting key when it goes away', async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    const { unmount } = render(<Harness onChange={onChange} />);
    await user.click(field());
    fireEvent.change(field(), { target: { value: '90m' } });
    act(() => field().blur());
    // The typed text reaches the store at once, so the tidy-up stays an undo step of its own;
    // the field shows the settled text at once, and the store takes it after the next frame.
    expect(field().value).toBe('1h 30m');
    expect(onChange.mock.calls).toEqual([['90m']]);
    await handedOver();
    expect(onChange.mock.calls).toEqual([['90m'], ['1h 30m']]);
    act(() => field().focus());
    fireEvent.change(field(), { target: { value: '1h 30' } });
    unmount();
    expect(onChange).toHaveBeenLastCalledWith('1h 30');
    await handedOver();
    expect(onChange).toHaveBeenCalledTimes(3);
  });

  it('shows a change of the store that comes while its key waits, such as an undo', async () => {
    // The store takes the waiting key and at once goes back to the text before it: the value the
    // cell is drawn with is the one it last saw, but the key shown must give way.
    const { rerender } = render(<HoursCell cellId="0-3" value="2" onChange={() => {}} onKeyDown={() => {}} compactView />);
    act(() => field().focus());
    fireEvent.change(field(), { target: { value: '27' } });
    expect(field().value).toBe('27');
    act(() => pendingEdits.flushAll());
    rerender(<HoursCell cellId="0-3" value="2" onChange={() => {}} onKeyDown={() => {}} compactView />);
    expect(field().value).toBe('2');
  });

  it('shows a new value from the store, such as an undo', () => {
    const { rerender } = render(<HoursCell cellId="1-4" value="1h" onChange={() => {}} onKeyDown={() => {}} compactView />);
    expect(field().value).toBe('1h');
    expect(field().getAttribute('data-grid-cell')).toBe('1-4');
    expect(field().placeholder).toBe('0');
    rerender(<HoursCell cellId="1-4" value="" onChange={() => {}} onKeyDown={() => {}} compactView />);
    expect(field().value).toBe('');
  });

  it('hands its keys to the grid', () => {
    const onKeyDown = vi.fn();
    render(<HoursCell cellId="0-3" value="" onChange={() => {}} onKeyDown={onKeyDown} compactView={false} />);
    act(() => {
      fireEvent.keyDown(field(), { key: 'Enter' });
    });
    expect(onKeyDown).toHaveBeenCalledTimes(1);
  });

  it.each([
    [false, 'h-9'],
    [true, 'h-6'],
  ])('sits in a box of its own height that clips (compact view %s)', (compactView, height) => {
    // The box is what keeps filling or emptying the field from laying out the whole grid.
    render(<HoursCell cellId="0-3" value="" onChange={() => {}} onKeyDown={() => {}} compactView={compactView} />);
    const box = field().parentElement!;
    expect(box.classList).toContain('overflow-hidden');
    expect(box.classList).toContain(height);
    expect(field().classList).toContain('h-full');
  });
});

describe('hours filter and settling', () => {
  it.each([
    ['1H 30M', '1h 30m'],
    ['12345678', '1234567'],
    ['1..5', '1.5'],
    ['h1', '1'],
    ['1h  30', '1h 30'],
    ['1m5', '1m'],
    ['1.5h 30m', '1.5h 30'],
    ['23.5h 31', '23.5h 3'],
  ])('filterHoursInput(%j) is %j', (text, expected) => {
    expect(filterHoursInput(text)).toBe(expected);
  });

  it.each([
    ['1h 30m', true],
    ['1H30M', true],
    ['1.m', true],
    ['.5', false],
    ['1h', true],
    ['1 h', false],
    ['', false],
  ])('hoursPattern matches %j: %s', (text, expected) => {
    expect(hoursPattern.test(text)).toBe(expected);
  });

  it.each([
    ['  1h 30 ', 'old', '1h 30m'],
    ['1h 00m', 'old', '1h'],
    ['90M', 'old', '1h 30m'],
    ['abc', 'abc', 'abc'],
    ['25', 'old', 'old'],
    ['24h 59m', 'old', '24h 59m'],
    ['1500m', 'old', 'old'],
  ])('settleHoursText(%j, %j) is %j', (shown, focus, expected) => {
    expect(settleHoursText(shown, focus)).toBe(expected);
  });
});
