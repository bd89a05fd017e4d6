import { currencyOf, formatMoney } from '../lib';
import type { Client } from '../records';
import { useAppStore } from '../store';
import { billingModelOptions, makeDefaultProject, parseNumberField, removeProject } from './clientForm';
import { FieldLabel, fieldControlClass } from './controls/FieldLabel';
import { ModalFrame } from './controls/ModalFrame';
import { NumberInput } from './controls/NumberInput';
import { OptionList } from './controls/OptionList';
import { SaveSpinner } from './controls/SaveSpinner';
import { useRevealWhenShown } from './controls/useRevealWhenShown';
import { useClientForm } from './useClientForm';

type NumberKey = 'hourlyRate' | 'retainerFee' | 'retainerHours' | 'rolloverHours' | 'warningPercent';
type TextKey = 'name' | 'billingContact' | 'billingAddress' | 'purchaseOrder' | 'invoiceTo' | 'invoiceCc' | 'invoiceBcc';

function listLine(client: Client, code: string, symbol: string): string {
  if (client.billingModel === 'hourly') {
    return `${client.retainerHours}h / ${formatMoney(client.hourlyRate, code, symbol)}/h`;
  }
  return `${formatMoney(client.retainerFee ?? 0, code, symbol)} / month`;
}

/** The dialog in which every client's terms are edited, created, deactivated and deleted. */
export function ClientEditor() {
  const clients = useAppStore((s) => s.clients);
  const config = useAppStore((s) => s.config);
  const setShowClients = useAppStore((s) => s.setShowClients);
  const setEditingClient = useAppStore((s) => s.setEditingClient);
  const {
    form,
    edit,
    isNew,
    retainer,
    newProject,
    setNewProject,
    addNewProject,
    changed,
    error,
    deleteArmed,
    busy,
    save,
    remove,
  } = useClientForm();
  // The note sits above the fields while Save and Delete stay in the footer at the bottom.
  const errorNote = useRevealWhenShown<HTMLDivElement>(error);

  const { code, symbol } = currencyOf(config);
  const close = () => setShowClients(false);
  const setText = (key: TextKey, value: string) => edit({ ...form, [key]: value });

  const chips = form.projects.length > 0 ? form.projects : [form.project];
  const textField = (label: string, key: TextKey, placeholder: string) => (
    <FieldLabel label={label}>
      <input
        type="text"
        className={fieldControlClass}
        value={form[key] ?? ''}
        placeholder={placeholder}
        onChange={(event) => setText(key, event.target.value)}
      />
    </FieldLabel>
  );
  const numberField = (label: string, key: NumberKey, limits: { min: number; max?: number; step?: number }) => (
    <FieldLabel label={label}>
      <NumberInput
        className={fieldControlClass}
        value={form[key] ?? 0}
        min={limits.min}
        max={limits.max}
        step={limits.step}
        parse={parseNumberField}
        onValue={(value) => edit({ ...form, [key]: value })}
      />
    </FieldLabel>
  );

  return (
    <ModalFrame title="Clients & Retainers" onClose={close}>
      <div className="flex gap-5">
        <div className="w-[180px] shrink-0 border-r border-gray-200 pr-4">
          <button
            type="button"
            onClick={() => setEditingClient(null)}
            className="mb-2 w-full rounded-md border border-gray-300 px-3 py-1.5 text-left text-sm font-medium text-gray-800 hover:bg-gray-50"
          >
            + New client
          </button>
          <div className="max-h-[420px] space-y-1 overflow-y-auto" data-testid="client-list">
            {clients.map((client) => {
              const selected = !isNew && client.id === form.id;
              return (
                <button
                  type="button"
                  key={client.id}
                  onClick={() => setEditingClient(client)}
                  aria-pressed={selected}
                  className={`w-full rounded-md px-3 py-2 text-left ${
                    selected ? 'bg-slate-900 text-white' : 'text-gray-800 hover:bg-gray-100'
                  }`}
                >
                  <div className="truncate text-sm font-medium">{client.name}</div>
                  <div className={`truncate text-xs ${selected ? 'text-white/70' : 'text-gray-500'}`}>
                    {listLine(client, code, symbol)}
                  </div>
                </button>
              );
            })}
          </div>
        </div>

        <div className="min-w-0 flex-1 space-y-4">
          {changed && (
            <div className="rounded-md border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-800">
              Unsaved changes. Click Save Client to persist them.
            </div>
          )}
          {error && (
            <div
              ref={errorNote}
              role="alert"
              className="rounded-md border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700"
            >
              {error}
            </div>
          )}
          {textField('Client name', 'name', 'Acme Ltd')}
          <FieldLabel label="Projects">
            <div className="flex gap-2">
              <input
                type="text"
                className={fieldControlClass}
                value={newProject}
                placeholder="Add a project name"
                onChange={(event) => setNewProject(event.target.value)}
                onKeyDown={(event) => {
                  if (event.key === 'Enter') {
                    event.preventDefault();
                    addNewProject();
                  }
                }}
              />
              <button
                type="button"
                onClick={(event) => {
                  event.preventDefault();
                  addNewProject();
                }}
                className="rounded-md border border-gray-300 px-3 py-1.5 text-sm text-gray-800 hover:bg-gray-50"
              >
                Add
              </button>
            </div>
          </FieldLabel>
          <div>
            <div className="flex flex-wrap gap-2" data-testid="project-chips">
              {chips.map((name, index) => (
                <span
                  key={`${name}-${index}`}
                  className="inline-flex items-center gap-1 rounded-full bg-gray-100 px-2 py-0.5 text-xs text-gray-800"
                >
                  <button
                    type="button"
                    title="Remove project"
                    onClick={() => edit(removeProject(form, name))}
                    className="text-gray-500 hover:text-red-600"
                  >
                    ×
                  </button>
                  <button type="button" title="Make default project" onClick={() => edit(makeDefaultProject(form, name))}>
                    {name}
                  </button>
                </span>
              ))}
            </div>
            <p className="mt-1 text-xs text-gray-500">
              Add projects one at a time. Click a project to make it the default for new rows.
            </p>
          </div>
          {textField('Billing contact / legal name', 'billingContact', 'Acme Ltd Accounts Payable')}
          <FieldLabel label="Billing address">
            <textarea
              className={`${fieldControlClass} min-h-[68px] resize-y`}
              value={form.billingAddress ?? ''}
              placeholder="Client billing address"
              onChange={(event) => setText('billingAddress', event.target.value)}
            />
          </FieldLabel>
          {textField('PO / reference', 'purchaseOrder', 'Optional purchase order or billing reference')}
          {textField('Invoice To', 'invoiceTo', 'billing@acme.example')}
          {textField('Invoice Cc', 'invoiceCc', 'finance@acme.example')}
          {textField('Invoice Bcc', 'invoiceBcc', 'me@consultant.example')}

          <div className="grid grid-cols-2 gap-3">
            <FieldLabel label="Billing model">
              <select
                className={fieldControlClass}
                value={form.billingModel ?? 'hourly'}
                onChange={(event) => edit({ ...form, billingModel: event.target.value })}
              >
                <OptionList options={billingModelOptions} />
              </select>
            </FieldLabel>
            {numberField(retainer ? 'Hourly / overage rate' : 'Hourly rate', 'hourlyRate', { min: 0 })}
            {retainer && numberField('Monthly retainer fee', 'retainerFee', { min: 0, step: 0.01 })}
            {retainer && numberField('Included retainer hours', 'retainerHours', { min: 0, step: 0.25 })}
            {numberField('Rollover hours', 'rolloverHours', { min: 0, step: 0.25 })}
            {numberField('Warning at % used', 'warningPercent', { min: 1, max: 100 })}
          </div>
          {retainer && (
            <div
              data-testid="retainer-note"
              className={`rounded-md border px-3 py-2 text-xs ${
                (form.retainerFee ?? 0) > 0
                  ? 'border-gray-200 bg-gray-50 text-gray-600'
                  : 'border-amber-200 bg-amber-50 text-amber-800'
              }`}
            >
              Flat retainers invoice the monthly fee regardless of hours used. Retainer plus overage adds hours above the
              included retainer hours at the overage rate.
              {(form.retainerFee ?? 0) <= 0 && (
                <div className="mt-1 font-bold">Enter a monthly retainer fee before saving.</div>
              )}
            </div>
          )}

          <div className="sticky bottom-0 space-y-3 border-t border-gray-200 bg-white/95 pb-1 pt-3">
            <label className="flex items-center gap-2 rounded-md bg-gray-50 px-3 py-2 text-sm text-gray-800">
              <input
                type="checkbox"
                checked={form.active || isNew}
                disabled={isNew}
                onChange={(event) => edit({ ...form, active: event.target.checked })}
              />
              Active client
              {isNew && <span className="ml-auto text-xs text-gray-500">New clients start active</span>}
            </label>
            {deleteArmed && (
              <div className="rounded-md border border-amber-200 bg-amber-50 px-3 py-2 text-sm text-amber-800">
                Deleting is permanent. Use Active client to stop it from appearing in Work and Billing without losing history.
              </div>
            )}
            <div className="flex items-center justify-between">
              <button
                type="button"
                disabled={isNew || busy !== ''}
                onClick={() => void remove()}
                className="rounded-md px-3 py-1.5 text-sm font-medium text-red-600 hover:bg-red-50"
              >
                {deleteArmed ? 'Confirm delete' : 'Delete'}
              </button>
              <div className="flex gap-2">
                <button
                  type="button"
                  onClick={close}
                  className="rounded-md border border-gray-300 px-3 py-1.5 text-sm text-gray-800 hover:bg-gray-50"
                >
                  Close
                </button>
                <button
                  type="button"
                  disabled={busy !== '' || !changed || !form.name.trim()}
                  onClick={() => void save()}
                  className="inline-flex min-w-[112px] items-center justify-center gap-2 rounded-md bg-slate-900 px-3 py-1.5 text-sm font-medium text-white hover:bg-slate-800"
                >
                  {busy === 'save' && <SaveSpinner />}
                  {busy === 'save' ? 'Saving' : 'Save Client'}
                </button>
              </div>
            </div>
          </div>
        </div>
      </div>
    </ModalFrame>
  );
}
