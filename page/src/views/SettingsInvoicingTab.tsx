/** The settings dialog's Invoicing tab: currency, terms, tax, address, payment instructions and numbering. */
import { CurrencySelect } from './controls/CurrencySelect';
import { FieldLabel } from './controls/FieldLabel';
import { NumberInput } from './controls/NumberInput';
import { Help, TextField, settingsInputStyle } from './SettingsFields';
import { clampPercent, invoiceNumberSample, parseInvoiceNumber, type SettingsForm } from './settingsForm';
import type { EditSettings } from './useSettingsForm';

const areaStyle = `${settingsInputStyle} min-h-[68px] resize-y`;

export function SettingsInvoicingTab({ form, edit }: { form: SettingsForm; edit: EditSettings }) {
  return (
    <>
      <div className="grid grid-cols-[220px_1fr] gap-3">
        <FieldLabel label="Currency">
          <CurrencySelect
            code={form.currencyCode}
            onChoose={(code, symbol) => edit({ currencyCode: code, currencySymbol: symbol })}
          />
        </FieldLabel>
        <TextField
          label="Invoice terms"
          value={form.invoiceTerms}
          placeholder="Due on receipt"
          onChange={(invoiceTerms) => edit({ invoiceTerms })}
        />
      </div>
      <div className="grid grid-cols-[1fr_120px] gap-3">
        <TextField
          label="Tax label"
          value={form.taxLabel}
          placeholder="Tax / VAT / GST"
          onChange={(taxLabel) => edit({ taxLabel })}
        />
        <FieldLabel label="Tax %">
          <NumberInput
            min={0}
            max={100}
            step={0.01}
            className={settingsInputStyle}
            value={form.taxRate}
            parse={clampPercent}
            onValue={(value) => edit({ taxRate: value })}
          />
        </FieldLabel>
      </div>
      <FieldLabel label="Consultant address">
        <textarea
          className={areaStyle}
          value={form.consultantAddress}
          placeholder="Your business address"
          onChange={(e) => edit({ consultantAddress: e.target.value })}
        />
      </FieldLabel>
      <FieldLabel label="Payment instructions">
        <textarea
          className={areaStyle}
          value={form.paymentInstructions}
          placeholder="Bank transfer, payment link, tax/VAT notes, or remittance instructions"
          onChange={(e) => edit({ paymentInstructions: e.target.value })}
        />
      </FieldLabel>
      <div className="grid grid-cols-[1fr_140px] gap-3">
        <TextField
          label="Invoice number prefix"
          value={form.invoiceNumberPrefix}
          placeholder="INV"
          onChange={(invoiceNumberPrefix) => edit({ invoiceNumberPrefix })}
        />
        <FieldLabel label="Next invoice #">
          <NumberInput
            min={1}
            step={1}
            className={settingsInputStyle}
            value={form.nextInvoiceNumber}
            parse={parseInvoiceNumber}
            onValue={(value) => edit({ nextInvoiceNumber: value })}
          />
        </FieldLabel>
      </div>
      <Help className="-mt-3">
        {`New invoices get numbers like ${invoiceNumberSample(form.invoiceNumberPrefix, form.nextInvoiceNumber)} and keep them permanently. If an export was made in error, adjust Next invoice # before the next export.`}
      </Help>
    </>
  );
}
