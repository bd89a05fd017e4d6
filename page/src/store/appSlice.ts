/** Start-up, the update check, the dialogs' flags and the view toggles with their persistence. */
import * as commands from '../commands';
import { errorText } from '../bridge';
import type { Client, ConfigPublic, InstallPromptState } from '../records';
import { currentWeekStart } from '../lib/dates';
import { initialBillingState } from './billingSlice';
import { setStatus } from './status';
import type { AppActions, AppState, SliceContext } from './types';

/** The six view preferences as the settings give them, with their defaults when missing. */
export function viewPrefsFrom(
  config: ConfigPublic | null,
): Pick<AppState, 'compactView' | 'notesWrap' | 'burnCompact' | 'clientTabs' | 'activeClientId' | 'autoSave'> {
  return {
    compactView: config?.compactView ?? false,
    notesWrap: config?.notesWrap ?? false,
    burnCompact: config?.burnCompact ?? false,
    clientTabs: config?.clientTabs ?? false,
    activeClientId: config?.activeClientId ?? '',
    autoSave: config?.autoSave ?? true,
  };
}

/** The version shown when the shell cannot tell it. */
export const fallbackVersion = '0.1.0';
/** How long start-up waits for the update check before it goes on without it. */
export const startupUpdateWaitMs = 8000;

/** The store's state before start-up: the current week for a Monday start, nothing loaded. */
export function initialAppState(now: Date = new Date()): AppState {
  return {
    weekStart: currentWeekStart(1, now),
    rows: [],
    savedRows: [],
    undoStack: [],
    redoStack: [],
    clients: [],
    burnSummaries: [],
    config: null,
    showOnboarding: false,
    changelog: [],
    status: 'Ready',
    statusColor: 'gray',
    isLoading: false,
    showSettings: false,
    showClients: false,
    showHelp: false,
    showInstall: false,
    installIsRepair: false,
    showVersionLog: false,
    editingClient: null,
    updateBanner: null,
    updateUrl: null,
    pendingExport: null,
    completedExport: null,
    invoiceExportInProgress: '',
    pendingDiscardAction: null,
    appVersion: '',
    activeTab: 'work',
    compactView: false,
    notesWrap: false,
    burnCompact: false,
    clientTabs: false,
    activeClientId: '',
    autoSave: true,
    hasUnsavedChanges: false,
    hasInitialized: false,
    ...initialBillingState(now),
  };
}

/** Sends all six view preferences of `state`; never waits, and a failure is ignored. */
export function persistViewPrefs(state: AppState): void {
  commands
    .saveUiPrefs({
      compactView: state.compactView,
      notesWrap: state.notesWrap,
      burnCompact: state.burnCompact,
      clientTabs: state.clientTabs,
      activeClientId: state.activeClientId,
      autoSave: state.autoSave,
    })
    .catch(() => {
      // The preference stays changed for this run; nothing to report.
    });
}

/** The set-up assistant opens while set-up is not done and the name or the clients are missing. */
export function needsOnboarding(config: ConfigPublic | null, clients: Client[]): boolean {
  if (!config || config.onboardingCompleted) return false;
  return (config.consultantName ?? '').trim() === '' || clients.length === 0;
}

async function versionOrFallback(): Promise<string> {
  try {
    const version = await commands.getVersion();
    return typeof version === 'string' && version !== '' ? version : fallbackVersion;
  } catch {
    return fallbackVersion;
  }
}

async function settled<T>(promise: Promise<T>, fallback: T): Promise<T> {
  try {
    return await promise;
  } catch {
    return fallback;
  }
}

/** Resolves when `promise` settles or after `ms` on the store's clock, whichever comes first. */
function waitAtMost(ctx: SliceContext, promise: Promise<unknown>, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = ctx.runtime.clock.setTimeout(resolve, ms);
    promise.then(
      () => {
        ctx.runtime.clock.clearTimeout(timer);
        resolve();
      },
      () => {
        ctx.runtime.clock.clearTimeout(timer);
        resolve();
      },
    );
  });
}

