import { useCallback, useMemo } from 'react';
import appIcon from '../assets/app_icon.png';
import { formatWeekLabel } from '../lib/dates';
import type { Client, RowData } from '../records';
import { useAppStore, useEqualSelector } from '../store';
import { ToolbarButton } from './controls/ToolbarButton';
import { activeClientsOf, sameRowLayout, tabClient, weekProjects } from './gridRules';
import { ToolsMenu } from './ToolsMenu';

const NAV_DISABLED_TIP = 'Week navigation is disabled in Billing';

export interface AddRowContext {
  activeTab: string;
  clientTabs: boolean;
  tabClient: Client | undefined;
  tabRoom: boolean;
  anyRoom: boolean;
}

/** The Add button's tooltip. */
export function addRowTooltip({ activeTab, clientTabs, tabClient: client, tabRoom, anyRoom }: AddRowContext): string {
  if (activeTab !== 'work') return 'Switch to Work to add usage rows';
  if (clientTabs && client && tabRoom) return `Add row for ${client.name}`;
  if (clientTabs && client) return `All projects for ${client.name} are already on this week`;
  if (clientTabs) return 'No active client selected';
  if (anyRoom) return 'Add usage row';
  return 'All active client projects are already on this week';
}

/** Whether the Add button can add a row, and its tooltip. */
export function addRowState(
  rows: readonly RowData[],
  clients: readonly Client[],
  activeTab: string,
  clientTabs: boolean,
  activeClientId: string,
  isLoading: boolean,
): { client: Client | undefined; disabled: boolean; tooltip: string } {
  const active = activeClientsOf(clients);
  const client = clientTabs ? tabClient(active, activeClientId) : undefined;
  const projects = weekProjects(rows);
  const anyRoom = active.some((c) => projects.free(c).length > 0);
  const tabRoom = client ? projects.free(client).length > 0 : true;
  const disabled = isLoading || activeTab !== 'work' || (clientTabs ? !tabRoom : !anyRoom);
  return { client, disabled, tooltip: addRowTooltip({ activeTab, clientTabs, tabClient: client, tabRoom, anyRoom }) };
}

