import { useEffect, useId, useRef, useState } from 'react';
import { formatMoney } from '../../lib/money';
import { parseMoneyInput } from '../../lib/sentDates';

/** The typed amount, raised to 0 and lowered to the amount due. */
function clampPayment(text: string, amountDue: number): number {
  return Math.min(Math.max(parseMoneyInput(text), 0), amountDue);
}

/** True when the amount differs from the stored one by half a cent or more. */
function paymentDirty(amount: number, amountPaid: number): boolean {
  return Math.abs(amount - amountPaid) >= 0.005;
}

/** A money field and a Save button for the amount paid; leaving the field saves a changed amount. */
export function PaymentEditor({
  amountPaid,
  amountDue,
  currencyCode,
  currency,
  onSave,
}: {
  amountPaid: number;
  amountDue: number;
  currencyCode: string;
  currency: string;
  onSave: (amount: number) => Promise<void>;
}) {
  const [text, setText] = useState(amountPaid.toFixed(2));
  const [editing, setEditing] = useState(false);
  const [saving, setSaving] = useState(false);
  const inFlight = useRef(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const fieldId = useId();

  useEffect(() => setText(amountPaid.toFixed(2)), [amountPaid]);

  const amount = clampPayment(text, amountDue);
  const dirty = paymentDirty(amount, amountPaid);
  const money = formatMoney(amount, currencyCode, currency);

  const save = async (value: number) => {
    if (inFlight.current) return;
    inFlight.current = true;
    setSaving(true);
    try {
      await onSave(value);
    } catch {
      // The action behind onSave reports its own failure.
    } finally {
      inFlight.current = false;
      setSaving(false);
    }
  };

  return (
    <div className="flex items-center gap-2">
      <label className="sr-only" htmlFor={fieldId}>
        Paid amount
      </label>
      <input
        ref={inputRef}
        id={fieldId}
        type="text"
        inputMode="decimal"
        title={`Paid amount (${money})`}
        className="w-24 rounded-md border border-slate-300 bg-white px-2 py-1 text-right text-sm tabular-nums focus:border-slate-700 focus:outline-none"
        value={editing ? text : money}
        onFocus={() => {
          setEditing(true);
          setText(amount.toFixed(2));
          setTimeout(() => inputRef.current?.select(), 0);
        }}
        onChange={(event) => setText(event.target.value)}
        onBlur={() => {
          const noted = amount;
          const wasDirty = dirty;
          setTimeout(() => {
            setEditing(false);
            setText(noted.toFixed(2));
            if (wasDirty) void save(noted);
          }, 0);
        }}
      />
      <button
        type="button"
        disabled={!dirty || saving}
        onClick={() => void save(amount)}
        className="rounded-md bg-slate-900 px-2.5 py-1 text-xs font-semibold text-white hover:bg-slate-800 disabled:opacity-40"
      >
        {saving ? 'Saving' : 'Save'}
      </button>
    </div>
  );
}
