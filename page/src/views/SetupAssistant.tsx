import { useState, type ReactNode } from 'react';
import { errorText } from '../bridge';
import type { ConfigPublic } from '../records';
import { useAppStore } from '../store';
import { billingModelOptions, newClientForm, parseNumberField } from './clientForm';
import { CurrencySelect } from './controls/CurrencySelect';
import { FieldLabel, fieldControlClass } from './controls/FieldLabel';
import { ModalLayer } from './controls/ModalLayer';
import { NumberInput } from './controls/NumberInput';
import { OptionList } from './controls/OptionList';
import { saveConfigArgs, setupSettingsFrom, weekStartOptions, type SettingsForm } from './settingsForm';
import { currencyPreview, firstClientToSave } from './setupRules';

type Basics = Pick<
  SettingsForm,
  'consultantName' | 'consultantAddress' | 'dateFormat' | 'weekStartDay' | 'currencyCode' | 'currencySymbol'
>;

/** The six values of the Basics step. */
function basicsFrom(config: ConfigPublic | null): Basics {
  const { consultantName, consultantAddress, dateFormat, weekStartDay, currencyCode, currencySymbol } =
    setupSettingsFrom(config);
  return { consultantName, consultantAddress, dateFormat, weekStartDay, currencyCode, currencySymbol };
}

function StepMarker({ n, label, active, completed }: { n: number; label: string; active: boolean; completed: boolean }) {
  const pill = active
    ? 'border-slate-900 bg-slate-900 text-white'
    : completed
      ? 'border-gray-300 bg-gray-100 text-gray-600'
      : 'border-gray-200 bg-white text-gray-500';
  const circle = active ? 'bg-white/20' : completed ? 'bg-gray-200' : 'bg-gray-100';
  return (
    <span className={`inline-flex items-center gap-2 rounded-full border px-3 py-1 ${pill}`} data-testid={`step-${n}`}>
      <span className={`flex h-5 w-5 items-center justify-center rounded-full text-xs ${circle}`}>{completed ? '✓' : n}</span>
      <span className="text-xs font-semibold">{label}</span>
    </span>
  );
}

function SetupNote({ children }: { children: ReactNode }) {
  return (
    <div className="rounded-md border-l-[3px] border-slate-300 bg-gray-50 px-3 py-2 text-xs text-gray-600">{children}</div>
  );
}

const outlined = 'rounded-md border border-gray-300 bg-white px-3 py-1.5 text-sm text-gray-800 hover:bg-gray-50';

