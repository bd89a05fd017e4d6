import { useState, type ReactNode } from 'react';
import { errorText } from '../bridge';
import * as commands from '../commands';
import { useAppStore } from '../store';
import { DialogHeader } from './controls/DialogHeader';
import { ModalLayer } from './controls/ModalLayer';
import { environmentText, problemReportUrl } from './problemReport';

export type HelpPageId = 'start' | 'grid' | 'billing' | 'settings';

/** The help pages in the order of the side list. */
export const helpPages: readonly { id: HelpPageId; label: string }[] = [
  { id: 'start', label: 'Start' },
  { id: 'grid', label: 'Weekly Grid' },
  { id: 'billing', label: 'Billing' },
  { id: 'settings', label: 'Settings' },
];

/** A piece of a step's text: plain text, or a key chip. */
type Piece = string | { chip: string };
type Step = Piece[];

const chip = (text: string): Piece => ({ chip: text });

function Chip({ children }: { children: ReactNode }) {
  return (
    <kbd className="rounded border border-slate-300 bg-slate-100 px-1.5 py-0.5 font-mono text-[11px] text-slate-700">
      {children}
    </kbd>
  );
}

function Pieces({ pieces }: { pieces: Piece[] }) {
  return <>{pieces.map((piece, i) => (typeof piece === 'string' ? piece : <Chip key={i}>{piece.chip}</Chip>))}</>;
}

function Section({ title, steps }: { title: string; steps: Step[] }) {
  return (
    <section className="mt-5">
      <h4 className="text-sm font-bold text-slate-900">{title}</h4>
      <ol className="mt-2 space-y-2">
        {steps.map((step, i) => (
          <li key={i} className="flex gap-3 text-sm leading-relaxed text-slate-600">
            <span className="mt-0.5 flex h-5 w-5 shrink-0 items-center justify-center rounded-full bg-slate-800 text-[11px] font-bold text-white">
              {i + 1}
            </span>
            <span>
              <Pieces pieces={step} />
            </span>
          </li>
        ))}
      </ol>
    </section>
  );
}

function Note({ children }: { children: ReactNode }) {
  return <p className="mt-5 rounded-lg border border-sky-200 bg-sky-50 px-3 py-2 text-sm text-sky-900">{children}</p>;
}

function PageText({ heading, intro }: { heading: string; intro: Piece[] }) {
  return (
    <>
      <h3 className="text-xl font-bold text-slate-900">{heading}</h3>
      <p className="mt-2 text-sm leading-relaxed text-slate-600">
        <Pieces pieces={intro} />
      </p>
    </>
  );
}

function SetupButton({ onOpen }: { onOpen: () => void }) {
  return (
    <button
      type="button"
      className="mt-4 rounded-md bg-slate-900 px-3 py-2 text-sm font-semibold text-white hover:bg-slate-800"
      onClick={onOpen}
    >
      Open setup assistant
    </button>
  );
}

