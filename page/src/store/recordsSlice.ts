/** Clients, settings, the set-up assistant and the status, payment, lock and number of invoices. */
import { errorText } from '../bridge';
import * as commands from '../commands';
import type { ConfigValues, InvoiceStatusUpdate } from '../records';
import { currentWeekStart } from '../lib/dates';
import { compareText } from '../lib/locale';
import { sentAtFromPicker } from '../lib/sentDates';
import { refreshBurnAndInvoices } from './billingSlice';
import { applyStatusUpdate, setStatus } from './status';
import { statusHoldMs, type RecordActions, type SliceContext } from './types';
import type { FlushTexts, WeekFunctions } from './weekSlice';

/** The keys of `save_config`, in the order of the action's sixteen values. */
const configKeys = [
  'checkUpdates',
  'consultantName',
  'consultantLogoPath',
  'exportFolder',
  'updateSourceUrl',
  'dateFormat',
  'weekStartDay',
  'currencyCode',
  'currencySymbol',
  'consultantAddress',
  'invoiceTerms',
  'taxLabel',
  'taxRate',
  'paymentInstructions',
  'invoiceNumberPrefix',
  'nextInvoiceNumber',
] as const satisfies readonly (keyof ConfigValues)[];

const settingsFlushTexts: FlushTexts = {
  saving: 'Saving current week before saving settings...',
  saved: 'Current week saved.',
  failedWords: 'Save failed',
};

const deleteFlushTexts: FlushTexts = {
  saving: 'Saving current week before deleting the client...',
  saved: 'Current week saved.',
  failedWords: 'Save failed',
};

