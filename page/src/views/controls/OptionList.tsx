/** The options of a choice list, each carrying its value and showing its label. */
export function OptionList({ options }: { options: ReadonlyArray<{ value: string | number; label: string }> }) {
  return (
    <>
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </>
  );
}
