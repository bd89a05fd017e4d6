import { currencyOptions } from '../../lib';
import { fieldControlClass } from './FieldLabel';
import { OptionList } from './OptionList';

const currencyChoices = currencyOptions.map((option) => ({ value: option.code, label: option.label }));

/**
 * The choice list of the page's currencies. Choosing one reports its code with the symbol that
 * is stored beside it (the code when the option has none).
 */
export function CurrencySelect({ code, onChoose }: { code: string; onChoose: (code: string, symbol: string) => void }) {
  return (
    <select
      className={fieldControlClass}
      value={code}
      onChange={(event) => {
        const chosen = event.target.value;
        onChoose(chosen, currencyOptions.find((option) => option.code === chosen)?.symbol || chosen);
      }}
    >
      <OptionList options={currencyChoices} />
    </select>
  );
}