/** The first-run assistant: the consultant's basics, then a first client. */
export function SetupAssistant() {
  const config = useAppStore((s) => s.config);
  const saveConfig = useAppStore((s) => s.saveConfig);
  const saveClient = useAppStore((s) => s.saveClient);
  const completeOnboarding = useAppStore((s) => s.completeOnboarding);
  const skipOnboarding = useAppStore((s) => s.skipOnboarding);
  const setShowOnboarding = useAppStore((s) => s.setShowOnboarding);
  const setShowClients = useAppStore((s) => s.setShowClients);

  const [step, setStep] = useState<'profile' | 'client'>('profile');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [basics, setBasics] = useState(() => basicsFrom(config));
  const [basicsSource, setBasicsSource] = useState(config);
  const [client, setClient] = useState(newClientForm);
  const [clientSaved, setClientSaved] = useState(false);

  // A settings reload while open shows the values as stored.
  if (config !== basicsSource) {
    setBasicsSource(config);
    if (config) setBasics(basicsFrom(config));
  }

  const close = () => setShowOnboarding(false);
  const retainer = client.billingModel !== 'hourly';

  const saveBasics = async () => {
    if (!basics.consultantName.trim()) {
      setError('Consultant name is required.');
      return;
    }
    setBusy(true);
    setError('');
    try {
      // The basics as typed; every other setting as stored, or its fallback.
      await saveConfig(...saveConfigArgs({ ...setupSettingsFrom(config), ...basics }, config?.updateSourceUrl ?? ''));
      setStep('client');
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const finish = async () => {
    try {
      await completeOnboarding();
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const saveFirstClient = async () => {
    if (clientSaved) {
      setError('');
      setBusy(true);
      await finish();
      setBusy(false);
      return;
    }
    if (!client.name.trim()) {
      setError('Client name is required.');
      return;
    }
    setBusy(true);
    setError('');
    try {
      await saveClient(firstClientToSave(client));
    } catch (failure) {
      setError(errorText(failure));
      setBusy(false);
      return;
    }
    setClientSaved(true);
    await finish();
    setBusy(false);
  };

  const primaryLabel =
    step === 'profile'
      ? busy
        ? 'Saving...'
        : 'Save basics'
      : clientSaved
        ? busy
          ? 'Finishing...'
          : 'Finish setup'
        : busy
          ? 'Saving...'
          : 'Save first client';
  const primaryWidth = step === 'profile' ? 'min-w-[160px]' : clientSaved ? 'min-w-[164px]' : 'min-w-[176px]';

  return (
    <ModalLayer onBackdrop={close} labelledBy="setup-title" layer="z-[60]" padding="p-3" backdrop="bg-black/[0.45]">
      <div className="flex max-h-[calc(100vh-24px)] w-full max-w-4xl flex-col overflow-hidden rounded-xl bg-white shadow-2xl">
        <div className="flex items-start justify-between border-b border-gray-200 px-6 py-4">
          <div>
            <h2 id="setup-title" className="text-base font-semibold text-gray-900">
              Setup assistant
            </h2>
            <p className="text-sm text-gray-500">Get to your first week of billable work in two steps.</p>
          </div>
          <button
            type="button"
            aria-label="Close setup assistant"
            onClick={close}
            className="text-2xl leading-none text-gray-400 hover:text-gray-600"
          >
            ×
          </button>
        </div>
        <div className="flex gap-2 border-b border-gray-200 bg-gray-50 px-6 py-2">
          <StepMarker n={1} label="Basics" active={step === 'profile'} completed={step === 'client'} />
          <StepMarker n={2} label="First client" active={step === 'client'} completed={false} />
        </div>

        <div className="flex min-h-0 flex-1 flex-col lg:flex-row">
          <div className="min-h-0 space-y-4 overflow-y-auto p-6 lg:flex-[1.2] lg:border-r lg:border-gray-200">
            {step === 'profile' ? (
              <>
                <div>
                  <h3 className="text-lg font-semibold text-gray-900">Consultant basics</h3>
                  <p className="text-sm text-gray-500">
                    Set the identity, currency, and week layout the app should use from day one.
                  </p>
                </div>
                <FieldLabel label="Consultant name">
                  <input
                    type="text"
                    className={fieldControlClass}
                    value={basics.consultantName}
                    placeholder="Your consulting brand"
                    onChange={(e) => setBasics({ ...basics, consultantName: e.target.value })}
                  />
                </FieldLabel>
                <div>
                  <FieldLabel label="Consultant address">
                    <textarea
                      className={`${fieldControlClass} min-h-[80px] resize-y`}
                      value={basics.consultantAddress}
                      placeholder="Business address for invoices"
                      onChange={(e) => setBasics({ ...basics, consultantAddress: e.target.value })}
                    />
                  </FieldLabel>
                  <p className="mt-1 text-xs text-gray-500">
                    Used on invoice exports. You can leave it blank and add it later in Settings.
                  </p>
                </div>
                <div className="grid grid-cols-[1fr_160px] gap-3">
                  <FieldLabel label="Currency">
                    <CurrencySelect
                      code={basics.currencyCode}
                      onChoose={(code, symbol) => setBasics({ ...basics, currencyCode: code, currencySymbol: symbol })}
                    />
                  </FieldLabel>
                  <FieldLabel label="Date format">
                    <select
                      className={fieldControlClass}
                      value={basics.dateFormat}
                      onChange={(e) => setBasics({ ...basics, dateFormat: e.target.value })}
                    >
                      <option value="local">Local system format</option>
                      <option value="us">US override</option>
                      <option value="europe">European override</option>
                      <option value="iso">ISO</option>
                    </select>
                  </FieldLabel>
                </div>
                <FieldLabel label="Week starts on">
                  <select
                    className={fieldControlClass}
                    value={basics.weekStartDay}
                    onChange={(e) => setBasics({ ...basics, weekStartDay: Number(e.target.value) })}
                  >
                    <OptionList options={weekStartOptions} />
                  </select>
                </FieldLabel>
                <SetupNote>
                  You can refine branding, tax, payment instructions, export folders, and invoice numbering later in Settings.
                </SetupNote>
              </>
            ) : (
              <>
                <div>
                  <h3 className="text-lg font-semibold text-gray-900">First client</h3>
                  <p className="text-sm text-gray-500">
                    Add the minimum billing details needed for the weekly grid and first invoice review.
                  </p>
                </div>
                <FieldLabel label="Client name">
                  <input
                    type="text"
                    className={fieldControlClass}
                    value={client.name}
                    placeholder="Acme Ltd"
                    onChange={(e) => setClient({ ...client, name: e.target.value })}
                  />
                </FieldLabel>
                <FieldLabel label="Primary project">
                  <input
                    type="text"
                    className={fieldControlClass}
                    value={client.project}
                    placeholder="General"
                    onChange={(e) => setClient({ ...client, project: e.target.value })}
                  />
                </FieldLabel>
                <div className="grid grid-cols-[1fr_180px] gap-3">
                  <FieldLabel label="Billing model">
                    <select
                      className={fieldControlClass}
                      value={client.billingModel}
                      onChange={(e) => setClient({ ...client, billingModel: e.target.value })}
                    >
                      <OptionList options={billingModelOptions} />
                    </select>
                  </FieldLabel>
                  <FieldLabel label={retainer ? 'Overage rate' : 'Hourly rate'}>
                    <NumberInput
                      min={0}
                      step={0.01}
                      className={fieldControlClass}
                      value={client.hourlyRate}
                      parse={parseNumberField}
                      onValue={(hourlyRate) => setClient({ ...client, hourlyRate })}
                    />
                  </FieldLabel>
                </div>
                {retainer && (
                  <FieldLabel label="Monthly retainer fee">
                    <NumberInput
                      min={0}
                      step={0.01}
                      className={fieldControlClass}
                      value={client.retainerFee}
                      parse={parseNumberField}
                      onValue={(retainerFee) => setClient({ ...client, retainerFee })}
                    />
                  </FieldLabel>
                )}
                <SetupNote>
                  Keep the first client lean. You can add invoice addresses, CC/BCC, PO references, and extra projects later in
                  the Client editor.
                  <button
                    type="button"
                    onClick={() => {
                      setShowOnboarding(false);
                      setShowClients(true);
                    }}
                    className="ml-2 rounded border border-gray-300 bg-white px-2 py-0.5 text-xs text-gray-700 hover:bg-gray-50"
                  >
                    Open full Clients
                  </button>
                </SetupNote>
              </>
            )}
          </div>
          <div className="min-h-0 space-y-3 overflow-y-auto bg-gray-50 p-6 lg:flex-[0.8]">
            <div className="rounded-lg border border-gray-200 bg-white p-4 text-sm text-gray-600">
              <div className="mb-1 font-semibold text-gray-900">What this covers</div>
              <div>1. Consultant identity, currency, and date display.</div>
              <div>2. A first client so the weekly grid has something to bill.</div>
            </div>
            <div className="rounded-lg border border-gray-200 bg-white p-4 text-sm text-gray-600">
              <div className="mb-1 font-semibold text-gray-900">Invoice preview</div>
              <div data-testid="currency-preview">
                {`Amounts will use ${basics.currencyCode}: `}
                <span className="font-bold text-gray-900">{currencyPreview(basics.currencyCode, basics.currencySymbol)}</span>
              </div>
            </div>
            <div className="rounded-lg border border-gray-200 bg-white p-4 text-sm text-gray-600">
              Your data is saved locally on this computer. Nothing is sent to a hosted Vellamorth account.
            </div>
          </div>
        </div>

        {error && (
          <div role="alert" className="border-t border-red-200 bg-red-50 px-6 py-2 text-sm text-red-700">
            {error}
          </div>
        )}
        <div className="flex items-center justify-between border-t border-gray-200 px-6 py-3">
          <button
            type="button"
            title="Won't show again"
            onClick={() => void skipOnboarding().catch(() => {})}
            className="text-xs text-gray-400 hover:text-gray-600"
          >
            Skip setup
          </button>
          <div className="flex gap-2">
            <button type="button" onClick={close} className={outlined}>
              Remind me later
            </button>
            {step === 'client' && (
              <button type="button" onClick={() => setStep('profile')} className={outlined}>
                Back
              </button>
            )}
            <button
              type="button"
              disabled={busy}
              onClick={() => void (step === 'profile' ? saveBasics() : saveFirstClient())}
              className={`${primaryWidth} rounded-md bg-slate-900 px-4 py-1.5 text-sm font-semibold text-white hover:bg-slate-800 disabled:opacity-50`}
            >
              {primaryLabel}
            </button>
          </div>
        </div>
      </div>
    </ModalLayer>
  );
}
