import { useState, type InputHTMLAttributes } from 'react';

/**
 * The text a number field shows for the number it stores: that number, except while the user
 * types in the field and the text is blank or stands for that very number. So a field cleared
 * to type over it stays empty instead of showing the stored number again under the cursor
 * (select all, Backspace, "250" gives 250, not 1250), while a number that the field's rule
 * changed (a clamp, a rounding) shows at once. `typed` is null while nothing is being typed.
 */
function numberFieldText(typed: string | null, value: number): string {
  if (typed !== null && (typed.trim() === '' || Number(typed) === value)) return typed;
  return String(value);
}

type NumberInputProps = Omit<InputHTMLAttributes<HTMLInputElement>, 'type' | 'value' | 'onChange'> & {
  /** The number the field stores. */
  value: number;
  /** The field's rule: the number stored for the typed text, given the number stored before. */
  parse: (text: string, previous: number) => number;
  onValue: (value: number) => void;
};

/**
 * The number control of every form. Each keystroke stores `parse` of the text; what the user
 * typed stays in the field while it has the focus (`numberFieldText`), and leaving the field
 * shows the stored number again, so a field left empty shows the number it holds.
 */
export function NumberInput({ value, parse, onValue, onBlur, ...attributes }: NumberInputProps) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <input
      {...attributes}
      type="number"
      value={numberFieldText(typed, value)}
      onChange={(event) => {
        setTyped(event.target.value);
        onValue(parse(event.target.value, value));
      }}
      onBlur={(event) => {
        setTyped(null);
        onBlur?.(event);
      }}
    />
  );
}
