/** Clients, settings, the set-up assistant and the status, payment, lock and number of invoices. */
import type { SliceContext } from './context';
import { setStatus } from './status';
import type { RecordActions } from './types';

export function createRecordsSlice(ctx: SliceContext): RecordActions {
  const { set } = ctx;
  /** Reports in the status line; the actions that end with an error also reject with it. */
  const unavailable = (failedWords: string, reject: boolean) => async () => {
    const text = 'not available yet';
    setStatus(ctx, `${failedWords}: ${text}`, 'red');
    if (reject) throw text;
  };

  return {
    saveClient: unavailable('Save client failed', true),
    deleteClient: unavailable('Delete client failed', true),
    saveConfig: unavailable('Save settings failed', true),
    setShowOnboarding: (visible) => set({ showOnboarding: visible }),
    completeOnboarding: unavailable('Setup failed', true),
    skipOnboarding: unavailable('Setup failed', true),
    toggleInvoicePaid: unavailable('Invoice update failed', false),
    markInvoiceSent: unavailable('Invoice update failed', false),
    unlockInvoice: unavailable('Invoice update failed', false),
    reassignInvoiceNumber: unavailable('Invoice number change failed', false),
    updateInvoicePayment: unavailable('Payment update failed', false),
  };
}
