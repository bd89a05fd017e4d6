/** What the settings dialog's tabs and footer are drawn with. */
import type { ReactNode } from 'react';
import { FieldLabel, fieldControlClass } from './controls/FieldLabel';
import { SaveSpinner } from './controls/SaveSpinner';

/** The look of every text input, choice list and text area of the dialog. */
export const settingsInputStyle = fieldControlClass;

/** The "Browse" buttons and the buttons of the App tab. */
export const lightButton =
  'inline-flex items-center justify-center gap-2 whitespace-nowrap rounded-md border border-gray-300 bg-slate-100 px-3 py-1.5 text-sm text-slate-800 hover:bg-slate-200 active:bg-slate-300 disabled:opacity-40';

/** A 14 px turning ring; "light" for dark buttons, "dark" for light ones. */
export function BusySpinner({ tone = 'light' }: { tone?: 'light' | 'dark' }) {
  return (
    <SaveSpinner className={tone === 'light' ? 'border-white/40 border-t-white' : 'border-slate-500/40 border-t-slate-800'} />
  );
}

/** A help line below its control. */
export function Help({ children, className = '' }: { children: ReactNode; className?: string }) {
  return <p className={`mt-1 text-[11px] text-gray-500 ${className}`}>{children}</p>;
}

interface TextFieldProps {
  label: string;
  value: string;
  placeholder: string;
  onChange: (value: string) => void;
}

function TextInput({ value, placeholder, onChange }: Omit<TextFieldProps, 'label'>) {
  return (
    <input
      type="text"
      className={settingsInputStyle}
      value={value}
      placeholder={placeholder}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

/** A one-line text input under its caption. */
export function TextField({ label, ...input }: TextFieldProps) {
  return (
    <FieldLabel label={label}>
      <TextInput {...input} />
    </FieldLabel>
  );
}

/** A path input under its caption, with a "Browse" button beside it that opens a chooser. */
export function BrowseField({ label, onBrowse, ...input }: TextFieldProps & { onBrowse: () => void }) {
  return (
    <FieldLabel label={label}>
      <div className="flex gap-2">
        <TextInput {...input} />
        <button type="button" className={lightButton} onClick={onBrowse}>
          Browse
        </button>
      </div>
    </FieldLabel>
  );
}
