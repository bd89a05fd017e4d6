import { memo, type ReactNode } from 'react';

export interface ToolbarButtonProps {
  onClick: () => void;
  disabled?: boolean;
  /** Tooltip and accessible label. */
  title?: string;
  /** Filled emerald: the header's main action. */
  primary?: boolean;
  /** Amber outline: something waits for the user (unsaved edits without autosave). */
  attention?: boolean;
  children: ReactNode;
  /** Extra attributes of a button that opens a menu. */
  menu?: { expanded: boolean };
  /** Drawn as pressed (white fill), as the Tools button while its menu is open. */
  pressed?: boolean;
}

const base =
  'inline-flex h-8 min-w-[32px] items-center justify-center gap-1 rounded-md border px-3 text-sm font-bold disabled:cursor-not-allowed disabled:opacity-40';

function look({ primary, attention, pressed }: Pick<ToolbarButtonProps, 'primary' | 'attention' | 'pressed'>): string {
  if (primary) return 'border-emerald-500 bg-emerald-500 text-white hover:bg-emerald-600 enabled:active:bg-emerald-700';
  if (pressed) return 'border-white bg-white text-slate-900';
  if (attention) return 'border-amber-400 bg-amber-400/10 text-white hover:bg-amber-400/25';
  return 'border-white/15 text-white/75 hover:border-white/30 hover:bg-white/5 hover:text-white enabled:active:bg-black/20';
}

/** A button of the dark header bar; drawn again only when one of its inputs changes. */
export const ToolbarButton = memo(function ToolbarButton({
  onClick,
  disabled,
  title,
  primary,
  attention,
  pressed,
  menu,
  children,
}: ToolbarButtonProps) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      aria-haspopup={menu ? 'menu' : undefined}
      aria-expanded={menu ? menu.expanded : undefined}
      disabled={disabled}
      onClick={onClick}
      className={`${base} ${look({ primary, attention, pressed })}`}
    >
      {children}
    </button>
  );
});