/** The dark bar across the top: identity, the week navigator, Add, Save and the tools menu. */
export function AppHeader() {
  const weekStart = useAppStore((s) => s.weekStart);
  // Add depends on the rows' clients and projects only, not on the hours typed.
  const rows = useAppStore(useEqualSelector((s) => s.rows, sameRowLayout));
  const undoCount = useAppStore((s) => s.undoStack.length);
  const redoCount = useAppStore((s) => s.redoStack.length);
  const clients = useAppStore((s) => s.clients);
  const isLoading = useAppStore((s) => s.isLoading);
  const consultantName = useAppStore((s) => s.config?.consultantName?.trim() ?? '');
  const dateFormat = useAppStore((s) => s.config?.dateFormat);
  const activeTab = useAppStore((s) => s.activeTab);
  const hasUnsavedChanges = useAppStore((s) => s.hasUnsavedChanges);
  const autoSave = useAppStore((s) => s.autoSave);
  const activeClientId = useAppStore((s) => s.activeClientId);
  const clientTabs = useAppStore((s) => s.clientTabs);
  const compactView = useAppStore((s) => s.compactView);
  const notesWrap = useAppStore((s) => s.notesWrap);

  const prevWeek = useAppStore((s) => s.prevWeek);
  const nextWeek = useAppStore((s) => s.nextWeek);
  const homeWeek = useAppStore((s) => s.homeWeek);
  const addRow = useAppStore((s) => s.addRow);
  const saveCurrentWeek = useAppStore((s) => s.saveCurrentWeek);
  const setAutoSave = useAppStore((s) => s.setAutoSave);
  const undo = useAppStore((s) => s.undo);
  const redo = useAppStore((s) => s.redo);
  const copyLastWeek = useAppStore((s) => s.copyLastWeek);
  const clearCurrentWeek = useAppStore((s) => s.clearCurrentWeek);
  const exportCsv = useAppStore((s) => s.exportCsv);
  const setShowClients = useAppStore((s) => s.setShowClients);
  const setShowSettings = useAppStore((s) => s.setShowSettings);
  const setShowHelp = useAppStore((s) => s.setShowHelp);
  const toggleCompactView = useAppStore((s) => s.toggleCompactView);
  const toggleNotesWrap = useAppStore((s) => s.toggleNotesWrap);
  const toggleClientTabs = useAppStore((s) => s.toggleClientTabs);

  const inBilling = activeTab === 'billing';
  const add = useMemo(
    () => addRowState(rows, clients, activeTab, clientTabs, activeClientId, isLoading),
    [rows, clients, activeTab, clientTabs, activeClientId, isLoading],
  );
  const addClient = add.client;
  const addForTab = useCallback(() => addRow(addClient), [addRow, addClient]);

  const navTip = (tip: string) => (inBilling ? NAV_DISABLED_TIP : tip);

  return (
    <header className="grid shrink-0 grid-cols-[minmax(0,1fr)_auto_minmax(0,1fr)] items-center gap-3 bg-slate-950 px-4 py-2 text-white">
      <div className="flex min-w-0 items-center gap-3">
        <img src={appIcon} alt="Vellamorth" className="h-14 w-14 shrink-0 rounded-xl" />
        {consultantName ? (
          <div className="min-w-0">
            <h1 className="max-w-[220px] truncate text-base font-bold">{consultantName}</h1>
            <div className="text-xs text-white/60">Vellamorth</div>
          </div>
        ) : (
          <h1 className="whitespace-nowrap text-base font-bold">Vellamorth</h1>
        )}
      </div>

      <nav className="flex items-center gap-1.5" aria-label="Week">
        <ToolbarButton onClick={prevWeek} disabled={inBilling} title={navTip('Previous week')}>
          ‹
        </ToolbarButton>
        <div
          className={`flex h-8 min-w-[128px] items-center justify-center truncate rounded-md border border-white/15 px-3 text-sm font-semibold sm:min-w-[180px] ${
            inBilling ? 'opacity-40' : ''
          }`}
        >
          <span className="truncate">{formatWeekLabel(weekStart, dateFormat)}</span>
        </div>
        <ToolbarButton onClick={nextWeek} disabled={inBilling} title={navTip('Next week')}>
          ›
        </ToolbarButton>
        <ToolbarButton onClick={homeWeek} disabled={inBilling} title={navTip('Current week')}>
          Today
        </ToolbarButton>
      </nav>

      <div className="flex items-center justify-end gap-1.5">
        <ToolbarButton onClick={addForTab} disabled={add.disabled} title={add.tooltip} primary>
          Add
        </ToolbarButton>
        <ToolbarButton
          onClick={saveCurrentWeek}
          disabled={isLoading || !hasUnsavedChanges}
          title="Save current week"
          attention={hasUnsavedChanges && !autoSave}
        >
          Save
        </ToolbarButton>
        <ToolsMenu
          isLoading={isLoading}
          clientCount={clients.length}
          undoCount={undoCount}
          redoCount={redoCount}
          autoSave={autoSave}
          compactView={compactView}
          notesWrap={notesWrap}
          clientTabs={clientTabs}
          onUndo={undo}
          onRedo={redo}
          onCopyWeek={copyLastWeek}
          onClearWeek={clearCurrentWeek}
          onExportCsv={exportCsv}
          onShowClients={() => setShowClients(true)}
          onShowSettings={() => setShowSettings(true)}
          onShowHelp={() => setShowHelp(true)}
          onToggleAutoSave={() => setAutoSave(!autoSave)}
          onToggleCompactView={toggleCompactView}
          onToggleNotesWrap={toggleNotesWrap}
          onToggleClientTabs={toggleClientTabs}
        />
      </div>
    </header>
  );
}
