/** A new client's values and the rules of the client forms (the editor and the set-up assistant). */
import { BRIDGE_UNAVAILABLE, errorText } from '../bridge';
import type { Client } from '../records';

/** The values of a new client; the native save gives the id. */
export const newClientDefaults: Readonly<Client> = Object.freeze({
  id: '',
  name: '',
  project: 'General',
  projects: Object.freeze(['General']) as unknown as string[],
  invoiceTo: '',
  invoiceCc: '',
  invoiceBcc: '',
  billingContact: '',
  billingAddress: '',
  purchaseOrder: '',
  hourlyRate: 150,
  billingModel: 'hourly',
  retainerFee: 0,
  retainerHours: 20,
  rolloverHours: 0,
  warningPercent: 80,
  active: true,
});

/** A fresh, changeable copy of the new client's values. */
export function newClientForm(): Client {
  return { ...newClientDefaults, projects: [...newClientDefaults.projects] };
}

/** The billing models as the page offers them. */
export const billingModelOptions: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'hourly', label: 'Hourly' },
  { value: 'retainerFlat', label: 'Flat monthly retainer' },
  { value: 'retainerPlusOverage', label: 'Retainer plus overage' },
];

/**
 * The number a number field stores for the typed text: 0 for blank text, the number the
 * whole text reads as when it is finite, else the field's previous value.
 */
export function parseNumberField(text: string, previous: number): number {
  if (text.trim() === '') return 0;
  const value = Number(text);
  return Number.isFinite(value) ? value : previous;
}

/**
 * The text shown for a failed client save; a failure of the bridge itself (outside the
 * program's window) gets a hint for developers instead.
 */
export function clientSaveErrorText(error: unknown): string {
  const text = errorText(error);
  const bridgeMissing = ['ipc', 'invoke', 'webkit', BRIDGE_UNAVAILABLE].some((word) => text.includes(word));
  if (bridgeMissing) {
    return (
      'Saving failed because the desktop back end is not available. ' +
      'Start the application through the desktop shell (make run), not the plain Vite page server.'
    );
  }
  return `Save failed: ${text}`;
}

/** A form built from a client: the new client's values overlaid with the client's keys. */
export function clientFormFrom(client: Client | null): Client {
  const form = newClientForm();
  if (!client) return form;
  return {
    ...form,
    ...client,
    projects: [...(client.projects ?? form.projects)],
    billingModel: client.billingModel ?? 'hourly',
    retainerFee: client.retainerFee ?? 0,
  };
}

/** The projects the form works on: `projects`, else the single default when not blank. */
function workingProjects(form: Client): string[] {
  if (form.projects.length > 0) return [...form.projects];
  return form.project.trim() ? [form.project] : [];
}

/** The form with `name` added to its projects (exact repeats dropped); unchanged for blank text. */
export function addProject(form: Client, name: string): Client {
  const text = name.trim();
  if (!text) return form;
  const projects = [...new Set([...workingProjects(form), text])];
  return { ...form, projects, project: form.project.trim() ? form.project : (projects[0] ?? '') };
}

/** The form without the project `name`; the default moves to the first remaining one. */
export function removeProject(form: Client, name: string): Client {
  const projects = workingProjects(form).filter((entry) => entry !== name);
  return { ...form, projects, project: form.project === name ? (projects[0] ?? '') : form.project };
}

/** The form with `name` as its default project. */
export function makeDefaultProject(form: Client, name: string): Client {
  return { ...form, projects: workingProjects(form), project: name };
}
