import { useCallback, useMemo } from 'react';
import appIcon from '../assets/app_icon.png';
import { formatWeekLabel } from '../lib/dates';
import type { Client, RowData } from '../records';
import { useShallow } from 'zustand/react/shallow';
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

/**
 * The header's Save button. It reads the unsaved state itself, so an edit draws again only this
 * button of the header.
 */
function SaveButton() {
  const { isLoading, hasUnsavedChanges, autoSave, saveCurrentWeek } = useAppStore(
    useShallow((s) => ({
      isLoading: s.isLoading,
      hasUnsavedChanges: s.hasUnsavedChanges,
      autoSave: s.autoSave,
      saveCurrentWeek: s.saveCurrentWeek,
    })),
  );
  return (
    <ToolbarButton
      onClick={saveCurrentWeek}
      disabled={isLoading || !hasUnsavedChanges}
      title="Save current week"
      attention={hasUnsavedChanges && !autoSave}
    >
      Save
    </ToolbarButton>
  );
}

/** The header's tools menu with the store's counts, flags and actions; an edit changes its undo count. */
function HeaderTools() {
  const state = useAppStore(
    useShallow((s) => ({
      isLoading: s.isLoading,
      clientCount: s.clients.length,
      undoCount: s.undoStack.length,
      redoCount: s.redoStack.length,
      autoSave: s.autoSave,
      compactView: s.compactView,
      notesWrap: s.notesWrap,
      clientTabs: s.clientTabs,
    })),
  );
  const actions = useAppStore(
    useShallow((s) => ({
      undo: s.undo,
      redo: s.redo,
      copyLastWeek: s.copyLastWeek,
      clearCurrentWeek: s.clearCurrentWeek,
      exportCsv: s.exportCsv,
      setShowClients: s.setShowClients,
      setShowSettings: s.setShowSettings,
      setShowHelp: s.setShowHelp,
      setAutoSave: s.setAutoSave,
      toggleCompactView: s.toggleCompactView,
      toggleNotesWrap: s.toggleNotesWrap,
      toggleClientTabs: s.toggleClientTabs,
    })),
  );
  const { autoSave } = state;
  return (
    <ToolsMenu
      {...state}
      onUndo={actions.undo}
      onRedo={actions.redo}
      onCopyWeek={actions.copyLastWeek}
      onClearWeek={actions.clearCurrentWeek}
      onExportCsv={actions.exportCsv}
      onShowClients={() => actions.setShowClients(true)}
      onShowSettings={() => actions.setShowSettings(true)}
      onShowHelp={() => actions.setShowHelp(true)}
      onToggleAutoSave={() => actions.setAutoSave(!autoSave)}
      onToggleCompactView={actions.toggleCompactView}
      onToggleNotesWrap={actions.toggleNotesWrap}
      onToggleClientTabs={actions.toggleClientTabs}
    />
  );
}

/** The dark bar across the top: identity, the week navigator, Add, Save and the tools menu. */
export function AppHeader() {
  const { weekStart, clients, isLoading, consultantName, dateFormat, activeTab, activeClientId, clientTabs } = useAppStore(
    useShallow((s) => ({
      weekStart: s.weekStart,
      clients: s.clients,
      isLoading: s.isLoading,
      consultantName: s.config?.consultantName?.trim() ?? '',
      dateFormat: s.config?.dateFormat,
      activeTab: s.activeTab,
      activeClientId: s.activeClientId,
      clientTabs: s.clientTabs,
    })),
  );
  // Add depends on the rows' clients and projects only, not on the hours typed.
  const rows = useAppStore(useEqualSelector((s) => s.rows, sameRowLayout));
  const { prevWeek, nextWeek, homeWeek, addRow } = useAppStore(
    useShallow((s) => ({ prevWeek: s.prevWeek, nextWeek: s.nextWeek, homeWeek: s.homeWeek, addRow: s.addRow })),
  );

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
        <SaveButton />
        <HeaderTools />
      </div>
    </header>
  );
}
