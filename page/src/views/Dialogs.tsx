import { useAppStore } from '../store';
import { HelpDialog } from './HelpDialog';
import { InstallDialog } from './InstallDialog';
import { UnsavedChangesDialog } from './UnsavedChangesDialog';
import { VersionHistoryDialog } from './VersionHistoryDialog';

/**
 * Every dialog of the window, each present only while its condition holds. A later one in this
 * list lies above an earlier one; the set-up assistant lies above all the others.
 */
export function Dialogs() {
  const showHelp = useAppStore((s) => s.showHelp);
  const showInstall = useAppStore((s) => s.showInstall);
  const showVersionLog = useAppStore((s) => s.showVersionLog);
  return (
    <>
      {showHelp && <HelpDialog />}
      {showInstall && <InstallDialog />}
      {showVersionLog && <VersionHistoryDialog />}
      {/* Always present; it shows itself while a decision is pending. */}
      <UnsavedChangesDialog />
    </>
  );
}
