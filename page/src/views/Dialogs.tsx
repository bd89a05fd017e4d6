import { UnsavedChangesDialog } from './UnsavedChangesDialog';

/**
 * Every dialog of the window, each present only while its condition holds. A later one in this
 * list lies above an earlier one; the set-up assistant lies above all the others.
 */
export function Dialogs() {
  return (
    <>
      {/* Always present; it shows itself while a decision is pending. */}
      <UnsavedChangesDialog />
    </>
  );
}
