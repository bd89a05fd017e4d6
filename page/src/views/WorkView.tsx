/** The Work tab's area: the burn panel above the weekly grid. */
export function WorkView() {
  return <section aria-label="Work" className="flex flex-col gap-4" />;
}
