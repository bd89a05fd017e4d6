import { useAppStore } from '../store';
import { ClientEditor } from './ClientEditor';
import { ExportCompletedDialog } from './ExportCompletedDialog';
import { ExportDestinationDialog } from './ExportDestinationDialog';
import { HelpDialog } from './HelpDialog';
import { InstallDialog } from './InstallDialog';
import { SetupAssistant } from './SetupAssistant';
import { SettingsDialog } from './SettingsDialog';
import { UnsavedChangesDialog } from './UnsavedChangesDialog';
import { VersionHistoryDialog } from './VersionHistoryDialog';

/**
 * Every dialog of the window, each present only while its condition holds. A later one in this
 * list lies above an earlier one; the set-up assistant lies above all the others.
 */
export function Dialogs() {
  const pendingExport = useAppStore((s) => s.pendingExport !== null);
  const showClients = useAppStore((s) => s.showClients);
  const showHelp = useAppStore((s) => s.showHelp);
  const showInstall = useAppStore((s) => s.showInstall);
  const showVersionLog = useAppStore((s) => s.showVersionLog);
  const showOnboarding = useAppStore((s) => s.showOnboarding);
  return (
    <>
      {showHelp && <HelpDialog />}
      {showInstall && <InstallDialog />}
      {showVersionLog && <VersionHistoryDialog />}
      {showClients && <ClientEditor />}
      {/* Always present; it shows itself while the settings are open. */}
      <SettingsDialog />
      {pendingExport && <ExportDestinationDialog />}
      {/* Always present; it shows itself while an invoice export has finished. */}
      <ExportCompletedDialog />
      {/* Always present; it shows itself while a decision is pending. */}
      <UnsavedChangesDialog />
      {showOnboarding && <SetupAssistant />}
    </>
  );
}