function HelpPage({ id, onOpenSetup }: { id: HelpPageId; onOpenSetup: () => void }) {
  switch (id) {
    case 'start':
      return (
        <>
          <PageText
            heading="Getting Started"
            intro={[
              'Vellamorth tracks weekly consultant work against monthly retainers, then turns those hours into burn status and billing records.',
            ]}
          />
          <SetupButton onOpen={onOpenSetup} />
          <Section
            title="First setup"
            steps={[
              [
                'Use the setup assistant to set consultant basics and add the first client, or open ',
                chip('Clients'),
                ' for the full editor.',
              ],
              ['Add one or more projects under the client. The first project is used for new rows by default.'],
              ['Use the weekly grid to enter hours and a short notes field for the work summary.'],
              ['Switch to ', chip('Billing'), ' to review the monthly invoice record, export it, and mark it paid.'],
            ]}
          />
          <Note>
            Data is stored locally on this computer. There is no hosted account or remote database in the current app.
          </Note>
        </>
      );
    case 'grid':
      return (
        <>
          <PageText
            heading="Weekly Grid"
            intro={[
              'Each row is a client/project work stream. Each day cell accepts formats like ',
              chip('1.5'),
              ', ',
              chip('1h 30m'),
              ', or ',
              chip('90m'),
              '.',
            ]}
          />
          <Section
            title="Fast entry"
            steps={[
              ['Press ', chip('Enter'), ' to move to the next editable cell.'],
              ['Use arrow keys inside hour cells to move across the week.'],
              ['Use ', chip('Copy Last Week'), ' to bring recurring client/project rows forward with hours cleared.'],
              ['Use the compact grid button when the notes column makes the table too wide.'],
            ]}
          />
          <Section
            title="Keyboard shortcuts"
            steps={[
              ['Press ', chip('Ctrl/Cmd+S'), ' to save the current week.'],
              ['Press ', chip('Ctrl/Cmd+Z'), ' to undo the last grid edit.'],
              ['Press ', chip('Ctrl/Cmd+Shift+Z'), ' or ', chip('Ctrl+Y'), ' to redo.'],
            ]}
          />
        </>
      );
    case 'billing':
      return (
        <>
          <PageText
            heading="Billing"
            intro={[
              'The Billing tab keeps a month cursor separate from the work-week cursor, so checking older weeks does not silently move invoice history.',
            ]}
          />
          <Section
            title="Invoice workflow"
            steps={[
              ['Track work in the weekly grid.'],
              ['Open Billing and choose the billing month.'],
              [
                'Use ',
                chip('PDF'),
                ' for a client-ready invoice, or ',
                chip('HTML'),
                ' when you want a browser-editable archive copy.',
              ],
              ['Mark the invoice ', chip('Paid'), ' when money comes in.'],
            ]}
          />
          <Note>
            Invoice exports use the configured currency, payment terms, consultant address, and payment instructions from
            Settings.
          </Note>
        </>
      );
    case 'settings':
      return (
        <>
          <PageText
            heading="Settings"
            intro={[
              'Settings hold your consultant branding for the app and its invoices, and whether the app checks for updates.',
            ]}
          />
          <Section
            title="Branding"
            steps={[
              ['Set your consultant or company name.'],
              ['Pick a local logo image. The app validates the size and prepares app/invoice branding assets.'],
            ]}
          />
          <SetupButton onOpen={onOpenSetup} />
        </>
      );
  }
}

/**
 * The in-app help: four short pages chosen from a side list, the set-up assistant, and a
 * prefilled problem report opened in the user's mail program.
 */
export function HelpDialog() {
  const appVersion = useAppStore((s) => s.appVersion);
  const setShowHelp = useAppStore((s) => s.setShowHelp);
  const setShowOnboarding = useAppStore((s) => s.setShowOnboarding);
  const [page, setPage] = useState<HelpPageId>('start');
  const [mailError, setMailError] = useState('');
  const close = () => setShowHelp(false);

  const reportProblem = async () => {
    setMailError('');
    try {
      await commands.openUrl(problemReportUrl(appVersion, environmentText(globalThis.navigator)));
    } catch (error) {
      setMailError(errorText(error));
    }
  };

  return (
    <ModalLayer onBackdrop={close} labelledBy="help-title">
      <div className="flex h-[82vh] w-full max-w-3xl flex-col overflow-hidden rounded-xl bg-white shadow-2xl">
        <DialogHeader
          titleId="help-title"
          title="Help"
          onClose={close}
          className="shrink-0 border-b border-slate-200 px-5 py-3"
          actions={
            <button
              type="button"
              title="Open a prefilled bug report email"
              className="rounded-md border border-slate-200 px-3 py-1.5 text-sm font-medium text-slate-700 hover:bg-slate-50"
              onClick={() => void reportProblem()}
            >
              Report a problem
            </button>
          }
        />
        {mailError !== '' && (
          <p role="alert" className="shrink-0 border-b border-red-200 bg-red-50 px-5 py-2 text-sm text-red-700">
            {`Could not open your email app: ${mailError}`}
          </p>
        )}
        <div className="flex min-h-0 flex-1">
          <nav aria-label="Help pages" className="w-40 shrink-0 border-r border-slate-200 bg-slate-50 py-3">
            {helpPages.map((entry) => {
              const selected = entry.id === page;
              return (
                <button
                  key={entry.id}
                  type="button"
                  aria-current={selected ? 'page' : undefined}
                  className={`block w-full border-l-4 px-4 py-2 text-left text-sm ${
                    selected
                      ? 'border-slate-900 bg-slate-200/70 font-bold text-slate-900'
                      : 'border-transparent text-slate-600 hover:bg-slate-100'
                  }`}
                  onClick={() => setPage(entry.id)}
                >
                  {entry.label}
                </button>
              );
            })}
          </nav>
          <div className="min-h-0 flex-1 overflow-y-auto px-6 py-5" data-testid="help-page">
            <HelpPage id={page} onOpenSetup={() => setShowOnboarding(true)} />
          </div>
        </div>
      </div>
    </ModalLayer>
  );
}
