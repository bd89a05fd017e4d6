import { useState } from 'react';
import { errorText } from '../bridge';
import * as commands from '../commands';
import { useAppStore } from '../store';
import { DialogHeader } from './controls/DialogHeader';
import { ModalLayer } from './controls/ModalLayer';

type Phase = 'prompt' | 'installing' | 'done';

const primaryButton = 'rounded-md bg-slate-900 font-semibold text-white hover:bg-slate-800';
const quietButton = 'rounded-md text-slate-400 hover:text-slate-700';

/**
 * Offers to install the running program with a launcher entry (or to repair an entry that no
 * longer points at the installed file), then to pin it to the GNOME dock. The native install
 * commands do the work; the dialog asks, shows progress and shows the outcome. Its state starts
 * afresh at every opening, since the root view mounts it only while it is shown.
 */
export function InstallDialog() {
  const isRepair = useAppStore((s) => s.installIsRepair);
  const setShowInstall = useAppStore((s) => s.setShowInstall);
  const [phase, setPhase] = useState<Phase>('prompt');
  const [installError, setInstallError] = useState('');
  const [pinOffered, setPinOffered] = useState(false);
  const [pinned, setPinned] = useState(false);
  const [pinError, setPinError] = useState('');
  // Closing records nothing: the offer comes again at the next start.
  const close = () => setShowInstall(false);

  const install = async () => {
    setPhase('installing');
    setInstallError('');
    try {
      await commands.installApp();
    } catch (error) {
      setInstallError(errorText(error));
      setPhase('prompt');
      return;
    }
    let available = false;
    try {
      available = (await commands.dockPinAvailable()) === true;
    } catch {
      // Without an answer there is no pin offer.
    }
    setPinOffered(available);
    setPhase('done');
  };

  const pin = async () => {
    setPinError('');
    try {
      await commands.pinToDock();
      setPinned(true);
    } catch (error) {
      setPinError(errorText(error));
    }
  };

  const skip = async () => {
    try {
      await commands.skipInstallPrompt();
    } catch {
      // The offer then simply comes back at the next start.
    }
    close();
  };

  return (
    <ModalLayer onBackdrop={close} labelledBy="install-title">
      <div className="w-full max-w-lg rounded-xl bg-white p-6 shadow-2xl">
        <DialogHeader
          titleId="install-title"
          title={isRepair ? 'Repair Installation' : 'Install Vellamorth'}
          onClose={close}
          className="mb-5"
        />

        {phase === 'prompt' && (
          <div className="space-y-4 text-sm text-slate-600">
            <p>
              {isRepair
                ? 'The application launcher entry needs repair. Restore it so Vellamorth opens from your desktop menu and dock.'
                : 'Install Vellamorth to your application launcher so you can open it without a terminal.'}
            </p>
            <ul className="list-disc space-y-1 pl-5">
              {!isRepair && (
                <li>
                  Copies the AppImage to <code className="font-mono text-xs text-slate-800">~/.local/bin/</code>
                </li>
              )}
              <li>Adds a Vellamorth launcher entry</li>
              <li>Optionally pins it to the GNOME dock</li>
            </ul>
            {installError !== '' && (
              <p role="alert" className="text-red-600">
                {installError}
              </p>
            )}
            <div className="flex items-center justify-between pt-2">
              <button type="button" className={`${quietButton} px-2 py-2 text-sm`} onClick={() => void skip()}>
                Skip
              </button>
              <button type="button" className={`${primaryButton} px-4 py-2 text-sm`} onClick={() => void install()}>
                {isRepair ? 'Repair' : 'Install'}
              </button>
            </div>
          </div>
        )}

        {phase === 'installing' && <p className="animate-pulse py-8 text-center text-sm text-slate-500">Installing...</p>}

        {phase === 'done' && (
          <div className="space-y-4 text-sm text-slate-600">
            <p className="flex items-baseline gap-1 font-semibold text-green-700">
              <span className="text-lg">OK</span>
              <span> Installed successfully</span>
            </p>
            <p>Vellamorth is now available from your application launcher.</p>
            {pinOffered && !pinned && (
              <div className="rounded-lg border border-slate-200 bg-slate-50 p-4">
                <p className="font-bold text-slate-900">Pin to dock?</p>
                <p className="mt-1">Adds Vellamorth to your GNOME dock for one-click access.</p>
                {pinError !== '' && (
                  <p role="alert" className="mt-2 text-xs text-red-600">
                    {pinError}
                  </p>
                )}
                <div className="mt-3 flex items-center gap-2">
                  <button type="button" className={`${primaryButton} px-3 py-1.5 text-sm`} onClick={() => void pin()}>
                    Pin to dock
                  </button>
                  <button type="button" className={`${quietButton} px-3 py-1.5 text-sm`} onClick={() => setPinOffered(false)}>
                    No thanks
                  </button>
                </div>
              </div>
            )}
            {pinned && <p className="font-semibold text-green-700">Pinned to dock</p>}
            <div className="flex justify-end pt-2">
              <button type="button" className={`${primaryButton} px-4 py-2 text-sm`} onClick={close}>
                Done
              </button>
            </div>
          </div>
        )}
      </div>
    </ModalLayer>
  );
}
