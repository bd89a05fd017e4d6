import { useCallback, useRef, useState, type ReactNode } from 'react';
import { ToolbarButton } from './controls/ToolbarButton';
import { usePopoverDismiss } from './controls/usePopoverDismiss';

export interface ToolsMenuProps {
  isLoading: boolean;
  clientCount: number;
  undoCount: number;
  redoCount: number;
  autoSave: boolean;
  compactView: boolean;
  notesWrap: boolean;
  clientTabs: boolean;
  onUndo: () => void;
  onRedo: () => void;
  onCopyWeek: () => void;
  onClearWeek: () => void;
  onExportCsv: () => void;
  onShowClients: () => void;
  onShowSettings: () => void;
  onShowHelp: () => void;
  onToggleAutoSave: () => void;
  onToggleCompactView: () => void;
  onToggleNotesWrap: () => void;
  onToggleClientTabs: () => void;
}

function ToolsMenuItem({ onClick, disabled, children }: { onClick: () => void; disabled?: boolean; children: ReactNode }) {
  return (
    <button
      type="button"
      role="menuitem"
      disabled={disabled}
      onClick={onClick}
      className="flex h-8 w-full items-center rounded-md px-3 text-left text-sm font-bold text-white/75 hover:bg-white/10 hover:text-white disabled:cursor-not-allowed disabled:opacity-40 disabled:hover:bg-transparent"
    >
      {children}
    </button>
  );
}

function ViewToggle({ active, onClick, children }: { active: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-pressed={active}
      onClick={onClick}
      className={`h-7 rounded-md px-2.5 text-xs font-bold ${
        active ? 'bg-white text-slate-900' : 'text-white/70 hover:bg-white/10 hover:text-white'
      }`}
    >
      {children}
    </button>
  );
}

const countSuffix = (n: number): string => (n > 0 ? `(${n})` : '');

/** The header's drop-down of less frequent actions and the view toggles. */
export function ToolsMenu(props: ToolsMenuProps) {
  const [open, setOpen] = useState(false);
  const wrapper = useRef<HTMLDivElement>(null);

  const close = useCallback(() => setOpen(false), []);
  usePopoverDismiss(open, wrapper, close);

  /** Runs an entry's action, then closes the menu. */
  const choose = (action: () => void) => () => {
    action();
    setOpen(false);
  };

  const { isLoading } = props;
  return (
    <div className="relative" ref={wrapper}>
      <ToolbarButton onClick={() => setOpen(!open)} pressed={open} menu={{ expanded: open }}>
        Tools
      </ToolbarButton>
      {open && (
        <div
          role="menu"
          className="absolute right-0 top-full z-20 mt-2 w-64 rounded-lg border border-white/10 bg-slate-900 p-1.5 shadow-xl"
        >
          <ToolsMenuItem onClick={choose(props.onToggleAutoSave)}>
            {props.autoSave ? 'Autosave on' : 'Autosave off'}
          </ToolsMenuItem>
          <ToolsMenuItem onClick={choose(props.onUndo)} disabled={isLoading || props.undoCount === 0}>
            {`Undo ${countSuffix(props.undoCount)}`}
          </ToolsMenuItem>
          <ToolsMenuItem onClick={choose(props.onRedo)} disabled={isLoading || props.redoCount === 0}>
            {`Redo ${countSuffix(props.redoCount)}`}
          </ToolsMenuItem>
          <ToolsMenuItem onClick={choose(props.onCopyWeek)} disabled={isLoading}>
            Copy week
          </ToolsMenuItem>
          <ToolsMenuItem onClick={choose(props.onClearWeek)} disabled={isLoading}>
            Clear week
          </ToolsMenuItem>
          <ToolsMenuItem onClick={choose(props.onExportCsv)} disabled={isLoading}>
            Export CSV
          </ToolsMenuItem>
          <ToolsMenuItem onClick={choose(props.onShowClients)}>{`Clients (${props.clientCount})`}</ToolsMenuItem>
          <ToolsMenuItem onClick={choose(props.onShowSettings)}>Settings</ToolsMenuItem>
          <ToolsMenuItem onClick={choose(props.onShowHelp)}>Help</ToolsMenuItem>
          <div className="mt-1.5 border-t border-white/10 px-3 pb-1 pt-2">
            <div className="mb-1.5 text-[11px] font-bold uppercase tracking-wide text-white/50">View</div>
            <div className="flex flex-wrap gap-1">
              <ViewToggle active={props.compactView} onClick={props.onToggleCompactView}>
                Compact
              </ViewToggle>
              <ViewToggle active={props.notesWrap} onClick={props.onToggleNotesWrap}>
                Wrap notes
              </ViewToggle>
              <ViewToggle active={props.clientTabs} onClick={props.onToggleClientTabs}>
                Tabs
              </ViewToggle>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