export function createAppSlice(ctx: SliceContext): AppActions {
  const { set, get } = ctx;
  const now = () => new Date(ctx.runtime.clock.now());

  /** Applies a view-preference change and sends the new state. */
  const changePrefs = (fields: Partial<AppState>, status?: [string, 'gray' | 'green' | 'yellow']) => {
    if (status) setStatus(ctx, status[0], status[1], fields);
    else set(fields);
    persistViewPrefs(get());
  };

  return {
    async init() {
      const appVersion = await versionOrFallback();
      const [config, changelog, clients] = await Promise.all([
        settled<ConfigPublic | null>(commands.getConfig(), null),
        settled(commands.getChangelog(), []),
        settled(commands.getClients(), []),
      ]);
      const weekStart = currentWeekStart(config?.weekStartDay ?? 1, now());
      set({
        appVersion,
        config,
        showOnboarding: needsOnboarding(config, Array.isArray(clients) ? clients : []),
        changelog: Array.isArray(changelog) ? changelog : [],
        clients: Array.isArray(clients) ? clients : [],
        weekStart,
        ...viewPrefsFrom(config),
      });

      const install = await settled<InstallPromptState>(commands.checkInstallPrompt(), 'skipped');
      if (install === 'prompt') set({ showInstall: true, installIsRepair: false });
      else if (install === 'repair') set({ showInstall: true, installIsRepair: true });

      if (config && config.checkUpdates && (config.updateSourceUrl ?? '').trim() !== '') {
        // A slow update source must not hold the page on its loading screen; a later answer
        // still shows the banner.
        await waitAtMost(ctx, get().checkForUpdates(), startupUpdateWaitMs);
      }

      await get().loadWeek();
      await get().refreshBurn();
      await get().refreshInvoices();
      set({ hasInitialized: true });
    },

    async checkForUpdates() {
      const source = get().config?.updateSourceUrl ?? '';
      if (source.trim() === '') {
        setStatus(ctx, 'No update source URL configured.', 'yellow');
        return;
      }
      const currentVersion = get().appVersion || (await versionOrFallback());
      setStatus(ctx, 'Checking for updates...', 'gray');
      try {
        const offer = await commands.checkForUpdate(currentVersion);
        if (Array.isArray(offer) && typeof offer[0] === 'string') {
          const version = offer[0];
          const url = typeof offer[1] === 'string' && offer[1] !== '' ? offer[1] : null;
          setStatus(ctx, `Version ${version} is available.`, 'green', { updateBanner: version, updateUrl: url });
        } else {
          setStatus(ctx, 'Vellamorth is up to date.', 'green', { updateBanner: null, updateUrl: null });
        }
      } catch (error) {
        setStatus(ctx, `Update check failed: ${errorText(error)}`, 'red');
      }
    },

    setShowSettings: (visible) => set({ showSettings: visible }),
    setShowClients: (visible) => set({ showClients: visible }),
    setShowHelp: (visible) => set({ showHelp: visible }),
    setShowInstall: (visible) => set({ showInstall: visible }),
    setShowVersionLog: (visible) => set({ showVersionLog: visible }),
    setEditingClient: (client) => set({ editingClient: client, showClients: true }),
    dismissUpdateBanner: () => set({ updateBanner: null, updateUrl: null }),

    setActiveTab(tab) {
      set({ activeTab: tab });
      void (tab === 'work' ? get().refreshBurn() : get().refreshInvoices());
    },

    toggleCompactView: () => changePrefs({ compactView: !get().compactView }),
    toggleNotesWrap() {
      const notesWrap = !get().notesWrap;
      changePrefs({ notesWrap }, [notesWrap ? 'Notes wrap enabled.' : 'Notes wrap off.', 'gray']);
    },
    toggleBurnCompact() {
      const burnCompact = !get().burnCompact;
      changePrefs({ burnCompact }, [burnCompact ? 'Compact burn cards enabled.' : 'Large burn cards enabled.', 'gray']);
    },
    toggleClientTabs() {
      const clientTabs = !get().clientTabs;
      changePrefs({ clientTabs }, [clientTabs ? 'Client tabs enabled.' : 'All clients view enabled.', 'gray']);
    },
    setActiveClientId: (clientId) => changePrefs({ activeClientId: clientId }),

    setAutoSave(enabled) {
      changePrefs({ autoSave: enabled }, enabled ? ['Autosave enabled.', 'green'] : ['Autosave off.', 'yellow']);
      if (enabled && get().hasUnsavedChanges) void get().saveCurrentWeek();
    },
  };
}
