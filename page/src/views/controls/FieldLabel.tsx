import type { ReactNode } from 'react';

/** The look every text, number and choice control of the forms shares. */
export const fieldControlClass =
  'w-full rounded-md border border-gray-300 bg-white px-3 py-1.5 text-sm focus:border-slate-700 focus:outline-none';

/** A caption above its control; one label element, so a click on the text focuses the control. */
export function FieldLabel({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="block">
      <span className="mb-1 block text-sm font-medium text-gray-700">{label}</span>
      {children}
    </label>
  );
}