export function createRecordsSlice(
  ctx: SliceContext,
  fns: Pick<WeekFunctions, 'flushPendingSave' | 'showStoredRows' | 'loadShownWeek'>,
): RecordActions {
  const { set, get, runtime } = ctx;
  const now = () => new Date(runtime.clock.now());
  const nowIso = () => now().toISOString();
  const invoiceOf = (clientId: string) => get().invoices.find((invoice) => invoice.clientId === clientId);

  /** Saves the grid's unsaved rows first; a failure (already shown) ends the caller with its text. */
  const flushOrThrow = async (texts: FlushTexts) => {
    if (!(await fns.flushPendingSave(texts))) throw get().status;
  };

  /** Runs one invoice change; a failure shows "{failedWords}: {error}" in red and changes nothing else. */
  const changeInvoice = async (failedWords: string, update: InvoiceStatusUpdate): Promise<boolean> => {
    try {
      await commands.updateInvoiceStatus(update);
      return true;
    } catch (error) {
      setStatus(ctx, `${failedWords}: ${errorText(error)}`, 'red');
      return false;
    }
  };

  /** Reads the settings again; a failure keeps the ones the page has. */
  const freshConfig = async () => {
    try {
      return await commands.getConfig();
    } catch {
      return get().config;
    }
  };

  const finishOnboarding = async (fields: { activeTab?: 'work' }, status: string, color: 'green' | 'gray') => {
    try {
      await commands.setOnboardingCompleted();
    } catch (error) {
      throw errorText(error);
    }
    const config = await freshConfig();
    setStatus(ctx, status, color, { config, showOnboarding: false, ...fields });
  };

  return {
    async saveClient(client) {
      const sent = client.id ? client : { ...client, active: true };
      let stored;
      try {
        stored = await commands.saveClient(sent);
      } catch (error) {
        throw errorText(error);
      }
      const clients = [...get().clients.filter((entry) => entry.id !== stored.id), stored].sort((a, b) =>
        compareText(a.name, b.name),
      );
      setStatus(ctx, `Saved ${stored.name}`, 'green', { clients, editingClient: stored });
      await get().refreshBurn();
      await get().refreshInvoices();
    },

    async deleteClient(clientId) {
      // The client's unsaved rows are stored first, so the refusal counts them and none are lost.
      await flushOrThrow(deleteFlushTexts);
      let clients;
      let rows;
      const week = get().weekStart;
      try {
        await commands.deleteClient(clientId);
        clients = await commands.getClients();
        rows = await commands.getWeekRows(week);
      } catch (error) {
        throw errorText(error);
      }
      set({ clients: Array.isArray(clients) ? clients : [], editingClient: null });
      fns.showStoredRows(week, rows, 'Client deleted', 'yellow');
      await get().refreshBurn();
      await get().refreshInvoices();
    },

    async saveConfig(...values) {
      // A new first day of the week moves the stored weeks; unsaved rows must be stored before,
      // under the key they were loaded from.
      await flushOrThrow(settingsFlushTexts);
      const sent = Object.fromEntries(configKeys.map((key, index) => [key, values[index]])) as unknown as ConfigValues;
      let config;
      try {
        await commands.saveConfig(sent);
        config = await commands.getConfig();
      } catch (error) {
        throw errorText(error);
      }
      const saved = { status: 'Settings saved', color: 'green' } as const;
      setStatus(ctx, saved.status, saved.color, {
        config,
        weekStart: currentWeekStart(config?.weekStartDay ?? 1, now()),
        showSettings: false,
      });
      await fns.loadShownWeek(saved);
      await refreshBurnAndInvoices(ctx);
    },

    setShowOnboarding: (visible) => set({ showOnboarding: visible }),

    completeOnboarding: () => finishOnboarding({ activeTab: 'work' }, 'Setup complete. Add your first week of hours.', 'green'),
    skipOnboarding: () => finishOnboarding({}, 'Setup assistant skipped.', 'gray'),

    async toggleInvoicePaid(clientId, paid, sentDate) {
      const invoice = invoiceOf(clientId);
      if (!invoice) return;
      const update: InvoiceStatusUpdate = {
        clientId,
        month: invoice.month,
        status: paid ? 'paid' : 'unpaid',
        amountPaid: paid ? invoice.amountDue : 0,
        locked: paid,
      };
      if (paid && !invoice.sentAt) update.sentAt = sentDate || nowIso();
      if (!(await changeInvoice(paid ? 'Mark paid failed' : 'Mark unpaid failed', update))) return;
      await get().refreshInvoices();
      const status = `Marked ${invoice.clientName} ${paid ? 'paid' : 'unpaid'}`;
      applyStatusUpdate(ctx, { status, statusColor: 'green' }, statusHoldMs);
    },

    async markInvoiceSent(clientId, sentDate) {
      const invoice = invoiceOf(clientId);
      if (!invoice) return;
      const update: InvoiceStatusUpdate = {
        clientId,
        month: invoice.month,
        status: invoice.status,
        locked: true,
        sentAt: sentDate || invoice.sentAt || nowIso(),
      };
      if (!(await changeInvoice('Mark sent failed', update))) return;
      await get().refreshInvoices();
      applyStatusUpdate(ctx, { status: `Marked ${invoice.clientName} sent and locked`, statusColor: 'green' }, statusHoldMs);
    },

    async unlockInvoice(clientId) {
      const invoice = invoiceOf(clientId);
      if (!invoice) return;
      const update = { clientId, month: invoice.month, status: invoice.status, locked: false };
      if (!(await changeInvoice('Unlock failed', update))) return;
      await get().refreshInvoices();
      setStatus(ctx, `Unlocked ${invoice.clientName} invoice`, 'yellow');
    },

    async reassignInvoiceNumber(clientId, month) {
      let reply;
      try {
        reply = await commands.reassignInvoiceNumber(clientId, month);
      } catch (error) {
        setStatus(ctx, `Re-number failed: ${errorText(error)}`, 'red');
        return;
      }
      const config = await freshConfig();
      const invoices = get().invoices.map((invoice) =>
        invoice.clientId === clientId && invoice.month === month ? reply : invoice,
      );
      applyStatusUpdate(
        ctx,
        { invoices, config, status: `Invoice number changed to ${reply.invoiceNumber}.`, statusColor: 'green' },
        statusHoldMs,
      );
    },

    async updateInvoicePayment(clientId, amount, sentDate) {
      const invoice = invoiceOf(clientId);
      if (!invoice) return;
      const given = Number.isFinite(amount) ? amount : 0;
      const amountPaid = Math.min(Math.max(given, 0), invoice.amountDue);
      const paidInFull = amountPaid >= invoice.amountDue;
      const update: InvoiceStatusUpdate = {
        clientId,
        month: invoice.month,
        status: paidInFull ? 'paid' : 'unpaid',
        amountPaid,
      };
      if (paidInFull) {
        update.locked = true;
        if (!invoice.sentAt) update.sentAt = sentAtFromPicker(sentDate, now());
      }
      if (!(await changeInvoice('Payment update failed', update))) return;
      await get().refreshInvoices();
      applyStatusUpdate(ctx, { status: `Recorded payment for ${invoice.clientName}`, statusColor: 'green' }, statusHoldMs);
    },
  };
}
